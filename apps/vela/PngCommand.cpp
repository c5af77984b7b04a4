/*
 * Parses the arguments into one options struct, picks a text backend, then lays out, measures and
 * draws the text off screen before writing it as PNG. The bitmap starts one pixel high, just to
 * lay out the text on its canvas, and grows once the height is known. Bad arguments travel as
 * their own exception type and end with the usage status, while failures in loading, drawing or
 * writing end with the bad-input status.
 */
#include "PngCommand.h"

#include "Converter.h"
#include "OutputFile.h"
#include "QtOffscreen.h"

#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>

namespace {

const char kPngUsage[] =
    "Usage: vela png [options] FILE -o OUT.png\n"
    "Draws a text or source file, highlighted by its type, into a PNG picture.\n"
    "\n"
    "  -o, --output OUT       the picture to write (- for standard output)\n"
    "  --lang EXT             highlight as a file ending in .EXT (default: by the file's extension)\n"
    "  --width W              the picture's width in pixels (default 800); longer lines are cut\n"
    "  --lines A:B            only lines A to B, counted from 1 (A: or :B leaves that end open)\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "The text is drawn with the system's fonts when vela is built with Qt, else with the fixed metrics\n"
    "of the headless backend. A picture is at most 32000 pixels high: choose lines with --lines.\n";

// The tallest picture written; taller ones are refused before anything is drawn.
constexpr int32_t kMaxHeight = 32000;

// firstLine and lastLine count from 1 and are inclusive; the defaults cover the whole file, since
// Draw clamps them to the paragraph count.
struct TPngOptions {
    std::string input, output, lang;
    int32_t width = 800, firstLine = 1, lastLine = INT32_MAX;
    bool help = false;
};

class TUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// At most nine digits are let through, so std::stoi cannot overflow (999999999 fits), and a sign
// or space is refused; the checks run left to right, so std::stoi sees digits only.
int32_t Number(const std::string& s, const std::string& what, int32_t low) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(s) < low)
        throw TUsage("invalid " + what + " '" + s + "'");
    return std::stoi(s);
}

TPngOptions Parse(const std::vector<std::string>& args) {
    TPngOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the option's value, so the loop does not read it again as an argument; a
        // value may start with a dash.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw TUsage("option '" + a + "' needs a value");
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-o" || a == "--output") {
            o.output = value();
        } else if (a == "--lang") {
            o.lang = value();
        } else if (a == "--width") {
            o.width = Number(value(), "width", 16);
            if (o.width > 16384) throw TUsage("invalid width '" + std::to_string(o.width) + "' (at most 16384)");
        } else if (a == "--lines") {
            // RunPng's parse handler takes only TUsage, so a bad range is rethrown as one; a
            // missing value is a TUsage already and passes through.
            try {
                ParseLineRange(value(), o.firstLine, o.lastLine);
            } catch (const std::invalid_argument& e) {
                throw TUsage(e.what());
            }
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            throw TUsage("unknown option '" + a + "' for png");
        } else if (o.input.empty()) {
            o.input = a;
        } else {
            throw TUsage("png takes one input file");
        }
    }
    // Help wins over a missing input or output, but an unknown option anywhere on the line has
    // already thrown.
    if (o.help) return o;
    if (o.input.empty()) throw TUsage("no input file");
    if (o.output.empty()) throw TUsage("png needs an output (-o OUT.png)");
    return o;
}

int Draw(const TPngOptions& o) {
    vela::TVelaMemo memo(nullptr);
    LoadSource(memo, o.input, o.lang);

    // Laid out for a canvas of the picture's width, then drawn line by line onto the picture.
    tk::TBitmap picture;
    picture.SetPixelFormat(tk::TPixelFormat::pf32bit);
    picture.SetSize(o.width, 1);
    memo.FormatText(&picture.Canvas(), o.width);
    memo.FormatNow(0, memo.ParagraphCount() - 1, true, false);
    vela::TParagraphsList& pars = *memo.IParList();
    // With 7 paragraphs, 5:10 gives indexes 4 to 6; a start past the end falls back to the last
    // paragraph.
    const int32_t firstPar = std::min(o.firstLine, pars.Count()) - 1;
    const int32_t lastPar = std::min(o.lastLine, pars.Count()) - 1;
    const int32_t firstLine = pars.Par(firstPar)->StartLine;
    const int32_t lastLine = pars.Par(lastPar)->StartLine + vela::GetLineCount(*pars.Par(lastPar)) - 1;
    const int32_t lineHeight = std::max(memo.LineHeight(), 1);
    // Widened before multiplying, so a very long text cannot overflow past the limit check; 2000
    // lines of 20 pixels give 40000 and are refused.
    const int64_t height = int64_t(lastLine - firstLine + 1) * lineHeight;
    if (height > kMaxHeight)
        throw std::runtime_error("the picture would be " + std::to_string(height) +
                                 " pixels high (at most " + std::to_string(kMaxHeight) +
                                 "); choose fewer lines with --lines");
    picture.SetSize(o.width, int32_t(height));
    memo.FormatText(&picture.Canvas(), o.width);
    memo.DrawLines(firstLine, lastLine, &picture.Canvas(), tk::TPoint(0, 0), float(lineHeight));
    memo.FormatText(nullptr, 0);

    tk::TPngImage png;
    png.SetImageData(picture.ImageData());
    // Opened only after drawing, so a refused height never reaches the output; Commit is skipped
    // when saving throws.
    TOutputFile out(o.output);
    png.SaveToStream(out.Stream());
    out.Commit();
    memo.Finalize();
    return kExitOk;
}

} // namespace

int RunPng(const std::vector<std::string>& args) {
    TPngOptions o;
    try {
        o = Parse(args);
    } catch (const TUsage& e) {
        std::fprintf(stderr, "vela: %s\nTry 'vela png --help'.\n", e.what());
        return kExitUsage;
    }
    if (o.help) {
        std::fputs(kPngUsage, stdout);
        return kExitOk;
    }
#ifdef VELA_WITH_QT_FONTS
    // The system's fonts through Qt.
    StartQtOffscreen(TQtApplication::Gui);
#else
    tk::UseHeadlessBackend();
#endif
    try {
        return Draw(o);
    } catch (const TFileError& e) {
        std::fprintf(stderr, "vela: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vela: cannot draw '%s': %s\n", o.input.c_str(), e.what());
    }
    return kExitBadInput;
}
