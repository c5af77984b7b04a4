// Printed pages on the headless recording printer: headers and footers, numbers, margins, selection,
// aborting and failing jobs.
#include "PrinterFixture.h"

#include "VelaMemo/highlighters/CPPHilit.h"

#include "VelaMemo/toolkit/controls/Dialogs.h"

#include <tuple>

#include <algorithm>
#include <stdexcept>

namespace vela::test {

TEST_F(PrinterTest, HeaderMacrosTable) {
    SetText(Numbered(100)); // three pages
    printer->FormatPrint();
    ASSERT_EQ(printer->PageCount(), 3);
    struct Case {
        std::u16string text;
        int32_t page, startingPage;
        std::u16string want;
    } cases[] = {
        {u"{p} of {pp}", 0, 1, u"1 of 3"},
        {u"{p} of {pp}", 2, 1, u"3 of 3"},
        {u"{p} of {pp}", 0, 10, u"10 of 12"},
        {u"{p}{p}-{pp}", 1, 1, u"22-3"},
        {u"{P} {page} {p", 0, 1, u"{P} {page} {p"}, // unknown, other case or unterminated: kept as written
        {u"", 0, 1, u""},
    };
    for (const auto& c : cases) {
        printer->SetStartingPageNumber(c.startingPage);
        EXPECT_EQ(printer->HeaderFooterText(c.text, c.page), c.want);
    }
}

TEST_F(PrinterTest, HeaderFooterAndLinesAtTheirPixels) {
    SetText(u"first\r\nsecond");
    printer->SetHeader(u"head {p}");
    printer->SetFooter(u"foot {pp}");
    printer->SetLineNumbers(true);
    printer->Print();
    const auto& page = LastDoc().Pages.at(0);
    const auto& draws = page.TextDraws();
    ASSERT_EQ(draws.size(), 6u);
    // Page device contexts start at the printable area, 100 pixels in from the paper's edges.
    EXPECT_EQ(draws[0].Text, u"head 1");
    EXPECT_EQ(draws[0].X, 450 - 100);
    EXPECT_EQ(draws[0].Y, 240 - 100); // 0.4 inch
    EXPECT_EQ(draws[1].Text, u"foot 1");
    EXPECT_EQ(draws[1].Y, 6600 - 240 - 100);
    EXPECT_EQ(draws[2].Text, u"1: ");
    EXPECT_EQ(draws[2].X + draws[2].Width, 350); // numbers end where the text starts
    EXPECT_EQ(draws[3].Text, u"first");
    EXPECT_EQ(draws[3].X, 350);
    EXPECT_EQ(draws[3].Y, 350);
    EXPECT_EQ(draws[4].Text, u"2: ");
    EXPECT_EQ(draws[5].Text, u"second");
    EXPECT_EQ(draws[5].Y, 350 + 150);
}

TEST_F(PrinterTest, NumbersTable) {
    // Paragraph 1 wraps in a narrow column: line numbers count lines, paragraph numbers count
    // paragraphs and show on first lines only.
    SetText(u"aa\r\nbbbb bbbb bbbb bbbb\r\ncc");
    printer->SetMarginRight(7.25f); // 300 pixels of text: one word per line
    struct Case {
        bool lineNumbers, parNumbers;
        int32_t starting;
        std::vector<std::u16string> numbers;
    } cases[] = {
        {true, false, 1, {u"1: ", u"2: ", u"3: ", u"4: ", u"5: ", u"6: "}},
        {false, true, 1, {u"1: ", u"2: ", u"3: "}},
        {true, true, 5, {u"5: ", u"6: ", u"7: "}},
    };
    for (const auto& c : cases) {
        printer->SetLineNumbers(c.lineNumbers);
        printer->SetParagraphNumbers(c.parNumbers);
        printer->SetStartingLineNumber(c.starting);
        printer->Print();
        std::vector<std::u16string> numbers;
        for (const auto& t : Texts(LastDoc().Pages.at(0)))
            if (t.size() > 2 && t.substr(t.size() - 2) == u": ") numbers.push_back(t);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST_F(PrinterTest, SelectionInsideAParagraphPrintsExactlyIt) {
    SetText(u"zero\r\nhello world\r\ntwo");
    memo->SetSelStart(6 + 2);
    memo->SetSelLength(7);
    printer->SetParagraphNumbers(true);
    printer->PrintSelection();
    EXPECT_EQ(Texts(LastDoc().Pages.at(0)), (std::vector<std::u16string>{u"2: ", u"llo wor"}));
    EXPECT_EQ(memo->Text(), u"zero\r\nhello world\r\ntwo");
    // Across paragraphs: from inside the first to inside the last, numbered from the source's.
    memo->SetSelStart(6 + 6);
    memo->SetSelLength(5 + 2 + 2);
    printer->PrintSelection();
    EXPECT_EQ(Texts(LastDoc().Pages.at(0)), (std::vector<std::u16string>{u"2: ", u"world", u"3: ", u"tw"}));
    printer->SetSelection(false);
    printer->SetParagraphNumbers(false);
    printer->Print();
    EXPECT_EQ(Texts(LastDoc().Pages.at(0)), (std::vector<std::u16string>{u"zero", u"hello world", u"two"}));
}

TEST_F(PrinterTest, ForceBlackTextKeepsBackgrounds) {
    SetText(u"red");
    memo->setParForegnd(0, tk::clRed);
    memo->setParBackgnd(0, tk::clYellow);
    for (bool black : {false, true}) {
        printer->SetForceBlackText(black);
        printer->Print();
        const auto& page = LastDoc().Pages.at(0);
        ASSERT_EQ(page.TextDraws().size(), 1u);
        EXPECT_EQ(page.TextDraws()[0].TextColor, tk::ColorToRGB(black ? tk::clBlack : tk::clRed));
        EXPECT_EQ(page.Pixel(4000, 360), tk::ColorToRGB(tk::clYellow)); // the band behind the line
    }
}

TEST_F(PrinterTest, AbortFromProgressEndsTheDocumentWithThePagesSoFar) {
    SetText(Numbered(100));
    std::vector<int32_t> seen;
    printer->OnProgress = [&](tk::TObject*) {
        seen.push_back(printer->CurrentPage());
        if (printer->CurrentPage() == 1) printer->AbortPrint();
    };
    printer->Print();
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(LastDoc().Pages.size(), 1u);
    EXPECT_TRUE(LastDoc().Ended);
    EXPECT_FALSE(LastDoc().Aborted);
}

TEST_F(PrinterTest, FailingPageDropsTheDocumentAndReportsTheError) {
    SetText(Numbered(100));
    printer->OnDrawPage = [&](tk::TObject*) {
        if (printer->CurrentPage() == 1) throw std::runtime_error("device failed");
    };
    EXPECT_THROW(printer->Print(), std::runtime_error);
    EXPECT_TRUE(LastDoc().Aborted);
    EXPECT_FALSE(tk::Printer().Printing());
    EXPECT_EQ(printer->CurrentPage(), -1);
}

TEST_F(PrinterTest, PrintFromDialogRanges) {
    SetText(Numbered(200)); // six pages
    tk::TPrintDialog dialog(nullptr);
    dialog.SetPrintRange(tk::prPageNums);
    dialog.SetFromPage(2);
    dialog.SetToPage(3);
    printer->PrintFromDialog(dialog);
    EXPECT_EQ(printer->PrintStartPage(), 1);
    ASSERT_EQ(LastDoc().Pages.size(), 2u);
    EXPECT_EQ(Texts(LastDoc().Pages[0]).front(), u"line 38");
    dialog.SetPrintRange(tk::prAllPages);
    printer->PrintFromDialog(dialog);
    EXPECT_EQ(LastDoc().Pages.size(), 6u);
}

TEST_F(PrinterTest, PrintTitle) {
    SetText(u"x");
    tk::Application().SetTitle(u"App");
    printer->Print();
    EXPECT_EQ(LastDoc().Title, u"App");
    printer->SetPrintTitle(u"Job");
    printer->Print();
    EXPECT_EQ(LastDoc().Title, u"Job");
}

} // namespace vela::test

namespace vela::test {

TEST_F(PrinterTest, AlignmentAndJustificationPlaceRunsInTheColumn) {
    // "ab cd" wraps before "ef" in a column of 300 pixels; the column starts at 350 and ends at 650.
    SetText(u"ab cd ef gh ij");
    printer->SetMarginRight(7.25f);
    struct Case {
        TAlignment align;
        bool justified;
        int32_t firstX;    // where the first line's text starts
        int32_t lastRight; // where the first line's last character ends
    };
    const Case cases[] = {
        {taLeftJustify, false, 350, -1},
        {taRightJustify, false, -1, 650},
        {taLeftJustify, true, 350, 650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.align) * 10 + c.justified);
        memo->SetAlignment(c.align);
        memo->SetJustified(c.justified);
        printer->SetMemoToPrint(nullptr);
        printer->SetMemoToPrint(memo.get());
        printer->Print();
        const auto& draws = LastDoc().Pages.at(0).TextDraws();
        ASSERT_GE(draws.size(), 2u);
        if (c.firstX >= 0) {
            EXPECT_EQ(draws[0].X, c.firstX);
        }
        // The first line's runs, up to the draw that starts the second line.
        const int32_t y0 = draws[0].Y;
        int32_t right = 0;
        for (const auto& d : draws)
            if (d.Y == y0) right = std::max(right, d.X + d.Width);
        if (c.lastRight >= 0) {
            EXPECT_EQ(right, c.lastRight);
        }
    }
}

} // namespace vela::test

namespace vela::test {

TEST_F(PrinterTest, PreviewWithoutAWindowRaisesAndRegistration) {
    SetPrintPreviewRunner(nullptr);
    EXPECT_THROW(printer->Preview(), tk::EPrinter);
    EXPECT_EQ(printer->PreviewForm(), nullptr);
    RegisterPrinting();
    EXPECT_TRUE(static_cast<bool>(tk::GetClass(u"TVelaMemoPrinter")));
}

} // namespace vela::test

namespace vela::test {

TEST_F(PrinterTest, HighlightingPrintsUnlessPlainText) {
    TCPPHighlighter cpp(nullptr);
    memo->SetHighlighter(&cpp);
    SetText(u"int x = 5;");
    printer->Print();
    const auto& coloured = LastDoc().Pages.at(0).TextDraws();
    ASSERT_GT(coloured.size(), 1u); // the keyword and the number are runs of their own
    EXPECT_TRUE(coloured[0].FontStyle.Contains(tk::fsBold));
    bool red = false;
    for (const auto& d : coloured) red |= d.Text == u"5" && d.TextColor == tk::ColorToRGB(tk::clRed);
    EXPECT_TRUE(red);
    printer->SetPlainText(true);
    printer->Print();
    EXPECT_EQ(Texts(LastDoc().Pages.at(0)), (std::vector<std::u16string>{u"int x = 5;"}));
    memo->SetHighlighter(nullptr);
}

// The preview paginates in steps: the first page is ready after a small part of the text is copied
// and laid out, and the steps end with exactly the pages of a layout done at once. The fixture's
// comments span paragraphs, form feeds start columns and long lines wrap, across the steps' seams.
TEST_F(PrinterTest, PaginatingInStepsGivesThePagesOfOneLayout) {
    TCPPHighlighter cpp(nullptr);
    memo->SetHighlighter(&cpp);
    std::u16string text;
    for (int i = 0; i < 3000; ++i) {
        if (i) text += u"\r\n";
        if (i % 701 == 0 && i) text += u"\f";
        if (i % 128 == 126)
            text += u"/* a comment that opens";
        else if (i % 128 == 2)
            text += u"and closes */ int y = 2;";
        else if (i % 13 == 0)
            text += u"int x = 5; // " + std::u16string(180, u'w') + u" wrapped words";
        else
            text += u"return f(" + std::u16string(1, char16_t(u'0' + i % 10)) + u");";
    }
    SetText(text);
    // The buffer control paragraph by paragraph (text, first line, attributes), the pagination, and
    // what the second page and the last one draw.
    struct TPages {
        int32_t count;
        std::vector<int32_t> breaks, fillers;
        std::vector<std::u16string> pars;
        std::vector<std::tuple<std::u16string, int32_t, tk::COLORREF, uint8_t>> draws;
    };
    auto printed = [&] {
        TPages r{printer->PageCount(), printer->PageBreaks(), printer->PageBreakLines(), {}, {}};
        TParagraphsList& bp = *printer->BufferMemo()->IParList();
        for (int32_t i = 0; i < bp.Count(); ++i) {
            ParInfo& par = *bp.Par(i);
            std::u16string t(par.ParText ? par.ParText : u"", size_t(GetParLength(par)));
            t += u"|" + std::u16string(1, char16_t(par.StartLine));
            for (const DynInfoRec& d : GetDynArray(par))
                t += u"|" + std::u16string{char16_t(d.DynOffset), char16_t(d.DynStyle), char16_t(d.Foregnd)};
            r.pars.push_back(std::move(t));
        }
        for (int32_t page : {1, printer->PageCount() - 1}) {
            printer->PrintRange(page, page);
            for (const auto& d : LastDoc().Pages.at(0).TextDraws())
                r.draws.emplace_back(d.Text, d.Y, d.TextColor, uint8_t(d.FontStyle.Contains(tk::fsBold)));
        }
        return r;
    };
    for (bool selection : {false, true}) {
        SCOPED_TRACE(selection);
        memo->SetSelStart(selection ? 40 : 0);
        memo->SetSelLength(selection ? int32_t(text.size()) - 100 : 0);
        printer->SetSelection(selection);
        printer->FormatPrint();
        const TPages whole = printed();

        printer->SetMarginLeft(1.0f); // a new layout, then back to the first one in steps
        printer->SetMarginLeft(0.75f);
        printer->SetSelection(!selection);
        printer->SetSelection(selection);
        EXPECT_FALSE(printer->FormatPrintPages(0));
        const int32_t copied = printer->BufferMemo()->IParList()->Count();
        EXPECT_LT(copied, 1000);
        EXPECT_GE(printer->PageCount(), 2);
        EXPECT_LT(printer->PageCount(), whole.count);
        EXPECT_FALSE(printer->FormatPrintPages(3)); // a later page copies a little more
        EXPECT_GE(printer->PageCount(), 5);
        while (!printer->FormatPrintMore(1)) {
        }
        const TPages steps = printed();
        EXPECT_EQ(steps.count, whole.count);
        EXPECT_EQ(steps.breaks, whole.breaks);
        EXPECT_EQ(steps.fillers, whole.fillers);
        EXPECT_EQ(steps.pars, whole.pars);
        EXPECT_EQ(steps.draws, whole.draws);
    }
    memo->SetHighlighter(nullptr);
}

// A page comes out the same in a job of many pages as printed alone: the advances a job keeps from
// page to page belong to the font each run is in. The first page starts in bold, the later ones in
// the text's own font.
TEST_F(PrinterTest, APageOfALongJobIsThePageAlone) {
    TCPPHighlighter cpp(nullptr);
    memo->SetHighlighter(&cpp);
    std::u16string text;
    for (int i = 0; i < 200; ++i) {
        const std::string line = i % 7 == 0 ? "int width" + std::to_string(i) + " = 5 * WWW;"
                                            : "mmm iii lll WWW " + std::to_string(i) + " // note";
        if (i) text += u"\r\n";
        text += std::u16string(line.begin(), line.end());
    }
    SetText(text);
    printer->Print();
    const int pages = printer->PageCount();
    ASSERT_GE(pages, 3);
    const auto whole = LastDoc().Pages;
    for (int p : {1, pages - 1}) {
        SCOPED_TRACE(p);
        printer->PrintRange(p, p);
        const auto& alone = LastDoc().Pages.at(0).TextDraws();
        const auto& inJob = whole.at(size_t(p)).TextDraws();
        ASSERT_EQ(inJob.size(), alone.size());
        for (size_t i = 0; i < alone.size(); ++i) {
            EXPECT_EQ(inJob[i].Text, alone[i].Text);
            EXPECT_EQ(inJob[i].CharX, alone[i].CharX)
                << std::string(alone[i].Text.begin(), alone[i].Text.end());
            EXPECT_EQ(inJob[i].FontStyle.Bits(), alone[i].FontStyle.Bits());
        }
    }
    memo->SetHighlighter(nullptr);
}

} // namespace vela::test
