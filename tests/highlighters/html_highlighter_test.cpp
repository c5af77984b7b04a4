// The HTML highlighter: how a tag's name is classified.
#include "HighlightDump.h"
#include "VelaMemo/highlighters/HtmlHighlight.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {
// The tokenizer's contexts a reader of the attributes sees.
constexpr int32_t kInTag = 1, kKnownTag = 5, kPlainTag = 6;
} // namespace

// A name is known only when it is an element's whole name, compared without case; a closing tag names
// only an element that has a closing form.  After a known opening name of an element taking attributes
// the tag's attribute part begins, after any other name a plain tag part.
TEST(HtmlHighlighter, TagNamesAreKnownByTheirWholeNameAndClosingForm) {
    struct Case {
        const char16_t* text;
        int32_t nameContext;  // at the name's first character
        int32_t afterContext; // at the character after the name
    };
    const Case cases[] = {
        {u"<A x>", kKnownTag, kInTag},
        {u"<a x>", kKnownTag, kInTag},
        {u"<Td x>", kKnownTag, kInTag},
        {u"<BLOCKQUOTE x>", kKnownTag, kInTag},     // the longest name
        {u"<blockquotes x>", kPlainTag, kPlainTag}, // longer than every name
        {u"<blockquot x>", kPlainTag, kPlainTag},   // a name's beginning only
        {u"<title x>", kKnownTag, kPlainTag},       // takes no attributes
        {u"</b x>", kKnownTag, kPlainTag},
        {u"</base x>", kPlainTag, kPlainTag}, // no closing form
        {u"<!doctype x>", kKnownTag, kInTag},
        {u"<1b x>", kPlainTag, kPlainTag},
        {u"<frob x>", kPlainTag, kPlainTag},
    };
    for (const Case& c : cases) {
        THtmlHighlighter h(nullptr);
        HlMemo memo;
        memo.SetHighlighter(&h);
        const std::u16string text(c.text);
        LoadText(memo, text);
        ParseAll(memo);
        const std::vector<CharAttr> line = Attributes(memo)[0];
        const size_t nameEnd = text.find(u' ');
        const std::string shown(text.begin(), text.end());
        EXPECT_EQ(line[1].context, c.nameContext) << shown;
        EXPECT_EQ(line[nameEnd - 1].context, c.nameContext) << shown;
        EXPECT_EQ(line[nameEnd].context, c.afterContext) << shown;
        memo.SetHighlighter(nullptr);
    }
}

namespace {

// Every entry of every paragraph and the attribute each paragraph starts with, as raw records.
std::vector<std::vector<DynInfoRec>> Entries(HlMemo& memo) {
    std::vector<std::vector<DynInfoRec>> all;
    TParagraphsList& pars = *memo.IParList();
    for (int32_t p = 0; p < pars.Count(); ++p) {
        ParInfo& par = *pars.Par(p);
        std::vector<DynInfoRec> recs;
        DynInfoRec start = *GetStartDynAttrib(par);
        start.DynOffset = 0; // a shared start record's reference count
        recs.push_back(start);
        for (int32_t i = 0; i < GetDynCount(par); ++i) recs.push_back(GetDynArray(par)[i]);
        all.push_back(std::move(recs));
    }
    return all;
}

bool SameRecords(const std::vector<std::vector<DynInfoRec>>& a,
                 const std::vector<std::vector<DynInfoRec>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t p = 0; p < a.size(); ++p) {
        if (a[p].size() != b[p].size()) return false;
        for (size_t i = 0; i < a[p].size(); ++i)
            if (std::memcmp(&a[p][i], &b[p][i], sizeof(DynInfoRec)) != 0) return false;
    }
    return true;
}

} // namespace

// The tokens of a paragraph are found in one go while nothing else takes part in the searches; with an
// extra tag name in the keyword list (one the text never holds) every token is a round of the key
// engine's own.  Both ways leave the same records, tag by tag and across paragraph ends.
TEST(HtmlHighlighter, TokensFoundInOneGoMatchTheEngineRounds) {
    const char16_t* const texts[] = {
        u"<p class=\"a\">words &amp; more</p>",
        u"<a href=\"x.html\" title='t'>link</a><br>",
        u"<img src=images/a.png width=16 alt=\"two words\">",
        u"<!-- a comment --> after <b>bold</b>",
        u"<!-- a comment\r\nover two lines -->text<i>x</i>",
        u"<div\r\nclass=\"spans\"\r\nid=1>lines</div>",
        u"<>< ><=>&&;&#38;&x<",
        u"<td a= b=\"\" c='>d'>e</td><frob x=1>f</frob>",
        u"<script type=\"t\">if (a < b) x = 1;</script><p>after</p>",
        u"<% server %><? processing ?><span>s</span>",
        u"<!DOCTYPE html>\r\n<html>\r\n<head><title>T</title></head>\r\n<body>\r\n</body>\r\n</html>",
        u"<p x=\"unclosed\r\nvalue\">y</p>",
        u"&amp;<p>&lt;</p>&",
    };
    for (const char16_t* text : texts) {
        THtmlHighlighter fast(nullptr);
        HlMemo a;
        a.SetHighlighter(&fast);
        LoadText(a, text);
        ParseAll(a);

        THtmlHighlighter rounds(nullptr);
        rounds.Keywords()->AddExtKeyWord(u"NOSUCHTAG", 0, 0, 5, 0, 0, 0, -1, -1);
        HlMemo b;
        b.SetHighlighter(&rounds);
        LoadText(b, text);
        ParseAll(b);

        const std::u16string t(text);
        EXPECT_TRUE(SameRecords(Entries(a), Entries(b))) << std::string(t.begin(), t.end());
        EXPECT_EQ(DumpHighlight(a), DumpHighlight(b));
        a.SetHighlighter(nullptr);
        b.SetHighlighter(nullptr);
    }
}
