// System services through Qt: the event loop that serves the application queue, the system
// clipboard, printers (real ones and PDF files) and the URL opener.
#pragma once

#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/controls/Shell.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <QString>

#include <atomic>
#include <memory>

class QObject;
class QPrinter;
class QTimer;

namespace tk::qt {

// Serves the application queue (Synchronize, posted messages, timers) from Qt's event loop.
class TQtEventLoopHost : public IEventLoopHost {
public:
    TQtEventLoopHost();
    ~TQtEventLoopHost() override;
    void WakeUp() override;
    void TimersChanged() override;
    bool Run() override;

private:
    std::unique_ptr<QObject> fContext;
    QTimer* fTimer = nullptr;
    std::atomic<bool> fWakePending{false};
    void Serve();
};
TQtEventLoopHost& QtEventLoopHost();

// The MIME type a clipboard format travels under: text/plain for Unicode text, and
// application/x-vela-<name> for a registered name (others use application/x-vela-format-<id>).
QString ClipboardMimeType(UINT format);

// The system clipboard. Text goes there with bare line feeds as line ends (both kinds read back as
// line breaks). "HTML Format" is also offered as text/html (the HTML between the offsets of
// its header) and "Rich Text Format" as text/rtf; data that other programs put there under those
// types reads back as the registered formats.
class TQtClipboard : public IClipboardBackend {
public:
    void Write(const std::vector<TItem>& items) override;
    bool HasFormat(UINT format) override;
    std::optional<std::string> Read(UINT format) override;
};
TQtClipboard& QtClipboard();

// Printers as Qt knows them, and PDF files: a document with a FileName (or printed to the printer
// named "PDF") goes to that file.
class TQtPrinterBackend : public IPrinterBackend {
public:
    std::vector<UnicodeString> Printers() override;
    int DefaultPrinter() override;
    std::unique_ptr<TDeviceContext> CreateInfoDC(int printer, const TPrintSettings& settings) override;
    std::unique_ptr<IPrintJob> StartDoc(int printer, const TPrintSettings& settings,
                                        const UnicodeString& title) override;
};
TQtPrinterBackend& QtPrinterBackend();
// Sets a QPrinter up for a printer of the list and the settings.
void SetUpPrinter(QPrinter& printer, int index, const TPrintSettings& settings);

// Opens web and mail addresses and files with the desktop's handler.
class TQtUrlOpener : public IUrlOpener {
public:
    bool Open(const UnicodeString& url) override;
};
TQtUrlOpener& QtUrlOpener();

} // namespace tk::qt
