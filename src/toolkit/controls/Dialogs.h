// Standard dialogs (files, find and replace, font, colour, printing) and message boxes. Each runs
// through the dialog service of the backend in use.
#pragma once

#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/rtl/Component.h"

#include <functional>
#include <vector>

namespace tk {

// A small bit set over an enumeration of at most 32 members (bit n = member n).
template <class E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items) {
        for (E e : items) fBits |= 1u << static_cast<unsigned>(e);
    }
    constexpr bool Contains(E e) const { return (fBits >> static_cast<unsigned>(e)) & 1u; }
    constexpr TEnumSet& Include(E e) { return fBits |= 1u << static_cast<unsigned>(e), *this; }
    constexpr TEnumSet& Exclude(E e) { return fBits &= ~(1u << static_cast<unsigned>(e)), *this; }
    constexpr bool Empty() const { return fBits == 0; }
    constexpr uint32_t Bits() const { return fBits; }
    constexpr bool operator==(const TEnumSet&) const = default;
    constexpr TEnumSet operator|(TEnumSet o) const { return FromBits(fBits | o.fBits); }
    static constexpr TEnumSet FromBits(uint32_t b) {
        TEnumSet s;
        s.fBits = b;
        return s;
    }

private:
    uint32_t fBits = 0;
};

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
    // Shows the dialog; answers whether the user confirmed it.
    virtual bool Execute() = 0;
    int HelpContext() const { return fHelpContext; }
    void SetHelpContext(int h) { fHelpContext = h; }
    std::function<void(TObject*sender)> OnShow, OnClose;

protected:
    int fHelpContext = 0;
};

enum class TOpenOption : uint8_t {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden,
};
using enum TOpenOption;
using TOpenOptions = TEnumSet<TOpenOption>;

// A file filter "Text files|*.txt;*.log|All|*" as its (description, patterns) pairs; a description
// without patterns is dropped.
std::vector<std::pair<UnicodeString, UnicodeString>> SplitFileFilter(const UnicodeString& filter);

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* owner) : TCommonDialog(owner) {}
    bool Execute() override;
    const UnicodeString& FileName() const { return fFileName; }
    void SetFileName(const UnicodeString& f) { fFileName = f; }
    // Every chosen file (one unless ofAllowMultiSelect).
    std::vector<UnicodeString>& Files() { return fFiles; }
    // "Description|pattern;pattern|Description|pattern" pairs.
    const UnicodeString& Filter() const { return fFilter; }
    void SetFilter(const UnicodeString& f) { fFilter = f; }
    // 1-based index of the filter pair in use.
    int FilterIndex() const { return fFilterIndex; }
    void SetFilterIndex(int i) { fFilterIndex = i; }
    const UnicodeString& InitialDir() const { return fInitialDir; }
    void SetInitialDir(const UnicodeString& d) { fInitialDir = d; }
    // Extension (without the dot) added to a file name typed without one.
    const UnicodeString& DefaultExt() const { return fDefaultExt; }
    void SetDefaultExt(const UnicodeString& e) { fDefaultExt = e; }
    const UnicodeString& Title() const { return fTitle; }
    void SetTitle(const UnicodeString& t) { fTitle = t; }
    TOpenOptions Options() const { return fOptions; }
    void SetOptions(TOpenOptions o) { fOptions = o; }
    // The filter pairs as (description, patterns).
    std::vector<std::pair<UnicodeString, UnicodeString>> FilterPairs() const {
        return SplitFileFilter(fFilter);
    }

protected:
    UnicodeString fFileName, fFilter, fInitialDir, fDefaultExt, fTitle;
    std::vector<UnicodeString> fFiles;
    int fFilterIndex = 1;
    TOpenOptions fOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;
};

enum class TFindOption : uint8_t {
    frDown,
    frFindNext,
    frHideMatchCase,
    frHideWholeWord,
    frHideUpDown,
    frMatchCase,
    frDisableMatchCase,
    frDisableUpDown,
    frDisableWholeWord,
    frReplace,
    frReplaceAll,
    frWholeWord,
    frShowHelp,
};
using enum TFindOption;
using TFindOptions = TEnumSet<TFindOption>;

// A modeless dialog: Execute shows it and answers at once; each press of its find button sets
// frFindNext and calls Find (OnFind) until the dialog is closed.
class TFindDialog : public TCommonDialog {
public:
    explicit TFindDialog(TComponent* owner) : TCommonDialog(owner) {}
    ~TFindDialog() override;
    bool Execute() override;
    void CloseDialog();
    bool Showing() const { return fShowing; }
    const UnicodeString& FindText() const { return fFindText; }
    void SetFindText(const UnicodeString& t) { fFindText = t; }
    TFindOptions Options() const { return fOptions; }
    void SetOptions(TFindOptions o) { fOptions = o; }
    // What the find button does (the backend calls it).
    virtual void Find();
    std::function<void(TObject* sender)> OnFind;

protected:
    UnicodeString fFindText;
    TFindOptions fOptions{frDown};
    bool fShowing = false;
};

class TReplaceDialog : public TFindDialog {
public:
    using TFindDialog::TFindDialog;
    bool Execute() override;
    const UnicodeString& ReplaceText() const { return fReplaceText; }
    void SetReplaceText(const UnicodeString& t) { fReplaceText = t; }
    // What the replace and replace-all buttons do (frReplace or frReplaceAll set, then OnReplace).
    virtual void Replace();
    std::function<void(TObject* sender)> OnReplace;

protected:
    UnicodeString fReplaceText;
};

class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* owner) : TCommonDialog(owner) {}
    bool Execute() override;
    TFont& Font() { return fFont; }
    void SetFont(const TFont& f) { fFont.Assign(f); }

private:
    TFont fFont;
};

class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* owner) : TCommonDialog(owner) {}
    bool Execute() override;
    TColor Color() const { return fColor; }
    void SetColor(TColor c) { fColor = c; }
    // "ColorA=RRGGBB"-style custom colour entries, kept for the dialog.
    std::vector<UnicodeString>& CustomColors() { return fCustomColors; }

private:
    TColor fColor = clBlack;
    std::vector<UnicodeString> fCustomColors;
};

enum class TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };
using enum TPrintRange;
enum class TPrintDialogOption : uint8_t {
    poPrintToFile,
    poPageNums,
    poSelection,
    poWarning,
    poHelp,
    poDisablePrintToFile
};
using enum TPrintDialogOption;
using TPrintDialogOptions = TEnumSet<TPrintDialogOption>;

class TPrintDialog : public TCommonDialog {
public:
    explicit TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}
    // On confirmation the chosen copies (and printer, when the service changed it) reach Printer().
    bool Execute() override;
    int FromPage() const { return fFromPage; }
    void SetFromPage(int v) { fFromPage = v; }
    int ToPage() const { return fToPage; }
    void SetToPage(int v) { fToPage = v; }
    int MinPage() const { return fMinPage; }
    void SetMinPage(int v) { fMinPage = v; }
    int MaxPage() const { return fMaxPage; }
    void SetMaxPage(int v) { fMaxPage = v; }
    int Copies() const { return fCopies; }
    void SetCopies(int v) { fCopies = v; }
    bool Collate() const { return fCollate; }
    void SetCollate(bool v) { fCollate = v; }
    TPrintRange PrintRange() const { return fPrintRange; }
    void SetPrintRange(TPrintRange r) { fPrintRange = r; }
    TPrintDialogOptions Options() const { return fOptions; }
    void SetOptions(TPrintDialogOptions o) { fOptions = o; }
    bool PrintToFile() const { return fPrintToFile; }
    void SetPrintToFile(bool v) { fPrintToFile = v; }

private:
    int fFromPage = 0, fToPage = 0, fMinPage = 0, fMaxPage = 0, fCopies = 1;
    bool fCollate = false, fPrintToFile = false;
    TPrintRange fPrintRange = prAllPages;
    TPrintDialogOptions fOptions;
};

class TPrinterSetupDialog : public TCommonDialog {
public:
    explicit TPrinterSetupDialog(TComponent* owner) : TCommonDialog(owner) {}
    bool Execute() override;
};

// ---- message boxes ----
enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;
enum class TMsgDlgBtn : uint8_t {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using enum TMsgDlgBtn;
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn>;
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The modal result of a button (mrYes for mbYes, ...; mrNone for mbHelp).
int ModalResultOf(TMsgDlgBtn button);
// The button a box shows first among buttons (its default), in the order Yes, No, OK, Cancel, ...
TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons);

// Shows a message box and answers the modal result of the button pressed.
int MessageDlg(const UnicodeString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
void ShowMessage(const UnicodeString& msg);

// The backend's dialog service. Each Execute-like call fills the dialog with the user's choice and
// answers whether the user confirmed; ShowFind/ShowReplace are modeless (the service later calls the
// dialog's Find or Replace, and CloseDialog when it goes away).
class IDialogService {
public:
    virtual ~IDialogService() = default;
    virtual bool ExecuteOpen(TOpenDialog& dialog) = 0;
    virtual bool ExecuteSave(TSaveDialog& dialog) = 0;
    virtual bool ExecuteFont(TFontDialog& dialog) = 0;
    virtual bool ExecuteColor(TColorDialog& dialog) = 0;
    virtual bool ExecutePrint(TPrintDialog& dialog) = 0;
    virtual bool ExecutePrinterSetup(TPrinterSetupDialog& dialog) = 0;
    virtual void ShowFind(TFindDialog& dialog) = 0;
    virtual void ShowReplace(TReplaceDialog& dialog) = 0;
    virtual void CloseFind(TFindDialog& dialog) = 0;
    virtual int MessageBox(const UnicodeString& msg, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
};
void SetDialogService(IDialogService* service);
IDialogService* DialogService();

} // namespace tk
