#include "VelaMemo/widgets/MemoWidget.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/qt/QtBackend.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"
#include "VelaMemo/widgets/MemoAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QFontInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace vela::qt {

namespace {

// Text as the control stores it: every break (LF, CR LF or a lone CR) becomes CR LF.
UnicodeString ToMemoText(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return tk::qt::FromQString(t);
}

QString FromMemoText(const UnicodeString& text) {
    QString t = tk::qt::ToQString(text);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

} // namespace

class MemoWidget::ChangeListener : public vela::IvmsNotify {
public:
    explicit ChangeListener(MemoWidget& w) : fWidget(w) {}
    void Notify(tk::TComponent*, vela::TvmEvents events) override {
        if (!events.Contains(vela::vmeChange)) return;
        emit fWidget.textChanged();
        if (!fWidget.fQuiet) fWidget.reportState();
    }

private:
    MemoWidget& fWidget;
};

MemoWidget::MemoWidget(QWidget* parent) : QWidget(parent) {
    if (!tk::QtBackendActive()) tk::UseQtBackend();
    InstallMemoAccessibleFactory();
    fMemo = std::make_unique<vela::TVelaMemo>(nullptr);
    applyFont();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fFrame = tk::qt::EmbedControl(*fMemo, this);
    if (fFrame) layout->addWidget(fFrame);
    if (QWidget* client = editorWidget()) setFocusProxy(client);
    setFocusPolicy(Qt::StrongFocus);
    // The control reports every change of its text and every move of its selection; the widget turns
    // them into the signals of what did change.
    fListener = std::make_unique<ChangeListener>(*this);
    fMemo->NotifyList().push_back(fListener.get());
    fMemo->OnSelMove = [this](tk::TObject*) {
        if (!fQuiet) reportState();
    };
}

MemoWidget::~MemoWidget() {
    for (vela::IvmsNotify*& slot : fMemo->NotifyList())
        if (slot == fListener.get()) slot = nullptr;
    fMemo->OnSelMove = nullptr;
    fMemo->DestroyHandle();
}

void MemoWidget::setPlainText(const QString& text) {
    fMemo->SetText(ToMemoText(text));
}

QString MemoWidget::toPlainText() const {
    return FromMemoText(fMemo->Text());
}

bool MemoWidget::isReadOnly() const {
    return fMemo->ReadOnly();
}

void MemoWidget::setReadOnly(bool readOnly) {
    fMemo->SetReadOnly(readOnly);
}

bool MemoWidget::wordWrap() const {
    return fMemo->WordWrap();
}

void MemoWidget::setWordWrap(bool wrap) {
    fMemo->SetWordWrap(wrap);
}

void MemoWidget::setHighlighter(vela::TVelaHighlighter* highlighter) {
    fMemo->SetHighlighter(highlighter);
}

vela::TVelaHighlighter* MemoWidget::highlighter() const {
    return fMemo->Highlighter();
}

bool MemoWidget::isModified() const {
    return fMemo->Modified();
}

void MemoWidget::setModified(bool modified) {
    fMemo->SetModified(modified);
    reportState();
}

int MemoWidget::cursorPosition() const {
    return fromMemoPosition(fMemo->SelStart());
}

int MemoWidget::anchor() const {
    return fromMemoPosition(fMemo->SelStart() + fMemo->SelLength());
}

int MemoWidget::selectionStart() const {
    return std::min(cursorPosition(), anchor());
}

int MemoWidget::selectionEnd() const {
    return std::max(cursorPosition(), anchor());
}

bool MemoWidget::hasSelectedText() const {
    return fMemo->SelLength() != 0;
}

QString MemoWidget::selectedText() const {
    return FromMemoText(fMemo->SelText());
}

void MemoWidget::setCursorPosition(int position) {
    fMemo->SetSelStart(toMemoPosition(position));
    reportState();
}

void MemoWidget::setSelection(int anchor, int position) {
    const int32_t caret = toMemoPosition(position), other = toMemoPosition(anchor);
    // Two steps of the control, one change of the selection.
    fQuiet = true;
    fMemo->SetSelStart(caret);
    fMemo->SetSelLength(other - caret);
    fQuiet = false;
    reportState();
}

void MemoWidget::selectAll() {
    fMemo->SelectAll();
    reportState();
}

void MemoWidget::insertPlainText(const QString& text) {
    fQuiet = true;
    fMemo->SetSelText(ToMemoText(text));
    fQuiet = false;
    reportState();
}

// A position of toPlainText() lies in paragraph p when p breaks come before it; the control counts
// each of them twice.  The paragraph is found by bisection over the paragraphs' start offsets.
int MemoWidget::toMemoPosition(int position) const {
    const int32_t count = fMemo->ParagraphCount();
    if (position <= 0 || count <= 0) return 0;
    int32_t lo = 0, hi = count - 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (fMemo->getParsOffset(mid) - mid <= position)
            lo = mid;
        else
            hi = mid - 1;
    }
    return std::min(position + lo, fMemo->CharCount());
}

int MemoWidget::fromMemoPosition(int memoPosition) const {
    const int32_t pos = std::clamp(memoPosition, 0, fMemo->CharCount());
    const int32_t par = fMemo->GetParFromOffset(pos);
    // Inside a break (between its CR and LF) counts as its start.
    const int32_t offset =
        std::min(pos - fMemo->getParsOffset(par), int32_t(fMemo->getParString(par).size()));
    return fMemo->getParsOffset(par) - par + offset;
}

QWidget* MemoWidget::editorWidget() const {
    return fMemo->HandleAllocated() ? tk::qt::ClientWidget(fMemo->Handle()) : nullptr;
}

QSize MemoWidget::sizeHint() const {
    return {400, 300};
}

void MemoWidget::changeEvent(QEvent* e) {
    // A font set on the widget, directly or by a style sheet, is the control's font.
    if (e->type() == QEvent::FontChange) applyFont();
    QWidget::changeEvent(e);
}

void MemoWidget::applyFont() {
    const QFontInfo info(font());
    tk::TFont& f = *fMemo->Font();
    f.SetName(tk::qt::FromQString(info.family()));
    f.SetSize(std::max(1, info.pointSize()));
}

void MemoWidget::reportState() {
    const int caret = cursorPosition(), start = selectionStart(), end = selectionEnd();
    const bool modified = fMemo->Modified();
    // A caret moving with nothing selected changes no selection.
    const bool selection =
        (start != fReportedStart || end != fReportedEnd) && (start != end || fReportedStart != fReportedEnd);
    const bool moved = caret != fReportedCaret;
    const bool modification = modified != fReportedModified;
    fReportedStart = start;
    fReportedEnd = end;
    fReportedCaret = caret;
    fReportedModified = modified;
    if (selection) emit selectionChanged();
    if (moved) emit cursorPositionChanged();
    // Screen readers follow the caret and the selection of the editor area, which has the focus.
    if ((selection || moved) && QAccessible::isActive()) {
        QObject* target = editorWidget() ? static_cast<QObject*>(editorWidget()) : this;
        if (selection) {
            QAccessibleTextSelectionEvent ev(target, start, end);
            ev.setCursorPosition(caret);
            QAccessible::updateAccessibility(&ev);
        } else {
            QAccessibleTextCursorEvent ev(target, caret);
            QAccessible::updateAccessibility(&ev);
        }
    }
    if (modification) emit modificationChanged(modified);
}

} // namespace vela::qt
