// Qt's QPlainTextEdit, with CHighlighter where the workload colours the text.
#include "CHighlighter.h"
#include "Peers.h"
#include "QtSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <memory>

#ifdef VELA_BENCH_HAVE_QT_PRINT
#include <QPrinter>
#endif

namespace bench {

namespace {

// Measures QPlainTextEdit through the hooks that WidgetPeer::RunRows calls. Most of them build a
// fresh edit with NewEdit, load the text and paint once, so that creation and the first paint stay
// out of the timed part; Load times the text and first paint on purpose. Where an operation has a
// visible result, the state of the widget is compared afterwards, and a mismatch turns the row
// into a failure.
class PlainTextEditPeer : public WidgetPeer {
public:
    std::string Name() const override { return "QPlainTextEdit"; }

    // Returns a shown edit whose viewport, not its frame, has the requested size. It is static and
    // public because PlainTextEditWrapStarts needs the same set-up.
    static std::unique_ptr<QPlainTextEdit> NewEdit(QPlainTextEdit::LineWrapMode wrap, int width = kWrapWidth,
                                                   int height = 600) {
        auto e = std::make_unique<QPlainTextEdit>();
        e->setFont(PeerFont());
        e->setLineWrapMode(wrap);
        if (wrap == QPlainTextEdit::NoWrap) e->setWordWrapMode(QTextOption::NoWrap);
        e->document()->setDocumentMargin(0);
        // the vertical scroll bar shown from the start: the viewport keeps its width once text arrives
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // A first guess that the second resize corrects by the viewport's actual error. If 840
        // pixels leave a viewport of 824 where 800 are wanted, the new width is 840 + 800 - 824 =
        // 816.
        e->resize(width + 40, height);
        e->show();
        // the viewport exactly width x height: wrap exactly at kWrapWidth
        e->resize(e->width() + width - e->viewport()->width(),
                  e->height() + height - e->viewport()->height());
        return e;
    }

    // The edit laid out as the layout row lays it out, wrapped to kWrapWidth pixels.
    static void WrapAll(QPlainTextEdit& e) {
        // Break at a word boundary where possible and inside a word that is too long for the line;
        // NewEdit has switched this mode off for edits without wrap.
        e.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        e.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Asking for each block's rectangle makes the layout cover the whole document, where
        // painting alone would lay out just what is shown.
        QAbstractTextDocumentLayout* layout = e.document()->documentLayout();
        for (QTextBlock b = e.document()->firstBlock(); b.isValid(); b = b.next())
            layout->blockBoundingRect(b);
    }

private:
    // Creating and destroying the edit are separate steps around the measured one, so a run covers
    // the conversion to QString, setPlainText and the paint, plus the file read when fromFile is
    // set.
    Result Load(const Context& ctx, bool fromFile) override {
        std::unique_ptr<QPlainTextEdit> e;
        const std::string& text = ctx.inputs.text;
        Result r = Measure(
            ctx.policy, static_cast<double>(text.size()), [&] { e = NewEdit(QPlainTextEdit::WidgetWidth); },
            [&] {
                e->setPlainText(fromFile ? ReadLatin1(ctx.textFile) : ToQString(text));
                PaintNow(e->viewport());
            },
            [&] { e.reset(); });
        if (r.status == Status::Ok)
            r.note = fromFile ? "file read as Latin-1, setPlainText, paint" : "setPlainText, paint";
        return r;
    }

    // The whole source (or text) coloured by the highlighter, synchronously.  A QSyntaxHighlighter has
    // no fold levels, so it has no rows with folds.
    Result Highlight(const Context& ctx, bool text, bool folds) override {
        if (folds) return NotAvailable("no fold levels in a QSyntaxHighlighter");
        std::unique_ptr<QPlainTextEdit> e;
        std::unique_ptr<CHighlighter> h;
        const std::string& src = text ? ctx.inputs.text : ctx.inputs.source;
        return Measure(
            ctx.policy, static_cast<double>(src.size()),
            [&] {
                e = NewEdit(QPlainTextEdit::NoWrap);
                e->setPlainText(ToQString(src));
                PaintNow(e->viewport());
                // Made without a document, so that nothing is coloured before the measured step
                // attaches it.
                h = std::make_unique<CHighlighter>();
            },
            [&] {
                // setDocument merely queues a rehighlight for the event loop; the explicit call
                // does the work at once, inside the measurement.
                h->setDocument(e->document());
                h->rehighlight();
            },
            [&] {
                // The highlighter goes first, while the document it is attached to still belongs
                // to a living edit.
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
                // Starts without wrap, so the switch to wrapping in the measured step has to lay
                // out the blocks anew.
                e = NewEdit(QPlainTextEdit::NoWrap);
                e->setPlainText(ToQString(text));
                PaintNow(e->viewport());
            },
            [&] {
                // the document layout wraps a block when its size is first asked for
                WrapAll(*e);
                // Cleared in each run, so the note gives the lines of one run and not a sum over
                // all of them.
                lines = 0;
                for (QTextBlock b = e->document()->firstBlock(); b.isValid(); b = b.next())
                    lines += b.layout()->lineCount();
            },
            [&] { e.reset(); });
        if (r.status == Status::Ok)
            r.note =
                "wrap at word boundaries, document margin 0; " + std::to_string(lines) + " display lines";
        return r;
    }

    // The text with the highlighter, the caret at the end of the middle block, shown.
    static std::unique_ptr<QPlainTextEdit> MiddleOfHighlighted(const Context& ctx, CHighlighter& h) {
        auto e = NewEdit(QPlainTextEdit::NoWrap);
        e->setPlainText(ToQString(ctx.inputs.text));
        h.setDocument(e->document());
        h.rehighlight();
        QTextCursor c(e->document()->findBlockByNumber(e->document()->blockCount() / 2));
        c.movePosition(QTextCursor::EndOfBlock);
        e->setTextCursor(c);
        e->ensureCursorVisible();
        PaintNow(e->viewport());
        return e;
    }

    // Keystrokes in the middle of the highlighted text, each painted before the next: letters, as many
    // Backspaces, as many Enters.
    std::vector<NamedResult> Keys(const Context& ctx) override {
        // The three kinds share one edit and build on each other: the Backspaces undo the letters,
        // so the Enters start from the original line.
        std::vector<NamedResult> rows;
        CHighlighter h;
        auto e = MiddleOfHighlighted(ctx, h);
        // The block is a live handle whose text() follows the edits, while before is a copy from
        // ahead of the first key. Enter at the end of the line leaves this block's text alone, so
        // that kind is checked by the block count.
        const QTextBlock block = e->textCursor().block();
        const QString before = block.text();
        const int count = e->document()->blockCount();
        int letters = 0; // Backspaces take back exactly the letters typed
        for (KeyKind kind : {KeyKind::Letter, KeyKind::Backspace, KeyKind::Enter}) {
            Result r = TimeKeys(ctx, e.get(), kind, kind == KeyKind::Backspace ? letters : ctx.keystrokes,
                                [&] { PaintNow(e->viewport()); });
            // The number of keys actually timed, which the checks use in place of the number asked
            // for. After 200 letters and 150 Backspaces, the line has to end in the first 50
            // letters typed.
            const int n = static_cast<int>(r.perOp.size());
            if (kind == KeyKind::Letter) letters = n;
            const bool ok = kind == KeyKind::Letter      ? block.text() == before + TypedText(n)
                            : kind == KeyKind::Backspace ? block.text() == before + TypedText(letters - n)
                                                         : e->document()->blockCount() == count + n;
            if (!ok)
                r = Failed(std::string("failed: the ") + KeyName(kind) +
                           " keys did not give the expected text (" + std::to_string(n) + " keys, block of " +
                           std::to_string(block.text().size()) + ")");
            else
                r.note = TypingNote(ctx, r);
            rows.push_back({Name(), std::move(r), KeyName(kind)});
        }
        return rows;
    }

    Result Paint(const Context& ctx) override {
        Result r;
        auto e = NewEdit(QPlainTextEdit::NoWrap, kFullWidth, kFullHeight);
        e->setPlainText(ToQString(ctx.inputs.source));
        CHighlighter h;
        h.setDocument(e->document());
        h.rehighlight();
        // Without wrap the scroll bar counts lines, one per block, so half the block count is the
        // middle of the source.
        e->verticalScrollBar()->setValue(e->document()->blockCount() / 2);
        PaintNow(e->viewport());
        const auto all = Clock::now();
        for (int i = 0; i < kPaints; ++i) {
            const auto t0 = Clock::now();
            // repaint() paints before it returns, whereas update() would only queue a paint and
            // leave it outside the timed interval.
            e->viewport()->repaint();
            r.perOp.push_back(SecondsSince(t0));
        }
        // perOp holds the single paints and runs the whole loop, so both the spread and the total
        // are available.
        r.runs.push_back(SecondsSince(all));
        r.note = "QSyntaxHighlighter, middle of the source, the whole viewport repainted";
        return r;
    }

    std::vector<NamedResult> Scroll(const Context& ctx) override {
        std::vector<NamedResult> rows;
        auto e = NewEdit(QPlainTextEdit::NoWrap, kFullWidth, kFullHeight);
        e->setPlainText(ToQString(ctx.inputs.text));
        PaintNow(e->viewport());
        QScrollBar* bar = e->verticalScrollBar();
        for (bool page : {false, true})
            for (int where : {0, 1, 2}) {
                // At the maximum the last page is shown and a step further down would be clamped;
                // the where == 2 argument below tells TimeScrolls about this start.
                const int top = where == 0 ? 0 : where == 1 ? bar->maximum() / 2 : bar->maximum();
                bar->setValue(top);
                PaintNow(e->viewport());
                const int by = page ? bar->pageStep() : 1;
                Result r = TimeScrolls(
                    kScrollSteps, where == 2, [&](int sign) { bar->setValue(bar->value() + sign * by); },
                    [&] { PaintNow(e->viewport()); });
                // The steps have to cancel out. A view that ends elsewhere means that some were
                // clamped or lost, so the timings would not describe real scrolls.
                if (bar->value() != top)
                    r = Failed("failed: the view moved");
                else
                    r.note = "scroll bar value, no highlighter, paint after each";
                rows.push_back({Name(), std::move(r), ScrollGroup(page, where)});
            }
        return rows;
    }

#ifdef VELA_BENCH_HAVE_QT_PRINT
    // The source printed to PDF through QTextDocument::print, which lays the document out again at the
    // printer's resolution with 2 cm margins (ours prints with the same margins); page numbers at the
    // foot of each page.
    Result Print(const Context& ctx) override {
        // The same path is used for each run, and the clean-up step removes the file, so a run
        // that writes nothing cannot be credited with the pages of the one before.
        const std::string out = ctx.scratchDir + "/plain.pdf";
        std::unique_ptr<QPlainTextEdit> e;
        int pages = 0;
        Result r = Measure(
            ctx.policy, static_cast<double>(ctx.inputs.source.size()),
            [&] {
                e = NewEdit(QPlainTextEdit::WidgetWidth);
                e->setPlainText(ToQString(ctx.inputs.source));
            },
            [&] {
                // At the printer's resolution (1200 dpi) the document's layout passes the range of Qt's
                // fixed-point coordinates after some 2,400 A4 pages and the print stops at one page; at
                // screen resolution it lays out the 10 MB source whole.
                QPrinter printer(QPrinter::ScreenResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QString::fromStdString(out));
                printer.setFullPage(false);
                printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
                e->document()->print(&printer);
            },
            [&] {
                e.reset();
                // Counting happens in the clean-up step, so reading the file back does not add to
                // the print time.
                QFile f(QString::fromStdString(out));
                pages = 0; // of this run's file
                if (f.open(QIODevice::ReadOnly)) {
                    const QByteArray pdf = f.readAll();
                    // The pattern is 11 characters long, so the character at + 11 follows it. An
                    // "s" there means "/Type /Pages", a node of the page tree and not a page, and
                    // is not counted.
                    for (qsizetype at = 0; (at = pdf.indexOf("/Type /Page", at)) >= 0; ++at)
                        if (at + 11 >= pdf.size() || pdf[at + 11] != 's') ++pages;
                }
                f.remove();
            });
        if (r.status != Status::Ok) return r;
        // Also keeps the divisions below from dividing by zero.
        if (pages < 1) return Failed("failed: no pages written");
        // Each run is spread over its pages: 10 s for 2500 pages is recorded as 0.004 s per page.
        for (double s : r.runs) r.perOp.push_back(s / pages);
        r.note =
            "QTextDocument::print of the QPlainTextEdit's document to a PDF QPrinter at screen resolution; " +
            std::to_string(pages) + " pages, " + FormatFixed(pages / Median(r.runs), 0) +
            " pages/s; median is per page";
        return r;
    }
#endif

    // Clicks and a drag selection in the middle of the text in a full-HD viewport without wrap.
    std::vector<NamedResult> Mouse(const Context& ctx) override {
        std::vector<NamedResult> rows;
        auto e = NewEdit(QPlainTextEdit::NoWrap, kFullWidth, kFullHeight);
        e->setPlainText(ToQString(ctx.inputs.text));
        QScrollBar* bar = e->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        PaintNow(e->viewport());
        // The height of a line in pixels, used both to aim the mouse events and to work out how
        // many lines the viewport shows.
        const int lh = QFontMetrics(e->font()).lineSpacing();
        const int top = bar->value();
        Result click = TimeClicks(e->viewport(), ClickPoints(lh, kFullWidth, kFullHeight),
                                  [&] { PaintNow(e->viewport()); });
        // Read before the drag, which moves the caret and leaves a selection that would make the
        // click check fail.
        const int caret = e->textCursor().blockNumber();
        // The caret has to be on a visible line: with a height of 1080 and lines of 18 pixels,
        // between top and top + 60. Block numbers compare with the scroll value because nothing
        // wraps.
        if (e->textCursor().hasSelection() || caret < top || caret > top + kFullHeight / lh)
            click = Failed("failed: the click did not place the caret");
        else
            click.note = "mouse events to the viewport, no wrap, paint after each";
        rows.push_back({Name(), std::move(click), "click"});
        Result drag = TimeDrag(e->viewport(), lh, kFullHeight, [&] { PaintNow(e->viewport()); });
        if (!e->textCursor().hasSelection())
            drag = Failed("failed: the drag selected nothing");
        else
            drag.note = "mouse events to the viewport, no wrap, paint after each";
        rows.push_back({Name(), std::move(drag), "drag"});
        return rows;
    }

    Result Undo(const Context& ctx) override {
        CHighlighter h;
        auto e = MiddleOfHighlighted(ctx, h);
        // Drops the history from before the typing, so that undo can reach nothing but the
        // characters typed for this row.
        e->document()->clearUndoRedoStacks();
        const QTextBlock block = e->textCursor().block();
        const QString before = block.text();
        // The last callback is the stop condition: the live block's text is compared with the copy
        // taken before typing, so the number of undo steps need not be known.
        return TimeUndo(
            ctx, e.get(), [&] { PaintNow(e->viewport()); }, [&] { e->undo(); },
            [&] { return block.text() == before; });
    }
};

} // namespace

// Follows the steps of the layout row, including the paint before wrapping, so that the breaks it
// reports are those that were timed.
std::vector<std::vector<int32_t>> PlainTextEditWrapStarts(const std::string& text) {
    auto e = PlainTextEditPeer::NewEdit(QPlainTextEdit::NoWrap);
    e->setPlainText(ToQString(text));
    PaintNow(e->viewport());
    PlainTextEditPeer::WrapAll(*e);
    std::vector<std::vector<int32_t>> out;
    for (QTextBlock b = e->document()->firstBlock(); b.isValid(); b = b.next()) {
        std::vector<int32_t> starts;
        // textStart() counts from the start of the block: a block broken after 10 and 20
        // characters gives 0, 10, 20. An empty block still has one line and gives a single 0.
        for (int i = 0; i < b.layout()->lineCount(); ++i) starts.push_back(b.layout()->lineAt(i).textStart());
        out.push_back(std::move(starts));
    }
    return out;
}

std::unique_ptr<Contender> MakePlainTextEditPeer() {
    return std::make_unique<PlainTextEditPeer>();
}

} // namespace bench
