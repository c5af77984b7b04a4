// The folding bar and the gutter on the Qt backend: a control with both paints off screen without
// error, the bar's colour stands in its margin and the gutter shows numbers and an icon; folds move
// the gutter's rows as a repaint would draw them. With VELA_SCREENSHOT set to a file, the form is
// grabbed into it.
#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"
#include "toolkit/qt/QtTestApp.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vela::test {
namespace {

// A form with a gutter of 40 pixels and a control beside it with a folding bar, shown, holding ten
// lines with blocks over lines 1 to 6, 2 to 4 and 8 to 10 (the last folded) and a bookmark on line 5.
struct TQtFoldForm {
    std::unique_ptr<tk::TForm> form = std::make_unique<tk::TForm>(nullptr);
    TVelaMemo* memo = new TVelaMemo(form.get());
    TvmCollapseHandler* handler = new TvmCollapseHandler(form.get());
    TVelaGutter* gutter = new TVelaGutter(form.get());
    TQtFoldForm() {
        form->SetBounds(0, 0, 400, 240);
        memo->SetUpdateMode(umImmediate);
        memo->SetBorderStyle(tk::bsNone);
        memo->SetScrollTime(0);
        memo->SetWordWrap(false);
        memo->SetColor(tk::clWhite);
        memo->SetLeftMargin(36);
        memo->SetBounds(40, 0, 360, 240);
        memo->SetParent(form.get());
        memo->SetCollapseHandler(handler);
        gutter->SetBounds(0, 0, 40, 240);
        gutter->SetAlignment(taRightJustify);
        gutter->SetParent(form.get());
        gutter->SetVelaMemo(memo);
        form->HandleNeeded();
        form->Show();
        memo->SetText(u"int main() {\r\n  if (x) {\r\n    y();\r\n  }\r\n  return 0;\r\n}\r\nint z;\r\n"
                      u"void f() {\r\n  g();\r\n}");
        memo->MakeCollapsibleBlock(0, 5);
        memo->MakeCollapsibleBlock(1, 3);
        memo->MakeCollapsibleBlock(7, 9);
        memo->CollapseBlock(7, 1);
        gutter->BookmarkLine(4, 2);
        Settle();
    }
    ~TQtFoldForm() { memo->Finalize(); }
    static void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The gutter's pixels as the form shows them (its client area ends above the gutter's foot).
    QImage GutterPixels() {
        Settle();
        QWidget* w = tk::qt::ClientWidget(form->Handle());
        return w->grab(QRect(0, 0, 40, std::min(240, w->height()))).toImage();
    }
};

TEST(FoldingGutterQt, ControlWithGutterAndFoldingBarPaints) {
    QtTestApp();
    TQtFoldForm f;
    TVelaMemo* memo = f.memo;

    QWidget* memoWidget = tk::qt::ClientWidget(memo->Handle());
    QWidget* formWidget = tk::qt::ClientWidget(f.form->Handle());
    ASSERT_NE(memoWidget, nullptr);
    ASSERT_NE(formWidget, nullptr);
    const QImage text = memoWidget->grab().toImage();
    const int lh = memo->LineHeightRT();
    // The level-0 bar on the second line, in the bar colour masked with white.
    const uint32_t sky = tk::ColorToRGB(tk::clSkyBlue); // 0x00BBGGRR
    EXPECT_EQ(text.pixel(3, lh + lh / 2) & 0xFFFFFF,
              qRgb(sky & 0xFF, (sky >> 8) & 0xFF, sky >> 16) & 0xFFFFFF);
    const QImage whole = formWidget->grab().toImage();
    int inked = 0, yellow = 0;
    for (int y = 0; y < 8 * lh && y < whole.height(); ++y)
        for (int x = 0; x < 36; ++x) {
            const QRgb p = whole.pixel(x, y) & 0xFFFFFF;
            if (qGray(p) < 100) ++inked;
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80) ++yellow;
        }
    EXPECT_GT(inked, 20) << "the gutter shows numbers";
    EXPECT_GT(yellow, 10) << "the gutter shows a bookmark icon";

    const QByteArray file = qgetenv("VELA_SCREENSHOT");
    if (!file.isEmpty()) {
        EXPECT_TRUE(whole.save(QString::fromUtf8(file), "PNG"));
    }
}

// Folds and unfolds move the gutter's rows in the form's pixels: what it shows then is what a whole
// repaint of the gutter shows, for a fold by a call (followed when the control paints) and by a
// click on the folding bar (followed after the click's message).
TEST(FoldingGutterQt, FoldsMoveTheGutterRowsAsARepaintDraws) {
    QtTestApp();
    TQtFoldForm f;
    QWidget* memoWidget = tk::qt::ClientWidget(f.memo->Handle());
    ASSERT_NE(memoWidget, nullptr);
    const int lh = f.memo->LineHeightRT();
    auto click = [&] {
        // the level-2 sign on the second line
        const QPoint at(8 + 3, lh + lh / 2);
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton)
                                                                           : Qt::MouseButtons(Qt::NoButton);
            QMouseEvent e(type, QPointF(at), QPointF(memoWidget->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(memoWidget, &e);
        }
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool folded;
    };
    const std::vector<Step> steps = {
        {"fold by a call", [&] { f.memo->CollapseBlock(1, 2); }, true},
        {"unfold by a call", [&] { f.memo->ExpandBlock(1, 2); }, false},
        {"fold by a click", click, true},
        {"unfold by a click", click, false},
    };
    f.GutterPixels();
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(f.memo->IParList()->Par(2)->ParState.Contains(vmpHidden), s.folded) << s.name;
        const QImage moved = f.GutterPixels();
        f.gutter->Invalidate();
        EXPECT_TRUE(f.GutterPixels() == moved) << s.name;
    }
}

} // namespace
} // namespace vela::test
