// The windowed control of the keyboard and mouse tests on the headless backend, and small helpers for
// writing their states.
#pragma once

#include "ControlFixture.h"

#include <string>

namespace vela::test {

// The bit of option o in the control's options.
constexpr uint32_t Opt(TVelaMemoOption o) {
    return 1u << o;
}

// A 300 x 200 client area without border or bars, lines not wrapped.
struct TBareWindow : TWindowed {
    TBareWindow() : TWindowed(umImmediate, 300, 200) {
        memo->SetScrollBars(tk::ssNone);
        memo->SetBorderStyle(tk::bsNone);
        memo->SetWordWrap(false);
    }
};

// s with each "\n" written as a paragraph break ("\r\n").
inline std::u16string Breaks(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'\n')
            out += u"\r\n";
        else
            out += c;
    }
    return out;
}

} // namespace vela::test
