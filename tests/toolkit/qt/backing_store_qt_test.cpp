// What a window's widget leaves in its backing store: the window's pixels after every kind of change,
// copied again only where they changed, and painted over again when something that covered the widget
// goes away.
#include "QtTestApp.h"

#include "../../../apps/tkdemo/DemoControl.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QBackingStore>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace tk;
using tkdemo::TDemoControl;

namespace {

class QtBackingStore : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        control = std::make_unique<TDemoControl>(nullptr);
        frame = qt::EmbedControl(*control, host.get());
        frame->setGeometry(10, 10, 320, 160);
        host->show();
        client = qt::ClientWidget(control->Handle());
        ASSERT_TRUE(client);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        QApplication::processEvents();
    }
    void TearDown() override { control->DestroyHandle(); }

    // Lets Qt paint what showing, hiding and moving widgets asked for (an update can ask for another).
    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The backing store's image, where the client widget lies in it.
    QImage& StoreImage() { return *static_cast<QImage*>(client->backingStore()->paintDevice()); }
    QPoint StoreOffset() const { return client->mapTo(client->window(), QPoint(0, 0)); }
    // The client's part of the backing store.
    QImage Store() {
        return StoreImage().copy(QRect(StoreOffset(), client->size())).convertToFormat(QImage::Format_RGB32);
    }
    // What the window paints now, painted afresh off the store.
    QImage Fresh() const { return client->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TDemoControl> control;
    QWidget* frame = nullptr;
    QWidget* client = nullptr;
};

TEST_F(QtBackingStore, HoldsTheWindowsPixelsAfterEveryKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(TDemoControl&)> change;
    } cases[] = {
        {"a typed character painted",
         [](TDemoControl& c) {
             c.Text += u"W";
             c.Invalidate();
         }},
        {"the window scrolled",
         [](TDemoControl& c) {
             const TRect all = c.ClientRect();
             ScrollWindow(c.Handle(), 0, -12, &all, &all);
         }},
        {"the window scrolled sideways with a part waiting for its paint",
         [](TDemoControl& c) {
             const TRect all = c.ClientRect(), part{20, 20, 60, 40};
             InvalidateRect(c.Handle(), &part, false);
             ScrollWindow(c.Handle(), -7, 0, &all, &all);
         }},
        {"the window scrolled by more than its height",
         [](TDemoControl& c) {
             const TRect all = c.ClientRect();
             ScrollWindow(c.Handle(), 0, all.Height() + 5, &all, &all);
         }},
        {"a box drawn outside painting",
         [](TDemoControl& c) {
             HDC dc = GetDC(c.Handle());
             FillRect(dc, {100, 100, 140, 130}, CreateSolidBrush(RGB(0, 160, 0)));
             ReleaseDC(c.Handle(), dc);
         }},
        {"the window made narrower", [](TDemoControl& c) { c.SetBounds(c.Left(), c.Top(), 250, 120); }},
    };
    for (const Case& c : cases) {
        c.change(*control);
        QApplication::processEvents();
        client->repaint();
        EXPECT_EQ(Store(), Fresh()) << c.name;
    }
}

TEST_F(QtBackingStore, AnUnchangedWindowIsNotCopiedAgain) {
    const QPoint at = StoreOffset() + QPoint(200, 20);
    const QRgb window = StoreImage().pixel(at);
    StoreImage().setPixel(at, qRgb(255, 0, 255));
    client->repaint();
    EXPECT_EQ(StoreImage().pixel(at), qRgb(255, 0, 255)) << "nothing changed, nothing copied";
    const TRect part{190, 10, 210, 30};
    InvalidateRect(control->Handle(), &part, false);
    client->repaint();
    EXPECT_EQ(StoreImage().pixel(at), window) << "the window painted there again";
}

TEST_F(QtBackingStore, WhatCoveredTheWindowIsPaintedOverWhenItGoes) {
    // The cover is painted over the window, with or without a paint of the window meanwhile, and
    // taken away by hiding it or by moving it off.
    for (bool paintedMeanwhile : {false, true})
        for (bool hide : {true, false}) {
            QWidget cover(host.get());
            cover.setAutoFillBackground(true);
            QPalette red = cover.palette();
            red.setColor(QPalette::Window, Qt::red);
            cover.setPalette(red);
            cover.setGeometry(60, 40, 120, 80);
            cover.hide();
            client->repaint(); // the window knows the cover before it shows
            cover.show();
            cover.raise();
            Settle();
            if (paintedMeanwhile) client->repaint();
            ASSERT_EQ(StoreImage().pixel(StoreOffset() + QPoint(100, 60)), qRgb(255, 0, 0));
            if (hide)
                cover.hide();
            else
                cover.move(340, 200);
            QApplication::processEvents();
            client->repaint();
            EXPECT_EQ(Store(), Fresh())
                << (paintedMeanwhile ? "painted meanwhile, " : "") << (hide ? "hidden" : "moved off");
        }
}

TEST_F(QtBackingStore, AHiddenWindowShownAgainIsCopiedAgain) {
    frame->hide();
    QApplication::processEvents();
    host->repaint();
    frame->show();
    QApplication::processEvents();
    client->repaint();
    EXPECT_EQ(Store(), Fresh());
}

} // namespace
