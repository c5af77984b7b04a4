// A tiny application that embeds the installed library.
#include "toolkit/graphics/ImageCodecs.h"
#include "toolkit/rtl/Streams.h"
#include "toolkit/rtl/SysUtils.h"

#include <cstdio>

int main() {
    tk::TMemoryStream s;
    const char text[] = "hello";
    s.WriteBuffer(text, 5);
    if (s.Size() != 5 || tk::UnicodeToUtf8(tk::IntToStr(42)) != "42") return 1;
    // The codecs pull in the libraries the core is built on (libpng, zlib).
    tk::TImageData image(3, 2, 0xFF336699);
    if (tk::DecodePng(tk::EncodePng(image)) != image) return 1;
    if (tk::ZlibInflate(tk::ZlibDeflate("hello"), 5) != "hello") return 1;
    std::puts("consumer ok");
    return 0;
}
