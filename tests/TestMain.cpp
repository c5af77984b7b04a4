// The main of every test program: installs the backend the program's tests run on, then runs them.
// Plain programs run on the headless backend; the Qt programs (built with VELA_TEST_QT) on the Qt one,
// over an application object made first, off screen unless a platform is asked for.
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#ifdef VELA_TEST_QT
#include "VelaMemo/toolkit/qt/QtBackend.h"

#include <QApplication>
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef VELA_TEST_QT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: windows and fonts held by static objects outlive main.
    static int appArgc = 1;
    static char* appArgv[] = {argv[0], nullptr};
    static QApplication* app = new QApplication(appArgc, appArgv);
    (void)app;
    tk::UseQtBackend();
#else
    tk::UseHeadlessBackend();
#endif
    return RUN_ALL_TESTS();
}
