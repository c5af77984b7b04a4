// Noticing the first painted screen of a text.
#include "FirstPaint.h"

#include "Document.h"

#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QEvent>
#include <QTimer>

namespace velapad {

TFirstPaintWatch::TFirstPaintWatch(TPadDocument& document, std::function<void()> done,
                                   std::function<bool()> ready)
    : QObject(&document), fDocument(document), fDone(std::move(done)), fReady(std::move(ready)) {
    if (QWidget* client = tk::qt::ClientWidget(document.Memo().Handle())) {
        client->installEventFilter(this);
        // Asks for a fresh paint, so that a window already drawn and idle still gives the filter
        // an event.
        client->update();
    }
}

bool TFirstPaintWatch::eventFilter(QObject* watched, QEvent* e) {
    // The paint itself runs after this filter; the check follows it through the queue.
    if (e->type() == QEvent::Paint && !fPending && fDone && (!fReady || fReady())) {
        // Several paints before the queued check runs lead to a single check.
        fPending = true;
        QTimer::singleShot(0, this, &TFirstPaintWatch::AfterPaint);
    }
    return QObject::eventFilter(watched, e);
}

// Adds up line counts from the display top until the window is full or the text ends, so a text
// shorter than the window passes too. Hidden paragraphs add no lines but must be laid out as well.
bool TFirstPaintWatch::ScreenLaidOut() const {
    vela::TVelaMemo& memo = fDocument.Memo();
    vela::TParagraphsList& pars = *memo.IParList();
    const int32_t lines = std::max(memo.DisplayLines(), 1);
    int32_t shown = 0;
    for (int32_t p = memo.DisplayStartNav()->ParNumber(); p < pars.Count() && shown < lines; ++p) {
        const vela::ParInfo& par = *pars.Par(p);
        if (!par.ParState.Contains(vela::vmpFormatted)) return false;
        if (!par.ParState.Contains(vela::vmpHidden)) shown += vela::GetLineCount(par);
    }
    return true;
}

void TFirstPaintWatch::AfterPaint() {
    fPending = false;
    if (!fDone || !ScreenLaidOut()) return;
    // Taken out and cleared before the call, so a paint that the callback causes cannot run it a
    // second time.
    auto done = std::move(fDone);
    fDone = nullptr;
    if (QWidget* client = tk::qt::ClientWidget(fDocument.Memo().Handle())) client->removeEventFilter(this);
    done();
}

} // namespace velapad
