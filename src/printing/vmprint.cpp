// TVelaMemoPrinter: properties, the buffer control, layout, pagination and the print job. The drawing
// of lines, headers and footers is in vmprintDraw.cpp.
#include "VelaMemo/printing/vmprint.h"

#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace vela {

namespace {

// Turns a control's text, or its selection, into printed pages by way of a hidden copy laid out
// with the printer's metrics. FormatPrintPages drives the chain: BuildBuffer sets up an empty
// copy, AppendToBuffer fills it in chunks, and LayoutBuffer formats it and ends in
// CalcPageBoundaries, whose line and page counts PrintRange then uses. Each stage keeps its own
// state, so a change of content discards the buffer, a change of column width clears
// fBufMemoFormatted and a change of vertical measures clears fPagesCalculated. The next format
// call redoes just the stages that are stale.
TvmPreviewRunner& PreviewRunner() {
    static TvmPreviewRunner runner;
    return runner;
}

// Inches to printer pixels.
int32_t Px(float inches, int32_t ppi) {
    // Multiplies in double and rounds an exact half to the even neighbour: 0.5 inch at 203 ppi is
    // 101.5 and gives 102.
    return vmRound(double(inches) * ppi);
}

} // namespace

void SetPrintPreviewRunner(TvmPreviewRunner runner) {
    PreviewRunner() = std::move(runner);
}

TVelaMemoPrinter::TVelaMemoPrinter(tk::TComponent* AOwner)
    : tk::TComponent(AOwner), fHeaderFont(std::make_unique<tk::TFont>()),
      fFooterFont(std::make_unique<tk::TFont>()), fNumbersFont(std::make_unique<tk::TFont>()) {
    // Callers can reach these fonts through the getters, so the change handler is what tells an
    // open preview; no setter need be involved.
    for (tk::TFont* f : {fHeaderFont.get(), fFooterFont.get(), fNumbersFont.get()})
        f->OnChange = [this](tk::TObject*) { RefreshPreview(); };
}

TVelaMemoPrinter::~TVelaMemoPrinter() {
    // Must come while fVelaMemo is still set: it clears this printer from the control's notify
    // list, which would otherwise keep a dangling pointer.
    DiscardBuffer();
    if (fVelaMemo) fVelaMemo->RemoveFreeNotification(this);
}

// ---- setters ----

void TVelaMemoPrinter::SetMemoToPrint(TVelaMemo* v) {
    if (v == fVelaMemo) return;
    // Runs before the pointer changes, because it unregisters from the old control's notify list.
    DiscardBuffer();
    if (fVelaMemo) fVelaMemo->RemoveFreeNotification(this);
    fVelaMemo = v;
    if (v) v->FreeNotification(this);
    RefreshPreview();
}

void TVelaMemoPrinter::SetColumns(int32_t v) {
    // The column count is a divisor in the layout and the page count, so it must stay at 1 or
    // more.
    v = std::max(v, 1);
    if (v == fColumns) return;
    fColumns = v;
    LayoutStale();
}

void TVelaMemoPrinter::SetGutterWidth(float v) {
    if (v == fGutterWidth) return;
    fGutterWidth = v;
    // The layout multiplies the gutter by the number of columns minus one, so with one column the
    // width is unaffected.
    if (fColumns > 1) LayoutStale();
}

void TVelaMemoPrinter::SetForceBlackText(bool v) {
    if (v == fForceBlackText) return;
    fForceBlackText = v;
    // Asks for a repaint only; layout and pagination stay valid.
    RepaintPreview();
}

void TVelaMemoPrinter::SetMarginLeft(float v) {
    if (v == fLeftMargin) return;
    fLeftMargin = v;
    LayoutStale();
}

void TVelaMemoPrinter::SetMarginRight(float v) {
    if (v == fRightMargin) return;
    fRightMargin = v;
    LayoutStale();
}

void TVelaMemoPrinter::SetMarginTop(float v) {
    if (v == fTopMargin) return;
    fTopMargin = v;
    // The vertical margins change how many lines fit on a page but not where lines wrap, so the
    // layout is kept.
    PaginationStale();
}

void TVelaMemoPrinter::SetMarginBottom(float v) {
    if (v == fBottomMargin) return;
    fBottomMargin = v;
    PaginationStale();
}

void TVelaMemoPrinter::SetLineSpacing(float v) {
    if (v == fLineSpacing) return;
    fLineSpacing = v;
    PaginationStale();
}

void TVelaMemoPrinter::SetNumbersFontFromMemo(bool v) {
    if (v == fNumbersFontFromMemo) return;
    fNumbersFontFromMemo = v;
    RefreshPreview();
}

void TVelaMemoPrinter::SetPlainText(bool v) {
    if (v == fPlainText) return;
    fPlainText = v;
    // The flag decides whether AppendToBuffer copies dynamic attributes, so a buffer filled under
    // the old value cannot be reused.
    DiscardBuffer();
    RefreshPreview();
}

void TVelaMemoPrinter::SetWordWrap(bool v) {
    if (v == fWordWrap) return;
    fWordWrap = v;
    // BuildBuffer passes the flag on only when it creates a buffer, so an existing one is told
    // here; its text stays and is laid out again.
    if (fBufferMemo) fBufferMemo->SetWordWrap(v);
    LayoutStale();
}

void TVelaMemoPrinter::SetSelection(bool v) {
    if (v == fSelection) return;
    fSelection = v;
    // The buffer holds just the paragraphs of the range it was built for, so it has to be rebuilt.
    DiscardBuffer();
}

void TVelaMemoPrinter::RefreshPreview() {
    if (fPreviewForm && OnRefreshPreview) OnRefreshPreview();
}

void TVelaMemoPrinter::RepaintPreview() {
    if (fPreviewForm && OnRepaintPreview) OnRepaintPreview();
}

// ---- notifications ----

void TVelaMemoPrinter::Notify(tk::TComponent* Sender, TvmEvents Events) {
    if (Sender != fVelaMemo) return;
    // A changed text makes the copy stale in any case, a moved selection only when the copy was
    // cut to the selection.
    if (Events.Contains(vmeChange) || (Events.Contains(vmeSelMove) && fSelection)) DiscardBuffer();
}

void TVelaMemoPrinter::Notification(tk::TComponent* c, tk::TOperation operation) {
    tk::TComponent::Notification(c, operation);
    if (operation == tk::opRemove && c == fVelaMemo) {
        // The control is going away: leave its notify list first, then drop the pointer.
        DiscardBuffer();
        fVelaMemo = nullptr;
    }
}

void TVelaMemoPrinter::DiscardBuffer() {
    fPageCount = 0;
    if (!fBufferMemo) return;
    fBufMemoFormatted = false;
    fPagesCalculated = false;
    // Slots are nulled, not erased, so the list keeps its size and its other entries stay in place
    // even when this runs from within Notify. BuildBuffer fills such holes again.
    if (fVelaMemo)
        for (IvmsNotify*& slot : fVelaMemo->NotifyList())
            if (slot == this) slot = nullptr;
    fBufferMemo.reset();
    fBreakPars.clear();
}

// ---- the buffer control ----

void TVelaMemoPrinter::BuildBuffer() {
    // Takes over settings and the source range but no text; AppendToBuffer copies the paragraphs.
    auto buf = std::make_unique<TVelaMemo>(nullptr);
    buf->SetUpdateMode(umOnNeed);
    buf->SetVisible(false);
    buf->SetScrollBars(tk::ssNone);
    buf->SetStripStrayCtrlCodes(false);
    // The page margins are already taken off the column width in LayoutBuffer, so the control adds
    // none of its own.
    buf->SetLeftMargin(0);
    buf->SetRightMargin(0);
    buf->SetWordWrap(fWordWrap);
    fStartingParNumber = 0;
    fBreakPars.clear();
    fSrcFirstPar = 0;
    // A last paragraph before the next one means an empty range: without a source control
    // BufferComplete is true at once and nothing is appended.
    fSrcLastPar = -1;
    fSrcNextPar = 0;
    fLaidOutPars = 0;
    TVelaMemo* src = fVelaMemo;
    if (!src) {
        fBufferMemo = std::move(buf);
        return;
    }
    buf->SetAlignment(src->Alignment());
    buf->SetAltFont(*src->AltFontPtr());
    buf->SetDelimiters(src->Delimiters());
    buf->SetJustified(src->Justified());
    // The font is copied because LayoutBuffer switches the buffer's font to the printer's
    // resolution.
    buf->Font()->Assign(*src->Font());
    buf->SetTabStops(src->TabStops());
    buf->SetStaticFormat(src->StaticFormat());
    buf->SetHighlightColor(src->HighlightColor());
    buf->SetHighlightBackgnd(src->HighlightBackgnd());
    // The buffer only ever grows at its end; it keeps no undo of that.
    buf->SetUndoMaxLevel(0);

    TParagraphsList& pars = *src->IParList();
    fSrcFirstPar = 0;
    fSrcLastPar = pars.Count() - 1;
    fSelStartOff = 0;
    // -1 means no cut at the end; AppendToBuffer then takes the last paragraph to its full length.
    fSelStopOff = -1;
    fSelStartDynNb = 0;
    if (fSelection) {
        TVelaNavigator* a = src->SelStartNav();
        TVelaNavigator* b = src->SelStopNav();
        fSrcFirstPar = a->ParNumber();
        fSrcLastPar = b->ParNumber();
        fSelStartOff = a->ParOffset();
        fSelStopOff = b->ParOffset();
        fSelStartDynNb = a->DynNb();
        // Remembered so that FormatPrintPages can notice a selection that moved without a
        // notification.
        fBuiltSelStart = a->Pos();
        fBuiltSelStop = b->Pos();
    }
    fSrcNextPar = fSrcFirstPar;
    fStartingParNumber = fSrcFirstPar;
    fBufferMemo = std::move(buf);
    auto& list = src->NotifyList();
    // Registers this printer once, in a free slot if there is one, so repeated building does not
    // make the list grow.
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        auto hole = std::find(list.begin(), list.end(), nullptr);
        if (hole != list.end())
            *hole = this;
        else
            list.push_back(this);
    }
}

// Works in two passes: it first collects text and shifted attributes from the source, then inserts
// the text in one piece and gives the attributes to the new paragraphs by index.
void TVelaMemoPrinter::AppendToBuffer(int32_t MaxPars) {
    TVelaMemo* src = fVelaMemo;
    if (!src || !fBufferMemo || fSrcNextPar > fSrcLastPar) return;
    const int32_t firstPar = fSrcNextPar;
    // Added in 64 bits because MaxPars may be INT32_MAX. With firstPar 256 and MaxPars 512 the
    // chunk ends at paragraph 767, or earlier at fSrcLastPar.
    const int32_t lastPar =
        int32_t(std::min<int64_t>(fSrcLastPar, int64_t(firstPar) + std::max(MaxPars, 1) - 1));
    TVelaMemo& buf = *fBufferMemo;

    // The text of the copied paragraphs, and for each its attributes shifted to its new start.
    struct TParCopy {
        TDynInfoArray dyn;
        DynInfoRec startAttr;
        bool hasStart;
        int32_t fg, bg;
    };
    std::vector<TParCopy> copies;
    UnicodeString text;
    const TvmUpdateMode oldMode = src->UpdateMode();
    // The source's own mode is put back on both the normal and the throwing path.
    src->SetUpdateMode(umImmediate);
    try {
        TParagraphsList& pars = *src->IParList();
        // Make the attributes of the copied paragraphs complete before they are copied.
        if (!fPlainText) src->DoDynParse(firstPar, lastPar, false);
        // The text grows once to its full length.
        size_t length = 0;
        // The 2 is for the line break; a selection can only make the text shorter than this.
        for (int32_t p = firstPar; p <= lastPar; ++p) length += size_t(GetParLength(*pars.Par(p))) + 2;
        text.reserve(length);
        copies.reserve(size_t(lastPar - firstPar + 1));
        for (int32_t p = firstPar; p <= lastPar; ++p) {
            ParInfo& par = *pars.Par(p);
            const int32_t len = GetParLength(par);
            const char16_t* t = par.ParText ? par.ParText : u"";
            int32_t from = p == fSrcFirstPar ? std::clamp(fSelStartOff, 0, len) : 0;
            // Both cuts can fall in the same paragraph, so the end is held between the start and
            // the length: offsets 3 and 8 in a paragraph of 5 characters give 3 to 5.
            int32_t to = (p == fSrcLastPar && fSelStopOff >= 0) ? std::clamp(fSelStopOff, from, len) : len;
            TParCopy c{{}, DefaultDynInfo, false, vmsGetParForegnd(par), vmsGetParBackgnd(par)};
            if (!fPlainText) {
                const TDynInfoArray& dyn = GetDynArray(par);
                size_t first = 0;
                if (p == fSrcFirstPar && fSelection) {
                    // Attributes before the selection start are not copied, but the last of them
                    // still governs its first character. With fSelStartDynNb 2, dyn[1] becomes the
                    // start attribute and copying begins at dyn[2].
                    first = std::min<size_t>(size_t(std::max(fSelStartDynNb, 0)), dyn.size());
                    if (first > 0) {
                        c.startAttr = dyn[first - 1];
                        c.hasStart = true;
                    }
                }
                if (!c.hasStart) {
                    // Compared by address: the shared default record means there is no start
                    // attribute to carry over.
                    const DynInfoRec* s = GetStartDynAttrib(par);
                    if (s && s != &DefaultDynInfo) c.startAttr = *s, c.hasStart = true;
                }
                for (size_t i = first; i < dyn.size(); ++i) {
                    DynInfoRec r = dyn[i];
                    const int32_t o = r.DynOffset;
                    // Stopping here relies on the array being ordered by offset. An attribute
                    // exactly at the end is still copied.
                    if (o > to) break;
                    // Offsets count from the start of the copied text: with a cut at 3, an
                    // attribute at 7 moves to 4.
                    r.DynOffset = o - from;
                    c.dyn.push_back(r);
                }
            }
            // A paragraph that begins with a form feed starts a new column; the form feed is not printed.
            if (from < to && t[from] == u'\f') {
                // Stored as a buffer paragraph number, which stays valid when line numbers change
                // with a new layout.
                fBreakPars.push_back(p - fSrcFirstPar);
                ++from;
                for (DynInfoRec& r : c.dyn) {
                    const int32_t o = r.DynOffset;
                    // Removing the form feed moves everything one character left; an attribute
                    // that stood before it stays at 0.
                    r.DynOffset = std::max(0, o - 1);
                }
            }
            // Separates paragraphs within this chunk only; the break before the chunk is added
            // where it is appended.
            if (p > firstPar) text += u"\r\n";
            text.append(t + from, size_t(to - from));
            copies.push_back(std::move(c));
        }
    } catch (...) {
        src->SetUpdateMode(oldMode);
        throw;
    }
    src->SetUpdateMode(oldMode);

    TParagraphsList& bp = *buf.IParList();
    // The buffer paragraph that receives the first copy; 0 means the buffer has no text yet.
    const int32_t base = firstPar - fSrcFirstPar;
    // Whatever the buffer lays out while the text goes in is measured on the printer too.
    fLayoutCanvas.SetHandle(tk::Printer().Handle());
    struct TRelease {
        tk::TCanvas& c;
        // Takes the printer handle off the canvas on every way out, exceptions included.
        ~TRelease() { c.SetHandle(nullptr); }
    } release{fLayoutCanvas};
    if (base == 0) {
        buf.SetTextBuf(text.c_str());
    } else {
        // Appended after the last buffer paragraph, which keeps its attributes.
        buf.SetSelStart(buf.CharCount());
        buf.SetSelTextBuf((u"\r\n" + text).c_str());
    }
    // Also bounded by the buffer's own count, in case the inserted text yields fewer paragraphs
    // than were copied.
    for (int32_t i = 0; i < int32_t(copies.size()) && base + i < bp.Count(); ++i) {
        ParInfo& par = *bp.Par(base + i);
        TParCopy& c = copies[size_t(i)];
        if (!c.dyn.empty()) SetParDyns(par, c.dyn);
        if (c.hasStart) SetStartDynAttrib(par, &c.startAttr, true);
        if (c.fg != -1) vmsSetParForegnd(par, c.fg);
        if (c.bg != -1) vmsSetParBackgnd(par, c.bg);
        // Both marks go on every copied paragraph, including plain text, for which no dynamic
        // attributes were collected.
        par.ParState.Include(vmpSSDone);
        par.ParState.Include(vmpKeywDone);
    }
    fSrcNextPar = lastPar + 1;
}

bool TVelaMemoPrinter::BufferComplete() const {
    return fBufferMemo && fSrcNextPar > fSrcLastPar;
}

// Does the least that is needed: only pagination if the layout is current, only the tail if
// paragraphs were appended, everything if the set-up or the paper size in pixels changed.
void TVelaMemoPrinter::LayoutBuffer() {
    tk::TPrinter& printer = tk::Printer();
    tk::HDC dc = printer.Handle();
    if (!dc) throw tk::EPrinter(std::string_view("Printer is not available"));
    const int32_t pw = tk::GetDeviceCaps(dc, tk::PHYSICALWIDTH),
                  ph = tk::GetDeviceCaps(dc, tk::PHYSICALHEIGHT);
    TParagraphsList& bp = *fBufferMemo->IParList();
    const bool current = fBufMemoFormatted && pw == fPageWidth && ph == fPageHeight;
    if (current && fLaidOutPars >= bp.Count()) {
        if (!fPagesCalculated) CalcPageBoundaries();
        return;
    }
    // The layout canvas lives as long as the buffer may still grow, so that every part of the text is
    // measured on the printer.
    fLayoutCanvas.SetHandle(dc);
    try {
        if (!current) {
            // Called before fonts and widths are read, so what the handler changes in the buffer
            // takes part in this layout.
            if (OnFormatPrint) OnFormatPrint(fBufferMemo.get());
            fPageWidth = pw;
            fPageHeight = ph;
            fXStart = tk::GetDeviceCaps(dc, tk::PHYSICALOFFSETX);
            fYStart = tk::GetDeviceCaps(dc, tk::PHYSICALOFFSETY);
            fXSize = tk::GetDeviceCaps(dc, tk::HORZRES);
            fYSize = tk::GetDeviceCaps(dc, tk::VERTRES);
            fXPPI = std::max(1, tk::GetDeviceCaps(dc, tk::LOGPIXELSX));
            fYPPI = std::max(1, tk::GetDeviceCaps(dc, tk::LOGPIXELSY));

            tk::TFont font(*fBufferMemo->Font());
            font.SetPixelsPerInch(fYPPI);
            font.SetSize(fBufferMemo->Font()->Size());
            fBufferMemo->Font()->SetPixelsPerInch(fYPPI);
            fBufferMemo->Font()->SetSize(font.Size());
            fBufferMemo->AltFontPtr()->SetPixelsPerInch(fYPPI);
            fBufferMemo->AltFontPtr()->SetSize(fBufferMemo->AltFontPtr()->Size());
            fLayoutCanvas.SetFont(*fBufferMemo->Font());
            // The base for a negative line spacing, which is a multiple of this height.
            fLineHeight = fLayoutCanvas.TextHeight(u"A");
            fBufferMemo->OnProgress = OnFormatPrint;

            // A margin wider than the paper leaves a column of one pixel rather than none.
            const int64_t w = (int64_t(fPageWidth) - Px(fLeftMargin, fXPPI) - Px(fRightMargin, fXPPI) -
                               int64_t(Px(fGutterWidth, fXPPI)) * (fColumns - 1)) /
                              fColumns;
            // Paper 5100 pixels wide at 600 ppi with margins of 0.75 and 0.5 inch, a 0.5 inch
            // gutter and two columns: (5100 - 450 - 300 - 300) / 2 = 2025.
            fColumnWidth = int32_t(std::clamp<int64_t>(w, 1, INT32_MAX));
            // FormatText lays the whole buffer out; only what it left (a buffer still locked) is laid
            // out after it.
            fBufferMemo->FormatText(&fLayoutCanvas, fColumnWidth);
            fBufferMemo->FormatNow(0, bp.Count() - 1, false, false);
        } else {
            // Paragraphs appended since the last layout; the one they were appended to is laid out again.
            fLayoutCanvas.SetFont(*fBufferMemo->Font());
            fBufferMemo->FormatNow(std::max(fLaidOutPars - 1, 0), bp.Count() - 1, true, false);
        }
    } catch (...) {
        fLayoutCanvas.SetHandle(nullptr);
        throw;
    }
    fLayoutCanvas.SetHandle(nullptr);
    fLaidOutPars = bp.Count();

    fBufMemoFormatted = true;
    fPagesCalculated = false;
    // Rebuilt from fBreakPars after every layout, since the line a paragraph starts on depends on
    // the wrapping before it.
    fPageBreaks.clear();
    fPageBreakLines.clear();
    for (int32_t p : fBreakPars)
        if (p < bp.Count()) fPageBreaks.push_back(int32_t{bp.Par(p)->StartLine});
    CalcPageBoundaries();
}

void TVelaMemoPrinter::FormatPrint() {
    FormatPrintPages(-1);
}

bool TVelaMemoPrinter::FormatPrintPages(int32_t Page) {
    // A selection moved without telling its listeners still gets a buffer of its own.
    if (fBufferMemo && fSelection && fVelaMemo &&
        (fVelaMemo->SelStartNav()->Pos() != fBuiltSelStart ||
         fVelaMemo->SelStopNav()->Pos() != fBuiltSelStop))
        DiscardBuffer();
    if (!fBufferMemo) {
        BuildBuffer();
        fBufMemoFormatted = false;
    }
    if (Page < 0) {
        AppendToBuffer(INT32_MAX);
        LayoutBuffer();
        return true;
    }
    // Grow the buffer in doubling steps until a line after page Page exists, so that the pages up to it
    // are final.
    int32_t chunk = 256;
    for (;;) {
        // With a new buffer the first pass lays out an empty text, which already yields the
        // fLinesPerPage used in the next line.
        LayoutBuffer();
        // Counted in print lines, fillers included. For page 0 with two columns of 40 lines this
        // is 80, so growing stops once there are at least 81.
        const int64_t need = (int64_t(Page) + 1) * fColumns * std::max(fLinesPerPage, 1);
        if (BufferComplete() ||
            int64_t(fBufferMemo->IParList()->fTrueLineCount) + fTotalPageBreakLines > need)
            break;
        AppendToBuffer(chunk);
        chunk = int32_t(std::min<int64_t>(int64_t(chunk) * 2, 1 << 20));
    }
    return FormatComplete();
}

bool TVelaMemoPrinter::FormatPrintMore(int32_t Ms) {
    if (!fBufferMemo || !fBufMemoFormatted) FormatPrintPages(0);
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::milliseconds(std::max(Ms, 1));
    // The time is checked between chunks, so a call can overrun its budget by the chunk in
    // progress.
    while (!BufferComplete() && std::chrono::steady_clock::now() - start < budget) {
        AppendToBuffer(2048);
        LayoutBuffer();
    }
    // Also serves the case where the loop did not run but a setter made layout or pagination
    // stale; otherwise it returns early.
    LayoutBuffer();
    return FormatComplete();
}

bool TVelaMemoPrinter::FormatComplete() const {
    // Appending leaves fBufMemoFormatted set, so the paragraph count is compared as well to detect
    // an unformatted tail.
    return BufferComplete() && fBufMemoFormatted && fLaidOutPars >= fBufferMemo->IParList()->Count() &&
           fPagesCalculated;
}

// ---- pagination ----

void TVelaMemoPrinter::CalcPageBoundaries() {
    if (!fBufferMemo || !fBufMemoFormatted) return;
    // A spacing of -1.5 at line height 100 gives 150 pixels, as does 0.25 inch at 600 ppi. A
    // result of 0 becomes 1, since it is a divisor below.
    int32_t s = fLineSpacing < 0 ? vmRound(double(fLineHeight) * -fLineSpacing) : Px(fLineSpacing, fYPPI);
    if (s <= 0) s = 1;
    const double room = double(fPageHeight) - (double(fTopMargin) + fBottomMargin) * fYPPI;
    // Paper 6600 pixels high at 600 ppi with 0.75 inch margins leaves 5700, or 38 lines of 150. At
    // least one line remains even if the margins use up the paper.
    fLinesPerPage = int32_t(std::clamp(std::trunc(room / s), 1.0, double(INT32_MAX / 4)));
    fPageBreakLines.clear();
    int64_t t = 0;
    for (int32_t line : fPageBreaks) {
        const int32_t filler = fLinesPerPage - int32_t((line + t) % fLinesPerPage);
        fPageBreakLines.push_back(filler);
        t += filler;
    }
    fTotalPageBreakLines = int32_t(std::min<int64_t>(t, INT32_MAX));
    const int64_t lines = int64_t(fBufferMemo->IParList()->fTrueLineCount) + t;
    // 100 lines at 40 per column in two columns give 100 / 40 / 2 + 1 = 2 pages; an empty text
    // counts as one.
    fPageCount = int32_t(std::min<int64_t>(lines / fLinesPerPage / fColumns + 1, INT32_MAX));
    fPagesCalculated = true;
}

int32_t TVelaMemoPrinter::PrintLineToMemoLine(int32_t Line) const {
    int64_t L = Line;
    for (size_t i = 0; i < fPageBreaks.size() && i < fPageBreakLines.size(); ++i) {
        const int32_t at = fPageBreaks[i];
        if (L < at) break;
        L -= fPageBreakLines[i];
        if (L < at) return INT32_MAX;
    }
    return int32_t(L);
}

int32_t TVelaMemoPrinter::ColumnStep() const {
    // One extra gutter is added so that each column carries its own: (5100 - 450 - 300 + 300) / 2
    // = 2325, which is a column of 2025 plus a gutter of 300.
    const int64_t c =
        (int64_t(fPageWidth) - Px(fLeftMargin, fXPPI) - Px(fRightMargin, fXPPI) + Px(fGutterWidth, fXPPI)) /
        std::max(fColumns, 1);
    return int32_t(std::clamp<int64_t>(c, 1, INT32_MAX));
}

double TVelaMemoPrinter::LineStep() {
    double d;
    if (fLineSpacing < 0) {
        tk::TCanvas canvas;
        canvas.SetHandle(tk::Printer().Handle());
        canvas.SetFont(*fBufferMemo->Font());
        d = -double(canvas.TextHeight(u"A")) * fLineSpacing;
        canvas.SetHandle(nullptr);
    } else {
        d = double(fLineSpacing) * fYPPI;
    }
    return d == 0 ? 1 : d;
}

// ---- printing ----

void TVelaMemoPrinter::Print() {
    // Needed here for fPageCount; the second format call inside PrintRange then finds everything
    // current.
    FormatPrint();
    PrintRange(0, fPageCount - 1);
}

void TVelaMemoPrinter::PrintSelection() {
    // The flag stays set afterwards, so a later Print is also limited to the selection until
    // SetSelection(false).
    SetSelection(true);
    Print();
}

void TVelaMemoPrinter::PrintFromDialog(tk::TPrintDialog& Dialog) {
    switch (Dialog.PrintRange()) {
    case tk::prAllPages:
        SetSelection(false);
        Print();
        break;
    case tk::prSelection:
        SetSelection(true);
        Print();
        break;
    case tk::prPageNums:
        SetSelection(false);
        // The dialog counts pages from 1, PrintRange from 0.
        PrintRange(Dialog.FromPage() - 1, Dialog.ToPage() - 1);
        break;
    }
}

void TVelaMemoPrinter::PrintRange(int32_t StartPage, int32_t StopPage) {
    // An abort of an earlier job must not stop this one.
    fPrintAborted = false;
    FormatPrint();
    tk::TPrinter& printer = tk::Printer();
    printer.SetTitle(fPrintTitle == u"{application}" ? tk::Application().Title() : fPrintTitle);
    fPrintStartPage = StartPage;
    // Opened only after formatting, so a failure in the layout leaves no document open.
    printer.BeginDoc();
    // The pages of one job measure the same fonts on the same printer.
    fJobWidths = NewJobWidths();
    struct TForgetWidths {
        TVelaMemoPrinter& p;
        // Dropped at the end of the job on every path, since another job may use other fonts or
        // another printer.
        ~TForgetWidths() { p.fJobWidths.reset(); }
    } forgetWidths{*this};
    auto finish = [&] {
        // The job ends idle also when the file cannot be completed.
        struct TIdle {
            TVelaMemoPrinter& p;
            ~TIdle() { p.fCurrentPage = -1; }
        } idle{*this};
        if (printer.Printing()) printer.EndDoc();
        // Set before the callback, so the handler sees -1 and can tell that the job is over.
        fCurrentPage = -1;
        if (OnProgress) OnProgress(this);
    };
    try {
        const double d = LineStep();
        // Margins count from the paper edge but the canvas starts at the printable area: 450
        // pixels with an offset of 100 gives 350.
        const int32_t top = Px(fTopMargin, fYPPI) - fYStart;
        const int32_t c = ColumnStep();
        bool first = true;
        for (int32_t p = StartPage; p <= StopPage; ++p) {
            fCurrentPage = p;
            if (OnProgress) OnProgress(this);
            // Tested right after OnProgress, so a handler that calls AbortPrint stops the job
            // before this page begins. The document is then ended by finish with the pages drawn
            // so far.
            if (fPrintAborted) break;
            if (p < 0 || p >= fPageCount) continue;
            const int32_t left = Px(fLeftMargin, fXPPI) - fXStart;
            // BeginDoc has already started the first page; skipped page numbers do not eject a
            // sheet.
            if (!first) printer.NewPage();
            first = false;
            tk::TCanvas* canvas = printer.Canvas();
            DrawHeaderFooter(canvas, nullptr, p, 1, true, true);
            DrawHeaderFooter(canvas, nullptr, p, 1, true, false);
            for (int32_t j = 0; j < fColumns; ++j) {
                // Columns are numbered through all pages: page 1, column 1 of two with 40 lines
                // each starts at (1 * 2 + 1) * 40 = 120 and ends at 159.
                const int64_t f = (int64_t(p) * fColumns + j) * fLinesPerPage;
                if (f > INT32_MAX) break;
                const int32_t last = int32_t(std::min<int64_t>(f + fLinesPerPage - 1, INT32_MAX));
                DrawLinesSpecial(canvas, nullptr, int32_t(f), last, float(left + int64_t(j) * c), float(top),
                                 float(d), 1.0f);
            }
            if (OnDrawPage) OnDrawPage(this);
        }
    } catch (...) {
        // A failure while aborting is swallowed so that the caller gets the original exception.
        try {
            if (printer.Printing()) printer.Abort();
        } catch (...) {
        }
        fCurrentPage = -1;
        if (OnProgress) OnProgress(this);
        throw;
    }
    finish();
}

void TVelaMemoPrinter::Preview() {
    if (!tk::Printer().Handle()) throw tk::EPrinter(std::string_view("Printer is not available"));
    if (!PreviewRunner()) throw tk::EPrinter(std::string_view("Print preview is not available"));
    // Clears the form pointer also when the runner throws, after which the refresh and repaint
    // requests do nothing.
    struct TForget {
        TVelaMemoPrinter& p;
        ~TForget() { p.fPreviewForm = nullptr; }
    } forget{*this};
    PreviewRunner()(*this);
}

void RegisterPrinting() {
    tk::RegisterComponents(u"VelaMemo", {tk::ClassOf<TVelaMemoPrinter>()});
}

} // namespace vela
