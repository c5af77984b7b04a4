// vela::qt::MemoWidget: a TVelaMemo as a Qt widget with the API Qt developers know from
// QPlainTextEdit: QString text, QTextCursor-like selection accessors, Qt signals and properties for
// Designer and style sheets.  Everything else is on the control itself (memo()); the widget uses the
// control's OnSelMove event.
//
// Positions are offsets into toPlainText(), where a paragraph break is one '\n'; the control counts
// a break as two positions (CR LF), and toMemoPosition/fromMemoPosition convert between the two.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace vela {
class TVelaMemo;
class TVelaHighlighter;
} // namespace vela

namespace vela::qt {

class MemoWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(bool modified READ isModified WRITE setModified NOTIFY modificationChanged DESIGNABLE false)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged
                   DESIGNABLE false)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged DESIGNABLE false)

public:
    // Chooses the Qt backend when the program has not (a QApplication must exist).
    explicit MemoWidget(QWidget* parent = nullptr);
    ~MemoWidget() override;

    // The whole text; paragraphs end with '\n' (CR LF and lone CR are read as breaks too).
    void setPlainText(const QString& text);
    QString toPlainText() const;

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool wordWrap() const;
    void setWordWrap(bool wrap);
    // The highlighter stays the caller's; null removes it.
    void setHighlighter(vela::TVelaHighlighter* highlighter);
    vela::TVelaHighlighter* highlighter() const;
    bool isModified() const;
    void setModified(bool modified);

    // The caret, the other end of the selection (the caret when nothing is selected), and the
    // selection's ends in ascending order.
    int cursorPosition() const;
    int anchor() const;
    int selectionStart() const;
    int selectionEnd() const;
    bool hasSelectedText() const;
    QString selectedText() const;
    // Moves the caret, taking the selection away.
    void setCursorPosition(int position);
    // Selects from anchor to position (the caret ends at position).
    void setSelection(int anchor, int position);
    void selectAll();
    // Replaces the selection (inserts at the caret when nothing is selected).
    void insertPlainText(const QString& text);

    int toMemoPosition(int position) const;
    int fromMemoPosition(int memoPosition) const;

    // The control: options, styles, keys, printing and every other part of its API.
    vela::TVelaMemo& memo() const { return *fMemo; }
    // The Qt widget that takes the keys (the control's client area).
    QWidget* editorWidget() const;

    QSize sizeHint() const override;

signals:
    // Once for each change of the text.
    void textChanged();
    // Once for each change of the selected range.
    void selectionChanged();
    // Once for each move of the caret.
    void cursorPositionChanged();
    // When the modified flag turns on or off.
    void modificationChanged(bool changed);

protected:
    void changeEvent(QEvent* e) override;

private:
    // Compares the selection, caret and modified flag with what was last reported and emits the
    // signals of what changed.
    void reportState();
    void applyFont();

    // Follows the control's change notifications, which leave its OnChange event to the application.
    class ChangeListener;
    std::unique_ptr<ChangeListener> fListener;
    std::unique_ptr<vela::TVelaMemo> fMemo;
    QWidget* fFrame = nullptr;
    int fReportedStart = 0, fReportedEnd = 0, fReportedCaret = 0;
    bool fReportedModified = false;
    // Set while the widget itself runs several steps of the control that make one change.
    bool fQuiet = false;
};

} // namespace vela::qt
