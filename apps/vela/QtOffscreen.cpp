/*
 * Builds the Qt application in a static local, so only the first call's kind counts.
 */
#include "QtOffscreen.h"

#include "VelaMemo/toolkit/qt/QtBackend.h"

#include <QApplication>
#include <QGuiApplication>

void StartQtOffscreen(TQtApplication kind) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt needs argc and argv for the application's whole life.
    static int argc = 1;
    static char name[] = "vela";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app =
        kind == TQtApplication::Widgets ? new QApplication(argc, argv) : new QGuiApplication(argc, argv);
    (void)app;
    tk::UseQtBackend();
}
