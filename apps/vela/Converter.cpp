/*
 * Turns text and source files into HTML, RTF or plain text, and offers its loading and line-range
 * parsing to other commands. RunVela parses the arguments into one TOptions, then hands each input
 * with its output path to Convert. There the bytes are read, decoded to UTF-16, loaded into a
 * TVelaMemo and, unless the output is text, highlighted; the chosen paragraphs are then exported
 * to a TOutputFile, which is committed last. Failures travel as exceptions: TUsageError stops the
 * run before a file is opened, while a failed conversion is reported and the next input still gets
 * its turn.
 */
#include "Converter.h"

#include "Highlighting.h"
#include "OutputFile.h"

#include "VelaMemo/export/VelaToFormat.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace {

using tk::UnicodeString;
using vela::TVelaMemo;
using vela::TVelaNavigator;

const char kUsage[] =
    "Usage: vela html|rtf|text [options] FILE... [-o OUT]\n"
    "       vela pdf [options] FILE -o OUT.pdf     (vela pdf --help)\n"
    "       vela png [options] FILE -o OUT.png     (vela png --help)\n"
    "Converts text and source files to HTML, RTF or plain text, prints them to PDF, or draws them.\n"
    "\n"
    "  FILE                   a file to convert; - reads standard input\n"
    "  -o, --output OUT       write to OUT (- for standard output); with several FILEs, OUT is a\n"
    "                         directory that receives one file per input, named after it\n"
    "                         (default: standard output for one FILE, FILE.html, FILE.rtf or\n"
    "                         FILE.txt beside each of several)\n"
    "  --lang EXT             highlight as a file ending in .EXT (default: by each file's extension)\n"
    "  --lines A:B            only lines A to B, counted from 1 (A: or :B leaves that end open);\n"
    "                         HTML of a part of a file has no document head\n"
    "  --encoding ENC         the input's encoding when it has no byte-order mark: utf-8 (default),\n"
    "                         utf-16le, utf-16be, latin1, cp1252 or ascii\n"
    "  --output-encoding ENC  text only: the output's encoding (default utf-8), names as above\n"
    "  --bom                  text only: begin with a byte-order mark (UTF encodings)\n"
    "  --line-break LB        text only: lf (default), crlf or cr\n"
    "  --title TEXT           html only: the document title (default: the file name)\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "HTML is written in UTF-8, RTF in ASCII with escapes. Invalid input bytes become U+FFFD, and so\n"
    "do control characters other than tab, line breaks and form feed.\n"
    "Exit status: 0 on success, 1 when an input cannot be read or an output cannot be written,\n"
    "2 on a usage error.\n";

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TFormat { Html, Rtf, Text };

// What one command line asks for, shared by all inputs of the run. The initial values are the
// defaults that the usage text states, so the two have to change together.
struct TOptions {
    TFormat format = TFormat::Text;
    std::vector<std::string> files;
    // Unset differs from a given value: with several files, unset means beside each input, while a
    // value names a directory.
    std::optional<std::string> output;
    std::string lang;
    int32_t firstLine = 1, lastLine = INT32_MAX;
    tk::TEncoding* inputEncoding = nullptr; // null: UTF-8
    tk::TEncoding* outputEncoding = nullptr;
    bool bom = false;
    std::string lineBreak = "\n";
    std::optional<std::string> title;
};

tk::TEncoding* EncodingNamed(const std::string& name) {
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (n == "utf-8" || n == "utf8") return tk::TEncoding::UTF8();
    if (n == "utf-16le" || n == "utf16le" || n == "utf-16") return tk::TEncoding::Unicode();
    if (n == "utf-16be" || n == "utf16be") return tk::TEncoding::BigEndianUnicode();
    if (n == "latin1" || n == "latin-1" || n == "iso-8859-1") return tk::TEncoding::Latin1();
    if (n == "cp1252" || n == "windows-1252" || n == "ansi") return tk::TEncoding::Default();
    if (n == "ascii" || n == "us-ascii") return tk::TEncoding::ASCII();
    throw TUsageError("unknown encoding '" + name + "'");
}

// Takes the format from args[0], then walks the rest once. Options that belong to one format are
// tested together with it, so `html --bom` falls through to the unknown-option error.
TOptions ParseArguments(const std::vector<std::string>& args, bool& help) {
    TOptions o;
    help = false;
    if (args.empty()) throw TUsageError("missing the format (html, rtf or text)");
    size_t i = 0;
    if (args[0] == "-h" || args[0] == "--help") {
        help = true;
        return o;
    }
    if (args[0] == "html")
        o.format = TFormat::Html;
    else if (args[0] == "rtf")
        o.format = TFormat::Rtf;
    else if (args[0] == "text")
        o.format = TFormat::Text;
    else
        throw TUsageError("unknown format '" + args[0] + "' (expected html, rtf or text)");
    ++i;
    bool onlyFiles = false;
    // Steps i onto the value, so the loop's own ++i then moves past it. The value is taken as it
    // stands even if it begins with a dash, which is what lets `-o -` work.
    auto value = [&](const std::string& opt) -> std::string {
        if (i + 1 >= args.size()) throw TUsageError("option '" + opt + "' needs a value");
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyFiles || a == "-" || a.empty() || a[0] != '-') {
            o.files.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyFiles = true;
        } else if (a == "-h" || a == "--help") {
            // Parsing goes on, so a wrong option elsewhere on the line is still an error; only the
            // checks on the files are skipped.
            help = true;
        } else if (a == "-o" || a == "--output") {
            o.output = value(a);
        } else if (a == "--lang") {
            o.lang = value(a);
            // The value is later joined to "file." to stand for a path, so a dot or slash in it
            // would change which extension is found.
            if (o.lang.empty() ||
                o.lang.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789+-_") != std::string::npos)
                throw TUsageError("invalid language '" + o.lang + "'");
        } else if (a == "--lines") {
            try {
                ParseLineRange(value(a), o.firstLine, o.lastLine);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(e.what());
            }
        } else if (a == "--encoding") {
            o.inputEncoding = EncodingNamed(value(a));
        } else if (a == "--output-encoding" && o.format == TFormat::Text) {
            o.outputEncoding = EncodingNamed(value(a));
        } else if (a == "--bom" && o.format == TFormat::Text) {
            o.bom = true;
        } else if (a == "--line-break" && o.format == TFormat::Text) {
            const std::string lb = value(a);
            if (lb == "lf")
                o.lineBreak = "\n";
            else if (lb == "crlf")
                o.lineBreak = "\r\n";
            else if (lb == "cr")
                o.lineBreak = "\r";
            else
                throw TUsageError("unknown line break '" + lb + "' (expected lf, crlf or cr)");
        } else if (a == "--title" && o.format == TFormat::Html) {
            o.title = value(a);
        } else {
            throw TUsageError("unknown option '" + a + "' for " + args[0]);
        }
    }
    if (help) return o;
    if (o.files.empty()) throw TUsageError("no input file");
    if (std::count(o.files.begin(), o.files.end(), "-") > 1)
        throw TUsageError("standard input can be read only once");
    return o;
}

// A control character other than tab, line breaks and form feed: read as U+FFFD, as NUL is.
bool ReadAsReplacement(char16_t c) {
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f';
}

// UTF-8 bytes as text. Runs of ASCII are widened here; the bytes between them go to the library's
// decoder. An ASCII byte never belongs to a multi-byte sequence, so the decoder, which ends any
// sequence at such a byte, reads every piece as it would read the whole.
UnicodeString DecodeUtf8(std::string_view bytes) {
    UnicodeString text(bytes.size(), u'\0'); // never more units than bytes
    char16_t* o = text.data();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    // Built once, on first use, with the refused control characters already mapped to U+FFFD, so
    // the loop below needs no test per character.
    static const auto kAscii = [] {
        std::array<char16_t, 0x80> t{};
        for (char16_t c = 0; c < 0x80; ++c) t[c] = ReadAsReplacement(c) ? char16_t(0xFFFD) : c;
        return t;
    }();
    // Each round copies an ASCII run, then decodes the run of high bytes after it. For "a€b", five
    // bytes, it writes 'a', decodes the three bytes E2 82 AC to one unit and, in the next round,
    // writes 'b'.
    for (size_t i = 0; i < n;) {
        for (; i < n && p[i] < 0x80; ++i) *o++ = kAscii[p[i]];
        size_t k = i;
        while (k < n && p[k] >= 0x80) ++k;
        if (k > i) {
            const UnicodeString piece = tk::Utf8ToUnicode(bytes.substr(i, k - i));
            o = std::copy(piece.begin(), piece.end(), o);
            i = k;
        }
    }
    // In that example the text shrinks from 5 units to the 3 written. Until here it must not be
    // resized, since o points into its storage.
    text.resize(size_t(o - text.data()));
    return text;
}

// The text of a file's bytes: a byte-order mark decides, else the given encoding (UTF-8 by default).
// Control characters other than tab, line breaks and form feed become U+FFFD, as NUL does.
UnicodeString DecodeInput(const std::string& bytes, tk::TEncoding* given) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    tk::TEncoding* enc = nullptr;
    // mark is the length of the byte-order mark in bytes, 0 when there is none; decoding starts
    // after it, so the mark does not become part of the text.
    const int mark = tk::TEncoding::GetBufferEncoding(data, bytes.size(), enc, nullptr);
    if (mark == 0) enc = given;
    // UTF-8 needs no pass over the result, because the table in DecodeUtf8 has already replaced
    // the control characters.
    if (!enc || enc == tk::TEncoding::UTF8()) return DecodeUtf8(std::string_view(bytes).substr(size_t(mark)));
    UnicodeString text = enc->GetString(data + mark, bytes.size() - size_t(mark));
    for (char16_t& c : text)
        if (ReadAsReplacement(c)) c = 0xFFFD;
    return text;
}

// A read-only stream over the units of a text, which it does not copy.
class TTextStream : public tk::TCustomMemoryStream {
public:
    explicit TTextStream(const UnicodeString& text) {
        // The size is in bytes, two for each UTF-16 unit. The cast only satisfies SetPointer's
        // parameter type, as Write below stores nothing. The text has to outlive the stream.
        SetPointer(const_cast<char16_t*>(text.data()), int64_t(text.size()) * 2);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
};

void LoadText(TVelaMemo& memo, const UnicodeString& text) {
    TTextStream stream(text);
    memo.LoadFromStream(stream, false);
}

// An exporter that writes a range of the text as a stream export does, in UTF-8.
template <class E> class TRangeExporter : public E {
public:
    using E::E;
    // fUTF8 is on only during this call and is switched off on both ways out, also when the export
    // throws. this-> is needed because the base class depends on E.
    void SaveRange(tk::TStream& stream, TVelaNavigator& start, TVelaNavigator& stop) {
        this->fUTF8 = true;
        try {
            this->getFormattedText(start, stop, &stream, nullptr);
        } catch (...) {
            this->fUTF8 = false;
            throw;
        }
        this->fUTF8 = false;
    }
};

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes paragraphs counted from 0, both ends included. The bytes collect in buffer and go out in
// pieces of 64 KiB or more, with a last flush for the rest.
void WriteText(TVelaMemo& memo, const TOptions& o, int32_t firstPar, int32_t lastPar, tk::TStream& out) {
    tk::TEncoding* enc = o.outputEncoding ? o.outputEncoding : tk::TEncoding::UTF8();
    std::string buffer;
    auto flush = [&] {
        if (!buffer.empty()) out.WriteBuffer(buffer.data(), static_cast<int32_t>(buffer.size()));
        buffer.clear();
    };
    auto append = [&](const UnicodeString& s) {
        if (enc == tk::TEncoding::UTF8()) {
            buffer += tk::UnicodeToUtf8(s);
        } else {
            const tk::TBytes b = enc->GetBytes(s);
            buffer.append(reinterpret_cast<const char*>(b.data()), b.size());
        }
        if (buffer.size() >= (1u << 16)) flush();
    };
    if (o.bom) {
        const tk::TBytes mark = enc->GetPreamble();
        buffer.append(reinterpret_cast<const char*>(mark.data()), mark.size());
    }
    const UnicodeString lineBreak = tk::Utf8ToUnicode(o.lineBreak);
    for (int32_t p = firstPar; p <= lastPar; ++p) {
        UnicodeString line = memo.getParString(p);
        // Every paragraph but the last of the text ends with a break, as in the file.
        if (p < memo.ParagraphCount() - 1) line += lineBreak;
        append(line);
    }
    flush();
}

void SetUpSourceView(TVelaMemo& memo) {
    memo.SetUpdateMode(vela::umOnNeed);
    memo.SetWordWrap(false);
    // Source code reads in a fixed-pitch face.
    memo.Font()->SetName(u"Courier New");
    memo.Font()->SetSize(10);
}

// Converts one input to one output; raises TFileError.
void Convert(const TOptions& o, const std::string& input, const std::string& output) {
    TVelaMemo memo(nullptr);
    SetUpSourceView(memo);
    {
        // The decoded text goes once the control holds its own copy.
        const UnicodeString text = DecodeInput(ReadWholeFile(input), o.inputEncoding);
        // Positions in a text are 32-bit, and a paragraph break counts two of them.
        if (text.size() > size_t(INT32_MAX / 4))
            throw TFileError("cannot read '" + input + "': " + std::strerror(EFBIG));
        LoadText(memo, text);
    }
    // A given language becomes a made-up path, `--lang cpp` giving "file.cpp", so that it takes
    // the same lookup by extension as a real file. Plain text output carries no styles and needs
    // no highlighter.
    if (o.format != TFormat::Text) AttachHighlighter(memo, o.lang.empty() ? input : "file." + o.lang);

    const int32_t pars = memo.ParagraphCount();
    // From lines counted from 1 to paragraphs counted from 0, cut to the text: with 10 paragraphs,
    // 3:20 gives 2 and 9.
    const int32_t firstPar = std::min(o.firstLine, pars) - 1;
    const int32_t lastPar = std::min(o.lastLine, pars) - 1;
    TVelaNavigator start(&memo), stop(&memo);
    start.SetPos(memo.getParsOffset(firstPar));
    stop.SetPos(memo.getParsOffset(lastPar) + static_cast<int32_t>(memo.getParString(lastPar).size()));

    // Opened only now, when the input has been read and decoded, so an unreadable input leaves an
    // existing output untouched, and a file can be converted onto itself.
    TOutputFile out(output);
    switch (o.format) {
    case TFormat::Html: {
        TRangeExporter<vela::TVelaToHTML> html(nullptr);
        html.SetVelaMemo(&memo);
        html.SetTitle(tk::Utf8ToUnicode(o.title        ? *o.title
                                        : input == "-" ? "standard input"
                                                       : BaseName(input)));
        html.SaveRange(out.Stream(), start, stop);
        break;
    }
    case TFormat::Rtf: {
        TRangeExporter<vela::TVelaToRTF> rtf(nullptr);
        rtf.SetVelaMemo(&memo);
        rtf.SaveRange(out.Stream(), start, stop);
        break;
    }
    case TFormat::Text:
        if (o.firstLine <= pars) WriteText(memo, o, firstPar, lastPar, out.Stream());
        break;
    }
    // Has to follow the whole export. If an exporter throws, this is skipped and the destructor of
    // out removes the temporary file, leaving an earlier regular file at that path as it was.
    out.Commit();
    memo.Finalize();
}

const char* Extension(TFormat f) {
    return f == TFormat::Html ? ".html" : f == TFormat::Rtf ? ".rtf" : ".txt";
}

} // namespace

namespace {

// Nine digits at most keep the value at 999999999 or less, so stoi cannot overflow. The digit test
// also refuses signs, blanks and a second colon; range serves only the message.
int32_t LineNumber(const std::string& s, const std::string& range) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("invalid line range '" + range + "' (expected A:B, A: or :B)");
    const int32_t n = std::stoi(s);
    if (n < 1) throw std::invalid_argument("invalid line range '" + range + "': lines count from 1");
    return n;
}

} // namespace

// In "10:20" the colon is at 2, so the ends are "10" and "20"; in "5:" nothing follows it and last
// keeps its value. first is stored before B is read, so after an exception the pair may be half
// updated.
void ParseLineRange(const std::string& range, int32_t& first, int32_t& last) {
    const size_t colon = range.find(':');
    if (colon == std::string::npos || range == ":")
        throw std::invalid_argument("invalid line range '" + range + "' (expected A:B, A: or :B)");
    if (colon > 0) first = LineNumber(range.substr(0, colon), range);
    if (colon + 1 < range.size()) last = LineNumber(range.substr(colon + 1), range);
    if (last < first) throw std::invalid_argument("invalid line range '" + range + "': B is before A");
}

// Does the loading part of Convert for commands without an encoding option. AttachHighlighter's
// answer is ignored, so a file of a type without a highlighter stays loaded as plain text.
void LoadSource(TVelaMemo& memo, const std::string& input, const std::string& lang) {
    const UnicodeString text = DecodeInput(ReadWholeFile(input), nullptr);
    if (text.size() > size_t(INT32_MAX / 4))
        throw TFileError("cannot read '" + input + "': " + std::strerror(EFBIG));
    SetUpSourceView(memo);
    LoadText(memo, text);
    AttachHighlighter(memo, lang.empty() ? input : "file." + lang);
}

int RunVela(const std::vector<std::string>& args) {
    TOptions o;
    try {
        bool help = false;
        o = ParseArguments(args, help);
        if (help) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "vela: %s\nTry 'vela --help'.\n", e.what());
        return kExitUsage;
    }
    int status = kExitOk;
    for (const std::string& input : o.files) {
        std::string output;
        // For `html src/a.cpp b.cpp` the first output is src/a.cpp.html, and with `-o out` it is
        // out/a.cpp.html. The input's own extension stays in the name, so a.cpp and a.h do not
        // collide.
        if (o.files.size() == 1)
            output = o.output.value_or("-");
        else if (o.output)
            output = *o.output + "/" + (input == "-" ? std::string("stdin") : BaseName(input)) +
                     Extension(o.format);
        else
            output = input == "-" ? std::string("-") : input + Extension(o.format);
        try {
            // TFileError is caught first because it also is a std::exception; its message already
            // names the file, while other errors get the input's name added.
            Convert(o, input, output);
        } catch (const TFileError& e) {
            std::fprintf(stderr, "vela: %s\n", e.what());
            status = kExitBadInput;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vela: cannot convert '%s': %s\n", input.c_str(), e.what());
            status = kExitBadInput;
        }
    }
    return status;
}
