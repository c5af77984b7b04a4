// `vela pdf`: a file printed to PDF with a header and line numbers, and its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef VELA_PROGRAM
namespace {

namespace fs = std::filesystem;

// Runs a command line built from our own paths; answers its exit status and standard output.
std::pair<int, std::string> Shell(const std::string& cmd) {
    std::string out;
    // The redirection drops error output, so the returned text is standard output alone.
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return {-1, out};
    char buf[4096];
    // Reading to end of file before pclose keeps the child from blocking on a full pipe or writing
    // to a closed one.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int st = pclose(p);
    // A child ended by a signal gives -1, which matches none of the statuses 0, 1 and 2 expected
    // below.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// Quotes a path for the shell, so spaces survive; the path itself must hold no single quote.
std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

class VelaPdf : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so the two tests never share files; remove_all clears what
        // an interrupted run left.
        dir =
            fs::temp_directory_path() /
            ("vela_cli_pdf_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a command reads it.
        std::ofstream(dir / "in.c") << "int main() {\n    return 0; /* done */\n}\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(VelaPdf, PrintsWithHeaderAndLineNumbers) {
    const fs::path out = dir / "out.pdf";
    const auto [status, _] = Shell(std::string(VELA_PROGRAM) + " pdf " + Q(dir / "in.c") + " -o " + Q(out) +
                                   " --header 'Listing {p}/{pp}' --line-numbers");
    ASSERT_EQ(status, 0);
    // The final "-" sends the extracted text to standard output, and -layout keeps each number
    // beside its line.
    const auto [st2, text] = Shell("pdftotext -layout " + Q(out) + " -");
    ASSERT_EQ(st2, 0);
    const size_t h = text.find("Listing 1/1");
    const size_t a = text.find("1: int main() {");
    // Searching from "2: " ties the statement to its number whatever the indentation; without "2:
    // " the search starts at npos and finds nothing.
    const size_t b = text.find("return 0; /* done */", text.find("2: "));
    const size_t c = text.find("3: }");
    ASSERT_NE(h, std::string::npos) << text;
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    ASSERT_NE(c, std::string::npos) << text;
    EXPECT_LT(h, a);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

TEST_F(VelaPdf, RefusalsTable) {
    const fs::path out = dir / "out.pdf";
    // Bad arguments expect 2, files that can't be read or written 1.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"pdf " + Q(dir / "in.c"), 2},           // no output
        {"pdf " + Q(dir / "in.c") + " -o -", 2}, // not to standard output
        {"pdf " + Q(dir / "in.c") + " -o " + Q(out) + " --columns 0", 2},
        {"pdf " + Q(dir / "in.c") + " -o " + Q(out) + " --bogus", 2},
        {"pdf " + Q(dir / "missing.c") + " -o " + Q(out), 1}, // unreadable input
        {"pdf " + Q(dir / "in.c") + " -o " + Q(dir / "no" / "such" / "out.pdf"), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shell(std::string(VELA_PROGRAM) + " " + c.args).first, c.status) << c.args;
        EXPECT_FALSE(fs::exists(out)) << c.args;
    }
    EXPECT_EQ(Shell(std::string(VELA_PROGRAM) + " pdf --help").first, 0);
}

} // namespace
#endif
