// A tiny application that embeds the installed library.
#include <VelaMemo/control/VelaMemo.h>
#include <VelaMemo/highlighters/RegExHilit.h>
#include <VelaMemo/toolkit/graphics/ImageCodecs.h>
#include <VelaMemo/toolkit/headless/HeadlessBackend.h>
#include <VelaMemo/toolkit/rtl/Streams.h>
#include <VelaMemo/toolkit/rtl/SysUtils.h>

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
    // The control on the headless backend.
    tk::UseHeadlessBackend();
    vela::TVelaMemo memo(nullptr);
    memo.SetText(u"one\r\ntwo");
    if (memo.ParagraphCount() != 2 || memo.getParString(1) != u"two") return 1;
    // Regular expressions pull in PCRE2.
    vela::TRegExpr re;
    re.Expression = u"t[a-z]+";
    if (!re.Exec(u"one two", 7, 0) || re.MatchPos != 4) return 1;
    std::puts("consumer ok");
    return 0;
}
