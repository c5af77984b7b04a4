// The deterministic backend for tests and batch rendering: headless drawing, windows, clipboard,
// printer, dialogs and URL opener, installed together.
#pragma once

#include "VelaMemo/toolkit/headless/HeadlessServices.h"
#include "VelaMemo/toolkit/headless/HeadlessWindows.h"

namespace tk {

// Installs every headless service as the backend in use (idempotent). Clipboard, printed documents,
// dialog answers, URL requests and popups are emptied on every call, so a test may call it first to
// start from a clean state.
void UseHeadlessBackend();

// The installed services (valid after UseHeadlessBackend).
struct THeadlessBackend {
    THeadlessWindowHost Windows;
    THeadlessClipboard Clipboard;
    THeadlessPrinter Printer;
    THeadlessDialogs Dialogs;
    THeadlessUrlOpener Urls;
};
THeadlessBackend& Headless();

} // namespace tk
