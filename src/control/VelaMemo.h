// TVelaMemo, the editor control: a windowed control that owns a paragraph store, its navigators, its
// own key lists and the string-list views, lays its text out in one of three update modes and tells
// listeners about every change. Split by responsibility over VelaMemo.cpp (core and properties),
// VelaMemoUpdate.cpp (the edit pipeline, update modes, background thread and notifications),
// VelaMemoText.cpp (text, selection and style interface) and VelaMemoStrings.cpp (string-list views).
#pragma once

#include "VelaMemo/control/VelaMemoEdit.h"
#include "VelaMemo/control/VelaMemoInherited.h"
#include "VelaMemo/control/WidestLines.h"
#include "VelaMemo/highlighting/MemoKeys.h"
#include "VelaMemo/highlighting/VelaNotify.h"
#include "VelaMemo/navigation_layout/MemoLayout.h"
#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/rtl/Alignment.h"
#include "VelaMemo/toolkit/rtl/Threads.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tk {
class TEncoding;
}

namespace vela {

enum TVelaMemoOption : uint8_t {
    vmoKeepColumnPos,
    vmoPutExtraSpaces,
    vmoWrapCaret,
    vmoInsertKeyActive,
    vmoWideOverwriteCaret,
    vmoLargeWordSelect,
    vmoAutoScrollBars,
    vmoNoDragnDrop,
    vmoAutoIndent,
    vmoBackIndent,
    vmoWindowsSelColors,
    vmoFullLineSelect,
    vmoDiscardTrailingSpaces,
    vmoNoFineScroll,
    vmoNoLineSelection,
    vmoNoDefaultPopup,
    vmoBlockSelection,
    vmoAutoLineBreak,
    vmoPlainClipboard,
    vmoPersistentBlocks,
    vmoNoOverwriteBlocks,
    vmoSmartTabs,
    vmoKeepParBackgnd,
    vmoFixedBackground,
};
using TVelaMemoOptions = TSmallSet<TVelaMemoOption, uint32_t>;
constexpr TVelaMemoOptions vmDefaultOptions{(1u << vmoPutExtraSpaces) | (1u << vmoWrapCaret) |
                                            (1u << vmoInsertKeyActive) | (1u << vmoWideOverwriteCaret) |
                                            (1u << vmoAutoScrollBars)};

enum TvmNonPrintChar : uint8_t { vmNPSpace, vmNPTab, vmNPReturn };
using TvmNonPrintChars = TSmallSet<TvmNonPrintChar, uint8_t>;

enum TvmUpdateMode : uint8_t { umImmediate, umOnNeed, umBackground };

// The same order as TvmsLineBreak, to which it is passed unchanged.
enum TVelaLineBreak : uint8_t { vbCRLF, vbLFCR, vbCR, vbLF };

using TParseEvent = std::function<void(tk::TObject* Sender, int32_t StartOffset, int32_t StopOffset)>;
using TContextEvent =
    std::function<void(tk::TObject* Sender, int32_t Context, int32_t StartOffset, int32_t StopOffset)>;
// The handler may point Txt at another zero-terminated text, which is then inserted instead.
using TvmBeforeChangeEvent = std::function<void(tk::TObject* Sender, const char16_t*& Txt)>;

// The message the formatting thread sends to its control for one layout chunk.
constexpr uint32_t VM_UPDATEBKG = 0x0401;
// A message listener that sets WinMsg.Result to this value on vmeMessage suppresses the message.
constexpr intptr_t vmMsgConsumed = 127;
// A layout chunk of the background mode takes at most this many milliseconds.
constexpr uint32_t vmChunkMillis = 25;
// The running caret X meaning "none".
constexpr int32_t vmNoRunningPos = INT32_MIN;

class TVelaMemo;
class TVelaMemoStrings;
class TVelaParaStrings;
class TVelaLinesStrings;
class TvmsCollapseHandler;

// The folding-bar contract a collapse handler offers the control.
class IvmCollapseHandler {
public:
    virtual ~IvmCollapseHandler() = default;
    virtual void LinkMemo(TVelaMemo* Memo, bool Link) = 0;
    virtual void PaintLine(TVelaMemo* Memo, tk::HDC DC, int32_t LeftOrigin, int32_t LineHeight,
                           const ParInfo& Par, const LineInfo& Line) = 0;
};
constexpr const char16_t* IID_IvmCollapseHandler = u"{DF25A9E7-E02B-4763-99B0-0341F0DE3D74}";

// The component base class the CollapseHandler property accepts; the folding-bar component derives
// from it and from IvmCollapseHandler.
class TvmsCollapseHandler : public tk::TComponent {
public:
    using tk::TComponent::TComponent;
};

// The background formatting thread: it waits on its auto-reset event and hands one layout chunk at a
// time to the user-interface thread (Synchronize, then the synchronous message VM_UPDATEBKG).
class TvmFormatThread : public tk::TThread {
public:
    explicit TvmFormatThread(TVelaMemo* AMemo);
    ~TvmFormatThread() override;
    // Lets the thread go: its control is forgotten first. Final (or a terminating application) waits
    // for the thread and frees it; otherwise the thread frees itself when it ends.
    void PutToEnd(bool Final);
    tk::TEvent& FormatEvent() { return fFormatEvent; }
    // Read and written on the user-interface thread only.
    TVelaMemo* fMemo;

protected:
    void Execute() override;
    void TerminatedSet() override { fFormatEvent.SetEvent(); }
    void UpdateChunck();

private:
    tk::TEvent fFormatEvent{false, false};
};

// The start/stop list's face in component streams: its entries are the property "Keys" below the
// control's "StartStopKeys".
class TvmStartStopKeysFiler : public tk::TPersistent {
public:
    explicit TvmStartStopKeysFiler(TStartStopKeyList& list) : fList(list) {}
    void DefineProperties(tk::TFiler* filer) override { fList.DefineProperties(filer); }

private:
    TStartStopKeyList& fList;
};

class TVelaMemo : public tk::TCustomControl,
                  public TVelaMemoKeys,
                  public TVelaMemoLayout,
                  public IvmEditAction,
                  public IvmTextHost {
public:
    explicit TVelaMemo(tk::TComponent* AOwner = nullptr);
    ~TVelaMemo() override;

    // ---- owned objects and lists ----
    TParagraphsList* IParList() const { return fParagraphs.get(); }
    std::vector<TVelaNavigator*>& INavigators() { return fNavigators; }
    // Listeners detach by writing null into their slot.
    std::vector<IvmsNotify*>& NotifyList() { return fNotifyList; }
    std::vector<IvmsNotify*>& MsgList() { return fMsgList; }
    TVelaParaStrings* Paragraphs() const { return fPars.get(); }
    TVelaLinesStrings* Lines() const { return fLines.get(); }
    // Copies the lines in.
    void SetLines(tk::TStrings* value);
    tk::TPen* EndOfTextMark() const { return fEndOfTextPen.get(); }
    tk::TPen* RightLinePen() const { return fRightLinePen.get(); }
    tk::TPen* SpecUnderline() const { return fSpecUnderlinePen.get(); }
    tk::TPicture* BackgroundBmp() const { return fBackground.get(); }
    void SetBackgroundBmp(tk::TPicture* value);
    tk::TFont* AltFontPtr() { return &fAltFont; }
    void SetAltFont(const tk::TFont& value);
    tk::TBitmap* LineBmp() const { return fLineBmp.get(); }
    // A window with its line bitmap exists.
    bool LiveDisplay() const { return fLineBmp != nullptr; }
    TvmFormatThread* FormatThread() const { return fFormatThread; }

    // ---- published properties ----
    TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment v);
    tk::TBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(tk::TBorderStyle v);
    bool HideSelection() const { return fHideSelection; }
    void SetHideSelection(bool v);
    tk::TScrollStyle ScrollBars() const { return fScrollBars; }
    void SetScrollBars(tk::TScrollStyle v);
    bool WantTabs() const { return fWantTabs; }
    void SetWantTabs(bool v) { fWantTabs = v; }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool v);
    int32_t CaretWidth() const { return fCaretWidth; }
    void SetCaretWidth(int32_t v);
    TvmsCollapseHandler* CollapseHandler() const { return fCollpsComp; }
    void SetCollapseHandler(TvmsCollapseHandler* v);
    IvmCollapseHandler* CollapseHandlerIntf() const { return fCollpsHandler; }
    void SetColumnWrap(int32_t v);
    bool DisplayOnly() const { return fDisplayOnly; }
    void SetDisplayOnly(bool v);
    bool EnableHotKeys() const { return fEnableHotKeys; }
    void SetEnableHotKeys(bool v) { fEnableHotKeys = v; }
    tk::TColor HighlightBackgnd() const { return fHighlightBackgnd; }
    void SetHighlightBackgnd(tk::TColor v);
    tk::TColor HighlightColor() const { return fHighlightColor; }
    void SetHighlightColor(tk::TColor v);
    void SetJustified(bool v);
    void SetLeftMargin(int32_t v);
    void SetRightMargin(int32_t v);
    TVelaLineBreak LineBreak() const { return fLineBreak; }
    void SetLineBreak(TVelaLineBreak v) { fLineBreak = v; }
    // 0 while automatic in the designer; otherwise the height in use.
    int32_t LineHeight() const;
    // Above 65535 stores 65535; below 1 selects the automatic height.
    void SetLineHeight(int32_t v);
    int32_t MouseWheelFactor() const { return fMouseWheelFactor; }
    void SetMouseWheelFactor(int32_t v) { fMouseWheelFactor = v; }
    char16_t NullReplacement() const { return fNullReplacement; }
    void SetNullReplacement(char16_t v) { fNullReplacement = v; }
    TVelaMemoOptions Options() const { return fOptions; }
    void SetOptions(TVelaMemoOptions v);
    bool HasOption(TVelaMemoOption o) const { return fOptions.Contains(o); }
    uint32_t OptionBits() const { return fOptions.bits; }
    void SetOptionBits(uint32_t v) { SetOptions(TVelaMemoOptions(v)); }
    bool Overwrite() const { return fOverwrite; }
    void SetOverwrite(bool v);
    bool PassOverCodes() const { return fPassOverCodes; }
    void SetPassOverCodes(bool v) { fPassOverCodes = v; }
    uint32_t ProgressInterval() const { return fProgressInterval; }
    void SetProgressInterval(uint32_t v) { fProgressInterval = v; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool v) { fReadOnly = v; }
    int32_t RightLinePos() const { return fRightLinePos; }
    void SetRightLinePos(int32_t v);
    int32_t ScrollTime() const { return fScrollTime; }
    void SetScrollTime(int32_t v) { fScrollTime = v; }
    tk::TColor SelBackColor() const { return fSelBackColor; }
    void SetSelBackColor(tk::TColor v);
    tk::TColor SelTextColor() const { return fSelTextColor; }
    void SetSelTextColor(tk::TColor v);
    // The Delimiters set as its members in ascending order.
    std::string Separators() const;
    void SetSeparators(const std::string& v);
    UnicodeString SeparatorsText() const;
    void SetSeparatorsText(const UnicodeString& v);
    bool ShowEndParSelected() const { return fShowEndParSelected; }
    void SetShowEndParSelected(bool v);
    TvmNonPrintChars ShowNonPrintChars() const { return fShowNonPrintChars; }
    void SetShowNonPrintChars(TvmNonPrintChars v);
    bool StaticFormat() const { return fParagraphs->StaticFormat(); }
    void SetStaticFormat(bool v);
    void SetTabStops(int32_t v);
    int32_t UndoMaxSpace() const { return fUndoMaxSpace; }
    void SetUndoMaxSpace(int32_t v);
    int32_t UndoMaxLevel() const { return fUndoMaxLevel; }
    void SetUndoMaxLevel(int32_t v);
    TvmUpdateMode UpdateMode() const { return fUpdateMode; }
    void SetUpdateMode(TvmUpdateMode v);
    UnicodeString Version() const;
    // The text is fixed: writing it (also from a component stream) changes nothing.
    void SetVersion(const UnicodeString&) {}
    tk::TPersistent* StartStopKeysFiler() { return &fStartStopKeysFiler; }
    void SetWordWrapChars(const UnicodeString& v);
    // Every write adds line feed and carriage return and makes the own start/stop list re-check its
    // keys against the set.
    const TvmCharSet& Delimiters() const { return fDelimiters; }
    void SetDelimiters(const TvmCharSet& v);
    bool KeywordsUpperCase() const { return fKeywordsUpperCase; }
    void SetKeywordsUpperCase(bool v) { fKeywordsUpperCase = v; }
    bool StripStrayCtrlCodes() const { return fStripStrayCtrlCodes; }
    void SetStripStrayCtrlCodes(bool v) { fStripStrayCtrlCodes = v; }
    bool Modified() const { return fModifiedFlag; }
    void SetModified(bool v) { fModifiedFlag = v; }
    int32_t LoadStreamSize() const { return fLoadStreamSize; }
    // A load or a save is running (OnProgress reports it).
    bool LoadingContent() const { return fLoadingContent; }
    bool SavingContent() const { return fSavingContent; }
    tk::TEncoding* Encoding() const { return fEncoding; }
    void SetEncoding(tk::TEncoding* e) { fEncoding = e; }
    // While loading the load position, while saving the save position, else the first paragraph not
    // yet laid out.
    int32_t FormatCompleted() const;
    int32_t DisplayLines() const { return fDisplayLines; }
    int32_t CaretX() const { return fCaretX; }
    int32_t CaretY() const { return fCaretY; }
    TVelaNavigator* DisplayStartNav() const { return fDisplayTop; }
    int32_t FirstVisibleLine() const { return fLineHeight > 0 ? fTopOrigin / fLineHeight : 0; }

    // ---- layout face ----
    tk::TFont& MemoFont() override { return *Font(); }
    int32_t SpecUnderlineWidth() override;
    // Line height, baseline and the other font-dependent fields; also the visible line count and the
    // line bitmap height with a live display.
    void UpdateFontDependantFields();

    // ---- events ----
    tk::TNotifyEvent OnChange, OnStyleChange, OnSelMove, OnHScroll, OnVScroll, OnProgress, OnInternalPopup;
    TParseEvent OnParse;
    TContextEvent OnContext;
    TvmBeforeChangeEvent OnBeforeChange;
    tk::TMouseEvent OnAfterMouseDown;

    // ---- the edit pipeline (VelaMemoUpdate.cpp) ----
    // The one way text changes: replaces the selection by the zero-terminated t (null or empty
    // deletes).
    virtual void SetSelTextBuf(const char16_t* t);
    // Brackets nest; only the outermost EndUpdate runs EndModifications; never below 0.
    void BeginUpdate() { ++fLockedCount; }
    void EndUpdate();
    // Runs body inside one bracket; the bracket closes also when body throws.
    template <class F> void Updating(F&& body) {
        BeginUpdate();
        try {
            body();
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }
    int32_t LockedCount() const { return fLockedCount; }
    // Lays out what changed and is visible, repaints it, raises Change and places the caret.
    virtual void EndModifications();
    // Marks everything for new layout according to the update mode.
    void Reformat();
    // Lays out paragraphs StartPar..StopPar now; Full lays out formatted ones too.
    void FormatNow(int32_t StartPar, int32_t StopPar, bool Full, bool WithProgress);
    void ParseStartStopNow(int32_t ParNb) { TVelaMemoKeys::ParseStartStopNow(ParNb); }
    // Makes the dynamic attributes of a paragraph range complete (sections only when SectionsOnly).
    virtual void DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly);
    void ReApplyKeywords();
    // Stops the formatting thread and waits for it; an application ending with live controls calls it.
    void Finalize();
    virtual void Change();
    void DoSelMove();
    void DoNotify(std::vector<IvmsNotify*>& List, TvmEvents Events);
    void Notify(TvmEvents Events) { DoNotify(fNotifyList, Events); }
    void InvalidateLines(int32_t FromLine, int32_t ToLine, bool Erase);
    // Places the caret and raises the selection-move and style notifications.
    void UpdateCaret();
    // Lays out the paragraphs up to ParNb that are still in the update range (on-need layout).
    void FormatUpTo(int32_t ParNb);
    // One background chunk: at most vmChunkMillis of layout from the update start.
    void VMUpdateBkg();

    // ---- window ----
    void WndProc(tk::TMessage& msg) override;
    tk::TMessage WinMsg;
    int32_t LastContext = 0;

    // ---- text and selection (VelaMemoText.cpp) ----
    int32_t SelStart() const;
    void SetSelStart(int32_t v);
    int32_t SelLength() const { return fSelLen; }
    void SetSelLength(int32_t v);
    UnicodeString SelText() const;
    void SetSelText(const UnicodeString& s);
    int32_t SelPar() const;
    void SetSelPar(int32_t v);
    int32_t SelLine() const;
    void SetSelLine(int32_t v);
    int32_t SelCol() const;
    void SetSelCol(int32_t v);
    TvmExtStyle SelStyle() { return getCurrentStyle(); }
    TvmExtStyle getCurrentStyle() const;
    int32_t SelContext() const;
    UnicodeString CurrentWord() const;
    TVelaNavigator* SelStartNav() const { return fSelStart; }
    TVelaNavigator* SelStopNav() const { return fSelStop; }
    TVelaNavigator* CurrentPosNav() const { return fcp; }
    TVelaNavigator* MouseNav() const { return fMouseNav; }
    bool ColumnBlockSelection() const { return fBlockSelection; }
    tk::TRect ColumnBlockXY() const;
    const UnicodeString& ExtraCols() const { return fExtraCols; }
    void SelectAll();
    void SelectBlock(int32_t StartCol, int32_t StartLine, int32_t StopCol, int32_t StopLine);
    void MoveCp(int32_t Position);
    void ClearSelection() { SetSelTextBuf(nullptr); }

    UnicodeString Text() { return GetTextPart(0, CharCount()); }
    void SetText(const UnicodeString& s) { SetTextBuf(s.c_str()); }
    void SetTextBuf(const char16_t* t);
    int32_t GetTextBuf(char16_t* Buffer, int32_t BufSize) const;
    int32_t GetTextLen() const { return fParagraphs->fTextLen; }
    int32_t CharCount() const { return GetTextLen(); }
    int32_t GetSelTextBuf(char16_t* Buffer, int32_t BufSize) const;
    UnicodeString GetTextPart(int32_t Start, int32_t Stop) const;
    // A copy with a terminating zero, owned by the caller; none when Stop < Start.
    std::unique_ptr<char16_t[]> GetTextPartBuf(int32_t Start, int32_t Stop) const;
    int32_t LineCount() const { return fParagraphs->fTrueLineCount; }
    int32_t ParagraphCount() const { return fParagraphs->Count(); }
    void Clear();
    void InsertBlock(const UnicodeString& Block);
    virtual void LoadFromStream(tk::TStream& Stream, bool Ascii);
    virtual void SaveToStream(tk::TStream& Stream, bool Ascii);

    // Indexed accessors.
    char16_t getChar(int32_t i) const;
    UnicodeString getLineString(int32_t i) const;
    // Owned zero-terminated copies of a line (none out of range) and of a paragraph.
    std::unique_ptr<char16_t[]> getLinesBuf(int32_t i) const;
    UnicodeString getParString(int32_t i) const;
    void setParString(int32_t i, const UnicodeString& s) { setParsBuf(i, s.c_str()); }
    std::unique_ptr<char16_t[]> getParsBuf(int32_t i) const;
    void setParsBuf(int32_t i, const char16_t* p);
    const char16_t* getParBuffers(int32_t i) const;
    int32_t getParsOffset(int32_t i) const;
    int32_t GetParFromOffset(int32_t pos) const;
    tk::TColor getParBackgnd(int32_t i) const;
    void setParBackgnd(int32_t i, tk::TColor c);
    tk::TColor getParForegnd(int32_t i) const;
    void setParForegnd(int32_t i, tk::TColor c);
    bool getParWrapable(int32_t i) const;
    void setParWrapable(int32_t i, bool b);

    // Static styles (only with StaticFormat).
    void SetBold() { SetSelAttrib(vmcBold); }
    void SetItalic() { SetSelAttrib(vmcItalic); }
    void SetUnderline() { SetSelAttrib(vmcUnderline); }
    void SetHighlight() { SetSelAttrib(vmcHighlight); }
    void SetAltFontStyle() { SetSelAttrib(vmcAltFont); }

    // Dynamic styles.
    void SetDynStyle(int32_t Start, int32_t Stop, uint8_t Style, bool ContentDependant, int32_t Context,
                     int16_t Cursor, tk::TColor Backgnd, tk::TColor Foregnd, bool Collapsible);
    void SetDynStyle(TVelaNavigator& Start, TVelaNavigator& Stop, uint8_t Style, bool ContentDependant,
                     int32_t Context, int16_t Cursor, tk::TColor Backgnd, tk::TColor Foregnd,
                     bool Collapsible);
    void ClearStyle(int32_t Pos);
    void ClearStyleRange(int32_t FromRange, int32_t ToRange);
    // The text of [Start, Stop) with its dynamic attributes, in the transfer format.
    UnicodeString DynText(int32_t Start, int32_t Stop) const;
    // Replaces [Start, Stop) by the text of a transfer string and gives it its attributes as fixed
    // ones. A malformed or truncated string raises an exception and changes nothing.
    void SetDynText(int32_t Start, int32_t Stop, const UnicodeString& DText);

    // Collapsing.
    bool CollapseBlock(int32_t ParNumber, int32_t Level);
    bool ExpandBlock(int32_t ParNumber, int32_t Level);
    void CollapseSel();
    void ExpandSel();
    void CollapseAll(bool CollapseInners, bool StaticBlocks, bool DynamicBlocks);
    void ExpandAll(bool ExpandInners, bool StaticBlocks, bool DynamicBlocks);
    void MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar);
    void MakeSelCollapsible();
    void RemoveCollapsibleBlock(int32_t ParNumber);
    void RemoveSelCollapsible();
    std::vector<bool> GetBlocksStates(int32_t ParNumber) const;

    // Consistency of the store, the line records and the control's own state; raises
    // tk::Exception ("Error n in ...") at the first violation.
    void CheckIntegrity();

    // ---- keyboard commands (VelaMemoKeyboard.cpp) ----
    friend struct TKeyCommand;
    void KeyDown(tk::WORD& Key, tk::TShiftState Shift) override;
    void KeyUp(tk::WORD& Key, tk::TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    // What Tab inserts under vmoSmartTabs: the spaces that reach the next word start of the nearest
    // longer paragraph above (a tab under word wrap; empty when there is none).
    UnicodeString SmartTabText();
    // Enter: a paragraph break, with the indentation above under vmoAutoIndent; in overwrite mode
    // the start of the next line.
    void TypeEnter();
    // The keys and characters the control takes from a dialog.
    tk::LRESULT DialogCode() const;
    // The caret's X in text coordinates (the left origin added), virtual columns included.
    int32_t CaretTextX();

    // ---- undo and redo (VelaMemoUndo.cpp) ----
    // One step back or forward: a record, or the records made at one non-zero update depth.
    void Undo() override;
    void Redo() override;
    bool CanUndo() override;
    bool CanRedo() override;
    void ClearUndo();
    int32_t UndoCount() const { return static_cast<int32_t>(fUndoList.size()); }
    int32_t UndoLevel() const { return fUndoLevel; }
    // The units the undo records hold in all, counted against UndoMaxSpace.
    int32_t UndoTotalSize() const { return fUndoTotalSize; }
    bool UndoBreak() const { return fUndoBreak; }
    void SetUndoBreak(bool v) { fUndoBreak = v; }
    // A view of record i, valid until the undo list changes; raises ERangeError for a bad index.
    TUndoRecord getUndoList(int32_t i) const;
    // Removes record i; the level drops when i is below it.
    void RemoveUndo(int32_t i);
    // Level, count, then each record's size in units and its buffer (32-bit little-endian integers).
    void SaveUndo(tk::TStream& Stream);
    // Replaces the undo list by a saved one. A stream that is short or whose records do not fit the
    // text raises EUndoStreamError and leaves the list empty; the text is never touched.
    void LoadUndo(tk::TStream& Stream);
    // Opens or extends the record for the coming replacement of the selection; answers its index, -1
    // when nothing is recorded. FinishUndoRecord gives it the end of the inserted text.
    int32_t RecordUndo();
    void FinishUndoRecord(int32_t Index, int32_t Stop);
    // Swaps record i with the text in its range; false (and an empty list) when the range no longer
    // fits the text.
    bool SwapUndoRecord(int32_t i);
    // Raises tk::Exception when the level or the total size disagree with the records.
    void CheckUndoIntegrity() const;

    // ---- edit actions and clipboard (VelaMemoClipboard.cpp) ----
    bool CanCut() override;
    bool CanCopy() override;
    bool CanPaste() override;
    bool CanSelectAll() override;
    bool CanDelete() override;
    void CopyToClipboard() override;
    void CutToClipboard() override;
    void PasteFromClipboard() override;
    // Brings the caret into view.
    void ScrollInView() override;
    // Keeps the selection around an edit at the caret: without vmoPersistentBlocks the selection is
    // dropped; with it the block survives the edit and RestoreBlock selects it again.
    void KeepBlock();
    void RestoreBlock();
    // WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_UNDO; answers whether msg was one of them.
    bool EditMessage(tk::TMessage& msg);
    // ---- painting (VelaMemoPaint.cpp) ----
    // Lays the text out for an external canvas of the given width (printing, preview); a null canvas
    // returns to the window's own layout.
    void FormatText(tk::TCanvas* Canvas, int32_t Width);
    // Draws display lines StartLine..StopLine on an external canvas laid out with FormatText, the first
    // line's top at Pos, each next line VertSpacing pixels lower.
    void DrawLines(int32_t StartLine, int32_t StopLine, tk::TCanvas* Canvas, tk::TPoint Pos,
                   float VertSpacing);

    // ---- scrolling, caret and input method (VelaMemoScroll.cpp) ----
    // Moves the view; ScTime 0 is immediate, above 0 a decelerating and below 0 a linear animation of
    // that many milliseconds.
    void SetTopLeft(int32_t NewTopOrigin, int32_t NewLeftOrigin, int32_t ScTime);
    void SetTopOrigin(int32_t v) { SetTopLeft(v, fDisplayLeft, ScrollTime()); }
    void SetLeftOrigin(int32_t v) { SetTopLeft(fTopOrigin, v, ScrollTime()); }
    void SetFirstVisibleLine(int32_t v);
    tk::TRect EditRect() const { return ClientRect(); }
    void SetBounds(int left, int top, int width, int height) override;
    void RefreshDisplay();
    // Places the caret from the caret navigator; Recreate makes the system caret anew.
    void UpdateCaret(bool Recreate);
    void PlaceCaret();
    int32_t GetCaretWidth();

    // ---- search (VelaMemoFind.cpp) ----
    // FindTextP on this control (see VelaMemoFind.h).
    bool FindTxt(const UnicodeString& Text, bool GoForward, bool MatchCase, bool WholeWordsOnly,
                 bool Global);
    // ---- host of the store, layout and keys (VelaMemo.cpp) ----
    TVelaMemoLayout* HostLayout() override { return this; }
    TVelaMemoKeys* HostKeys() override { return this; }
    void KeywordsBeforeLayout(int32_t ParNb) override { TVelaMemoKeys::KeywordsBeforeLayout(ParNb); }
    IvmTextHost& LayoutHost() override { return *this; }
    IvmTextHost& KeysHost() override { return *this; }
    TVelaMemo* KeysControl() override { return this; }
    const tk::TComponent* KeysComponent() const override { return this; }
    // Puts store in place of the current one, whose state it is expected to carry over; every
    // navigator forgets its place. Chooses, for one, the store's record chunk size.
    void ReplaceStore(std::unique_ptr<TParagraphsList> store);

    // Tests reach the control's inner state through this.
    friend struct TVelaMemoProbe;

    // ---- mouse, drag and popup (VelaMemoMouse.cpp) ----
    enum TMouseScrollType : uint8_t { msNoScroll, msUp, msDown, msLeft, msRight };
    void MouseDown(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) override;
    void MouseMove(tk::TShiftState Shift, int X, int Y) override;
    void MouseUp(tk::TMouseButton Button, tk::TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    bool DoMouseWheel(tk::TShiftState Shift, int WheelDelta, tk::TPoint MousePos) override;
    // Widens the selection start to the start of its word and, with ExtendStop, the stop to the end of
    // its word (under vmoLargeWordSelect over the delimiters after it too).
    void SelectWords(bool ExtendStop);
    // The internal context menu, made on first use.
    tk::TPopupMenu* InternalPopup();
    bool DraggingSelection() const { return fDragging; }
    bool MouseIsDown() const { return fMouseDown; }
    TMouseScrollType MouseScroll() const { return fMouseScroll; }
    int32_t ScrollRate() const { return fScrollRate; }
    // Ends a selection drag without dropping: the caret goes to the pointer (Escape while dragging).
    void CancelDrag();
    // Text dropped from another program at a client point: inserted there and selected, in one undo
    // step.
    void DropText(const UnicodeString& Text, tk::TPoint At);
    // The screen cursor id of the drag-copy cursor (registered on first use).
    static tk::TCursor DragCopyCursorId();
    // CM_DROPTEXT: text from another program is taken anywhere in an editable control.
    void DropTextMessage(tk::TMessage& msg);
    // WM_SETCURSOR; false when the inherited handling applies.
    bool SetCursorMessage(tk::TMessage& msg);
    // ---- inherited published settings (VelaMemoInherited.cpp) ----
    // Kept and streamed with their defaults; the platform gives them little behaviour.
    TvmInheritedSettings& Inherited() { return fInherited; }
    const TvmInheritedSettings& Inherited() const { return fInherited; }

    // ---- widest line (VelaMemoUpdate.cpp) ----
    // The layout of paragraph ParNb may change its width: the widest line is measured there again.
    void ParLaidOut(int32_t ParNb) override;
    // ---- component streaming ----
    const tk::TPropertyTable* PublishedProperties() const override;
    void Loaded() override;
    void Notification(tk::TComponent* c, tk::TOperation operation) override;

    // ---- loading in the background (VelaMemoLoad.cpp) ----
    // Loads a stream as LoadFromStream does, but takes only the first screen's text at once: the
    // control shows it and can be edited at once, and the rest is appended in chunks on the
    // user-interface thread while the application serves its queue (as background layout runs;
    // layout and parsing of the appended text follow UpdateMode, except that in umBackground the
    // layout of text off the screen waits for the end of the load, and a chunk lets a pending paint
    // of the control go first). The control owns the stream.
    // OnProgress reports the chunks (LoadingContent() and FormatCompleted() tell the position read).
    // The load is not undoable; edits made meanwhile are, and their undo records hold none of the
    // appended text. Ctrl+End, Ctrl+A and keys near the end of the loaded text finish the load as far
    // as they need; an application that needs the whole text (to save, search, export or print it)
    // calls FinishLoading first. Another load, Clear or destroying the control stops the load.
    // A stream that fails keeps the text read until then, consistent: the load ends, LoadFailure()
    // holds the stream's exception and OnLoadEnd is raised, as it is at every end of a load except a
    // cancelled one.
    void LoadFromStreamAsync(std::unique_ptr<tk::TStream> Stream, bool Ascii);
    void LoadFromFileAsync(const UnicodeString& FileName, bool Ascii);
    // A load started by LoadFromStreamAsync is still appending text.
    bool LoadingInBackground() const;
    // How far that load is: the characters of its stream in the text so far, and all of them (0 and
    // 0 when no load runs).
    int64_t BackgroundLoadRead() const;
    int64_t BackgroundLoadTotal() const;
    // Reads the rest of the text now; true when the whole stream is in (false after a failure or a
    // cancelled load).
    bool FinishLoading();
    // Reads until the text goes past position Pos or is complete; true when Pos is inside the text
    // loaded or the whole stream is in.
    bool FinishLoadingUpTo(int32_t Pos);
    // Reads until paragraph Par (from 0) is in or the text is complete; true when it is in or the
    // whole stream is: a jump to a line waits only for the text up to it.
    bool FinishLoadingUpToParagraph(int32_t Par);
    // Stops the load: the text read so far stays, ended at the last paragraph break read.
    void CancelLoading();
    // The exception of the stream that ended the last background load, or none.
    std::exception_ptr LoadFailure() const { return fLoadFailure; }
    tk::TNotifyEvent OnLoadEnd;

protected:
    // ---- owned state ----
    std::unique_ptr<TParagraphsList> fParagraphs;
    std::vector<TVelaNavigator*> fNavigators;
    std::unique_ptr<TVelaParaStrings> fPars;
    std::unique_ptr<TVelaLinesStrings> fLines;
    std::vector<IvmsNotify*> fMsgList, fNotifyList;
    TVelaNavigator* fSelStart = nullptr;
    TVelaNavigator* fSelStop = nullptr;
    TVelaNavigator* fcp = nullptr;
    TVelaNavigator* fIndependantCpNav = nullptr;
    TVelaNavigator* fDisplayTop = nullptr;
    TVelaNavigator* fMouseNav = nullptr;
    TVelaNavigator *ftmpnav1 = nullptr, *ftmpnav2 = nullptr, *fformnav1 = nullptr, *fformnav2 = nullptr;
    std::unique_ptr<tk::TPen> fEndOfTextPen, fRightLinePen, fSpecUnderlinePen;
    std::unique_ptr<tk::TPicture> fBackground;
    TLinesList fTmpLines;
    std::unique_ptr<tk::TBitmap> fLineBmp;
    TvmFormatThread* fFormatThread = nullptr;
    TvmsCollapseHandler* fCollpsComp = nullptr;
    IvmCollapseHandler* fCollpsHandler = nullptr;

    int32_t fDisplayLines = 1;
    int32_t fCaretX = 0, fCaretY = 0;
    int32_t fXCaretRunningPos = vmNoRunningPos;
    UnicodeString fExtraCols;
    int32_t fHScrollFact = 1, fVScrollfact = 1;
    int32_t fSelLen = 0;
    bool fBlockSelection = false;
    int32_t fBlockStartCol = 0, fBlockStopCol = 0;
    int32_t fStartLineSelection = -1;
    int32_t fLockedCount = 0;
    int32_t fUndoLevel = 0, fUndoTotalSize = 0;
    bool fInUndo = false, fUndoBreak = false;
    TVelaFontStyles fsStyle = 0;
    TvmExtStyle fsExtStyle = 0;
    int32_t fsPos = -1;
    UnicodeString fsExtraCols;
    bool fsSelLenDirty = false, fsPosDirty = false;
    int32_t fSelMoveUpdateCount = 0;
    int32_t fWndProcLevel = 0;
    bool fNoPaint = false, fInSetScroll = false, fNoCheckFormat = false, fInStripCodes = false;
    // Sets fNoCheckFormat and fInStripCodes for a scope and gives them back their values on leaving it.
    class TCodeFlagsScope {
    public:
        TCodeFlagsScope(TVelaMemo& memo, bool noCheck, bool inStrip)
            : fMemo(memo), fOldCheck(memo.fNoCheckFormat), fOldStrip(memo.fInStripCodes) {
            memo.fNoCheckFormat = noCheck;
            memo.fInStripCodes = inStrip;
        }
        ~TCodeFlagsScope() {
            fMemo.fNoCheckFormat = fOldCheck;
            fMemo.fInStripCodes = fOldStrip;
        }
        TCodeFlagsScope(const TCodeFlagsScope&) = delete;
        TCodeFlagsScope& operator=(const TCodeFlagsScope&) = delete;

    private:
        TVelaMemo& fMemo;
        bool fOldCheck, fOldStrip;
    };
    bool fInternalScroll = false, fReceivedKeyUp = false, fInComposition = false, fFocused = false;
    bool fFixedBMPBackground = false;
    int32_t fLoadStreamSize = 0;
    bool fLoadingContent = false, fSavingContent = false;
    uint32_t fLastProgress = 0, fLastScrollTime = 0;
    bool fBlockOperation = false;

protected:
    void CreateParams(tk::TCreateParams& params) override;
    void CreateHandle() override;
    void DestroyWindowHandle() override;
    void FontChanged() override;
    void Paint() override;
    UnicodeString GetText() const override;
    void SetTextBuf(const UnicodeString& s) override { SetTextBuf(s.c_str()); }

    // Re-lays out under word wrap (or always) and repaints.
    void RelayoutIfWrapped();
    void BackgroundChange();
    void PenChanged();
    void RecreateCaret();
    // Scroll-bar parameters; answer whether they forced a repaint.
    bool SetVScrollParams();
    void SetHScrollParams();
    // Resets origins, the display top and the scroll bars after a whole new layout.
    void ResetDisplay();
    // Lays out the whole text now in umImmediate mode, leaving nothing for later; wakes the formatting
    // thread in umBackground mode.
    void FormatAllForMode();
    // Saves the text to memory and loads it back (trailing blanks or style codes re-interpreted).
    void ReloadThroughStream(bool Ascii);
    void StartThread();
    void StopThread(bool Final);
    void SignalThread();
    bool Designing() const { return ComponentState() & tk::csDesigning; }
    bool Loading() const { return ComponentState() & (tk::csLoading | tk::csReading); }
    void SetSelAttrib(char16_t code);
    // Clears the selection and virtual columns and puts the caret at pos (no notification).
    void CollapseTo(int32_t pos);
    void CleanUp();
    // Lays out one paragraph with the display's canvas (none without a display).
    void LayoutPar(int32_t ParNb, int32_t FirstLine, bool Complete, int32_t& First, int32_t& Last,
                   int32_t& LinesChange, int32_t& LineCount, bool& SetFont);
    void StripStrayCodes(int32_t FromPar, int32_t ToPar);

    TAlignment fAlignment = taLeftJustify;
    tk::TBorderStyle fBorderStyle = tk::bsSingle;
    bool fHideSelection = true;
    tk::TScrollStyle fScrollBars = tk::ssVertical;
    bool fWantTabs = true;
    bool fWordWrap = true;
    int32_t fCaretWidth = 1;
    bool fDisplayOnly = false;
    bool fEnableHotKeys = true;
    tk::TColor fHighlightBackgnd = tk::clWindow;
    tk::TColor fHighlightColor = tk::clRed;
    TVelaLineBreak fLineBreak = vbCRLF;
    int32_t fMouseWheelFactor = -1;
    char16_t fNullReplacement = 0;
    TVelaMemoOptions fOptions = vmDefaultOptions;
    bool fOverwrite = false;
    bool fPassOverCodes = true;
    uint32_t fProgressInterval = 300;
    bool fReadOnly = false;
    int32_t fRightLinePos = 0;
    int32_t fScrollTime = 300;
    tk::TColor fSelBackColor = tk::clHighlight;
    tk::TColor fSelTextColor = tk::clHighlightText;
    bool fShowEndParSelected = true;
    TvmNonPrintChars fShowNonPrintChars;
    int32_t fUndoMaxSpace = 4194304;
    int32_t fUndoMaxLevel = 65536;
    TvmUpdateMode fUpdateMode = umBackground;
    TvmCharSet fDelimiters;
    bool fKeywordsUpperCase = false;
    bool fStripStrayCtrlCodes = true;
    bool fModifiedFlag = false;
    tk::TEncoding* fEncoding = nullptr;
    TvmStartStopKeysFiler fStartStopKeysFiler{*StartStopKeys()};
    // ---- mouse, drag and popup ----
    // Shows cursor c in place of the control's own, which is kept until RestoreCursor.
    void ShowOwnCursor(tk::TCursor c);
    void RestoreCursor();
    // Asks the window for its pointer shape again (as a move of the pointer would).
    void RefreshCursor();
    // Places the pointer navigator for a client point (the last text position below the text).
    void MouseNavAt(int X, int Y);
    // Selects [Start, Stop) with the caret at the stop or the start, repainting the lines that changed.
    void MouseSelect(int32_t Start, int32_t Stop, bool CaretAtStop);
    void AutoScrollStep();
    void InternalPopupAction(tk::TObject* Sender);
    // Inserts Text at At and selects it with the caret at its end.
    void InsertSelected(int32_t At, const UnicodeString& Text);
    // Drag state off, the screen cursor back to default and the control's own cursor restored.
    void StopDragging();
    void EndDrag(bool Copy, bool Outside);
    // The drag was handed to the system, which has ended it: nothing is dropped here.
    void DragHandedOut();
    int32_t fMouseDownPos = 0;
    bool fMouseDown = false, fDblClick = false, fDragging = false, fDraggingOutside = false;
    bool fMouseInSel = false, fMouseInContext = false;
    bool fCursorSaved = false;
    tk::TCursor fSavedCursor = tk::crIBeam;
    TMouseScrollType fMouseScroll = msNoScroll;
    int32_t fScrollRate = 0;
    int32_t fMouseWheelAcc = 0;
    tk::TPopupMenu* fInternalPopup = nullptr;
    // ---- undo and clipboard ----
    // Undo records, oldest first: each buffer holds UndoStart, UndoStop and LockCount (32 bits each),
    // 12 unused bytes and the replaced text with its terminating zero.
    std::deque<std::vector<char16_t>> fUndoList;
    // The block kept by KeepBlock: its ends, and for a column block how far each column lies beyond
    // its end (a stream selection has none).
    TVelaNavigator *fKeptStart = nullptr, *fKeptStop = nullptr;
    bool fKeptColumns = false;
    int32_t fKeptStartOver = 0, fKeptStopOver = 0;

private:
    // ---- loading in the background (VelaMemoLoad.cpp) ----
    struct TLoadJob;
    struct TBackgroundLoader;
    struct TBackgroundLoaderDeleter {
        void operator()(TBackgroundLoader* p) const;
    };
    std::unique_ptr<TBackgroundLoader, TBackgroundLoaderDeleter> fLoader;
    std::exception_ptr fLoadFailure;
    // One chunk posted to the user-interface thread.
    void LoadChunk();
    // Steps for at least one step and at most Millis, or until the text passes position UpTo or
    // holds paragraph UpToPar.
    void LoadSteps(uint32_t Millis, int32_t UpTo, int32_t UpToPar);
    // Paragraphs From on were appended after the line OldLastLine ended the text.
    void TakeAppended(int32_t From, int32_t OldLastLine);
    void EndLoading(std::exception_ptr Failure);
    // After a load: background layout takes up what waited for the text.
    void ResumeLayout();
    // A message about to be handled may need text not yet loaded.
    void LoadForMessage(const tk::TMessage& Msg);

    // ---- painting and scrolling ----
public:
    // What DrawLines hands the painting routine in place of a paint request.
    struct TvmDrawLinesParams {
        int32_t StartLine = 0, StopLine = 0;
        tk::TPoint Pos;
        float VertSpacing = 0;
    };

protected:
    void WMPaint(tk::TMessage& msg);
    // The painting routine: the lines of region on the window's device context dc, or, with params,
    // the given lines on the external canvas.
    void PaintText(tk::HDC dc, const tk::TRect& region, const TvmDrawLinesParams* params);
    // Fills r of dc with colour or the background picture; y is the window row of r's top.
    void BackgroundFill(tk::HDC dc, const tk::TRect& r, bool usePicture, bool fixed, int32_t y,
                        tk::TColor color);
    // Scroll-bar, focus and input-method messages; false for a message left to the inherited handler.
    bool ViewMessage(tk::TMessage& msg);
    void WMVScroll(tk::TMessage& msg);
    void WMHScroll(tk::TMessage& msg);
    void SetCompositionWindow(bool WithFont);
    // Keeps the display top on the first visible line.
    void MoveDisplayTop();
    // Moves the window's pixels, or repaints everything when they cannot be moved.
    void ScrollPixels(int32_t dx, int32_t dy);
    bool HasVScrollBar() const { return fScrollBars == tk::ssVertical || fScrollBars == tk::ssBoth; }
    bool HasHScrollBar() const { return fScrollBars == tk::ssHorizontal || fScrollBars == tk::ssBoth; }
    // Invalidates the lines of the selection (focus changes under HideSelection).
    void InvalidateSelection();
    // Takes the laid-out lines of FromPar..ToPar into the widest line when not wrapping at the window;
    // true when it grew.
    bool TrackWidestLines(int32_t FromPar, int32_t ToPar);
    // Tracks the widest line over FromPar..ToPar and gives the horizontal bar a range that changed.
    void FollowWidestLine(int32_t FromPar, int32_t ToPar);
    bool fCaretParLaidOut = false;
    int32_t fHScrollWidth = -1; // the widest line the horizontal bar was last set for

    // ---- host of the store, layout and keys ----
    // Readers lay out and parse on demand, and read through navigators of their own: what that fills
    // in was due anyway and changes nothing a reader can see, so const readers run it on the control.
    TVelaMemo& OnDemand() const { return const_cast<TVelaMemo&>(*this); }

    // What laying out a run of paragraphs changed.
    struct TRangeLayout {
        int32_t trueChange = 0, visChange = 0;
        int32_t nextLine = 0;    // the StartLine the paragraph after the run takes
        int32_t last = -1;       // the last paragraph of the run
        int32_t lastLine = -1;   // the last line laid out again
        bool laidOut = false;    // any paragraph was laid out
        bool laidOutPar = false; // the paragraph named by the caller was
    };
    // Walks paragraphs from From, whose first line is StartLine, while More(p, nextLine) holds: each
    // takes its StartLine from the visible lines before it, and the ones Needed(par) names are laid
    // out completely after Before(p). AdvanceUpdate moves the start of the update range past each
    // paragraph walked.
    template <class More, class Needed, class Before>
    TRangeLayout LayoutRange(int32_t From, int32_t StartLine, int32_t NamedPar, bool AdvanceUpdate,
                             bool& SetFont, More&& more, Needed&& needed, Before&& before);
    // Puts the line-count changes of paragraphs From..Last into the store and tells the navigators.
    void CommitRangeLayout(int32_t From, int32_t Last, int32_t TrueChange, int32_t VisChange);

    // Steps of the one edit. Deletes a column block; true when the edit ends there.
    bool DeleteColumnBlock(bool NothingToInsert);
    // Moves every navigator but the selection's ends over the replacement of [oldStart, oldStop).
    void FollowEdit(int32_t oldStart, int32_t oldStop, int32_t oldStopPar, int32_t startPar,
                    int32_t lengthChange, int32_t parChange);
    // Applies the keys again over the inserted text, widened over the keys the edit touched.
    void ReparseEdit(bool removed, int32_t startPar, int32_t newStart, int32_t newStop);
    // Steps of a load. Reads the store from the stream (at least one paragraph stays); returns the
    // failure to raise once the control is consistent again.
    std::exception_ptr ReadStore(tk::TStream& Stream, bool Ascii);
    // The selection, the widest line and every navigator start again at the text's start.
    void ResetAfterLoad();
    // Opens the loaded text for layout (or for the open update) and shows it.
    void ShowLoaded(int32_t OldLines);
    // ---- inherited published settings ----
    TvmInheritedSettings fInherited;
    // ---- widest line ----
    // The widest paragraph, followed over edits and layouts so that it is found without a full scan.
    TvmWidestLines fWidestLines;
};

// Registers the library's components on the palette page "VelaMemo" (the control itself is not
// registered there, only by class name for component streams).
void RegisterVelaMemo();

// The number of live controls.
int32_t LiveMemoCount();
// Controls destroyed while inside their own window procedure (user-interface thread only).
std::vector<TVelaMemo*>& DestroyedInMessage();

} // namespace vela
