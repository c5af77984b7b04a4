// Choosing the Qt backend: real windows, fonts, clipboard, printers and dialogs through Qt 6.
#pragma once

namespace tk {

// Installs every Qt service in place of the headless ones. A QApplication must exist; call once at
// start-up, before the first control gets a window.
void UseQtBackend();
// True once UseQtBackend has run.
bool QtBackendActive();

} // namespace tk
