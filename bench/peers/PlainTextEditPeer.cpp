// Qt's QPlainTextEdit, with CHighlighter where the workload colours the text.
#include "CHighlighter.h"
#include "Peers.h"
#include "QtSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <memory>

namespace bench {

namespace {

class PlainTextEditPeer : public WidgetPeer {
public:
    std::string Name() const override { return "QPlainTextEdit"; }

private:
    static std::unique_ptr<QPlainTextEdit> NewEdit(QPlainTextEdit::LineWrapMode wrap) {
        auto e = std::make_unique<QPlainTextEdit>();
        e->setFont(PeerFont());
        e->setLineWrapMode(wrap);
        if (wrap == QPlainTextEdit::NoWrap) e->setWordWrapMode(QTextOption::NoWrap);
        e->document()->setDocumentMargin(0);
        e->resize(kWrapWidth + 40, 600);
        e->show();
        e->resize(e->width() + kWrapWidth - e->viewport()->width(), 600); // wrap exactly at kWrapWidth
        return e;
    }

    // Text in, until the first screen is painted.
    Result Load(const Context& ctx) override {
        std::unique_ptr<QPlainTextEdit> e;
        const std::string& text = ctx.inputs.text;
        return Measure(
            ctx.policy, static_cast<double>(text.size()), [&] { e = NewEdit(QPlainTextEdit::WidgetWidth); },
            [&] {
                e->setPlainText(ToQString(text));
                PaintNow(e->viewport());
            },
            [&] { e.reset(); });
    }

    // The whole source coloured by the highlighter, synchronously.
    Result Highlight(const Context& ctx) override {
        std::unique_ptr<QPlainTextEdit> e;
        std::unique_ptr<CHighlighter> h;
        const std::string& src = ctx.inputs.source;
        return Measure(
            ctx.policy, static_cast<double>(src.size()),
            [&] {
                e = NewEdit(QPlainTextEdit::NoWrap);
                e->setPlainText(ToQString(src));
                PaintNow(e->viewport());
                h = std::make_unique<CHighlighter>();
            },
            [&] {
                h->setDocument(e->document());
                h->rehighlight();
            },
            [&] {
                h.reset();
                e.reset();
            });
    }

    // Every block laid out wrapped to kWrapWidth pixels.
    Result Layout(const Context& ctx) override {
        std::unique_ptr<QPlainTextEdit> e;
        const std::string& text = ctx.inputs.text;
        int64_t lines = 0;
        Result r = Measure(
            ctx.policy, static_cast<double>(text.size()),
            [&] {
                e = NewEdit(QPlainTextEdit::NoWrap);
                e->setPlainText(ToQString(text));
                PaintNow(e->viewport());
            },
            [&] {
                e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                // the document layout wraps a block when its size is first asked for
                QAbstractTextDocumentLayout* layout = e->document()->documentLayout();
                lines = 0;
                for (QTextBlock b = e->document()->firstBlock(); b.isValid(); b = b.next()) {
                    layout->blockBoundingRect(b);
                    lines += b.layout()->lineCount();
                }
            },
            [&] { e.reset(); });
        if (r.status == Status::Ok) r.note = std::to_string(lines) + " display lines";
        return r;
    }

    // Keystrokes in the middle of the highlighted text, each painted before the next.
    Result Typing(const Context& ctx) override {
        auto e = NewEdit(QPlainTextEdit::NoWrap);
        e->setPlainText(ToQString(ctx.inputs.text));
        CHighlighter h;
        h.setDocument(e->document());
        h.rehighlight();
        QTextCursor c(e->document()->findBlockByNumber(e->document()->blockCount() / 2));
        c.movePosition(QTextCursor::EndOfBlock);
        e->setTextCursor(c);
        e->ensureCursorVisible();
        PaintNow(e->viewport());
        Result r = TimeKeystrokes(ctx, e->viewport(), [&](char ch) { TypeChar(e.get(), ch); });
        if (!e->textCursor().block().text().endsWith(TypedText(static_cast<int>(r.perOp.size()))))
            return Failed("failed: the typed text did not arrive");
        r.note = TypingNote(ctx, r);
        return r;
    }
};

} // namespace

std::unique_ptr<Contender> MakePlainTextEditPeer() {
    return std::make_unique<PlainTextEditPeer>();
}

} // namespace bench
