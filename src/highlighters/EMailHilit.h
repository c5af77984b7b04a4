// The e-mail quote highlighter: a paragraph that begins with quote marks is coloured to its end by its
// quote depth (levels 1 to 5); its own lists and a sub-highlighter work as usual after the detection.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"

#include <functional>

namespace vela {

// Sender, the paragraph's text, the detected level (0-based, -1: none) and the length of the quote prefix,
// both of which the handler may change.
using TGetQuoteLevelEvent =
    std::function<void(tk::TObject* Sender, const UnicodeString& Text, int32_t& QuoteLevel, int32_t& KeyLen)>;

class TEmailHighlighter : public TCustomExtHighlighter {
public:
    static constexpr int32_t kLevels = 5;

    explicit TEmailHighlighter(tk::TComponent* AOwner);
    ~TEmailHighlighter() override;

    int32_t ContextNum() const { return fContext; }
    void SetContextNum(int32_t v);
    const UnicodeString& QuoteChars() const { return fQuoteChars; }
    void SetQuoteChars(const UnicodeString& v);
    bool UnwrapQuotedText() const { return fUnwrapQuotedText; }
    void SetUnwrapQuotedText(bool v);
    // The class of quote level index + 1 (index 0 to 4).
    THighlightInfo* QuoteLevel(int32_t index) const { return fLevels[index].get(); }
    void SetQuoteLevel(int32_t index, THighlightInfo* v) { fLevels[index]->Assign(v); }
    THighlightInfo* QuoteLevel1() const { return QuoteLevel(0); }
    THighlightInfo* QuoteLevel2() const { return QuoteLevel(1); }
    THighlightInfo* QuoteLevel3() const { return QuoteLevel(2); }
    THighlightInfo* QuoteLevel4() const { return QuoteLevel(3); }
    THighlightInfo* QuoteLevel5() const { return QuoteLevel(4); }

    bool FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;
    bool FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;
    const tk::TPropertyTable* PublishedProperties() const override;

    TGetQuoteLevelEvent OnGetQuoteLevel;

private:
    std::unique_ptr<THighlightInfo> fLevels[kLevels];
    UnicodeString fQuoteChars{u">|"};
    bool fUnwrapQuotedText = false;
};

} // namespace vela
