// A control with a small text and a printer component on the headless 600-dpi Letter printer
// (5100 x 6600 pixels, the printable area 100 pixels in from each edge).
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/printing/vmprint.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vela::test {

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        tk::UseHeadlessBackend();
        tk::Printer().SetPrinterIndex(0);
        memo = std::make_unique<TVelaMemo>(nullptr);
        memo->SetUpdateMode(umImmediate);
        printer = std::make_unique<TVelaMemoPrinter>(nullptr);
        printer->SetMemoToPrint(memo.get());
    }
    void TearDown() override {
        printer.reset();
        memo.reset();
    }
    void SetText(const std::u16string& t) { memo->SetTextBuf(t.c_str()); }
    // "line 0\r\nline 1\r\n..." with n paragraphs.
    static std::u16string Numbered(int n) {
        std::u16string s;
        for (int i = 0; i < n; ++i) {
            if (i) s += u"\r\n";
            const std::string t = "line " + std::to_string(i);
            s += std::u16string(t.begin(), t.end());
        }
        return s;
    }
    const tk::THeadlessDocument& LastDoc() { return tk::Headless().Printer.Documents().back(); }
    // The texts drawn on a printed page, in drawing order.
    static std::vector<std::u16string> Texts(const tk::THeadlessPage& page) {
        std::vector<std::u16string> out;
        for (const auto& d : page.TextDraws()) out.push_back(d.Text);
        return out;
    }
    std::unique_ptr<TVelaMemo> memo;
    std::unique_ptr<TVelaMemoPrinter> printer;
};

} // namespace vela::test
