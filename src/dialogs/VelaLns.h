// The lines editor: a window editing the whole styled text of a control in a control of its own.
#pragma once

#include "VelaMemo/dialogs/LinesEditor.h"

#include <QDialog>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace tk {
class TFindDialog;
}

namespace vela {

// Create it, set MyMemo to the control to edit, and show it modally.  The control changes only on
// Apply and OK (its text, and its fonts when they were changed) and on Cancel (its text as it was).
class TFrmVelaLines : public QDialog {
public:
    explicit TFrmVelaLines(QWidget* parent = nullptr);
    ~TFrmVelaLines() override;

    TVelaMemo* MyMemo = nullptr;          // the edited control, not owned
    std::unique_ptr<TVelaMemo> VelaMemo1; // the editor's own control
    TLinesEditorLogic& Logic() { return *fLogic; }
    const UnicodeString& OrgTxt() const { return fLogic->OrgTxt; }

    // File commands once a name is known.
    void LoadFile(const UnicodeString& fileName);
    // Runs the search the find dialog holds (also Find Next).
    void FindDialog1Find();
    tk::TFindDialog& FindDialog1() { return *fFindDialog; }
    void reject() override; // Cancel

    QWidget *PanToolbar, *PanStatus, *fEditorWidget = nullptr;
    QToolButton *SpeedBtnOpen, *SpeedBtnSave, *SpeedBtnSearch, *SpeedBtnCut, *SpeedBtnCopy, *SpeedBtnPaste,
        *BtnUndo, *BtnRedo, *BtnEnd, *BtnStart;
    std::array<QToolButton*, 5> fStyleButtons{}; // bold, italic, underline, highlight, alternate font
    QLabel *LblOffset, *LblPar;
    QPushButton *BtnOk, *BtnCancel, *BtnApply;
    QMenu *mnuFile, *mnuEdit, *mnuSearch, *mnuSetup;
    QAction *Undo1, *Redo1, *FindNext1, *Toolbar1;
    std::array<QAction*, 5> fStyleItems{};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RefreshState();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void StyleClick(int which);
    void GotoClick(bool end);
    void FontClick(bool alternate);
    void Find1Click();
    void FocusEditor();
    void Report(const tk::Exception& e);

    std::unique_ptr<TLinesEditorLogic> fLogic;
    std::unique_ptr<tk::TFindDialog> fFindDialog;
};

} // namespace vela
