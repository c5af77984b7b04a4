#include "toolkit/qt/QtBackend.h"

#include "toolkit/qt/QtGraphics.h"

namespace tk {

namespace {
bool gActive = false;
}

void UseQtBackend() {
    SetGraphicsBackend(&qt::QtGraphicsBackend());
    gActive = true;
}

bool QtBackendActive() {
    return gActive;
}

} // namespace tk
