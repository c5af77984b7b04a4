#include "FuzzSupport.h"

#include "control/VelaMemo.h"
#include "toolkit/headless/HeadlessBackend.h"

namespace vela::fuzz {

std::u16string TFuzzInput::Text(size_t maxLen) {
    static const char16_t alphabet[] = u"ab x\r\n\t\x01\x02\x03\x04\x15\x05yz(){}/*'\"0 ";
    constexpr size_t alphabetSize = sizeof(alphabet) / sizeof(alphabet[0]) - 1;
    const size_t n = std::min<size_t>(Byte() % (maxLen + 1), Left());
    std::u16string out;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = Byte();
        out.push_back(b < 0xE0 ? alphabet[b % alphabetSize] : static_cast<char16_t>(b - 0xE0 + 0x20));
    }
    return out;
}

std::string TFuzzInput::Rest() {
    std::string out(reinterpret_cast<const char*>(fData + fPos), fSize - fPos);
    fPos = fSize;
    return out;
}

void Init() {
    static const bool done = [] {
        tk::UseHeadlessBackend();
        RegisterVelaMemo();
        return true;
    }();
    (void)done;
}

void Fill(tk::TMemoryStream& s, const void* data, size_t size) {
    if (size) s.Write(data, static_cast<int32_t>(size));
    s.SetPosition(0);
}

} // namespace vela::fuzz
