/*
 * Shows a key list in a modal window and passes what the user does to fLogic, which holds the
 * working copy. Row i of lvKeys stands for fLogic->Items[i], so each insert, delete or move has to
 * be made in both. A change of selection or focus runs ProcessSelection, which fills the option
 * controls from the selected keys, and the controls' handlers write back to those keys. While the
 * window itself changes the tree or the controls, inSelect is set so that these handlers return
 * early. Finish commits the copy after exec has returned.
 */
#include "VelaMemo/dialogs/VelaKeysForm.h"

#include "VelaMemo/dialogs/VelaKeys.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vela {

using tk::qt::FromQString;
using tk::qt::ToQString;

namespace {

// Pairs of description and pattern separated by bars. FileMenu uses this one for the plain text
// form and the ini form alike.
constexpr char16_t kTextFilter[] = u"Ini files (*.ini)|*.ini|Text files (*.txt)|*.txt|All files|*.*";
constexpr char16_t kBinaryFilter[] = u"Binary files (*.kbn)|*.kbn|All files|*.*";

// A control whose value differs among the selected keys shows it in grey.
void SetGrey(QWidget* w, bool grey) {
    // Starts from the widget's present palette so that its other colours stay. Three roles are set
    // because line edits draw with Text, while labels, group boxes and buttons take WindowText or
    // ButtonText.
    QPalette p = w->palette();
    const QColor c = grey ? QColor(Qt::gray) : QColor(Qt::black);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

// The label of the pointer takes the pointer itself, so the user sees the chosen shape over it.
void ShowPointer(QLabel* label, tk::TCursor cursor) {
    // The default cursor, or one the screen has no shape for, removes the label's own pointer, so
    // it shows its parent's again.
    if (tk::HCURSOR shape = cursor != tk::crDefault ? tk::Screen().Cursors(cursor) : nullptr)
        label->setCursor(tk::qt::QtCursor(shape));
    else
        label->unsetCursor();
}

QCheckBox* Check(const char* text, QWidget* parent) {
    return new QCheckBox(QString::fromUtf8(text), parent);
}

} // namespace

// The list must outlive the window: fLogic keeps a pointer to it and writes to it in Finish.
TDlgExtKeysEditor::TDlgExtKeysEditor(TKeywordList& list, bool extended, bool allowListChanges,
                                     QWidget* parent)
    : QDialog(parent), fLogic(std::make_unique<TKeysEditorLogic>(list)) {
    Build(extended, allowListChanges);
}

// Start/stop keys can always be changed, so fReadOnly is false for them.
TDlgExtKeysEditor::TDlgExtKeysEditor(TStartStopKeyList& list, bool extended, QWidget* parent)
    : QDialog(parent), fLogic(std::make_unique<TKeysEditorLogic>(list)) {
    Build(extended, true);
}

// The tree is a child widget, so the QWidget base destroys it after this body has run and fLogic
// has gone, and the handlers use both.
TDlgExtKeysEditor::~TDlgExtKeysEditor() {
    // No selection handler may run on a window being taken down.
    if (lvKeys) lvKeys->disconnect(this);
}

// The order must be that of TKeyCheck, since callers use the same index for a box, its state and
// its bit. A new check needs its place both there and here.
std::array<QCheckBox*, kcCount> TDlgExtKeysEditor::Checks() const {
    return {ChkBMatchCase, ChkBWholeWords, ChkBBold,     ChkBItalic, ChkBUnderline, ChkBStrikeOut,
            ChkBHighlight, ChkBAltFont,    ChkBCrossPar, cbEndAtDel, cbCollapsible};
}

// Runs once, from the constructors. The widgets come first, then the connections, and last the
// first fill, which touches nearly all of them. For a keyword list the start/stop controls are
// created too and merely hidden, so later code needs no null tests.
void TDlgExtKeysEditor::Build(bool extended, bool allowListChanges) {
    const bool ss = fLogic->StartStop();
    fReadOnly = !allowListChanges;
    setFont(QFont(QStringLiteral("Arial")));
    QString caption = ss ? QStringLiteral("Start-Stop keys Editor") : QStringLiteral("Keywords editor");
    if (extended) caption = QStringLiteral("Extended ") + caption;
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* main = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    main->setMenuBar(menuBar);
    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    fLoadItems[0] = mnuFile->addAction(QStringLiteral("&Load list (text)..."), this,
                                       [this] { FileMenu(TFileForm::Text, false); });
    fLoadItems[1] = mnuFile->addAction(QStringLiteral("Load list and attributes (text)..."), this,
                                       [this] { FileMenu(TFileForm::Ini, false); });
    fLoadItems[2] = mnuFile->addAction(QStringLiteral("Load list and attributes (binary)..."), this,
                                       [this] { FileMenu(TFileForm::Binary, false); });
    mnuFile->addSeparator();
    mnuFile->addAction(QStringLiteral("Save list (text)..."), this,
                       [this] { FileMenu(TFileForm::Text, true); });
    mnuFile->addAction(QStringLiteral("Save list and attributes (text)..."), this,
                       [this] { FileMenu(TFileForm::Ini, true); });
    mnuFile->addAction(QStringLiteral("Save list and attributes (binary)..."), this,
                       [this] { FileMenu(TFileForm::Binary, true); });
    // Loading adds keys, so it goes when the list may not change; saving only reads and stays.
    for (QAction* a : fLoadItems) a->setVisible(allowListChanges);
    // Keyword lists always have the File menu, start/stop lists only in the extended window.
    menuBar->setVisible(!ss || extended);
    mnuFile->menuAction()->setVisible(!ss || extended);

    // The list and its buttons.
    auto* top = new QHBoxLayout;
    main->addLayout(top);
    gbTitle = new QGroupBox(ss ? QString() : QStringLiteral("Keywords"), this);
    auto* titleLayout = new QVBoxLayout(gbTitle);
    lvKeys = new QTreeWidget(gbTitle);
    lvKeys->setObjectName(QStringLiteral("lvKeys"));
    lvKeys->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvKeys->setRootIsDecorated(false);
    lvKeys->setUniformRowHeights(true);
    if (ss) {
        lvKeys->setColumnCount(3);
        lvKeys->setHeaderLabels({QString(), QStringLiteral("Start"), QStringLiteral("Stop")});
        lvKeys->header()->setDefaultAlignment(Qt::AlignCenter);
        // Column 0 stays empty for start/stop keys: MakeItem puts the start key in column 1 and
        // the stop key in column 2.
        lvKeys->setColumnWidth(0, 5);
        lvKeys->setColumnWidth(1, 150);
        lvKeys->setColumnWidth(2, 150);
        // In-place editing is off here because a pair of keys is entered through PromptStartStop,
        // which eventFilter calls.
        lvKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        lvKeys->setColumnCount(1);
        lvKeys->setHeaderHidden(true);
        lvKeys->setEditTriggers(fReadOnly
                                    ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    }
    // Focus and key events reach the tree itself, mouse events reach its viewport, so eventFilter
    // has to watch both.
    lvKeys->installEventFilter(this);
    lvKeys->viewport()->installEventFilter(this);
    titleLayout->addWidget(lvKeys);
    lblSelCount = new QLabel(gbTitle);
    titleLayout->addWidget(lblSelCount);
    top->addWidget(gbTitle, 1);

    auto* buttons = new QVBoxLayout;
    top->addLayout(buttons);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    btnInsert = new QPushButton(QStringLiteral("Insert"), this);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    BtnDelete = new QPushButton(QStringLiteral("Delete"), this);
    BtnDelete->setEnabled(false);
    btnMoveUp = new QToolButton(this);
    btnMoveUp->setText(QStringLiteral("Move up"));
    btnMoveDown = new QToolButton(this);
    btnMoveDown->setText(QStringLiteral("Move down"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setToolTip(
        QStringLiteral("Click on this button for help with this window.\\nWorks only if VelaMemo help "
                       "is installed in your environment\\n  (see Installation topic in help file)"));
    for (QWidget* w : std::initializer_list<QWidget*>{OKBtn, CancelBtn, btnInsert, btnAdd, BtnDelete,
                                                      btnMoveUp, btnMoveDown}) {
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        buttons->addWidget(w);
    }
    // The stretch keeps Help at the bottom, apart from the buttons that act on the list.
    buttons->addStretch(1);
    buttons->addWidget(btnHelp);

    LblHint = new QLabel(
        QStringLiteral("Click on a selected item to edit it, or press F2 to edit the focused one"), this);
    LblHint->setAutoFillBackground(true);
    QPalette hint = LblHint->palette();
    hint.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    LblHint->setPalette(hint);
    LblHint->setVisible(false);
    main->addWidget(LblHint);

    // The options of the selected keys.
    gbOptions = new QGroupBox(ss ? QStringLiteral("Options for selected start-stop keys")
                                 : QStringLiteral("Options for selected keywords"),
                              this);
    auto* grid = new QGridLayout(gbOptions);
    ChkBMatchCase = Check(" &Match case", gbOptions);
    ChkBWholeWords = Check(" &Whole words only", gbOptions);
    ChkBCrossPar = Check("&Cross paragraphs", gbOptions);
    ChkBCrossPar->setChecked(true);
    ChkBBold = Check(" &Bold", gbOptions);
    ChkBItalic = Check(" &Italic", gbOptions);
    ChkBUnderline = Check(" &Underline", gbOptions);
    ChkBStrikeOut = Check(" &Strike out", gbOptions);
    ChkBHighlight = Check(" &Highlight", gbOptions);
    ChkBAltFont = Check(" &Alternate font", gbOptions);
    cbEndAtDel = Check("End at delimiter", gbOptions);
    cbCollapsible = Check("Collapsible", gbOptions);
    grid->addWidget(ChkBMatchCase, 0, 0);
    grid->addWidget(ChkBWholeWords, 0, 1);
    grid->addWidget(ChkBCrossPar, 0, 2);
    grid->addWidget(ChkBBold, 1, 0);
    grid->addWidget(ChkBItalic, 1, 1);
    grid->addWidget(ChkBUnderline, 1, 2);
    grid->addWidget(ChkBStrikeOut, 2, 0);
    grid->addWidget(ChkBHighlight, 2, 1);
    grid->addWidget(ChkBAltFont, 2, 2);
    grid->addWidget(cbEndAtDel, 3, 0);
    grid->addWidget(cbCollapsible, 3, 1);
    // Hidden boxes remain in Checks(), so for keywords these bits are still read by View and
    // written back as they were.
    for (QCheckBox* c : {ChkBCrossPar, cbEndAtDel, cbCollapsible}) c->setVisible(ss);
    // The clicked signal comes from the user and not from setCheckState, so filling the boxes in
    // ProcessSelection does not write to the keys.
    for (QCheckBox* c : Checks()) connect(c, &QCheckBox::clicked, this, [this] { ApplyChecks(); });

    Label1 = new QLabel(QStringLiteral("Context &number"), gbOptions);
    EdContext = new QLineEdit(gbOptions);
    Label1->setBuddy(EdContext);
    LblMouse = new QLabel(QStringLiteral("Mouse &pointer"), gbOptions);
    cbCursors = new QComboBox(gbOptions);
    // The cursor number is kept as item data, by which ProcessSelection finds the entry for a key.
    for (auto& [cursor, name] : CursorNames()) cbCursors->addItem(ToQString(name), int(cursor));
    LblMouse->setBuddy(cbCursors);
    grid->addWidget(Label1, 4, 0);
    grid->addWidget(EdContext, 4, 1);
    grid->addWidget(LblMouse, 5, 0);
    grid->addWidget(cbCursors, 5, 1);

    // The button, swatch and clear parameters are references to the member pointers, so one call
    // fills three members. The inner handlers copy foreground, since they run long after this call
    // has ended.
    auto colourRow = [&](int row, const char* text, QPushButton*& button, QFrame*& swatch,
                         QPushButton*& clear, bool foreground) {
        button = new QPushButton(QString::fromUtf8(text), gbOptions);
        swatch = new QFrame(gbOptions);
        swatch->setFrameShape(QFrame::Box);
        swatch->setMinimumSize(40, 20);
        swatch->setAutoFillBackground(true);
        clear = new QPushButton(QStringLiteral("Clear"), gbOptions);
        grid->addWidget(button, row, 0);
        grid->addWidget(swatch, row, 1);
        grid->addWidget(clear, row, 2);
        connect(button, &QPushButton::clicked, this, [this, foreground] { ColorClick(foreground); });
        // A colour of -1 means none: the swatch and its Clear button then disappear when the
        // selection is shown again.
        connect(clear, &QPushButton::clicked, this, [this, foreground] { SetSelectedColor(foreground, -1); });
    };
    colourRow(6, "For&eground...", BtnForegnd, ShpForegnd, btnClearForeground, true);
    colourRow(7, "Back&ground...", BtnBackgnd, ShpBackgnd, btnClearBackground, false);

    panExtended = new QWidget(gbOptions);
    auto* ext = new QGridLayout(panExtended);
    ext->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(QStringLiteral("S&cope "), panExtended);
    EdScope = new QLineEdit(panExtended);
    Label2->setBuddy(EdScope);
    Label3 = new QLabel(QStringLiteral("Priority &level"), panExtended);
    EdPriority = new QLineEdit(panExtended);
    Label3->setBuddy(EdPriority);
    ext->addWidget(Label2, 0, 0);
    ext->addWidget(EdScope, 0, 1);
    ext->addWidget(Label3, 1, 0);
    ext->addWidget(EdPriority, 1, 1);
    rgPosInfo = new QGroupBox(QStringLiteral(" Positional dependency "), panExtended);
    auto* radios = new QVBoxLayout(rgPosInfo);
    fPosInfoGroup = new QButtonGroup(rgPosInfo);
    const char* posNames[] = {"None", "First word of paragraph", "First non blank item",
                              "Start of paragraph"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(posNames[i]), rgPosInfo);
        radios->addWidget(r);
        // The id is the value PosInfoOf returns and ApplyPosInfo takes: 0 for none up to 3 for
        // start of paragraph. The order of posNames must follow it.
        fPosInfoGroup->addButton(r, i);
    }
    ext->addWidget(rgPosInfo, 0, 2, 3, 1);
    grid->addWidget(panExtended, 8, 0, 1, 3);
    // The panel is only hidden in the plain window; ProcessSelection still fills its fields.
    panExtended->setVisible(extended);
    main->addWidget(gbOptions);

    connect(fPosInfoGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (inSelect) return;
        fLogic->ApplyPosInfo(SelectedRows(), id);
        // All selected keys now share the value, so the grey that marked a difference goes.
        SetGrey(rgPosInfo, false);
    });
    // This signal comes on Enter and on leaving the field, even with unchanged text; NumberExit
    // sorts out the cases without an edit.
    connect(EdContext, &QLineEdit::editingFinished, this, [this] { NumberExit(EdContext, knContext); });
    connect(EdScope, &QLineEdit::editingFinished, this, [this] { NumberExit(EdScope, knScope); });
    connect(EdPriority, &QLineEdit::editingFinished, this, [this] { NumberExit(EdPriority, knPriority); });
    // The activated signal is also sent when the user picks the entry already shown, so keys with
    // different pointers can all be given the shown one.
    connect(cbCursors, &QComboBox::activated, this, [this](int index) {
        if (inSelect || index < 0) return;
        const TKeyCursor cursor =
            static_cast<TKeyCursor>(IdentToCursor(FromQString(cbCursors->itemText(index))));
        ShowPointer(LblMouse, cursor);
        fLogic->ApplyCursor(SelectedRows(), cursor);
        SetGrey(cbCursors, false);
    });

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnInsert, &QPushButton::clicked, this, [this] { InsertClick(false); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { InsertClick(true); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(btnMoveUp, &QToolButton::clicked, this, [this] { MoveClick(true); });
    connect(btnMoveDown, &QToolButton::clicked, this, [this] { MoveClick(false); });
    // No help system is installed with the library: the help button only carries its hint.
    connect(lvKeys, &QTreeWidget::itemSelectionChanged, this, [this] { ProcessSelection(); });
    // Moving the focus within an unchanged selection changes which key View shows, so this signal
    // is needed beside the one for the selection.
    connect(lvKeys, &QTreeWidget::currentItemChanged, this, [this] { ProcessSelection(); });
    connect(lvKeys, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // This signal also follows texts set by the program. FillList sets inSelect, and
        // PromptStartStop has stored its keys before it changes the row, so neither needs storing
        // here.
        if (inSelect || fLogic->StartStop() || column != 0) return;
        // A keyword has no stop key, so an empty one is passed. SetKeyText ignores equal texts, so
        // closing the editor without a change leaves Modified alone.
        fLogic->SetKeyText(lvKeys->indexOfTopLevelItem(item), FromQString(item->text(0)), UnicodeString());
        LblHint->setVisible(!fReadOnly && lvKeys->hasFocus());
    });

    // A widget disabled by its own call stays so when ProcessSelection enables gbOptions around
    // it. The style boxes, the colours and the pointer remain usable.
    if (fReadOnly) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{btnInsert, btnAdd, BtnDelete, ChkBMatchCase, ChkBWholeWords,
                                             EdContext, EdScope, EdPriority, rgPosInfo})
            w->setEnabled(false);
    }
    // Filled after the signals are connected; inSelect keeps them quiet, so ProcessSelection is
    // called by hand to set the first state.
    FillList();
    ProcessSelection();
    // The window keeps its size: the form's size, shorter without the extended options.
    adjustSize();
    // The larger value counts in each direction: a hint of 430 by 560 gives 464 by 560 in the
    // extended window.
    setFixedSize(sizeHint().expandedTo(QSize(464, extended ? 522 : 400)));
}

// The new item belongs to nobody until the caller puts it into the tree, which then owns it.
QTreeWidgetItem* TDlgExtKeysEditor::MakeItem(const TKeyItem& item) {
    auto* it = new QTreeWidgetItem;
    if (fLogic->StartStop()) {
        it->setText(1, ToQString(item.Key));
        it->setText(2, ToQString(item.StopKey));
        it->setTextAlignment(1, Qt::AlignCenter);
        it->setTextAlignment(2, Qt::AlignCenter);
    } else {
        it->setText(0, ToQString(item.Key));
        // Tree items are not editable by default, so without this flag neither F2 nor editItem
        // would open an editor.
        if (!fReadOnly) it->setFlags(it->flags() | Qt::ItemIsEditable);
    }
    return it;
}

// Rebuilds all rows, which loses the selection and the focused row. The caller runs
// ProcessSelection afterwards, because the signals sent meanwhile are ignored.
void TDlgExtKeysEditor::FillList() {
    inSelect = true;
    lvKeys->clear();
    for (const TKeyItem& item : fLogic->Items) lvKeys->addTopLevelItem(MakeItem(item));
    inSelect = false;
}

// The rows come in ascending order, which DeleteClick relies on when it walks them backwards and
// MoveClick when it takes the first as the topmost.
std::vector<int32_t> TDlgExtKeysEditor::SelectedRows() const {
    std::vector<int32_t> rows;
    for (int i = 0; i < lvKeys->topLevelItemCount(); ++i)
        if (lvKeys->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

void TDlgExtKeysEditor::ShowSwatch(QFrame* swatch, TKeyColor color, bool differs, bool shown) {
    QPalette p = swatch->palette();
    // Only the low 24 bits make the colour. A value of -1 would turn into white, but such a swatch
    // is not shown.
    const QColor c = tk::qt::ToQColor(static_cast<uint32_t>(color) & 0xFFFFFF);
    p.setBrush(QPalette::Window, differs ? QBrush(c, Qt::DiagCrossPattern) : QBrush(c));
    swatch->setPalette(p);
    swatch->setVisible(shown);
}

// Brings the controls in line with the selected keys. It must be called again after a change made
// under inSelect, since the signals that normally run it return at the first line.
void TDlgExtKeysEditor::ProcessSelection() {
    if (inSelect) return;
    const std::vector<int32_t> sel = SelectedRows();
    const int count = lvKeys->topLevelItemCount();
    lblSelCount->setText(count == 0 ? QString()
                                    : QStringLiteral("%1 of %2 selected").arg(sel.size()).arg(count));
    // With nothing selected the controls keep their last values but are disabled, so those values
    // cannot be applied to a key.
    if (sel.empty()) {
        gbOptions->setEnabled(false);
        BtnDelete->setEnabled(false);
        LblHint->setVisible(false);
        return;
    }
    gbOptions->setEnabled(true);
    BtnDelete->setEnabled(!fReadOnly);
    LblHint->setVisible(!fReadOnly && lvKeys->hasFocus());

    // The setters below send signals whose handlers would write the values just shown back to all
    // selected keys.
    inSelect = true;
    QTreeWidgetItem* current = lvKeys->currentItem();
    // Without a focused row -1 is passed, which is never among the selected rows, so View shows
    // the first selected key.
    const TKeySelectionView v = fLogic->View(sel, current ? lvKeys->indexOfTopLevelItem(current) : -1);
    const auto checks = Checks();
    for (int c = 0; c < kcCount; ++c) {
        const bool grey = v.Checks[c] == TTriState::Grey;
        // Only a grey box gets the third state; the others go straight between on and off when
        // clicked.
        checks[c]->setTristate(grey);
        checks[c]->setCheckState(grey                           ? Qt::PartiallyChecked
                                 : v.Checks[c] == TTriState::On ? Qt::Checked
                                                                : Qt::Unchecked);
    }
    if (QAbstractButton* b = fPosInfoGroup->button(PosInfoOf(v.Rec.Options))) b->setChecked(true);
    SetGrey(rgPosInfo, v.PosInfoDiffers);
    ShowSwatch(ShpForegnd, v.Rec.Foregnd, v.ForegndDiffers, v.ForegndShown());
    ShowSwatch(ShpBackgnd, v.Rec.Backgnd, v.BackgndDiffers, v.BackgndShown());
    // The order is that of TKeyNumber, because NumberDiffers is read with the same index below.
    const std::pair<QLineEdit*, int32_t> numbers[] = {
        {EdContext, v.Rec.ContextNumber}, {EdScope, v.Rec.Scope}, {EdPriority, v.Rec.Priority}};
    for (int i = 0; i < 3; ++i) {
        numbers[i].first->setText(QString::number(numbers[i].second));
        // NumberExit stores only edited text, so a number that is merely shown must not count as
        // edited.
        numbers[i].first->setModified(false);
        SetGrey(numbers[i].first, v.NumberDiffers[i]);
    }
    // A pointer missing from the list is added under its name, and later keys with the same one
    // find that entry.
    int at = cbCursors->findData(int(v.Rec.Cursor));
    if (at < 0) {
        cbCursors->addItem(ToQString(CursorToIdent(v.Rec.Cursor)), int(v.Rec.Cursor));
        at = cbCursors->count() - 1;
    }
    cbCursors->setCurrentIndex(at);
    ShowPointer(LblMouse, v.Rec.Cursor);
    SetGrey(cbCursors, v.CursorDiffers);
    btnClearForeground->setVisible(v.ForegndShown());
    btnClearBackground->setVisible(v.BackgndShown());
    inSelect = false;
}

// Sends the state of all boxes, not just the clicked one. A box that is not grey shows a value the
// selected keys share, so writing it again changes nothing; a grey one is skipped by the logic.
// Thus only the clicked option changes.
void TDlgExtKeysEditor::ApplyChecks() {
    if (inSelect) return;
    TKeyChecks states{};
    const auto checks = Checks();
    for (int c = 0; c < kcCount; ++c) {
        // A grey box turns into a plain one once clicked.
        if (checks[c]->checkState() != Qt::PartiallyChecked) checks[c]->setTristate(false);
        states[c] = checks[c]->checkState() == Qt::PartiallyChecked ? TTriState::Grey
                    : checks[c]->isChecked()                        ? TTriState::On
                                                                    : TTriState::Off;
    }
    fLogic->ApplyChecks(SelectedRows(), states);
}

void TDlgExtKeysEditor::NumberExit(QLineEdit* edit, TKeyNumber which) {
    if (inSelect || !edit->isModified()) return;
    // Cleared before the number is applied: the message box below takes the focus, and a second
    // editingFinished then finds nothing to do. A rejected text stays in the field, while the keys
    // keep their numbers.
    edit->setModified(false);
    try {
        fLogic->ApplyNumber(SelectedRows(), which, FromQString(edit->text()));
        SetGrey(edit, false);
    } catch (const tk::Exception& e) {
        QMessageBox::critical(this, windowTitle(), ToQString(e.Message()));
    }
}

// Puts an empty key in the same place in Items and in the tree, selects it alone and starts its
// editing. Without a focused row a plain insert goes to the top.
void TDlgExtKeysEditor::InsertClick(bool append) {
    QTreeWidgetItem* current = lvKeys->currentItem();
    const int32_t at = fLogic->InsertKey(current ? lvKeys->indexOfTopLevelItem(current) : 0, append);
    // Held only around the insertion: the selection calls that follow must reach ProcessSelection,
    // so that the options show the new key.
    inSelect = true;
    QTreeWidgetItem* item = MakeItem(fLogic->Items[at]);
    lvKeys->insertTopLevelItem(at, item);
    inSelect = false;
    lvKeys->setFocus();
    lvKeys->clearSelection();
    lvKeys->setCurrentItem(item);
    item->setSelected(true);
    if (fLogic->StartStop())
        PromptStartStop(at);
    else
        lvKeys->editItem(item, 0);
}

void TDlgExtKeysEditor::DeleteClick() {
    const std::vector<int32_t> sel = SelectedRows();
    if (sel.empty()) return;
    fLogic->DeleteKeys(sel);
    inSelect = true;
    // Taken from the bottom up, so the rows still to go keep their numbers. The tree gives up an
    // item it hands out, so it is deleted here.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) delete lvKeys->takeTopLevelItem(*it);
    inSelect = false;
    ProcessSelection();
    BtnDelete->setEnabled(false);
}

void TDlgExtKeysEditor::MoveClick(bool up) {
    QTreeWidgetItem* current = lvKeys->currentItem();
    // Only one key moves, the focused one if it is selected, else the topmost selected. With rows
    // 2 and 4 selected and the focus on 3, row 2 moves.
    int32_t row = current && current->isSelected() ? lvKeys->indexOfTopLevelItem(current) : -1;
    if (row < 0) {
        const std::vector<int32_t> sel = SelectedRows();
        if (sel.empty()) return;
        row = sel.front();
    }
    const int32_t to = fLogic->MoveKey(row, up);
    // At the top or bottom nothing was exchanged, so the tree and the selection stay as they are.
    if (to < 0) return;
    inSelect = true;
    QTreeWidgetItem* item = lvKeys->takeTopLevelItem(row);
    // The target is right although the row was taken out first: for row 2 going down, the old row
    // 3 slides to 2 and the item goes in at 3.
    lvKeys->insertTopLevelItem(to, item);
    lvKeys->clearSelection();
    lvKeys->setCurrentItem(item);
    item->setSelected(true);
    inSelect = false;
    ProcessSelection();
}

// Asks for the start key, then the stop key, and stores both at once. Cancelling the first
// question changes nothing; cancelling the second keeps the old stop key with the new start key.
void TDlgExtKeysEditor::PromptStartStop(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(fLogic->Items.size())) return;
    const TKeyItem& item = fLogic->Items[row];
    bool ok = false;
    const QString start = QInputDialog::getText(this, QStringLiteral("Start-Stop key Editor"),
                                                QStringLiteral("Enter the new start key"), QLineEdit::Normal,
                                                ToQString(item.Key), &ok);
    if (!ok) return;
    const QString stop = QInputDialog::getText(this, QStringLiteral("Start-Stop key Editor"),
                                               QStringLiteral("Enter the new stop key"), QLineEdit::Normal,
                                               ToQString(item.StopKey), &ok);
    fLogic->SetKeyText(row, FromQString(start), ok ? FromQString(stop) : item.StopKey);
    QTreeWidgetItem* it = lvKeys->topLevelItem(row);
    // The row is filled from Items, so it shows what is stored.
    it->setText(1, ToQString(fLogic->Items[row].Key));
    it->setText(2, ToQString(fLogic->Items[row].StopKey));
}

void TDlgExtKeysEditor::ColorClick(bool foreground) {
    const std::vector<int32_t> sel = SelectedRows();
    if (sel.empty()) return;
    QFrame* swatch = foreground ? ShpForegnd : ShpBackgnd;
    // Binding a reference to Rec keeps the temporary view alive until the method ends.
    const TKeyWorkRecord& shown = fLogic->View(sel, -1).Rec;
    tk::TColorDialog dialog(nullptr);
    // A hidden swatch has no colour to offer, so the dialog starts at 0, which is black.
    dialog.SetColor(swatch->isVisible() ? (foreground ? shown.Foregnd : shown.Backgnd) : 0);
    if (dialog.Execute()) SetSelectedColor(foreground, dialog.Color());
}

// The way for both a chosen and a cleared colour. Showing the selection again updates the swatch,
// its pattern and the Clear button together.
void TDlgExtKeysEditor::SetSelectedColor(bool foreground, TKeyColor color) {
    fLogic->ApplyColor(SelectedRows(), foreground, color);
    ProcessSelection();
}

void TDlgExtKeysEditor::LoadFile(TFileForm form, const UnicodeString& fileName) {
    const TKeyListFiles& files = fLogic->Files();
    // The file is read into a separate list first, so a failure that throws leaves the present
    // keys untouched.
    TKeyItems items = form == TFileForm::Text  ? files.LoadText(fileName)
                      : form == TFileForm::Ini ? files.LoadIni(fileName)
                                               : files.LoadBinary(fileName);
    // Loaded keys are added after the present ones and do not replace them.
    fLogic->Append(std::move(items));
    FillList();
    ProcessSelection();
}

// Writes the working copy, so changes not yet confirmed with OK are in the file too.
void TDlgExtKeysEditor::SaveFile(TFileForm form, const UnicodeString& fileName) {
    const TKeyListFiles& files = fLogic->Files();
    if (form == TFileForm::Text)
        files.SaveText(fLogic->Items, fileName);
    else if (form == TFileForm::Ini)
        files.SaveIni(fLogic->Items, fileName);
    else
        files.SaveBinary(fLogic->Items, fileName);
}

// Each File command comes here with its form and direction. Closing the dialog without a choice
// ends the command before any file is opened.
void TDlgExtKeysEditor::FileMenu(TFileForm form, bool save) {
    std::unique_ptr<tk::TOpenDialog> dialog;
    if (save) {
        dialog = std::make_unique<tk::TSaveDialog>(nullptr);
        // Saving asks before an existing file is replaced; loading below requires that the file
        // exists.
        dialog->SetOptions(
            {tk::ofOverwritePrompt, tk::ofPathMustExist, tk::ofHideReadOnly, tk::ofEnableSizing});
    } else {
        dialog = std::make_unique<tk::TOpenDialog>(nullptr);
        dialog->SetOptions({tk::ofFileMustExist, tk::ofHideReadOnly, tk::ofEnableSizing});
    }
    dialog->SetFilter(form == TFileForm::Binary ? kBinaryFilter : kTextFilter);
    if (!dialog->Execute()) return;
    const UnicodeString name = dialog->FileName();
    try {
        if (save)
            SaveFile(form, name);
        else
            LoadFile(form, name);
    } catch (const tk::Exception& e) {
        // The file name goes under the message, so the user sees which file failed.
        QMessageBox::warning(this, windowTitle(),
                             ToQString(e.Message()) + QStringLiteral("\n") + ToQString(name));
    }
}

bool TDlgExtKeysEditor::eventFilter(QObject* watched, QEvent* event) {
    // A start/stop key is edited by a click on the key already selected alone, as a keyword is in place.
    if (watched == lvKeys->viewport() && fLogic->StartStop() && !fReadOnly) {
        if (event->type() == QEvent::MouseButtonPress) {
            QTreeWidgetItem* item = lvKeys->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Looked at on the press, before the tree handles it and changes the selection. The
            // first click on a key thus only selects it, and the next one opens the questions.
            fClickedSelected = item && item->isSelected() && SelectedRows().size() == 1 ? item : nullptr;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            QTreeWidgetItem* item = lvKeys->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            QTreeWidgetItem* clicked = fClickedSelected;
            // Forgotten before PromptStartStop opens its dialogs, so a later release cannot match
            // an old press. Releasing over another row does nothing.
            fClickedSelected = nullptr;
            if (item && item == clicked) PromptStartStop(lvKeys->indexOfTopLevelItem(item));
        }
    }
    if (watched == lvKeys) {
        if (event->type() == QEvent::FocusIn)
            LblHint->setVisible(!fReadOnly && lvKeys->topLevelItemCount() > 0);
        else if (event->type() == QEvent::FocusOut)
            LblHint->setVisible(false);
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 &&
                 fLogic->StartStop() && !fReadOnly && lvKeys->currentItem()) {
            PromptStartStop(lvKeys->indexOfTopLevelItem(lvKeys->currentItem()));
            // The key press is used up here; the other events go on to the tree as usual.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDlgExtKeysEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QTreeWidgetItem* first = lvKeys->topLevelItem(0)) {
        // A selection that already exists is kept, so showing the window again does not jump back
        // to the first key.
        if (SelectedRows().empty()) {
            lvKeys->setCurrentItem(first);
            first->setSelected(true);
        }
    } else {
        gbOptions->setEnabled(false);
    }
}

bool TDlgExtKeysEditor::Finish() {
    // The order matters: after Cancel, Commit is not called and the list stays as it was. After OK
    // the answer is whether something had changed.
    return result() == QDialog::Accepted && fLogic->Commit();
}

bool EditKeywordList(TKeywordList* List, bool Extended, bool AllowListChanges) {
    if (!List) return false;
    TDlgExtKeysEditor dialog(*List, Extended, AllowListChanges, QApplication::activeWindow());
    dialog.exec();
    // Called while the dialog still exists, since the working copy lives in it.
    return dialog.Finish();
}

bool EditStartStopList(TStartStopKeyList* List, bool Extended) {
    // Without a list there is nothing to show, and the answer is the same as for no change.
    if (!List) return false;
    TDlgExtKeysEditor dialog(*List, Extended, QApplication::activeWindow());
    dialog.exec();
    return dialog.Finish();
}

} // namespace vela
