// Cursor artwork, drawn as pixel tables: 'X' black, '.' white, anything else transparent.
#include "VelaMemo/toolkit/graphics/resources/Resources.h"

#include <map>
#include <mutex>

namespace tk {

namespace {

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// The arrow pointer, its tip at (0, 0).
const char* const kArrow[] = {
    "X",         "XX",        "X.X",        "X..X",        "X...X",     "X....X",   "X.....X",
    "X......X",  "X.......X", "X........X", "X.....XXXXX", "X..X..X",   "X.X X..X", "XX  X..X",
    "X    X..X", "     X..X", "      X..X", "      X..X",  "       XX",
};

void Paint(TImageData& img, const char* const* rows, int count, int left, int top, bool mirror, int width) {
    for (int y = 0; y < count; ++y)
        for (int x = 0; rows[y][x]; ++x) {
            const char c = rows[y][x];
            if (c != 'X' && c != '.') continue;
            const int px = mirror ? left + width - 1 - x : left + x;
            img.At(px, top + y) = c == 'X' ? kBlack : kWhite;
        }
}

// A black bar with a one-pixel white rim.
void OutlinedBar(TImageData& img, int l, int t, int r, int b, bool rimOnly) {
    for (int y = t - 1; y <= b; ++y)
        for (int x = l - 1; x <= r; ++x) {
            const bool inside = x >= l && x < r && y >= t && y < b;
            if (inside && !rimOnly) img.At(x, y) = kBlack;
            if (!inside && img.At(x, y) != kBlack) img.At(x, y) = kWhite;
        }
}

TResourceImage ArrowCursor() {
    TResourceImage c;
    c.Image = TImageData(32, 32, 0);
    c.IsCursor = true;
    Paint(c.Image, kArrow, int(std::size(kArrow)), 0, 0, false, 0);
    return c;
}

} // namespace

// A mirrored pointer: it points up and to the right, at the text beside the margin.
TResourceImage MakeRightArrowCursor() {
    TResourceImage c;
    c.Image = TImageData(32, 32, 0);
    c.IsCursor = true;
    Paint(c.Image, kArrow, int(std::size(kArrow)), 0, 0, true, 11);
    c.HotSpot = {10, 0};
    return c;
}

// The pointer with a small framed box holding a plus below and right of it.
TResourceImage MakeDragCopyCursor() {
    TResourceImage c = ArrowCursor();
    for (int y = 20; y < 31; ++y)
        for (int x = 12; x < 23; ++x) {
            const bool frame = y == 20 || y == 30 || x == 12 || x == 22;
            c.Image.At(x, y) = frame ? kBlack : kWhite;
        }
    for (int i = 0; i < 5; ++i) c.Image.At(15 + i, 25) = kBlack, c.Image.At(17, 23 + i) = kBlack;
    return c;
}

// The pointer with a minus sign below its tail.
TResourceImage MakeCollapseCursor() {
    TResourceImage c = ArrowCursor();
    OutlinedBar(c.Image, 10, 24, 19, 26, false);
    return c;
}

// The pointer with an upright cross below its tail.
TResourceImage MakeExpandCursor() {
    TResourceImage c = ArrowCursor();
    OutlinedBar(c.Image, 10, 24, 19, 26, true);
    OutlinedBar(c.Image, 14, 20, 16, 30, true);
    OutlinedBar(c.Image, 10, 24, 19, 26, false);
    OutlinedBar(c.Image, 14, 20, 16, 30, false);
    return c;
}

namespace {

std::mutex gMutex;

std::map<UnicodeString, TResourceImage>& Table() {
    static std::map<UnicodeString, TResourceImage> table = [] {
        std::map<UnicodeString, TResourceImage> t;
        t[u"VMRIGHTARROW"] = MakeRightArrowCursor();
        t[u"VMEMODRAGCOPY"] = MakeDragCopyCursor();
        t[u"VMCOLLAPSECURSOR"] = MakeCollapseCursor();
        t[u"VMEXPANDCURSOR"] = MakeExpandCursor();
        TResourceImage icons;
        icons.Image = MakeBookmarkIcons();
        t[u"VG_BOOKMARKICONS1"] = icons;
        return t;
    }();
    return table;
}

UnicodeString Key(const UnicodeString& name) {
    UnicodeString k = name;
    for (char16_t& ch : k)
        if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
    return k;
}

} // namespace

bool FindLibraryResource(const UnicodeString& name, TResourceImage& out) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = Table().find(Key(name));
    if (it == Table().end()) return false;
    out = it->second;
    return true;
}

void RegisterLibraryResource(const UnicodeString& name, const TResourceImage& image) {
    std::lock_guard<std::mutex> lock(gMutex);
    Table()[Key(name)] = image;
}

} // namespace tk
