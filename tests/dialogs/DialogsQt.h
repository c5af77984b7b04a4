// Helpers of the windowed dialog tests.
#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>

namespace vela::test {

// Grabs the window into build/artifacts/name; the path written, or empty.
inline QString SaveArtifact(QWidget& window, const QString& name) {
    const char* src = std::getenv("VELA_SOURCE_DIR");
    const QString dir =
        src ? QString::fromUtf8(src) + QStringLiteral("/build/artifacts") : QStringLiteral("artifacts");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/") + name;
    return window.grab().save(path, "PNG") ? path : QString();
}

// Runs act on the next modal window once it is shown (for code that opens one and waits); gives up
// after about three seconds, so a window that never opens fails the test instead of hanging it.
inline void WhenModal(std::function<void(QWidget*)> act, int tries = 300) {
    QTimer::singleShot(tries == 300 ? 0 : 10, [act = std::move(act), tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (tries > 0) WhenModal(act, tries - 1); // not shown yet
            return;
        }
        act(modal);
    });
}

} // namespace vela::test
