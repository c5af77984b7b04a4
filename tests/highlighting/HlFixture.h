// Helpers of the highlighting tests: a bare host with key lists loaded from a text, its lists filled from a
// compact description, both passes run over everything, and the attributes read back one character at a time.
#pragma once

#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/MemoKeys.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"
#include "VelaMemo/navigation_layout/Navigator.h"
#include "navigation_layout/TestHost.h"
#include "VelaMemo/text_store/VMSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace vela::test {

using tk::U;

// The store host with the key lists on it, as a control carries them.
class TKeysHost : public TTestHost, public TVelaMemoKeys {
public:
    TVelaMemoKeys* HostKeys() override { return this; }
    void KeywordsBeforeLayout(int32_t ParNb) override { TVelaMemoKeys::KeywordsBeforeLayout(ParNb); }
    void DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly) override {
        DynParseKeys(StartPar, StopPar, SectionsOnly);
    }
    // Line feed and carriage return always end words; the start/stop keys are checked again.
    void SetDelimiters(const TvmCharSet& v) {
        fDelimiters = v;
        fDelimiters.set(10);
        fDelimiters.set(13);
        DelimitersChanged();
    }

protected:
    IvmTextHost& KeysHost() override { return *this; }
};

using HlMemo = TKeysHost;

// Replaces the whole text; breaks as CR LF.
void LoadText(HlMemo& memo, const std::u16string& text);
std::unique_ptr<HlMemo> MemoWith(const std::string& utf8);

// Both passes over every paragraph, as a control does before it shows or exports its text.
void ParseAll(HlMemo& memo);

// The attribute in effect at each character of a paragraph, shown by its context: '.' where no active
// attribute governs, else the context number as a character.  Contexts of the tests are letters.
std::string Contexts(HlMemo& memo, int32_t par);
// All paragraphs, joined by '|'.
std::string AllContexts(HlMemo& memo);

// What a reader of the attributes sees at one character: style, context and colours (nothing more for
// plain text).
struct CharAttr {
    uint8_t style = 0;
    int32_t context = 0, back = -1, fore = -1;
    bool operator==(const CharAttr&) const = default;
};
std::vector<std::vector<CharAttr>> Attributes(HlMemo& memo);

// Replaces [from, to) of the text with t and re-parses the edited stretch the way the control's
// typing path does: widened over keys that the edit touched, start/stop keys first, then keywords.
void EditAndReparse(HlMemo& memo, int32_t from, int32_t to, const std::u16string& t);

// Keyword with context ctx (a letter), whole words unless partial.
void AddKeyword(HlMemo& memo, const std::u16string& word, char ctx,
                TWordOptions options = WordOpt(woWholeWordsOnly));

} // namespace vela::test
