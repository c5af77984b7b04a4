/*
 * Standard dialogs and message boxes, all shown by the one dialog service held in gService. A
 * modal Execute hands the dialog itself to the service, which writes the user's choice back into
 * it, and then tidies the result, for example by adding a default extension. The find and replace
 * dialogs are modeless: Execute returns at once and later button presses come back through Find
 * and Replace. SetDialogService has to run before a dialog or message box is shown.
 */
#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/Printers.h"

namespace tk {

namespace {

// Not owned: nothing here deletes the service, so it must outlive its use or be replaced with null
// first.
IDialogService* gService = nullptr;

IDialogService& Service() {
    if (!gService) throw EInvalidOperation(std::string_view("No dialog service installed"));
    return *gService;
}

// Runs a modal dialog with its show and close events around it.
template <class D, class F> bool RunModal(D& dialog, F&& execute) {
    // OnClose follows a cancelled dialog as well as a confirmed one; the return value tells them
    // apart.
    if (dialog.OnShow) dialog.OnShow(&dialog);
    bool ok = execute();
    if (dialog.OnClose) dialog.OnClose(&dialog);
    return ok;
}

} // namespace

void SetDialogService(IDialogService* service) {
    gService = service;
}
IDialogService* DialogService() {
    return gService;
}

std::vector<std::pair<UnicodeString, UnicodeString>> SplitFileFilter(const UnicodeString& filter) {
    std::vector<std::pair<UnicodeString, UnicodeString>> pairs;
    std::vector<UnicodeString> parts;
    size_t start = 0;
    // start may equal the size after a trailing bar; substr then yields an empty last part. An
    // empty filter skips the loop and gives no pairs.
    while (start <= filter.size() && !filter.empty()) {
        size_t bar = filter.find(u'|', start);
        parts.push_back(filter.substr(start, bar == UnicodeString::npos ? UnicodeString::npos : bar - start));
        if (bar == UnicodeString::npos) break;
        start = bar + 1;
    }
    // "Text|*.txt|All" has three parts, so i = 0 makes one pair and "All" is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

bool TOpenDialog::Execute() {
    return RunModal(*this, [&] {
        fFiles.clear();
        bool ok = Service().ExecuteOpen(*this);
        // The service may fill the name or the list; these two lines make them agree, with the
        // first file as the name.
        if (ok && fFiles.empty() && !fFileName.empty()) fFiles.push_back(fFileName);
        if (ok && !fFiles.empty()) fFileName = fFiles.front();
        return ok;
    });
}

bool TSaveDialog::Execute() {
    return RunModal(*this, [&] {
        bool ok = Service().ExecuteSave(*this);
        if (ok && !fDefaultExt.empty() && !fFileName.empty()) {
            // A name typed without an extension gets the default one.
            size_t slash = fFileName.find_last_of(u"/\\");
            size_t dot = fFileName.find_last_of(u'.');
            // A dot before the last slash belongs to a folder: with "txt", "a.b/notes" has its dot
            // at 1 and slash at 3 and becomes "a.b/notes.txt".
            if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash))
                fFileName += u"." + fDefaultExt;
        }
        fFiles.assign(1, fFileName);
        return ok;
    });
}

TFindDialog::~TFindDialog() {
    // Tests gService instead of calling Service(), whose exception must not leave a destructor.
    // OnClose is not raised here.
    if (fShowing && gService) gService->CloseFind(*this);
}

bool TFindDialog::Execute() {
    if (OnShow) OnShow(this);
    fShowing = true;
    Service().ShowFind(*this);
    return true;
}

void TFindDialog::CloseDialog() {
    if (!fShowing) return;
    // Cleared before the service is called, so a CloseDialog call coming back from CloseFind
    // returns at once and OnClose is raised once.
    fShowing = false;
    if (gService) gService->CloseFind(*this);
    if (OnClose) OnClose(this);
}

void TFindDialog::Find() {
    fOptions.Include(frFindNext);
    fOptions.Exclude(frReplace).Exclude(frReplaceAll);
    if (OnFind) OnFind(this);
}

bool TReplaceDialog::Execute() {
    if (OnShow) OnShow(this);
    fShowing = true;
    Service().ShowReplace(*this);
    return true;
}

void TReplaceDialog::Replace() {
    fOptions.Exclude(frFindNext);
    // Replace-all is requested by setting frReplaceAll before this call; otherwise it counts as a
    // single replace.
    if (!fOptions.Contains(frReplaceAll)) fOptions.Include(frReplace);
    if (OnReplace) OnReplace(this);
}

bool TFontDialog::Execute() {
    return RunModal(*this, [&] { return Service().ExecuteFont(*this); });
}

bool TColorDialog::Execute() {
    return RunModal(*this, [&] { return Service().ExecuteColor(*this); });
}

bool TPrintDialog::Execute() {
    return RunModal(*this, [&] {
        bool ok = Service().ExecutePrint(*this);
        // A job already printing keeps its copy count. A count of 0 or less becomes 1.
        if (ok && !Printer().Printing()) Printer().SetCopies(std::max(fCopies, 1));
        return ok;
    });
}

bool TPrinterSetupDialog::Execute() {
    return RunModal(*this, [&] { return Service().ExecutePrinterSetup(*this); });
}

int ModalResultOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbClose:
        return mrClose;
    case mbHelp:
        return mrNone;
    }
    return mrNone;
}

TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons) {
    // Enumeration order decides, so {mbCancel, mbOK} gives mbOK. The loop relies on mbClose being
    // the last member; a set with nothing but mbHelp falls through to mbOK.
    for (int b = 0; b <= static_cast<int>(mbClose); ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b)) && static_cast<TMsgDlgBtn>(b) != mbHelp)
            return static_cast<TMsgDlgBtn>(b);
    return mbOK;
}

int MessageDlg(const UnicodeString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    if (buttons.Empty()) buttons = TMsgDlgButtons{mbOK};
    return Service().MessageBox(msg, type, buttons);
}

void ShowMessage(const UnicodeString& msg) {
    MessageDlg(msg, mtCustom, TMsgDlgButtons{mbOK});
}

} // namespace tk
