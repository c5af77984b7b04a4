// Helpers of the exporter tests: a control with a known font and colours, its text given as
// paragraphs, and readers of the bytes an export writes.
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/export/VelaToFormat.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vela::test {

using tk::U;

// A control without a window: Courier New 10 points, black on white, alternate font Arial 12.
struct TExportControl {
    TExportControl() {
        tk::UseHeadlessBackend();
        memo = std::make_unique<TVelaMemo>();
        memo->SetUpdateMode(umImmediate);
        memo->SetWordWrap(false);
        memo->Font()->SetName(u"Courier New");
        memo->Font()->SetSize(10);
        memo->Font()->SetColor(tk::clBlack);
        memo->SetColor(tk::clWhite);
        tk::TFont alt;
        alt.SetName(u"Arial");
        alt.SetSize(12);
        memo->SetAltFont(alt);
    }
    // Paragraphs separated by "\n" in utf8.
    void SetText(const std::string& utf8) {
        std::string crlf;
        for (char c : utf8) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        memo->SetText(U(crlf));
    }
    void Bold(int32_t from, int32_t to, tk::TColor fg = tk::clNone, tk::TColor bg = tk::clNone) {
        memo->SetDynStyle(from, to, 1 << vfsBold, false, 0, 0, bg, fg, false);
    }
    void Select(int32_t from, int32_t to) {
        memo->SetSelStart(from);
        memo->SetSelLength(to - from);
    }
    std::unique_ptr<TVelaMemo> memo;
};
struct TExportFixture : TExportControl, ::testing::Test {};

// The bytes SaveToStream writes.
std::string SavedBytes(TVelaToFormattedText& exporter, bool utf8 = true, bool preamble = false);
// The UTF-16 text as UTF-8, for comparisons with literals.
std::string Utf8(const UnicodeString& s);

} // namespace vela::test
