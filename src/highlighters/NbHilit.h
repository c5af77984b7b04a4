// The number highlighter: colours words made only of decimal digits, hexadecimal numbers written with a
// leading "$" and, optionally, with a leading "0x".  It uses no key list: it scans the words itself.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"

namespace vela {

class TNumberHighlighter : public TCustomExtHighlighter {
public:
    explicit TNumberHighlighter(tk::TComponent* AOwner);

    bool CTypeHex() const { return fCTypeHex; }
    void SetCTypeHex(bool v);
    int32_t ContextNum() const { return fContext; }
    void SetContextNum(int32_t v);

    // Whether numbers may be coloured under the attribute Dyn.
    bool OkContext(const DynInfoRec& Dyn);
    // Whether a word is a number (a lone "$" or "0x" counts as one).
    bool IsNumber(const char16_t* word, int32_t n) const;

    // The number pass over Start's paragraph.
    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    const tk::TPropertyTable* PublishedProperties() const override;

private:
    void ApplyNumber(IvmTextHost& memo, int32_t parNb, int32_t s, int32_t e, int32_t KeywordBase);
    bool fCTypeHex = false;
    std::vector<std::pair<int32_t, int32_t>> fFound; // the numbers of a pass, kept between passes
};

} // namespace vela
