// QScintilla, with its C++ lexer (given our keywords) where the workload colours the text.
#include "Peers.h"
#include "QtSupport.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QAbstractEventDispatcher>

#include <memory>

namespace bench {

namespace {

// The C++ lexer with the benchmark's keywords as its only keyword set.
class BenchLexer : public QsciLexerCPP {
public:
    // The keywords are joined by single spaces because Scintilla takes a keyword set as one
    // space-separated string. Before every keyword but the first a space is added, so "if" and
    // "for" give "if for".
    BenchLexer() {
        for (const std::string& k : Keywords()) {
            if (!fKeywords.empty()) fKeywords += ' ';
            fKeywords += k;
        }
        setDefaultFont(PeerFont());
        // Style -1 means all styles. The C++ lexer has fonts of its own for some styles, such as
        // comments, and one of those left in place would change glyph widths and line heights.
        setFont(PeerFont(), -1);
    }
    // QScintilla numbers keyword sets from 1, and null means the set has no words. The pointer
    // reaches into fKeywords, so it is valid only while this lexer lives and the string stays
    // unchanged.
    const char* keywords(int set) const override { return set == 1 ? fKeywords.c_str() : nullptr; }

private:
    std::string fKeywords;
};

using Sci = QsciScintillaBase;

// Covers messages with plain numeric arguments; messages that carry strings, such as
// SCI_SETPROPERTY, go to SendScintilla directly to pick its string overload.
long Send(QsciScintilla* s, unsigned int msg, unsigned long w = 0, long l = 0) {
    return s->SendScintilla(msg, w, l);
}

// An editor whose text area is width x height pixels, with no margins.
std::unique_ptr<QsciScintilla> NewEditor(bool withLexer, std::unique_ptr<BenchLexer>& lexer,
                                         int width = kWrapWidth, int height = 600) {
    auto s = std::make_unique<QsciScintilla>();
    s->setFont(PeerFont());
    s->setMarginWidth(0, 0);
    s->setMarginWidth(1, 0);
    // Margin 2 is the one setFolding uses by default, so the Fold row gets its width back by
    // calling setFolding after this function.
    s->setMarginWidth(2, 0);
    // One byte per character, which matches the Latin-1 strings from ToQString and keeps
    // Scintilla's positions and lengths equal to byte counts of the input.
    s->setUtf8(false);
    if (withLexer) {
        // The editor keeps only a raw pointer to the lexer, so ownership goes to the caller, who
        // must keep it alive until the editor is gone. Without a lexer the caller's pointer is
        // left untouched.
        lexer = std::make_unique<BenchLexer>();
        s->setLexer(lexer.get());
    }
    s->resize(width + 40, height);
    s->show();
    // The frame and scroll bars take an amount of space known only once the widget is shown, so
    // the first size is a guess and this corrects it by the error. For example, with width 800 the
    // widget starts at 840; if its viewport comes out 823 wide, the widget becomes 840 + 800 - 823
    // = 817 and the viewport 800.
    s->resize(s->width() + width - s->viewport()->width(), s->height() + height - s->viewport()->height());
    return s;
}

// Word wrap as the other sides wrap: at spaces only, over the whole viewport (Scintilla keeps a pixel
// of text margin on either side by default).
void WrapAtSpaces(QsciScintilla* s) {
    s->SendScintilla(QsciScintillaBase::SCI_SETMARGINLEFT, 0UL, 0L);
    s->SendScintilla(QsciScintillaBase::SCI_SETMARGINRIGHT, 0UL, 0L);
    s->setWrapMode(QsciScintilla::WrapWhitespace);
}

// Indexes of the lines with more than n characters.
std::vector<long> LinesLongerThan(const std::string& text, size_t n) {
    std::vector<long> out;
    long line = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        if (i - start > n) out.push_back(line);
        ++line;
        start = i + 1;
    }
    return out;
}

// Each benchmark row builds a fresh editor with NewEditor, fills and checks it through Scintilla
// messages, and ends with Drop, so no document, undo history or scroll position carries over to
// the next row. A result that fails its check is replaced by a Failed one rather than reported as
// a time.
class QScintillaPeer : public WidgetPeer {
public:
    std::string Name() const override { return "QScintilla"; }

private:
    // Declared before fEditor so that it is destroyed after it, the same order Drop follows.
    std::unique_ptr<BenchLexer> fLexer;
    std::unique_ptr<QsciScintilla> fEditor;

    void Drop() {
        // The editor goes first because it may still point to the lexer.
        fEditor.reset();
        fLexer.reset();
    }

    Result Load(const Context& ctx, bool fromFile) override {
        const std::string& text = ctx.inputs.text;
        Result r = Measure(
            ctx.policy, static_cast<double>(text.size()), [&] { fEditor = NewEditor(false, fLexer); },
            [&] {
                // Reading the file and converting its bytes belong to this step, as does the
                // paint. ReadLatin1 throws when the file cannot be opened.
                fEditor->setText(fromFile ? ReadLatin1(ctx.textFile) : ToQString(text));
                PaintNow(fEditor->viewport());
            },
            [&] { Drop(); });
        if (r.status == Status::Ok)
            r.note = fromFile ? "file read as Latin-1, setText, paint" : "setText, paint";
        return r;
    }

    // The whole source (or text) coloured by the lexer; with folds the lexer also gives every line its
    // fold level (the "fold" property, with comments and preprocessor blocks folding).
    Result Highlight(const Context& ctx, bool text, bool folds) override {
        const std::string& src = text ? ctx.inputs.text : ctx.inputs.source;
        // Lives outside the callbacks because the count is taken in the last one, just before the
        // editor is dropped, and read after Measure returns.
        long headers = 0;
        Result r = Measure(
            ctx.policy, static_cast<double>(src.size()),
            [&] {
                fEditor = NewEditor(true, fLexer);
                // The fold properties are set before the text arrives and is coloured, since the
                // lexer reads them while it works and computes the fold levels in the same pass.
                fEditor->SendScintilla(Sci::SCI_SETPROPERTY, "fold", folds ? "1" : "0");
                fEditor->SendScintilla(Sci::SCI_SETPROPERTY, "fold.comment", folds ? "1" : "0");
                fEditor->setText(ToQString(src));
            },
            [&] {
                // From 0 to -1 means the whole document. Scintilla otherwise styles text only as
                // far as it needs to show it, which would leave most of a long source uncoloured.
                Send(fEditor.get(), Sci::SCI_COLOURISE, 0, -1);
                if (Send(fEditor.get(), Sci::SCI_GETENDSTYLED) < Send(fEditor.get(), Sci::SCI_GETLENGTH))
                    throw std::runtime_error("the lexer stopped short of the end");
            },
            [&] {
                if (fEditor) {
                    // Starting again from zero makes the count that of one run, not the sum over
                    // repeated runs.
                    headers = 0;
                    for (long l = 0, n = Send(fEditor.get(), Sci::SCI_GETLINECOUNT); l < n; ++l)
                        if (Send(fEditor.get(), Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(l)) &
                            Sci::SC_FOLDLEVELHEADERFLAG)
                            ++headers;
                }
                Drop();
            });
        if (r.status == Status::Ok) {
            // Zero headers is the expected count with folding off, but with folding on it means
            // the fold work never happened, so the time would be misleading.
            if (folds && headers == 0) return Failed("failed: no fold header with folding on");
            r.note = "C++ lexer, SCI_COLOURISE; " + std::to_string(headers) + " fold headers";
        }
        return r;
    }

    // Every line wrapped to kWrapWidth pixels.  Scintilla wraps the visible lines at once and the rest
    // in idle time, so events are handled until the event loop would wait.  Its idle wrap slows down as
    // it goes; past ctx.timeLimit the run stops and its time is extrapolated from the share wrapped.
    Result Layout(const Context& ctx) override {
        const std::string& text = ctx.inputs.text;
        long lines = 0;
        double share = 1;
        std::vector<long> longLines; // lines that wrap however narrow the glyphs
        Result r = Measure(
            ctx.policy, static_cast<double>(text.size()),
            [&] {
                fEditor = NewEditor(false, fLexer);
                fEditor->setText(ToQString(text));
                // The unwrapped text is painted here so that the next step begins with a settled
                // view and has only the wrapping ahead of it.
                PaintNow(fEditor->viewport());
                // The limit is counted in characters. With a wrap width of 800 pixels, for
                // example, it is 2 * 800 / 8 = 200, so a longer line could fit on one row only if
                // its glyphs averaged under 4 pixels.
                longLines = LinesLongerThan(text, 2 * kWrapWidth / 8);
            },
            [&] {
                WrapAtSpaces(fEditor.get());
                PaintNow(fEditor->viewport());
                auto start = Clock::now();
                bool complete = true;
                // processEvents answers false once it found nothing to handle, which is when the
                // idle wrapping is done. The clock is read between passes, so a run may exceed the
                // limit by the length of one pass.
                while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
                    if (SecondsSince(start) > ctx.timeLimit) {
                        complete = false;
                        break;
                    }
                }
                // Has to be worked out while the editor still exists, as the next callback drops
                // it.
                share = complete ? 1 : WrappedShare(longLines);
                long docLines = Send(fEditor.get(), Sci::SCI_GETLINECOUNT);
                lines = Send(fEditor.get(), Sci::SCI_VISIBLEFROMDOCLINE,
                             static_cast<unsigned long>(docLines - 1)) +
                        Send(fEditor.get(), Sci::SCI_WRAPCOUNT, static_cast<unsigned long>(docLines - 1));
            },
            [&] { Drop(); });
        if (r.status != Status::Ok) return r;
        if (share < 1) {
            // Assumes wrapping time grows with the share of lines done: 10 seconds at a share of
            // 0.25 become 40. The floor of 1e-6 avoids a division by zero when no long line was
            // wrapped yet.
            for (double& s : r.runs) s /= std::max(share, 1e-6);
            r.atLeast = true;
            r.note = "at least: extrapolated from " + FormatFixed(share * 100, 1) +
                     "% of long lines wrapped in " + FormatSeconds(ctx.timeLimit);
        } else {
            r.note = "WrapWhitespace, no text margins; " + std::to_string(lines) + " display lines";
        }
        return r;
    }

    // The share of the long lines already wrapped, which spread evenly over the generated text.  A line
    // is wrapped once it takes more than one display line (the wrap count itself lays the line out).
    double WrappedShare(const std::vector<long>& longLines) {
        // The rows of a line are found as the distance between its first display line and that of
        // the next line, which only reads what is already laid out. With 30 of 120 long lines
        // wrapped the answer is 0.25; with no long lines it is 1, so nothing is extrapolated.
        size_t wrapped = 0;
        auto display = [&](long line) {
            return Send(fEditor.get(), Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
        };
        for (long line : longLines)
            if (display(line + 1) - display(line) > 1) ++wrapped;
        return longLines.empty() ? 1 : static_cast<double>(wrapped) / static_cast<double>(longLines.size());
    }

    // Keystrokes in the middle of the coloured text, each painted before the next: letters, as many
    // Backspaces, as many Enters.
    std::vector<NamedResult> Keys(const Context& ctx) override {
        std::vector<NamedResult> rows;
        fEditor = NewEditor(true, fLexer);
        fEditor->setText(ToQString(ctx.inputs.text));
        // Colouring everything up front keeps the first styling of the text out of the keystroke
        // times.
        Send(fEditor.get(), Sci::SCI_COLOURISE, 0, -1);
        const int line = fEditor->lines() / 2, count = fEditor->lines();
        const QString before = fEditor->text(line);
        // The text of the line includes its line feed, so for "int x;\n" of size 7 the caret goes
        // to column 6, the end of the visible text.
        fEditor->setCursorPosition(line, before.size() - 1); // before the line feed
        fEditor->ensureCursorVisible();
        PaintNow(fEditor->viewport());
        int letters = 0; // Backspaces take back exactly the letters typed
        // The order matters: Backspace needs the letters to be there, and Enter comes last because
        // it splits the line that the other two checks compare.
        for (KeyKind kind : {KeyKind::Letter, KeyKind::Backspace, KeyKind::Enter}) {
            Result r =
                TimeKeys(ctx, fEditor.get(), kind, kind == KeyKind::Backspace ? letters : ctx.keystrokes,
                         [&] { PaintNow(fEditor->viewport()); });
            // TimeKeys may stop early at its time limit, so the checks use the number of keys
            // really sent, not the number asked for.
            const int n = static_cast<int>(r.perOp.size());
            if (kind == KeyKind::Letter) letters = n;
            const QString now = fEditor->text(line);
            // If the line was "abc\n" and 5 letters were typed, it must be "abc", the first 5
            // typed characters and a line feed; after 3 Backspaces the first 2 must remain. Enter
            // is checked by the line count, which grows by one for each key.
            const bool ok = kind == KeyKind::Letter ? now == before.chopped(1) + TypedText(n) + "\n"
                            : kind == KeyKind::Backspace
                                ? now == before.chopped(1) + TypedText(letters - n) + "\n"
                                : fEditor->lines() == count + n;
            if (!ok)
                r = Failed(std::string("failed: the ") + KeyName(kind) +
                           " keys did not give the expected text (" + std::to_string(n) + " keys, line of " +
                           std::to_string(now.size()) + ")");
            else
                r.note = TypingNote(ctx, r);
            rows.push_back({Name(), std::move(r), KeyName(kind)});
        }
        Drop();
        return rows;
    }

    Result Paint(const Context& ctx) override {
        Result r;
        fEditor = NewEditor(true, fLexer, kFullWidth, kFullHeight);
        fEditor->setText(ToQString(ctx.inputs.source));
        Send(fEditor.get(), Sci::SCI_COLOURISE, 0, -1);
        fEditor->setFirstVisibleLine(fEditor->lines() / 2);
        // Painted once before the clock starts, so the scroll to the middle and any pending events
        // do not count towards the first repaint.
        PaintNow(fEditor->viewport());
        const auto all = Clock::now();
        for (int i = 0; i < kPaints; ++i) {
            const auto t0 = Clock::now();
            // A direct repaint is synchronous and, unlike PaintNow, handles no other events, so
            // the time is that of painting alone.
            fEditor->viewport()->repaint();
            r.perOp.push_back(SecondsSince(t0));
        }
        r.runs.push_back(SecondsSince(all));
        r.note = "C++ lexer, middle of the source, the whole viewport repainted";
        Drop();
        return r;
    }

    std::vector<NamedResult> Scroll(const Context& ctx) override {
        std::vector<NamedResult> rows;
        fEditor = NewEditor(false, fLexer, kFullWidth, kFullHeight);
        fEditor->setText(ToQString(ctx.inputs.text));
        const long screen = Send(fEditor.get(), Sci::SCI_LINESONSCREEN);
        const long lines = fEditor->lines();
        for (bool page : {false, true})
            for (int where : {0, 1, 2}) {
                // With 1000 lines and 50 on screen the starting lines are 0, 500 and 950. A text
                // shorter than the screen is held at 0.
                const long top = where == 0 ? 0 : where == 1 ? lines / 2 : std::max(0L, lines - screen);
                fEditor->setFirstVisibleLine(static_cast<int>(top));
                PaintNow(fEditor->viewport());
                Result r = TimeScrolls(
                    kScrollSteps, where == 2,
                    [&](int sign) {
                        // The sign gives the direction; a step is one line, or a full screen of
                        // lines for the page rows.
                        Send(fEditor.get(), Sci::SCI_LINESCROLL, 0, sign * (page ? screen : 1));
                    },
                    [&] { PaintNow(fEditor->viewport()); });
                // The steps in both directions must cancel out. A view that ends elsewhere means
                // some scrolls were cut off or ignored, so their times would not be comparable.
                if (fEditor->firstVisibleLine() != top)
                    r = Failed("failed: the view moved");
                else
                    r.note = "SCI_LINESCROLL, no lexer, paint after each";
                rows.push_back({Name(), std::move(r), ScrollGroup(page, where)});
            }
        Drop();
        return rows;
    }

    // Clicks and a drag selection in the middle of the text in a full-HD viewport without wrap.
    std::vector<NamedResult> Mouse(const Context& ctx) override {
        std::vector<NamedResult> rows;
        fEditor = NewEditor(false, fLexer, kFullWidth, kFullHeight);
        fEditor->setText(ToQString(ctx.inputs.text));
        const int top = fEditor->lines() / 2;
        fEditor->setFirstVisibleLine(top);
        PaintNow(fEditor->viewport());
        // The line height turns text rows into pixel positions for both the click points and the
        // drag.
        const int lh = static_cast<int>(Send(fEditor.get(), Sci::SCI_TEXTHEIGHT, 0));
        auto paint = [&] { PaintNow(fEditor->viewport()); };
        Result click = TimeClicks(fEditor->viewport(), ClickPoints(lh, kFullWidth, kFullHeight), paint);
        // A plain click moves the caret without selecting, and the points lie inside the window,
        // so neither a selection nor a scrolled view may result.
        if (fEditor->hasSelectedText() || fEditor->firstVisibleLine() != top)
            click = Failed("failed: the click did not place the caret");
        else
            click.note = "mouse events to the viewport, no lexer, no wrap, paint after each";
        rows.push_back({Name(), std::move(click), "click"});
        Result drag = TimeDrag(fEditor->viewport(), lh, kFullHeight, paint);
        if (!fEditor->hasSelectedText())
            drag = Failed("failed: the drag selected nothing");
        else
            drag.note = "mouse events to the viewport, no lexer, no wrap, paint after each";
        rows.push_back({Name(), std::move(drag), "drag"});
        Drop();
        return rows;
    }

    // The C++ lexer with folding over the whole text; the fold at the first function head after the
    // middle toggled by clicks on the fold margin, each followed by a paint.
    Result Fold(const Context& ctx) override {
        const long head = static_cast<long>(MiddleFunctionLine(ctx.inputs.text));
        fEditor = NewEditor(true, fLexer, kFullWidth, kFullHeight);
        fEditor->SendScintilla(Sci::SCI_SETPROPERTY, "fold", "1");
        fEditor->SendScintilla(Sci::SCI_SETPROPERTY, "fold.comment", "1");
        // Gives the fold margin a width again and makes it react to clicks, which the loop below
        // depends on.
        fEditor->setFolding(QsciScintilla::BoxedTreeFoldStyle);
        fEditor->setText(ToQString(ctx.inputs.text));
        Send(fEditor.get(), Sci::SCI_COLOURISE, 0, -1);
        Result r;
        // The negative test comes first so that a missing function head is never cast to an
        // unsigned line number.
        if (head < 0 || !(Send(fEditor.get(), Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(head)) &
                          Sci::SC_FOLDLEVELHEADERFLAG)) {
            Drop();
            return Failed("failed: no fold header at the function head");
        }
        // Leaves five lines above the head, so the head is the sixth row on screen. At a line
        // height of 16, the click lands at y = 5 * 16 + 8 = 88, the middle of the row from 80 to
        // 95.
        fEditor->setFirstVisibleLine(static_cast<int>(head - 5));
        PaintNow(fEditor->viewport());
        // the fold margin (the only margin with a width) on the head's line, five lines down
        const int lh = static_cast<int>(Send(fEditor.get(), Sci::SCI_TEXTHEIGHT, 0));
        const QPoint sign(static_cast<int>(Send(fEditor.get(), Sci::SCI_GETMARGINWIDTHN, 2)) / 2,
                          5 * lh + lh / 2);
        bool ok = true;
        const auto all = Clock::now();
        for (int i = 0; i < kFolds && ok; ++i) {
            const auto t0 = Clock::now();
            // The hover position alternates by one pixel, so successive moves do not all arrive at
            // the same point, while it still stays on the head's row.
            SendMouse(fEditor->viewport(), QEvent::MouseMove, sign + QPoint(0, i % 2), true);
            SendMouse(fEditor->viewport(), QEvent::MouseButtonPress, sign);
            SendMouse(fEditor->viewport(), QEvent::MouseButtonRelease, sign);
            PaintNow(fEditor->viewport());
            r.perOp.push_back(SecondsSince(t0));
            // The fold starts expanded, so click 0 must close it, click 1 open it, and so on:
            // expanded is expected after odd i only. The first mismatch ends the loop.
            ok = (Send(fEditor.get(), Sci::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(head)) != 0) ==
                 (i % 2 == 1);
        }
        r.runs.push_back(SecondsSince(all));
        Drop();
        if (!ok) return Failed("failed: the fold did not toggle");
        r.note = "C++ lexer with folding, clicks on the fold margin at line " + std::to_string(head) +
                 " (move, press, release), paint after each";
        return r;
    }

    Result Undo(const Context& ctx) override {
        fEditor = NewEditor(true, fLexer);
        fEditor->setText(ToQString(ctx.inputs.text));
        Send(fEditor.get(), Sci::SCI_COLOURISE, 0, -1);
        // With an empty history, the undo steps that TimeUndo counts can come only from the
        // letters it types.
        Send(fEditor.get(), Sci::SCI_EMPTYUNDOBUFFER);
        const int line = fEditor->lines() / 2;
        const QString before = fEditor->text(line);
        fEditor->setCursorPosition(line, before.size() - 1);
        fEditor->ensureCursorVisible();
        PaintNow(fEditor->viewport());
        // TimeUndo types at the caret set above and calls undo until this one line equals its
        // saved text, so the caret must be on that line and the line unchanged when it starts.
        Result r = TimeUndo(
            ctx, fEditor.get(), [&] { PaintNow(fEditor->viewport()); }, [&] { fEditor->undo(); },
            [&] { return fEditor->text(line) == before; });
        Drop();
        return r;
    }
};

} // namespace

// Entry l of the result is the number of display rows that document line l takes at kWrapWidth, in
// the same wrap setup as Layout. The lexer pointer stays null, as no colouring is asked for.
std::vector<int32_t> QScintillaWrapCounts(const std::string& text) {
    std::unique_ptr<BenchLexer> lexer;
    auto editor = NewEditor(false, lexer, kWrapWidth);
    editor->setText(ToQString(text));
    WrapAtSpaces(editor.get());
    PaintNow(editor->viewport());
    // Runs without a time limit until no events are left, so the idle wrapping is finished before
    // the counts are read.
    while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
    }
    std::vector<int32_t> out;
    for (long l = 0, n = Send(editor.get(), Sci::SCI_GETLINECOUNT); l < n; ++l)
        out.push_back(
            static_cast<int32_t>(Send(editor.get(), Sci::SCI_WRAPCOUNT, static_cast<unsigned long>(l))));
    return out;
}

// Creating the peer makes no widget; editors appear only when a row runs.
std::unique_ptr<Contender> MakeQScintillaPeer() {
    return std::make_unique<QScintillaPeer>();
}

} // namespace bench
