// The application object every Qt test needs, made once on first use with the Qt backend installed.
#pragma once

#include "toolkit/qt/QtBackend.h"

#include <QApplication>

inline QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "vela_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        tk::UseQtBackend();
        return a;
    }();
    return *app;
}
