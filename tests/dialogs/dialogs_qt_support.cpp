/*
 * Grabs windows as PNG pictures and queues an action for the modal window that the tested code is
 * about to open.
 */
#include "DialogsQt.h"

#include <QDir>
#include <QWidget>

#include <cstdlib>

namespace vela::test {

QString SaveArtifact(QWidget& window, const QString& name) {
    const char* src = std::getenv("VELA_SOURCE_DIR");
    const QString dir = src ? QString::fromUtf8(src) + QStringLiteral("/build/artifacts") : QStringLiteral("artifacts");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/") + name;
    return window.grab().save(path, "PNG") ? path : QString();
}

void WhenModal(std::function<void(QWidget*)> act) {
    // The timer fires from the event loop of the modal window, so queue the action before making
    // the blocking call.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            WhenModal(act); // not shown yet
            return;
        }
        act(modal);
    });
}

} // namespace vela::test
