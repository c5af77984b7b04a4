// What the Qt peer widgets share: the font, synchronous painting and synthetic key presses.
#pragma once

#include "../Contender.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace bench {

// Every peer shows its text in the same monospaced 10-point font.
inline QFont PeerFont() {
    QFont f(QStringLiteral("DejaVu Sans Mono"), 10);
    f.setStyleHint(QFont::Monospace);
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

// The first n characters typed by the typing workload.
inline QString TypedText(int n) {
    QString all;
    const QString unit = QString::fromLatin1(kTypedText);
    while (all.size() < n) all += unit;
    return all.left(n);
}

// Per-keystroke times of typing ctx.keystrokes characters, each followed by a synchronous paint; typing
// stops early once it took ctx.timeLimit seconds.
template <class Type> Result TimeKeystrokes(const Context& ctx, QWidget* viewport, Type type) {
    Result r;
    const std::string typed = kTypedText;
    PeakMemory mem;
    mem.Start();
    auto all = Clock::now();
    for (int i = 0; i < ctx.keystrokes && SecondsSince(all) < ctx.timeLimit; ++i) {
        auto t0 = Clock::now();
        type(typed[static_cast<size_t>(i) % typed.size()]);
        PaintNow(viewport);
        r.perOp.push_back(SecondsSince(t0));
    }
    r.runs.push_back(SecondsSince(all));
    r.peakBytes = mem.Stop();
    return r;
}

// The row's note: what was typed, and whether the time limit cut it short.
inline std::string TypingNote(const Context& ctx, const Result& r) {
    std::string note = "no wrap";
    if (static_cast<int>(r.perOp.size()) < ctx.keystrokes)
        note += "; stopped after " + std::to_string(r.perOp.size()) + " keys at the " +
                FormatSeconds(ctx.timeLimit) + " limit";
    return note;
}

} // namespace bench
