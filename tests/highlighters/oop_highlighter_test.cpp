// The Object Pascal highlighter: its built-in lists, the token classes and the stored keyword formats.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

const TKeywordInfo& Keyword(TOOPHighlighter& h, int32_t i) {
    return h.Keywords()->KeyEntry(i)->BasicPart;
}

} // namespace

TEST(OOPHighlighter, KeywordsAndKeysAreTheBuiltInOnes) {
    TOOPHighlighter h(nullptr);
    ASSERT_EQ(h.Keywords()->Count(), TOOPHighlighter::kKeywordCount);
    EXPECT_EQ(h.Keywords()->getKeywords(79), u"implements");
    EXPECT_EQ(h.Keywords()->getKeywords(85), u"ASM");
    EXPECT_EQ(h.Keywords()->getKeywords(250), u"XOR");
    EXPECT_EQ(h.Keywords()->getKeywords(265), u"^");
    EXPECT_EQ(h.Keywords()->getScope(100), 6);
    EXPECT_EQ(Keyword(h, 100).Backgnd, 0x00FFFF);
    ASSERT_EQ(h.StartStopKeys()->Count(), 13);
    EXPECT_EQ(h.StartStopKeys()->Items(12)->StartKeyStr, u"asm");
    EXPECT_EQ(h.StartStopKeys()->getScope(9), 6);
    h.Strings()->SetForeground(0x112233);
    for (int k : {1, 2, 7}) EXPECT_EQ(h.StartStopKeys()->Items(k)->Attributes.Foregnd, 0x112233);
    h.KeywordsASM()->SetBackground(0x00FF00);
    EXPECT_EQ(Keyword(h, 90).Backgnd, 0x00FF00);
    EXPECT_EQ(Keyword(h, 10).Backgnd, -1); // the reserved words keep theirs
}

TEST(OOPHighlighter, StoredFormatsRoundTripAndMnemonicsStayInTheAsmBlock) {
    TOOPHighlighter h(nullptr);
    h.SetName(u"Pas");
    h.Keywords()->KeyEntry(4)->BasicPart.Foregnd = 0x0000AA;     // "begin"
    h.Keywords()->KeyEntry(120)->BasicPart.Style = 4;            // a mnemonic
    tk::TMemoryStream s;
    tk::WriteComponent(s, &h);
    s.SetPosition(0);
    TOOPHighlighter back(nullptr);
    tk::ReadComponent(s, &back);
    EXPECT_EQ(Keyword(back, 4).Foregnd, 0x0000AA);
    EXPECT_EQ(Keyword(back, 120).Style, 4);
    EXPECT_EQ(Keyword(back, 121).Style, 1);
    for (int i : {85, 120, 121, 250}) EXPECT_EQ(back.Keywords()->getScope(i), 6) << i;
    // A mnemonic outside the asm block stays plain after loading.
    HlMemo memo;
    memo.SetHighlighter(&back);
    LoadText(memo, u"mov x;\r\nasm mov eax, 1 end;");
    ParseAll(memo);
    const std::string dump = DumpHighlight(memo);
    EXPECT_NE(dump.find("0-4 \"mov x\"  plain"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"mov\"  ctx 7"), std::string::npos) << dump;
    memo.SetHighlighter(nullptr);
}

// The symbols differ from the assembler class they are compared with, so they are written as
// customised; read back they lose the customised mark like every other keyword, and the highlighter
// writes the same stream again.
TEST(OOPHighlighter, SymbolsReadBackLoseTheCustomisedMark) {
    TOOPHighlighter h(nullptr);
    h.SetName(u"Pas");
    h.Symbols()->SetForeground(0x00AA00);
    tk::TMemoryStream s;
    tk::WriteComponent(s, &h);
    s.SetPosition(0);
    TOOPHighlighter back(nullptr);
    tk::ReadComponent(s, &back);
    for (int32_t i = TOOPHighlighter::kAsmEnd; i < TOOPHighlighter::kKeywordCount; ++i) {
        EXPECT_EQ(Keyword(back, i).Style, 0) << i;
        EXPECT_EQ(Keyword(back, i).Foregnd, 0x00AA00) << i;
    }
    tk::TMemoryStream again;
    tk::WriteComponent(again, &back);
    ASSERT_EQ(again.Size(), s.Size());
    EXPECT_EQ(std::memcmp(again.Memory(), s.Memory(), static_cast<size_t>(s.Size())), 0);
}
