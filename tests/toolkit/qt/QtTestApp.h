// The application object every Qt test needs, made once on first use with the Qt backend installed.
#pragma once

#include "toolkit/qt/QtBackend.h"

#include <QApplication>

inline QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "vela_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The tests run off screen unless a platform is asked for.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        tk::UseQtBackend();
        return a;
    }();
    return *app;
}
