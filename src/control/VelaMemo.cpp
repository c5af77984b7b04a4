// The control core: construction and destruction, the window's life, font-dependent fields, the
// property setters, component streaming and registration.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"
#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace vela {

namespace {

// Controls live on more than one thread (batch rendering), so the count is atomic.
std::atomic<int32_t> gLiveCount{0};
// Serves both as the result of Version() and as the default of the published property, so the two
// cannot differ.
constexpr const char16_t* kVersion = u"VelaMemo for Linux 1.0";

} // namespace

// Takes ownership of a new paragraph store and destroys the old one; null leaves everything as it
// is.
void TVelaMemo::ReplaceStore(std::unique_ptr<TParagraphsList> store) {
    if (!store) return;
    // The navigators and the up-text refer to the old paragraphs, so they are reset before the
    // assignment below frees them.
    for (TVelaNavigator* nav : fNavigators) nav->Invalidate();
    DropUpText();
    fParagraphs = std::move(store);
}

// The count is a snapshot: another thread may create or destroy a control right after it is read.
int32_t LiveMemoCount() {
    return gLiveCount;
}

TVelaMemo::TVelaMemo(tk::TComponent* AOwner) : tk::TCustomControl(AOwner) {
    fBackground = std::make_unique<tk::TPicture>();
    fBackground->OnChange = [this](tk::TObject*) { BackgroundChange(); };
    // These pointers do not own their navigators: the destructor deletes what is in fNavigators
    // and never goes through the fields.
    fDisplayTop = new TVelaNavigator(this);
    fSelStart = new TVelaNavigator(this);
    fSelStop = new TVelaNavigator(this);
    // This is an alias and not a navigator of its own, so moving the caret through fcp moves the
    // start of the selection.
    fcp = fSelStart;
    fIndependantCpNav = new TVelaNavigator(this);
    ftmpnav1 = new TVelaNavigator(this);
    ftmpnav2 = new TVelaNavigator(this);
    fformnav1 = new TVelaNavigator(this);
    fformnav2 = new TVelaNavigator(this);
    fMouseNav = new TVelaNavigator(this);
    fUpParNb = -1;
    ++gLiveCount;
    fControlStyle = tk::csCaptureMouse | tk::csClickEvents | tk::csDoubleClicks | tk::csReplicatable |
                    tk::csNeedsBorderPaint | tk::csOpaque;

    fEndOfTextPen = std::make_unique<tk::TPen>();
    fEndOfTextPen->SetColor(tk::clRed);
    fRightLinePen = std::make_unique<tk::TPen>();
    fRightLinePen->SetColor(tk::clGray);
    fSpecUnderlinePen = std::make_unique<tk::TPen>();
    fSpecUnderlinePen->SetColor(tk::clRed);
    // The handlers are attached after the starting colours, so setting those does not run
    // PenChanged on a half-built control.
    for (tk::TPen* pen : {fEndOfTextPen.get(), fRightLinePen.get(), fSpecUnderlinePen.get()})
        pen->OnChange = [this](tk::TObject*) { PenChanged(); };

    // The store starts with one empty paragraph that owns its (empty) buffer.
    fParagraphs = std::make_unique<TParagraphsList>();
    ParInfo par{};
    par.ParState.Include(vmpOwnTextBuffer);
    fParagraphs->Add(&par);
    // The counters are set by hand to agree with the single empty paragraph just added, which
    // takes one line.
    fParagraphs->fTrueLineCount = 1;
    fParagraphs->fVisibleLineCount = 1;
    // A range is empty while its stop lies before its start, here 1 and -1. FormatCompleted and
    // SetUpdateMode test the update range in this way to see whether paragraphs are waiting.
    fParagraphs->fModStartPar = 1;
    fParagraphs->fModStopPar = -1;
    fParagraphs->fModStartLine = 1;
    fParagraphs->fUpdateStartPar = 1;
    fParagraphs->fUpdateStopPar = -1;
    fPars = std::make_unique<TVelaParaStrings>(this);
    fLines = std::make_unique<TVelaLinesStrings>(this);

    // These fifteen codes are the characters of the default text of the Separators property below.
    // Both places have to change together, or a new control would no longer match its declared
    // default.
    TvmCharSet dels;
    for (int c : {9, 10, 13, 32, 36, 37, 38, 44, 46, 47, 58, 59, 60, 61, 62}) dels.set(c);
    fDelimiters = dels;
    // The fields are set directly, as there is no window yet to repaint. The values repeat the
    // defaults in PublishedProperties, such as 100, 60 and clWindow, and must stay equal to them.
    fWidth = 100;
    fHeight = 60;
    fCursor = tk::crIBeam;
    fColor = tk::clWindow;
    fParentColor = false;
    fParentFont = false;
    fTabStop = true;
    Font()->SetName(u"Arial");
}

TVelaMemo::~TVelaMemo() {
    Destroying();
    // The window procedures still running must not touch this control any more: one entry each.
    for (int32_t i = 0; i < fWndProcLevel; ++i) DestroyedInMessage().push_back(this);
    // Unlinks this control from the collapse handler and withdraws the free notification, so the
    // handler does not keep a pointer to a destroyed memo.
    SetCollapseHandler(nullptr);
    // The formatting thread works on the window and the paragraphs, so it has to end before either
    // is destroyed below.
    StopThread(false);
    DestroyComponents();
    DestroyHandle();
    CleanUp();
    fParagraphs.reset();
    --gLiveCount;
    fNotifyList.clear();
    fMsgList.clear();
    // Registered navigators are freed after their link to the control is cleared.
    std::vector<TVelaNavigator*> navs;
    // The list is moved to a local first, so a navigator's destructor that touches fNavigators
    // cannot disturb the loop over it.
    navs.swap(fNavigators);
    for (TVelaNavigator* nav : navs) {
        nav->fVMemo = nullptr;
        delete nav;
    }
    fPars.reset();
    fLines.reset();
    fLineBmp.reset();
}

// ---- the window ----

void TVelaMemo::CreateParams(tk::TCreateParams& params) {
    tk::TCustomControl::CreateParams(params);
    // The value ssBoth passes both tests and sets both bits. Window styles are read only when the
    // window is created, which is why SetScrollBars and SetBorderStyle recreate it.
    if (fScrollBars == tk::ssVertical || fScrollBars == tk::ssBoth) params.Style |= tk::WS_VSCROLL;
    if (fScrollBars == tk::ssHorizontal || fScrollBars == tk::ssBoth) params.Style |= tk::WS_HSCROLL;
    // A single border is a sunken client edge on a 3-D control, else a plain line.
    if (fBorderStyle == tk::bsSingle) {
        if (tk::NewStyleControls && Ctl3D())
            params.ExStyle |= tk::WS_EX_CLIENTEDGE;
        else
            params.Style |= tk::WS_BORDER;
    }
}

// Builds what depends on a window: line bitmap, canvas, layout, scroll position and caret. The
// base call comes first because ClientWidth and Canvas need the new handle.
void TVelaMemo::CreateHandle() {
    tk::TCustomControl::CreateHandle();
    fExtraCols.clear();
    fXCaretRunningPos = vmNoRunningPos;
    fLineWidth = ClientWidth();
    // Both sizes are at least 1, so a control without client width still gets a usable bitmap. It
    // must exist before UpdateFontDependantFields, which resizes it.
    fLineBmp = std::make_unique<tk::TBitmap>(std::max(fLineWidth, 1), std::max(fLineHeight, 1));
    fScreenCanvas = Canvas();
    UpdateFontDependantFields();
    // The formatting thread never runs at design time; SetUpdateMode keeps to the same rule.
    if (!Designing() && fUpdateMode == umBackground) StartThread();
    // The order is layout, view back to the top, then caret, and FontChanged goes through the same
    // steps: scroll range and caret place both follow from the layout.
    Reformat();
    ResetDisplay();
    RecreateCaret();
    if (OnVScroll) OnVScroll(this);
}

void TVelaMemo::DestroyWindowHandle() {
    fLineBmp.reset();
    fScreenCanvas = nullptr;
    // The thread has to end before the base destroys the window. The update mode is kept, so when
    // a window is recreated CreateHandle starts the thread again in background mode.
    StopThread(false);
    tk::TCustomControl::DestroyWindowHandle();
}

void TVelaMemo::ResetDisplay() {
    fTopOrigin = 0;
    fDisplayLeft = 0;
    fDisplayTop->SetPos(0);
    // The scroll bars come last, when the view already stands at the top left.
    SetVScrollParams();
    SetHScrollParams();
}

UnicodeString TVelaMemo::GetText() const {
    // Text() is not const, while the inherited getter is, hence the cast.
    return const_cast<TVelaMemo*>(this)->Text();
}

// ---- font-dependent fields ----

int32_t TVelaMemo::SpecUnderlineWidth() {
    return fSpecUnderlinePen->Width();
}

void TVelaMemo::UpdateFontDependantFields() {
    TVelaMemoLayout::UpdateFontDependantFields();
    if (LiveDisplay()) {
        const int32_t h = ClientHeight();
        // One line is added for the part line at the bottom: a height of 100 with lines of 16
        // gives 6 + 1 = 7. The test for a height below 1 prevents a division by zero.
        fDisplayLines = fLineHeight < 1 ? 1 : h / fLineHeight + 1;
        fLineBmp->SetHeight(std::max(fLineHeight, 1));
        fLineBmp->SetWidth(std::max(fLineWidth, 1));
    }
}

void TVelaMemo::FontChanged() {
    tk::TCustomControl::FontChanged();
    // Without an explicit setting the line height follows the font: a font height of -13 gives 14.
    // An explicit setting survives a change of font.
    if (fLineHeightSetting <= 0) fLineHeight = std::abs(Font()->Height()) + 1;
    if (LiveDisplay()) {
        UpdateFontDependantFields();
        Invalidate();
        Reformat();
        ResetDisplay();
        RecreateCaret();
        if (OnVScroll) OnVScroll(this);
        UpdateCaret();
    }
    // The notification goes out with or without a window, so listeners hear of the font even while
    // nothing is displayed.
    TvmEvents ev;
    ev.Include(vmeFontChanged);
    Notify(ev);
}

int32_t TVelaMemo::LineHeight() const {
    // At design time an automatic height is reported as 0, the setting itself, and not as the
    // height worked out from the font.
    if (fLineHeightSetting <= 0 && Designing()) return 0;
    return fLineHeight;
}

void TVelaMemo::SetLineHeight(int32_t v) {
    // Values above 65535 are cut to it, and anything below 1 becomes 0, which stands for an
    // automatic height.
    v = std::min(v, 65535);
    if (v < 1) v = 0;
    fLineHeightSetting = v;
    const int32_t old = fLineHeight;
    // The setting 0 does not change the height in use at this point.
    if (v > 0) fLineHeight = v;
    if (LiveDisplay()) UpdateFontDependantFields();
    if (fLineHeight != old && old > 0) {
        // The line at the top stays at the top.
        fTopOrigin = (fTopOrigin / old) * fLineHeight + fTopOrigin % old;
        SetVScrollParams();
        if (HandleAllocated()) {
            Invalidate();
            UpdateCaret();
        }
        if (OnVScroll) OnVScroll(this);
    }
}

// ---- setters ----

void TVelaMemo::RelayoutIfWrapped() {
    // Margins, tab stops and the alternative font shift the line breaks only when lines are
    // wrapped. Without wrapping a repaint is enough, and without a window even that is left out.
    if (fWordWrap) Reformat();
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::SetAlignment(TAlignment v) {
    if (v == fAlignment) return;
    const TAlignment old = fAlignment;
    fAlignment = v;
    fDisplayLeft = 0;
    // The two values differ here, so at most one of them is taLeftJustify: without word wrap each
    // change lays the text out again, and with it the caret update and a repaint do.
    if (!fWordWrap && (old != taLeftJustify || v != taLeftJustify)) {
        Reformat();
    } else if (HandleAllocated()) {
        UpdateCaret();
        Invalidate();
    }
}

void TVelaMemo::SetBorderStyle(tk::TBorderStyle v) {
    if (v == fBorderStyle) return;
    fBorderStyle = v;
    // The border is a window style set in CreateParams, so it takes effect only on a new window.
    RecreateWnd();
}

void TVelaMemo::SetHideSelection(bool v) {
    if (v == fHideSelection) return;
    fHideSelection = v;
    // The setting shows only while another control has the focus, so a focused memo needs no
    // repaint.
    if (HandleAllocated() && !Focused()) Invalidate();
}

void TVelaMemo::SetScrollBars(tk::TScrollStyle v) {
    if (v == fScrollBars) return;
    auto vert = [](tk::TScrollStyle s) { return s == tk::ssVertical || s == tk::ssBoth; };
    const bool vertChanged = vert(v) != vert(fScrollBars);
    fScrollBars = v;
    RecreateWnd();
    // A vertical bar takes width from the client area and so moves the breaks of wrapped lines; a
    // horizontal one takes only height.
    if (vertChanged && fWordWrap) Reformat();
}

void TVelaMemo::SetWordWrap(bool v) {
    if (v == fWordWrap) return;
    fWordWrap = v;
    // The highest line number belongs to the old line breaks and is dropped before the new layout.
    fMaxLineNumber = -1;
    Reformat();
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::SetAltFont(const tk::TFont& value) {
    fAltFont.Assign(value);
    RelayoutIfWrapped();
}

void TVelaMemo::SetBackgroundBmp(tk::TPicture* value) {
    // The control keeps its own picture object and only takes over the content. Repainting is left
    // to the picture's OnChange, which leads to BackgroundChange.
    fBackground->Assign(value);
}

void TVelaMemo::BackgroundChange() {
    // The background is fixed only if the option is on and the picture has an area. SetOptions
    // makes the same test when the option changes, so the two must stay alike.
    fFixedBMPBackground =
        HasOption(vmoFixedBackground) && fBackground->Width() > 0 && fBackground->Height() > 0;
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::PenChanged() {
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::SetCaretWidth(int32_t v) {
    // A negative width counts as 0.
    fCaretWidth = std::max(v, 0);
    RecreateCaret();
}

void TVelaMemo::SetColumnWrap(int32_t v) {
    if (v == fColumnWrap) return;
    fColumnWrap = v;
    // The wrap column matters only to wrapped lines, so without word wrap there is not even a
    // repaint.
    if (fWordWrap) RelayoutIfWrapped();
}

void TVelaMemo::SetDisplayOnly(bool v) {
    if (v == fDisplayOnly) return;
    fDisplayOnly = v;
    // The caret exists only while the control has the focus, so an unfocused memo just keeps the
    // setting.
    if (HandleAllocated() && Focused()) {
        if (v)
            tk::DestroyCaret();
        else
            RecreateCaret();
    }
}

void TVelaMemo::SetHighlightBackgnd(tk::TColor v) {
    fHighlightBackgnd = v;
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::SetHighlightColor(tk::TColor v) {
    fHighlightColor = v;
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::SetJustified(bool v) {
    if (v == fJustified) return;
    fJustified = v;
    // Justifying changes where the words of a line are drawn but not where lines break, so the
    // view returns to the left edge and is repainted without a new layout.
    fDisplayLeft = 0;
    if (HandleAllocated()) {
        UpdateCaret();
        Invalidate();
    }
}

void TVelaMemo::SetLeftMargin(int32_t v) {
    if (v == fLeftMargin) return;
    fLeftMargin = v;
    RelayoutIfWrapped();
}

void TVelaMemo::SetRightMargin(int32_t v) {
    if (v == fRightMargin) return;
    fRightMargin = v;
    RelayoutIfWrapped();
}

void TVelaMemo::SetTabStops(int32_t v) {
    if (v == fTabStops) return;
    fTabStops = v;
    RelayoutIfWrapped();
}

void TVelaMemo::SetWordWrapChars(const UnicodeString& v) {
    if (v == fWordWrapChars) return;
    fWordWrapChars = v;
    if (fWordWrap) Reformat();
}

void TVelaMemo::SetOverwrite(bool v) {
    if (v == fOverwrite) return;
    fOverwrite = v;
    // The caret is made anew so that it can show the current typing mode.
    RecreateCaret();
}

void TVelaMemo::SetRightLinePos(int32_t v) {
    fRightLinePos = v;
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::SetSelBackColor(tk::TColor v) {
    fSelBackColor = v;
    // The test is for nonzero and not for above zero, since a selection made backward has a
    // negative length.
    if (HandleAllocated() && fSelLen != 0) Invalidate();
}

void TVelaMemo::SetSelTextColor(tk::TColor v) {
    fSelTextColor = v;
    if (HandleAllocated() && fSelLen != 0) Invalidate();
}

void TVelaMemo::SetShowEndParSelected(bool v) {
    fShowEndParSelected = v;
    if (HandleAllocated() && fSelLen != 0) Invalidate();
}

void TVelaMemo::SetShowNonPrintChars(TvmNonPrintChars v) {
    fShowNonPrintChars = v;
    if (HandleAllocated()) Invalidate();
}

// Replaces the set of characters that end a word. Line feed and carriage return are put back
// whatever the caller passes, so a word cannot run across a line break.
void TVelaMemo::SetDelimiters(const TvmCharSet& v) {
    fDelimiters = v;
    fDelimiters.set(10);
    fDelimiters.set(13);
    DelimitersChanged();
    // At run time words already marked stay as they are until ReApplyKeywords is called; only the
    // designer applies them at once. During loading this is left to Loaded.
    if (Designing() && !Loading()) ReApplyKeywords();
}

// Lists the codes in ascending order, so equal sets give equal strings: space, tab, CR and LF come
// out as 9, 10, 13, 32 in whatever order they were set. The comparison with the property's default
// depends on this.
std::string TVelaMemo::Separators() const {
    std::string out;
    for (int c = 0; c < 256; ++c)
        if (fDelimiters[c]) out.push_back(static_cast<char>(c));
    return out;
}

void TVelaMemo::SetSeparators(const std::string& v) {
    TvmCharSet set;
    // Reading the characters as unsigned keeps codes from 128 up from becoming negative indexes.
    // Duplicates fall together in the set.
    for (unsigned char c : v) set.set(c);
    SetDelimiters(set);
}

UnicodeString TVelaMemo::SeparatorsText() const {
    UnicodeString out;
    // Each byte becomes the code unit with the same number, so 0xE9 gives U+00E9.
    for (unsigned char c : Separators()) out.push_back(c);
    return out;
}

void TVelaMemo::SetSeparatorsText(const UnicodeString& v) {
    std::string bytes;
    // Each UTF-16 unit is reduced to a single byte by vmChar, because the set holds no more than
    // 256 codes.
    for (char16_t c : v) bytes.push_back(static_cast<char>(vmChar(c)));
    SetSeparators(bytes);
}

// Stores the options and does only the work that the changed ones ask for. An unchanged set
// returns at once.
void TVelaMemo::SetOptions(TVelaMemoOptions v) {
    if (v == fOptions) return;
    const TVelaMemoOptions old = fOptions;
    auto changed = [&](TVelaMemoOption o) { return old.Contains(o) != v.Contains(o); };
    // This is computed ahead of the branches because the one for trailing blanks returns early.
    fFixedBMPBackground =
        v.Contains(vmoFixedBackground) && fBackground->Width() > 0 && fBackground->Height() > 0;
    // Only switching the option on changes the text; switching it off cannot bring blanks back.
    // While a component is loading the reload is left out.
    if (v.Contains(vmoDiscardTrailingSpaces) && !old.Contains(vmoDiscardTrailingSpaces) && !Loading()) {
        // Trailing blanks go at once: the text makes a round trip through a stream.
        fOptions = v;
        // Loading replaces the whole text and can alter the modified flag, so the flag is kept and
        // put back: a change of option does not count as an edit by the user.
        const bool modified = fModifiedFlag;
        ReloadThroughStream(false);
        fModifiedFlag = modified;
        return;
    }
    fOptions = v;
    if (!LiveDisplay()) return;
    if (changed(vmoAutoScrollBars)) {
        if (Designing()) ReApplyKeywords();
    } else if (changed(vmoKeepParBackgnd) || changed(vmoFixedBackground)) {
        // These options affect only how the background is painted, so the layout stays.
        Invalidate();
    } else if ((changed(vmoWindowsSelColors) || changed(vmoFullLineSelect)) && fSelLen != 0) {
        // The two selection options show only where something is selected, so without a selection
        // nothing is drawn again.
        Invalidate();
    }
}

// Saves the text to memory and loads it back, so that it is read again under the present options
// and format. Callers must therefore store the new setting before they call this.
void TVelaMemo::ReloadThroughStream(bool Ascii) {
    tk::TMemoryStream s;
    SaveToStream(s, Ascii);
    // Saving leaves the position at the end; without the rewind the load would find nothing to
    // read.
    s.SetPosition(0);
    LoadFromStream(s, Ascii);
}

void TVelaMemo::SetStaticFormat(bool v) {
    if (v == fParagraphs->StaticFormat()) return;
    fParagraphs->SetStaticFormat(v);
    // The codes in the text are read again under the new setting.
    if (!Loading() && CharCount() > 0) ReloadThroughStream(false);
}

void TVelaMemo::SetUpdateMode(TvmUpdateMode v) {
    if (v == fUpdateMode) return;
    // The thread is stopped before the mode changes, so it never runs under a mode other than
    // background.
    StopThread(false);
    fUpdateMode = v;
    // Without a display only the mode is stored; CreateHandle starts the thread later if the mode
    // asks for one.
    if (!LiveDisplay() || Designing()) return;
    TParagraphsList& pars = *fParagraphs;
    if (v == umImmediate) {
        // Paragraphs still waiting from the former mode are formatted now, since no thread is left
        // to do it. In the background case below the new thread is signalled for them instead.
        if (pars.fUpdateStopPar >= pars.fUpdateStartPar)
            FormatNow(pars.fUpdateStartPar, pars.fUpdateStopPar, false, true);
    } else if (v == umBackground) {
        StartThread();
        if (pars.fUpdateStopPar >= pars.fUpdateStartPar) SignalThread();
    }
}

UnicodeString TVelaMemo::Version() const {
    return kVersion;
}

// Replaces the linked handler, which is held twice: as a component for the free notification and
// as an interface for the calls. The old one is unlinked fully before the new one is stored, so
// this memo is never linked to both; null only unlinks.
void TVelaMemo::SetCollapseHandler(TvmsCollapseHandler* v) {
    if (v == fCollpsComp) return;
    if (auto* oldIntf = dynamic_cast<IvmCollapseHandler*>(fCollpsComp);
        oldIntf && oldIntf == fCollpsHandler) {
        // LinkMemo with false is called while the old interface pointer is still set; clearing it
        // first would leave the handler with a link to this memo.
        fCollpsHandler->LinkMemo(this, false);
        fCollpsHandler = nullptr;
    }
    if (fCollpsComp) fCollpsComp->RemoveFreeNotification(this);
    fCollpsComp = v;
    if (auto* intf = dynamic_cast<IvmCollapseHandler*>(v)) {
        // A handler is still set at this point only if it did not come from the component released
        // above; it too is unlinked before its place is taken.
        if (fCollpsHandler) fCollpsHandler->LinkMemo(this, false);
        fCollpsHandler = intf;
        fCollpsHandler->LinkMemo(this, true);
    }
    // Asks to be told when the handler is destroyed first, so that Notification can clear both
    // pointers.
    if (v) v->FreeNotification(this);
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::Notification(tk::TComponent* c, tk::TOperation operation) {
    tk::TCustomControl::Notification(c, operation);
    // The handler is already being destroyed, so both pointers are simply cleared and LinkMemo is
    // not called on it.
    if (operation == tk::opRemove && c && c == fCollpsComp) {
        fCollpsComp = nullptr;
        fCollpsHandler = nullptr;
    }
}

void TVelaMemo::SetLines(tk::TStrings* value) {
    // Copies the strings into the control's own list; the caller keeps its object.
    fLines->Assign(value);
}

// Tells how many paragraphs are done. During a load or save this is the position reached;
// otherwise it is the first paragraph waiting for formatting. Of 100 paragraphs with 40 to 99
// waiting the result is 40, and with none waiting it is 100.
int32_t TVelaMemo::FormatCompleted() const {
    if (fLoadingContent) return fParagraphs->fLoadPosition;
    if (fSavingContent) return fParagraphs->fSavePosition;
    const TParagraphsList& pars = *fParagraphs;
    if (pars.fUpdateStopPar < pars.fUpdateStartPar) return pars.Count();
    // The start of the range can lie past the last paragraph, so the result is held to the count.
    return std::min(pars.fUpdateStartPar, pars.Count());
}

void TVelaMemo::ReApplyKeywords() {
    // While a component is loading, its key lists and text may be incomplete; Loaded calls this
    // again at the end.
    if (Loading()) return;
    TVelaMemoKeys::ReApplyKeywords();
    // Keywords can change the style of the text and with it the widths, so the layout follows the
    // marking.
    Reformat();
    if (HandleAllocated()) Invalidate();
}

void TVelaMemo::Loaded() {
    tk::TCustomControl::Loaded();
    // Setting the properties from a stream must not be something the user can undo.
    ClearUndo();
    // Keywords are applied only when a list in use has entries or a highlighter is linked.
    // ReApplyKeywords ends in a layout of its own, so each branch lays the text out.
    if ((ApplyKeyWords() && Keywords()->Count() > 0) ||
        (ApplyStartStopKeys() && StartStopKeys()->Count() > 0) || Highlighter())
        ReApplyKeywords();
    else
        Reformat();
}

// ---- component streaming ----

namespace {

// Builds the table entry of a simple property from a getter, a setter and a default, converting
// between T and the stream's value type. The casts to TVelaMemo are unchecked, so an entry may be
// used only on this class and its descendants.
template <class T, class G, class S>
tk::TPropertyInfo MemoProp(const char16_t* name, G get, S set, T def, bool stored = false) {
    tk::TPropertyInfo p{name, tk::detail::KindOf<T>(),
                        [get](const tk::TPersistent* o) {
                            return tk::detail::ToValue<T>(get(*static_cast<const TVelaMemo*>(o)));
                        },
                        [set](tk::TPersistent* o, const tk::TPropertyValue& v) {
                            set(*static_cast<TVelaMemo*>(o), tk::detail::FromValue<T>(v));
                        },
                        tk::detail::ToValue<T>(def)};
    // With stored set there is no default left to compare with, so the value counts as one to
    // store whatever it is. Left and Top use this: 0 is a real position and must not be lost.
    if (stored) p.def.reset();
    return p;
}

// Builds the entry of an object that the memo owns, such as a font or a key list. It has no setter
// and no default: the getter hands out the object itself, and its own properties are read or
// changed in place.
template <class G> tk::TPropertyInfo MemoObject(const char16_t* name, G get) {
    return tk::TPropertyInfo{name,
                             tk::TPropertyKind::pkPersistent,
                             [get](const tk::TPersistent* o) {
                                 auto& m = *const_cast<TVelaMemo*>(static_cast<const TVelaMemo*>(o));
                                 return tk::TPropertyValue(static_cast<tk::TPersistent*>(get(m)));
                             },
                             {},
                             std::nullopt};
}

// A link to another component, stored by name when set.
template <class T, class G, class S> tk::TPropertyInfo MemoLink(const char16_t* name, G get, S set) {
    return tk::TPropertyInfo{name, tk::TPropertyKind::pkComponent,
                             [get](const tk::TPersistent* o) {
                                 return tk::TPropertyValue(
                                     static_cast<tk::TComponent*>(get(*static_cast<const TVelaMemo*>(o))));
                             },
                             [set](tk::TPersistent* o, const tk::TPropertyValue& v) {
                                 tk::TComponent* c = std::get<tk::TComponent*>(v);
                                 T* t = dynamic_cast<T*>(c);
                                 // Null is accepted and clears the link, while a component of
                                 // another class raises an error instead of being dropped
                                 // silently.
                                 if (c && !t) throw tk::EConvertError(u"Invalid property value");
                                 set(*static_cast<TVelaMemo*>(o), t);
                             },
                             tk::TPropertyValue(static_cast<tk::TComponent*>(nullptr))};
}

// Expands one name into the property name, the getter and the setter: VM_PROP(WantTabs, bool,
// true) reads m.WantTabs() and writes m.SetWantTabs(v). Both methods must exist under exactly
// these names, and the getter's result must convert to the given type.
#define VM_PROP(Name, Type, Def)                                                                             \
    MemoProp<Type>(                                                                                          \
        u## #Name, [](const TVelaMemo& m) { return static_cast<Type>(m.Name()); },                           \
        [](TVelaMemo& m, Type v) { m.Set##Name(v); }, Def)

} // namespace

const tk::TPropertyTable* TVelaMemo::PublishedProperties() const {
    // The table is built on the first call and lives until the program ends, so the returned
    // pointer stays valid. It continues the base class's table. Each default has to equal the
    // value a new control starts with: a property left out as default is not set on loading and
    // keeps what the constructor gave it.
    static const tk::TPropertyTable table{
        tk::TCustomControl::PublishedProperties(),
        {
            MemoProp<int32_t>(
                u"Left", [](const TVelaMemo& m) { return m.Left(); },
                [](TVelaMemo& m, int32_t v) { m.SetLeft(v); }, 0, true),
            MemoProp<int32_t>(
                u"Top", [](const TVelaMemo& m) { return m.Top(); },
                [](TVelaMemo& m, int32_t v) { m.SetTop(v); }, 0, true),
            MemoProp<int32_t>(
                u"Width", [](const TVelaMemo& m) { return m.Width(); },
                [](TVelaMemo& m, int32_t v) { m.SetWidth(v); }, 100),
            MemoProp<int32_t>(
                u"Height", [](const TVelaMemo& m) { return m.Height(); },
                [](TVelaMemo& m, int32_t v) { m.SetHeight(v); }, 60),
            MemoProp<tk::TAlign>(
                u"Align", [](const TVelaMemo& m) { return m.Align(); },
                [](TVelaMemo& m, tk::TAlign v) { m.SetAlign(v); }, tk::alNone),
            MemoProp<int32_t>(
                u"Color", [](const TVelaMemo& m) { return static_cast<int32_t>(m.Color()); },
                [](TVelaMemo& m, int32_t v) { m.SetColor(static_cast<tk::TColor>(v)); },
                static_cast<int32_t>(tk::clWindow)),
            MemoProp<bool>(
                u"Enabled", [](const TVelaMemo& m) { return m.Enabled(); },
                [](TVelaMemo& m, bool v) { m.SetEnabled(v); }, true),
            MemoProp<bool>(
                u"Visible", [](const TVelaMemo& m) { return m.Visible(); },
                [](TVelaMemo& m, bool v) { m.SetVisible(v); }, true),
            MemoProp<bool>(
                u"TabStop", [](const TVelaMemo& m) { return m.TabStop(); },
                [](TVelaMemo& m, bool v) { m.SetTabStop(v); }, true),
            MemoProp<bool>(
                u"ParentColor", [](const TVelaMemo& m) { return m.ParentColor(); },
                [](TVelaMemo& m, bool v) { m.SetParentColor(v); }, false),
            MemoProp<bool>(
                u"ParentFont", [](const TVelaMemo& m) { return m.ParentFont(); },
                [](TVelaMemo& m, bool v) { m.SetParentFont(v); }, false),
            MemoObject(u"Font", [](TVelaMemo& m) { return m.Font(); }),
#define VM_INHERITED(Name, Type, Def)                                                                        \
    MemoProp<Type>(                                                                                          \
        u## #Name, [](const TVelaMemo& m) { return static_cast<Type>(m.Inherited().Name); },                 \
        [](TVelaMemo& m, Type v) { m.Inherited().Name = v; }, Def)
            MemoProp<int32_t>(
                u"Anchors", [](const TVelaMemo& m) { return static_cast<int32_t>(m.Inherited().Anchors); },
                [](TVelaMemo& m, int32_t v) { m.Inherited().Anchors = static_cast<uint8_t>(v & 15); },
                vmAnchorLeft | vmAnchorTop),
            VM_INHERITED(BiDiMode, int32_t, 0),
            MemoObject(u"Constraints", [](TVelaMemo& m) { return &m.Inherited().Constraints; }),
            MemoProp<bool>(
                u"Ctl3D", [](const TVelaMemo& m) { return m.Ctl3D(); },
                [](TVelaMemo& m, bool v) { m.SetCtl3D(v); }, true),
            VM_INHERITED(DragCursor, int32_t, -12),
            VM_INHERITED(DragKind, int32_t, 0),
            VM_INHERITED(DragMode, int32_t, 0),
            VM_INHERITED(ImeMode, int32_t, 3),
            VM_INHERITED(ImeName, UnicodeString, UnicodeString()),
            VM_INHERITED(ParentBiDiMode, bool, true),
            MemoProp<bool>(
                u"ParentCtl3D", [](const TVelaMemo& m) { return m.ParentCtl3D(); },
                [](TVelaMemo& m, bool v) { m.SetParentCtl3D(v); }, true),
            MemoProp<bool>(
                u"ParentShowHint", [](const TVelaMemo& m) { return m.ParentShowHint(); },
                [](TVelaMemo& m, bool v) { m.SetParentShowHint(v); }, true),
            MemoLink<tk::TPopupMenu>(
                u"PopupMenu", [](const TVelaMemo& m) { return m.PopupMenu(); },
                [](TVelaMemo& m, tk::TPopupMenu* v) { m.SetPopupMenu(v); }),
            MemoProp<bool>(
                u"ShowHint", [](const TVelaMemo& m) { return m.ShowHint(); },
                [](TVelaMemo& m, bool v) { m.SetShowHint(v); }, false),
            VM_INHERITED(TabOrder, int32_t, -1),
            MemoObject(u"Touch", [](TVelaMemo& m) { return &m.Inherited().Touch; }),
#undef VM_INHERITED
            VM_PROP(Alignment, TAlignment, taLeftJustify),
            VM_PROP(BorderStyle, tk::TBorderStyle, tk::bsSingle),
            VM_PROP(HideSelection, bool, true),
            MemoObject(u"Lines", [](TVelaMemo& m) { return static_cast<tk::TPersistent*>(m.Lines()); }),
            VM_PROP(ScrollBars, tk::TScrollStyle, tk::ssVertical),
            VM_PROP(WantTabs, bool, true),
            VM_PROP(WordWrap, bool, true),
            MemoObject(u"AltFont", [](TVelaMemo& m) { return m.AltFontPtr(); }),
            VM_PROP(ApplyKeyWords, bool, true),
            VM_PROP(ApplyStartStopKeys, bool, true),
            MemoObject(u"BackgroundBmp", [](TVelaMemo& m) { return m.BackgroundBmp(); }),
            VM_PROP(CaretWidth, int32_t, 1),
            MemoLink<TvmsCollapseHandler>(
                u"CollapseHandler", [](const TVelaMemo& m) { return m.CollapseHandler(); },
                [](TVelaMemo& m, TvmsCollapseHandler* v) { m.SetCollapseHandler(v); }),
            VM_PROP(ColumnWrap, int32_t, 0),
            VM_PROP(DisplayOnly, bool, false),
            VM_PROP(EnableHotKeys, bool, true),
            MemoObject(u"EndOfTextMark", [](TVelaMemo& m) { return m.EndOfTextMark(); }),
            MemoProp<int32_t>(
                u"HighlightBackgnd",
                [](const TVelaMemo& m) { return static_cast<int32_t>(m.HighlightBackgnd()); },
                [](TVelaMemo& m, int32_t v) { m.SetHighlightBackgnd(static_cast<tk::TColor>(v)); },
                static_cast<int32_t>(tk::clWindow)),
            MemoProp<int32_t>(
                u"HighlightColor",
                [](const TVelaMemo& m) { return static_cast<int32_t>(m.HighlightColor()); },
                [](TVelaMemo& m, int32_t v) { m.SetHighlightColor(static_cast<tk::TColor>(v)); },
                static_cast<int32_t>(tk::clRed)),
            MemoLink<TVelaHighlighter>(
                u"Highlighter", [](const TVelaMemo& m) { return m.Highlighter(); },
                [](TVelaMemo& m, TVelaHighlighter* v) { m.SetHighlighter(v); }),
            MemoObject(u"Keywords", [](TVelaMemo& m) { return static_cast<tk::TPersistent*>(m.Keywords()); }),
            VM_PROP(Justified, bool, false),
            VM_PROP(LeftMargin, int32_t, 8),
            VM_PROP(RightMargin, int32_t, 8),
            VM_PROP(LineBreak, TVelaLineBreak, vbCRLF),
            MemoProp<int32_t>(
                u"LineHeight", [](const TVelaMemo& m) { return m.fLineHeightSetting; },
                [](TVelaMemo& m, int32_t v) { m.SetLineHeight(v); }, 0),
            VM_PROP(MouseWheelFactor, int32_t, -1),
            MemoProp<int32_t>(
                u"NullReplacement",
                [](const TVelaMemo& m) { return static_cast<int32_t>(m.NullReplacement()); },
                [](TVelaMemo& m, int32_t v) { m.SetNullReplacement(static_cast<char16_t>(v)); }, 0),
            MemoProp<int64_t>(
                u"Options", [](const TVelaMemo& m) { return static_cast<int64_t>(m.OptionBits()); },
                [](TVelaMemo& m, int64_t v) { m.SetOptionBits(static_cast<uint32_t>(v)); },
                static_cast<int64_t>(vmDefaultOptions.bits)),
            VM_PROP(Overwrite, bool, false),
            VM_PROP(PassOverCodes, bool, true),
            MemoProp<int64_t>(
                u"ProgressInterval",
                [](const TVelaMemo& m) { return static_cast<int64_t>(m.ProgressInterval()); },
                [](TVelaMemo& m, int64_t v) { m.SetProgressInterval(static_cast<uint32_t>(v)); }, 300),
            VM_PROP(ReadOnly, bool, false),
            MemoObject(u"RightLinePen", [](TVelaMemo& m) { return m.RightLinePen(); }),
            VM_PROP(RightLinePos, int32_t, 0),
            VM_PROP(ScrollTime, int32_t, 300),
            MemoProp<int32_t>(
                u"SelBackColor", [](const TVelaMemo& m) { return static_cast<int32_t>(m.SelBackColor()); },
                [](TVelaMemo& m, int32_t v) { m.SetSelBackColor(static_cast<tk::TColor>(v)); },
                static_cast<int32_t>(tk::clHighlight)),
            MemoProp<int32_t>(
                u"SelTextColor", [](const TVelaMemo& m) { return static_cast<int32_t>(m.SelTextColor()); },
                [](TVelaMemo& m, int32_t v) { m.SetSelTextColor(static_cast<tk::TColor>(v)); },
                static_cast<int32_t>(tk::clHighlightText)),
            MemoProp<UnicodeString>(
                u"Separators", [](const TVelaMemo& m) { return m.SeparatorsText(); },
                [](TVelaMemo& m, UnicodeString v) { m.SetSeparatorsText(v); },
                UnicodeString(u"\t\n\r $%&,./:;<=>")),
            VM_PROP(ShowEndParSelected, bool, true),
            MemoProp<int32_t>(
                u"ShowNonPrintChars",
                [](const TVelaMemo& m) { return static_cast<int32_t>(m.ShowNonPrintChars().bits); },
                [](TVelaMemo& m, int32_t v) {
                    // Only the low byte of the stored number is used, as the set is built from a
                    // uint8_t.
                    m.SetShowNonPrintChars(TvmNonPrintChars(static_cast<uint8_t>(v)));
                },
                0),
            MemoObject(u"SpecUnderline", [](TVelaMemo& m) { return m.SpecUnderline(); }),
            MemoObject(u"StartStopKeys", [](TVelaMemo& m) { return m.StartStopKeysFiler(); }),
            VM_PROP(StaticFormat, bool, false),
            VM_PROP(TabStops, int32_t, 8),
            VM_PROP(UndoMaxSpace, int32_t, 4194304),
            VM_PROP(UndoMaxLevel, int32_t, 65536),
            VM_PROP(UpperCaseType, TvmUpperCase, vmuAscii),
            VM_PROP(UpdateMode, TvmUpdateMode, umBackground),
            // Never stored: its value is always the default.
            MemoProp<UnicodeString>(
                u"Version", [](const TVelaMemo& m) { return m.Version(); },
                [](TVelaMemo& m, UnicodeString v) { m.SetVersion(v); }, UnicodeString(kVersion)),
            VM_PROP(WordWrapChars, UnicodeString, UnicodeString()),
        }};
    return &table;
}

#undef VM_PROP

void RegisterVelaMemo() {
    // The control is created by class name in component streams; the palette page holds the
    // library's companion components, which their own modules add to it.
    tk::RegisterClass<TVelaMemo>();
    tk::RegisterComponents(u"VelaMemo", {});
}

} // namespace vela
