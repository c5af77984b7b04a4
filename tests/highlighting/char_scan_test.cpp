#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/highlighting/KeywordBuckets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vela;
using vela::keyengine::TCharScan;

namespace {

// The first position in [at, end) whose character is one of `chars`, else end.
int32_t FirstOf(const std::u16string& text, const std::u16string& chars, int32_t at, int32_t end) {
    for (; at < end; ++at)
        if (chars.find(text[at]) != std::u16string::npos) return at;
    return end;
}

struct ScanCase {
    const char* name;
    std::u16string chars;
};

class CharScan : public testing::TestWithParam<ScanCase> {};

} // namespace

// Every stretch of random texts (short ones, lengths around the eight-character steps, characters
// above 255 sharing a low byte with a wanted one) gives the first wanted position.  With more than
// eight characters the scan may also stop at a character sharing a low byte, never beyond the first
// wanted one.
TEST_P(CharScan, FindsTheFirstWantedCharacterOfEveryStretch) {
    const std::u16string& chars = GetParam().chars;
    TCharScan scan;
    for (char16_t c : chars) scan.Add(c);
    const bool exact = chars.size() <= 8;
    std::mt19937 rng(7);
    const std::u16string alphabet = chars + u"ab \u0122\u0161\u2f2f";
    for (int round = 0; round < 300; ++round) {
        std::u16string text(static_cast<size_t>(rng() % 40), u'x');
        for (char16_t& c : text)
            if (rng() % 3 == 0) c = alphabet[rng() % alphabet.size()];
        const auto n = static_cast<int32_t>(text.size());
        for (int32_t at = 0; at <= n; ++at) {
            const int32_t end = at + static_cast<int32_t>(rng() % (n - at + 1));
            const int32_t want = FirstOf(text, chars, at, end);
            const int32_t got = scan.Next(text.data(), at, end);
            if (exact) {
                ASSERT_EQ(got, want) << "at " << at << " end " << end;
            } else {
                ASSERT_LE(got, want);
                ASSERT_GE(got, at);
                if (got < end) {
                    ASSERT_TRUE(scan.Has(text[got]));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CharScan,
                         testing::Values(ScanCase{"One", u"\""}, ScanCase{"Four", u"\"/#{"},
                                         ScanCase{"AboveLatin", u"\u0122/"}, ScanCase{"Eight", u"12345678"},
                                         ScanCase{"Nine", u"123456789"}),
                         [](const testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

TEST(CharScan, FindsNothingWithoutCharacters) {
    const std::u16string text = u"some text";
    EXPECT_EQ(TCharScan().Next(text.data(), 2, 9), 9);
}

namespace {

// Every (keyword, position) where a keyword of the buckets occurs right after a delimiter (or at the
// start when prevDel), looked for position by position.
std::vector<std::pair<int32_t, int32_t>> WordStartHits(const TKeyBuckets& keys, const std::u16string& text,
                                                       bool prevDel, const uint8_t* isDel) {
    std::vector<std::pair<int32_t, int32_t>> hits;
    const auto n = static_cast<int32_t>(text.size());
    for (int32_t x = 0; x < n; ++x) {
        const bool afterDel = x == 0 ? prevDel : isDel[text[x - 1] < 255 ? text[x - 1] : 255] != 0;
        if (afterDel) keys.Collect(text.data(), x, n, hits);
    }
    return hits;
}

} // namespace

// Random texts of lengths around the 32- and 64-character steps, with characters above 255 that share
// a low byte with a keyword's first character or a delimiter, and delimiter sets with and without the
// code 255: the word-start collection finds what a look at every position after a delimiter finds.
TEST(KeyBuckets, WordStartCollectionMatchesAPositionByPositionLook) {
    TKeyBuckets keys;
    std::vector<std::u16string> words = {u"if", u"int", u"x", u"\u0169f", u"for"};
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string& w = words[i];
        keys.Add({w[0], w.size() > 1 ? w[1] : char16_t(0), static_cast<int32_t>(w.size()), w.data(),
                  static_cast<int32_t>(i)});
    }
    std::mt19937 rng(11);
    const std::u16string alphabet = u"ifntxor ;(\u0169\u0120\u013b\u2020\u00ff";
    for (bool wideDelimiter : {false, true}) {
        uint8_t isDel[256] = {};
        for (char16_t c : std::u16string(u" ;(")) isDel[c] = 1;
        isDel[255] = wideDelimiter ? 1 : 0;
        for (int round = 0; round < 400; ++round) {
            std::u16string text(static_cast<size_t>(rng() % 140), u' ');
            for (char16_t& c : text) c = alphabet[rng() % alphabet.size()];
            const bool prevDel = rng() % 2 == 0;
            std::vector<std::pair<int32_t, int32_t>> got;
            keys.CollectAfterDelimiters(text.data(), static_cast<int32_t>(text.size()), prevDel, isDel, got);
            ASSERT_EQ(got, WordStartHits(keys, text, prevDel, isDel))
                << "round " << round << (wideDelimiter ? " with" : " without") << " code 255";
        }
    }
}
