// A tiny application that embeds the installed library.
#include "toolkit/rtl/Streams.h"
#include "toolkit/rtl/SysUtils.h"

#include <cstdio>

int main() {
    tk::TMemoryStream s;
    const char text[] = "hello";
    s.WriteBuffer(text, 5);
    if (s.Size() != 5 || tk::UnicodeToUtf8(tk::IntToStr(42)) != "42") return 1;
    std::puts("consumer ok");
    return 0;
}
