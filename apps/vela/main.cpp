// vela: converts text and source files to HTML, RTF or plain text with the library's exporters.
#include "Converter.h"

#include "toolkit/headless/HeadlessBackend.h"

int main(int argc, char** argv) {
    tk::UseHeadlessBackend();
    return RunVela(std::vector<std::string>(argv + 1, argv + argc));
}
