// Real Qt key events reaching an embedded control: typing, movement, deletion, Enter with
// auto-indent, Tab kept by the control, a column block by Alt+Shift and the clipboard keys.
#include "QtMemoFixture.h"
#include "VelaMemo/toolkit/controls/Clipbrd.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vela::test {
namespace {

class QtKeys : public QtEmbeddedMemo {
protected:
    // Block columns count in space widths, which match the characters of a fixed-pitch font.
    void Prepare() override { memo->Font()->SetName(u"DejaVu Sans Mono"); }
};

TEST_F(QtKeys, TypingAndEditingKeysChangeTheText) {
    QTest::keyClicks(client, "hello world");
    EXPECT_EQ(memo->Text(), u"hello world");
    for (int i = 0; i < 5; ++i) QTest::keyClick(client, Qt::Key_Left);
    QTest::keyClick(client, Qt::Key_Backspace);
    QTest::keyClicks(client, "_");
    QTest::keyClick(client, Qt::Key_Delete);
    EXPECT_EQ(memo->Text(), u"hello_orld");
    QTest::keyClick(client, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(client, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(memo->SelText(), u"hello_orld");
    QTest::keyClicks(client, "x");
    EXPECT_EQ(memo->Text(), u"x");
    memo->CheckIntegrity();
}

TEST_F(QtKeys, EnterIndentsAndTabStaysInTheControl) {
    memo->SetOptionBits(memo->OptionBits() | (1u << vmoAutoIndent));
    QTest::keyClick(client, Qt::Key_Tab);
    QTest::keyClicks(client, "a");
    QTest::keyClick(client, Qt::Key_Return);
    QTest::keyClicks(client, "b");
    EXPECT_EQ(memo->Text(), u"\ta\r\n\tb");
    EXPECT_TRUE(client->hasFocus());
}

TEST_F(QtKeys, AltShiftArrowsSelectAColumnAndControlKeysUseTheClipboard) {
    memo->SetOptionBits(memo->OptionBits() | (1u << vmoBlockSelection));
    memo->SetText(u"abcdef\r\nabcdef");
    memo->SetSelStart(1);
    QTest::keyClick(client, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(client, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(client, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(memo->ColumnBlockSelection());
    EXPECT_EQ(memo->SelText(), u"bc\r\nbc\r\n");
    QTest::keyClick(client, Qt::Key_C, Qt::ControlModifier);
    // The system clipboard carries bare line feeds, as other programs expect.
    EXPECT_EQ(tk::Clipboard().AsText(), u"bc\nbc\n");
    QTest::keyClick(client, Qt::Key_Delete);
    EXPECT_EQ(memo->Text(), u"adef\r\nadef");
    QTest::keyClick(client, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(client, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(client, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), u"");
    QTest::keyClick(client, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), u"adef\r\nadef");
    memo->CheckIntegrity();
}

} // namespace
} // namespace vela::test
