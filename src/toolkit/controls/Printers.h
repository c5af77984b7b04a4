// The printer: documents of pages drawn on a canvas over the page's device context, through the
// printer backend in use.
#pragma once

#include "VelaMemo/toolkit/graphics/Graphics.h"

#include <memory>
#include <vector>

namespace tk {

TK_DECLARE_EXCEPTION(EPrinter, Exception)

enum class TPrinterOrientation : uint8_t { poPortrait, poLandscape };
using enum TPrinterOrientation;

struct TPrintSettings {
    TPrinterOrientation Orientation = poPortrait;
    int Copies = 1;
    UnicodeString FileName; // print to this file instead of the device, when not empty
};

// One document being printed. StartPage answers the device context of a new page (valid until its
// EndPage); the caps of every page DC give the page metrics (LOGPIXELSX/Y, HORZRES/VERTRES of the
// printable area, PHYSICALWIDTH/HEIGHT and PHYSICALOFFSETX/Y).
class IPrintJob {
public:
    virtual ~IPrintJob() = default;
    virtual HDC StartPage() = 0;
    virtual void EndPage() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;
};

class IPrinterBackend {
public:
    virtual ~IPrinterBackend() = default;
    virtual std::vector<UnicodeString> Printers() = 0;
    virtual int DefaultPrinter() { return 0; }
    // A device context that measures and answers the caps of the printer's pages (drawing on it is
    // not printed).
    virtual std::unique_ptr<TDeviceContext> CreateInfoDC(int printer, const TPrintSettings& settings) = 0;
    virtual std::unique_ptr<IPrintJob> StartDoc(int printer, const TPrintSettings& settings,
                                                const UnicodeString& title) = 0;
};
void SetPrinterBackend(IPrinterBackend* backend);
IPrinterBackend* PrinterBackend();

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The backend's printer names.
    const std::vector<UnicodeString>& Printers();
    // The printer in use: -1 (or the backend's default) selects the default printer; an index out of
    // range raises EPrinter "Printer selected is not valid".
    int PrinterIndex();
    void SetPrinterIndex(int i);

    // Starts a document; raises EPrinter "Printing in progress" when one is open.
    void BeginDoc();
    // The following raise EPrinter "Printer is not currently printing" outside a document.
    void NewPage();
    void EndDoc();
    // Ends the document at once; the pages drawn are dropped by the backend.
    void Abort();
    bool Printing() const { return fPrinting; }
    bool Aborted() const { return fAborted; }
    const UnicodeString& Title() const { return fTitle; }
    void SetTitle(const UnicodeString& t) { fTitle = t; }

    // The canvas over Handle.
    TCanvas* Canvas();
    // The page's device context while printing, else an information context of the printer.
    HDC Handle();
    // Printable area in device pixels.
    int PageWidth();
    int PageHeight();
    // 1-based number of the page being drawn (0 outside a document).
    int PageNumber() const { return fPageNumber; }
    // Changing orientation, copies, file or printer is refused (EPrinter) while printing.
    TPrinterOrientation Orientation() const { return fSettings.Orientation; }
    void SetOrientation(TPrinterOrientation o);
    int Copies() const { return fSettings.Copies; }
    void SetCopies(int c);
    const UnicodeString& FileName() const { return fSettings.FileName; }
    void SetFileName(const UnicodeString& f);

private:
    void CheckPrinting(bool printing);
    // Ends the printing state (the canvas let go, the page count reset) and hands over the job.
    std::unique_ptr<IPrintJob> TakeJob(bool aborted);
    void DropInfoDC();
    IPrinterBackend& Backend();
    std::vector<UnicodeString> fPrinters;
    int fPrinterIndex = -1;
    TPrintSettings fSettings;
    UnicodeString fTitle;
    bool fPrinting = false, fAborted = false;
    int fPageNumber = 0;
    std::unique_ptr<IPrintJob> fJob;
    HDC fPageDC = nullptr;
    std::unique_ptr<TDeviceContext> fInfoDC;
    std::unique_ptr<TCanvas> fCanvas;
};
TPrinter& Printer();

} // namespace tk
