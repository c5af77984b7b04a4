/*
 * Prints one text or source file to a PDF through the toolkit's printer. RunPdf parses the
 * arguments, answers help and usage errors at once, and only then starts Qt. Print loads and
 * highlights the file in a control through LoadSource and lets a TVelaMemoPrinter put it on the
 * pages. The options pass between these steps in one TPdfOptions, and errors come back as
 * exceptions that RunPdf turns into a message and an exit status.
 */
#include "PdfCommand.h"

#include "Converter.h"
#include "OutputFile.h"
#include "QtOffscreen.h"

#include "VelaMemo/printing/vmprint.h"
#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

const char kPdfUsage[] =
    "Usage: vela pdf [options] FILE -o OUT.pdf\n"
    "Prints a text or source file, highlighted by its type, into a PDF file.\n"
    "\n"
    "  -o, --output OUT       the PDF file to write (required; written whole or not at all)\n"
    "  --lang EXT             highlight as a file ending in .EXT (default: by the file's extension)\n"
    "  --header TEXT          a header on every page; {p} is the page number, {pp} the last one\n"
    "  --footer TEXT          a footer on every page, with the same macros\n"
    "  --line-numbers         print line numbers\n"
    "  --columns N            text columns per page (default 1)\n"
    "  -h, --help             show this help and exit\n";

struct TPdfOptions {
    std::string input, output, lang, header, footer;
    bool lineNumbers = false, help = false;
    int columns = 1;
};

class TUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first bare argument is the input and a second one is an error. "-" counts as bare and means
// standard input, while any other argument with a leading dash has to be a known option or an
// option's value.
TPdfOptions Parse(const std::vector<std::string>& args) {
    TPdfOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw TUsage("option '" + a + "' needs a value");
            return args[++i];
        };
        if (a == "-h" || a == "--help")
            o.help = true;
        else if (a == "-o" || a == "--output")
            o.output = value();
        else if (a == "--lang")
            o.lang = value();
        else if (a == "--header")
            o.header = value();
        else if (a == "--footer")
            o.footer = value();
        else if (a == "--line-numbers")
            o.lineNumbers = true;
        else if (a == "--columns") {
            const std::string v = value();
            // At most three digits, so stoi cannot overflow and the count lies between 1 and 999;
            // "0" and "000" are refused by the last test.
            if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(v) < 1)
                throw TUsage("invalid column count '" + v + "'");
            o.columns = std::stoi(v);
        } else if (!a.empty() && a[0] == '-' && a != "-")
            throw TUsage("unknown option '" + a + "' for pdf");
        else if (o.input.empty())
            o.input = a;
        else
            throw TUsage("pdf takes one input file");
    }
    if (o.help) return o;
    if (o.input.empty()) throw TUsage("no input file");
    if (o.output.empty() || o.output == "-") throw TUsage("pdf needs an output file (-o OUT.pdf)");
    return o;
}

int Print(const TPdfOptions& o) {
    vela::TVelaMemo memo(nullptr);
    // Loading comes first, so that an unreadable input raises TFileError before the printer is set
    // up.
    LoadSource(memo, o.input, o.lang);

    tk::TPrinter& printer = tk::Printer();
    const auto& names = printer.Printers();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == u"PDF") printer.SetPrinterIndex(int(i));
    printer.SetFileName(tk::Utf8ToUnicode(o.output));
    vela::TVelaMemoPrinter vmp(nullptr);
    vmp.SetMemoToPrint(&memo);
    vmp.SetWordWrap(true);
    vmp.SetHeader(tk::Utf8ToUnicode(o.header));
    vmp.SetFooter(tk::Utf8ToUnicode(o.footer));
    vmp.SetLineNumbers(o.lineNumbers);
    vmp.SetColumns(o.columns);
    vmp.SetPrintTitle(tk::Utf8ToUnicode(o.input));
    vmp.Print();
    // The printing component lets go of the control before the control is finalized; being
    // declared later, it is also destroyed first.
    vmp.SetMemoToPrint(nullptr);
    memo.Finalize();
    return kExitOk;
}

} // namespace

int RunPdf(const std::vector<std::string>& args) {
    TPdfOptions o;
    try {
        o = Parse(args);
    } catch (const TUsage& e) {
        std::fprintf(stderr, "vela: %s\nTry 'vela pdf --help'.\n", e.what());
        return kExitUsage;
    }
    if (o.help) {
        std::fputs(kPdfUsage, stdout);
        return kExitOk;
    }
    // PDF output needs Qt's printer.
    StartQtOffscreen(TQtApplication::Widgets);
    // Both handlers print their message and fall through to kExitBadInput below. TFileError comes
    // first since its message already names the file.
    try {
        return Print(o);
    } catch (const TFileError& e) {
        std::fprintf(stderr, "vela: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vela: cannot print '%s': %s\n", o.input.c_str(), e.what());
    }
    return kExitBadInput;
}
