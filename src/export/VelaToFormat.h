// Exporters: components linked to one TVelaMemo that write a range of its text, with its static style
// codes and dynamic attributes, as a formatted document (HTML or RTF) to a stream, a file, a string
// list or the clipboard. TVelaToFormattedText owns the link, the range and the destinations;
// TVelaToHTML (VelaToHTML.cpp) and TVelaToRTF (VelaToRTF.cpp) supply the format.
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <string>

namespace vela {

// A dynamic attribute whose Context lies in [UrlContextLow, UrlContextHigh] marks a URL run.
extern int32_t UrlContextLow;
extern int32_t UrlContextHigh;

class TVelaToFormattedText : public tk::TComponent {
public:
    explicit TVelaToFormattedText(tk::TComponent* AOwner);
    ~TVelaToFormattedText() override;

    bool DynFormat() const { return fDynFormat; }
    void SetDynFormat(bool v) { fDynFormat = v; }
    TVelaMemo* VelaMemo() const { return fVelaMemo; }
    // The link is cleared when the control is destroyed.
    void SetVelaMemo(TVelaMemo* v);
    // Called with the exporter after a paragraph once the control's ProgressInterval has passed.
    tk::TNotifyEvent OnProgress;

    // The whole text, formatted, every line followed by CR LF; empty without a control or text.
    UnicodeString Text();
    // The selection, formatted; empty without a control or selection.
    UnicodeString Selection();
    // The whole text; DoPreamble writes the byte-order mark first (EF BB BF with UTF8, else FF FE).
    void SaveToStream(tk::TStream& Stream, bool UTF8, bool DoPreamble);
    // Creates or truncates the file and saves the whole text into it.
    void SaveToFile(const UnicodeString& FName, bool UTF8, bool DoPreamble);

    // The clipboard format CopyToClipboard stores under.
    virtual tk::UINT ClipboardFormat();
    // The bytes stored on the clipboard: the selection in the system's 8-bit code page.
    virtual void FormatForClipboard(std::string& Data);
    // Writes the range StartNav..StopNav to Stream when it is set, and adds each finished output line
    // to List when it is set.
    virtual void getFormattedText(TVelaNavigator& StartNav, TVelaNavigator& StopNav, tk::TStream* Stream,
                                  tk::TStringList* List) = 0;
    // Replaces the clipboard's contents by the formatted selection (and its plain text beside it);
    // does nothing without a selection.
    virtual void CopyToClipboard();

    void Notification(tk::TComponent* c, tk::TOperation operation) override;
    const tk::TPropertyTable* PublishedProperties() const override;

protected:
    // The duties every export starts with: the dynamic attributes of the range made current, and the
    // progress clock taken.
    void BeginExport(TVelaNavigator& StartNav, TVelaNavigator& StopNav);
    // Raises OnProgress when the control's ProgressInterval has passed since the last call; answers
    // whether it did (the handler may have changed the control's settings).
    bool ParagraphDone();

    bool fDynFormat = true;
    TVelaMemo* fVelaMemo = nullptr;
    bool fUTF8 = false; // true only while SaveToStream runs with UTF8 set

private:
    uint32_t fLastProgress = 0;
};

class TVelaToHTML : public TVelaToFormattedText {
public:
    explicit TVelaToHTML(tk::TComponent* AOwner);

    bool BaseFont() const { return fBaseFont; }
    void SetBaseFont(bool v) { fBaseFont = v; }
    bool BodyTag() const { return fBodyTag; }
    void SetBodyTag(bool v) { fBodyTag = v; }
    bool ForceFont() const { return fForceFont; }
    void SetForceFont(bool v) { fForceFont = v; }
    bool HeadTag() const { return fHeadTag; }
    void SetHeadTag(bool v) { fHeadTag = v; }
    UnicodeString DocType() const { return fDocType; }
    void SetDocType(const UnicodeString& v) { fDocType = v; }
    UnicodeString Title() const { return fTitle; }
    void SetTitle(const UnicodeString& v) { fTitle = v; }
    bool UrlsAsATags() const { return fUrlsAsATags; }
    void SetUrlsAsATags(bool v) { fUrlsAsATags = v; }

    // The format registered as "HTML Format".
    tk::UINT ClipboardFormat() override;
    // The CF_HTML text: a header of byte offsets, a fixed document frame and the selection as UTF-8.
    void FormatForClipboard(std::string& Data) override;
    // One output line per paragraph; a stream receives each line and CR LF as UTF-8 while fUTF8 is
    // set, else as UTF-16 little-endian.
    void getFormattedText(TVelaNavigator& StartNav, TVelaNavigator& StopNav, tk::TStream* Stream,
                          tk::TStringList* List) override;
    const tk::TPropertyTable* PublishedProperties() const override;

protected:
    bool fBodyTag = true;
    bool fHeadTag = true;
    bool fUrlsAsATags = true;
    UnicodeString fTitle = u"VelaToHtml view";
    bool fBaseFont = true;
    UnicodeString fDocType = u"-//W3C//DTD HTML 3.2 Final//EN";
    bool fForceFont = false;
};

class TVelaToRTF : public TVelaToFormattedText {
public:
    explicit TVelaToRTF(tk::TComponent* AOwner);

    // Negative: a multiple of single line spacing; positive: an at-least spacing in inches; 0: none.
    float RTFLeading() const { return fRTFLeading; }
    void SetRTFLeading(float v) { fRTFLeading = v; }

    // The format registered as "Rich Text Format".
    tk::UINT ClipboardFormat() override;
    // A header with font and colour tables, then one output line per paragraph. A stream receives the
    // lines as bytes (characters beyond ASCII as escapes) followed by CR LF, whatever fUTF8 says; a list
    // receives them as built.
    void getFormattedText(TVelaNavigator& StartNav, TVelaNavigator& StopNav, tk::TStream* Stream,
                          tk::TStringList* List) override;

protected:
    float fRTFLeading = -1.0f;
};

// Puts TVelaToRTF and TVelaToHTML, in that order, on the palette page "VelaMemo".
void RegisterVelaToFormat();

} // namespace vela
