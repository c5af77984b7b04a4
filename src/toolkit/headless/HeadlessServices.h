// Headless system services: an in-memory clipboard, a printer that records its pages, dialogs that
// answer from a queue a test fills, and a URL opener that records its requests.
//
// Printers: "Headless Letter" (index 0, the default) and "Headless A4", both at 600 dots per inch.
// Physical page (portrait): Letter 5100 x 6600, A4 4961 x 7016 pixels; landscape swaps the sides. The
// printable area starts 100 pixels (1/6 inch) from the left and top paper edges
// (PHYSICALOFFSETX/Y = 100) and ends as far from the right and bottom ones, so HORZRES and VERTRES
// are the physical size less 200 (Letter 4900 x 6400). Page device contexts cover the printable area.
#pragma once

#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/controls/Shell.h"
#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace tk {

class THeadlessClipboard : public IClipboardBackend {
public:
    void Write(const std::vector<TItem>& items) override { fItems = items; }
    bool HasFormat(UINT format) override;
    std::optional<std::string> Read(UINT format) override;
    const std::vector<TItem>& Items() const { return fItems; }

private:
    std::vector<TItem> fItems;
};

// One printed page.
struct THeadlessPage {
    std::shared_ptr<THeadlessSurface> Surface; // pixels dropped (size 0) beyond the kept pages
    const std::vector<THeadlessTextDraw>& TextDraws() const { return Surface->TextDraws; }
    COLORREF Pixel(int x, int y) const { return Surface->Pixel(x, y); }
};

// One document: its pages, how it ended.
struct THeadlessDocument {
    UnicodeString Title;
    UnicodeString Printer;
    TPrintSettings Settings;
    std::vector<THeadlessPage> Pages;
    bool Ended = false;   // EndDoc
    bool Aborted = false; // Abort
};

struct THeadlessPaper {
    UnicodeString Name;
    int Width, Height; // portrait, pixels at 600 dpi
};

class THeadlessPrinter : public IPrinterBackend {
public:
    static constexpr int kDpi = 600;
    static constexpr int kOffset = 100;
    THeadlessPrinter();
    std::vector<UnicodeString> Printers() override;
    std::unique_ptr<TDeviceContext> CreateInfoDC(int printer, const TPrintSettings& settings) override;
    std::unique_ptr<IPrintJob> StartDoc(int printer, const TPrintSettings& settings,
                                        const UnicodeString& title) override;

    const std::vector<THeadlessDocument>& Documents() const { return fDocuments; }
    void Clear() { fDocuments.clear(); }
    // Pixels are kept for the last n pages of all documents (each Letter page takes 125 MB);
    // older pages keep their text draws only.
    void SetPagesWithPixels(int n) { fPagesWithPixels = n; }
    // The caps of a page: physical size, offsets, resolution.
    THeadlessDeviceCaps Caps(int printer, const TPrintSettings& settings) const;

private:
    friend class THeadlessPrintJob;
    THeadlessPage& NewPage(size_t document, int printer, const TPrintSettings& settings);
    std::vector<THeadlessPaper> fPapers;
    std::vector<THeadlessDocument> fDocuments;
    int fPagesWithPixels = 4;
};

// Dialogs answer from a queue: each call takes the front answer, which fills the dialog (for a
// dialog) and answers its result; with no answer queued a dialog is cancelled and a message box
// answers its default button. Every call is recorded.
struct THeadlessDialogCall {
    UnicodeString
        Kind; // "open", "save", "font", "color", "print", "printersetup", "find", "replace", "message"
    UnicodeString Text; // the dialog's title or the message
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons;
    bool Answered = false;
};

class THeadlessDialogs : public IDialogService {
public:
    // An answer gets the dialog (null for a message box) and answers the result: a modal result for
    // message boxes, non-zero for a confirmed dialog.
    using TAnswer = std::function<int(TCommonDialog* dialog)>;
    void Push(TAnswer answer) { fAnswers.push_back(std::move(answer)); }
    // Shorthands: a file chosen, a dialog cancelled, a message box button.
    void PushFileName(const UnicodeString& fileName);
    void PushCancel();
    void PushResult(int modalResult);
    const std::vector<THeadlessDialogCall>& Calls() const { return fCalls; }
    size_t Pending() const { return fAnswers.size(); }
    void Clear() {
        fAnswers.clear();
        fCalls.clear();
        fOpenFinds.clear();
    }
    // Find and replace dialogs on show.
    const std::vector<TFindDialog*>& OpenFinds() const { return fOpenFinds; }

    bool ExecuteOpen(TOpenDialog& dialog) override;
    bool ExecuteSave(TSaveDialog& dialog) override;
    bool ExecuteFont(TFontDialog& dialog) override;
    bool ExecuteColor(TColorDialog& dialog) override;
    bool ExecutePrint(TPrintDialog& dialog) override;
    bool ExecutePrinterSetup(TPrinterSetupDialog& dialog) override;
    void ShowFind(TFindDialog& dialog) override;
    void ShowReplace(TReplaceDialog& dialog) override;
    void CloseFind(TFindDialog& dialog) override;
    int MessageBox(const UnicodeString& msg, TMsgDlgType type, TMsgDlgButtons buttons) override;

private:
    // Records the call and answers it from the queue, or with fallback when the queue is empty.
    int Answer(const UnicodeString& kind, const UnicodeString& text, TCommonDialog* dialog, int fallback,
               TMsgDlgType type = mtCustom, TMsgDlgButtons buttons = {});
    // Lists a find or replace dialog as on show (once).
    void Opened(TFindDialog& dialog);
    std::deque<TAnswer> fAnswers;
    std::vector<THeadlessDialogCall> fCalls;
    std::vector<TFindDialog*> fOpenFinds;
};

class THeadlessUrlOpener : public IUrlOpener {
public:
    bool Open(const UnicodeString& url) override {
        fRequests.push_back(url);
        return fResult;
    }
    const std::vector<UnicodeString>& Requests() const { return fRequests; }
    void Clear() { fRequests.clear(); }
    // What Open answers (true by default).
    void SetResult(bool r) { fResult = r; }

private:
    std::vector<UnicodeString> fRequests;
    bool fResult = true;
};

} // namespace tk
