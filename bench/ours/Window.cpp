/*
 * Hosts one memo in a form at an exact client size, on either the Qt or the headless toolkit
 * backend, so that timed code can work with it. The backend is shared by the whole process: the
 * constructor installs the requested one before it creates a control, and the destructor puts the
 * headless one back after a Qt window. Painting first drains the toolkit's queue, under Qt also
 * Qt's own, and then paints synchronously. The free functions work out which paragraphs fill the
 * first screen and pump the queue until a caller's condition holds or a time limit passes.
 */
#include "OursStore.h"

#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#ifdef VELA_BENCH_HAVE_QT_BACKEND
#include "VelaMemo/toolkit/qt/QtBackend.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"
#include <QCoreApplication>
#include <QWidget>
#endif

#include <stdexcept>
#include <thread>

namespace bench::ours {

bool HaveQtBackend() {
#ifdef VELA_BENCH_HAVE_QT_BACKEND
    return QCoreApplication::instance() != nullptr;
#else
    return false;
#endif
}

Backend BenchBackend() {
    return HaveQtBackend() ? Backend::Qt : Backend::Headless;
}

const char* BackendName(Backend backend) {
    return backend == Backend::Qt ? "Qt" : "headless";
}

namespace {

// Throws before it touches the toolkit when Qt is asked for without a running application or in a
// build without Qt, so the backend in use stays as it was.
void Install(Backend backend) {
    if (backend == Backend::Qt) {
#ifdef VELA_BENCH_HAVE_QT_BACKEND
        if (!HaveQtBackend()) throw std::runtime_error("no Qt application");
        tk::UseQtBackend();
        return;
#else
        throw std::runtime_error("built without Qt");
#endif
    }
    tk::UseHeadlessBackend();
    tk::Application().SetEventLoopHost(nullptr);
}

} // namespace

MemoWindow::MemoWindow(Backend backend, vela::TvmUpdateMode mode, bool wordWrap, int width, int height)
    : fBackend(backend) {
    Install(backend);
    fForm = std::make_unique<tk::TForm>(nullptr);
    // The form is 40 pixels larger each way, so the memo at (0, 0) fits inside it: 800 x 600 gives
    // a form of 840 x 640.
    fForm->SetBounds(0, 0, width + 40, height + 40);
    fMemo = new vela::TVelaMemo(fForm.get());
    fMemo->SetUpdateMode(mode);
    fMemo->SetWordWrap(wordWrap);
    // no border, no scroll bar and no text margins: the client area is the text area, as the peers'
    // viewports are
    fMemo->SetBorderStyle(tk::bsNone);
    fMemo->SetScrollBars(tk::ssNone);
    fMemo->SetLeftMargin(0);
    fMemo->SetRightMargin(0);
    fMemo->SetBounds(0, 0, width, height);
    if (backend == Backend::Qt) {
        fMemo->Font()->SetName(u"DejaVu Sans Mono");
        fMemo->Font()->SetSize(10);
    }
    fMemo->SetParent(fForm.get());
    fForm->HandleNeeded();
    fMemo->HandleNeeded();
    if (backend == Backend::Qt) fForm->Show();
    // Line breaks depend on the exact width, so a client area of another width fails the
    // construction instead of skewing the results.
    if (fMemo->ClientWidth() != width) throw std::runtime_error("the text area is not as wide as asked");
}

MemoWindow::~MemoWindow() {
    // The memo is finalized while its form still exists, and the backend changes only once the
    // form is gone.
    fMemo->Finalize();
    fForm.reset();
    if (fBackend != Backend::Headless) Install(Backend::Headless);
}

void MemoWindow::PaintNow() {
#ifdef VELA_BENCH_HAVE_QT_BACKEND
    if (fBackend == Backend::Qt) {
        tk::Application().ProcessMessages();
        QCoreApplication::processEvents();
        if (QWidget* w = tk::qt::ClientWidget(fMemo->Handle())) w->repaint();
        return;
    }
#endif
    tk::Application().ProcessMessages();
    fMemo->Update();
}

void MemoWindow::PaintFormNow() {
#ifdef VELA_BENCH_HAVE_QT_BACKEND
    if (fBackend == Backend::Qt) {
        tk::Application().ProcessMessages();
        QCoreApplication::processEvents();
        if (QWidget* w = tk::qt::ClientWidget(fForm->Handle())) w->repaint();
        return;
    }
#endif
    tk::Application().ProcessMessages();
    fForm->Update();
}

void* MemoWindow::KeyTarget() {
#ifdef VELA_BENCH_HAVE_QT_BACKEND
    if (fBackend == Backend::Qt) return tk::qt::ClientWidget(fMemo->Handle());
#endif
    return nullptr;
}

namespace {

// The paragraph after the last one the window shows, counting from the display top with the lines
// known so far; Count() when the text ends first.
int32_t ScreenEnd(vela::TVelaMemo& memo, bool layOut) {
    vela::TParagraphsList& pars = *memo.IParList();
    const int32_t lines = std::max(memo.DisplayLines(), 1);
    int32_t p = memo.DisplayStartNav()->ParNumber(), shown = 0;
    for (; p < pars.Count() && shown < lines; ++p) {
        if (!pars.Par(p)->ParState.Contains(vela::vmpFormatted)) {
            // -1 tells FirstScreenReady that a paragraph it needs has no layout yet; with layOut
            // set it is never returned.
            if (!layOut) return -1;
            memo.FormatUpTo(p);
            if (!pars.Par(p)->ParState.Contains(vela::vmpFormatted)) memo.FormatPar(p);
        }
        // Hidden paragraphs are passed over without filling any of the screen, so the range can
        // span more paragraphs than lines.
        if (!pars.Par(p)->ParState.Contains(vela::vmpHidden)) shown += vela::GetLineCount(*pars.Par(p));
    }
    return p;
}

} // namespace

int32_t LayOutFirstScreen(vela::TVelaMemo& memo) {
    return ScreenEnd(memo, true) - memo.DisplayStartNav()->ParNumber();
}

bool FirstScreenReady(vela::TVelaMemo& memo) {
    return ScreenEnd(memo, false) >= 0;
}

// The condition is tested before the clock, so one that already holds returns at once, even with a
// limit of zero.
void PumpUntil(const std::function<bool()>& done, double limitSeconds) {
    const auto start = Clock::now();
    while (!done()) {
        if (SecondsSince(start) > limitSeconds)
            throw std::runtime_error("the application queue did not finish within " +
                                     FormatSeconds(limitSeconds));
        tk::Application().ProcessMessages();
#ifdef VELA_BENCH_HAVE_QT_BACKEND
        if (tk::QtBackendActive() && tk::Application().EventLoopHost()) QCoreApplication::processEvents();
#endif
        std::this_thread::yield();
    }
}

} // namespace bench::ours
