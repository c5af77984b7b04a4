// The vela program end to end: its commands, outputs, messages and exit statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifndef VELA_PROGRAM
#define VELA_PROGRAM ""
#endif

// Reads in binary so that carriage returns and NUL bytes arrive unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

struct TRun {
    // Stays -1 unless the program ended by itself, so a crash cannot pass for an expected status.
    int status = -1;
    std::string out, err;
};

class VelaCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment variable wins over the path compiled in, so the same test binary can be
        // pointed at another build.
        program = std::getenv("VELA_PROGRAM") ? std::getenv("VELA_PROGRAM") : VELA_PROGRAM;
        if (program.empty() || !fs::exists(program)) GTEST_SKIP() << "the vela program is not built";
        // Process number and test name keep tests that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("vela_cli_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // TearDown runs after a skip in SetUp too, when no folder has been chosen yet.
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Runs vela in the scratch folder; args are given to the shell as they are (test data only).
    TRun Run(const std::string& args, const std::string& input = std::string()) {
        // The three streams go through files in the scratch folder, and these are removed again
        // below so that Leftovers sees just what the program itself left.
        const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
        WriteFile(in, input);
        // Changing into the folder first lets the tests use bare file names, which then appear the
        // same way in the messages they compare. The paths are quoted here, while args must bring
        // its own quotes, as in --lang 'c;rm'.
        const std::string cmd = "cd '" + dir.string() + "' && '" + program + "' " + args + " <'" +
                                in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(cmd.c_str());
        TRun r;
        // std::system returns a wait status, not the exit code; a program ended by a signal is
        // reported as -1.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        fs::remove(in);
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    // Files left in the scratch folder other than the given ones (temporary files in particular).
    std::vector<std::string> Leftovers(const std::vector<std::string>& known) {
        std::vector<std::string> extra;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) extra.push_back(name);
        }
        return extra;
    }
    std::string program;
    fs::path dir;
};

TEST_F(VelaCli, HelpAndUsageErrors) {
    const TRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("Usage: vela html|rtf|text [options] FILE... [-o OUT]\n", 0), 0u);
    EXPECT_EQ(Run("html --help").status, 0);

    struct Case {
        const char* args;
        const char* message;
    };
    // None of the named input files exists, so these runs also show that the command line is
    // judged before an input is read: a usage error gives status 2, not the 1 of an unreadable
    // file.
    const Case cases[] = {
        {"", "vela: missing the format (html, rtf or text)\n"},
        {"gif a.txt", "vela: unknown format 'gif' (expected html, rtf or text)\n"},
        {"html", "vela: no input file\n"},
        {"html --frobnicate a.txt", "vela: unknown option '--frobnicate' for html\n"},
        {"rtf --bom a.txt", "vela: unknown option '--bom' for rtf\n"},
        {"text a.txt -o", "vela: option '-o' needs a value\n"},
        {"text --lines 3 a.txt", "vela: invalid line range '3' (expected A:B, A: or :B)\n"},
        {"text --lines 5:2 a.txt", "vela: invalid line range '5:2': B is before A\n"},
        {"text --lines 0:2 a.txt", "vela: invalid line range '0:2': lines count from 1\n"},
        {"text --encoding ebcdic a.txt", "vela: unknown encoding 'ebcdic'\n"},
        {"html --lang 'c;rm' a.txt", "vela: invalid language 'c;rm'\n"},
        {"text - -", "vela: standard input can be read only once\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string(c.message) + "Try 'vela --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(VelaCli, HtmlOfAFileToStandardOutput) {
    WriteFile(dir / "a.c", "if (a < b && c)\n  x;\n");
    const TRun r = Run("html a.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
                          "<TITLE>a.c</TITLE>\r\n",
                          0),
              0u);
    // A C source is highlighted: its keyword is bold.
    EXPECT_NE(r.out.find("\r\n<B>if</B> (a &lt; b &amp;&amp; c)<BR>\r\n&nbsp; x;<BR>\r\n<BR>\r\n"),
              std::string::npos);
    // The closing tags with their line breaks are 8 + 9 + 9 = 26 bytes, so this checks that
    // nothing follows them.
    EXPECT_EQ(r.out.substr(r.out.size() - 26), "</DIV>\r\n</BODY>\r\n</HTML>\r\n");
}

TEST_F(VelaCli, PngDrawsTheChosenLinesAtTheGivenWidth) {
    WriteFile(dir / "a.c", "int a;\nint b;\nint c;\n");
    const TRun r = Run("png a.c --width 120 --lines 2:3 -o a.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = ReadFile(dir / "a.png");
    // The 8-byte signature, the chunk length and the chunk type put the width at byte 16 and the
    // height at byte 20, ending at 24. The assertion guards the indexing below.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](size_t at) {
        // Each byte passes through uint8_t first: where char is signed, a byte from 0x80 up would
        // otherwise spread its sign over the higher bytes.
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 120u);
    // Two lines of one line height each; the height depends on the fonts of the build.
    const uint32_t height = be32(20);
    EXPECT_GT(height, 0u);
    EXPECT_EQ(height % 2, 0u);

    struct Case {
        const char* args;
        const char* message;
    };
    const Case bad[] = {
        {"png a.c", "vela: png needs an output (-o OUT.png)\n"},
        {"png a.c --width 3 -o b.png", "vela: invalid width '3'\n"},
        {"png a.c --lines 2 -o b.png", "vela: invalid line range '2' (expected A:B, A: or :B)\n"},
    };
    for (const Case& c : bad) {
        const TRun b = Run(c.args);
        EXPECT_EQ(b.status, 2) << c.args;
        // The hint names the png command, unlike the general hint of the other formats' usage
        // errors.
        EXPECT_EQ(b.err, std::string(c.message) + "Try 'vela png --help'.\n") << c.args;
    }
    const TRun missing = Run("png missing.c -o b.png");
    // The command line is right here and the input is what fails, hence 1 instead of 2, and no
    // output file may appear.
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(fs::exists(dir / "b.png"));
}

TEST_F(VelaCli, RtfToAFileAndFromStandardInput) {
    const TRun r = Run("rtf - -o out.rtf --title x", "a{b}\xE2\x82\xAC\n");
    EXPECT_EQ(r.status, 2) << "--title belongs to html";
    const TRun ok = Run("rtf - -o out.rtf", "a{b}\xE2\x82\xAC\n");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "");
    const std::string rtf = ReadFile(dir / "out.rtf");
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_NE(rtf.find("\r\na\\{b\\}\\uc1\\u8364  \r\n\\par \r\n\\par }"), std::string::npos);
    // The output is there under its final name and no temporary file remains beside it.
    EXPECT_EQ(Leftovers({"out.rtf"}), std::vector<std::string>{});
}

TEST_F(VelaCli, TextWithLinesEncodingAndLineBreaks) {
    // Has one break of each kind, CRLF, LF and CR, and none after the last line. Each counts as a
    // single break, and the missing one must not be added.
    WriteFile(dir / "l.txt", "one\r\ntwo\nthree\rfour");
    EXPECT_EQ(Run("text l.txt").out, "one\ntwo\nthree\nfour");
    EXPECT_EQ(Run("text --lines 2:3 --line-break crlf l.txt").out, "two\r\nthree\r\n");
    EXPECT_EQ(Run("text --lines 3: l.txt").out, "three\nfour");
    EXPECT_EQ(Run("text --lines :1 --line-break cr l.txt").out, "one\r");
    // A range past the end is no usage error; it gives no text.
    EXPECT_EQ(Run("text --lines 9:9 l.txt").out, "");
    WriteFile(dir / "e.txt", "caf\xE9\n");
    EXPECT_EQ(Run("text --encoding latin1 e.txt").out, "caf\xC3\xA9\n");
    // The length is given because the text holds NUL bytes: 2 for the mark and 2 for each of 5
    // characters make 12. The literal is split because the c after \xFE would be read as another
    // hexadecimal digit.
    EXPECT_EQ(Run("text --encoding latin1 --output-encoding utf-16le --bom e.txt").out,
              std::string("\xFF\xFE"
                          "c\0a\0f\0\xE9\0\n\0",
                          12));
    WriteFile(dir / "bom.txt", "\xEF\xBB\xBFx\xC3\xA9");
    // With the mark present C3 A9 is read as one character although latin1 was asked for, and the
    // mark itself is not part of the text.
    EXPECT_EQ(Run("text --encoding latin1 bom.txt").out, "x\xC3\xA9") << "a byte-order mark decides";
}

TEST_F(VelaCli, Utf8InputAsTextWithMalformedSequencesReplaced) {
    struct Case {
        std::string in, out;
    };
    const std::string bad = "\xEF\xBF\xBD"; // U+FFFD
    // One replacement stands for a sequence cut short, while the bytes of a form that can never be
    // valid get one each. In the last case the control character 01 is replaced as well, but tab
    // and 7F pass.
    const Case cases[] = {
        {"a\xC3\xA9z", "a\xC3\xA9z"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC3x", bad + "x"}, // a sequence cut short by ASCII
        {"x\xC3", "x" + bad}, // and by the end
        {"\xE2\x82\n", bad + "\n"},
        {"\xC0\xAF", bad + bad},                     // overlong
        {"\xED\xA0\x80z", bad + bad + bad + "z"},    // an encoded surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad}, // past U+10FFFF
        {"\x01\t\x7F\x80", bad + "\t\x7F" + bad},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "u.txt", c.in);
        EXPECT_EQ(Run("text u.txt").out, c.out) << c.in;
        // The same bytes through the other way in must give the same text.
        EXPECT_EQ(Run("text -", c.in).out, c.out) << "standard input: " << c.in;
    }
    // Larger than one read, by name and on standard input.
    std::string big;
    for (int i = 0; big.size() < 300000; ++i) big += "line " + std::to_string(i) + " caf\xC3\xA9\n";
    WriteFile(dir / "big.txt", big);
    // Compares inside EXPECT_TRUE so that a failure does not print 300 KB of text.
    EXPECT_TRUE(Run("text big.txt").out == big);
    EXPECT_TRUE(Run("text -", big).out == big);
}

TEST_F(VelaCli, BadInputGivesValidOutput) {
    std::string binary;
    // The factor is odd, so 256 steps in a row go through each byte value exactly once, and 2048
    // bytes cover the whole range eight times, always in the same order.
    for (int i = 0; i < 2048; ++i) binary.push_back(static_cast<char>((i * 7919 + 13) % 256));
    // The explicit length keeps the leading NUL. The data ends in C3, the start of a sequence that
    // never comes.
    binary += std::string("\0\x02\x1b\xC3", 4);
    WriteFile(dir / "bin.dat", binary);
    const TRun text = Run("text bin.dat");
    EXPECT_EQ(text.status, 0);
    // Bytes from 0x80 up pass this check, being parts of UTF-8 characters; among the control
    // characters below 0x20 only tab, line feed and form feed may remain.
    for (unsigned char c : text.out) EXPECT_TRUE(c >= 0x20 || c == '\t' || c == '\n' || c == '\f') << int(c);
    const TRun html = Run("html bin.dat -o bin.html");
    EXPECT_EQ(html.status, 0) << html.err;
    // The HTML parser is optional: without it the test prints a note and goes on, and the other
    // checks still count.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        const std::string cmd = "xmllint --html --noout '" + (dir / "bin.html").string() + "' 2>'" +
                                (dir / "lint.txt").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(ReadFile(dir / "lint.txt"), "");
    } else {
        std::cout << "[ SKIPPED  ] xmllint is missing (package libxml2-utils): HTML not parsed\n";
    }
    const TRun rtf = Run("rtf bin.dat");
    EXPECT_EQ(rtf.status, 0);
    // Characters outside ASCII have to be written as escapes, so no byte may have its high bit
    // set.
    for (unsigned char c : rtf.out) EXPECT_LT(c, 0x80);
    EXPECT_EQ(std::count(rtf.out.begin(), rtf.out.end(), '\0'), 1) << "only the closing NUL";
}

TEST_F(VelaCli, FailuresNameTheFileAndLeaveNoPartialOutput) {
    // An output from an earlier run must survive a run that fails, so the file may not be emptied
    // before the input has been read.
    WriteFile(dir / "out.html", "old");
    const TRun missing = Run("html missing.c -o out.html");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "vela: cannot read 'missing.c': No such file or directory\n");
    EXPECT_EQ(ReadFile(dir / "out.html"), "old");

    WriteFile(dir / "a.txt", "a");
    const TRun noDir = Run("html a.txt -o nowhere/out.html");
    EXPECT_EQ(noDir.status, 1);
    EXPECT_EQ(noDir.err, "vela: cannot write 'nowhere/out.html': No such file or directory\n");
    fs::create_directory(dir / "sub");
    EXPECT_EQ(Run("text a.txt -o sub").err, "vela: cannot write 'sub': Is a directory\n");
    EXPECT_EQ(Run("text sub").err, "vela: cannot read 'sub': Is a directory\n");
    // The failed writes must clean up after themselves too.
    EXPECT_EQ(Leftovers({"out.html", "a.txt", "sub"}), std::vector<std::string>{});
}

TEST_F(VelaCli, SeveralFilesGoBesideTheirInputsOrIntoTheOutputFolder) {
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.txt", "b");
    fs::create_directory(dir / "out");
    // A missing input in the middle does not stop the run: the files before and after it are still
    // written, and the status reports the failure at the end.
    const TRun r = Run("rtf a.txt missing.txt b.txt -o out");
    EXPECT_EQ(r.status, 1) << "one input could not be read";
    EXPECT_TRUE(fs::exists(dir / "out" / "a.txt.rtf"));
    EXPECT_TRUE(fs::exists(dir / "out" / "b.txt.rtf"));
    EXPECT_EQ(Run("text a.txt b.txt").status, 0);
    // With several files and no -o, each output lies beside its input with the format's extension
    // added to the full name, so b.txt becomes b.txt.txt and the input is not overwritten.
    EXPECT_EQ(ReadFile(dir / "b.txt.txt"), "b");
}

TEST_F(VelaCli, ADeviceIsWrittenInPlace) {
    WriteFile(dir / "a.txt", "a");
    EXPECT_EQ(Run("html a.txt -o /dev/null").status, 0);
    // Writing a temporary file and renaming it over the target would turn the device into a
    // regular file.
    EXPECT_FALSE(fs::is_regular_file("/dev/null"));
}

} // namespace
