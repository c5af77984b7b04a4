// The painter on the Qt backend: every painting fixture paints off screen without error, and the
// window's geometry (line tops, caret rectangle) is the layout's, with Qt's own font metrics. With
// VELA_SCREENSHOT set to a file, a highlighted text with a selection and marks is grabbed into it.
#include "MemoProbe.h"
#include "paint_cases_support.h"

#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"
#include "toolkit/qt/QtTestApp.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vela::test {
namespace {

struct TQtMemo {
    explicit TQtMemo(int w, int h) {
        QtTestApp();
        form = std::make_unique<tk::TForm>(nullptr);
        form->SetBounds(0, 0, w + 20, h + 20);
        memo = new TVelaMemo(form.get());
        memo->SetUpdateMode(umImmediate);
        memo->SetBounds(0, 0, w, h);
        memo->SetBorderStyle(tk::bsNone);
        memo->SetScrollBars(tk::ssNone);
        memo->SetScrollTime(0);
        memo->SetColor(tk::clWhite);
        memo->SetHideSelection(false);
        memo->SetParent(form.get());
        form->HandleNeeded();
        form->Show();
    }
    ~TQtMemo() {
        memo->Finalize();
        form.reset();
    }
    QImage Grab() {
        QWidget* client = tk::qt::ClientWidget(memo->Handle());
        return client ? client->grab().toImage() : QImage();
    }
    std::unique_ptr<tk::TForm> form;
    TVelaMemo* memo;
};

// Pixels of row band [top, bottom) that are not the background.
int Inked(const QImage& img, int top, int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, img.height()); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
}

TEST(ControlPaintQt, EveryFixturePaintsOffscreen) {
    for (const TPaintCase& c : PaintCases()) {
        TQtMemo q(c.width, c.height);
        c.setup(*q.memo);
        q.memo->Invalidate();
        const QImage img = q.Grab();
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_GT(Inked(img, 0, q.memo->fLineHeight), 0) << c.name;
    }
}

TEST(ControlPaintQt, LineTopsAndCaretFollowTheLayout) {
    TQtMemo q(320, 120);
    q.memo->SetText(u"first line\r\nsecond\tline\r\nthird");
    const int lh = q.memo->fLineHeight;
    ASSERT_GT(lh, 4);
    q.memo->SetFocus();
    ASSERT_TRUE(TVelaMemoProbe::Focused(*q.memo));
    for (int line = 0; line < 3; ++line) {
        q.memo->SetSelStart(q.memo->getParsOffset(line) + 2);
        EXPECT_EQ(DisplayY(*q.memo->CurrentPosNav()), line * lh + q.memo->fLineBase);
        EXPECT_EQ(q.memo->CaretY(), line * lh);
        EXPECT_EQ(q.memo->CaretX(), DisplayX(*q.memo->CurrentPosNav()));
        EXPECT_EQ(tk::CaretState().Y, line * lh);
        EXPECT_EQ(tk::CaretState().X, q.memo->CaretX());
        EXPECT_EQ(tk::CaretState().Height, lh);
    }
    // Each line's ink lies inside its own band.
    const QImage img = q.Grab();
    for (int line = 0; line < 3; ++line) EXPECT_GT(Inked(img, line * lh, (line + 1) * lh), 0) << line;
    EXPECT_EQ(Inked(img, 3 * lh + 2, img.height()), 0);
}

// What scrolling leaves in the window (pixels moved, the uncovered strip painted) is what a whole
// repaint at the new position shows.
TEST(ControlPaintQt, ScrolledWindowEqualsARepaint) {
    TQtMemo q(200, 100);
    q.memo->SetWordWrap(false);
    UnicodeString text;
    for (int i = 0; i < 30; ++i)
        text += UnicodeString(size_t(i % 7 + 1), u'a' + char16_t(i % 26)) + u" line\r\n";
    q.memo->SetText(text + UnicodeString(60, u'z'));
    const int lh = q.memo->fLineHeight;
    struct Move {
        int top, left;
    } moves[] = {{lh, 0}, {3 * lh + 5, 0}, {lh, 0}, {lh, 40}, {0, 13}, {0, 0}};
    q.Grab();
    for (const Move& m : moves) {
        q.memo->SetTopLeft(m.top, m.left, 0);
        tk::UpdateWindow(q.memo->Handle());
        const QImage scrolled = q.Grab();
        q.memo->Invalidate();
        tk::UpdateWindow(q.memo->Handle());
        EXPECT_EQ(scrolled, q.Grab()) << "top " << m.top << " left " << m.left;
    }
}

// Painted by the widget's own paint events, which draw straight into the backing store while the
// window's own copy catches up only when needed: after scrolls by a line, by a page and sideways,
// typing past the right edge and a repaint from outside a paint event, the store holds what painting
// everything anew gives, and so does a grab.
TEST(ControlPaintQt, StoreAfterScrollsAndTypingEqualsARepaint) {
    TQtMemo q(200, 100);
    q.memo->SetWordWrap(false);
    UnicodeString text;
    for (int i = 0; i < 60; ++i)
        text += UnicodeString(size_t(i % 7 + 1), u'a' + char16_t(i % 26)) + u"\tline\r\n";
    q.memo->SetText(text + UnicodeString(60, u'z'));
    QWidget* client = tk::qt::ClientWidget(q.memo->Handle());
    ASSERT_TRUE(client);
    auto paint = [&] {
        tk::Application().ProcessMessages();
        QApplication::processEvents();
        client->repaint();
    };
    auto store = [&] {
        QBackingStore* bs = client->backingStore();
        const auto* image = bs ? dynamic_cast<QImage*>(bs->paintDevice()) : nullptr;
        return image ? image->copy(QRect(client->mapTo(client->window(), QPoint(0, 0)), client->size()))
                           .convertToFormat(QImage::Format_RGB32)
                     : QImage();
    };
    const int lh = q.memo->fLineHeight;
    struct TStep {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<TStep> steps = {
        {"a line down", [&] { q.memo->SetTopLeft(lh, 0, 0); }},
        {"a few pixels down", [&] { q.memo->SetTopLeft(lh + 5, 0, 0); }},
        {"a page down", [&] { q.memo->SetTopLeft(lh + 5 + 7 * lh, 0, 0); }},
        {"sideways", [&] { q.memo->SetTopLeft(lh, 13, 0); }},
        {"a line up", [&] { q.memo->SetTopLeft(0, 13, 0); }},
        {"typed past the right edge",
         [&] {
             q.memo->SetSelStart(q.memo->GetTextLen());
             for (int i = 0; i < 12; ++i) q.memo->SetSelTextBuf(u"w");
         }},
        {"painted outside a paint event, then scrolled",
         [&] {
             q.memo->setParBackgnd(0, tk::clYellow);
             tk::UpdateWindow(q.memo->Handle());
             q.memo->SetTopLeft(q.memo->fTopOrigin + lh, q.memo->fDisplayLeft, 0);
         }},
        // A page of short lines over one of long lines (and back, and with a selection) writes the
        // background over every old glyph, also where the new lines end early.
        {"a page of short lines over long ones",
         [&] {
             UnicodeString pages;
             for (int i = 0; i < 40; ++i)
                 pages +=
                     (i / 10 % 2 ? UnicodeString(1, u'i') : UnicodeString(size_t(30 + i), u'W')) + u"\r\n";
             q.memo->SetText(pages);
             q.memo->SetTopLeft(0, 0, 0);
             paint();
             q.memo->SetTopLeft(10 * lh, 0, 0);
         }},
        {"a page of long lines over short ones", [&] { q.memo->SetTopLeft(20 * lh, 0, 0); }},
        {"a selection, then a page of short lines",
         [&] {
             q.memo->SetSelStart(q.memo->getParsOffset(21));
             q.memo->SetSelLength(40);
             paint();
             q.memo->SetTopLeft(30 * lh, 0, 0);
         }},
    };
    paint();
    for (const TStep& step : steps) {
        step.act();
        paint();
        const QImage after = store();
        ASSERT_FALSE(after.isNull());
        EXPECT_EQ(after, q.Grab().convertToFormat(QImage::Format_RGB32)) << step.name << ": grabbed";
        q.memo->Invalidate();
        paint();
        EXPECT_EQ(after, store()) << step.name << ": painted anew";
    }
}

// A real input method asks where to open its window before any composition: at the caret.
TEST(ControlPaintQt, InputMethodRectangleIsTheCaret) {
    TQtMemo q(320, 120);
    q.memo->SetText(u"ab\r\ncd");
    q.memo->SetFocus();
    ASSERT_TRUE(TVelaMemoProbe::Focused(*q.memo));
    q.memo->SetSelStart(5);
    QWidget* client = tk::qt::ClientWidget(q.memo->Handle());
    const QRect r = client->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(r.topLeft(), QPoint(q.memo->CaretX(), q.memo->CaretY()));
    EXPECT_EQ(r.height(), q.memo->fLineHeight);
}

TEST(ControlPaintQt, ScreenshotOfAHighlightedText) {
    const QByteArray file = qgetenv("VELA_SCREENSHOT");
    if (file.isEmpty()) GTEST_SKIP() << "VELA_SCREENSHOT names no file";
    TQtMemo q(480, 220);
    TvmNonPrintChars marks;
    marks.Include(vmNPSpace);
    marks.Include(vmNPTab);
    marks.Include(vmNPReturn);
    q.memo->SetShowNonPrintChars(marks);
    q.memo->SetRightLinePos(40);
    q.memo->RightLinePen()->SetStyle(tk::TPenStyle::psDot);
    q.memo->SetText(
        u"// A highlighted text\r\nint main(int argc, char** argv) {\r\n\treturn argc > 1 ? 0 : 1;\r\n}\r\n"
        u"wavy words here");
    q.memo->SetDynStyle(0, 21, 2, false, 0, 0, -1, tk::clGreen, false);             // italic comment
    q.memo->SetDynStyle(23, 26, 1, false, 0, 0, -1, tk::clNavy, false);             // bold keyword
    q.memo->SetDynStyle(59, 65, 1, false, 0, 0, tk::clYellow, tk::clMaroon, false); // "return"
    q.memo->SetDynStyle(88, 92, 0x18, false, 0, 0, -1, -1, false);                  // wavy "wavy"
    q.memo->SetSelStart(32);
    q.memo->SetSelLength(20);
    q.memo->SetFocus();
    // Time for an outside screenshot of the real window (import -window root) before it goes.
    const int hold = qEnvironmentVariableIntValue("VELA_SCREENSHOT_HOLD_MS");
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < hold;) {
        if (!t.isValid()) t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QImage img = q.Grab();
    ASSERT_TRUE(img.save(QString::fromUtf8(file), "PNG"));
}

} // namespace
} // namespace vela::test
