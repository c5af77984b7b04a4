// Layout and pagination on the 600-dpi Letter page: the default font is 100 printer pixels high, so
// the default line step of 1.5 lines is 150 pixels.
#include "PrinterFixture.h"

#include <climits>

namespace vela::test {

TEST_F(PrinterTest, DefaultPageMetricsAndColumnWidth) {
    SetText(u"text");
    printer->FormatPrint();
    EXPECT_EQ(printer->PageWidth(), 5100);
    EXPECT_EQ(printer->PageHeight(), 6600);
    EXPECT_EQ(printer->PageXStart(), 100);
    EXPECT_EQ(printer->PageYStart(), 100);
    EXPECT_EQ(printer->PrintWidth(), 4900);
    EXPECT_EQ(printer->XPPI(), 600);
    EXPECT_EQ(printer->LineHeight(), 100);
    EXPECT_EQ(printer->ColumnWidth(), 5100 - 450 - 300);
    EXPECT_EQ(printer->CurrentPage(), -1);
}

TEST(PrinterRounding, HalvesGoToEven) {
    const std::pair<double, int32_t> cases[] = {{2.5, 2},     {3.5, 4},    {-2.5, -2},
                                                {124.5, 124}, {0.4999, 0}, {1e12, INT32_MAX}};
    for (auto [x, want] : cases) EXPECT_EQ(vmRound(x), want) << x;
}

struct PaginationCase {
    float lineSpacing, marginTop, marginBottom;
    int columns, lines;
    int32_t linesPerPage, pageCount;
};

TEST_F(PrinterTest, PaginationTable) {
    const PaginationCase cases[] = {
        {-1.5f, 0.75f, 0.75f, 1, 100, 38, 3}, // 5700 / 150
        {-1.5f, 0.75f, 0.75f, 1, 76, 38, 3},  // exactly two pages: one more with header and footer only
        {0.25f, 0.75f, 0.75f, 1, 100, 38, 3}, // 0.25 inch = 150 pixels
        {0.5f, 0.75f, 0.75f, 1, 100, 19, 6},  // 300 pixels
        {-1.0f, 0.5f, 0.5f, 1, 100, 60, 2},   // 6000 / 100
        {-1.5f, 0.75f, 0.75f, 2, 100, 38, 2}, // two columns of 38
        {-1.5f, 0.75f, 0.75f, 0, 100, 38, 3}, // no columns means one
        {100.f, 0.75f, 0.75f, 1, 3, 1, 4},    // a step taller than the page: one line per page
        {-1.5f, 20.f, 20.f, 1, 3, 1, 4},      // margins past the paper: one line per page
        {1e-9f, 0.75f, 0.75f, 1, 3, 5700, 1}, // a zero step counts as one pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lineSpacing << " " << c.marginTop << " cols " << c.columns);
        SetText(Numbered(c.lines));
        printer->SetLineSpacing(c.lineSpacing);
        printer->SetMarginTop(c.marginTop);
        printer->SetMarginBottom(c.marginBottom);
        printer->SetColumns(c.columns);
        printer->FormatPrint();
        EXPECT_EQ(printer->LinesPerPage(), c.linesPerPage);
        EXPECT_EQ(printer->PageCount(), c.pageCount);
        EXPECT_GE(printer->Columns(), 1);
    }
}

TEST_F(PrinterTest, ColumnWidthsInPrinterPixels) {
    SetText(u"text");
    printer->SetColumns(2);
    printer->FormatPrint();
    EXPECT_EQ(printer->ColumnWidth(), (5100 - 450 - 300 - 300) / 2);
    EXPECT_EQ(printer->ColumnStep(), (5100 - 450 - 300 + 300) / 2);
    printer->SetMarginLeft(6);
    printer->SetMarginRight(6);
    printer->FormatPrint();
    EXPECT_EQ(printer->ColumnWidth(), 1); // nothing left of the paper: a column of one pixel
    printer->Print();                     // and printing it ends
    EXPECT_TRUE(LastDoc().Ended);
}

TEST_F(PrinterTest, FormFeedStartsTheNextColumnAndSurvivesRelayout) {
    SetText(u"a\r\n\fb\r\nc\r\n\fd");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        printer->FormatPrint();
        ASSERT_EQ(printer->PageBreaks(), (std::vector<int32_t>{1, 3}));
        // The first break fills page 0 after one line; the second paragraph then starts page 1 at
        // line 38 and its neighbour follows it, so the second break fills 36 more.
        EXPECT_EQ(printer->PageBreakLines(), (std::vector<int32_t>{37, 36}));
        EXPECT_EQ(printer->PageCount(), 3);
        printer->SetMarginLeft(printer->MarginLeft() + 0.25f);
    }
    printer->Print();
    const auto& doc = LastDoc();
    ASSERT_EQ(doc.Pages.size(), 3u);
    EXPECT_EQ(Texts(doc.Pages[0]), (std::vector<std::u16string>{u"a"}));
    EXPECT_EQ(Texts(doc.Pages[1]), (std::vector<std::u16string>{u"b", u"c"}));
    EXPECT_EQ(Texts(doc.Pages[2]), (std::vector<std::u16string>{u"d"}));
}

TEST_F(PrinterTest, PrintLinesMapToBufferLines) {
    SetText(u"a\r\n\fb\r\nc");
    printer->FormatPrint();
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},  {1, INT32_MAX}, {37, INT32_MAX},
                                                 {38, 1}, {39, 2},        {40, 3}};
    for (auto [printLine, bufferLine] : cases)
        EXPECT_EQ(printer->PrintLineToMemoLine(printLine), bufferLine) << printLine;
}

TEST_F(PrinterTest, ParagraphStartingAColumnGetsAWholeEmptyColumnBeforeIt) {
    SetText(u"\fa");
    printer->FormatPrint();
    EXPECT_EQ(printer->PageBreakLines(), (std::vector<int32_t>{38}));
    EXPECT_EQ(printer->PageCount(), 2);
}

TEST_F(PrinterTest, SourceChangesDiscardTheBuffer) {
    SetText(Numbered(100));
    printer->FormatPrint();
    ASSERT_EQ(printer->PageCount(), 3);
    ASSERT_NE(printer->BufferMemo(), nullptr);
    memo->SetSelStart(0);
    memo->SetSelTextBuf(u"x");
    EXPECT_EQ(printer->BufferMemo(), nullptr);
    EXPECT_EQ(printer->PageCount(), 0);
    memo.reset(); // the printer forgets a destroyed control
    EXPECT_EQ(printer->MemoToPrint(), nullptr);
    printer->FormatPrint();
    EXPECT_EQ(printer->PageCount(), 1);
}

} // namespace vela::test
