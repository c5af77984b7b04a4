// The standard dialogs as their Qt counterparts, and a find/replace dialog of our own in Qt Widgets.
#pragma once

#include "VelaMemo/toolkit/controls/Dialogs.h"

#include <QDialog>
#include <QPointer>

#include <map>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tk::qt {

// A modeless find (or replace) dialog driving a TFindDialog: its buttons call Find and Replace.
class TQtFindDialog : public QDialog {
public:
    TQtFindDialog(TFindDialog& dialog, bool replace);
    // Copies the fields into the dialog's text and options.
    void Apply();

protected:
    void done(int result) override;

private:
    TFindDialog& fDialog;
    TReplaceDialog* fReplace;
    QLineEdit* fFind;
    QLineEdit* fReplaceWith = nullptr;
    QCheckBox* fMatchCase;
    QCheckBox* fWholeWord;
    QRadioButton* fDown;
};

class TQtDialogService : public IDialogService {
public:
    bool ExecuteOpen(TOpenDialog& dialog) override;
    bool ExecuteSave(TSaveDialog& dialog) override;
    bool ExecuteFont(TFontDialog& dialog) override;
    bool ExecuteColor(TColorDialog& dialog) override;
    bool ExecutePrint(TPrintDialog& dialog) override;
    bool ExecutePrinterSetup(TPrinterSetupDialog& dialog) override;
    void ShowFind(TFindDialog& dialog) override;
    void ShowReplace(TReplaceDialog& dialog) override;
    void CloseFind(TFindDialog& dialog) override;
    int MessageBox(const UnicodeString& msg, TMsgDlgType type, TMsgDlgButtons buttons) override;

    // The Qt dialog showing a find dialog (null when none).
    TQtFindDialog* FindWindow(TFindDialog& dialog) const;

private:
    std::map<TFindDialog*, QPointer<TQtFindDialog>> fFinds;
    void Show(TFindDialog& dialog, bool replace);
};
TQtDialogService& QtDialogService();

// "Text files|*.txt;*.log|All|*" as Qt's "Text files (*.txt *.log);;All (*)".
QString QtFileFilter(const UnicodeString& filter);

} // namespace tk::qt
