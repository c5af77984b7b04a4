// PDF output through the Qt printer: pages, text in order, and no file left by a failed job.
#include "PrinterFixture.h"

#include "VelaMemo/highlighters/CPPHilit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>

namespace vela::test {
namespace {

namespace fs = std::filesystem;

// Standard output of a poppler tool run on a file; the path is ours, quoted for the shell.
std::string RunTool(const std::string& tool, const fs::path& file, const std::string& after = "") {
    // The tool string stays unquoted, so it may carry options, while after follows the file, as
    // the "-" that sends pdftotext's output to stdout. Error output is dropped, so a missing tool
    // simply yields an empty string.
    const std::string cmd = tool + " '" + file.string() + "' " + after + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        // Appending by length keeps zero bytes, which the binary image from pdftoppm contains.
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The page count pdfinfo reads from a file (-1 when it cannot).
int PdfPages(const fs::path& file) {
    const std::string info = RunTool("pdfinfo", file);
    const size_t at = info.find("Pages:");
    // Skips the 6 characters of "Pages:"; atoi then passes over the padding before the number.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Prints a hundred lines of C++ to a PDF file in a directory of the test's own, which the tests
// then read back with the poppler tools.
class PdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the tests of one run apart. Clearing the directory first removes
        // files left by an earlier run with the same seed, which could otherwise satisfy the
        // checks for existence.
        dir = fs::temp_directory_path() /
              ("vela_pdf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const auto& names = tk::Printer().Printers();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == u"PDF") tk::Printer().SetPrinterIndex(int(i));
        memo = std::make_unique<TVelaMemo>(nullptr);
        memo->SetUpdateMode(umImmediate);
        highlighter = std::make_unique<TCPPHighlighter>(nullptr);
        memo->SetHighlighter(highlighter.get());
        std::u16string text;
        for (int i = 0; i < 100; ++i) {
            // Each line has a keyword, a number and a comment, so the highlighter has several
            // kinds of token to style. The rising number makes every line unique for the search in
            // order.
            const std::string line =
                "int value" + std::to_string(i) + " = " + std::to_string(i) + "; // note";
            if (i) text += u"\r\n";
            text += std::u16string(line.begin(), line.end());
        }
        memo->SetTextBuf(text.c_str());
        printer = std::make_unique<TVelaMemoPrinter>(nullptr);
        printer->SetMemoToPrint(memo.get());
        printer->SetHeader(u"Page {p} of {pp}");
        printer->SetLineNumbers(true);
    }
    void TearDown() override {
        // Users go before what they use: the printer refers to the control, and the control to the
        // highlighter.
        printer.reset();
        memo.reset();
        highlighter.reset();
        // tk::Printer() is shared by all tests, so the file name must not carry over to the next
        // one.
        tk::Printer().SetFileName(u"");
        // The variable only has to exist, whatever its value, for the files to be kept.
        if (!std::getenv("VELA_KEEP_PDF")) fs::remove_all(dir);
    }
    void PrintTo(const fs::path& file) {
        tk::Printer().SetFileName(tk::UnicodeString(file.u16string()));
        printer->Print();
    }
    fs::path dir;
    std::unique_ptr<TVelaMemo> memo;
    std::unique_ptr<TCPPHighlighter> highlighter;
    std::unique_ptr<TVelaMemoPrinter> printer;
};

TEST_F(PdfTest, HighlightedTextPrintsWithHeadersAndLinesInOrder) {
    const fs::path pdf = dir / "out.pdf";
    PrintTo(pdf);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(dir / "out.pdf.part"));
    const int pages = printer->PageCount();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(PdfPages(pdf), pages);
    const std::string text = RunTool("pdftotext -layout", pdf, "-");
    // Each search starts where the last one matched, so the headers have to appear in page order,
    // not merely somewhere in the text.
    size_t at = 0;
    for (int p = 1; p <= pages; ++p) {
        const std::string head = "Page " + std::to_string(p) + " of " + std::to_string(pages);
        at = text.find(head, at);
        ASSERT_NE(at, std::string::npos) << head;
    }
    // Back to the start, because the lines lie between the headers already passed.
    at = 0;
    for (int i = 0; i < 100; ++i) {
        // Printed line numbers start at 1 and the values at 0, so the fifth line reads "5: int
        // value4 = 4; // note".
        const std::string line = std::to_string(i + 1) + ": int value" + std::to_string(i) + " = " +
                                 std::to_string(i) + "; // note";
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    // pdftotext ends each page with a form feed, so their count is the page count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), pages);
}

// The first page of a file rendered by pdftoppm: width, height and RGB pixels (empty when it cannot).
struct TPageImage {
    int width = 0, height = 0;
    std::string rgb;
    // Pixels lie row by row, three bytes each: in an image 850 wide, pixel (2, 1) starts at (850 +
    // 2) * 3 = 2556. The casts matter where char is signed, as 200 would read as negative. x and y
    // must lie inside the image.
    bool Is(int x, int y, bool (*test)(int, int, int)) const {
        const size_t at = (size_t(y) * width + x) * 3;
        return test(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2]));
    }
};
TPageImage RenderFirstPage(const fs::path& pdf) {
    const std::string ppm = RunTool("pdftoppm -r 100 -f 1 -l 1", pdf);
    TPageImage img;
    int maxval = 0, used = 0;
    // %n stores the characters read so far and is not counted in the result, so 3 means that all
    // numbers were found. For "P6 850 1100 255" used is 15. A maximum of 255 means one byte per
    // colour value.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &img.width, &img.height, &maxval, &used) < 3 ||
        maxval != 255)
        return {};
    // Exactly one whitespace byte ends the header. Skipping more could eat pixel bytes that happen
    // to look like whitespace.
    img.rgb = ppm.substr(size_t(used) + 1);
    // A truncated image counts as a failure, which keeps Is() within the buffer for every pixel of
    // the stated size.
    if (img.rgb.size() < size_t(img.width) * img.height * 3) return {};
    return img;
}

TEST_F(PdfTest, RunsKeepTheirColoursAndTextLiesOverItsParagraphBackground) {
    // Plain text without numbers: every line in the text's own font, told apart by colour only.
    printer->SetLineNumbers(false);
    printer->SetPlainText(true);
    // Paragraph indexes start at 0, so the second, third and fourth lines get the colours.
    memo->setParBackgnd(1, tk::clYellow);
    memo->setParForegnd(2, tk::clRed);
    memo->setParForegnd(3, tk::clBlue);
    const fs::path pdf = dir / "colours.pdf";
    PrintTo(pdf);
    const TPageImage img = RenderFirstPage(pdf);
    ASSERT_GT(img.width, 0) << "pdftoppm did not render the page";
    // The tests leave gaps between them, so blended edge pixels such as (255, 128, 128) count for
    // no colour. Pure yellow, red and blue all fail the dark test because one channel is too high.
    auto yellow = [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; };
    auto red = [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; };
    auto blue = [](int r, int g, int b) { return b > 150 && r < 90 && g < 90; };
    auto dark = [](int r, int g, int b) { return r < 100 && g < 100 && b < 100; };
    // The rows of the yellow band, and what lies in them.
    int bandTop = -1, bandBottom = -1, redCount = 0, blueCount = 0, darkInBand = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Rows are scanned downwards, so the first yellow pixel fixes the top of the band and
            // the last one its bottom.
            if (img.Is(x, y, yellow)) {
                if (bandTop < 0) bandTop = y;
                bandBottom = y;
            }
            redCount += img.Is(x, y, red);
            blueCount += img.Is(x, y, blue);
        }
    ASSERT_GE(bandTop, 0) << "no paragraph background";
    // A second pass, since the band's extent is known only after the first. A background painted
    // over the text would leave hardly any dark pixels here.
    for (int y = bandTop; y <= bandBottom; ++y)
        for (int x = 0; x < img.width; ++x) darkInBand += img.Is(x, y, dark);
    EXPECT_GT(darkInBand, 20) << "the text of the paragraph lies under its background";
    EXPECT_GT(redCount, 20) << "a red paragraph lost its colour";
    EXPECT_GT(blueCount, 20) << "a blue paragraph lost its colour";
}

// The words of a file's first page as pdftotext places them: text and box in points.
struct TWordBox {
    std::string text;
    // Points are 72 to the inch, and y grows downwards from the top of the page.
    double xMin, yMin, xMax, yMax;
};
std::vector<TWordBox> FirstPageWords(const fs::path& pdf) {
    const std::string html = RunTool("pdftotext -bbox -f 1 -l 1", pdf, "-");
    // Groups 1 to 4 are the box and group 5 is the text, which the struct takes first. Entities
    // such as &amp; stay undecoded.
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<TWordBox> out;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
        out.push_back(
            {(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return out;
}

TEST_F(PdfTest, FixedPitchTextKeepsItsColumnsSizeAndLineSteps) {
    // Words at columns 0, 4 and 8 of a fixed-pitch font, in lines indented by whole columns.
    printer->SetLineNumbers(false);
    printer->SetHeader(u"");
    printer->SetPlainText(true);
    memo->Font()->SetName(u"DejaVu Sans Mono");
    memo->Font()->SetPitch(tk::TFontPitch::fpFixed);
    memo->Font()->SetSize(10);
    memo->SetTextBuf(u"ab  cd  ef\r\n    gh  ij\r\n        kl\r\nmn  op  qr");
    const fs::path pdf = dir / "fixed.pdf";
    PrintTo(pdf);
    const std::vector<TWordBox> words = FirstPageWords(pdf);
    // A repeated word would overwrite the earlier one, so the nine words have to differ.
    std::map<std::string, TWordBox> at;
    for (const TWordBox& w : words) at[w.text] = w;
    for (const char* w : {"ab", "cd", "ef", "gh", "ij", "kl", "mn", "op", "qr"})
        ASSERT_TRUE(at.count(w)) << w << " is not on the page";
    // The text starts at the top and left margins, and every column lies one advance from the last.
    EXPECT_NEAR(at["ab"].xMin, printer->MarginLeft() * 72, 0.2);
    EXPECT_NEAR(at["ab"].yMin, printer->MarginTop() * 72, 1.5);
    // The measured width of four columns serves as the ruler below: with an advance of 6 points it
    // is 24, and a word at column 8 is expected 8 * 24 / 4 = 48 points from "ab".
    const double four = at["cd"].xMin - at["ab"].xMin;
    const double glyph = (at["ab"].xMax - at["ab"].xMin) / 2; // the font's own advance
    EXPECT_NEAR(four, 4 * glyph, 0.02 * four);
    // One printer pixel in points, 0.12 at 600 pixels per inch, so a tolerance of 2 * points
    // allows two printer pixels.
    const double points = 72.0 / printer->YPPI();
    for (const auto& [word, column] : std::vector<std::pair<const char*, int>>{{"ab", 0},
                                                                               {"cd", 4},
                                                                               {"ef", 8},
                                                                               {"gh", 4},
                                                                               {"ij", 8},
                                                                               {"kl", 8},
                                                                               {"mn", 0},
                                                                               {"op", 4},
                                                                               {"qr", 8}}) {
        SCOPED_TRACE(word);
        EXPECT_NEAR(at[word].xMin - at["ab"].xMin, column * four / 4, 2 * points);
        // The same size in every line, and the lines one line step apart.
        EXPECT_NEAR(at[word].yMax - at[word].yMin, at["ab"].yMax - at["ab"].yMin, 0.05);
    }
    // A wide range around the 10-point size. It catches text scaled wrongly as a whole, which the
    // comparisons between words would miss.
    EXPECT_GT(at["ab"].yMax - at["ab"].yMin, 8);
    EXPECT_LT(at["ab"].yMax - at["ab"].yMin, 16);
    // LineStep() is in printer pixels: a step of 150 at 600 pixels per inch is 18 points, which
    // puts "kl" 36 points below "ab".
    for (const auto& [word, line] : std::vector<std::pair<const char*, int>>{{"gh", 1}, {"kl", 2}, {"qr", 3}})
        EXPECT_NEAR(at[word].yMin - at["ab"].yMin, line * printer->LineStep() * points, 2 * points) << word;
}

TEST_F(PdfTest, AbortedOrFailedJobLeavesNoFile) {
    const fs::path pdf = dir / "aborted.pdf";
    // The exception has to pass out of Print() to the caller, and the unfinished output must be
    // gone under both names.
    printer->OnDrawPage = [&](tk::TObject*) { throw std::runtime_error("device failed"); };
    EXPECT_THROW(PrintTo(pdf), std::runtime_error);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(dir / "aborted.pdf.part"));
    // A user's abort keeps the pages printed so far, as a whole file.
    printer->OnDrawPage = nullptr;
    // CurrentPage() counts from 0, so the abort comes at the second page and the file keeps one.
    printer->OnProgress = [&](tk::TObject*) {
        if (printer->CurrentPage() == 1) printer->AbortPrint();
    };
    // The same printer and file name are used again, which also shows that a failed job does not
    // block the next.
    PrintTo(pdf);
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(PdfPages(pdf), 1);
}

} // namespace
} // namespace vela::test
