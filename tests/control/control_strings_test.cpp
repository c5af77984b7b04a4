// The string-list views, their encodings and the control in a form stream.
#include "ControlFixture.h"

#include "toolkit/rtl/Filer.h"

namespace vela::test {
namespace {

TEST(ControlStrings, ParagraphViewCountsAndAdds) {
    TVelaMemo m;
    EXPECT_EQ(m.Paragraphs()->Count(), 0);
    EXPECT_EQ(m.Lines()->Count(), 0);
    EXPECT_EQ(m.Paragraphs()->Add(u"s"), 0);
    EXPECT_EQ(m.Text(), u"s\r\n");
    EXPECT_EQ(m.Paragraphs()->Add(u"t"), 1);
    EXPECT_EQ(m.Text(), u"s\r\nt\r\n");
    EXPECT_EQ(m.Paragraphs()->Count(), 2);
    m.Paragraphs()->Insert(1, u"mid");
    m.Paragraphs()->Delete(0);
    EXPECT_EQ(m.Text(), u"mid\r\nt\r\n");
    m.Paragraphs()->SetStrings(1, u"T");
    EXPECT_EQ(m.Paragraphs()->Strings(1), u"T");
    m.SetText(u"a\r\n");
    EXPECT_EQ(m.Paragraphs()->Count(), 1);
    m.Lines()->SetText(u"x\r\ny");
    EXPECT_EQ(m.Lines()->Count(), 2);
    m.Lines()->Delete(0);
    EXPECT_EQ(m.Text(), u"y");
    m.CheckIntegrity();
}

TEST(ControlStrings, EncodingsThroughTheViews) {
    TVelaMemo m;
    tk::TStringStream utf8(std::string("\xEF\xBB\xBF") + "caf\xC3\xA9\r\nx");
    m.Lines()->LoadFromStream(utf8, nullptr);
    EXPECT_EQ(m.Text(), u"caf\u00E9\r\nx");
    EXPECT_EQ(m.Encoding(), tk::TEncoding::UTF8());
    tk::TStringStream out;
    m.Lines()->SaveToStream(out);
    EXPECT_EQ(out.Bytes(), std::string("\xEF\xBB\xBF") + "caf\xC3\xA9\r\nx");
    tk::TStringStream ascii(std::string("a\xE9"));
    m.Lines()->LoadFromStream(ascii, tk::TEncoding::ASCII());
    EXPECT_EQ(m.Text(), u"a\u00E9"); // every byte b is the character b
}

TEST(ControlStrings, FormStreamRoundTrip) {
    tk::RegisterClass<TVelaMemo>();
    TVelaMemo m;
    m.SetName(u"Memo1");
    m.SetStaticFormat(true);
    m.SetText(u"\r\nab\x02"
              u"c\x02");
    m.SetTabStops(4);
    m.Keywords()->AddKeyWord(u"for", WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
    m.StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    tk::TMemoryStream s;
    tk::WriteComponent(s, &m);
    s.SetPosition(0);
    std::unique_ptr<tk::TComponent> back(tk::ReadComponent(s, nullptr));
    auto* copy = dynamic_cast<TVelaMemo*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text(), m.Text());
    EXPECT_EQ(copy->TabStops(), 4);
    EXPECT_TRUE(copy->StaticFormat());
    ASSERT_EQ(copy->Keywords()->Count(), 1);
    EXPECT_EQ(copy->Keywords()->getKeywords(0), u"for");
    EXPECT_EQ(copy->Keywords()->getKeyInfo(0).ContextNumber, 'K');
    ASSERT_EQ(copy->StartStopKeys()->Count(), 1);
    EXPECT_EQ(copy->StartStopKeys()->Items(0)->StopKey, u"*/");
    EXPECT_EQ(copy->StartStopKeys()->Items(0)->Attributes.ContextNumber, 'C');
    copy->CheckIntegrity();

    TVelaMemo empty;
    empty.SetName(u"Memo2");
    tk::TMemoryStream e;
    tk::WriteComponent(e, &empty);
    const std::string bytes(static_cast<const char*>(e.Memory()), static_cast<size_t>(e.Size()));
    for (const char* absent : {"Strings", "Keys", "Version", "Highlighter", "CollapseHandler"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
}

} // namespace
} // namespace vela::test
