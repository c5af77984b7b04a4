/*
 * Presents a memo widget to Qt's accessibility layer as one editable text. The factory at the end
 * is registered once and builds an adapter for the widget itself or for its editor area, both
 * bound to the same MemoWidget. Selection and caret calls pass straight to that widget. Calls that
 * ask the control directly convert their offsets first, because the control counts a paragraph
 * break as two positions and Qt's side as one.
 */
#include "VelaMemo/widgets/MemoAccessible.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/navigation_layout/DisplayCoords.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/widgets/MemoWidget.h"

#include <QAccessible>

#include <algorithm>

namespace vela::qt {

MemoAccessible::MemoAccessible(QWidget* widget, MemoWidget* memo)
    : QAccessibleWidget(widget, QAccessible::EditableText), fMemo(memo) {}

// The cast matters because the text interface is a second base class: its address differs from
// that of the QAccessibleWidget part, and the void pointer carries no type to correct it later.
void* MemoAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString MemoAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return fMemo->toPlainText();
    return QAccessibleWidget::text(t);
}

QAccessible::State MemoAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.readOnly = fMemo->isReadOnly();
    s.selectableText = true;
    return s;
}

void MemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // The control has a single selection, so any index but 0 yields the empty range 0, 0, as does
    // a bare caret.
    if (selectionIndex != 0 || !fMemo->hasSelectedText()) return;
    *startOffset = fMemo->selectionStart();
    *endOffset = fMemo->selectionEnd();
}

int MemoAccessible::selectionCount() const {
    return fMemo->hasSelectedText() ? 1 : 0;
}

// Replaces the current selection instead of adding a second one; the caret ends at endOffset.
void MemoAccessible::addSelection(int startOffset, int endOffset) {
    fMemo->setSelection(startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex) {
    // Setting the caret to where it already stands drops the selection without moving the caret.
    if (selectionIndex == 0) fMemo->setCursorPosition(fMemo->cursorPosition());
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) fMemo->setSelection(startOffset, endOffset);
}

int MemoAccessible::cursorPosition() const {
    return fMemo->cursorPosition();
}

void MemoAccessible::setCursorPosition(int position) {
    fMemo->setCursorPosition(position);
}

// Both read the stretch asked for only, so a screen reader stays quick on a large text.
QString MemoAccessible::text(int startOffset, int endOffset) const {
    const int count = characterCount();
    // The start is clamped first because it is the lower bound for the end: with 10 characters,
    // (-2, 40) reads 0 to 10 and (8, 3) reads nothing.
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    QString part = tk::qt::ToQString(
        fMemo->memo().GetTextPart(fMemo->toMemoPosition(startOffset), fMemo->toMemoPosition(endOffset)));
    // Breaks shrink to one character so that the result's length agrees with the offsets asked
    // for.
    part.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return part;
}

int MemoAccessible::characterCount() const {
    // Converts the end position, so "a", CR LF, "b" counts as 3 although the control holds 4.
    return fMemo->fromMemoPosition(fMemo->memo().CharCount());
}

QRect MemoAccessible::characterRect(int offset) const {
    vela::TVelaMemo& memo = fMemo->memo();
    QWidget* area = fMemo->editorWidget();
    if (!area) return {};
    vela::TVelaNavigator nav(&memo);
    nav.SetPos(fMemo->toMemoPosition(offset));
    if (!nav.IsVisible()) return {};
    const int32_t x = vela::DisplayX(nav);
    const int32_t top = vela::DisplayY(nav) - memo.LineBase();
    // At least one pixel, so a position without width still has a rectangle.
    const int32_t width = std::max(vela::DisplayWidth(nav), 1);
    return {area->mapToGlobal(QPoint(x, top)), QSize(width, memo.LineHeightRT())};
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
    QWidget* area = fMemo->editorWidget();
    // Without an editor area, or with a screen point outside it, the answer is -1.
    if (!area) return -1;
    const QPoint p = area->mapFromGlobal(point);
    if (!area->rect().contains(p)) return -1;
    vela::TVelaNavigator nav(&fMemo->memo());
    vela::SetDisplayPos(nav, {p.x(), p.y()});
    return fMemo->fromMemoPosition(nav.Pos());
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Scrolling works through the selection: it replaces the user's own and puts the caret at
    // endIndex.
    fMemo->setSelection(startIndex, endIndex);
    fMemo->memo().ScrollInView();
}

QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

namespace {

// Returns null for objects that are not ours, which leaves them to Qt's other factories. The
// nearest MemoWidget above decides, and accepts only its editor area, not the frame or other
// children.
QAccessibleInterface* MemoAccessibleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (auto* memo = qobject_cast<MemoWidget*>(widget)) return new MemoAccessible(widget, memo);
    // The editor area inside a MemoWidget, which holds the focus.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto* memo = qobject_cast<MemoWidget*>(up))
            return memo->editorWidget() == widget ? new MemoAccessible(widget, memo) : nullptr;
    return nullptr;
}

} // namespace

void InstallMemoAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(MemoAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace vela::qt
