// The C and C++ highlighter: reserved words, string literals, line and block comments, preprocessor
// directives and numbers, each token class styled by a THighlightInfo property.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighters/KeywordFormats.h"
#include "VelaMemo/highlighters/NbHilit.h"

#include <functional>

namespace vela {

// Tab, space, the quotes and ( ) , - . / : ; < = > [ ] { }.
extern const TvmCharSet CPPDelimiters;

// The design environment attaches a keyword editor to it; it stores nothing.
class TCPPKeywordList : public tk::TPersistent {};

class TCPPHighlighter : public TCustomExtHighlighter {
public:
    // The built-in keywords, in the order "ModFormats" indices refer to.
    static constexpr int32_t kKeywordCount = 97;
    // Start/stop key indices.
    enum : int32_t { ssString, ssLineComment, ssDirective, ssBlockComment };

    explicit TCPPHighlighter(tk::TComponent* AOwner);
    ~TCPPHighlighter() override;

    THighlightInfo* CPPKeywords() const { return fCPPKeywords.get(); }
    void SetCPPKeywords(THighlightInfo* v) { fCPPKeywords->Assign(v); }
    THighlightInfo* Strings() const { return fStringsHilit.get(); }
    void SetStrings(THighlightInfo* v) { fStringsHilit->Assign(v); }
    THighlightInfo* Directives() const { return fDirectives.get(); }
    void SetDirectives(THighlightInfo* v) { fDirectives->Assign(v); }
    THighlightInfo* CommentSingleLine() const { return fCommentSingleLine.get(); }
    void SetCommentSingleLine(THighlightInfo* v) { fCommentSingleLine->Assign(v); }
    THighlightInfo* CommentMultiLine() const { return fCommentMultiline.get(); }
    void SetCommentMultiLine(THighlightInfo* v) { fCommentMultiline->Assign(v); }
    THighlightInfo* Numbers() const { return fNumbers.get(); }
    void SetNumbers(THighlightInfo* v) { fNumbers->Assign(v); }
    TCPPKeywordList* KeywordsOvr() const { return fKeywordsOvr.get(); }
    TNumberHighlighter* NumberHighlighter() const { return fNumHilit.get(); }

    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    bool FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;

    // The OnStart handler: a directive begins only after blanks.
    void GetStartConfirmation(tk::TObject* Sender, TVelaNavigator* StartKey, TVelaNavigator* StopKey,
                              int32_t KIndex, bool& Accept);
    // The OnStop handler: a quote escaped by a backslash does not end a string.
    void GetStopConfirmation(tk::TObject* Sender, TVelaNavigator* StartKey, TVelaNavigator* StopKey,
                             int32_t KIndex, bool& Accept);
    // The number highlighter's OnQueryHilit: numbers only outside keyed ranges.
    void GetNumberConfirmation(tk::TObject* Sender, int16_t Scope, bool& DoHilit);
    // Change callback of the token classes: restyles the matching keys.
    void HighlightChange(tk::TObject* Sender);

    void Loaded() override;
    void DefineProperties(tk::TFiler* filer) override;
    const tk::TPropertyTable* PublishedProperties() const override;

private:
    void ReadNewFormats(tk::TReader& reader);
    void WriteFormats(tk::TWriter& writer);

    std::unique_ptr<THighlightInfo> fCPPKeywords, fPreviousCPPKeywords, fStringsHilit, fDirectives,
        fCommentSingleLine, fCommentMultiline, fNumbers;
    std::unique_ptr<TCPPKeywordList> fKeywordsOvr;
    bool fApplyHChange = false;
    std::unique_ptr<TNumberHighlighter> fNumHilit;
};

} // namespace vela
