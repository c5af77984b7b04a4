// The edit primitive against small fixtures and against a plain string model.
#include "text_store/StoreTestUtil.h"

#include <climits>
#include <random>

namespace vela::test {
namespace {

struct EditResult {
    int32_t length = 0, lines = 0;
    bool removed = false;
    int32_t start = 0, stop = 0;
};

EditResult Edit(TTestHost& memo, int32_t from, int32_t to, const std::u16string& t, bool trim = false,
                bool check = false) {
    TVelaNavigator a(&memo), b(&memo);
    a.SetPos(from);
    b.SetPos(to);
    EditResult r;
    memo.fParagraphs->InsertBuf(t.c_str(), a, b, trim, check, r.length, r.lines, r.removed);
    r.start = a.Pos();
    r.stop = b.Pos();
    // The navigators' caches must agree with a fresh resolution.
    TVelaNavigator fresh(&memo);
    fresh.SetPos(b.Pos());
    EXPECT_EQ(fresh.ParNumber(), b.ParNumber());
    EXPECT_EQ(fresh.ParOffset(), b.ParOffset());
    EXPECT_EQ(fresh.DynNb(), b.DynNb());
    CheckAll(*memo.fParagraphs);
    return r;
}

DynInfoRec Attr(int32_t context) {
    DynInfoRec r = DefaultDynInfo;
    r.DynStyle = vmdsActive | (1 << vfsBold);
    r.Context = context;
    return r;
}

void AddAttr(TTestHost& memo, int32_t pos, int32_t context) {
    TVelaNavigator nav(&memo);
    nav.SetPos(pos);
    nav.RightOfDyn();
    nav.AddDyn(Attr(context));
}

// Attribute records as (absolute position, context), in text order.
std::vector<std::pair<int32_t, int32_t>> Attrs(TTestHost& memo) {
    std::vector<std::pair<int32_t, int32_t>> out;
    TParagraphsList& list = *memo.fParagraphs;
    for (int32_t p = 0; p < list.Count(); ++p)
        for (const DynInfoRec& r : GetDynArray(*list.Par(p)))
            out.push_back({list.Par(p)->StartOffset + r.DynOffset, +r.Context});
    return out;
}

TEST(InsertBuf, TextCasesMatchTheExpectedResult) {
    struct Case {
        const char* name;
        const char* text;
        int32_t from, to;
        const char* insert;
        bool trim;
        const char* result;
        int32_t lines;
    };
    const Case cases[] = {
        {"insert in a paragraph", "abc", 1, 1, "xy", false, "axybc", 0},
        {"delete in a paragraph", "abcdef", 1, 4, "", false, "aef", 0},
        {"merge two paragraphs", "ab\r\ncd", 2, 4, "", false, "abcd", -1},
        {"three breaks split a paragraph", "abcd", 2, 2, "1\r2\n3\r\n4", false, "ab1\r\n2\r\n3\r\n4cd", 3},
        {"LF CR is one break", "ab", 1, 1, "\n\r", false, "a\r\nb", 1},
        {"replace across paragraphs", "ab\r\ncd\r\nef", 1, 9, "X\nY", false, "aX\r\nYf", -1},
        {"break at the text end", "ab", 2, 2, "\r\n", false, "ab\r\n", 1},
        {"replace everything by nothing", "ab\r\ncd", 0, 6, "", false, "", -1},
        {"Enter after trailing spaces drops them", "ab  ", 4, 4, "\r\n", true, "ab\r\n", 1},
        {"trim before a break in the new text", "ab", 2, 2, "x  \r\ny  ", true, "abx\r\ny", 1},
        {"no trim of the last piece inside a paragraph", "ab", 1, 1, "x  ", true, "ax  b", 0},
    };
    for (const Case& c : cases) {
        auto memo = MemoWith(c.text);
        EditResult r = Edit(*memo, c.from, c.to, U(c.insert), c.trim);
        EXPECT_EQ(Utf8(WholeText(*memo)), c.result) << c.name;
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.length, static_cast<int32_t>(U(c.result).size() - U(c.text).size())) << c.name;
        EXPECT_EQ(r.stop - r.start, r.length + (c.to - r.start)) << c.name;
        EXPECT_TRUE(memo->fParagraphs->fModified);
    }
}

TEST(InsertBuf, OwnBufferKeptWhileSlackIsSmall) {
    auto memo = MemoWith(std::string(100, 'a'));
    ParInfo& par = *memo->fParagraphs->Par(0);
    char16_t* own = vmAllocTextBuf(102);
    std::copy(par.ParText, par.ParText + 101, own);
    par.ParText = own;
    par.ParState.Include(vmpOwnTextBuffer);
    Edit(*memo, 50, 50, u"x");
    EXPECT_EQ(+par.ParText, own); // 101 < 102 and 102 < 101 + 12: in place
    EXPECT_EQ(vmStrBufSize(par.ParText), 102);
    EditResult r = Edit(*memo, 10, 31, u"");
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(GetParLength(par), 80);
    EXPECT_EQ(vmStrBufSize(par.ParText), 82); // 80 + 80 div 64 + 1
}

TEST(InsertBuf, AttributeRecordsFollowTheirText) {
    struct Case {
        const char* name;
        int32_t from, to;
        const char* insert;
        bool removed;
        std::vector<std::pair<int32_t, int32_t>> attrs;
    };
    // "abcd\r\nefgh" with records at 1 (ctx 1), 3 (ctx 2), 6 (ctx 3, start of paragraph 1) and 8 (ctx 4).
    const Case cases[] = {
        {"insert before a record keeps it", 3, 3, "xx", false, {{1, 1}, {5, 2}, {8, 3}, {10, 4}}},
        {"record at the range end moves with the tail", 2, 3, "", false, {{1, 1}, {2, 2}, {5, 3}, {7, 4}}},
        {"record inside the range is removed", 0, 2, "", true, {{1, 2}, {4, 3}, {6, 4}}},
        {"merge moves the second paragraph's records behind the first",
         4,
         6,
         "",
         false,
         {{1, 1}, {3, 2}, {4, 3}, {6, 4}}},
        {"a break splits the records", 2, 2, "\r\n", false, {{1, 1}, {5, 2}, {8, 3}, {10, 4}}},
        {"a break at a record's offset", 3, 3, "\r\n", false, {{1, 1}, {5, 2}, {8, 3}, {10, 4}}},
        {"a range across paragraphs removes what it covers", 2, 7, "Z", true, {{1, 1}, {4, 4}}},
    };
    for (const Case& c : cases) {
        auto memo = MemoWith("abcd\r\nefgh");
        for (auto [pos, ctx] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {6, 3}, {8, 4}})
            AddAttr(*memo, pos, ctx);
        EditResult r = Edit(*memo, c.from, c.to, U(c.insert));
        EXPECT_EQ(r.removed, c.removed) << c.name;
        EXPECT_EQ(Attrs(*memo), c.attrs) << c.name;
    }
}

TEST(InsertBuf, NewParagraphsShareTheAttributeInEffect) {
    auto memo = MemoWith("abcdef");
    AddAttr(*memo, 2, 7);
    Edit(*memo, 4, 4, u"\r\n\r\n");
    TParagraphsList& list = *memo->fParagraphs;
    ASSERT_EQ(list.Count(), 3);
    const DynInfoRec* s1 = GetStartDynAttrib(*list.Par(1));
    EXPECT_EQ(s1, GetStartDynAttrib(*list.Par(2)));
    EXPECT_EQ(+s1->Context, 7);
    EXPECT_EQ(+s1->DynOffset, 2); // two references
    EXPECT_EQ(GetStartDynAttrib(*list.Par(0)), &DefaultDynInfo);
}

TEST(InsertBuf, BalancingCodesKeepTheFollowingStyle) {
    struct Case {
        const char* text;
        int32_t from, to;
        const char* insert;
        const char* result;
    };
    const Case cases[] = {
        {"a\x02"
         "bc\x02"
         "d",
         1, 3, "",
         "a\x02"
         "c\x02"
         "d"}, // one bold code deleted: put back
        {"a\x02"
         "bc\x02"
         "d",
         1, 5, "", "ad"}, // both deleted: nothing
        {"abc", 1, 1, "\x02\x01\x15",
         "a\x02\x01\x15\x15\x01\x02"
         "bc"}, // closed in the order 21 1 2 3 4
    };
    for (const Case& c : cases) {
        auto memo = MemoWith(c.text, true);
        Edit(*memo, c.from, c.to, U(c.insert), false, true);
        EXPECT_EQ(Utf8(WholeText(*memo)), c.result) << c.text;
    }
}

TEST(InsertBuf, StartStylesFollowTheCodes) {
    auto memo = MemoWith("a\x02"
                         "bc",
                         true);
    Edit(*memo, 3, 3, u"\r\nx\x01\r\ny");
    TParagraphsList& list = *memo->fParagraphs;
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(GetStartAttrib(*list.Par(1)), 1 << vfsBold);
    EXPECT_EQ(GetStartAttrib(*list.Par(2)), (1 << vfsBold) | (1 << vfsItalic));
}

// Line records of a laid-out paragraph, as layout leaves them.
void SplitLines(TTestHost& memo, int32_t parNb, std::vector<int32_t> starts) {
    TParagraphsList& list = *memo.fParagraphs;
    ParInfo& par = *list.Par(parNb);
    TLinesList lines;
    lines.LLPar = &par;
    const int32_t old = lines.Count();
    SetParExtras(par);
    lines.SetCount(static_cast<int32_t>(starts.size()) + 1);
    starts.insert(starts.begin(), 0);
    starts.push_back(GetParLength(par));
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        LineInfo* li = lines.GetLinesPointer(static_cast<int32_t>(k));
        li->Start = starts[k];
        li->Stop = li->JustifyStart = starts[k + 1];
    }
    const int32_t change = lines.Count() - old;
    list.UpdateLines(parNb + 1, change);
    list.fTrueLineCount += change;
    list.fVisibleLineCount += change;
}

TEST(InsertBuf, WrappedLinesAreAdjustedInPlace) {
    auto memo = MemoWith("aaaa bbbb cccc\r\nz");
    SplitLines(*memo, 0, {5, 10});
    EditResult r = Edit(*memo, 7, 12, u"XY"); // from line 1 into line 2
    EXPECT_EQ(r.lines, 0);
    TLinesList lines;
    lines.LLPar = memo->fParagraphs->Par(0);
    EXPECT_EQ(lines.GetItem(1).Stop, 9);
    EXPECT_EQ(lines.GetItem(2).Start, 9);
    EXPECT_EQ(lines.GetItem(2).JustifyStart, lines.GetItem(2).Stop); // moved with the line's text
    EXPECT_TRUE(memo->fParagraphs->fNoCompleteFormat);
    // Removing a record drops the lines after the edit.
    AddAttr(*memo, 9, 5);
    r = Edit(*memo, 2, 10, u"");
    EXPECT_TRUE(r.removed);
    EXPECT_EQ(r.lines, -2);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_FALSE(memo->fParagraphs->fNoCompleteFormat);
}

TEST(InsertBuf, MergingAcrossABlockEndKeepsLevelsChained) {
    auto memo = MemoWith("a\r\nb\r\nc\r\nd\r\ne");
    TParagraphsList& list = *memo->fParagraphs;
    list.MakeCollapsibleBlock(1, 2);
    CheckAll(list);
    Edit(*memo, 7, 9, u""); // the block's last paragraph joins the one after it
    EXPECT_EQ(Utf8(WholeText(*memo)), "a\r\nb\r\ncd\r\ne");
    EXPECT_EQ(vmsGetParBlockEndLevel(*list.Par(2)), 0);
}

TEST(InsertBuf, EditsAcrossBlockStartsKeepEveryFoldWhole) {
    // Splitting the first paragraph of folded blocks unfolds them; merging away the first paragraph
    // of a block joins its rest to the block before, folded as that one is; a paragraph that comes
    // to start a block stays hidden inside an outer fold. No paragraph is left hidden without a fold
    // that hides it, or visible inside one.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> blocks, folds; // (first, last), (paragraph, level)
        int32_t from, to;
        const char16_t* text;
        std::vector<int32_t> hidden;
    };
    const Case cases[] = {
        {"split with CR LF", {{1, 3}, {1, 2}}, {{1, 2}, {1, 1}}, 4, 4, u"\r\n", {}},
        {"split with a lone CR", {{1, 3}, {1, 2}}, {{1, 2}, {1, 1}}, 4, 4, u"x\ry", {}},
        {"merged into an open block", {{0, 7}, {1, 3}, {4, 6}}, {{4, 2}}, 10, 12, u"", {}},
        {"merged into a folded block", {{0, 7}, {1, 3}, {4, 6}}, {{1, 2}}, 10, 12, u"", {2, 3, 4, 5}},
        {"new block start in an outer fold", {{1, 7}, {2, 7}, {4, 7}}, {{1, 1}}, 7, 12, u"", {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memo = MemoWith("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh");
        TParagraphsList& list = *memo->fParagraphs;
        for (auto [first, last] : c.blocks) list.MakeCollapsibleBlock(first, last);
        for (auto [par, level] : c.folds) ASSERT_TRUE(list.CollapseExpandBlock(par, level, true));
        Edit(*memo, c.from, c.to, c.text);
        std::vector<int32_t> hidden;
        for (int32_t p = 0; p < list.Count(); ++p)
            if (list.Par(p)->ParState.Contains(vmpHidden)) hidden.push_back(p);
        EXPECT_EQ(hidden, c.hidden);
        while (BlockLevel(list.Par(1)->BlockState) > 0) list.RemoveCollapsibleBlock(1);
        CheckAll(list);
        EXPECT_EQ(list.fVisibleLineCount, list.Count());
    }
}

TEST(InsertBuf, PositionsBeyondTheRangeAreRefused) {
    auto memo = MemoWith("abc");
    TParagraphsList& list = *memo->fParagraphs;
    list.fTextLen = INT32_MAX - 1; // as if the text filled the position range
    TVelaNavigator a(memo.get()), b(memo.get());
    a.SetParNumber(0);
    b.SetParNumber(0);
    int32_t lc, lines;
    bool removed;
    try {
        list.InsertBuf(u"xyz", a, b, false, false, lc, lines, removed);
        FAIL();
    } catch (const tk::Exception& e) {
        EXPECT_EQ(e.Message(), u"Text too long");
    }
    EXPECT_EQ(std::u16string(list.Par(0)->ParText), u"abc");
}

// The model: the whole text with CR LF between paragraphs, and the attribute records by position.
struct Model {
    std::u16string text;
    std::vector<std::pair<int32_t, int32_t>> attrs;
};

std::u16string Normalize(const std::u16string& t) {
    std::u16string out;
    for (size_t k = 0; k < t.size(); ++k) {
        char16_t c = t[k];
        if (c == 13 || c == 10) {
            out += u"\r\n";
            if (k + 1 < t.size() && t[k + 1] == (c == 13 ? 10 : 13)) ++k;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A random position on a character (never between the two halves of a break).
int32_t RandomPos(std::mt19937& rng, const std::u16string& text) {
    for (;;) {
        int32_t p = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(text.size()))(rng);
        if (p == 0 || p == static_cast<int32_t>(text.size()) || !(text[p - 1] == 13 && text[p] == 10))
            return p;
    }
}

std::u16string RandomText(std::mt19937& rng, bool longRun) {
    static const std::u16string pieces[] = {u"a",    u"bc",   u" ",    u"\t",   u"\r",  u"\n",   u"\r\n",
                                            u"\n\r", u"\x02", u"\x01", u"\x15", u"xyz", u"\x03", u"\x04"};
    std::u16string t;
    int n = std::uniform_int_distribution<int>(0, longRun ? 40 : 5)(rng);
    for (int k = 0; k < n; ++k) t += pieces[std::uniform_int_distribution<int>(0, 13)(rng)];
    return t;
}

// How often an edit raised and lowered the number of record chunks.
struct ChunkChanges {
    int splits = 0, merges = 0;
};

// perChunk 0 takes the chunk size from the seed.
void RunModel(uint32_t seed, int steps, uint16_t perChunk = 0, ChunkChanges* counted = nullptr) {
    SCOPED_TRACE(seed);
    SCOPED_TRACE(perChunk);
    ChunkChanges changes;
    std::mt19937 rng(seed);
    const bool staticFormat = seed % 2;
    // Small record chunks put the text across many chunks; the whole text is then compared only now
    // and then, since reading it applies every pending shift.
    static const uint16_t chunkSizes[] = {vmParsPerChunk, 1, 2, 5};
    if (perChunk == 0) perChunk = chunkSizes[(seed / 2) % 4];
    const int compareEvery = perChunk == vmParsPerChunk ? 1 : 6;
    auto memo = MemoWith("first line\r\nsecond\r\n\r\nfourth one", staticFormat, perChunk);
    Model m{WholeText(*memo), {}};
    int32_t nextCtx = 1;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind == 0) {
            // A new attribute record, right of those already at the place.
            int32_t pos = RandomPos(rng, m.text);
            AddAttr(*memo, pos, nextCtx);
            auto it = std::upper_bound(m.attrs.begin(), m.attrs.end(), std::make_pair(pos, INT_MAX));
            m.attrs.insert(it, {pos, nextCtx++});
        } else if (kind == 1) {
            int32_t p = std::uniform_int_distribution<int32_t>(0, memo->fParagraphs->Count() - 1)(rng);
            int32_t len = GetParLength(*memo->fParagraphs->Par(p));
            if (len >= 2 && GetLineCount(*memo->fParagraphs->Par(p)) == 1)
                SplitLines(*memo, p, {std::uniform_int_distribution<int32_t>(1, len - 1)(rng)});
        } else {
            int32_t a = RandomPos(rng, m.text), b = RandomPos(rng, m.text);
            if (a > b) std::swap(a, b);
            std::u16string t = RandomText(rng, kind == 2);
            const bool check = staticFormat && (step % 3 == 0);
            // The model of the edit.
            std::u16string ins = Normalize(t);
            if (check) {
                TVelaFontStyles s = 0;
                for (char16_t c : t) XORStyleCode(s, c);
                for (int32_t k = a; k < b; ++k) XORStyleCode(s, m.text[k]);
                if (s & (1 << vfsUnderline)) ins += u'\x15';
                if (s & (1 << vfsItalic)) ins += u'\x01';
                if (s & (1 << vfsBold)) ins += u'\x02';
                if (s & (1 << vfsHighlight)) ins += u'\x03';
                if (s & (1 << vfsAltFont)) ins += u'\x04';
            }
            const int32_t change = static_cast<int32_t>(ins.size()) - (b - a);
            bool removed = false;
            std::vector<std::pair<int32_t, int32_t>> kept;
            for (auto [pos, ctx] : m.attrs) {
                if (pos < a)
                    kept.push_back({pos, ctx});
                else if (pos < b)
                    removed = true;
                else
                    kept.push_back({pos + change, ctx});
            }
            m.text.replace(a, b - a, ins);
            m.attrs = kept;
            const int32_t chunksBefore = memo->fParagraphs->ChunkCount();
            EditResult r = Edit(*memo, a, b, t, false, check);
            const int32_t chunksAfter = memo->fParagraphs->ChunkCount();
            changes.splits += chunksAfter > chunksBefore;
            changes.merges += chunksAfter < chunksBefore;
            if (step % compareEvery == 0 || step == steps - 1) {
                ASSERT_EQ(WholeText(*memo), m.text);
            }
            ASSERT_EQ(r.length, change);
            ASSERT_EQ(r.start, a);
            ASSERT_EQ(r.stop, a + static_cast<int32_t>(ins.size()));
            ASSERT_EQ(r.removed, removed);
            if (step % compareEvery == 0 || step == steps - 1) {
                ASSERT_EQ(Attrs(*memo), m.attrs);
            }
        }
    }
    if (counted) {
        counted->splits += changes.splits;
        counted->merges += changes.merges;
    }
}

TEST(InsertBuf, RandomEditsMatchAStringModel) {
    for (uint32_t seed = 1; seed <= 60; ++seed) RunModel(seed, 200);
}

// Chunks of a few records fill partly: edits split them, and deletions merge and free them.
TEST(InsertBuf, RandomEditsOnPartlyFilledChunks) {
    for (uint16_t perChunk : {3, 4, 8}) {
        ChunkChanges all;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            RunModel(seed, 200, perChunk, &all);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(all.splits, 0) << perChunk;
        EXPECT_GT(all.merges, 0) << perChunk;
    }
}

// Paragraph texts "p0" .. "p<n-1>" joined by CR LF.
std::string Numbered(int n) {
    std::string t;
    for (int k = 0; k < n; ++k) t += (k ? "\r\n" : "") + std::string("p") + std::to_string(k);
    return t;
}

// A record moves only by an edit in its own chunk that changes the number of paragraphs, and then
// only when it lies after the edit: navigators bound before the edit, or in other chunks, stay valid.
TEST(InsertBuf, RecordsOutsideTheEditedChunkNeverMove) {
    auto memo = MemoWith(Numbered(40), false, 8); // five full chunks
    TParagraphsList& list = *memo->fParagraphs;
    std::vector<const ParInfo*> before;
    for (int32_t p = 0; p < list.Count(); ++p) before.push_back(list.Par(p));
    const int32_t at = list.Par(20)->StartOffset + 1; // inside "p20", the fifth record of chunk 2
    const int32_t chunks = list.ChunkCount();
    // A navigator bound in the edited chunk before the edit keeps its record.
    TVelaNavigator bound(memo.get());
    bound.SetPos(list.Par(17)->StartOffset + 1);
    ASSERT_EQ(bound.ParNumber(), 17);
    Edit(*memo, at, at, u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\n");
    EXPECT_GT(list.ChunkCount(), chunks); // the full chunk was split
    EXPECT_EQ(bound.Par(), list.Par(17));
    EXPECT_EQ(bound.Text(), u'1');
    for (int32_t p = 0; p <= 20; ++p) EXPECT_EQ(list.Par(p), before[p]) << p;
    for (int32_t p = 24; p < 40; ++p) EXPECT_EQ(list.Par(p + 10), before[p]) << p;
    EXPECT_EQ(Utf8(list.Par(29)->ParText), "j");
    EXPECT_EQ(Utf8(list.Par(34)->ParText), "p24");
    // Deleting the new paragraphs again leaves the records before the edit in place.
    Edit(*memo, list.Par(20)->StartOffset + 1, list.Par(30)->StartOffset, u"");
    EXPECT_EQ(WholeText(*memo), U(Numbered(40)));
    for (int32_t p = 0; p <= 20; ++p) EXPECT_EQ(list.Par(p), before[p]) << p;
    // Replacing paragraphs by as many moves nothing at all, across chunk boundaries too.
    std::vector<const ParInfo*> now;
    for (int32_t p = 0; p < list.Count(); ++p) now.push_back(list.Par(p));
    Edit(*memo, list.Par(6)->StartOffset, list.Par(17)->StartOffset + 1,
         u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\n");
    EXPECT_EQ(+list.Count(), 40);
    for (int32_t p = 0; p < list.Count(); ++p) EXPECT_EQ(list.Par(p), now[p]) << p;
}

} // namespace
} // namespace vela::test

namespace vela::test {
namespace {

// Replacing the whole text frees the shared load buffers, and the new paragraphs between the first
// and the last share one buffer again; an edit gives such a paragraph its own.
TEST(InsertBuf, WholeTextReplacedSharesOneBuffer) {
    auto memo = MemoWith(Numbered(30), false, 4);
    TParagraphsList& list = *memo->fParagraphs;
    ASSERT_FALSE(list.fBufferList.empty());
    Edit(*memo, 0, memo->GetTextLen(), u"one\r\ntwo\r\n\r\nfour\r\nfive");
    ASSERT_EQ(list.fBufferList.size(), 1u);
    EXPECT_TRUE(list.Par(0)->ParState.Contains(vmpOwnTextBuffer));
    EXPECT_FALSE(list.Par(1)->ParState.Contains(vmpOwnTextBuffer));
    EXPECT_FALSE(list.Par(2)->ParState.Contains(vmpOwnTextBuffer));
    EXPECT_TRUE(list.Par(4)->ParState.Contains(vmpOwnTextBuffer));
    Edit(*memo, list.Par(1)->StartOffset + 3, list.Par(1)->StartOffset + 3, u"!");
    EXPECT_TRUE(list.Par(1)->ParState.Contains(vmpOwnTextBuffer));
    EXPECT_EQ(WholeText(*memo), u"one\r\ntwo!\r\n\r\nfour\r\nfive");
    // A single new paragraph needs no shared buffer.
    Edit(*memo, 0, memo->GetTextLen(), u"x");
    EXPECT_TRUE(list.fBufferList.empty());
    EXPECT_EQ(WholeText(*memo), u"x");
}

} // namespace
} // namespace vela::test
