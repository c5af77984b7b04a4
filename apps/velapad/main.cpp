// velapad: a desktop text and source editor on the VelaMemo components.
//   velapad [FILE...]   opens the files (relative to the current folder); a missing one as a new file.
//   --screenshot PNG    grabs the screen once the window is shown, then goes on running.
#include "PadWindow.h"

#include "library/VelaLibrary.h"
#include "printing/vmpprevForm.h"
#include "toolkit/qt/QtBackend.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velapad"));
    QApplication::setOrganizationName(QStringLiteral("velapad"));
    tk::UseQtBackend();
    vela::RegisterVelaMemoLibrary();
    vela::InstallPrintPreview();

    QStringList files;
    QString screenshot;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::printf("usage: velapad [FILE...]\n");
            return 0;
        } else {
            files << args[i];
        }
    }

    int rc = 0;
    {
        velapad::TPadWindow window;
        window.show();
        // The files are read once the window is on screen, so a large one shows its progress.
        QTimer::singleShot(0, &window, [&window, files] {
            if (!files.isEmpty()) window.OpenArguments(files, QDir::currentPath());
            if (window.DocumentCount() == 0) window.NewDocument();
        });
        if (!screenshot.isEmpty()) {
            QTimer::singleShot(800, &window, [&window, screenshot] {
                if (!window.grab().save(screenshot, "PNG"))
                    std::fprintf(stderr, "velapad: cannot write %s\n", qPrintable(screenshot));
            });
        }
        rc = app.exec();
    }
    return rc;
}
