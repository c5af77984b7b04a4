// The folding bar and the gutter on the Qt backend: a control with both paints off screen without
// error, the bar's colour stands in its margin and the gutter shows numbers and an icon. With
// VELA_SCREENSHOT set to a file, the form is grabbed into it.
#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "toolkit/qt/QtTestApp.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vela::test {
namespace {

TEST(FoldingGutterQt, ControlWithGutterAndFoldingBarPaints) {
    QtTestApp();
    auto form = std::make_unique<tk::TForm>(nullptr);
    form->SetBounds(0, 0, 400, 240);
    auto* memo = new TVelaMemo(form.get());
    memo->SetUpdateMode(umImmediate);
    memo->SetBorderStyle(tk::bsNone);
    memo->SetScrollTime(0);
    memo->SetWordWrap(false);
    memo->SetColor(tk::clWhite);
    memo->SetLeftMargin(36);
    memo->SetBounds(40, 0, 360, 240);
    memo->SetParent(form.get());
    auto* handler = new TvmCollapseHandler(form.get());
    memo->SetCollapseHandler(handler);
    auto* gutter = new TVelaGutter(form.get());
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
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    QWidget* memoWidget = tk::qt::ClientWidget(memo->Handle());
    QWidget* formWidget = tk::qt::ClientWidget(form->Handle());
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
    memo->Finalize();
}

} // namespace
} // namespace vela::test
