// Loading a stream in steps: between steps the store holds a consistent prefix of the text, edits
// between steps keep their place, and a failing stream leaves what was read.
#include "text_store/FailingStream.h"
#include "text_store/StoreTestUtil.h"

#include "VelaMemo/text_store/StreamAppend.h"

#include <stdexcept>

namespace vela::test {
namespace {

// Lines of varied lengths (empty ones too) with the given break, about `bytes` long.
std::string Lines(size_t bytes, const std::string& brk, bool finalBreak = true) {
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) {
        out.append(static_cast<size_t>((i * 37) % 211), static_cast<char>('a' + i % 26));
        out += brk;
    }
    if (!finalBreak) out.resize(out.size() - brk.size());
    return out;
}

std::u16string Widened(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// The text LoadFromStream makes of bytes, as positions read it.
std::u16string LoadedAtOnce(const std::string& bytes) {
    auto memo = std::make_unique<TTestHost>();
    memo->fParagraphs->CleanUp();
    tk::TStringStream s(bytes);
    TvmsLineBreak lb = vsbCRLF;
    memo->fParagraphs->LoadFromStream(s, true, u' ', false, lb);
    return WholeText(*memo);
}

// The host's store emptied for a load; small chunks make appends cross many of them.
std::unique_ptr<TTestHost> EmptyHost(uint16_t parsPerChunk = 16) {
    auto memo = std::make_unique<TTestHost>();
    memo->SetWordWrap(false);
    memo->fParagraphs = std::make_unique<TParagraphsList>(parsPerChunk);
    memo->fParagraphs->CleanUp();
    return memo;
}

void Edit(TTestHost& memo, int32_t from, int32_t to, const std::u16string& t) {
    TVelaNavigator a(&memo), b(&memo);
    a.SetPos(from);
    b.SetPos(to);
    int32_t length = 0, lines = 0;
    bool removed = false;
    memo.fParagraphs->InsertBuf(t.c_str(), a, b, false, false, length, lines, removed);
}

void FreshNavigators(TTestHost& memo) {
    for (TVelaNavigator* nav : memo.fNavigators) {
        nav->Invalidate();
        nav->fPos = 0;
    }
}

TEST(StreamAppend, StepsMakeTheTextOfOneLoadAndEachPauseHoldsAPrefixEndingAtABreak) {
    struct Case {
        const char* name;
        std::string bytes;
        int64_t step;
    };
    const Case cases[] = {
        {"CR LF, small steps", Lines(600000, "\r\n"), 1},
        {"LF, no final break", Lines(600000, "\n", false), 70000},
        {"CR", Lines(400000, "\r"), 1},
        {"LF CR", Lines(400000, "\n\r"), 100000},
        {"one long line then short ones", std::string(300000, 'x') + "\r\n" + Lines(300000, "\r\n"), 1},
        {"empty lines only", std::string(300000, '\n'), 1},
        {"smaller than a step", Lines(1000, "\r\n"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string whole = LoadedAtOnce(c.bytes);
        auto memo = EmptyHost();
        tk::TStringStream s(c.bytes);
        TvmStreamAppend load(*memo->fParagraphs, s, true, u' ', false);
        int64_t chars = 0, read = 0;
        int pauses = 0;
        while (!load.Step(chars += c.step)) {
            ++pauses;
            CheckAll(*memo->fParagraphs);
            FreshNavigators(*memo);
            const std::u16string now = WholeText(*memo);
            ASSERT_LT(now.size(), whole.size());
            ASSERT_EQ(whole.compare(0, now.size(), now), 0);
            // What follows the prefix is a break: the prefix ends where a paragraph ends.
            ASSERT_TRUE(whole[now.size()] == u'\r' || whole[now.size()] == u'\n');
            // Every step reads on, however little it asks for.
            ASSERT_GT(load.CharsRead(), read);
            read = load.CharsRead();
        }
        EXPECT_EQ(pauses > 0, c.bytes.size() > 200000);
        CheckAll(*memo->fParagraphs);
        FreshNavigators(*memo);
        EXPECT_EQ(WholeText(*memo), whole);
        EXPECT_EQ(memo->fParagraphs->fTrueLineCount, memo->fParagraphs->Count());
    }
}

TEST(StreamAppend, EditsBetweenStepsStayAndTheRestFollowsThem) {
    // Each edit runs at the first pause, on the text loaded so far (its length given), and tells the
    // loaded part it leaves; the rest of the stream follows that.
    struct Case {
        const char* name;
        std::function<void(TTestHost&, int32_t)> edit;
        std::function<std::u16string(const std::u16string&)> expect;
    };
    const Case cases[] = {
        {"a break typed near the start", [](TTestHost& m, int32_t) { Edit(m, 5, 5, u"\r\n"); },
         [](const std::u16string& t) { return t.substr(0, 5) + u"\r\n" + t.substr(5); }},
        {"a paragraph break deleted near the start",
         [](TTestHost& m, int32_t) {
             TVelaNavigator n(&m);
             n.SetParNumber(3);
             Edit(m, n.Pos() - 2, n.Pos(), u"");
         },
         [](const std::u16string& t) {
             size_t p = 0;
             for (int i = 0; i < 3; ++i) p = t.find(u"\r\n", p) + 2;
             return t.substr(0, p - 2) + t.substr(p);
         }},
        {"text typed at the end of the loaded part",
         [](TTestHost& m, int32_t len) { Edit(m, len, len, u"typed"); }, nullptr},
        {"the whole loaded part replaced",
         [](TTestHost& m, int32_t len) { Edit(m, 0, len, u"new\r\nfirst"); }, nullptr},
        {"everything loaded deleted", [](TTestHost& m, int32_t len) { Edit(m, 0, len, u""); }, nullptr},
    };
    const std::string bytes = Lines(500000, "\r\n");
    const std::u16string whole = Widened(bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memo = EmptyHost(8);
        tk::TStringStream s(bytes);
        TvmStreamAppend load(*memo->fParagraphs, s, true, u' ', false);
        ASSERT_FALSE(load.Step(1));
        FreshNavigators(*memo);
        const int32_t len = memo->GetTextLen();
        const std::u16string before = WholeText(*memo);
        c.edit(*memo, len);
        CheckAll(*memo->fParagraphs);
        FreshNavigators(*memo);
        const std::u16string edited = WholeText(*memo);
        int64_t chars = 0;
        while (!load.Step(chars += 50000)) CheckAll(*memo->fParagraphs);
        CheckAll(*memo->fParagraphs);
        FreshNavigators(*memo);
        const std::u16string expected = c.expect ? c.expect(whole) : edited + whole.substr(before.size());
        EXPECT_EQ(WholeText(*memo), expected);
    }
}

TEST(StreamAppend, AFailingStreamLeavesWhatWasReadConsistent) {
    const std::string bytes = Lines(800000, "\r\n");
    for (int64_t failAt : {int64_t(10), int64_t(70000), int64_t(300001), int64_t(799990)}) {
        SCOPED_TRACE(failAt);
        auto memo = EmptyHost();
        TFailingStream s(bytes, failAt);
        TvmStreamAppend load(*memo->fParagraphs, s, true, u' ', false);
        int64_t chars = 0;
        bool failed = false;
        try {
            while (!load.Step(chars += 100000)) {
            }
        } catch (const tk::Exception&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(load.Done());
        CheckAll(*memo->fParagraphs);
        FreshNavigators(*memo);
        const std::u16string now = WholeText(*memo);
        EXPECT_LE(now.size(), static_cast<size_t>(failAt));
        EXPECT_EQ(Widened(bytes).compare(0, now.size(), now), 0);
        EXPECT_GE(memo->fParagraphs->Count(), 1);
    }
}

TEST(StreamAppend, ALoadGivenUpWhilePausedLeavesTheStoreWhole) {
    const std::string bytes = Lines(500000, "\n");
    auto memo = EmptyHost();
    tk::TStringStream s(bytes);
    std::u16string prefix;
    {
        TvmStreamAppend load(*memo->fParagraphs, s, true, u' ', false);
        ASSERT_FALSE(load.Step(1));
        ASSERT_FALSE(load.Step(200000));
        FreshNavigators(*memo);
        prefix = WholeText(*memo);
    }
    CheckAll(*memo->fParagraphs);
    FreshNavigators(*memo);
    EXPECT_EQ(WholeText(*memo), prefix);
    // The store goes on as any other: an edit of its whole text frees its load buffers.
    Edit(*memo, 0, memo->GetTextLen(), u"x\r\ny");
    CheckAll(*memo->fParagraphs);
}

} // namespace
} // namespace vela::test
