/*
 * Connects the toolkit's event loop, clipboard, printing and URL opening to Qt, each through one
 * static object built on first use. Wake-ups and a single-shot timer both end in Serve, which
 * drains the application queue and sets the timer again. Clipboard blocks travel under private
 * MIME types, HTML and RTF also under the common ones, and Unicode text as plain text. Printer
 * indexes refer to the list PrinterNames builds, with the PDF writer last; a print job runs
 * through pairs of StartPage and EndPage, then EndDoc or Abort.
 */
#include "VelaMemo/toolkit/qt/QtServices.h"

#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtGraphics.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace tk::qt {

// ---- event loop ---------------------------------------------------------------------------------

TQtEventLoopHost::TQtEventLoopHost() : fContext(std::make_unique<QObject>()) {
    // The timer is a child of the context object, which frees it. Queued calls run in the thread
    // that created the context, so the host must first be used in the thread that runs Qt's loop.
    fTimer = new QTimer(fContext.get());
    fTimer->setSingleShot(true);
    QObject::connect(fTimer, &QTimer::timeout, fContext.get(), [this] { Serve(); });
}

TQtEventLoopHost::~TQtEventLoopHost() = default;

void TQtEventLoopHost::Serve() {
    // Cleared before the queue is served: a WakeUp that arrives during ProcessMessages then queues
    // another Serve. Cleared afterwards, that request would be swallowed.
    fWakePending = false;
    Application().ProcessMessages();
    if (Application().Terminated() && QCoreApplication::instance()) QCoreApplication::quit();
    // The timer fires only once per start, and the messages just served may have added or removed
    // timers, so the next due time is read afresh.
    TimersChanged();
}

// Any thread: one queued call at a time is enough, it serves everything queued before it runs.
void TQtEventLoopHost::WakeUp() {
    // The exchange is atomic, so of several threads calling at once just one sees false and queues
    // the call.
    if (fWakePending.exchange(true)) return;
    QMetaObject::invokeMethod(
        fContext.get(), [this] { Serve(); }, Qt::QueuedConnection);
}

void TQtEventLoopHost::TimersChanged() {
    const uint32_t due = Application().NextTimerDue();
    // INFINITE means that no timer waits. Other delays are capped at 2^30 ms to fit Qt's int; if
    // the cap cuts one short, Serve runs early, finds nothing due and starts the timer for the
    // rest.
    if (due == INFINITE)
        fTimer->stop();
    else
        fTimer->start(int(std::min<uint32_t>(due, 1u << 30)));
}

bool TQtEventLoopHost::Run() {
    if (!QCoreApplication::instance()) return false;
    Serve();
    // The first Serve may already have terminated the application. A quit before exec has no
    // effect on the loop that exec starts, so the loop must not be entered then.
    if (!Application().Terminated()) QCoreApplication::exec();
    return true;
}

TQtEventLoopHost& QtEventLoopHost() {
    static TQtEventLoopHost host;
    return host;
}

// ---- clipboard ----------------------------------------------------------------------------------

namespace {

const QString kText = QStringLiteral("text/plain");
const QString kHtml = QStringLiteral("text/html");
const QString kRtf = QStringLiteral("text/rtf");

bool IsHtmlFormat(UINT format) {
    // Registered formats have ids from 0xC000 up; the name lookup is skipped for lower ones.
    return format >= 0xC000 && GetClipboardFormatName(format) == u"HTML Format";
}
bool IsRtfFormat(UINT format) {
    return format >= 0xC000 && GetClipboardFormatName(format) == u"Rich Text Format";
}

// The HTML of an "HTML Format" block: the part between StartHTML and EndHTML of its header (the whole
// block when the header is missing or its offsets do not fit).
QByteArray HtmlOfBlock(const QByteArray& block) {
    // Searches the first 512 bytes only, so that the HTML itself is hardly scanned. A missing key
    // gives -1, the same as a written -1, and both make the caller return the whole block.
    auto offset = [&](const char* key) -> qsizetype {
        QRegularExpression re(QString::fromLatin1(key) + QStringLiteral(":(-?\\d+)"));
        auto m = re.match(QString::fromLatin1(block.left(512)));
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    qsizetype start = offset("StartHTML"), end = offset("EndHTML");
    if (start < 0 || end < start || end > block.size()) return block;
    // Offsets count bytes from the start of the block, header included: 105 and 181 give the 76
    // bytes from position 105.
    return block.mid(start, end - start);
}

// An "HTML Format" block around HTML that another program put on the clipboard.
QByteArray BlockOfHtml(const QByteArray& html) {
    const char* header =
        "Version:0.9\r\nStartHTML:%1\r\nEndHTML:%2\r\nStartFragment:%3\r\nEndFragment:%4\r\n";
    // Each offset is padded to ten digits, so this trial header is as long as the final one (105
    // bytes), and the real offsets can be worked out before they are written.
    QByteArray probe = QString::fromLatin1(header)
                           .arg(0, 10, 10, QChar('0'))
                           .arg(0, 10, 10, QChar('0'))
                           .arg(0, 10, 10, QChar('0'))
                           .arg(0, 10, 10, QChar('0'))
                           .toLatin1();
    const qsizetype start = probe.size();
    QByteArray body = html;
    qsizetype fragStart = start, fragEnd = start + body.size();
    if (!body.contains("<!--StartFragment-->")) {
        body = "<html><body>\r\n<!--StartFragment-->" + html + "<!--EndFragment-->\r\n</body></html>";
        // The marker is 20 bytes long, so the fragment starts right behind it. For the 8 bytes
        // <b>x</b> the marker stands at 14 in the body: StartFragment is 105 + 14 + 20 = 139,
        // EndFragment 147 and EndHTML 181.
        fragStart = start + body.indexOf("<!--StartFragment-->") + 20;
        fragEnd = start + body.indexOf("<!--EndFragment-->");
    }
    QByteArray head = QString::fromLatin1(header)
                          .arg(start, 10, 10, QChar('0'))
                          .arg(start + body.size(), 10, 10, QChar('0'))
                          .arg(fragStart, 10, 10, QChar('0'))
                          .arg(fragEnd, 10, 10, QChar('0'))
                          .toLatin1();
    return head + body;
}

// The RTF of a "Rich Text Format" block: the document without the zero byte that ends the block.
QByteArray RtfOfBlock(const QByteArray& block) {
    const qsizetype zero = block.indexOf('\0');
    return zero < 0 ? block : block.left(zero);
}

// Null without an application object: Write then does nothing, HasFormat answers false and Read
// gives no value.
QClipboard* SystemClipboard() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

QString ClipboardMimeType(UINT format) {
    if (format == CF_UNICODETEXT) return kText;
    UnicodeString name = GetClipboardFormatName(format);
    // "HTML Format" becomes application/x-vela-html-format. Names that differ only in case, or in
    // a space against a hyphen, share one type.
    if (!name.empty())
        return QStringLiteral("application/x-vela-") + ToQString(name).toLower().replace(' ', '-');
    return QStringLiteral("application/x-vela-format-%1").arg(format);
}

void TQtClipboard::Write(const std::vector<TItem>& items) {
    QClipboard* cb = SystemClipboard();
    if (!cb) return;
    if (items.empty()) return cb->clear();
    // All items go into one object, so they replace the clipboard's content together; the
    // clipboard takes ownership of it in setMimeData.
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : items) {
        QByteArray raw(bytes.data(), qsizetype(bytes.size()));
        if (format == CF_UNICODETEXT) {
            QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
            // The block carries a closing zero and may hold more behind it; the text ends at the
            // first zero.
            if (qsizetype z = text.indexOf(QChar(0)); z >= 0) text.truncate(z);
            // Programs here end lines with a line feed alone; a carriage return before it would show.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            data->setText(text);
            continue;
        }
        // The unchanged bytes go under the private type, so that Read can return exactly what was
        // written; the common types below are for other programs.
        data->setData(ClipboardMimeType(format), raw);
        if (IsHtmlFormat(format)) data->setData(kHtml, HtmlOfBlock(raw));
        if (IsRtfFormat(format)) data->setData(kRtf, RtfOfBlock(raw));
    }
    cb->setMimeData(data);
}

bool TQtClipboard::HasFormat(UINT format) {
    QClipboard* cb = SystemClipboard();
    const QMimeData* d = cb ? cb->mimeData() : nullptr;
    if (!d) return false;
    if (format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT) return d->hasText();
    if (d->hasFormat(ClipboardMimeType(format))) return true;
    return (IsHtmlFormat(format) && d->hasFormat(kHtml)) ||
           (IsRtfFormat(format) && (d->hasFormat(kRtf) || d->hasFormat(QStringLiteral("application/rtf"))));
}

std::optional<std::string> TQtClipboard::Read(UINT format) {
    QClipboard* cb = SystemClipboard();
    const QMimeData* d = cb ? cb->mimeData() : nullptr;
    if (!d) return std::nullopt;
    auto bytes = [](const QByteArray& a) { return std::string(a.constData(), size_t(a.size())); };
    if (format == CF_UNICODETEXT) {
        if (!d->hasText()) return std::nullopt;
        QString t = d->text();
        // Two bytes per UTF-16 unit plus a two-byte zero at the end: "hi" gives 6 bytes.
        std::string out(reinterpret_cast<const char*>(t.utf16()), size_t(t.size()) * 2);
        out.append(2, '\0');
        return out;
    }
    // The private type is tried first because it holds the original block; HTML from the common
    // type needs a header built around it.
    if (d->hasFormat(ClipboardMimeType(format))) return bytes(d->data(ClipboardMimeType(format)));
    if (IsHtmlFormat(format) && d->hasFormat(kHtml)) return bytes(BlockOfHtml(d->data(kHtml)));
    if (IsRtfFormat(format)) {
        if (d->hasFormat(kRtf)) return bytes(d->data(kRtf));
        if (d->hasFormat(QStringLiteral("application/rtf")))
            return bytes(d->data(QStringLiteral("application/rtf")));
    }
    return std::nullopt;
}

TQtClipboard& QtClipboard() {
    static TQtClipboard clipboard;
    return clipboard;
}

// ---- printers -----------------------------------------------------------------------------------

namespace {

const QString kPdfPrinter = QStringLiteral("PDF");

// The system printers, then the PDF writer.
QStringList PrinterNames() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    // A system printer of the same name is dropped, so "PDF" occurs once and last. The list is
    // therefore never empty, which DefaultPrinter relies on.
    names.removeAll(kPdfPrinter);
    names.append(kPdfPrinter);
    return names;
}

// A page device context that keeps the page's painter for its life.
class TQtPrintJob : public IPrintJob {
public:
    // A file is written beside its target and renamed over it when the document ends, so a job that
    // is aborted or fails leaves no half-written file behind.
    TQtPrintJob(int index, const TPrintSettings& settings, const UnicodeString& title) {
        SetUpPrinter(fPrinter, index, settings);
        fPrinter.setDocName(ToQString(title));
        // Empty for a job that goes to a real printer; fPartial then stays empty too, and the file
        // steps below are skipped.
        fTarget = fPrinter.outputFileName();
        if (!fTarget.isEmpty()) {
            fPartial = fTarget + QStringLiteral(".part");
            QFile::remove(fPartial);
            fPrinter.setOutputFileName(fPartial);
        }
        if (!fPainter.begin(&fPrinter)) {
            // The destructor does not run when a constructor throws, so the partial file is
            // removed here.
            if (!fPartial.isEmpty()) QFile::remove(fPartial);
            throw EPrinter(std::string_view("Printer is not available"));
        }
    }
    ~TQtPrintJob() override {
        if (fPainter.isActive()) fPainter.end();
        if (!fDone && !fPartial.isEmpty()) QFile::remove(fPartial);
    }
    HDC StartPage() override {
        // Starting the painter has already opened the first page; only later pages need newPage.
        if (fPages++ > 0) fPrinter.newPage();
        fDC = std::make_unique<TQtPrinterDC>(fPrinter, fPainter);
        fPainter.save();
        // The job keeps ownership: the handle is valid until EndPage, EndDoc or Abort.
        return fDC.get();
    }
    void EndPage() override {
        // The context draws through the job's painter, so it is flushed and freed before the
        // painter's state from StartPage is restored.
        if (fDC) fDC->Flush();
        fDC.reset();
        fPainter.restore();
    }
    void EndDoc() override {
        fDC.reset();
        // Ending the painter completes the output file, so this must come before the rename.
        fPainter.end();
        if (fPartial.isEmpty()) return;
        // QFile::rename does not replace an existing file, so the old target has to go first.
        QFile::remove(fTarget);
        if (!QFile::rename(fPartial, fTarget)) {
            QFile::remove(fPartial);
            throw EPrinter(std::string_view("Cannot write the printed file"));
        }
        fDone = true;
    }
    void Abort() override {
        // A context exists only while a page is open, and just then is there a saved painter state
        // to restore.
        if (fDC) fDC->Discard(), fPainter.restore();
        fDC.reset();
        fPrinter.abort();
        if (fPainter.isActive()) fPainter.end();
        if (!fPartial.isEmpty()) QFile::remove(fPartial);
    }

private:
    // The order of these members matters: they are destroyed in reverse, the context before the
    // painter it uses and the painter before its printer.
    QPrinter fPrinter{QPrinter::HighResolution};
    QPainter fPainter;
    std::unique_ptr<TQtPrinterDC> fDC;
    int fPages = 0;
    QString fTarget, fPartial;
    // Set only after the rename has succeeded; until then the destructor deletes the partial file.
    bool fDone = false;
};

// Measures and answers the caps of a printer's pages; what is drawn on it goes nowhere.
class TQtPrinterInfoDC : public TQtImageDC {
public:
    // The base class gets a one-pixel image merely to have a surface; sizes and caps come from the
    // printer, without starting a job.
    TQtPrinterInfoDC(int index, const TPrintSettings& settings) : TQtImageDC(1, 1) {
        SetUpPrinter(fPrinter, index, settings);
    }
    int32_t DeviceCaps(int32_t index) const override { return PrinterDeviceCaps(fPrinter, index); }
    TRect DeviceBounds() const override { return {0, 0, DeviceCaps(HORZRES), DeviceCaps(VERTRES)}; }

private:
    QPrinter fPrinter{QPrinter::HighResolution};
};

} // namespace

void SetUpPrinter(QPrinter& printer, int index, const TPrintSettings& settings) {
    const QStringList names = PrinterNames();
    // An index outside the list falls back to the PDF writer.
    const QString name = index >= 0 && index < names.size() ? names[index] : kPdfPrinter;
    // A file name wins over the chosen printer: the output is PDF even when the index names a real
    // one.
    if (!settings.FileName.empty() || name == kPdfPrinter) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(ToQString(settings.FileName));
    } else {
        printer.setPrinterName(name);
    }
    printer.setPageOrientation(settings.Orientation == poLandscape ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    printer.setCopyCount(std::max(1, settings.Copies));
    printer.setFullPage(false);
}

std::vector<UnicodeString> TQtPrinterBackend::Printers() {
    std::vector<UnicodeString> out;
    for (const QString& n : PrinterNames()) out.push_back(FromQString(n));
    return out;
}

int TQtPrinterBackend::DefaultPrinter() {
    const QStringList names = PrinterNames();
    const qsizetype i = names.indexOf(QPrinterInfo::defaultPrinterName());
    // Without a system default, or with one that is not in the list, the last entry is taken, the
    // PDF writer.
    return i >= 0 ? int(i) : int(names.size() - 1);
}

std::unique_ptr<TDeviceContext> TQtPrinterBackend::CreateInfoDC(int printer, const TPrintSettings& settings) {
    return std::make_unique<TQtPrinterInfoDC>(printer, settings);
}

std::unique_ptr<IPrintJob> TQtPrinterBackend::StartDoc(int printer, const TPrintSettings& settings,
                                                       const UnicodeString& title) {
    return std::make_unique<TQtPrintJob>(printer, settings, title);
}

TQtPrinterBackend& QtPrinterBackend() {
    static TQtPrinterBackend backend;
    return backend;
}

// ---- URLs ---------------------------------------------------------------------------------------

// A bare mail address gets mailto:, a bare host www.… gets http://, an existing path becomes a file URL.
bool TQtUrlOpener::Open(const UnicodeString& request) {
    const QString s = ToQString(request).trimmed();
    if (s.isEmpty()) return false;
    QUrl url;
    // Existing paths are tested first, so a file with an @ in its name opens as a file and not as
    // a mail address. The path is made absolute because a file URL has no current directory.
    if (QFileInfo::exists(s))
        url = QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath());
    else if (!s.contains(QStringLiteral("://")) &&
             !s.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive) && s.contains('@'))
        url = QUrl(QStringLiteral("mailto:") + s);
    else if (s.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        url = QUrl(QStringLiteral("http://") + s);
    else
        url = QUrl(s, QUrl::TolerantMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}

TQtUrlOpener& QtUrlOpener() {
    static TQtUrlOpener opener;
    return opener;
}

} // namespace tk::qt
