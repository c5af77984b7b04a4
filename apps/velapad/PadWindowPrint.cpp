// Printing a document: the print dialog, the print preview and PDF files, all through the library's
// printer, which lays the text out again at the printer's resolution.
#include "PadWindow.h"

#include "VelaMemo/printing/vmprint.h"
#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include <exception>

namespace velapad {

namespace {

// A printer for one document: its name at the top of every page, its line numbers beside the text.
void SetUpPrinter(vela::TVelaMemoPrinter& printer, TPadDocument& d) {
    printer.SetMemoToPrint(&d.Memo());
    printer.SetPrintTitle(tk::qt::FromQString(d.DisplayName()));
    printer.SetPreviewTitle(tk::qt::FromQString(d.DisplayName()));
    printer.SetHeader(tk::qt::FromQString(d.DisplayName()));
    printer.SetLineNumbers(true);
}

// Runs one printer job and reports its failure by message; answers whether it ran through.
template <class F> bool PrintJob(TPadDocument& d, IPrompts& prompts, const QString& what, F&& job) {
    vela::TVelaMemoPrinter printer(nullptr);
    SetUpPrinter(printer, d);
    try {
        job(printer);
    } catch (const std::exception& e) {
        printer.SetMemoToPrint(nullptr);
        prompts.Tell(
            QStringLiteral("Cannot %1 “%2”: %3").arg(what, d.DisplayName(), QString::fromUtf8(e.what())));
        return false;
    }
    printer.SetMemoToPrint(nullptr);
    return true;
}

} // namespace

void TPadWindow::PrintPreview() {
    if (TPadDocument* d = Current(); d && WholeTextIn(*d))
        PrintJob(*d, *fPrompts, QStringLiteral("preview"), [](vela::TVelaMemoPrinter& p) { p.Preview(); });
}

bool TPadWindow::Print() {
    TPadDocument* d = Current();
    if (!d || !WholeTextIn(*d)) return false;
    return PrintJob(*d, *fPrompts, QStringLiteral("print"), [](vela::TVelaMemoPrinter& p) {
        tk::TPrintDialog dialog(nullptr);
        if (dialog.Execute()) p.PrintFromDialog(dialog);
    });
}

bool TPadWindow::ExportPdf(const QString& path) {
    TPadDocument* d = Current();
    if (!d || !WholeTextIn(*d)) return false;
    QString target = path;
    if (target.isEmpty()) {
        const QString base =
            d->Path().isEmpty() ? QDir::current().absoluteFilePath(d->DisplayName()) : d->Path();
        target = fPrompts->AskSavePath(base + QStringLiteral(".pdf"));
        if (target.isEmpty()) return false;
    }
    tk::TPrinter& printer = tk::Printer();
    const auto& names = printer.Printers();
    const int old = printer.PrinterIndex();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == u"PDF") printer.SetPrinterIndex(int(i));
    printer.SetFileName(tk::qt::FromQString(target));
    const bool done =
        PrintJob(*d, *fPrompts, QStringLiteral("export"), [](vela::TVelaMemoPrinter& p) { p.Print(); });
    printer.SetFileName(u"");
    printer.SetPrinterIndex(old);
    if (done) statusBar()->showMessage(QStringLiteral("Exported “%1”").arg(target), 4000);
    return done;
}

} // namespace velapad
