#include "VelaMemo/navigation_layout/TextMetrics.h"

#include <algorithm>
#include <vector>

namespace vela {

int32_t GetTextWidth(tk::HDC dc, const char16_t* text, int32_t count, int32_t MaxOneShot) {
    if (!dc || !text) return 0;
    // Each piece is measured as the text-extent call does, the justification in force included.
    const int32_t step = std::max(MaxOneShot, 1);
    const bool justified = dc->State().Justify.BreaksLeft() > 0;
    int32_t width = 0;
    while (count > 0) {
        const int32_t n = std::min(count, step);
        width += dc->TextWidth(text, n);
        if (justified) width += dc->JustifyExtent(text, n);
        text += n;
        count -= n;
    }
    return width;
}

void PutText(tk::HDC dc, tk::TPoint& P, const char16_t* text, int32_t count, int32_t MaxOneShot,
             int32_t RightLimit, bool ShowSpaces, int32_t SpaceAdvance, bool UpperCase) {
    const int32_t step = std::max(MaxOneShot, 1);
    std::vector<char16_t> upper;
    if (UpperCase && count > 0) {
        // Only a .. z: clearing bit 5 gives the capital; every other character stays as it is.
        upper.assign(text, text + count);
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c & ~0x20);
        text = upper.data();
    }
    // Far left of the visible area the run is only measured, so coordinates stay in range.
    while (count > 0 && P.x <= -16384) {
        const int32_t n = std::min(count, step);
        P.x += GetTextWidth(dc, text, n, step);
        text += n;
        count -= n;
    }
    static const char16_t middleDot = 0x00B7;
    while (count > 0 && P.x < RightLimit) {
        int32_t n = std::min(count, step);
        if (ShowSpaces) n = static_cast<int32_t>(std::find(text, text + n, u' ') - text);
        tk::MoveToEx(dc, P.x, P.y, nullptr);
        if (n > 0) tk::ExtTextOutW(dc, 0, 0, 0, nullptr, text, n, nullptr);
        tk::GetCurrentPositionEx(dc, &P);
        text += n;
        count -= n;
        if (ShowSpaces && count > 0 && *text == u' ') {
            tk::ExtTextOutW(dc, 0, 0, 0, nullptr, &middleDot, 1, nullptr);
            P.x += SpaceAdvance;
            ++text;
            --count;
        }
    }
}

void WavyLine(tk::HDC dc, int32_t x1, int32_t x2, int32_t y, int32_t amplitude) {
    x1 = std::max(x1, -32768);
    x2 = std::min(x2, 32767);
    if (amplitude <= 0) {
        // A flat wave is a straight line.
        tk::MoveToEx(dc, x1, y, nullptr);
        if (x1 < x2) tk::LineTo(dc, x2, y);
        return;
    }
    tk::MoveToEx(dc, x1, y + amplitude, nullptr);
    bool up = true;
    while (x1 < x2) {
        const int32_t next = x1 + amplitude;
        if (next <= x2) {
            tk::LineTo(dc, next, up ? y : y + amplitude);
        } else {
            // Cut at x2 on the same slope.
            const int32_t part = x2 - x1;
            tk::LineTo(dc, x2, up ? y + amplitude - part : y + part);
        }
        x1 = next;
        up = !up;
    }
}

void vmRect16(tk::TRect& r) {
    r.Left = std::clamp(r.Left, -32768, 32767);
    r.Right = std::clamp(r.Right, -32768, 32767);
}

} // namespace vela
