// What the lines editor does between its own control and the control it edits, apart from its window.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

#include <array>
#include <functional>

namespace vela {

// The name Save As stores under: ".TXT" is added to a name without an extension that does not end in ".".
UnicodeString LinesSaveAsName(const UnicodeString& fileName);

class TLinesEditorLogic {
public:
    explicit TLinesEditorLogic(TVelaMemo& editor);
    ~TLinesEditorLogic();
    TLinesEditorLogic(const TLinesEditorLogic&) = delete;
    TLinesEditorLogic& operator=(const TLinesEditorLogic&) = delete;

    TVelaMemo* MyMemo = nullptr; // the edited control, not owned
    TVelaMemo& VelaMemo1;        // the editor's own control
    UnicodeString OrgTxt;        // the edited control's text (with its codes) when the window was shown
    UnicodeString EditFile;      // the name Save writes to; empty for a new text
    bool FontChanged = false, AltFontChanged = false;
    bool ApplyEnabled = false;
    // Called after every change of what the window shows (Apply, undo and redo, status, style buttons).
    std::function<void()> OnStateChange;

    // Copies the edited control's text and display settings into the editor.
    void Show();
    // Gives the editor's text (and changed fonts) to the edited control.
    void Apply();
    // OK: applies what is not applied yet.
    void Ok();
    // Gives the edited control back the text it had when the window was shown, also after Apply.
    void Cancel();

    void New();
    void LoadFile(const UnicodeString& fileName);
    // Writes to EditFile; false when there is none (Save As must choose a name first).
    bool Save();
    void SaveAs(const UnicodeString& chosenName);

    // The five style buttons may be used only on styled text.
    bool StylesEnabled() const { return VelaMemo1.StaticFormat(); }
    // Bold, italic, underline, highlight, alternate font at the caret.
    std::array<bool, 5> StyleButtons() const;
    // 0..4 as StyleButtons: toggles that style of the selection.
    void ToggleStyle(int which);

private:
    void Changed();
    void HookFonts();
    void UnhookFonts();
    tk::TNotifyEvent fOldFontChanged, fOldAltFontChanged;
    bool fHooked = false;
};

} // namespace vela
