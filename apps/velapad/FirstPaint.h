// Noticing the first painted screen of a text: the moment a user sees the file, used to time start-up.
#pragma once

#include <QObject>

#include <functional>

namespace velapad {

class TPadDocument;

// Calls done once, after a paint of the document's text area that showed a fully laid out first
// screen (every paragraph from the display top to the window's last line) while ready() held (always
// when it is empty). The call comes from the event loop once the paint is over, so the window was
// serving events when it came.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(TPadDocument& document, std::function<void()> done, std::function<bool()> ready = {});

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TPadDocument& fDocument;
    std::function<void()> fDone;
    std::function<bool()> fReady;
    bool fPending = false;
    // Whether the window's lines from the display top are all laid out.
    bool ScreenLaidOut() const;
    void AfterPaint();
};

} // namespace velapad
