// Dynamic-text transfer strings: SetDynText replaces a range of a control's text by the text of the
// string with its attributes. A malformed string raises the library's exception and changes nothing;
// one that applies leaves a consistent store whose text holds the replacement, and the transfer string
// of that range reads back into a second control as the same text.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"

using namespace vela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    TVelaMemo memo;
    memo.SetUpdateMode(umImmediate);
    memo.SetStaticFormat(flags & 1);
    memo.SetWordWrap(flags & 2);
    memo.SetText(in.Text(40));
    if (flags & 4) memo.SetDynStyle(0, memo.CharCount(), 3, false, 7, 0, tk::clNone, tk::clRed, flags & 8);
    const int32_t len = memo.CharCount();
    int32_t a = in.Below(len + 3) - 1, b = in.Below(len + 3) - 1;
    if (a > b) std::swap(a, b);
    const std::string rest = in.Rest();
    UnicodeString dtext(rest.size() / 2, u'\0');
    for (size_t i = 0; i < dtext.size(); ++i)
        dtext[i] = static_cast<char16_t>(static_cast<uint8_t>(rest[2 * i]) |
                                         static_cast<uint8_t>(rest[2 * i + 1]) << 8);
    const UnicodeString before = memo.Text();
    try {
        memo.SetDynText(a, b, dtext);
    } catch (const tk::Exception&) {
        memo.CheckIntegrity();
        if (memo.Text() != before)
            fuzz::Diverged("text after a refused transfer string", memo.Text(), before);
        memo.Finalize();
        return 0;
    }
    memo.CheckIntegrity();
    // The whole text carries over through its transfer string.
    const UnicodeString all = memo.DynText(0, memo.CharCount());
    TVelaMemo copy;
    copy.SetUpdateMode(umImmediate);
    copy.SetStaticFormat(memo.StaticFormat());
    copy.SetDynText(0, 0, all);
    copy.CheckIntegrity();
    if (copy.Text() != memo.Text())
        fuzz::Diverged("text carried by its transfer string", copy.Text(), memo.Text());
    memo.Finalize();
    copy.Finalize();
    return 0;
}
