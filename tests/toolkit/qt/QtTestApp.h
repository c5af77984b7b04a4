// The application object every Qt test needs, with the Qt backend installed. The test main makes it;
// a program with a main of its own gets one made here on first use.
#pragma once

#include "VelaMemo/toolkit/qt/QtBackend.h"

#include <QApplication>

inline QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "vela_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        // The tests run off screen unless a platform is asked for.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        tk::UseQtBackend();
        return a;
    }();
    return *app;
}
