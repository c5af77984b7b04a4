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
    BenchLexer() {
        for (const std::string& k : Keywords()) {
            if (!fKeywords.empty()) fKeywords += ' ';
            fKeywords += k;
        }
        setDefaultFont(PeerFont());
        setFont(PeerFont(), -1);
    }
    const char* keywords(int set) const override { return set == 1 ? fKeywords.c_str() : nullptr; }

private:
    std::string fKeywords;
};

using Sci = QsciScintillaBase;

long Send(QsciScintilla* s, unsigned int msg, unsigned long w = 0, long l = 0) {
    return s->SendScintilla(msg, w, l);
}

// An editor whose text area is kWrapWidth pixels wide, with no margins.
std::unique_ptr<QsciScintilla> NewEditor(bool withLexer, std::unique_ptr<BenchLexer>& lexer) {
    auto s = std::make_unique<QsciScintilla>();
    s->setFont(PeerFont());
    s->setMarginWidth(0, 0);
    s->setMarginWidth(1, 0);
    s->setMarginWidth(2, 0);
    s->setUtf8(false);
    if (withLexer) {
        lexer = std::make_unique<BenchLexer>();
        s->setLexer(lexer.get());
    }
    s->resize(kWrapWidth + 40, 600);
    s->show();
    s->resize(s->width() + kWrapWidth - s->viewport()->width(), 600);
    return s;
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

class QScintillaPeer : public WidgetPeer {
public:
    std::string Name() const override { return "QScintilla"; }

private:
    std::unique_ptr<BenchLexer> fLexer;
    std::unique_ptr<QsciScintilla> fEditor;

    void Drop() {
        fEditor.reset();
        fLexer.reset();
    }

    // Text in, until the first screen is painted.
    Result Load(const Context& ctx) override {
        const std::string& text = ctx.inputs.text;
        return Measure(
            ctx.policy, static_cast<double>(text.size()), [&] { fEditor = NewEditor(false, fLexer); },
            [&] {
                fEditor->setText(ToQString(text));
                PaintNow(fEditor->viewport());
            },
            [&] { Drop(); });
    }

    // The whole source coloured by the lexer.
    Result Highlight(const Context& ctx) override {
        const std::string& src = ctx.inputs.source;
        Result r = Measure(
            ctx.policy, static_cast<double>(src.size()),
            [&] {
                fEditor = NewEditor(true, fLexer);
                fEditor->setText(ToQString(src));
            },
            [&] {
                Send(fEditor.get(), Sci::SCI_COLOURISE, 0, -1);
                if (Send(fEditor.get(), Sci::SCI_GETENDSTYLED) < Send(fEditor.get(), Sci::SCI_GETLENGTH))
                    throw std::runtime_error("the lexer stopped short of the end");
            },
            [&] { Drop(); });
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
                PaintNow(fEditor->viewport());
                longLines = LinesLongerThan(text, 2 * kWrapWidth / 8);
            },
            [&] {
                fEditor->setWrapMode(QsciScintilla::WrapWord);
                PaintNow(fEditor->viewport());
                auto start = Clock::now();
                bool complete = true;
                while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
                    if (SecondsSince(start) > ctx.timeLimit) {
                        complete = false;
                        break;
                    }
                }
                share = complete ? 1 : WrappedShare(longLines);
                long docLines = Send(fEditor.get(), Sci::SCI_GETLINECOUNT);
                lines = Send(fEditor.get(), Sci::SCI_VISIBLEFROMDOCLINE,
                             static_cast<unsigned long>(docLines - 1)) +
                        Send(fEditor.get(), Sci::SCI_WRAPCOUNT, static_cast<unsigned long>(docLines - 1));
            },
            [&] { Drop(); });
        if (r.status != Status::Ok) return r;
        if (share < 1) {
            for (double& s : r.runs) s /= std::max(share, 1e-6);
            r.note = "at least: extrapolated from " + FormatFixed(share * 100, 1) +
                     "% of long lines wrapped in " + FormatSeconds(ctx.timeLimit);
        } else {
            r.note = std::to_string(lines) + " display lines";
        }
        return r;
    }

    // The share of the long lines already wrapped, which spread evenly over the generated text.  A line
    // is wrapped once it takes more than one display line (the wrap count itself lays the line out).
    double WrappedShare(const std::vector<long>& longLines) {
        size_t wrapped = 0;
        auto display = [&](long line) {
            return Send(fEditor.get(), Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
        };
        for (long line : longLines)
            if (display(line + 1) - display(line) > 1) ++wrapped;
        return longLines.empty() ? 1 : static_cast<double>(wrapped) / static_cast<double>(longLines.size());
    }

    // Keystrokes in the middle of the coloured text, each painted before the next.
    Result Typing(const Context& ctx) override {
        fEditor = NewEditor(true, fLexer);
        fEditor->setText(ToQString(ctx.inputs.text));
        Send(fEditor.get(), Sci::SCI_COLOURISE, 0, -1);
        int line = fEditor->lines() / 2;
        fEditor->setCursorPosition(line, fEditor->text(line).size() - 1); // before the line feed
        fEditor->ensureCursorVisible();
        PaintNow(fEditor->viewport());
        Result r = TimeKeystrokes(ctx, fEditor->viewport(), [&](char ch) { TypeChar(fEditor.get(), ch); });
        bool arrived = fEditor->text(line).chopped(1).endsWith(TypedText(static_cast<int>(r.perOp.size())));
        Drop();
        if (!arrived) return Failed("failed: the typed text did not arrive");
        r.note = TypingNote(ctx, r);
        return r;
    }
};

} // namespace

std::unique_ptr<Contender> MakeQScintillaPeer() {
    return std::make_unique<QScintillaPeer>();
}

} // namespace bench
