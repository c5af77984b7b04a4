// What screen readers read of the facade: text, caret, selection and character cells that agree with
// the control's own display coordinates.
#include "VelaMemo/widgets/MemoAccessible.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/widgets/MemoWidget.h"

#include <QAccessible>
#include <QAccessibleTextInterface>

#include <gtest/gtest.h>

namespace {

// Each test gets its own shown widget holding 17 characters: five in the first line, one break at
// offset 5, and eleven from offset 6 on. The offsets in the tests count from this text.
class MemoAccessibility : public testing::Test {
protected:
    void SetUp() override {
        w.resize(300, 200);
        w.show();
        w.setPlainText("first\nsecond line");
        // Qt's accessibility cache owns the interface, so the fixture never deletes it. A failed
        // assertion here also keeps the test body from running on a null pointer.
        iface = QAccessible::queryAccessibleInterface(&w);
        ASSERT_NE(iface, nullptr);
        text = iface->textInterface();
        ASSERT_NE(text, nullptr);
    }
    vela::qt::MemoWidget w;
    QAccessibleInterface* iface = nullptr;
    QAccessibleTextInterface* text = nullptr;
};

TEST_F(MemoAccessibility, AnswersTextCaretAndSelection) {
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Value), "first\nsecond line");
    EXPECT_EQ(text->characterCount(), 17);
    EXPECT_EQ(text->text(6, 12), "second");
    EXPECT_EQ(text->text(3, 8), "st\nse");
    // The end offset is exclusive, and one past the text is cut to its length: 15 to 99 yields
    // only the characters at 15 and 16.
    EXPECT_EQ(text->text(15, 99), "ne");
    w.setCursorPosition(8);
    EXPECT_EQ(text->cursorPosition(), 8);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 2, 9);
    int start = -1, end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(w.selectedText(), "rst\nsec");
    text->setCursorPosition(3);
    EXPECT_EQ(w.cursorPosition(), 3);
    EXPECT_EQ(text->selectionCount(), 0);
    w.setReadOnly(true);
    EXPECT_TRUE(iface->state().readOnly);
}

// Each character's cell starts at its display X and spans its line from the top to the next line.
TEST_F(MemoAccessibility, CharacterRectsFollowDisplayCoordinates) {
    vela::TVelaMemo& memo = w.memo();
    QWidget* area = w.editorWidget();
    ASSERT_NE(area, nullptr);
    for (int offset : {0, 3, 6, 10}) {
        vela::TVelaNavigator nav(&memo);
        // The navigator works in control positions, where a break takes two, so offset 6 has to
        // become 7 before the two sides can be compared.
        nav.SetPos(w.toMemoPosition(offset));
        const QRect r = text->characterRect(offset);
        // characterRect answers in screen coordinates, while DisplayX and DisplayY are relative to
        // the editor area.
        const QPoint local = area->mapFromGlobal(r.topLeft());
        EXPECT_EQ(local.x(), vela::DisplayX(nav)) << offset;
        // DisplayY lies LineBase below the top of the cell, so the base is added to the
        // rectangle's top.
        EXPECT_EQ(local.y() + memo.LineBase(), vela::DisplayY(nav)) << offset;
        EXPECT_EQ(r.height(), memo.LineHeightRT()) << offset;
        EXPECT_EQ(r.width(), vela::DisplayWidth(nav)) << offset;
        // One pixel inside the corner keeps the point off the border shared with neighbouring
        // cells.
        EXPECT_EQ(text->offsetAtPoint(r.topLeft() + QPoint(1, 1)), offset) << offset;
    }
    EXPECT_GT(text->characterRect(6).y(), text->characterRect(0).y());
}

// The inner area is a separate widget, so a query on it must reach the same 17 characters as a
// query on the outer one.
TEST_F(MemoAccessibility, TheFocusedEditorAreaAnswersForTheWidget) {
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(w.editorWidget());
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->textInterface(), nullptr);
    EXPECT_EQ(inner->textInterface()->characterCount(), 17);
}

} // namespace
