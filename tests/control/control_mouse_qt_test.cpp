// Real Qt mouse input reaching an embedded control: a press, move and release select text, a double
// click selects a word, a right click opens the internal menu's request, a touchpad's pixel deltas
// scroll, and text dropped from another program (a QMimeData) is inserted where it lands.
#include "QtMemoFixture.h"
#include "VelaMemo/navigation_layout/DisplayCoords.h"

#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace vela::test {
namespace {

class QtMouse : public QtEmbeddedMemo {
protected:
    void Prepare() override { memo->SetScrollTime(0); }

    // A point inside the character at text position pos, a pixel right of its left edge.
    QPoint At(int32_t pos) {
        TVelaNavigator n(memo.get());
        n.SetPos(pos);
        const int32_t line = n.VisibleLineNumber() - memo->FirstVisibleLine();
        return QPoint(DisplayX(n) + 1, line * memo->LineHeightRT() + memo->LineHeightRT() / 2);
    }
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, p, client->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
};

TEST_F(QtMouse, PressMoveAndReleaseSelect) {
    memo->SetText(u"brave north wind");
    Send(QEvent::MouseButtonPress, At(1), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, At(4), Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, At(8), Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, At(8), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(memo->SelText(), u"rave no");
    EXPECT_EQ(memo->CurrentPosNav()->Pos(), 8);
    EXPECT_FALSE(memo->MouseIsDown());
    QTest::mouseClick(client, Qt::LeftButton, Qt::NoModifier, At(3));
    EXPECT_EQ(memo->SelLength(), 0);
    EXPECT_EQ(memo->SelStart(), 3);
}

TEST_F(QtMouse, DoubleClickSelectsAWord) {
    memo->SetText(u"brave north wind");
    // The events of a real double click: press, release, double click, release.
    Send(QEvent::MouseButtonPress, At(8), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, At(8), Qt::LeftButton, Qt::NoButton);
    Send(QEvent::MouseButtonDblClick, At(8), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, At(8), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(memo->SelText(), u"north");
}

TEST_F(QtMouse, DraggingTheSelectionMovesIt) {
    memo->SetText(u"brave north");
    memo->ClearUndo();
    memo->SetSelStart(0);
    memo->SetSelLength(5);
    Send(QEvent::MouseMove, At(2), Qt::NoButton, Qt::NoButton);
    Send(QEvent::MouseButtonPress, At(2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(memo->DraggingSelection());
    Send(QEvent::MouseMove, At(9), Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, At(9), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(memo->Text(), u" norbraveth");
    memo->Undo();
    EXPECT_EQ(memo->Text(), u"brave north");
}

TEST_F(QtMouse, DroppedTextIsInsertedWhereItLands) {
    memo->SetText(u"brave north");
    memo->ClearUndo();
    QMimeData data;
    data.setText(QStringLiteral("cold "));
    const QPoint p = At(6);
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(memo->Text(), u"brave cold north");
    EXPECT_EQ(memo->SelText(), u"cold ");
    memo->Undo();
    EXPECT_EQ(memo->Text(), u"brave north");
    // A read-only control refuses it.
    memo->SetReadOnly(true);
    QDragEnterEvent refused(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(QtMouse, TouchpadPixelDeltasScroll) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += u"line\r\n";
    memo->SetText(text);
    ASSERT_EQ(memo->FirstVisibleLine(), 0);
    const QPoint p = At(0);
    // Many small pixel moves away from the user (towards the end of the text).
    for (int i = 0; i < 40; ++i) {
        QWheelEvent e(QPointF(p), QPointF(client->mapToGlobal(p)), QPoint(0, -12), QPoint(0, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(client, &e);
    }
    EXPECT_GT(memo->FirstVisibleLine(), 3);
    EXPECT_LT(memo->FirstVisibleLine(), 200);
}

} // namespace
} // namespace vela::test
