// The bookmark icon strip: ten 10 x 10 images, each a yellow disc with a black outline and a black
// digit, on white (the colour that is drawn transparent).
#include "VelaMemo/toolkit/graphics/resources/Resources.h"

namespace tk {

namespace {

// Digits 0..9 as 3 x 5 pixel glyphs, one row per string.
const char* const kDigits[10][5] = {
    {"XXX", "X.X", "X.X", "X.X", "XXX"}, {".X.", "XX.", ".X.", ".X.", "XXX"},
    {"XXX", "..X", "XXX", "X..", "XXX"}, {"XXX", "..X", ".XX", "..X", "XXX"},
    {"X.X", "X.X", "XXX", "..X", "..X"}, {"XXX", "X..", "XXX", "..X", "XXX"},
    {"XXX", "X..", "XXX", "X.X", "XXX"}, {"XXX", "..X", ".X.", ".X.", ".X."},
    {"XXX", "X.X", "XXX", "X.X", "XXX"}, {"XXX", "X.X", "XXX", "..X", "XXX"},
};

bool InDisc(int x, int y) {
    if (x < 0 || y < 0 || x > 9 || y > 9) return false;
    const double dx = x - 4.5, dy = y - 4.5;
    return dx * dx + dy * dy <= 4.8 * 4.8;
}

} // namespace

TImageData MakeBookmarkIcons() {
    constexpr uint32_t white = 0xFFFFFFFF, black = 0xFF000000, yellow = 0xFF00FFFF;
    TImageData img(100, 10, white);
    for (int d = 0; d < 10; ++d) {
        const int left = d * 10;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                if (!InDisc(x, y)) continue;
                const bool edge =
                    !InDisc(x - 1, y) || !InDisc(x + 1, y) || !InDisc(x, y - 1) || !InDisc(x, y + 1);
                img.At(left + x, y) = edge ? black : yellow;
            }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                if (kDigits[d][y][x] == 'X') img.At(left + 3 + x, 2 + y) = black;
    }
    return img;
}

} // namespace tk
