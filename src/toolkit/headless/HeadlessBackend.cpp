/*
 * Keeps one shared set of headless services and points the toolkit's global hooks at it.
 */
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

namespace tk {

THeadlessBackend& Headless() {
    // Built on the first call and never moved, so the pointers installed below stay valid.
    static THeadlessBackend backend;
    return backend;
}

void UseHeadlessBackend() {
    THeadlessBackend& b = Headless();
    SetGraphicsBackend(&HeadlessGraphicsBackend());
    SetWindowHost(&b.Windows);
    SetClipboardBackend(&b.Clipboard);
    SetPrinterBackend(&b.Printer);
    SetDialogService(&b.Dialogs);
    SetUrlOpener(&b.Urls);
    b.Clipboard.Write({});
    b.Printer.Clear();
    b.Dialogs.Clear();
    b.Urls.Clear();
    b.Windows.ClearPopups();
    b.Windows.TextDrags().clear();
}

} // namespace tk
