// The window's edit, search and view commands.
#include "PadWindow.h"

#include "Highlighting.h"
#include "SearchActions.h"

#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"

#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>

namespace velapad {

using tk::UnicodeString;

namespace {

// The view borrows the characters of s, so s must outlive it. The searches below keep the text in
// a local for that reason, and do not pass the result of Text() straight in.
std::u16string_view View(const UnicodeString& s) {
    return {s.data(), s.size()};
}

// percent of a and the rest of b.
QColor Blend(const QColor& a, const QColor& b, int percent) {
    // Whole-number arithmetic per channel: 50 percent of 212 and 30 gives (10600 + 1500) / 100 =
    // 121. A percent from 0 to 100 keeps the result between the two channels.
    auto mix = [percent](int x, int y) { return (x * percent + y * (100 - percent)) / 100; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The selection as [start, end), whichever side the caret is on.
std::pair<int32_t, int32_t> SelectionRange(vela::TVelaMemo& memo) {
    // SelStart is the caret and SelLength is signed from there to the other end. A caret at 10
    // with length -4 gives [6, 10), and a caret at 6 with length 4 gives the same.
    const int32_t caret = memo.SelStart(), other = caret + memo.SelLength();
    return {std::min(caret, other), std::max(caret, other)};
}

} // namespace

// ---- edit ----

void TPadWindow::SetColumnBlockMode(bool on) {
    // Like the other view setters, this stores the value first, because ApplyView reads the field.
    // The menu action is checked for null, so the setting can be made before the menu exists.
    fColumnBlock = on;
    if (fColumnAct) fColumnAct->setChecked(on);
    ApplyViewToAll();
}

void TPadWindow::SetKeepUndoHistory(bool on) {
    fKeepUndo = on;
    if (fKeepUndoAct) fKeepUndoAct->setChecked(on);
    ApplyViewToAll();
}

void TPadWindow::ToggleOverwrite() {
    // Overwrite mode is kept by the memo itself. It is not among the window's settings that
    // ApplyView hands to the documents, so it is switched for the current one alone.
    if (TPadDocument* d = Current()) d->Memo().SetOverwrite(!d->Memo().Overwrite());
    UpdateStatus();
}

// ---- search ----

void TPadWindow::BuildSearchActions() {
    // The target is a pair of callbacks, not a memo: the first looks up the current document when
    // it is called, so the search follows a change of tab and gets null when there is none. The
    // second marks the dialog as the last search used, which RepeatSearch goes by.
    const TSearchTarget target{
        [this]() -> vela::TVelaMemo* { return Current() ? &Current()->Memo() : nullptr; },
        [this] { fLastSearchByBar = false; }};
    fSearchFind = std::make_unique<TPadSearchFind>(target);
    fSearchFindNext = std::make_unique<vela::TvmSearchFindNext>(nullptr);
    // Find next takes its search from the find action, through a plain pointer. The find action
    // must exist first, and whoever replaces it has to link the two again.
    fSearchFindNext->SetSearchFind(fSearchFind.get());
    fSearchReplace = std::make_unique<TPadSearchReplace>(target);
}

// Needs BuildSearchActions to have run, as fSearchFind is used without a test.
tk::TFindDialog* TPadWindow::FindDialog() const {
    return fSearchFind->Dialog();
}

tk::TReplaceDialog* TPadWindow::ReplaceDialog() const {
    return fSearchReplace->ReplaceDialog();
}

namespace {

// A short single-line selection is what the user means to look for.
std::optional<UnicodeString> SearchableSelection(vela::TVelaMemo& memo) {
    if (memo.SelLength() <= 0 || memo.SelLength() >= 200) return std::nullopt;
    UnicodeString sel = memo.SelText();
    // Either character rules the selection out: a selection that crosses a line break is more
    // likely a piece of text than something to look for.
    if (sel.find_first_of(u"\r\n") != UnicodeString::npos) return std::nullopt;
    return sel;
}

// The dialog just shown takes the keys typed next, also where no window manager hands it the focus.
void FocusDialog(tk::TFindDialog& dialog) {
    // There may be no window for the dialog, and then nothing is done.
    if (QDialog* w = tk::qt::QtDialogService().FindWindow(dialog)) {
        w->raise();
        w->activateWindow();
    }
}

} // namespace

// Opens the find dialog on the current memo. UpdateTarget comes first because Enabled is its
// result, and the text to find is filled in before ExecuteTarget shows the dialog. Without a
// suitable selection the dialog keeps the text it had.
void TPadWindow::FindWithDialog() {
    TPadDocument* d = Current();
    if (!d) return;
    vela::TVelaMemo& memo = d->Memo();
    fSearchFind->UpdateTarget(&memo);
    if (!fSearchFind->Enabled()) return;
    if (const auto sel = SearchableSelection(memo)) fSearchFind->Dialog()->SetFindText(*sel);
    fSearchFind->ExecuteTarget(&memo);
    FocusDialog(*fSearchFind->Dialog());
}

void TPadWindow::ReplaceWithDialog() {
    TPadDocument* d = Current();
    if (!d) return;
    vela::TVelaMemo& memo = d->Memo();
    fSearchReplace->UpdateTarget(&memo);
    // The read-only test stands beside Enabled, as in UpdateEditActions, so that the command and
    // its menu entry agree.
    if (!fSearchReplace->Enabled() || memo.ReadOnly()) return;
    if (const auto sel = SearchableSelection(memo)) fSearchReplace->Dialog()->SetFindText(*sel);
    fSearchReplace->ExecuteTarget(&memo);
    FocusDialog(*fSearchReplace->Dialog());
}

void TPadWindow::ShowRegexBar(bool withReplace) {
    // The box stays ticked afterwards: ShowFindBar leaves the options as they are, so a later
    // search from the bar is still a regular expression until the user clears it.
    fRegexBox->setChecked(true);
    ShowFindBar(withReplace);
}

// Repeats whichever search was used last. After the find bar it is Find with the remembered
// pattern and options; otherwise the dialog's text is searched through the library. If the dialog
// has no text yet it is opened and the result is false, since nothing has been searched.
bool TPadWindow::RepeatSearch(bool backward) {
    if (fLastSearchByBar && !fLastPattern.isEmpty()) return Find(fLastPattern, fLastOptions, backward);
    TPadDocument* d = Current();
    if (!d) return false;
    if (fSearchFind->Dialog()->FindText().empty()) {
        FindWithDialog();
        return false;
    }
    // The library's search goes on from the caret: from the selection's end forward and its start
    // backward, the match selected is passed over. A miss is told by the search itself, and the
    // selection comes back.
    vela::TVelaMemo& memo = d->Memo();
    // Kept as caret and signed length, not as a range, so that a miss restores the caret to the
    // side it was on.
    const int32_t caret = memo.SelStart(), length = memo.SelLength();
    const auto [selStart, selEnd] = SelectionRange(memo);
    memo.SetSelLength(0);
    memo.SetSelStart(backward ? selStart : selEnd);
    // Read back from the memo, so the test after the search compares with the position the memo
    // really took.
    const int32_t from = memo.SelStart();
    if (backward)
        fSearchFind->Repeat(true);
    else
        fSearchFindNext->ExecuteTarget(&memo);
    // A hit shows in the memo itself: the caret has moved or something is selected. Both were
    // reset above, so an unchanged caret with no selection means a miss.
    const bool found = memo.SelStart() != from || memo.SelLength() != 0;
    if (!found) {
        memo.SetSelStart(caret);
        memo.SetSelLength(length);
    }
    UpdateStatus();
    return found;
}

// Must succeed before the search object is used. A pattern that cannot be prepared is told to the
// user here, so callers just return.
bool TPadWindow::PrepareSearch(TTextSearch& search, const QString& pattern, const TSearchOptions& options) {
    const QString error = search.Prepare(pattern, options);
    if (error.isEmpty()) return true;
    fPrompts->Tell(error);
    return false;
}

// Selects a match with the caret at the end the search was heading for. A match at 10 of length 4
// gives caret 14 and length -4 going forward, caret 10 and length 4 going backward. The old length
// is cleared before the caret moves, since a length counts from the caret. A current document is
// required.
void TPadWindow::SelectMatch(const TMatch& m, bool backward) {
    vela::TVelaMemo& memo = Current()->Memo();
    memo.SetSelLength(0);
    memo.SetSelStart(backward ? m.Start : m.Start + m.Length);
    memo.SetSelLength(backward ? m.Length : -m.Length);
}

// The search behind the find bar, also used by Replace and RepeatSearch. Plain text goes through
// the memo's own FindTxt and regular expressions through TTextSearch on a copy of the text; both
// start at the edge of the selection and wrap once. A miss is shown in the status bar, a bad
// pattern through the prompts.
bool TPadWindow::Find(const QString& pattern, const TSearchOptions& options, bool backward) {
    TPadDocument* d = Current();
    if (!d || pattern.isEmpty()) return false;
    // Remembered before searching, so a pattern that is not found can still be repeated.
    // RepeatSearch passes these same fields in by reference, in which case they are assigned to
    // themselves, which changes nothing.
    fLastPattern = pattern;
    fLastOptions = options;
    fLastSearchByBar = true;
    vela::TVelaMemo& memo = d->Memo();
    // A search goes round the whole text: the part still being appended comes in first.
    memo.FinishLoading();
    bool found;
    if (!options.RegularExpression) {
        // From the end of the selection forward or its start backward, then once round from the other
        // end of the text; a failed search gives the selection back.
        const int32_t caret = memo.SelStart(), length = memo.SelLength();
        // The range is taken before the length is cleared, because clearing it loses the other end
        // of the selection.
        const auto [selStart, selEnd] = SelectionRange(memo);
        memo.SetSelLength(0);
        memo.SetSelStart(backward ? selStart : selEnd);
        auto find = [&](bool global) {
            return memo.FindTxt(tk::qt::FromQString(pattern), !backward, options.MatchCase, options.WholeWord,
                                global);
        };
        // The second call, with global set, is the wrap; it runs just when the first finds
        // nothing.
        found = find(false) || find(true);
        if (!found) {
            memo.SetSelStart(caret);
            memo.SetSelLength(length);
        }
    } else {
        TTextSearch search;
        // A bad pattern ends the search with the selection as it was. On this path the selection
        // is not touched until there is a match, so nothing has to be restored.
        if (!PrepareSearch(search, pattern, options)) return false;
        // Searching takes the whole text: what is still being appended comes in first.
        memo.FinishLoading();
        const UnicodeString text = memo.Text();
        const auto [selStart, selEnd] = SelectionRange(memo);
        // With [6, 10) selected the search goes forward from 10 or backward from 6, which passes
        // over the selected match.
        TMatch m = search.Find(View(text), backward ? selStart : selEnd, backward);
        // The wrap starts at 0 going forward and at the text's length going backward. If the text
        // has a single match, this finds the one already selected again, and that counts as found.
        if (!m.Found()) m = search.Find(View(text), backward ? int32_t(text.size()) : 0, backward);
        found = m.Found();
        if (found) SelectMatch(m, backward);
    }
    if (!found) {
        statusBar()->showMessage(QStringLiteral("“%1” not found").arg(pattern), 4000);
        return false;
    }
    memo.ScrollInView();
    UpdateStatus();
    return true;
}

bool TPadWindow::FindNext() {
    return RepeatSearch(false);
}

bool TPadWindow::FindPrevious() {
    return RepeatSearch(true);
}

// Replaces the selection if it is exactly a match, then goes on to the next one. In "cat cat" with
// the caret at 0, a first call for "cat" selects [0, 3) and changes nothing; a second replaces it
// and selects the other. The result says whether a further match was found, not whether something
// was replaced.
bool TPadWindow::Replace(const QString& pattern, const QString& replacement, const TSearchOptions& options) {
    TPadDocument* d = Current();
    if (!d || pattern.isEmpty()) return false;
    vela::TVelaMemo& memo = d->Memo();
    if (memo.ReadOnly()) return false;
    TTextSearch search;
    if (!PrepareSearch(search, pattern, options)) return false;
    // Searching takes the whole text: what is still being appended comes in first.
    memo.FinishLoading();
    const UnicodeString text = memo.Text();
    const auto [selStart, selEnd] = SelectionRange(memo);
    // Searches the whole text from the selection's start and not the selected text by itself, so
    // that whole-word and similar conditions see the characters around it.
    const TMatch m = search.Find(View(text), selStart, false);
    if (m.Found() && m.Start == selStart && m.Start + m.Length == selEnd)
        memo.SetSelText(search.Replacement(View(text), m, replacement));
    // After the replacement the copy in text is out of date; Find works from the memo as it is
    // now.
    return Find(pattern, options, false);
}

// Replaces every match in the whole text, wherever the selection is, and returns how many there
// were. No document, an empty pattern, a read-only memo or a bad pattern gives 0.
int TPadWindow::ReplaceAll(const QString& pattern, const QString& replacement,
                           const TSearchOptions& options) {
    TPadDocument* d = Current();
    if (!d || pattern.isEmpty()) return 0;
    vela::TVelaMemo& memo = d->Memo();
    if (memo.ReadOnly()) return 0;
    TTextSearch search;
    if (!PrepareSearch(search, pattern, options)) return 0;
    // Searching takes the whole text: what is still being appended comes in first.
    memo.FinishLoading();
    const UnicodeString text = memo.Text();
    // The span from the first match to the end of the last is rebuilt and put back in one edit.
    std::u16string rebuilt;
    int count = 0;
    // first is where the rebuilt span begins, and -1 until there is a match; copied is how far the
    // old text has been taken over. For "a-b-a" with "a" becoming "xx", the matches at 0 and 4
    // build "xx", then "-b-" and "xx", and "xx-b-xx" replaces [0, 5).
    int32_t first = -1, copied = 0;
    // The search runs over the old text and resumes after each match, so inserted text is not
    // searched: "a" can be replaced by "aa" without matching its own result.
    for (TMatch m = search.Find(View(text), 0, false); m.Found();
         m = search.Find(View(text), m.Start + m.Length, false)) {
        // Setting both to the first match makes the append below add nothing the first time, which
        // keeps the text before it out of the rebuilt span.
        if (first < 0) first = copied = m.Start;
        rebuilt.append(text, size_t(copied), size_t(m.Start - copied));
        rebuilt += search.Replacement(View(text), m, replacement);
        copied = m.Start + m.Length;
        ++count;
    }
    // Without a match the memo is left alone, so no empty edit is made.
    if (count == 0) {
        statusBar()->showMessage(QStringLiteral("“%1” not found").arg(pattern), 4000);
        return 0;
    }
    memo.SetSelStart(first);
    memo.SetSelLength(copied - first);
    memo.SetSelText(rebuilt);
    statusBar()->showMessage(QStringLiteral("%1 replaced").arg(count), 4000);
    UpdateStatus();
    return count;
}

TSearchOptions TPadWindow::FindBarOptions() const {
    // Filled by position: the fields of TSearchOptions have to stay in the order case, whole word,
    // regular expression.
    return {fCaseBox->isChecked(), fWordBox->isChecked(), fRegexBox->isChecked()};
}

// Builds the bar once, hidden, with the find row above a replace row. The widgets have the bar or
// the replace row as parent and are destroyed with it. The buttons read the edits and boxes when
// clicked, so a change to an option takes effect with the next search.
void TPadWindow::BuildFindBar() {
    fFindBar = new QWidget(this);
    auto* rows = new QVBoxLayout(fFindBar);
    rows->setContentsMargins(6, 4, 6, 4);
    auto* findRow = new QHBoxLayout;
    fFindEdit = new QLineEdit(fFindBar);
    fFindEdit->setPlaceholderText(QStringLiteral("Find"));
    fCaseBox = new QCheckBox(QStringLiteral("Match &case"), fFindBar);
    fWordBox = new QCheckBox(QStringLiteral("&Whole words"), fFindBar);
    fRegexBox = new QCheckBox(QStringLiteral("Regular e&xpression"), fFindBar);
    auto* next = new QPushButton(QStringLiteral("&Next"), fFindBar);
    auto* prev = new QPushButton(QStringLiteral("&Previous"), fFindBar);
    auto* closeBtn = new QToolButton(fFindBar);
    closeBtn->setText(QStringLiteral("×"));
    closeBtn->setAutoRaise(true);
    findRow->addWidget(new QLabel(QStringLiteral("Find:"), fFindBar));
    findRow->addWidget(fFindEdit, 1);
    findRow->addWidget(prev);
    findRow->addWidget(next);
    findRow->addWidget(fCaseBox);
    findRow->addWidget(fWordBox);
    findRow->addWidget(fRegexBox);
    findRow->addWidget(closeBtn);
    rows->addLayout(findRow);
    // The replace row is a widget of its own and not just a layout, so that ShowFindBar can show
    // or hide it as one.
    fReplaceRow = new QWidget(fFindBar);
    auto* replaceRow = new QHBoxLayout(fReplaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    fReplaceEdit = new QLineEdit(fReplaceRow);
    fReplaceEdit->setPlaceholderText(
        QStringLiteral("Replace with ($1 for a group with regular expressions)"));
    auto* replace = new QPushButton(QStringLiteral("&Replace"), fReplaceRow);
    auto* replaceAll = new QPushButton(QStringLiteral("Replace &All"), fReplaceRow);
    replaceRow->addWidget(new QLabel(QStringLiteral("Replace:"), fReplaceRow));
    replaceRow->addWidget(fReplaceEdit, 1);
    replaceRow->addWidget(replace);
    replaceRow->addWidget(replaceAll);
    rows->addWidget(fReplaceRow);
    fFindBar->hide();

    connect(fFindEdit, &QLineEdit::returnPressed, this,
            [this] { Find(fFindEdit->text(), FindBarOptions(), false); });
    connect(next, &QPushButton::clicked, this, [this] { Find(fFindEdit->text(), FindBarOptions(), false); });
    connect(prev, &QPushButton::clicked, this, [this] { Find(fFindEdit->text(), FindBarOptions(), true); });
    connect(replace, &QPushButton::clicked, this,
            [this] { Replace(fFindEdit->text(), fReplaceEdit->text(), FindBarOptions()); });
    connect(replaceAll, &QPushButton::clicked, this,
            [this] { ReplaceAll(fFindEdit->text(), fReplaceEdit->text(), FindBarOptions()); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), fFindBar);
    // Limits Escape to the time when the focus is in the bar or one of its children; elsewhere in
    // the window the key keeps its other uses.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Escape clicks the close button, so both ways of closing go through the one handler below,
    // which also gives the focus back to the text.
    connect(escape, &QShortcut::activated, closeBtn, &QToolButton::click);
    connect(closeBtn, &QToolButton::clicked, this, [this] {
        fFindBar->hide();
        if (TPadDocument* d = Current()) d->FocusMemo();
    });
}

void TPadWindow::ShowFindBar(bool withReplace) {
    // Without a suitable selection the pattern of the last search stays in the edit. It is
    // selected below either way, so typing replaces it.
    if (TPadDocument* d = Current())
        if (const auto sel = SearchableSelection(d->Memo())) fFindEdit->setText(tk::qt::ToQString(*sel));
    fReplaceRow->setVisible(withReplace);
    fFindBar->show();
    fFindEdit->setFocus();
    fFindEdit->selectAll();
}

void TPadWindow::GoToLine() {
    TPadDocument* d = Current();
    if (!d) return;
    // While the control still appends text, any line may be asked for: the jump reads up to it.
    vela::TVelaMemo& memo = d->Memo();
    // The memo counts paragraphs from 0 and the user counts lines from 1, hence the + 1. During a
    // background load the count covers just what has been appended, so the prompt is also told
    // that the load is still running.
    const std::optional<int> line =
        fPrompts->AskLine(memo.SelPar() + 1, memo.ParagraphCount(), memo.LoadingInBackground());
    if (line) GoToLine(*line);
}

// Takes a line counted from 1 and moves the caret to its start, dropping the selection.
void TPadWindow::GoToLine(int line) {
    TPadDocument* d = Current();
    if (!d) return;
    vela::TVelaMemo& memo = d->Memo();
    // A line past the text appended so far: the load reads on up to it, not to the end.
    memo.FinishLoadingUpToParagraph(line - 1);
    const int32_t par = std::clamp(line - 1, 0, memo.ParagraphCount() - 1);
    memo.SetSelLength(0);
    memo.SetSelStart(memo.getParsOffset(par));
    memo.ScrollInView();
    d->FocusMemo();
    UpdateStatus();
}

// ---- view ----

void TPadWindow::ApplyView(TPadDocument& doc) {
    vela::TVelaMemo& m = doc.Memo();
    m.SetWordWrap(fWordWrap);
    // Wrapped lines fit the width, so the horizontal bar is needed just without wrapping.
    m.SetScrollBars(fWordWrap ? tk::ssVertical : tk::ssBoth);
    // Starts as an empty set, and setting it while the option is off is what hides the marks
    // again.
    vela::TvmNonPrintChars np;
    if (fShowNonPrinting) {
        np.Include(vela::vmNPSpace);
        np.Include(vela::vmNPTab);
        np.Include(vela::vmNPReturn);
    }
    m.SetShowNonPrintChars(np);
    // The options are read, changed in one flag and set back, so the memo's other options stay as
    // they are.
    vela::TVelaMemoOptions options = m.Options();
    options.Set(vela::vmoBlockSelection, fColumnBlock);
    m.SetOptions(options);
    doc.SetKeepUndo(fKeepUndo);
    doc.SetGutterNumbers(fGutterNumbers);
    doc.SetFoldingBar(fFoldingBar);
    ApplyFont(doc);
    ApplyColours(doc);
}

// Separate from ApplyView so that zooming and choosing a font do not set the rest of the view
// again. The gutter's numbers take the same family and size as the text, to stay in line with it.
void TPadWindow::ApplyFont(TPadDocument& doc) {
    tk::TFont& font = *doc.Memo().Font();
    font.SetName(tk::qt::FromQString(fFontFamily));
    font.SetSize(EffectiveFontSize());
    tk::TFont& numbers = *doc.Gutter().Font();
    numbers.SetName(font.Name());
    numbers.SetSize(EffectiveFontSize());
}

void TPadWindow::ApplyColours(TPadDocument& doc) {
    struct TColours {
        QColor Base, Text, Highlight, HighlightText;
    };
    static const TColours light{QColor(0xff, 0xff, 0xff), QColor(0x1e, 0x1e, 0x1e), QColor(0xad, 0xd6, 0xff),
                                QColor(0x00, 0x00, 0x00)};
    static const TColours dark{QColor(0x1e, 0x1f, 0x22), QColor(0xd4, 0xd4, 0xd4), QColor(0x26, 0x4f, 0x78),
                               QColor(0xff, 0xff, 0xff)};
    // Read on each call, unlike the two fixed schemes, so the desktop's colours are those in force
    // now. The palette also serves any scheme that is neither light nor dark.
    const QPalette p = QApplication::palette();
    const TColours desktop{p.color(QPalette::Base), p.color(QPalette::Text), p.color(QPalette::Highlight),
                           p.color(QPalette::HighlightedText)};
    const TColours& c = fScheme == TColourScheme::Light  ? light
                        : fScheme == TColourScheme::Dark ? dark
                                                         : desktop;
    vela::TVelaMemo& m = doc.Memo();
    m.SetColor(tk::qt::FromQColor(c.Base));
    m.Font()->SetColor(tk::qt::FromQColor(c.Text));
    m.SetSelBackColor(tk::qt::FromQColor(c.Highlight));
    m.SetSelTextColor(tk::qt::FromQColor(c.HighlightText));
    // The gutter a shade off the text's background, its numbers halfway to the text colour.
    const bool darkBase = c.Base.lightness() < 128;
    vela::TVelaGutter& g = doc.Gutter();
    // Lighter by 30 percent on a dark background; on a light one the brightness is divided by
    // 1.06, which takes white from 255 to about 240.
    g.SetColor(tk::qt::FromQColor(darkBase ? c.Base.lighter(130) : c.Base.darker(106)));
    g.Font()->SetColor(tk::qt::FromQColor(Blend(c.Text, c.Base, 50)));
    // The folding bar is masked onto the background (each channel of the pen and-ed with it), which
    // can only darken: sky blue on a light background, black on a dark one, where any colour would
    // come out as faint as the background itself. Its signs are white boxes: their strokes are dark.
    vela::TvmCollapseHandler& bar = doc.FoldingBar();
    bar.BarPen()->SetColor(darkBase ? tk::clBlack : tk::clSkyBlue);
    // Picks the darker of the two colours, the background in a dark scheme and the text in a light
    // one, and darkens it further for the strokes on the white boxes.
    const QColor& darker = darkBase ? c.Base : c.Text;
    bar.CollapseSignPen()->SetColor(tk::qt::FromQColor(darker.darker(150)));
    doc.SetDarkStyles(darkBase);
}

void TPadWindow::ApplyViewToAll() {
    for (int i = 0; i < DocumentCount(); ++i) ApplyView(*Document(i));
}

void TPadWindow::SetWordWrap(bool on) {
    fWordWrap = on;
    if (fWrapAct) fWrapAct->setChecked(on);
    ApplyViewToAll();
}

void TPadWindow::SetShowNonPrinting(bool on) {
    fShowNonPrinting = on;
    if (fNonPrintAct) fNonPrintAct->setChecked(on);
    ApplyViewToAll();
}

void TPadWindow::ChooseFont() {
    QFont current(fFontFamily, EffectiveFontSize());
    // The dialog starts at the zoomed size, so the size chosen is taken as the new base and the
    // zoom cleared: base 10 with zoom 3 shows 13, and accepting it gives base 13 with zoom 0,
    // where a zoom left standing would give 16. A cancel leaves both alone.
    if (const std::optional<QFont> f = fPrompts->AskFont(current)) {
        fZoom = 0;
        // A font sized in pixels reports a point size of -1; the old base size is kept then.
        SetEditorFont(f->family(), f->pointSize() > 0 ? f->pointSize() : fFontSize);
    }
}

void TPadWindow::SetEditorFont(const QString& family, int pointSize) {
    fFontFamily = family;
    // The same limits, 4 to 96 points, hold for the base size here and for the zoomed size in
    // EffectiveFontSize and Zoom.
    fFontSize = std::clamp(pointSize, 4, 96);
    for (int i = 0; i < DocumentCount(); ++i) ApplyFont(*Document(i));
}

int TPadWindow::EffectiveFontSize() const {
    return std::clamp(fFontSize + fZoom, 4, 96);
}

void TPadWindow::Zoom(int steps) {
    // The resulting size is clamped, not the zoom, and the zoom is stored as the difference from
    // the base. Base 90 with 10 steps up gives 96 and a zoom of 6, so the next step down shows 95
    // at once and does not first use up steps beyond the limit.
    fZoom = std::clamp(EffectiveFontSize() + steps, 4, 96) - fFontSize;
    for (int i = 0; i < DocumentCount(); ++i) ApplyFont(*Document(i));
    statusBar()->showMessage(QStringLiteral("Font size %1").arg(EffectiveFontSize()), 2000);
}

void TPadWindow::ResetZoom() {
    Zoom(-fZoom);
}

void TPadWindow::SetColourScheme(TColourScheme scheme) {
    fScheme = scheme;
    for (int i = 0; i < DocumentCount(); ++i) ApplyColours(*Document(i));
}

// The file type belongs to the document, so this changes the current tab and no window setting.
void TPadWindow::SetFileType(const QString& type) {
    if (TPadDocument* d = Current()) d->SetFileType(type);
}

void TPadWindow::SetEncoding(const TEncodingChoice& choice) {
    TPadDocument* d = Current();
    if (!d) return;
    // Works on a copy of the format and sets it back whole, so the line break stays as it was.
    // SetLineBreak does the same and keeps the encoding and byte order mark.
    TFileFormat f = d->Format();
    f.Encoding = choice.Encoding;
    f.Bom = choice.Bom;
    d->SetFormat(f);
    UpdateStatus();
}

void TPadWindow::SetLineBreak(vela::TVelaLineBreak b) {
    TPadDocument* d = Current();
    if (!d) return;
    TFileFormat f = d->Format();
    f.LineBreak = b;
    d->SetFormat(f);
    UpdateStatus();
}

} // namespace velapad
