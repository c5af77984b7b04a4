// A control embedded in a shown, active Qt window with the keyboard focus on its client widget, so
// real Qt key and mouse events reach it. A test adjusts the control in Prepare(), before it is
// embedded.
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "toolkit/qt/QtTestApp.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vela::test {

class QtEmbeddedMemo : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        host = std::make_unique<QWidget>();
        host->resize(420, 300);
        memo = std::make_unique<TVelaMemo>(nullptr);
        memo->SetUpdateMode(umImmediate);
        memo->SetWordWrap(false);
        Prepare();
        frame = tk::qt::EmbedControl(*memo, host.get());
        frame->setGeometry(10, 10, 360, 220);
        host->show();
        client = tk::qt::ClientWidget(memo->Handle());
        ASSERT_TRUE(client);
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        client->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        memo->Finalize();
        memo->DestroyHandle();
        memo.reset();
        host.reset();
    }
    virtual void Prepare() {}

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TVelaMemo> memo;
    QWidget* frame = nullptr;
    QWidget* client = nullptr;
};

} // namespace vela::test
