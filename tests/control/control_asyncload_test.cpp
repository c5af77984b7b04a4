// Loading in the background: the first screen at once, the rest in chunks through the application
// queue; edits and undo meanwhile, what finishes the load early, cancellation and a failing stream.
#include "ControlFixture.h"
#include "text_store/FailingStream.h"

#include "VelaMemo/toolkit/headless/HeadlessWindows.h"

#include <chrono>
#include <thread>

namespace vela::test {
namespace {

// Numbered lines, about `bytes` long, CR LF after each.
std::string NumberedLines(size_t bytes) {
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) out += "line " + std::to_string(i) + " of the text\r\n";
    return out;
}

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::unique_ptr<tk::TStream> StreamOf(const std::string& bytes) {
    return std::make_unique<tk::TStringStream>(bytes);
}

// A stream that takes a millisecond for each read, so that a load takes many chunks.
class TSlowStream : public tk::TStringStream {
public:
    using tk::TStringStream::TStringStream;
    int32_t Read(void* buffer, int32_t count) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return tk::TStringStream::Read(buffer, count);
    }
};

bool LoadDone(TVelaMemo& m) {
    return !m.LoadingInBackground();
}

const std::string kText = NumberedLines(3000000);

TEST(BackgroundLoad, TheFirstScreenComesAtOnceAndTheRestThroughTheQueueInEveryUpdateMode) {
    for (TvmUpdateMode mode : {umImmediate, umOnNeed, umBackground}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TWindowed w(mode);
        TVelaMemo& m = *w.memo;
        int ends = 0, progress = 0;
        m.OnLoadEnd = [&](tk::TObject*) { ++ends; };
        m.OnProgress = [&](tk::TObject*) { ++progress; };
        m.SetProgressInterval(0);
        m.LoadFromStreamAsync(StreamOf(kText), true);
        EXPECT_TRUE(m.LoadingInBackground());
        EXPECT_GT(m.ParagraphCount(), m.DisplayLines());
        EXPECT_LT(m.CharCount(), static_cast<int32_t>(kText.size()));
        EXPECT_EQ(m.getParString(0), u"line 0 of the text");
        // How far it is: the text in and the break after it, of the whole stream.
        EXPECT_EQ(m.BackgroundLoadTotal(), static_cast<int64_t>(kText.size()));
        EXPECT_EQ(m.BackgroundLoadRead(), m.CharCount() + 2);
        m.CheckIntegrity();
        EXPECT_FALSE(m.Modified() && m.CanUndo());
        ASSERT_TRUE(PumpUntil([&] { return LoadDone(m); }));
        EXPECT_EQ(ends, 1);
        EXPECT_GT(progress, 1);
        EXPECT_FALSE(m.LoadFailure());
        EXPECT_EQ(m.Text(), Wide(kText));
        EXPECT_EQ(m.BackgroundLoadRead(), 0);
        EXPECT_EQ(m.ParagraphCount(), std::count(kText.begin(), kText.end(), '\n') + 1);
        EXPECT_FALSE(m.CanUndo());
        m.CheckIntegrity();
        // Layout of the appended text follows the update mode.
        if (mode == umBackground) {
            ASSERT_TRUE(PumpUntil([&] { return m.FormatCompleted() >= m.ParagraphCount(); }));
        }
        if (mode != umOnNeed) {
            EXPECT_EQ(m.FormatCompleted(), m.ParagraphCount());
        }
    }
}

TEST(BackgroundLoad, EditsDuringTheLoadStayAndUndoNeverSeesTheAppendedText) {
    TWindowed w(umBackground);
    TVelaMemo& m = *w.memo;
    m.LoadFromStreamAsync(StreamOf(kText), true);
    ASSERT_TRUE(m.LoadingInBackground());
    // A word typed at the start, a line broken, and text typed at the end of what is loaded.
    m.SetSelStart(0);
    m.SetSelTextBuf(u"first ");
    m.SetSelStart(10);
    m.SetSelTextBuf(u"\r\n");
    const int32_t end = m.CharCount();
    m.SetSelStart(end);
    m.SetSelTextBuf(u"+");
    m.CheckIntegrity();
    ASSERT_TRUE(PumpUntil([&] { return LoadDone(m); }));
    m.CheckIntegrity();
    std::u16string expected = Wide(kText);
    expected.insert(end - 8, u"+");
    expected.insert(4, u"\r\n");
    expected.insert(0, u"first ");
    EXPECT_EQ(m.Text(), expected);
    // Undo takes back the three edits and nothing else; redo puts them back.
    while (m.CanUndo()) m.Undo();
    m.CheckIntegrity();
    EXPECT_EQ(m.Text(), Wide(kText));
    while (m.CanRedo()) m.Redo();
    EXPECT_EQ(m.Text(), expected);
}

TEST(BackgroundLoad, WhatNeedsTextNotYetReadFinishesTheLoadAsFarAsItNeeds) {
    struct Case {
        const char* name;
        std::function<void(TVelaMemo&)> act;
        bool whole;   // the whole text is in after it
        int32_t past; // otherwise the text goes past this position
    };
    const Case cases[] = {
        {"FinishLoading", [](TVelaMemo& m) { EXPECT_TRUE(m.FinishLoading()); }, true, 0},
        {"FinishLoadingUpTo a position", [](TVelaMemo& m) { EXPECT_TRUE(m.FinishLoadingUpTo(1000000)); },
         false, 1000000},
        {"FinishLoadingUpToParagraph",
         [](TVelaMemo& m) {
             EXPECT_TRUE(m.FinishLoadingUpToParagraph(50000));
             EXPECT_EQ(m.getParString(50000), u"line 50000 of the text");
         },
         false, 1000000},
        {"Ctrl+End", [](TVelaMemo& m) { tk::headless::PressKey(&m, tk::VK_END, {tk::ssCtrl}); }, true, 0},
        {"Ctrl+A", [](TVelaMemo& m) { tk::headless::PressKey(&m, 'A', {tk::ssCtrl}); }, true, 0},
        // A few screens past the end of what is loaded come in.
        {"Page Down at the end of what is loaded",
         [](TVelaMemo& m) {
             m.SetSelStart(m.CharCount());
             const int32_t pars = m.ParagraphCount();
             tk::headless::PressKey(&m, tk::VK_NEXT);
             EXPECT_GT(m.ParagraphCount(), pars + 3 * m.DisplayLines());
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWindowed w(umOnNeed);
        TVelaMemo& m = *w.memo;
        m.LoadFromStreamAsync(StreamOf(kText), true);
        ASSERT_TRUE(m.LoadingInBackground());
        c.act(m);
        m.CheckIntegrity();
        EXPECT_EQ(m.LoadingInBackground(), !c.whole);
        if (c.whole) {
            EXPECT_EQ(m.Text(), Wide(kText));
        } else {
            EXPECT_GT(m.CharCount(), c.past);
        }
        if (std::string(c.name) == "Ctrl+End") {
            EXPECT_EQ(m.SelStart(), m.CharCount());
        }
    }
}

TEST(BackgroundLoad, CancellingKeepsTheTextAndNothingMoreArrives) {
    struct Case {
        const char* name;
        std::function<void(TVelaMemo&)> cancel;
        std::string after; // the text after it, "" for the prefix loaded
    };
    const Case cases[] = {
        {"CancelLoading", [](TVelaMemo& m) { m.CancelLoading(); }, ""},
        {"Clear", [](TVelaMemo& m) { m.Clear(); }, "="},
        {"LoadFromStream",
         [](TVelaMemo& m) {
             tk::TStringStream s(std::string("other"));
             m.LoadFromStream(s, true);
         },
         "other"},
        {"another background load", [](TVelaMemo& m) { m.LoadFromStreamAsync(StreamOf("small"), true); },
         "small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWindowed w(umBackground);
        TVelaMemo& m = *w.memo;
        int ends = 0;
        m.OnLoadEnd = [&](tk::TObject*) { ++ends; };
        m.LoadFromStreamAsync(std::make_unique<TSlowStream>(kText), true);
        // Stopped after a chunk came.
        const int32_t first = m.CharCount();
        ASSERT_TRUE(PumpUntil([&] { return m.CharCount() > first; }));
        ASSERT_TRUE(m.LoadingInBackground());
        const std::u16string prefix = m.Text();
        c.cancel(m);
        EXPECT_FALSE(m.LoadingInBackground());
        PumpUntil([] { return false; }, 100);
        m.CheckIntegrity();
        const std::u16string expected = c.after.empty() ? prefix : c.after == "=" ? u"" : Wide(c.after);
        EXPECT_EQ(m.Text(), expected);
        EXPECT_EQ(ends, c.after == "small" ? 1 : 0);
        // Background layout, put off while text came, takes up what stays.
        EXPECT_TRUE(PumpUntil([&] { return m.FormatCompleted() >= m.ParagraphCount(); }));
    }
}

TEST(BackgroundLoad, DestroyingTheControlDuringTheLoadStopsIt) {
    for (bool paused : {false, true}) {
        auto w = std::make_unique<TWindowed>(umBackground);
        w->memo->LoadFromStreamAsync(StreamOf(kText), true);
        if (paused) tk::Application().ProcessMessages();
        w.reset();
        PumpUntil([] { return false; }, 50);
    }
}

TEST(BackgroundLoad, AFailingStreamLeavesTheLoadedTextAndSaysSo) {
    for (int64_t failAt : {int64_t(100), int64_t(2000000)}) {
        SCOPED_TRACE(failAt);
        TWindowed w(umBackground);
        TVelaMemo& m = *w.memo;
        int ends = 0;
        m.OnLoadEnd = [&](tk::TObject*) { ++ends; };
        m.LoadFromStreamAsync(std::make_unique<TFailingStream>(kText, failAt), true);
        ASSERT_TRUE(PumpUntil([&] { return LoadDone(m); }));
        EXPECT_EQ(ends, 1);
        ASSERT_TRUE(m.LoadFailure());
        EXPECT_THROW(std::rethrow_exception(m.LoadFailure()), tk::Exception);
        m.CheckIntegrity();
        const std::u16string text = m.Text();
        EXPECT_LE(text.size(), static_cast<size_t>(failAt));
        EXPECT_EQ(Wide(kText).compare(0, text.size(), text), 0);
        EXPECT_FALSE(m.FinishLoading());
        // The text stays editable.
        m.SetSelStart(m.CharCount());
        m.SetSelTextBuf(u"\r\nmore");
        m.CheckIntegrity();
    }
}

} // namespace
} // namespace vela::test
