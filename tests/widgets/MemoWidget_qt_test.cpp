// The Qt facade: QString text and positions, the signals (once per change) and the properties.
#include "VelaMemo/widgets/MemoWidget.h"

#include "VelaMemo/control/VelaMemo.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The name becomes the suffix of the generated test, so it must be unique and hold only letters,
// digits or underscores.
struct TextCase {
    const char* name;
    QString in, out;
};

class MemoWidgetText : public testing::TestWithParam<TextCase> {};

TEST_P(MemoWidgetText, ReadsBackWithLineFeedBreaks) {
    vela::qt::MemoWidget w;
    w.setPlainText(GetParam().in);
    EXPECT_EQ(w.toPlainText(), GetParam().out);
}

// A CR LF pair must collapse into one line feed, a lone CR must turn into one, and a trailing or
// doubled break must survive the round trip.
INSTANTIATE_TEST_SUITE_P(Breaks, MemoWidgetText,
                         testing::Values(TextCase{"Empty", "", ""}, TextCase{"OneLine", "abc", "abc"},
                                         TextCase{"LineFeeds", "a\nb\n\nc", "a\nb\n\nc"},
                                         TextCase{"CrLf", "a\r\nb", "a\nb"},
                                         TextCase{"LoneCr", "a\rb", "a\nb"},
                                         TextCase{"TrailingBreak", "a\n", "a\n"}),
                         [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// A break is one position of the facade and two of the control; every position converts and back.
TEST(MemoWidget, PositionsConvertAcrossBreaks) {
    vela::qt::MemoWidget w;
    w.setPlainText("ab\ncd\n\nef");
    // Indexed by facade position. The first break is at 2 in both counts, but the c after it is 3
    // in the facade and 4 in the control; after all three breaks the gap is 3, so the end is 9
    // against 12.
    const int expected[] = {0, 1, 2, 4, 5, 6, 8, 10, 11, 12};
    for (int p = 0; p <= 9; ++p) {
        EXPECT_EQ(w.toMemoPosition(p), expected[p]) << p;
        EXPECT_EQ(w.fromMemoPosition(expected[p]), p) << p;
    }
    EXPECT_EQ(w.memo().getChar(w.toMemoPosition(3)), u'c');
}

TEST(MemoWidget, SelectionAccessorsFollowTheCaretAndTheAnchor) {
    vela::qt::MemoWidget w;
    w.setPlainText("one\ntwo three");
    w.setSelection(6, 2); // backwards: the caret ends at 2
    EXPECT_EQ(w.cursorPosition(), 2);
    EXPECT_EQ(w.anchor(), 6);
    EXPECT_EQ(w.selectionStart(), 2);
    EXPECT_EQ(w.selectionEnd(), 6);
    EXPECT_TRUE(w.hasSelectedText());
    EXPECT_EQ(w.selectedText(), "e\ntw");
    // Replaces the four selected characters from 2 to 6 with three, so the caret lands behind them
    // at 2 + 3 = 5 and nothing stays selected.
    w.insertPlainText("X\nY");
    EXPECT_EQ(w.toPlainText(), "onX\nYo three");
    EXPECT_EQ(w.cursorPosition(), 5);
    EXPECT_FALSE(w.hasSelectedText());
}

TEST(MemoWidget, SignalsFireOncePerChange) {
    vela::qt::MemoWidget w;
    w.show();
    // The text, the cleared modified flag and the caret at the end are set before the spies exist,
    // so their signals are not counted and the first key finds an unmodified text.
    w.setPlainText("hello");
    w.setModified(false);
    w.setCursorPosition(5);
    QSignalSpy text(&w, &vela::qt::MemoWidget::textChanged);
    QSignalSpy selection(&w, &vela::qt::MemoWidget::selectionChanged);
    QSignalSpy caret(&w, &vela::qt::MemoWidget::cursorPositionChanged);
    QSignalSpy modified(&w, &vela::qt::MemoWidget::modificationChanged);

    // Keys are sent to the inner editor area, which handles typing, and not to the outer widget.
    QWidget* area = w.editorWidget();
    ASSERT_NE(area, nullptr);
    QTest::keyClick(area, Qt::Key_A);
    EXPECT_EQ(w.toPlainText(), "helloa");
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(caret.count(), 1);
    EXPECT_EQ(selection.count(), 0); // the caret moved with nothing selected
    ASSERT_EQ(modified.count(), 1);
    // takeFirst also empties the spy, so later counts of this signal start again from zero while
    // the other spies keep adding up.
    EXPECT_EQ(modified.takeFirst().at(0).toBool(), true);

    QTest::keyClick(area, Qt::Key_B);
    EXPECT_EQ(text.count(), 2);
    EXPECT_EQ(caret.count(), 2);
    EXPECT_EQ(modified.count(), 0); // already modified

    // Extends the selection back over the b: selection and caret each signal once, and the text
    // signal stays at 2.
    QTest::keyClick(area, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(text.count(), 2);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(caret.count(), 3);
    EXPECT_EQ(w.selectedText(), "b");

    // Moves straight from one selection to another, from "b" to "he", which counts as a single
    // selection change.
    w.setSelection(0, 2);
    EXPECT_EQ(selection.count(), 2);
    // Removing "he" and inserting Z must be reported as one text change, not two; the selection
    // signals as well because it vanishes.
    w.insertPlainText("Z"); // one edit replacing the selection
    EXPECT_EQ(text.count(), 3);
    EXPECT_EQ(selection.count(), 3);
    EXPECT_EQ(w.toPlainText(), "Zlloab");
    w.setModified(false);
    ASSERT_EQ(modified.count(), 1);
    EXPECT_EQ(modified.takeFirst().at(0).toBool(), false);
    w.setPlainText("new");
    EXPECT_EQ(text.count(), 4);
}

TEST(MemoWidget, PropertiesReachTheControl) {
    vela::qt::MemoWidget w;
    // setProperty returns true only for a property declared in the meta-object, so each of these
    // checks proves both the declaration and its effect on the control.
    EXPECT_TRUE(w.setProperty("readOnly", true));
    EXPECT_TRUE(w.memo().ReadOnly());
    EXPECT_TRUE(w.setProperty("wordWrap", false));
    EXPECT_FALSE(w.memo().WordWrap());
    EXPECT_TRUE(w.setProperty("plainText", QString("a\nb")));
    EXPECT_EQ(w.memo().ParagraphCount(), 2);
    // The user property is the one Qt's item delegates and data mappers read and write by default.
    EXPECT_EQ(w.metaObject()->userProperty().name(), QByteArray("plainText"));
    // A style sheet's font is the control's font.
    w.setStyleSheet("vela--qt--MemoWidget { font-size: 19pt; }");
    // Qt applies style sheets when a widget is polished, normally on first show. This widget is
    // never shown, so polishing is forced before the font is read.
    w.ensurePolished();
    EXPECT_EQ(w.memo().Font()->Size(), 19);
}

// The widget follows changes without taking the control's OnChange from the application.
TEST(MemoWidget, TheControlsOnChangeStaysFree) {
    vela::qt::MemoWidget w;
    int changes = 0;
    // The handler is assigned after the widget is built and replaces whatever was there. If the
    // widget relied on this slot for itself, textChanged would stop arriving; both must count the
    // same two edits.
    w.memo().OnChange = [&](tk::TObject*) { ++changes; };
    QSignalSpy text(&w, &vela::qt::MemoWidget::textChanged);
    w.setPlainText("a");
    w.insertPlainText("b");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(text.count(), 2);
}

TEST(MemoWidget, ReadOnlyRefusesTyping) {
    vela::qt::MemoWidget w;
    w.show();
    w.setPlainText("fixed");
    // Set after the text, so the key press is the only edit attempted under read-only, and the spy
    // made next sees nothing but that attempt.
    w.setReadOnly(true);
    QSignalSpy text(&w, &vela::qt::MemoWidget::textChanged);
    QTest::keyClick(w.editorWidget(), Qt::Key_X);
    EXPECT_EQ(w.toPlainText(), "fixed");
    EXPECT_EQ(text.count(), 0);
}

} // namespace
