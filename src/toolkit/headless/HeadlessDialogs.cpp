/*
 * Stands in for modal dialogs with scripted answers. The Push methods queue callbacks; the
 * Execute, Show and MessageBox methods go through Answer, which logs the call and runs the oldest
 * callback. Answers are matched by order alone, not by kind, so push them in the order the dialogs
 * will appear.
 */
#include "VelaMemo/toolkit/headless/HeadlessServices.h"

#include <algorithm>

namespace tk {

void THeadlessDialogs::PushFileName(const UnicodeString& fileName) {
    // A dialog that is not a TOpenDialog ignores the name but is still accepted.
    Push([fileName](TCommonDialog* d) {
        if (auto* open = dynamic_cast<TOpenDialog*>(d)) open->SetFileName(fileName);
        return 1;
    });
}

void THeadlessDialogs::PushCancel() {
    // A message box passes no dialog and gets mrCancel; the Execute methods read 0 as cancelled.
    Push([](TCommonDialog* d) { return d ? 0 : mrCancel; });
}

void THeadlessDialogs::PushResult(int modalResult) {
    Push([modalResult](TCommonDialog*) { return modalResult; });
}

int THeadlessDialogs::Answer(const UnicodeString& kind, const UnicodeString& text, TCommonDialog* dialog,
                             int fallback, TMsgDlgType type, TMsgDlgButtons buttons) {
    THeadlessDialogCall call{kind, text, type, buttons, false};
    if (fAnswers.empty()) {
        fCalls.push_back(call);
        return fallback;
    }
    // Dequeued and logged before it runs, so a callback that opens another dialog gets the next
    // answer.
    TAnswer answer = std::move(fAnswers.front());
    fAnswers.pop_front();
    call.Answered = true;
    fCalls.push_back(call);
    return answer(dialog);
}

bool THeadlessDialogs::ExecuteOpen(TOpenDialog& d) {
    return Answer(u"open", d.Title(), &d, 0) != 0;
}
bool THeadlessDialogs::ExecuteSave(TSaveDialog& d) {
    return Answer(u"save", d.Title(), &d, 0) != 0;
}
bool THeadlessDialogs::ExecuteFont(TFontDialog& d) {
    return Answer(u"font", {}, &d, 0) != 0;
}
bool THeadlessDialogs::ExecuteColor(TColorDialog& d) {
    return Answer(u"color", {}, &d, 0) != 0;
}
bool THeadlessDialogs::ExecutePrint(TPrintDialog& d) {
    return Answer(u"print", {}, &d, 0) != 0;
}
bool THeadlessDialogs::ExecutePrinterSetup(TPrinterSetupDialog& d) {
    return Answer(u"printersetup", {}, &d, 0) != 0;
}

void THeadlessDialogs::Opened(TFindDialog& d) {
    if (std::find(fOpenFinds.begin(), fOpenFinds.end(), &d) == fOpenFinds.end()) fOpenFinds.push_back(&d);
}

void THeadlessDialogs::ShowFind(TFindDialog& d) {
    Opened(d);
    Answer(u"find", d.FindText(), &d, 0);
}

void THeadlessDialogs::ShowReplace(TReplaceDialog& d) {
    Opened(d);
    Answer(u"replace", d.FindText(), &d, 0);
}

void THeadlessDialogs::CloseFind(TFindDialog& d) {
    std::erase(fOpenFinds, &d);
}

int THeadlessDialogs::MessageBox(const UnicodeString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    // With nothing queued, the default button is the answer.
    return Answer(u"message", msg, nullptr, ModalResultOf(DefaultButton(buttons)), type, buttons);
}

} // namespace tk
