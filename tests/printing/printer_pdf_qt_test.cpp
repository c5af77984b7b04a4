// PDF output through the Qt printer: pages, text in order, and no file left by a failed job.
#include "PrinterFixture.h"

#include "VelaMemo/highlighters/CPPHilit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vela::test {
namespace {

namespace fs = std::filesystem;

// Standard output of a poppler tool run on a file; the path is ours, quoted for the shell.
std::string RunTool(const std::string& tool, const fs::path& file, const std::string& after = "") {
    const std::string cmd = tool + " '" + file.string() + "' " + after + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The page count pdfinfo reads from a file (-1 when it cannot).
int PdfPages(const fs::path& file) {
    const std::string info = RunTool("pdfinfo", file);
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class PdfTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        printer.reset();
        memo.reset();
        highlighter.reset();
        tk::Printer().SetFileName(u"");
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
    size_t at = 0;
    for (int p = 1; p <= pages; ++p) {
        const std::string head = "Page " + std::to_string(p) + " of " + std::to_string(pages);
        at = text.find(head, at);
        ASSERT_NE(at, std::string::npos) << head;
    }
    at = 0;
    for (int i = 0; i < 100; ++i) {
        const std::string line = std::to_string(i + 1) + ": int value" + std::to_string(i) + " = " +
                                 std::to_string(i) + "; // note";
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), pages);
}

TEST_F(PdfTest, AbortedOrFailedJobLeavesNoFile) {
    const fs::path pdf = dir / "aborted.pdf";
    printer->OnDrawPage = [&](tk::TObject*) { throw std::runtime_error("device failed"); };
    EXPECT_THROW(PrintTo(pdf), std::runtime_error);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(dir / "aborted.pdf.part"));
    // A user's abort keeps the pages printed so far, as a whole file.
    printer->OnDrawPage = nullptr;
    printer->OnProgress = [&](tk::TObject*) {
        if (printer->CurrentPage() == 1) printer->AbortPrint();
    };
    PrintTo(pdf);
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(PdfPages(pdf), 1);
}

} // namespace
} // namespace vela::test
