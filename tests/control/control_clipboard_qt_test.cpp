// Copying and pasting through the system clipboard: plain text and column blocks between controls, and
// text exchanged with another program's editor.
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "toolkit/qt/QtTestApp.h"

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace vela {
namespace {

// Starts each test with an empty system clipboard, so that content left by an earlier test cannot
// satisfy a check.
class QtClipboardMemo : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the clipboard is used, so this call comes first.
        QtTestApp();
        QGuiApplication::clipboard()->clear();
    }
};

void Select(TVelaMemo& m, int32_t a, int32_t b) {
    m.SetSelStart(a);
    m.SetSelLength(b - a);
}

TEST_F(QtClipboardMemo, PlainTextReachesOtherProgramsAndComesBack) {
    TVelaMemo a;
    a.SetText(u"caf\u00E9 one\r\ntwo \U0001F600\r\nthree");
    // Offsets count UTF-16 units and both characters of a break: the first line takes 0 to 7, the
    // break 8 and 9, "two" 10 to 12, so 13 stops before the space.
    Select(a, 0, 13);
    a.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\xC3\xA9 one\ntwo"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(
        QStringLiteral("application/x-vela-borland-ide-block-type")));

    // Another program's editor pastes it as two lines...
    QPlainTextEdit edit;
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("caf\xC3\xA9 one\ntwo"));
    EXPECT_EQ(edit.blockCount(), 2);

    // ...and what it copies pastes here as paragraphs.
    edit.setPlainText(QStringLiteral("alpha\nbeta\ngamma"));
    edit.selectAll();
    edit.copy();
    TVelaMemo b;
    b.SetText(u"[]");
    // Between the brackets, so the first and last pasted lines join them and three paragraphs
    // result.
    b.SetSelStart(1);
    b.PasteFromClipboard();
    EXPECT_EQ(b.Text(), u"[alpha\r\nbeta\r\ngamma]");
    EXPECT_EQ(b.ParagraphCount(), 3);
    b.CheckIntegrity();
}

TEST_F(QtClipboardMemo, ColumnBlockTravelsWithItsMarker) {
    TVelaMemo a;
    a.SetWordWrap(false);
    a.SetText(u"abcdef\r\nghijkl");
    // Columns 1 up to but not including 3, on rows 0 through 1: "bc" and "hi".
    a.SelectBlock(1, 0, 3, 1);
    ASSERT_TRUE(a.ColumnBlockSelection());
    a.CopyToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("bc\nhi\n"));
    EXPECT_EQ(data->data(QStringLiteral("application/x-vela-borland-ide-block-type")), QByteArray("\x02", 1));

    // With the option, each row goes in at the caret's column on successive lines; without it the
    // same clipboard pastes as plain text, and its final break leaves "12" on its own line.
    const struct {
        bool option;
        std::u16string expect;
    } cases[] = {
        {true, u"bc12\r\nhi34"},
        {false, u"bc\r\nhi\r\n12\r\n34"},
    };
    // Pasting leaves the clipboard as it was, so both cases use the one copy made above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TVelaMemo b;
        b.SetWordWrap(false);
        if (c.option) {
            TVelaMemoOptions o = b.Options();
            o.Include(vmoBlockSelection);
            b.SetOptions(o);
        }
        b.SetText(u"12\r\n34");
        b.PasteFromClipboard();
        EXPECT_EQ(std::u16string(b.Text()), c.expect);
        b.CheckIntegrity();
    }
}

} // namespace
} // namespace vela
