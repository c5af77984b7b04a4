// "ModFormats" stream data of the C++, Object Pascal and SQL highlighters: a list of entries of seven
// integers (a keyword index, options, style, context, cursor, background, foreground) that customise
// the built-in keywords, read as part of the highlighter's component stream. A malformed list raises
// the library's exception; a highlighter that loads writes a stream that reads back to the same bytes,
// and a control highlighted by it is consistent.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/highlighters/SQLHilit.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

#include <memory>

using namespace vela;

namespace {

std::unique_ptr<TCustomExtHighlighter> Make(int kind) {
    switch (kind) {
    case 0:
        return std::make_unique<TCPPHighlighter>(nullptr);
    case 1:
        return std::make_unique<TOOPHighlighter>(nullptr);
    default:
        return std::make_unique<TSQLHighlighter>(nullptr);
    }
}

const char16_t* ClassName(int kind) {
    return kind == 0 ? u"TCPPHighlighter" : kind == 1 ? u"TOOPHighlighter" : u"TSQLHighlighter";
}

std::string Written(tk::TComponent& c) {
    tk::TMemoryStream s;
    tk::WriteComponent(s, &c);
    return fuzz::Contents(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t setup = in.Byte();
    const int kind = setup % 3;
    const std::string value = in.Rest();
    // The stream of a highlighter named "H" whose first defined property is "ModFormats"; the input
    // is its value and whatever follows it.
    tk::TMemoryStream s;
    {
        tk::TWriter w(s);
        w.WriteSignature();
        w.WriteStr(ClassName(kind));
        w.WriteStr(u"H");
        w.WriteStr(u"ModFormats");
    }
    s.Write(value.data(), static_cast<int32_t>(value.size()));
    s.SetPosition(0);
    std::unique_ptr<TCustomExtHighlighter> h = Make(kind);
    try {
        tk::ReadComponent(s, h.get());
    } catch (const tk::Exception&) {
        return 0;
    }
    const std::string written = Written(*h);
    std::unique_ptr<TCustomExtHighlighter> back = Make(kind);
    tk::TMemoryStream again;
    fuzz::Fill(again, written.data(), written.size());
    tk::ReadComponent(again, back.get());
    if (Written(*back) != written) fuzz::Diverged("highlighter written again", Written(*back), written);
    if (setup & 4) {
        TVelaMemo m;
        m.SetUpdateMode(umImmediate);
        m.SetHighlighter(h.get());
        m.SetText(u"int main() { return 0x1F; } // for\r\nbegin asm mov ax, 1 end; (* x *)\r\n"
                  u"SELECT a FROM t WHERE b = 'c' -- d\r\n#define X \"y\" /* z */ 12.5e3");
        m.CheckIntegrity();
        m.SetHighlighter(nullptr);
        m.Finalize();
    }
    return 0;
}
