#include "toolkit/qt/QtBackend.h"

#include "toolkit/qt/QtDialogs.h"
#include "toolkit/qt/QtGraphics.h"
#include "toolkit/qt/QtServices.h"
#include "toolkit/qt/QtWindows.h"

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
    gActive = true;
}

bool QtBackendActive() {
    return gActive;
}

} // namespace tk
