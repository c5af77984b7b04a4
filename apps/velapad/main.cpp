// velapad: a desktop text and source editor on the VelaMemo components.
//   velapad [FILE...]   opens the files (relative to the current folder); a missing one as a new file.
//   --screenshot PNG    grabs the screen once the window is shown, then goes on running.
//   --exit-after-first-paint
//                       prints "first paint" once the first screen of the last file is painted, then
//                       exits 0 (1 when a file cannot be opened); asks nothing, messages go to stderr.
#include "FirstPaint.h"
#include "PadWindow.h"

#include "VelaMemo/library/VelaLibrary.h"
#include "VelaMemo/printing/vmpprevForm.h"
#include "VelaMemo/toolkit/qt/QtBackend.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kUsage = "usage: velapad [--screenshot PNG] [--exit-after-first-paint] [FILE...]\n";

// Ends a timed start-up at once: the texts are not saved and nothing is asked, so there is nothing to
// tear down that a user would miss.
[[noreturn]] void ExitNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velapad"));
    QApplication::setOrganizationName(QStringLiteral("velapad"));

    QStringList files;
    QString screenshot;
    bool exitAfterFirstPaint = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (args[i] == QLatin1String("--exit-after-first-paint")) {
            exitAfterFirstPaint = true;
        } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::printf("%s", kUsage);
            return 0;
        } else if (args[i] == QLatin1String("--")) {
            files << args.mid(i + 1);
            break;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "velapad: unknown option %s\n%s", qPrintable(args[i]), kUsage);
            return 2;
        } else {
            files << args[i];
        }
    }

    tk::UseQtBackend();
    vela::RegisterVelaMemoLibrary();
    vela::InstallPrintPreview();

    int rc = 0;
    {
        velapad::TConsolePrompts console;
        velapad::TPadWindow window(exitAfterFirstPaint ? &console : nullptr);
        window.show();
        // The files are read once the window is on screen, so a large one shows its progress.
        QTimer::singleShot(0, &window, [&window, files, exitAfterFirstPaint] {
            const bool opened = files.isEmpty() || window.OpenArguments(files, QDir::currentPath());
            if (window.DocumentCount() == 0) window.NewDocument();
            if (!exitAfterFirstPaint) return;
            if (!opened) ExitNow(1);
            // A large file that cannot show its first lines before it is read shows nothing of it yet.
            velapad::TPadDocument* doc = window.Current();
            new velapad::TFirstPaintWatch(
                *doc,
                [] {
                    std::printf("first paint\n");
                    ExitNow(0);
                },
                [doc] { return !doc->Loading() || doc->Memo().CharCount() > 0; });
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
