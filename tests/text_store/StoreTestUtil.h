// Helpers shared by the store and navigator tests: a bare host loaded from a text, the whole text read
// back, and both consistency checks.
#pragma once

#include "VelaMemo/navigation_layout/Navigator.h"
#include "navigation_layout/TestHost.h"
#include "VelaMemo/text_store/VMSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vela::test {

using tk::U;

inline void CheckAll(TParagraphsList& list) {
    CheckStoreIntegrity(list);
    CheckStoreInvariants(list);
}

// Loads UTF-8 text (breaks as written) into the host's store as 16-bit characters.
inline void LoadText(TTestHost& memo, const std::u16string& text, bool staticFormat = false) {
    TParagraphsList& list = *memo.fParagraphs;
    list.CleanUp();
    list.SetStaticFormat(staticFormat);
    tk::TMemoryStream s;
    if (!text.empty()) s.Write(text.data(), static_cast<int32_t>(text.size() * 2));
    s.SetPosition(0);
    TvmsLineBreak lb = vsbCRLF;
    list.LoadFromStream(s, false, u'?', false, lb);
    for (TVelaNavigator* nav : memo.fNavigators) {
        nav->Invalidate();
        nav->fPos = 0;
    }
}

// parsPerChunk below the usual 1260 makes a small text span many record chunks, so that edits leave
// shifts pending in later chunks.
inline std::unique_ptr<TTestHost> MemoWith(const std::string& utf8, bool staticFormat = false,
                                           uint16_t parsPerChunk = vmParsPerChunk) {
    auto memo = std::make_unique<TTestHost>();
    memo->SetWordWrap(false);
    if (parsPerChunk != vmParsPerChunk) memo->fParagraphs = std::make_unique<TParagraphsList>(parsPerChunk);
    LoadText(*memo, U(utf8), staticFormat);
    return memo;
}

// The whole text as positions read it: paragraphs joined by CR LF.
inline std::u16string WholeText(TTestHost& memo) {
    TVelaNavigator nav(&memo);
    std::u16string out(memo.GetTextLen() + 1, u'\0');
    nav.GetTextBuf(out.data(), memo.GetTextLen());
    out.resize(memo.GetTextLen());
    return out;
}

inline std::string Utf8(const std::u16string& s) {
    return tk::UnicodeToUtf8(s);
}

} // namespace vela::test
