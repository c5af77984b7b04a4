// What the Qt peer widgets share: the font, synchronous painting and synthetic key presses.
#pragma once

#include "../Contender.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <malloc.h>
#include <stdexcept>
#include <vector>

namespace bench {

// Every peer shows its text in the same monospaced 10-point font, with whole-pixel advances (full
// hinting) as our control measures its glyphs, so that every side fits as many characters to a line.
inline QFont PeerFont() {
    QFont f(QStringLiteral("DejaVu Sans Mono"), 10);
    f.setStyleHint(QFont::Monospace);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Bytes as one character each, the way our loader reads single-byte text.
inline QString ToQString(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Handles pending events, then paints the widget's visible area at once.
inline void PaintNow(QWidget* viewport) {
    QCoreApplication::processEvents();
    viewport->repaint();
}

// A file's bytes as one character each, read inside the run as our loader reads it.
inline QString ReadLatin1(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path);
    const QByteArray bytes = f.readAll();
    return QString::fromLatin1(bytes);
}

// One keystroke typing ch: a key press and a key release, delivered at once.
inline void TypeChar(QWidget* target, char ch) {
    QString text(QChar::fromLatin1(ch));
    int key =
        ch >= 'a' && ch <= 'z' ? Qt::Key_A + (ch - 'a') : static_cast<int>(QChar::fromLatin1(ch).unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// The keys of the keystroke rows, each pressed and released as a user's key would be: Qt gives
// Backspace the text "\b" and Return the text "\r".
enum class KeyKind { Letter, Backspace, Enter };

inline const char* KeyName(KeyKind k) {
    return k == KeyKind::Letter ? "letter" : k == KeyKind::Backspace ? "Backspace" : "Enter";
}

inline void PressKey(QWidget* target, KeyKind kind, char letter) {
    if (kind == KeyKind::Letter) return TypeChar(target, letter);
    const int key = kind == KeyKind::Backspace ? Qt::Key_Backspace : Qt::Key_Return;
    const QString text = kind == KeyKind::Backspace ? QStringLiteral("\b") : QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// How long a keystroke row may take: the run budget, or the time limit when that is shorter.
inline double KeysLimit(const Context& ctx) {
    return std::min(ctx.timeLimit, ctx.policy.budget > 0 ? ctx.policy.budget : ctx.timeLimit);
}

// Per-keystroke times of `count` keys of one kind sent to target, each followed by paint(); the letters
// are those of kTypedText.  Stops early once it took KeysLimit seconds.
template <class Paint>
Result TimeKeys(const Context& ctx, QWidget* target, KeyKind kind, int count, Paint paint) {
    Result r;
    const std::string typed = kTypedText;
    PeakMemory mem;
    mem.Start();
    auto all = Clock::now();
    for (int i = 0; i < count && SecondsSince(all) < KeysLimit(ctx); ++i) {
        auto t0 = Clock::now();
        PressKey(target, kind, typed[static_cast<size_t>(i) % typed.size()]);
        paint();
        r.perOp.push_back(SecondsSince(t0));
    }
    r.runs.push_back(SecondsSince(all));
    r.peakBytes = mem.Stop();
    return r;
}

// The first n characters typed by the typing workload.
inline QString TypedText(int n) {
    QString all;
    const QString unit = QString::fromLatin1(kTypedText);
    while (all.size() < n) all += unit;
    return all.left(n);
}

// Letters typed through key events at the caret (untimed, events handled every hundred keys), then
// undo() called until restored() holds, and the window painted: the time of that.  A probe of a hundred
// letters first tells how long the undo of ctx.undoChars would take; where that passes the keystroke
// rows' limit, fewer are typed and the time is a lower bound.  The note gives the undo steps taken and
// the resident memory the typing added per character (text, undo records and all; noisy on a shared
// machine).
template <class Paint, class UndoStep, class Restored>
Result TimeUndo(const Context& ctx, QWidget* target, Paint paint, UndoStep undo, Restored restored) {
    const std::string typed = kTypedText;
    auto type = [&](int n) {
        for (int i = 0; i < n; ++i) {
            TypeChar(target, typed[static_cast<size_t>(i) % typed.size()]);
            if (i % 100 == 99) QCoreApplication::processEvents();
        }
        paint();
    };
    // Undoes until the line is back; answers the steps, or -1 when it does not come back.
    auto undoAll = [&](int most) {
        int steps = 0;
        while (!restored() && steps <= most) {
            undo();
            ++steps;
        }
        paint();
        return restored() ? steps : -1;
    };
    int chars = ctx.undoChars;
    const int probe = std::min(100, chars);
    type(probe);
    const auto p0 = Clock::now();
    if (undoAll(probe) < 0) return Failed("failed: undo did not bring the line back");
    const double perChar = SecondsSince(p0) / probe;
    if (perChar * chars > KeysLimit(ctx))
        chars = std::max(probe, static_cast<int>(KeysLimit(ctx) / 2 / perChar));

    malloc_trim(0);
    const int64_t rss0 = CurrentRss();
    type(chars);
    malloc_trim(0);
    const int64_t bytesPerChar = (CurrentRss() - rss0) / chars;
    if (restored()) return Failed("failed: the typed text did not arrive");
    Result r;
    const auto t0 = Clock::now();
    const int steps = undoAll(chars);
    r.runs.push_back(SecondsSince(t0));
    if (steps < 0) return Failed("failed: undo did not bring the line back");
    r.note = std::to_string(steps) + " undo step" + (steps == 1 ? "" : "s") + ", then paint; " +
             std::to_string(bytesPerChar) + " bytes resident per typed character";
    if (chars < ctx.undoChars) {
        r.atLeast = true;
        r.note = "at least: " + std::to_string(chars) + " characters typed, the undo of all would pass " +
                 FormatSeconds(KeysLimit(ctx)) + "; " + r.note;
    }
    return r;
}

// One mouse event to target at the point: a press, a move (with the button held, or not: hover), or a
// release of the left button.
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint at, bool hover = false) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || hover ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// Where the clicks of the mouse rows land: kClicks points spread over the window's text lines (of
// lineHeight pixels), never two in a row near each other (no double click).
inline std::vector<QPoint> ClickPoints(int lineHeight, int width, int height) {
    std::vector<QPoint> points;
    const int rows = std::max(1, height / lineHeight - 1);
    for (int i = 0; i < kClicks; ++i)
        points.emplace_back(20 + (i * 397) % std::max(1, width / 2),
                            ((i * 7) % rows) * lineHeight + lineHeight / 2);
    return points;
}

// A click (press and release) at each point, each followed by paint(): the time of each, click to
// painted caret.
template <class Paint> Result TimeClicks(QWidget* target, const std::vector<QPoint>& points, Paint paint) {
    Result r;
    const auto all = Clock::now();
    for (QPoint p : points) {
        const auto t0 = Clock::now();
        SendMouse(target, QEvent::MouseButtonPress, p);
        SendMouse(target, QEvent::MouseButtonRelease, p);
        paint();
        r.perOp.push_back(SecondsSince(t0));
    }
    r.runs.push_back(SecondsSince(all));
    return r;
}

// A drag selection from the first text line of the window to its last: a press, kClicks moves down
// the page and a release, each event followed by paint() and timed.
template <class Paint> Result TimeDrag(QWidget* target, int lineHeight, int height, Paint paint) {
    Result r;
    const QPoint from(30, lineHeight / 2);
    const int bottom = (height / lineHeight - 1) * lineHeight - lineHeight / 2;
    const auto all = Clock::now();
    auto step = [&](QEvent::Type type, QPoint at) {
        const auto t0 = Clock::now();
        SendMouse(target, type, at);
        paint();
        r.perOp.push_back(SecondsSince(t0));
    };
    step(QEvent::MouseButtonPress, from);
    for (int i = 1; i <= kClicks; ++i)
        step(QEvent::MouseMove, QPoint(30 + (i * 13) % 400, from.y() + (bottom - from.y()) * i / kClicks));
    step(QEvent::MouseButtonRelease, QPoint(30 + (kClicks * 13) % 400, bottom));
    r.runs.push_back(SecondsSince(all));
    return r;
}

// Whether the time limit cut a keystroke row short, for its note.
inline std::string TypingLimitNote(const Context& ctx, const Result& r) {
    if (static_cast<int>(r.perOp.size()) >= ctx.keystrokes) return "";
    return "; stopped after " + std::to_string(r.perOp.size()) + " keys at the " +
           FormatSeconds(KeysLimit(ctx)) + " limit";
}

// The row's note: what was typed, and whether the time limit cut it short.
inline std::string TypingNote(const Context& ctx, const Result& r) {
    return "no wrap; Qt key events, repaint after each" + TypingLimitNote(ctx, r);
}

} // namespace bench
