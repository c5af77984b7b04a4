// vela: converts text and source files to HTML, RTF or plain text with the library's exporters, and
// (with the Qt printer) prints them to PDF, or draws them into PNG pictures.
#include "Converter.h"
#include "PngCommand.h"

#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#ifdef VELA_WITH_PDF
#include "PdfCommand.h"
#endif

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "pdf") {
#ifdef VELA_WITH_PDF
        return RunPdf(std::vector<std::string>(args.begin() + 1, args.end()));
#else
        std::fputs("vela: this build has no PDF output (it needs the Qt printer)\n", stderr);
        return kExitUsage;
#endif
    }
    if (!args.empty() && args[0] == "png") return RunPng(std::vector<std::string>(args.begin() + 1, args.end()));
    tk::UseHeadlessBackend();
    return RunVela(args);
}
