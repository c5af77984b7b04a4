// TVelaMemoPrinter: prints the text of one control, or its selection, on the printer and feeds the
// print preview. The text is laid out again at printer resolution in a hidden buffer control, split
// into pages and columns (a paragraph that starts with a form feed starts the next column), and drawn
// line by line with explicit per-character advances, so the same routine draws a page on the printer
// at scale 1 and into the preview at any zoom.
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/rtl/Component.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vela {

class TVelaMemoPrinter;

using TvmPrintHFEvent =
    std::function<void(tk::TObject* Sender, bool Header, tk::TCanvas* Canvas, int32_t PageNo, float Zoom)>;
using TvmDrawLineEvent =
    std::function<void(tk::TCanvas* sCanvas, tk::TCanvas* bufCanvas, int32_t fl, int32_t ll, float sLeft,
                       float sTop, float LineSpace, float sZoom)>;

// The preview window is a Qt form: the Qt library installs the function that shows it modally for a
// printer (the form is the sender of OnPreview). Without one, Preview raises EPrinter.
using TvmPreviewRunner = std::function<void(TVelaMemoPrinter& Printer)>;
void SetPrintPreviewRunner(TvmPreviewRunner runner);

// The integer nearest to x, an exact half going to the even neighbour (the default rounding mode),
// held to the 32-bit range.
inline int32_t vmRound(double x) {
    const double r = std::nearbyint(x);
    if (r >= double(INT32_MAX)) return INT32_MAX;
    if (r <= double(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

class TVelaMemoPrinter : public tk::TComponent, public IvmsNotify {
public:
    explicit TVelaMemoPrinter(tk::TComponent* AOwner = nullptr);
    ~TVelaMemoPrinter() override;

    // ---- published properties ----
    TVelaMemo* MemoToPrint() const { return fVelaMemo; }
    // Another control discards the buffer control.
    void SetMemoToPrint(TVelaMemo* v);
    int32_t Columns() const { return fColumns; }
    // Values of 0 or less become 1.
    void SetColumns(int32_t v);
    float GutterWidth() const { return fGutterWidth; }
    void SetGutterWidth(float v);
    bool ForceBlackText() const { return fForceBlackText; }
    void SetForceBlackText(bool v);
    // Inches from the physical paper edges.
    float MarginLeft() const { return fLeftMargin; }
    void SetMarginLeft(float v);
    float MarginRight() const { return fRightMargin; }
    void SetMarginRight(float v);
    float MarginTop() const { return fTopMargin; }
    void SetMarginTop(float v);
    float MarginBottom() const { return fBottomMargin; }
    void SetMarginBottom(float v);
    bool LineNumbers() const { return fLineNumbers; }
    void SetLineNumbers(bool v) { fLineNumbers = v; }
    // Paragraph numbers take precedence over line numbers.
    bool ParagraphNumbers() const { return fParagraphNumbers; }
    void SetParagraphNumbers(bool v) { fParagraphNumbers = v; }
    // Above 0: inches; below 0: a multiple of the text's line height (-1.5 = one and a half lines).
    float LineSpacing() const { return fLineSpacing; }
    void SetLineSpacing(float v);
    // "{p}" stands for the page number, "{pp}" for the number of the last page.
    const UnicodeString& Header() const { return fHeader; }
    void SetHeader(const UnicodeString& v) { fHeader = v; }
    const UnicodeString& Footer() const { return fFooter; }
    void SetFooter(const UnicodeString& v) { fFooter = v; }
    // Header top from the paper's top edge; footer top upwards from the bottom edge; inches.
    float HeaderYPos() const { return fHeaderYPos; }
    void SetHeaderYPos(float v) { fHeaderYPos = v; }
    float FooterYPos() const { return fFooterYPos; }
    void SetFooterYPos(float v) { fFooterYPos = v; }
    TAlignment HeaderAlign() const { return fHeaderAlign; }
    void SetHeaderAlign(TAlignment v) { fHeaderAlign = v; }
    TAlignment FooterAlign() const { return fFooterAlign; }
    void SetFooterAlign(TAlignment v) { fFooterAlign = v; }
    // Owned fonts: assigning copies; a change refreshes an open preview.
    tk::TFont* HeaderFont() const { return fHeaderFont.get(); }
    void SetHeaderFont(const tk::TFont& f) { fHeaderFont->Assign(f); }
    tk::TFont* FooterFont() const { return fFooterFont.get(); }
    void SetFooterFont(const tk::TFont& f) { fFooterFont->Assign(f); }
    tk::TFont* NumbersFont() const { return fNumbersFont.get(); }
    void SetNumbersFont(const tk::TFont& f) { fNumbersFont->Assign(f); }
    bool NumbersFontFromMemo() const { return fNumbersFontFromMemo; }
    void SetNumbersFontFromMemo(bool v);
    // Points; 0 draws no rule.
    float HeaderLineWidth() const { return fHeaderLinewidth; }
    void SetHeaderLineWidth(float v) { fHeaderLinewidth = v; }
    float FooterLineWidth() const { return fFooterLineWidth; }
    void SetFooterLineWidth(float v) { fFooterLineWidth = v; }
    // Without dynamic attributes (no highlighting).
    bool PlainText() const { return fPlainText; }
    void SetPlainText(bool v);
    const UnicodeString& PreviewTitle() const { return fPreviewTitle; }
    void SetPreviewTitle(const UnicodeString& v) { fPreviewTitle = v; }
    // "{application}" means the application's title.
    const UnicodeString& PrintTitle() const { return fPrintTitle; }
    void SetPrintTitle(const UnicodeString& v) { fPrintTitle = v; }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool v);
    int32_t StartingLineNumber() const { return fStartingLineNumber; }
    void SetStartingLineNumber(int32_t v) { fStartingLineNumber = v; }
    int32_t StartingPageNumber() const { return fStartingPageNumber; }
    void SetStartingPageNumber(int32_t v) { fStartingPageNumber = v; }

    TvmPrintHFEvent OnDrawHeaderFooter;
    tk::TNotifyEvent OnFormatPrint, OnProgress, OnPreview, OnDrawPage;
    TvmDrawLineEvent OnDrawLine;

    // ---- read-only state ----
    int32_t PageCount() const { return fPageCount; }
    int32_t LinesPerPage() const { return fLinesPerPage; }
    TVelaMemo* BufferMemo() const { return fBufferMemo.get(); }
    // The page being printed, -1 when idle.
    int32_t CurrentPage() const { return fCurrentPage; }
    // Height of "A" in the control's font on the printer.
    int32_t LineHeight() const { return fLineHeight; }
    // Physical paper size, offsets of the printable area and the printable area, printer pixels.
    int32_t PageWidth() const { return fPageWidth; }
    int32_t PageHeight() const { return fPageHeight; }
    int32_t PageXStart() const { return fXStart; }
    int32_t PageYStart() const { return fYStart; }
    int32_t PrintWidth() const { return fXSize; }
    int32_t PrintHeight() const { return fYSize; }
    int32_t PrintStartPage() const { return fPrintStartPage; }
    int32_t XPPI() const { return fXPPI; }
    int32_t YPPI() const { return fYPPI; }
    // Print only the control's selection.
    bool Selection() const { return fSelection; }
    void SetSelection(bool v);
    // The column text width of the layout, printer pixels.
    int32_t ColumnWidth() const { return fColumnWidth; }
    // Pixels from one column's left edge to the next one's.
    int32_t ColumnStep() const;

    // ---- operations ----
    void Print();
    void PrintSelection();
    // By the dialog's range: all pages, the selection, or its pages FromPage..ToPage (1-based).
    void PrintFromDialog(tk::TPrintDialog& Dialog);
    // Zero-based, inclusive; pages past the last are skipped.
    void PrintRange(int32_t StartPage, int32_t StopPage);
    void Preview();
    void AbortPrint() { fPrintAborted = true; }
    bool PrintAborted() const { return fPrintAborted; }
    // Builds the buffer control and lays it out and paginates it where its inputs changed.
    void FormatPrint();
    // As FormatPrint, but copies and lays out only as much of the text as the pages up to Page need
    // (all of it for Page < 0); PageCount then counts the pages laid out so far. True once the whole
    // text is paginated. A preview shows its first page this way whatever the text's size.
    bool FormatPrintPages(int32_t Page);
    // Goes on copying and laying out the text for about Ms milliseconds; true once it is all paginated.
    bool FormatPrintMore(int32_t Ms);
    // The whole text is in the buffer control, laid out and paginated.
    bool FormatComplete() const;
    // The buffer line of a print line; INT32_MAX for an empty line inserted before a page break.
    int32_t PrintLineToMemoLine(int32_t Line) const;
    // Draws print lines fl..ll; bufCanvas is null on the printer and a canvas on the printer when
    // drawing elsewhere (preview), on which fonts are then measured.
    void DrawLinesSpecial(tk::TCanvas* sCanvas, tk::TCanvas* bufCanvas, int32_t fl, int32_t ll, float sLeft,
                          float sTop, float LineSpace, float sZoom);
    void DrawHeaderFooter(tk::TCanvas* sCanvas, tk::TCanvas* bufCanvas, int32_t PageNo, float sZoom,
                          bool UseOffsets, bool sHeader);
    // Draws page PageNo (header, footer, columns) on a canvas at zoom, the paper's top left corner at
    // the canvas origin; the preview's drawing.
    void DrawPage(tk::TCanvas* sCanvas, tk::TCanvas* bufCanvas, int32_t PageNo, float sZoom);
    // The line step in printer pixels used when printing (not rounded).
    double LineStep();
    // The text of a header or footer for a page (macros replaced).
    UnicodeString HeaderFooterText(const UnicodeString& Text, int32_t PageNo) const;

    // The preview window, while it is shown.
    tk::TObject* PreviewForm() const { return fPreviewForm; }
    void SetPreviewForm(tk::TObject* form) { fPreviewForm = form; }
    // Lays out again and shows the preview's current page (the preview sets this).
    std::function<void()> OnRefreshPreview, OnRepaintPreview;

    // IvmsNotify
    void Notify(tk::TComponent* Sender, TvmEvents Events) override;
    void Notification(tk::TComponent* c, tk::TOperation operation) override;

    // Pagination (only with a laid-out buffer).
    void CalcPageBoundaries();
    // The forced page breaks: for each, the buffer line it starts on, and the empty lines before it.
    const std::vector<int32_t>& PageBreaks() const { return fPageBreaks; }
    const std::vector<int32_t>& PageBreakLines() const { return fPageBreakLines; }

private:
    class TPrintWidths;
    static std::shared_ptr<TPrintWidths> NewJobWidths();
    // The advances read while a print job runs, kept from page to page (null outside a job).
    std::shared_ptr<TPrintWidths> fJobWidths;

    void DiscardBuffer();
    void BuildBuffer();
    // Copies up to MaxPars more source paragraphs to the end of the buffer control.
    void AppendToBuffer(int32_t MaxPars);
    bool BufferComplete() const;
    void LayoutBuffer();
    void RefreshPreview();
    void RepaintPreview();
    void LayoutStale() {
        fBufMemoFormatted = false;
        RefreshPreview();
    }
    void PaginationStale() {
        fPagesCalculated = false;
        RefreshPreview();
    }

    TVelaMemo* fVelaMemo = nullptr;
    float fLeftMargin = 0.75f, fRightMargin = 0.5f, fTopMargin = 0.75f, fBottomMargin = 0.75f;
    float fLineSpacing = -1.5f, fGutterWidth = 0.5f, fHeaderYPos = 0.4f, fFooterYPos = 0.4f;
    int32_t fColumns = 1;
    bool fForceBlackText = false;
    TAlignment fHeaderAlign = taLeftJustify, fFooterAlign = taLeftJustify;
    bool fPlainText = false, fWordWrap = true, fLineNumbers = false, fParagraphNumbers = false;
    int32_t fStartingPageNumber = 1, fStartingLineNumber = 1;
    UnicodeString fHeader, fFooter;
    std::unique_ptr<tk::TFont> fHeaderFont, fFooterFont, fNumbersFont;
    bool fNumbersFontFromMemo = true;
    float fHeaderLinewidth = 0, fFooterLineWidth = 0;
    UnicodeString fPreviewTitle = u"Print preview", fPrintTitle = u"{application}";
    int32_t fPrintStartPage = 0;
    int32_t fPageCount = 0, fCurrentPage = -1, fLinesPerPage = 0;

    bool fPrintAborted = false;
    // The buffer control's layout canvas, on the printer while a layout step runs.
    tk::TCanvas fLayoutCanvas;
    std::unique_ptr<TVelaMemo> fBufferMemo;
    tk::TObject* fPreviewForm = nullptr;
    bool fBufMemoFormatted = false, fSelection = false;
    int32_t fStartingParNumber = 0;
    // Buffer paragraphs that began with a form feed (the form feed removed); they belong to the buffer.
    std::vector<int32_t> fBreakPars;
    std::vector<int32_t> fPageBreaks, fPageBreakLines;
    int32_t fTotalPageBreakLines = 0;
    bool fPagesCalculated = false;
    int32_t fLineHeight = 0, fXSize = 0, fYSize = 0, fPageWidth = 0, fPageHeight = 0, fXStart = 0,
            fYStart = 0, fXPPI = 0, fYPPI = 0;
    int32_t fColumnWidth = 0;
    // The source selection the buffer was built from.
    int32_t fBuiltSelStart = -1, fBuiltSelStop = -1;
    // The source paragraphs the buffer copies, the next one not copied yet, and the offsets that cut
    // the first and last of them to the selection.
    int32_t fSrcFirstPar = 0, fSrcLastPar = -1, fSrcNextPar = 0;
    int32_t fSelStartOff = 0, fSelStopOff = -1, fSelStartDynNb = 0;
    // Buffer paragraphs laid out at the current page set-up.
    int32_t fLaidOutPars = 0;
};

// Registers TVelaMemoPrinter on the palette page "VelaMemo".
void RegisterPrinting();

} // namespace vela
