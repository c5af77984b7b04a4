/*
 * Switches the toolkit to Qt by registering one Qt object for each service, from graphics to the
 * event loop.
 */
#include "VelaMemo/toolkit/qt/QtBackend.h"

#include "VelaMemo/toolkit/qt/QtDialogs.h"
#include "VelaMemo/toolkit/qt/QtGraphics.h"
#include "VelaMemo/toolkit/qt/QtServices.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

namespace tk {

namespace {
bool gActive = false;
}

void UseQtBackend() {
    SetGraphicsBackend(&qt::QtGraphicsBackend());
    SetWindowHost(&qt::QtWindowHost());
    SetClipboardBackend(&qt::QtClipboard());
    SetPrinterBackend(&qt::QtPrinterBackend());
    SetUrlOpener(&qt::QtUrlOpener());
    SetDialogService(&qt::QtDialogService());
    Application().SetEventLoopHost(&qt::QtEventLoopHost());
    // Set last, so QtBackendActive answers true only after every service is registered.
    gActive = true;
}

bool QtBackendActive() {
    return gActive;
}

} // namespace tk
