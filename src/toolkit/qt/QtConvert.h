// Conversions between Qt's value types and ours, kept in one place.
#pragma once

#include "VelaMemo/toolkit/graphics/GraphicsTypes.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

namespace tk::qt {

// Both sides hold UTF-16 units, so the pointer is merely retyped, and the explicit length keeps
// embedded zeros in the text.
inline QString ToQString(const UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}
// A negative count makes QString read on to a terminating zero, so pass one only for terminated
// text.
inline QString ToQString(const char16_t* s, int32_t count) {
    return QString(reinterpret_cast<const QChar*>(s), qsizetype(count));
}
inline UnicodeString FromQString(const QString& s) {
    return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// COLORREF is 0x00BBGGRR; QRgb is 0xAARRGGBB.
inline QRgb ToQRgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQColor(const QColor& c) {
    return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}
// The alpha byte is dropped, since a COLORREF has no place for it.
inline COLORREF FromQRgb(QRgb c) {
    return RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
}
// Our image pixels are 0xAABBGGRR; a QImage ARGB32 pixel is 0xAARRGGBB: red and blue swap.
inline uint32_t SwapRedBlue(uint32_t p) {
    // Green and alpha stay put: 0x80112233 keeps 0x80002200, 0x33 moves up and 0x11 down, giving
    // 0x80332211. Applying it twice restores the pixel, so both image conversions share it.
    return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

// Built from width and height because QRect::right() is the last column inside: a TRect from 10 to
// 15 has right() 14.
inline QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}
inline TRect FromQRect(const QRect& r) {
    return Bounds(r.x(), r.y(), r.width(), r.height());
}
inline QPoint ToQPoint(TPoint p) {
    return QPoint(p.x, p.y);
}
inline TPoint FromQPoint(const QPoint& p) {
    return {p.x(), p.y()};
}

// An image in ARGB32 (alpha kept, not premultiplied).
inline QImage ToQImage(const TImageData& image) {
    // Negative sizes become 0, which gives a null QImage, and then no pixel is written.
    QImage out(std::max(image.Width, 0), std::max(image.Height, 0), QImage::Format_ARGB32);
    for (int32_t y = 0; y < image.Height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
        const uint32_t* src = image.Pixels.data() + size_t(y) * size_t(image.Width);
        for (int32_t x = 0; x < image.Width; ++x) line[x] = SwapRedBlue(src[x]);
    }
    return out;
}
inline TImageData FromQImage(const QImage& image) {
    // Converting first means premultiplied or indexed images also arrive as plain 32-bit ARGB,
    // which the row loop below relies on.
    QImage src =
        image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    TImageData out(src.width(), src.height());
    for (int32_t y = 0; y < out.Height; ++y) {
        auto* line = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
        uint32_t* dst = out.Pixels.data() + size_t(y) * size_t(out.Width);
        for (int32_t x = 0; x < out.Width; ++x) dst[x] = SwapRedBlue(line[x]);
    }
    return out;
}

// Overlapping rectangles merge in the union; an empty list gives an empty region.
inline QRegion ToQRegion(const std::vector<TRect>& rects) {
    QRegion r;
    for (const TRect& t : rects) r += ToQRect(t);
    return r;
}

} // namespace tk::qt
