// velapad: a desktop text and source editor on the VelaMemo components.
//   velapad [FILE...]   opens the files (relative to the current folder); a missing one as a new file.
//   --screenshot PNG    grabs the screen once the window is shown, then goes on running.
//   --exit-after-first-paint
//                       prints "first paint" once the first screen of the last file is painted, then
//                       exits 0 (1 when a file cannot be opened); asks nothing, messages go to stderr.
//   --report-pauses     prints to stdout when the first screen of the last file is painted, when it
//                       is read and decoded and when the whole of it is in the control (milliseconds
//                       from the opening), with the longest gap of the event loop's timers and how
//                       late the keys typed meanwhile were served; then goes on running.
#include "FirstPaint.h"
#include "PadWindow.h"

#include "VelaMemo/library/VelaLibrary.h"
#include "VelaMemo/printing/vmpprevForm.h"
#include "VelaMemo/toolkit/qt/QtBackend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const kUsage =
    "usage: velapad [--screenshot PNG] [--exit-after-first-paint] [--report-pauses] [FILE...]\n";

// Ends a timed start-up at once: the texts are not saved and nothing is asked, so there is nothing to
// tear down that a user would miss.
[[noreturn]] void ExitNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// Watches the event loop while a document is read. A timer that should fire every 5 ms tells how
// long the loop went without serving timers; the keys typed meanwhile tell how long input waited: the
// window system stamps each key when it is pressed, so the time from the stamp to its handling, less
// the shortest such time, is how much later than at once a key was served.
class TPauseReport : public QObject {
public:
    TPauseReport(velapad::TPadDocument& doc, QObject* parent, QElapsedTimer* clock)
        : QObject(parent), fDoc(&doc), fClock(clock) {
        new velapad::TFirstPaintWatch(doc, [clock] {
            std::printf("first paint at %lld ms\n", static_cast<long long>(clock->elapsed()));
            std::fflush(stdout);
        });
        fTick = new QTimer(this);
        connect(fTick, &QTimer::timeout, this, [this] { Tick(); });
        fTick->start(5);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && e->spontaneous() && fTick->isActive()) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->timestamp() != fLastStamp) fKeys.push_back({qint64(k->timestamp()), fClock->elapsed()});
            fLastStamp = k->timestamp();
        }
        return false;
    }

private:
    void Tick() {
        if (!fDoc) {
            fTick->stop();
            return;
        }
        const qint64 now = fClock->elapsed(), gap = now - fLast;
        fLast = now;
        fLongest = std::max(fLongest, gap);
        if (gap > 50)
            std::printf("timer gap %lld ms at %lld ms\n", static_cast<long long>(gap),
                        static_cast<long long>(now));
        if (!fDoc->Loading() && !fRead) {
            fRead = true;
            std::printf("read and decoded at %lld ms\n", static_cast<long long>(now));
        }
        if (!fDoc->Loading() && !fDoc->Memo().LoadingInBackground()) {
            qint64 quickest = INT64_MAX, slowest = 0;
            for (const auto& [stamp, handled] : fKeys) quickest = std::min(quickest, handled - stamp);
            for (const auto& [stamp, handled] : fKeys)
                slowest = std::max(slowest, handled - stamp - quickest);
            std::printf("whole text in at %lld ms, %d lines; longest timer gap %lld ms; %zu keys while "
                        "reading, the slowest served %lld ms later than the quickest\n",
                        static_cast<long long>(now), fDoc->Memo().ParagraphCount(),
                        static_cast<long long>(fLongest), fKeys.size(), static_cast<long long>(slowest));
            fTick->stop();
        }
        std::fflush(stdout);
    }

    QPointer<velapad::TPadDocument> fDoc;
    QElapsedTimer* fClock;
    QTimer* fTick = nullptr;
    qint64 fLast = 0, fLongest = 0;
    bool fRead = false;
    ulong fLastStamp = 0;
    std::vector<std::pair<qint64, qint64>> fKeys; // stamp and handling time of each key
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velapad"));
    QApplication::setOrganizationName(QStringLiteral("velapad"));

    QStringList files;
    QString screenshot;
    bool exitAfterFirstPaint = false, reportPauses = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (args[i] == QLatin1String("--exit-after-first-paint")) {
            exitAfterFirstPaint = true;
        } else if (args[i] == QLatin1String("--report-pauses")) {
            reportPauses = true;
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
        QTimer::singleShot(0, &window, [&window, files, exitAfterFirstPaint, reportPauses] {
            auto* clock = new QElapsedTimer;
            clock->start();
            const bool opened = files.isEmpty() || window.OpenArguments(files, QDir::currentPath());
            if (window.DocumentCount() == 0) window.NewDocument();
            if (reportPauses) new TPauseReport(*window.Current(), &window, clock);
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
