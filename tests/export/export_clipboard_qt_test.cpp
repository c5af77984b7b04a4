// Copies from the exporters reach the system clipboard as formatted text beside plain text.
#include "VelaMemo/export/VelaToFormat.h"
#include "toolkit/qt/QtTestApp.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>

namespace vela::test {
namespace {

TEST(ExportClipboardQt, HtmlAndRtfArriveAsTheirMimeTypesWithPlainText) {
    // Comes first, since QGuiApplication::clipboard() below needs an application object.
    QtTestApp();
    TVelaMemo memo;
    memo.SetText(u"if a<b\r\nx");
    memo.SetDynStyle(0, 2, 1 << vfsBold, false, 0, 0, tk::clNone, tk::clBlue, false);
    memo.SetSelStart(0);
    // The whole text is selected because the copy takes the selection; without one it would leave
    // the clipboard as it was.
    memo.SetSelLength(memo.CharCount());

    TVelaToHTML html(nullptr);
    html.SetVelaMemo(&memo);
    html.CopyToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray page = data->data(QStringLiteral("text/html"));
    // The page has to start at its DOCTYPE: the header of offsets that FormatForClipboard puts in
    // front must not reach readers of text/html.
    EXPECT_TRUE(page.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"));
    EXPECT_TRUE(page.endsWith("<!--EndFragment--></body></html>"));
    EXPECT_TRUE(page.contains("<B><FONT STYLE=\"color: #0000FF\">if</FONT></B> a&lt;b<BR>"));
    // Plain text reaches the system clipboard with bare line feeds.
    EXPECT_EQ(data->text(), QStringLiteral("if a<b\nx"));

    TVelaToRTF rtf(nullptr);
    rtf.SetVelaMemo(&memo);
    rtf.CopyToClipboard();
    // Fetched again after the second copy, because Qt may invalidate the earlier pointer once the
    // clipboard's contents change.
    data = QGuiApplication::clipboard()->mimeData();
    const QByteArray doc = data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(doc.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(doc.endsWith("\\par }")) << "the block's zero bytes stay out of the document";
    EXPECT_FALSE(data->text().isEmpty());
}

} // namespace
} // namespace vela::test
