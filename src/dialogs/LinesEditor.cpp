/*
 * Lets a text be edited in VelaMemo1 and handed to another control, MyMemo, on request. Show
 * copies the text and settings in and remembers the text, Apply writes the result back, Ok does so
 * only if something is pending, and Cancel restores the remembered text. MyMemo must be set before
 * Show, which does nothing without it. Callbacks on the editor and its two fonts record what is
 * pending and report through OnStateChange.
 */
#include "VelaMemo/dialogs/LinesEditor.h"

#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

namespace vela {

UnicodeString LinesSaveAsName(const UnicodeString& fileName) {
    const size_t slash = fileName.find_last_of(u'/');
    const size_t nameStart = slash == UnicodeString::npos ? 0 : slash + 1;
    // The dot counts only within the last path part: "/a.b/notes" has its dot at 2 and its name
    // from 5, so it becomes "/a.b/notes.TXT".
    const size_t dot = fileName.find_last_of(u'.');
    const bool hasExtension = dot != UnicodeString::npos && dot >= nameStart;
    if (hasExtension || fileName.empty()) return fileName; // a trailing "." counts as an extension
    return fileName + u".TXT";
}

TLinesEditorLogic::TLinesEditorLogic(TVelaMemo& editor) : VelaMemo1(editor) {
    VelaMemo1.SetScrollBars(tk::ssVertical);
    // The callbacks capture this, so the destructor has to take them off again, and the editor
    // control must outlive this object.
    VelaMemo1.OnChange = [this](tk::TObject*) {
        ApplyEnabled = true;
        Changed();
    };
    VelaMemo1.OnSelMove = [this](tk::TObject*) { Changed(); };
    VelaMemo1.OnStyleChange = [this](tk::TObject*) { Changed(); };
}

TLinesEditorLogic::~TLinesEditorLogic() {
    UnhookFonts();
    VelaMemo1.OnChange = nullptr;
    VelaMemo1.OnSelMove = nullptr;
    VelaMemo1.OnStyleChange = nullptr;
}

void TLinesEditorLogic::Changed() {
    if (OnStateChange) OnStateChange();
}

void TLinesEditorLogic::HookFonts() {
    // Hooking twice without this would save our own handler as the old one, and it would then call
    // itself without end.
    UnhookFonts();
    fOldFontChanged = VelaMemo1.Font()->OnChange;
    fOldAltFontChanged = VelaMemo1.AltFontPtr()->OnChange;
    // The editor's own callbacks still run after the change is noted.
    VelaMemo1.Font()->OnChange = [this](tk::TObject* sender) {
        FontChanged = true;
        ApplyEnabled = true;
        if (fOldFontChanged) fOldFontChanged(sender);
        Changed();
    };
    VelaMemo1.AltFontPtr()->OnChange = [this](tk::TObject* sender) {
        AltFontChanged = true;
        ApplyEnabled = true;
        if (fOldAltFontChanged) fOldAltFontChanged(sender);
        Changed();
    };
    fHooked = true;
}

void TLinesEditorLogic::UnhookFonts() {
    if (!fHooked) return;
    VelaMemo1.Font()->OnChange = fOldFontChanged;
    VelaMemo1.AltFontPtr()->OnChange = fOldAltFontChanged;
    fHooked = false;
}

void TLinesEditorLogic::Show() {
    if (!MyMemo) return;
    // Our handlers come off while the fonts are copied, so the copying does not run them.
    UnhookFonts();
    OrgTxt = MyMemo->Text();
    VelaMemo1.SetFont(*MyMemo->Font());
    VelaMemo1.SetAltFont(*MyMemo->AltFontPtr());
    VelaMemo1.SetHighlightColor(MyMemo->HighlightColor());
    VelaMemo1.SetHighlightBackgnd(MyMemo->HighlightBackgnd());
    VelaMemo1.SetColor(MyMemo->Color());
    VelaMemo1.SetAlignment(MyMemo->Alignment());
    VelaMemo1.SetJustified(MyMemo->Justified());
    VelaMemo1.SetOptions(MyMemo->Options());
    VelaMemo1.SetStaticFormat(MyMemo->StaticFormat());
    VelaMemo1.SetSelLength(0);
    VelaMemo1.SetSelStart(0);
    VelaMemo1.SetText(OrgTxt);
    VelaMemo1.ClearUndo();      // the text shown is where undo stops, not an edit to take back
    VelaMemo1.SetScrollTime(0); // no smooth scrolling
    HookFonts();
    FontChanged = AltFontChanged = false;
    VelaMemo1.SetModified(false);
    // Cleared after the text is set, because a change of text can run OnChange, which turns it on.
    ApplyEnabled = false;
    Changed();
}

void TLinesEditorLogic::Apply() {
    if (!MyMemo) return;
    if (FontChanged) MyMemo->SetFont(*VelaMemo1.Font());
    if (AltFontChanged) MyMemo->SetAltFont(*VelaMemo1.AltFontPtr());
    FontChanged = AltFontChanged = false;
    ApplyEnabled = false;
    MyMemo->BeginUpdate();
    MyMemo->SetText(VelaMemo1.Text());
    MyMemo->EndUpdate();
    Changed();
}

void TLinesEditorLogic::Ok() {
    if (ApplyEnabled) Apply();
}

void TLinesEditorLogic::Cancel() {
    if (!MyMemo) return;
    MyMemo->BeginUpdate();
    MyMemo->SetText(OrgTxt);
    MyMemo->EndUpdate();
}

void TLinesEditorLogic::New() {
    VelaMemo1.SetText(UnicodeString());
    EditFile.clear();
    Changed();
}

void TLinesEditorLogic::LoadFile(const UnicodeString& fileName) {
    // Opened before EditFile changes: if opening throws, Save still writes to the earlier name.
    tk::TFileStream file(fileName, tk::fmOpenRead);
    EditFile = fileName;
    VelaMemo1.Lines()->LoadFromStream(file);
    VelaMemo1.ClearUndo();
    Changed();
}

bool TLinesEditorLogic::Save() {
    if (EditFile.empty()) return false;
    tk::TFileStream file(EditFile, tk::fmCreate);
    VelaMemo1.Lines()->SaveToStream(file);
    return true;
}

void TLinesEditorLogic::SaveAs(const UnicodeString& chosenName) {
    EditFile = LinesSaveAsName(chosenName);
    // An empty name stays empty, and Save then writes nothing.
    Save();
}

std::array<bool, 5> TLinesEditorLogic::StyleButtons() const {
    const TvmExtStyle style = VelaMemo1.getCurrentStyle();
    // Bit numbers for the five buttons, with bit 3 left out: a style of 33 has bits 0 and 5, so
    // the first and last buttons are down.
    static constexpr int kBits[5] = {0, 1, 2, 4, 5};
    std::array<bool, 5> down{};
    for (int i = 0; i < 5; ++i) down[i] = (style >> kBits[i]) & 1;
    return down;
}

void TLinesEditorLogic::ToggleStyle(int which) {
    switch (which) {
    case 0:
        VelaMemo1.SetBold();
        break;
    case 1:
        VelaMemo1.SetItalic();
        break;
    case 2:
        VelaMemo1.SetUnderline();
        break;
    case 3:
        VelaMemo1.SetHighlight();
        break;
    case 4:
        VelaMemo1.SetAltFontStyle();
        break;
    default:
        // An unknown number changes nothing, so no state change is reported.
        return;
    }
    Changed();
}

} // namespace vela
