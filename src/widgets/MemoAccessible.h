// What screen readers see of a MemoWidget: an editable text with its caret, selection and character
// rectangles.  The widget and its editor area (which has the keyboard focus) answer alike.
#pragma once

#include <QAccessibleWidget>

namespace vela::qt {

class MemoWidget;

class MemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    MemoAccessible(QWidget* widget, MemoWidget* memo);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // Offsets are those of MemoWidget::toPlainText().
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    // The character's cell in screen coordinates: its left edge and width on its line, the line's
    // top and height (empty for a character on no visible line).
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    MemoWidget* fMemo;
};

// Makes Qt's accessibility ask MemoAccessible about every MemoWidget; installed once.
void InstallMemoAccessibleFactory();

} // namespace vela::qt
