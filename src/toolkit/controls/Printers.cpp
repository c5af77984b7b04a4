/*
 * Runs one print document at a time on the installed backend and keeps a single canvas on the
 * right device context. BeginDoc obtains a job and its first page, NewPage swaps pages, and EndDoc
 * or Abort takes the job out through TakeJob. Outside a document, Handle creates an information
 * context on demand, which a new printer, orientation or backend discards. The canvas is detached
 * from a context before that context ends.
 */
#include "VelaMemo/toolkit/controls/Printers.h"

namespace tk {

namespace {
IPrinterBackend* gBackend = nullptr;
} // namespace

void SetPrinterBackend(IPrinterBackend* backend) {
    // A document still open and the information context belong to the old backend.
    if (Printer().Printing()) Printer().Abort();
    gBackend = backend;
    // Comes after the abort, since SetPrinterIndex throws while printing; an index into the old
    // backend's list means nothing in the new one.
    Printer().SetPrinterIndex(-1);
}
IPrinterBackend* PrinterBackend() {
    return gBackend;
}

TPrinter::TPrinter() : fCanvas(std::make_unique<TCanvas>()) {}

// A document still open at exit is dropped with its job (the backend may already be gone).
TPrinter::~TPrinter() {
    fCanvas->SetHandle(nullptr);
}

IPrinterBackend& TPrinter::Backend() {
    if (!gBackend) throw EPrinter(std::string_view("There is no default printer currently selected"));
    return *gBackend;
}

const std::vector<UnicodeString>& TPrinter::Printers() {
    fPrinters = gBackend ? gBackend->Printers() : std::vector<UnicodeString>();
    return fPrinters;
}

int TPrinter::PrinterIndex() {
    if (fPrinterIndex < 0) return gBackend ? gBackend->DefaultPrinter() : -1;
    return fPrinterIndex;
}

void TPrinter::SetPrinterIndex(int i) {
    if (fPrinting) throw EPrinter(std::string_view("Printing in progress"));
    if (i >= 0 && i >= static_cast<int>(Printers().size()))
        throw EPrinter(std::string_view("Printer selected is not valid"));
    fPrinterIndex = i < 0 ? -1 : i;
    DropInfoDC();
}

// While printing, the canvas sits on the page's context, so only outside a document must it let go
// before the information context is destroyed.
void TPrinter::DropInfoDC() {
    if (!fPrinting) fCanvas->SetHandle(nullptr);
    fInfoDC.reset();
}

void TPrinter::CheckPrinting(bool printing) {
    if (printing && !fPrinting) throw EPrinter(std::string_view("Printer is not currently printing"));
    if (!printing && fPrinting) throw EPrinter(std::string_view("Printing in progress"));
}

static void AttachCanvas(TCanvas& canvas, HDC dc) {
    canvas.SetHandle(dc);
    // Fonts are sized for the printer's resolution.
    if (dc) canvas.Font().SetPixelsPerInch(GetDeviceCaps(dc, LOGPIXELSY));
}

void TPrinter::BeginDoc() {
    CheckPrinting(false);
    fCanvas->SetHandle(nullptr);
    fJob = Backend().StartDoc(PrinterIndex(), fSettings, fTitle);
    // Set only once StartDoc has returned, so an exception from it leaves the printer idle.
    fPrinting = true;
    fAborted = false;
    fPageNumber = 1;
    try {
        fPageDC = fJob->StartPage();
    } catch (...) {
        // Without this rollback a failed first page would leave fPrinting true, and the next
        // BeginDoc would throw.
        fJob.reset();
        fPrinting = false;
        fPageNumber = 0;
        throw;
    }
    AttachCanvas(*fCanvas, fPageDC);
}

void TPrinter::NewPage() {
    CheckPrinting(true);
    // The old page's context is valid only until EndPage, so the canvas lets go first.
    fCanvas->SetHandle(nullptr);
    fJob->EndPage();
    fPageDC = fJob->StartPage();
    ++fPageNumber;
    AttachCanvas(*fCanvas, fPageDC);
}

// The printing state is reset before the caller finishes the job, so a new document can be started
// even if the job's own EndDoc or Abort throws.
std::unique_ptr<IPrintJob> TPrinter::TakeJob(bool aborted) {
    CheckPrinting(true);
    fCanvas->SetHandle(nullptr);
    fPageDC = nullptr;
    std::unique_ptr<IPrintJob> job = std::move(fJob);
    fPrinting = false;
    fAborted = aborted;
    fPageNumber = 0;
    return job;
}

void TPrinter::EndDoc() {
    std::unique_ptr<IPrintJob> job = TakeJob(false);
    job->EndPage();
    job->EndDoc();
}

void TPrinter::Abort() {
    TakeJob(true)->Abort();
}

HDC TPrinter::Handle() {
    if (fPrinting) return fPageDC;
    if (!fInfoDC) fInfoDC = Backend().CreateInfoDC(PrinterIndex(), fSettings);
    return fInfoDC.get();
}

TCanvas* TPrinter::Canvas() {
    HDC dc = Handle();
    // Reattaches only when the context changed, so repeated calls leave the font's resolution as
    // it is.
    if (fCanvas->HandleAllocated() ? fCanvas->Handle() != dc : true) AttachCanvas(*fCanvas, dc);
    return fCanvas.get();
}

int TPrinter::PageWidth() {
    return GetDeviceCaps(Handle(), HORZRES);
}
int TPrinter::PageHeight() {
    return GetDeviceCaps(Handle(), VERTRES);
}

void TPrinter::SetOrientation(TPrinterOrientation o) {
    CheckPrinting(false);
    if (o == fSettings.Orientation) return;
    fSettings.Orientation = o;
    DropInfoDC();
}

void TPrinter::SetCopies(int c) {
    CheckPrinting(false);
    fSettings.Copies = std::max(c, 1);
}

void TPrinter::SetFileName(const UnicodeString& f) {
    CheckPrinting(false);
    fSettings.FileName = f;
}

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}

} // namespace tk
