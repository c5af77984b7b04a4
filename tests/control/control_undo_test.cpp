// Undo and redo: records and their merging, grouping by update depth, the limits, random edits undone
// and redone against a plain string, and saved undo lists, sound and corrupted.
#include "ControlFixture.h"

#include <cstring>
#include <random>

namespace vela::test {
namespace {

// Types t character by character at the caret, as the keyboard does (a line break is one key).
void Type(TVelaMemo& m, const std::u16string& t) {
    for (size_t i = 0; i < t.size(); ++i) {
        const bool brk = t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n';
        m.SetSelTextBuf(brk ? u"\r\n" : t.substr(i, 1).c_str());
        i += brk;
    }
}

void Select(TVelaMemo& m, int32_t a, int32_t b) {
    m.SetSelStart(a);
    m.SetSelLength(b - a);
}

void UndoAll(TVelaMemo& m) {
    while (m.CanUndo()) {
        m.Undo();
        m.CheckIntegrity();
    }
}

void RedoAll(TVelaMemo& m) {
    while (m.CanRedo()) {
        m.Redo();
        m.CheckIntegrity();
    }
}

int32_t SumOfSizes(TVelaMemo& m) {
    int32_t sum = 0;
    for (int32_t i = 0; i < m.UndoCount(); ++i) {
        const TUndoRecord r = m.getUndoList(i);
        sum += static_cast<int32_t>(std::char_traits<char16_t>::length(r.UndoText)) + 13;
    }
    return sum;
}

TEST(ControlUndo, TypedRunIsOneStepAndARecordHoldsWhatItReplaced) {
    TVelaMemo m;
    m.SetText(u"one");
    m.ClearUndo();
    m.SetSelStart(3);
    Type(m, u"abc");
    ASSERT_EQ(m.UndoCount(), 1);
    const TUndoRecord r = m.getUndoList(0);
    EXPECT_EQ(r.UndoStart, 3);
    EXPECT_EQ(r.UndoStop, 6);
    EXPECT_EQ(r.LockCount, 0);
    EXPECT_EQ(UnicodeString(r.UndoText), u"");
    EXPECT_EQ(m.UndoTotalSize(), 13);
    m.Undo();
    EXPECT_EQ(m.Text(), u"one");
    EXPECT_FALSE(m.CanUndo());
    EXPECT_TRUE(m.CanRedo());
    // The same record now holds the removed text for the way back.
    EXPECT_EQ(UnicodeString(m.getUndoList(0).UndoText), u"abc");
    EXPECT_EQ(m.getUndoList(0).UndoStop, 3);
    m.Redo();
    EXPECT_EQ(m.Text(), u"oneabc");
    EXPECT_EQ(m.UndoTotalSize(), SumOfSizes(m));
}

// Each case edits "hello world" and states the undo steps it makes and the text after one Undo.
struct TStepCase {
    const char* name;
    std::function<void(TVelaMemo&)> edit;
    int32_t steps;
    std::u16string afterOneUndo;
};

TEST(ControlUndo, WhatOpensANewStep) {
    const std::vector<TStepCase> cases = {
        {"caret moved away and back",
         [](TVelaMemo& m) {
             m.SetSelStart(5);
             Type(m, u"ab");
             m.SetSelStart(0);
             m.SetSelStart(7);
             Type(m, u"c");
         },
         2, u"helloab world"},
        {"selection replaced by a typed character",
         [](TVelaMemo& m) {
             Select(m, 0, 5);
             Type(m, u"J");
         },
         1, u"hello world"},
        {"typing on after the selection replaced",
         [](TVelaMemo& m) {
             Select(m, 0, 5);
             Type(m, u"Jo");
         },
         1, u"hello world"},
        {"undo break",
         [](TVelaMemo& m) {
             m.SetSelStart(11);
             Type(m, u"x");
             m.SetUndoBreak(true);
             Type(m, u"y");
         },
         2, u"hello worldx"},
        {"deletions one by one",
         [](TVelaMemo& m) {
             Select(m, 10, 11);
             m.ClearSelection();
             Select(m, 9, 10);
             m.ClearSelection();
         },
         2, u"hello worl"},
        {"two edits in one update",
         [](TVelaMemo& m) {
             m.Updating([&] {
                 Select(m, 0, 1);
                 m.SetSelTextBuf(u"J");
                 Select(m, 6, 11);
                 m.SetSelTextBuf(u"there\r\nfriend");
             });
         },
         1, u"hello world"},
        {"an update at another depth",
         [](TVelaMemo& m) {
             m.Updating([&] {
                 Select(m, 0, 1);
                 m.SetSelTextBuf(u"J");
                 m.Updating([&] {
                     Select(m, 6, 7);
                     m.SetSelTextBuf(u"W");
                 });
             });
         },
         2, u"Jello world"},
    };
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TVelaMemo m;
        m.SetText(u"hello world");
        m.ClearUndo();
        c.edit(m);
        const std::u16string after(m.Text());
        int32_t steps = 0;
        while (m.CanUndo()) {
            m.Undo();
            if (++steps == 1) {
                EXPECT_EQ(std::u16string(m.Text()), c.afterOneUndo);
            }
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(m.Text(), u"hello world");
        RedoAll(m);
        EXPECT_EQ(std::u16string(m.Text()), after);
    }
}

TEST(ControlUndo, AGroupIsUndoneWithOneChange) {
    TRecorder rec; // outlives the control it listens to
    TWindowed w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"one\r\ntwo\r\nthree");
    m.ClearUndo();
    m.Updating([&] {
        for (int32_t at : {0, 5, 10}) {
            m.SetSelStart(at);
            m.SetSelTextBuf(u"#");
        }
    });
    rec.Attach(m);
    m.Undo();
    EXPECT_EQ(m.Text(), u"one\r\ntwo\r\nthree");
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "OnChange"), 1);
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "OnBeforeChange"), 3);
}

TEST(ControlUndo, NewEditLosesTheRedoHistory) {
    TVelaMemo m;
    Type(m, u"ab");
    m.SetSelStart(0);
    Type(m, u"c");
    m.Undo();
    EXPECT_TRUE(m.CanRedo());
    m.SetSelStart(2);
    Type(m, u"d");
    EXPECT_FALSE(m.CanRedo());
    EXPECT_EQ(m.UndoCount(), 2);
    UndoAll(m);
    EXPECT_EQ(m.Text(), u"");
}

TEST(ControlUndo, NothingIsRecordedWithMaxLevelZeroOrInsideUndo) {
    TVelaMemo m;
    m.SetUndoMaxLevel(0);
    Type(m, u"abc");
    EXPECT_EQ(m.UndoCount(), 0);
    m.Undo(); // nothing to undo: no change
    m.Redo();
    EXPECT_EQ(m.Text(), u"abc");
}

TEST(ControlUndo, CountLimitAppliesBeforeEachNewRecord) {
    TVelaMemo m;
    m.SetUndoMaxLevel(2);
    for (int i = 0; i < 3; ++i) {
        m.SetSelStart(0);
        Type(m, u"x");
    }
    EXPECT_EQ(m.UndoCount(), 3);
    m.SetSelStart(0);
    Type(m, u"y");
    EXPECT_EQ(m.UndoCount(), 3);
    EXPECT_EQ(m.UndoLevel(), 3);
    // Lowering the limit at run time drops redo records first, then the oldest.
    m.Undo();
    m.SetUndoMaxLevel(1);
    EXPECT_EQ(m.UndoCount(), 1);
    EXPECT_EQ(m.UndoLevel(), 1);
    EXPECT_EQ(m.UndoTotalSize(), SumOfSizes(m));
    m.Undo();
    EXPECT_EQ(m.Text(), u"xx");
}

TEST(ControlUndo, SpaceLimitDropsRedoRecordsFirstThenTheOldest) {
    TVelaMemo m;
    m.SetText(u"0123456789");
    m.ClearUndo();
    for (int32_t a : {0, 2, 4}) {
        Select(m, a, a + 2);
        m.SetSelTextBuf(u"--");
    }
    ASSERT_EQ(m.UndoTotalSize(), 3 * 15);
    m.Undo();
    m.SetUndoMaxSpace(30);
    EXPECT_EQ(m.UndoCount(), 2);
    EXPECT_EQ(m.UndoLevel(), 2);
    m.SetUndoMaxSpace(20);
    EXPECT_EQ(m.UndoCount(), 1);
    EXPECT_EQ(m.UndoLevel(), 1);
    EXPECT_EQ(m.UndoTotalSize(), 15);
    m.Undo();
    EXPECT_EQ(m.Text(), u"--23456789");
    // A record alone above the limit is not kept.
    m.SetUndoMaxSpace(16);
    Select(m, 0, 10);
    m.SetSelTextBuf(u"z");
    EXPECT_EQ(m.UndoCount(), 0);
    EXPECT_EQ(m.UndoTotalSize(), 0);
}

TEST(ControlUndo, RemoveUndoLowersTheLevelBelowIt) {
    TVelaMemo m;
    for (int i = 0; i < 3; ++i) {
        m.SetSelStart(0);
        Type(m, u"x");
    }
    m.Undo();
    m.RemoveUndo(0);
    EXPECT_EQ(m.UndoCount(), 2);
    EXPECT_EQ(m.UndoLevel(), 1);
    m.RemoveUndo(1);
    EXPECT_EQ(m.UndoLevel(), 1);
    EXPECT_EQ(m.UndoTotalSize(), 13);
    EXPECT_THROW(m.RemoveUndo(1), tk::ERangeError);
    EXPECT_THROW(m.getUndoList(-1), tk::ERangeError);
}

TEST(ControlUndo, LoadingTextClearsTheList) {
    TVelaMemo m;
    Type(m, u"ab");
    m.Clear();
    EXPECT_EQ(m.UndoCount(), 0);
    EXPECT_EQ(m.UndoTotalSize(), 0);
    EXPECT_FALSE(m.CanUndo());
}

TEST(ControlUndo, UndoMessageUndoes) {
    TWindowed w;
    Type(*w.memo, u"ab");
    w.memo->Perform(tk::WM_UNDO, 0, 0);
    EXPECT_EQ(w.memo->Text(), u"");
}

// A record whose range no longer fits the text is refused: the text stays whole and the list empties.
TEST(ControlUndo, RecordBeyondTheTextIsRefused) {
    TVelaMemo m;
    Type(m, u"abcdef");
    m.SelectAll();
    m.ClearSelection();
    m.RemoveUndo(1); // the record left still covers the six characters
    m.Undo();
    EXPECT_EQ(m.Text(), u"");
    EXPECT_EQ(m.UndoCount(), 0);
    EXPECT_EQ(m.UndoTotalSize(), 0);
    m.CheckIntegrity();
}

// ---- random edits against a plain string ----

// Moves a model position off the line feed of a break, as the control does with selection ends.
int32_t OffBreak(const std::u16string& s, int32_t p) {
    return p > 0 && p < static_cast<int32_t>(s.size()) && s[p] == u'\n' && s[p - 1] == u'\r' ? p - 1 : p;
}

void RandomEdits(TVelaMemo& m, std::u16string& model, std::mt19937& rng, int steps) {
    auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    const char16_t* pieces[] = {u"", u"x", u"yz", u"\r\n", u"ab\r\ncd\r\n", u"  ", u"word "};
    for (int step = 0; step < steps; ++step) {
        const int32_t len = static_cast<int32_t>(model.size());
        switch (pick(5)) {
        case 0: { // a typed run at the caret, or at a new place
            if (pick(2)) m.SetSelStart(pick(len + 1));
            const int32_t at = OffBreak(model, m.SelStart());
            const std::u16string t = pick(2) ? u"abc" : u"q\r\nr";
            Type(m, t);
            model.insert(static_cast<size_t>(at), t);
            break;
        }
        case 1:
        case 2: { // a replacement or deletion of a range
            int32_t a = pick(len + 1), b = pick(len + 1);
            if (a > b) std::swap(a, b);
            Select(m, a, b);
            const std::u16string t = pieces[pick(7)];
            m.SetSelTextBuf(t.c_str());
            a = OffBreak(model, a);
            b = OffBreak(model, b);
            model.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), t);
            break;
        }
        case 3: { // several edits in one update
            m.Updating([&] { RandomEdits(m, model, rng, 1 + pick(3)); });
            break;
        }
        case 4:
            if (m.CanUndo() && pick(3) == 0) {
                // Some history undone, then edited over: the redo records go.
                m.Undo();
                model = m.Text();
            }
            break;
        }
        ASSERT_EQ(std::u16string(m.Text()), model) << "step " << step;
        m.CheckIntegrity();
    }
}

// Odd seeds run in a control with a window (each step laid out and painted), even ones without.
TEST(ControlUndo, RandomEditsUndoneAndRedoneAgainstAString) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::unique_ptr<TWindowed> window;
        std::unique_ptr<TVelaMemo> bare;
        if (seed % 2)
            window = std::make_unique<TWindowed>();
        else
            bare = std::make_unique<TVelaMemo>();
        TVelaMemo& m = window ? *window->memo : *bare;
        m.SetText(u"first line\r\nsecond\r\n\r\nlast");
        m.ClearUndo();
        const std::u16string start(m.Text());
        std::u16string model = start;
        std::mt19937 rng(seed);
        RandomEdits(m, model, rng, 200);
        ASSERT_NO_FATAL_FAILURE();
        // A last edit drops what the final steps may have left to redo.
        m.SetSelStart(0);
        Type(m, u"!");
        model.insert(0, u"!");
        EXPECT_EQ(m.UndoTotalSize(), SumOfSizes(m));
        UndoAll(m);
        EXPECT_EQ(std::u16string(m.Text()), start);
        RedoAll(m);
        EXPECT_EQ(std::u16string(m.Text()), model);
        EXPECT_EQ(m.UndoTotalSize(), SumOfSizes(m));
    }
}

// Under static format an edit balances the style codes it brings or removes and strips codes left
// without effect; undoing gives back exactly the text before.
TEST(ControlUndo, RandomEditsWithStyleCodesUndoneAndRedone) {
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        TVelaMemo m;
        m.SetStaticFormat(true);
        m.SetText(u"first \x02line\x02\r\nsecond\r\n\r\nlast");
        m.ClearUndo();
        const std::u16string start(m.Text());
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
        const char16_t* pieces[] = {u"", u"x", u"\x02", u"\x01w\x01", u"\r\n"};
        for (int i = 0; i < 100; ++i) {
            int32_t a = pick(m.CharCount() + 1), b = pick(m.CharCount() + 1);
            if (a > b) std::swap(a, b);
            Select(m, a, b);
            m.SetSelTextBuf(pieces[pick(5)]);
        }
        const std::u16string end(m.Text());
        UndoAll(m);
        ASSERT_EQ(std::u16string(m.Text()), start);
        RedoAll(m);
        ASSERT_EQ(std::u16string(m.Text()), end);
    }
}

// ---- saved undo lists ----

std::string Saved(TVelaMemo& m) {
    tk::TMemoryStream s;
    m.SaveUndo(s);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void Load(TVelaMemo& m, const std::string& bytes) {
    tk::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.SetPosition(0);
    m.LoadUndo(s);
}

std::string Int(int32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// One record: start, stop, lock count, 12 unused bytes, the text and its zero.
std::string Record(int32_t start, int32_t stop, int32_t lock, const std::u16string& text) {
    std::string r = Int(start) + Int(stop) + Int(lock) + std::string(12, '\0');
    r.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return r + std::string(2, '\0');
}

TEST(ControlUndoStream, LayoutIsLevelCountThenEachSizeAndRecord) {
    TVelaMemo m;
    m.SetText(u"abc");
    m.ClearUndo();
    Select(m, 1, 2);
    m.SetSelTextBuf(u"XY");
    const std::string expect = Int(1) + Int(1) + Int(14) + Record(1, 3, 0, u"b");
    std::string got = Saved(m);
    ASSERT_EQ(got.size(), expect.size());
    // The unused bytes are not part of the format.
    got.replace(8 + 4 + 12, 12, std::string(12, '\0'));
    EXPECT_EQ(got, expect);
}

TEST(ControlUndoStream, RoundTripOnAFreshControl) {
    TVelaMemo a;
    a.SetText(u"alpha\r\nbeta");
    a.ClearUndo();
    std::mt19937 rng(7);
    std::u16string model(a.Text());
    RandomEdits(a, model, rng, 40);
    a.Undo();
    const std::string saved = Saved(a);

    TVelaMemo b;
    b.SetText(a.Text());
    b.ClearUndo();
    Load(b, saved);
    EXPECT_EQ(b.UndoCount(), a.UndoCount());
    EXPECT_EQ(b.UndoLevel(), a.UndoLevel());
    EXPECT_EQ(b.UndoTotalSize(), a.UndoTotalSize());
    EXPECT_EQ(Saved(b), saved);
    UndoAll(a);
    UndoAll(b);
    EXPECT_EQ(b.Text(), a.Text());
    RedoAll(a);
    RedoAll(b);
    EXPECT_EQ(b.Text(), a.Text());
}

TEST(ControlUndoStream, LevelIsClamped) {
    const std::string one = Int(14) + Record(0, 1, 0, u"b");
    for (auto [level, expect] : {std::pair{5, 1}, std::pair{-3, 0}}) {
        TVelaMemo m;
        m.SetText(u"a");
        Load(m, Int(level) + Int(1) + one);
        EXPECT_EQ(m.UndoLevel(), expect);
        EXPECT_EQ(m.UndoCount(), 1);
    }
}

// Each stream is refused with EUndoStreamError; the list stays empty and the text as it was.
TEST(ControlUndoStream, CorruptedStreamsAreRefused) {
    const std::string good = Record(0, 1, 0, u"b");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"count missing", Int(1)},
        {"negative count", Int(0) + Int(-1)},
        {"more records counted than present", Int(1) + Int(2) + Int(14) + good},
        {"record cut short", Int(1) + Int(1) + Int(14) + good.substr(0, 20)},
        {"size below the header", Int(0) + Int(1) + Int(12) + good.substr(0, 24)},
        {"size far beyond the stream", Int(0) + Int(1) + Int(0x7FFFFFFF) + good},
        {"negative size", Int(0) + Int(1) + Int(-14) + good},
        {"text without its zero", Int(0) + Int(1) + Int(13) + good.substr(0, 24) + "bb"},
        {"stop before start", Int(1) + Int(1) + Int(14) + Record(1, 0, 0, u"b")},
        {"start below zero", Int(1) + Int(1) + Int(14) + Record(-2, 0, 0, u"b")},
        {"undo range beyond the text", Int(1) + Int(1) + Int(14) + Record(0, 9, 0, u"b")},
        {"redo range beyond the text", Int(0) + Int(1) + Int(14) + Record(3, 9, 0, u"b")},
        {"older record beyond the text of its time",
         Int(2) + Int(2) + Int(14) + Record(0, 3, 0, u"b") + Int(14) + Record(0, 3, 0, u"b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVelaMemo m;
        m.SetText(u"abc");
        m.SetSelStart(3);
        Type(m, u"d"); // a list that the failed load replaces
        EXPECT_THROW(Load(m, c.bytes), EUndoStreamError);
        EXPECT_EQ(m.UndoCount(), 0);
        EXPECT_EQ(m.UndoLevel(), 0);
        EXPECT_EQ(m.UndoTotalSize(), 0);
        EXPECT_EQ(m.Text(), u"abcd");
        m.CheckIntegrity();
    }
}

// A loaded record whose end falls between the two halves of a break is refused when undone.
TEST(ControlUndoStream, RecordInsideABreakIsRefusedWhenUndone) {
    TVelaMemo m;
    m.SetText(u"hell\r\nabc");
    Load(m, Int(1) + Int(1) + Int(14) + Record(2, 5, 0, u"x"));
    m.Undo();
    EXPECT_EQ(m.Text(), u"hell\r\nabc");
    EXPECT_EQ(m.UndoCount(), 0);
    m.CheckIntegrity();
}

} // namespace
} // namespace vela::test
