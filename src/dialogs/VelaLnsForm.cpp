/*
 * Builds and runs a window that edits text in a control of its own, VelaMemo1, while fLogic
 * carries the changes to and from the control in MyMemo. Menu items, tool buttons and the find
 * dialog either call VelaMemo1 directly or go through fLogic. State flows back by one route:
 * fLogic raises OnStateChange, and RefreshState then sets the buttons and status labels from
 * fLogic and VelaMemo1. MyMemo has to be set before the window is shown, because showEvent is
 * where fLogic receives it.
 */
#include "VelaMemo/dialogs/VelaLns.h"

#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vela {

using tk::qt::ToQString;

namespace {

// Adds a flat button at the end of the parent's layout. The parent must already have a layout,
// since it is dereferenced here; the parent also owns the button and deletes it.
QToolButton* ToolButton(QWidget* parent, const char* text, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    parent->layout()->addWidget(b);
    return b;
}

} // namespace

// Creates VelaMemo1 in the initializer list because fLogic is built on a reference to it. The Qt
// widgets belong to their parents, while VelaMemo1, fLogic and the find dialog belong to this
// object through unique_ptr.
TFrmVelaLines::TFrmVelaLines(QWidget* parent)
    : QDialog(parent), VelaMemo1(std::make_unique<TVelaMemo>(nullptr)) {
    fLogic = std::make_unique<TLinesEditorLogic>(*VelaMemo1);
    // RefreshState dereferences buttons and labels created further down, so it may only run once
    // they exist.
    fLogic->OnStateChange = [this] { RefreshState(); };
    fFindDialog = std::make_unique<tk::TFindDialog>(nullptr);
    // Searches start out going forward. The whole-word box is hidden, yet FindDialog1Find still
    // reads that option along with the others.
    fFindDialog->SetOptions({tk::frDown, tk::frHideWholeWord});
    fFindDialog->OnFind = [this](tk::TObject*) { FindDialog1Find(); };

    setWindowTitle(QStringLiteral("Vela Lines Editor"));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial")));
    resize(527, 314);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto* menuBar = new QMenuBar(this);
    main->setMenuBar(menuBar);

    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->addAction(QStringLiteral("&New"), this, [this] { fLogic->New(); });
    mnuFile->addAction(QStringLiteral("&Open..."), this, [this] { Open1Click(); });
    mnuFile->addAction(QStringLiteral("&Save"), this, [this] { Save1Click(); });
    mnuFile->addAction(QStringLiteral("Save &As..."), this, [this] { SaveAs1Click(); });

    mnuEdit = menuBar->addMenu(QStringLiteral("&Edit"));
    // The keys named in the Undo and Redo captions are plain text. Unlike Cut, Copy and Paste
    // below, these two items register no shortcut, so the menu does not take those keys from the
    // focused control.
    Undo1 = mnuEdit->addAction(QStringLiteral("&Undo (Ctrl-Z)"), this, [this] { VelaMemo1->Undo(); });
    Redo1 = mnuEdit->addAction(QStringLiteral("&Redo (Ctrl-Shift-Z)"), this, [this] { VelaMemo1->Redo(); });
    mnuEdit->addSeparator();
    mnuEdit->addAction(QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), this,
                       [this] { VelaMemo1->CutToClipboard(); });
    mnuEdit->addAction(QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), this,
                       [this] { VelaMemo1->CopyToClipboard(); });
    mnuEdit->addAction(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), this,
                       [this] { VelaMemo1->PasteFromClipboard(); });
    mnuEdit->addSeparator();
    mnuEdit->addAction(QStringLiteral("Select &All"), QKeySequence(QStringLiteral("Ctrl+A")), this,
                       [this] { VelaMemo1->SelectAll(); });
    mnuEdit->addSeparator();
    const char* styleItems[5][2] = {{"Bold", "Ctrl+B"},
                                    {"Italic", "Ctrl+I"},
                                    {"Underline", "Ctrl+U"},
                                    {"Highlight", "Ctrl+H"},
                                    {"Alternate font", "Ctrl+F"}};
    // The index is shared: item i, button i, StyleButtons()[i] and ToggleStyle(i) must all mean
    // the same style, so 0 is bold and 4 the alternate font in each. The lambda captures i by
    // value because the loop variable is gone by the time of the click.
    for (int i = 0; i < 5; ++i)
        fStyleItems[i] = mnuEdit->addAction(QString::fromUtf8(styleItems[i][0]),
                                            QKeySequence(QString::fromUtf8(styleItems[i][1])), this,
                                            [this, i] { StyleClick(i); });
    // RefreshState updates the Undo and Redo buttons but not these two menu items, so they are
    // brought up to date just before the menu opens.
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] {
        Undo1->setEnabled(VelaMemo1->CanUndo());
        Redo1->setEnabled(VelaMemo1->CanRedo());
    });

    mnuSearch = menuBar->addMenu(QStringLiteral("&Search"));
    mnuSearch->addAction(QStringLiteral("&Find..."), this, [this] { Find1Click(); });
    FindNext1 = mnuSearch->addAction(QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3), this,
                                     [this] { FindDialog1Find(); });
    // Disabling the item also disables F3. FindDialog1Find enables it after the first search.
    FindNext1->setEnabled(false);

    mnuSetup = menuBar->addMenu(QStringLiteral("Se&tup"));
    mnuSetup->addAction(QStringLiteral("Font..."), this, [this] { FontClick(false); });
    mnuSetup->addAction(QStringLiteral("Alternate font..."), this, [this] { FontClick(true); });
    mnuSetup->addSeparator();
    Toolbar1 = mnuSetup->addAction(QStringLiteral("&Toolbar"));
    Toolbar1->setCheckable(true);
    Toolbar1->setChecked(true);

    PanToolbar = new QWidget(this);
    PanToolbar->setFixedHeight(33);
    // The layout installs itself on PanToolbar, and it must be there before the first ToolButton
    // call, which adds to it.
    new QHBoxLayout(PanToolbar);
    PanToolbar->layout()->setContentsMargins(4, 2, 4, 2);
    SpeedBtnOpen = ToolButton(PanToolbar, "Open", "Open File");
    SpeedBtnSave = ToolButton(PanToolbar, "Save", "Save File");
    SpeedBtnSearch = ToolButton(PanToolbar, "Find", "Search");
    SpeedBtnCut = ToolButton(PanToolbar, "Cut", "Cut");
    SpeedBtnCopy = ToolButton(PanToolbar, "Copy", "Copy");
    SpeedBtnPaste = ToolButton(PanToolbar, "Paste", "Paste");
    BtnUndo = ToolButton(PanToolbar, "Undo", "Undo (Ctrl+Z)");
    BtnRedo = ToolButton(PanToolbar, "Redo", "Redo (Ctrl+Shift+Z)");
    BtnUndo->setEnabled(false);
    BtnRedo->setEnabled(false);
    const char* styleButtons[5][2] = {{"B", "Bold (Ctrl+B)"},
                                      {"I", "Italic (Ctrl+I)"},
                                      {"U", "Underline (Ctrl+U)"},
                                      {"H", "Color Highlight (Ctrl+H)"},
                                      {"F", "Alternate Font (Ctrl+F)"}};
    for (int i = 0; i < 5; ++i) {
        fStyleButtons[i] = ToolButton(PanToolbar, styleButtons[i][0], styleButtons[i][1]);
        fStyleButtons[i]->setCheckable(true);
        // A click flips the checkable button before this handler runs. The state that counts comes
        // from fLogic, and RefreshState writes it back with setChecked, which does not emit
        // clicked and so cannot start StyleClick again.
        connect(fStyleButtons[i], &QToolButton::clicked, this, [this, i] { StyleClick(i); });
    }
    QFont f = fStyleButtons[0]->font();
    f.setBold(true);
    fStyleButtons[0]->setFont(f);
    BtnEnd = ToolButton(PanToolbar, "End", "Goto end of text");
    BtnStart = ToolButton(PanToolbar, "Start", "Goto start of text");
    static_cast<QHBoxLayout*>(PanToolbar->layout())->addStretch(1);
    main->addWidget(PanToolbar);

    connect(SpeedBtnOpen, &QToolButton::clicked, this, [this] { Open1Click(); });
    connect(SpeedBtnSave, &QToolButton::clicked, this, [this] { Save1Click(); });
    connect(SpeedBtnSearch, &QToolButton::clicked, this, [this] { Find1Click(); });
    connect(SpeedBtnCut, &QToolButton::clicked, this, [this] { VelaMemo1->CutToClipboard(); });
    connect(SpeedBtnCopy, &QToolButton::clicked, this, [this] { VelaMemo1->CopyToClipboard(); });
    connect(SpeedBtnPaste, &QToolButton::clicked, this, [this] { VelaMemo1->PasteFromClipboard(); });
    connect(BtnUndo, &QToolButton::clicked, this, [this] { VelaMemo1->Undo(); });
    connect(BtnRedo, &QToolButton::clicked, this, [this] { VelaMemo1->Redo(); });
    connect(BtnEnd, &QToolButton::clicked, this, [this] { GotoClick(true); });
    connect(BtnStart, &QToolButton::clicked, this, [this] { GotoClick(false); });
    // Uses triggered, which setChecked does not emit, so only the user's choice of the item shows
    // or hides the toolbar.
    connect(Toolbar1, &QAction::triggered, this, [this](bool on) { PanToolbar->setVisible(on); });

    // EmbedControl may give null; the window is then built without an editor area. Otherwise the
    // stretch of 1 lets the editor take the spare height between the two fixed 33-pixel panels.
    fEditorWidget = tk::qt::EmbedControl(*VelaMemo1, this);
    if (fEditorWidget) main->addWidget(fEditorWidget, 1);

    PanStatus = new QWidget(this);
    PanStatus->setFixedHeight(33);
    auto* status = new QHBoxLayout(PanStatus);
    status->setContentsMargins(6, 2, 6, 2);
    status->addWidget(new QLabel(QStringLiteral("offset:"), PanStatus));
    LblOffset = new QLabel(QStringLiteral("0"), PanStatus);
    LblOffset->setMinimumWidth(50);
    status->addWidget(LblOffset);
    status->addWidget(new QLabel(QStringLiteral("parag:"), PanStatus));
    LblPar = new QLabel(QStringLiteral("1"), PanStatus);
    LblPar->setMinimumWidth(40);
    status->addWidget(LblPar);
    status->addStretch(1);
    BtnOk = new QPushButton(QStringLiteral("&OK"), PanStatus);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), PanStatus);
    BtnApply = new QPushButton(QStringLiteral("&Apply"), PanStatus);
    BtnApply->setEnabled(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them. Turning this off for all three keeps Enter from closing or applying.
    BtnOk->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    BtnApply->setAutoDefault(false);
    status->addWidget(BtnOk);
    status->addWidget(BtnCancel);
    status->addWidget(BtnApply);
    main->addWidget(PanStatus);

    // Ok() runs while the window is still open, and accept() then closes it with the accepted
    // result. Apply, below, calls the logic without closing.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        fLogic->Ok();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmVelaLines::reject);
    connect(BtnApply, &QPushButton::clicked, this, [this] { fLogic->Apply(); });
}

// Order matters: fLogic refers to VelaMemo1 and its callback reaches this window's widgets, so it
// goes first. The control's handle is then destroyed while the Qt widgets around it still exist,
// as the QDialog base deletes its children only after this body.
TFrmVelaLines::~TFrmVelaLines() {
    fLogic.reset();
    VelaMemo1->DestroyHandle();
}

// Hands MyMemo to the logic before Show() needs it. Focus is set last, once the base class has
// handled the event.
void TFrmVelaLines::showEvent(QShowEvent* event) {
    setWindowTitle(QStringLiteral("Vela Lines Editor"));
    fLogic->MyMemo = MyMemo;
    fLogic->Show();
    QDialog::showEvent(event);
    FocusEditor();
}

// Overrides the virtual QDialog::reject, so Escape and the window's close button take the same
// path as Cancel, and fLogic->Cancel() runs before the window closes.
void TFrmVelaLines::reject() {
    fLogic->Cancel();
    QDialog::reject();
}

void TFrmVelaLines::RefreshState() {
    BtnApply->setEnabled(fLogic->ApplyEnabled);
    BtnUndo->setEnabled(VelaMemo1->CanUndo());
    BtnRedo->setEnabled(VelaMemo1->CanRedo());
    LblOffset->setText(QString::number(VelaMemo1->SelStart()));
    // Paragraphs are shown counting from 1: a SelPar() of 0 appears as "1", matching the label's
    // initial text.
    LblPar->setText(QString::number(VelaMemo1->SelPar() + 1));
    const bool styles = fLogic->StylesEnabled();
    const std::array<bool, 5> down = fLogic->StyleButtons();
    for (int i = 0; i < 5; ++i) {
        fStyleButtons[i]->setEnabled(styles);
        fStyleButtons[i]->setChecked(down[i]);
        fStyleItems[i]->setEnabled(styles);
    }
}

void TFrmVelaLines::FocusEditor() {
    // Handle() is asked for only when one is allocated. Without a handle or a client widget, the
    // focus stays where it is.
    if (QWidget* client = VelaMemo1->HandleAllocated() ? tk::qt::ClientWidget(VelaMemo1->Handle()) : nullptr)
        client->setFocus();
}

void TFrmVelaLines::Report(const tk::Exception& e) {
    QMessageBox::warning(this, windowTitle(), ToQString(e.Message()));
}

// Lets exceptions through to the caller; Open1Click is the one that catches them and shows the
// message.
void TFrmVelaLines::LoadFile(const UnicodeString& fileName) {
    fLogic->LoadFile(fileName);
}

void TFrmVelaLines::Open1Click() {
    tk::TOpenDialog dialog(nullptr);
    dialog.SetDefaultExt(u"TXT");
    dialog.SetFilter(u"Text files|*.TXT|All files|*.*");
    dialog.SetOptions({tk::ofPathMustExist, tk::ofFileMustExist, tk::ofHideReadOnly, tk::ofEnableSizing});
    if (!dialog.Execute()) return;
    try {
        LoadFile(dialog.FileName());
    } catch (const tk::Exception& e) {
        Report(e);
    }
}

void TFrmVelaLines::Save1Click() {
    try {
        // Save() returning false leads to asking for a file name. A failed write arrives as an
        // exception instead and is reported.
        if (!fLogic->Save()) SaveAs1Click();
    } catch (const tk::Exception& e) {
        Report(e);
    }
}

void TFrmVelaLines::SaveAs1Click() {
    tk::TSaveDialog dialog(nullptr);
    dialog.SetFilter(u"Text files (*.TXT)|*.TXT|All files (*.*)|*.*");
    dialog.SetOptions({tk::ofOverwritePrompt, tk::ofHideReadOnly, tk::ofEnableSizing});
    if (!dialog.Execute()) return;
    try {
        fLogic->SaveAs(dialog.FileName());
    } catch (const tk::Exception& e) {
        Report(e);
    }
}

void TFrmVelaLines::StyleClick(int which) {
    // Menu items and buttons share this handler, so the condition is checked here as well as
    // through their enabled state.
    if (!fLogic->StylesEnabled()) return;
    fLogic->ToggleStyle(which);
    FocusEditor();
}

void TFrmVelaLines::GotoClick(bool end) {
    // Drops the selection before moving. With 120 characters, End sets the position to 120, behind
    // the last one, and Start sets it to 0.
    VelaMemo1->SetSelLength(0);
    VelaMemo1->SetSelStart(end ? VelaMemo1->CharCount() : 0);
    VelaMemo1->ScrollInView();
    FocusEditor();
}

// The dialog opens on the font in use, and cancelling it changes nothing. The new font goes to
// VelaMemo1, not directly to MyMemo.
void TFrmVelaLines::FontClick(bool alternate) {
    tk::TFontDialog dialog(nullptr);
    dialog.SetFont(alternate ? *VelaMemo1->AltFontPtr() : *VelaMemo1->Font());
    if (!dialog.Execute()) return;
    if (alternate)
        VelaMemo1->SetAltFont(dialog.Font());
    else
        VelaMemo1->SetFont(dialog.Font());
}

void TFrmVelaLines::Find1Click() {
    fFindDialog->Execute();
}

// Serves both the find dialog's OnFind and Find Next, reading text and options afresh each time,
// so a repeated search follows whatever the dialog holds now.
void TFrmVelaLines::FindDialog1Find() {
    const tk::TFindOptions o = fFindDialog->Options();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = VelaMemo1->FindTxt(fFindDialog->FindText(), o.Contains(tk::frDown),
                                          o.Contains(tk::frMatchCase), o.Contains(tk::frWholeWord), false);
    // Restored before the result is handled, so the message box does not appear under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (found)
        VelaMemo1->ScrollInView();
    else
        QMessageBox::information(this, windowTitle(), QStringLiteral("Search string not found"));
    activateWindow();
    // Enabled even when nothing was found, since the dialog now holds a search that can be
    // repeated.
    FindNext1->setEnabled(true);
}

} // namespace vela
