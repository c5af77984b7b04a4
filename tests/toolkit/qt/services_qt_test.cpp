// The system clipboard, printing to PDF files and the demonstration program in a real X server.
#include "QtTestApp.h"

#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtServices.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tk;

namespace {

class QtServices : public ::testing::Test {
protected:
    void SetUp() override { QtTestApp(); }
};

TEST_F(QtServices, ClipboardRoundTripsTextAndRegisteredFormats) {
    const UINT block = RegisterClipboardFormatW(u"Borland IDE Block Type");
    const UINT html = RegisterClipboardFormatW(u"HTML Format");
    // the header's offsets count bytes from the block's start; the HTML is followed by a tail
    const std::string head = "Version:0.9\r\nStartHTML:0000000055\r\nEndHTML:0000000066\r\n";
    ASSERT_EQ(head.size(), 55u);
    const std::string htmlBlock = head + "<b>bold</b> tail";
    Clipboard().Open();
    Clipboard().SetAsText(u"caf\u00E9 \U0001F600");
    Clipboard().SetBytes(block, std::string("\x02", 1));
    Clipboard().SetBytes(html, htmlBlock);
    Clipboard().Close();

    EXPECT_EQ(Clipboard().AsText(), u"caf\u00E9 \U0001F600");
    EXPECT_EQ(Clipboard().GetBytes(block), std::string("\x02", 1));
    EXPECT_EQ(Clipboard().GetBytes(html), htmlBlock);
    // other programs see the text, our format under its MIME type, and the HTML itself
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_EQ(data->data(QStringLiteral("application/x-vela-borland-ide-block-type")), QByteArray("\x02", 1));
    EXPECT_EQ(data->data(QStringLiteral("text/html")), QByteArray("<b>bold</b>"));

    // what another program copies reads back through the registered formats
    auto* theirs = new QMimeData;
    theirs->setText(QStringLiteral("plain"));
    theirs->setData(QStringLiteral("text/rtf"), "{\\rtf1 x}");
    QGuiApplication::clipboard()->setMimeData(theirs);
    EXPECT_EQ(Clipboard().AsText(), u"plain");
    EXPECT_FALSE(Clipboard().HasFormat(block));
    EXPECT_EQ(Clipboard().GetBytes(RegisterClipboardFormatW(u"Rich Text Format")), "{\\rtf1 x}");
}

// Counts the page objects of a PDF ("/Type /Page", not "/Type /Pages").
int PdfPages(const QByteArray& pdf) {
    int n = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++n;
    return n;
}

TEST_F(QtServices, PrintsPagesToAPdfFileWithPageMetrics) {
    const QString file = QDir::temp().filePath(QStringLiteral("vela_qt_print_test.pdf"));
    QFile::remove(file);
    TPrinter printer;
    printer.SetFileName(qt::FromQString(file));
    printer.SetTitle(u"two pages");
    printer.BeginDoc();
    HDC dc = printer.Handle();
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    EXPECT_GE(dpi, 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), dpi);
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, HORZRES));
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_GE(GetDeviceCaps(dc, PHYSICALHEIGHT),
              GetDeviceCaps(dc, VERTRES) + GetDeviceCaps(dc, PHYSICALOFFSETY));
    EXPECT_EQ(printer.PageWidth(), GetDeviceCaps(dc, HORZRES));
    printer.Canvas()->Font().SetPixelsPerInch(dpi);
    printer.Canvas()->Font().SetSize(12);
    printer.Canvas()->TextOut(0, 0, u"first page");
    printer.NewPage();
    printer.Canvas()->TextOut(0, 0, u"second page");
    printer.Canvas()->Rectangle(100, 100, 600, 400);
    printer.EndDoc();

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(PdfPages(pdf.readAll()), 2);
}

// The demonstration program in a real X server, when one can be started: its screenshot is kept
// under the build folder for a look.
TEST_F(QtServices, DemoRunsUnderXvfb) {
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString demo = build + QStringLiteral("/apps/tkdemo/tkdemo");
    if (xvfbRun.isEmpty() || !QFile::exists(demo)) GTEST_SKIP() << "xvfb-run or tkdemo not available";
    QDir(build).mkpath(QStringLiteral("artifacts"));
    const QString shot = build + QStringLiteral("/artifacts/tkdemo-xvfb.png");
    QFile::remove(shot);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(env);
    run.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                        demo, QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 300);
    // the control's window colour fills its client area
    const QColor window = QColor(GetRValue(ColorToRGB(clWindow)), GetGValue(ColorToRGB(clWindow)),
                                 GetBValue(ColorToRGB(clWindow)));
    int windowPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) windowPixels += image.pixelColor(x, y) == window;
    EXPECT_GT(windowPixels, image.width() * image.height() / 4);
}

} // namespace
