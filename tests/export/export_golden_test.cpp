// Golden exports: each folder of tests/golden/export holds input.txt, and the HTML and RTF that its
// styled fixture exports to. VELA_UPDATE_GOLDEN=1 rewrites the expected files; a mismatch leaves
// actual.html or actual.rtf beside them.
#include "ExportFixture.h"
#include "RtfReader.h"

#include "VelaMemo/toolkit/rtl/Streams.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vela::test {
namespace {

namespace fs = std::filesystem;

fs::path GoldenDir(const std::string& name) {
    const char* src = std::getenv("VELA_SOURCE_DIR");
    return fs::path(src ? src : ".") / "tests" / "golden" / "export" / name;
}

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

void CompareGolden(const fs::path& dir, const std::string& ext, const std::string& actual) {
    const fs::path expected = dir / ("expected." + ext);
    const char* update = std::getenv("VELA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        WriteFile(expected, actual);
        return;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected << " is missing; run with VELA_UPDATE_GOLDEN=1";
    const fs::path actualPath = dir / ("actual." + ext);
    if (ReadFile(expected) == actual) {
        fs::remove(actualPath);
        return;
    }
    WriteFile(actualPath, actual);
    ADD_FAILURE() << "export differs from " << expected << "; see " << actualPath;
}

// The HTML checked by xmllint's HTML parser: no error, no warning.
void CheckWellFormedHtml(const fs::path& dir, const std::string& html) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        std::cout << "[ SKIPPED  ] xmllint is missing (package libxml2-utils): HTML not parsed\n";
        return;
    }
    const fs::path tmp = fs::temp_directory_path() / ("vela_golden_" + dir.filename().string() + ".html");
    const fs::path log = tmp.string() + ".log";
    WriteFile(tmp, html);
    const std::string cmd = "xmllint --html --noout '" + tmp.string() + "' >'" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << ReadFile(log);
    EXPECT_EQ(ReadFile(log), "") << "xmllint reports on " << dir.filename();
    fs::remove(tmp);
    fs::remove(log);
}

struct GoldenCase {
    const char* name;
    std::function<void(TExportControl&)> style;
};

// Every style element, alone and combined, text and background colours, a URL and static codes.
void EveryStyle(TExportControl& t) {
    TVelaMemo& m = *t.memo;
    int32_t pos = 0;
    auto style = [&](int32_t len, uint8_t s, tk::TColor fg = tk::clNone, tk::TColor bg = tk::clNone,
                     int32_t context = 0) {
        m.SetDynStyle(pos, pos + len, s, false, context, 0, bg, fg, false);
        pos += len + 1;
    };
    // Line 1: "bold italic underline strike highlight altfont"
    style(4, 1 << vfsBold);
    style(6, 1 << vfsItalic);
    style(9, 1 << vfsUnderline);
    style(6, 1 << vfsStrikeOut);
    style(9, 1 << vfsHighlight);
    style(7, 1 << vfsAltFont);
    pos = m.getParsOffset(1);
    // Line 2: "red on-yellow navy-on-silver bold-italic-green all wavy"
    style(3, 0, tk::clRed);
    style(9, 0, tk::clNone, tk::clYellow);
    style(14, 1 << vfsBold, tk::clNavy, tk::clSilver);
    style(17, (1 << vfsBold) | (1 << vfsItalic), tk::clGreen);
    style(3, 0x3F, tk::clPurple, tk::clAqua);
    style(4, (1 << vfsStrikeOut) | (1 << vfsHighlight));
    pos = m.getParsOffset(2) + 6; // Line 3: "visit www.example.org or mail me@example.org"
    style(15, 1 << vfsUnderline, tk::clBlue, tk::clNone, UrlContextLow + 1);
    pos += 8;
    style(14, 1 << vfsUnderline, tk::clBlue, tk::clNone, UrlContextLow + 3);
}

const GoldenCase kCases[] = {
    {"every_style", EveryStyle},
    {"static_codes", [](TExportControl& t) { t.memo->SetStaticFormat(true); }},
    {"bad_input", nullptr}, // NUL read as U+FFFD, control characters, invalid UTF-8, markup
};

class ExportGolden : public TExportFixture, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(ExportGolden, HtmlAndRtfGolden) {
    const fs::path dir = GoldenDir(GetParam().name);
    const std::string input = ReadFile(dir / "input.txt");
    ASSERT_FALSE(input.empty()) << dir;
    // Loaded as a file is, so NUL and invalid sequences reach the store.
    const UnicodeString text = U(input);
    tk::TStringStream stream(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    memo->SetNullReplacement(0xFFFD);
    memo->LoadFromStream(stream, false);
    if (GetParam().style) GetParam().style(*this);

    TVelaToHTML html(nullptr);
    html.SetVelaMemo(memo.get());
    const std::string htmlBytes = SavedBytes(html);
    CompareGolden(dir, "html", htmlBytes);
    CheckWellFormedHtml(dir, htmlBytes);

    TVelaToRTF rtf(nullptr);
    rtf.SetVelaMemo(memo.get());
    const std::string rtfBytes = SavedBytes(rtf);
    CompareGolden(dir, "rtf", rtfBytes);
    const TRtfDocument doc = ReadRtf(rtfBytes);
    EXPECT_TRUE(doc.balanced);
    EXPECT_TRUE(doc.ascii);
    EXPECT_LT(doc.maxColorRef, doc.colors);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vela::test
