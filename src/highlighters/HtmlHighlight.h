// The HTML highlighter: brackets, known and unknown tag names, attributes and their values, comments,
// character entities, script blocks and embedded server scripts.  A small tokenizer driven by the context
// of the attribute in effect answers the start and stop searches, so each construct is one range of the
// key engine and edits re-parse incrementally like any other range.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"

namespace vela {

struct HtmlElementRecord {
    const char16_t* Element; // upper case
    bool Attributes;         // the tag takes attributes
    bool Complement;         // a closing tag exists
};

class THtmlHighlighter : public TCustomExtHighlighter {
public:
    static constexpr int32_t kElementCount = 106;
    // Range indices after the elements' own, relative to the highlighter's first start/stop index.
    enum : int32_t {
        ssComment = 106,
        ssUnknownTag = 107,
        ssServerScript = 108, // "<%"
        ssEntity = 109,
        ssProcessing = 110, // "<?"
        kReservedKeys = 111
    };
    static const HtmlElementRecord Elements[kElementCount];

    explicit THtmlHighlighter(tk::TComponent* AOwner);
    ~THtmlHighlighter() override;

    // clang-format off
#define VM_HTML_CLASS(Name, field)                                                                           \
    THighlightInfo* Name() const { return field.get(); }                                                     \
    void Set##Name(THighlightInfo* v) { field->Assign(v); }
    VM_HTML_CLASS(Bracket, fBracket)
    VM_HTML_CLASS(DefaultText, fDefaultText)
    VM_HTML_CLASS(HtmlKeyword, fHtmlKeyword)
    VM_HTML_CLASS(HtmlTag, fHtmlTag)
    VM_HTML_CLASS(HtmlComment, fHtmlComment)
    VM_HTML_CLASS(HtmlAttribute, fHtmlAttribute)
    VM_HTML_CLASS(HtmlAttributeValue, fHtmlAttributeValue)
    VM_HTML_CLASS(PerlScript, fPerlScript)
    VM_HTML_CLASS(ScriptTag, fScriptTag)
    VM_HTML_CLASS(ScriptContent, fScriptContent)
    VM_HTML_CLASS(UnknownTag, fUnknownTag)
    VM_HTML_CLASS(SpecialChars, fSpecialChars)
#undef VM_HTML_CLASS
    // Every tag name is accepted as a known tag taking attributes.
    bool XMLSyntax() const { return fXMLSyntax; }
    // clang-format on
    void SetXMLSyntax(bool v);

    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    bool FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;
    bool FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;
    void HighlightChange(tk::TObject* Sender);
    void Loaded() override;
    const tk::TPropertyTable* PublishedProperties() const override;

private:
    bool TagFindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase);
    // The start/stop pass's rounds within the paragraph made at once (see the .cpp).
    bool RoundsHere(TVelaNavigator& Nav1);
    bool Rounds(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase);
    int32_t StartRound(TParagraphsList& pars, ParInfo* par, TVelaNavigator& Nav1, TVelaNavigator& Nav2,
                       int32_t parNb, int32_t at, int32_t to, int32_t SSBase);
    int32_t StopRound(TParagraphsList& pars, ParInfo* par, TVelaNavigator& Nav1, TVelaNavigator& Nav2,
                      int32_t parNb, int32_t at, int32_t to, int32_t SSBase);
    int32_t Searched(bool stop, TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t parNb, int32_t at,
                     int32_t to, int32_t SSBase);
    // Adds an entry of a token class at a paragraph offset (see the .cpp).
    void AddEntry(TParagraphsList& pars, ParInfo* par, int32_t parNb, int32_t at, const THighlightInfo& cls,
                  bool nested, int32_t context, int32_t keyIndex, int32_t startLen, int32_t stopLen);

    std::unique_ptr<THighlightInfo> fBracket, fDefaultText, fHtmlKeyword, fHtmlTag, fHtmlComment,
        fHtmlAttribute, fHtmlAttributeValue, fPerlScript, fScriptTag, fScriptContent, fUnknownTag,
        fSpecialChars, fWorkingHilit;
    bool fXMLSyntax = false;
};

} // namespace vela
