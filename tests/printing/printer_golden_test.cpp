// Golden images: the top of a printed page at printer resolution, and the preview's drawing of the
// same page at two zoom factors, over a text with styles, colours, a highlight, a paragraph
// background, numbers, a header with its rule, a footer and two columns.
#include "PrinterFixture.h"

#include "control/golden_support.h"

namespace vela::test {
namespace {

class PrinterGolden : public PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        memo->SetStaticFormat(true);
        std::u16string text = u"plain \x02"
                              u"bold\x02 and \x03highlighted\x03 words\r\n";
        text += u"a paragraph with its own colours that wraps over several lines of the narrow column\r\n";
        text += u"\ttabbed\tcells\r\n";
        for (int i = 0; i < 20; ++i) text += u"filler line\r\n";
        text += u"\fafter the break";
        SetText(text);
        memo->setParForegnd(1, tk::clBlue);
        memo->setParBackgnd(1, tk::TColor(0xC0FFC0));
        printer->SetColumns(2);
        printer->SetLineSpacing(-1.25f);
        printer->SetMarginBottom(7.5f); // a short page: 30 lines of two columns
        printer->SetHeader(u"Page {p} of {pp}");
        printer->SetHeaderAlign(taCenter);
        printer->SetHeaderLineWidth(2);
        printer->SetFooter(u"footer");
        printer->SetFooterAlign(taRightJustify);
        printer->SetLineNumbers(true);
        printer->FormatPrint();
    }
    // The page drawn as the preview draws it, at zoom.
    tk::TImageData Preview(float zoom) {
        const int w = vmRound(printer->PageWidth() * double(zoom)),
                  h = vmRound(printer->PageHeight() * double(zoom));
        tk::TBitmap bmp(w, h);
        bmp.Canvas().Brush().SetColor(tk::clWhite);
        bmp.Canvas().FillRect(tk::TRect(0, 0, w, h));
        tk::TCanvas ref;
        ref.SetHandle(tk::Printer().Handle());
        printer->DrawPage(&bmp.Canvas(), &ref, 0, zoom);
        ref.SetHandle(nullptr);
        return bmp.ImageData();
    }
};

TEST_F(PrinterGolden, PrintedPageGolden) {
    printer->Print();
    const auto& page = LastDoc().Pages.at(0);
    tk::TImageData img(4900, 1500);
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) img.At(x, y) = tk::OpaquePixel(page.Pixel(x, y));
    EXPECT_TRUE(MatchesGoldenImage(img, "printing", "printed_page"));
}

TEST_F(PrinterGolden, PreviewZoomsGolden) {
    EXPECT_TRUE(MatchesGoldenImage(Preview(0.1f), "printing", "preview_10"));
    EXPECT_TRUE(MatchesGoldenImage(Preview(0.25f), "printing", "preview_25"));
}

} // namespace
} // namespace vela::test
