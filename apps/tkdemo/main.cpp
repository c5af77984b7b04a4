// tkdemo: the demonstration control in a Qt window.  --screenshot FILE grabs the window to a PNG once
// it has been shown and painted, then exits.
#include "DemoControl.h"

#include "VelaMemo/toolkit/qt/QtBackend.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tk::UseQtBackend();
    QString screenshot;
    const QStringList args = app.arguments();
    // The index moves past the file name as it is taken. A --screenshot at the very end has no
    // name to take and is ignored, and when it is given twice the last name wins.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) screenshot = args[++i];

    QWidget window;
    window.setWindowTitle(QStringLiteral("tkdemo"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Type, click, use the arrow keys or the wheel:")));
    tkdemo::TDemoControl control(nullptr, true);
    layout->addWidget(tk::qt::EmbedControl(control, &window));
    window.resize(420, 260);
    window.show();
    if (QWidget* client = tk::qt::ClientWidget(control.Handle())) client->setFocus();

    if (!screenshot.isEmpty()) {
        // The timer fires once app.exec() runs, so the locals captured by reference are still
        // alive. A failed save ends the loop with 1, which main returns as its exit status.
        QTimer::singleShot(500, &window, [&] {
            const bool saved = window.grab().save(screenshot, "PNG");
            if (!saved) std::fprintf(stderr, "tkdemo: cannot write %s\n", qPrintable(screenshot));
            app.exit(saved ? 0 : 1);
        });
    }
    const int rc = app.exec();
    // The handle goes while the window that embeds the control still exists.
    control.DestroyHandle();
    return rc;
}
