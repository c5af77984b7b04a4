// Helpers of the windowed dialog tests.
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

namespace vela::test {

// Grabs the window into build/artifacts/name; the path written, or empty.
QString SaveArtifact(QWidget& window, const QString& name);
// Runs act on the next modal window once it is shown (for code that opens one and waits).
void WhenModal(std::function<void(QWidget*)> act);

} // namespace vela::test
