// The SQL highlighter: reserved words and operators compared without case, quoted strings and
// identifiers, block and line comments (optionally "#" comments) and numbers, each token class styled by
// a THighlightInfo property.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighters/KeywordFormats.h"
#include "VelaMemo/highlighters/NbHilit.h"

namespace vela {

// Tab, space, the quotes and ( ) , - . / : ; < = > [ ] { }.
extern const TvmCharSet SQLDelimiters;

class TSQLHighlighter : public TCustomExtHighlighter {
public:
    // The built-in reserved words, then the operators, in the order "ModFormats" indices refer to.
    static constexpr int32_t kReservedCount = 212;
    static constexpr int32_t kKeywordCount = 220;
    // Start/stop key indices.
    enum : int32_t { ssDoubleQuote, ssSingleQuote, ssBlockComment, ssSharpComment, ssLineComment };

    explicit TSQLHighlighter(tk::TComponent* AOwner);
    ~TSQLHighlighter() override;

    THighlightInfo* SQLKeywords() const { return fSQLKeywords.get(); }
    void SetSQLKeywords(THighlightInfo* v) { fSQLKeywords->Assign(v); }
    THighlightInfo* Strings() const { return fStringsHilit.get(); }
    void SetStrings(THighlightInfo* v) { fStringsHilit->Assign(v); }
    THighlightInfo* Comments() const { return fComments.get(); }
    void SetComments(THighlightInfo* v) { fComments->Assign(v); }
    THighlightInfo* Operators() const { return fOperators.get(); }
    void SetOperators(THighlightInfo* v) { fOperators->Assign(v); }
    THighlightInfo* Numbers() const { return fNumbers.get(); }
    void SetNumbers(THighlightInfo* v) { fNumbers->Assign(v); }
    TExtKeywordList* KeywordsOvr() const { return fKeywordsOvr.get(); }
    TNumberHighlighter* NumberHighlighter() const { return fNumHilit.get(); }
    bool UseSharpAsComment() const { return fUseSharpAsComment; }
    // "#" starts a comment to the paragraph end; off, its key starts with character 1, which text never
    // holds.
    void SetUseSharpAsComment(bool v);

    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    // Change callback of the token classes: restyles the matching keys.
    void HighlightChange(tk::TObject* Sender);

    void Loaded() override;
    void DefineProperties(tk::TFiler* filer) override;
    const tk::TPropertyTable* PublishedProperties() const override;

private:
    std::unique_ptr<THighlightInfo> fSQLKeywords, fPreviousSQLKeywords, fStringsHilit, fComments, fOperators,
        fNumbers;
    std::unique_ptr<TExtKeywordList> fKeywordsOvr;
    bool fApplyHChange = false;
    std::unique_ptr<TNumberHighlighter> fNumHilit;
    bool fUseSharpAsComment = false;
};

} // namespace vela
