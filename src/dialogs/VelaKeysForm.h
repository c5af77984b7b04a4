// The keywords editor's window, a view over its working copy (KeysEditor.h).
#pragma once

#include "VelaMemo/dialogs/KeysEditor.h"

#include <QDialog>

#include <array>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vela {

class TDlgExtKeysEditor : public QDialog {
public:
    TDlgExtKeysEditor(TKeywordList& list, bool extended, bool allowListChanges, QWidget* parent = nullptr);
    TDlgExtKeysEditor(TStartStopKeyList& list, bool extended, QWidget* parent = nullptr);
    ~TDlgExtKeysEditor() override;

    TKeysEditorLogic& Logic() { return *fLogic; }
    bool Modified() const { return fLogic->Modified; }
    // After the window closed: rebuilds the list when it closed with OK after a change.
    bool Finish();

    // The file commands once a file is chosen; a file that cannot be read leaves the keys as they were.
    enum class TFileForm { Text, Ini, Binary };
    void LoadFile(TFileForm form, const UnicodeString& fileName);
    void SaveFile(TFileForm form, const UnicodeString& fileName);
    // The colour buttons once a colour is chosen (-1: clear).
    void SetSelectedColor(bool foreground, TKeyColor color);
    // Rows selected in the list view, in order.
    std::vector<int32_t> SelectedRows() const;

    // The controls, by the names the rest of the library uses for them.
    QGroupBox *gbTitle, *gbOptions;
    QLabel *lblSelCount, *LblHint, *Label1, *Label2, *Label3, *LblMouse;
    QTreeWidget* lvKeys;
    QPushButton *OKBtn, *CancelBtn, *btnInsert, *btnAdd, *BtnDelete, *btnHelp;
    QToolButton *btnMoveUp, *btnMoveDown;
    QCheckBox *ChkBMatchCase, *ChkBWholeWords, *ChkBBold, *ChkBItalic, *ChkBUnderline, *ChkBStrikeOut,
        *ChkBHighlight, *ChkBAltFont, *ChkBCrossPar, *cbEndAtDel, *cbCollapsible;
    QLineEdit *EdContext, *EdScope, *EdPriority;
    QComboBox* cbCursors;
    QPushButton *BtnForegnd, *btnClearForeground, *BtnBackgnd, *btnClearBackground;
    QFrame *ShpForegnd, *ShpBackgnd;
    QWidget* panExtended;
    QGroupBox* rgPosInfo;
    QButtonGroup* fPosInfoGroup;
    QMenu* mnuFile;
    std::array<QAction*, 3> fLoadItems{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build(bool extended, bool allowListChanges);
    void FillList();
    QTreeWidgetItem* MakeItem(const TKeyItem& item);
    void ProcessSelection();
    void ApplyChecks();
    void NumberExit(QLineEdit* edit, TKeyNumber which);
    void InsertClick(bool append);
    void DeleteClick();
    void MoveClick(bool up);
    void PromptStartStop(int32_t row);
    void ColorClick(bool foreground);
    void FileMenu(TFileForm form, bool save);
    void ShowSwatch(QFrame* swatch, TKeyColor color, bool differs, bool shown);
    std::array<QCheckBox*, kcCount> Checks() const;

    std::unique_ptr<TKeysEditorLogic> fLogic;
    UnicodeString fSavedKeyword;
    bool inSelect = false;
    QTreeWidgetItem* fClickedSelected = nullptr; // pressed while selected alone
    bool fReadOnly = false;
};

} // namespace vela
