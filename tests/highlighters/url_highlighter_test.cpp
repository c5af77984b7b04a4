// The URL highlighter: re-joining a URL cut at punctuation, what contexts it marks in, launching the
// URL under the mouse through the platform's URL opener; and the registration of the ready highlighters.
#include "HighlightDump.h"
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/ReadyHighlighters.h"
#include "VelaMemo/highlighters/UrlHighlight.h"
#include "VelaMemo/toolkit/controls/Shell.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

namespace {

TvmEvents Only(TvmEvent e) {
    TvmEvents s;
    s.Include(e);
    return s;
}

// Text with the URL highlighter attached and parsed, on a bare host.
struct UrlMemo {
    TURLHighlighter h{nullptr};
    std::unique_ptr<HlMemo> memo;
    explicit UrlMemo(const std::string& text) : memo(MemoWith(text)) {
        memo->SetHighlighter(&h);
        ParseAll(*memo);
    }
    ~UrlMemo() { memo->SetHighlighter(nullptr); }
};

// The same on a control, whose mouse position and messages the launching follows.
struct UrlControl {
    TURLHighlighter h{nullptr};
    TVelaMemo memo{nullptr};
    explicit UrlControl(const std::string& text) {
        memo.SetHighlighter(&h);
        memo.SetText(tk::Utf8ToUnicode(text));
        memo.DoDynParse(0, memo.ParagraphCount() - 1, false);
    }
    ~UrlControl() { memo.SetHighlighter(nullptr); }
    // The context event with the mouse over character `at` of the first paragraph.
    void ContextAt(int32_t at) {
        memo.MouseNav()->SetPos(at);
        memo.MouseNav()->Invalidate();
        h.Notify(&memo, Only(vmeContext));
    }
    void Message(uint32_t msg) {
        memo.WinMsg.Msg = msg;
        h.Notify(&memo, Only(vmeMessage));
    }
};

std::vector<UnicodeString> Requests() {
    return tk::Headless().Urls.Requests();
}

} // namespace

TEST(URLHighlighter, TypingAfterTheFullStopScansTheURLAgainWhole) {
    UrlMemo m("go to www.example.com.");
    EditAndReparse(*m.memo, 22, 22, u"org");
    ParseAll(*m.memo);
    UrlMemo fresh("go to www.example.com.org");
    EXPECT_EQ(DumpHighlight(*m.memo), DumpHighlight(*fresh.memo));
    const std::string ctx = Contexts(*fresh.memo, 0);
    EXPECT_EQ(ctx.find_first_not_of(ctx[6], 6), std::string::npos); // the whole address, one URL
    EXPECT_NE(ctx[5], ctx[6]);
}

// Every key, in any letter case, makes a URL of its own kind (context: the base context plus the key's
// index) from the key, or for "@" from the word's start, to the next delimiter; a starting key inside a
// word, "@" at a word's start and a key right before a delimiter make none.
TEST(URLHighlighter, EachKeyMarksItsURLWhereItMayStand) {
    struct Case {
        std::string text;
        int32_t from, to; // the URL's characters, [from, to); from < 0: no URL
        int32_t key;      // index in URLKeys
    };
    const Case cases[] = {
        {"a http://x.org b", 2, 14, 0}, {"a WWW.x.org b", 2, 11, 1},     {"a mailto:ann b", 2, 12, 2},
        {"a ann@x.org b", 2, 11, 3},    {"a news:comp.x b", 2, 13, 4},   {"a nntp://n.x b", 2, 12, 5},
        {"a FTP://f.x b", 2, 11, 6},    {"a ftp.x.net b", 2, 11, 7},     {"a gopher://g b", 2, 12, 8},
        {"a Gopher.x b", 2, 10, 9},     {"a telnet://t b", 2, 12, 10},   {"a tn3270://t b", 2, 12, 11},
        {"a wais://w b", 2, 10, 12},    {"a prospero://p b", 2, 14, 13}, {"a https://s.x b", 2, 13, 14},
        {"a file://f b", 2, 10, 15},    {"xhttp://x.org", -1, -1, 0},    {"a @x.org", -1, -1, 3},
        {"a www. b", -1, -1, 1},        {"http://x.org.", 0, 12, 0},
    };
    for (const Case& c : cases) {
        UrlMemo m(c.text);
        const std::vector<CharAttr> line = Attributes(*m.memo)[0];
        const int32_t ctx = m.h.BaseContext() + c.key;
        for (int32_t i = 0; i < static_cast<int32_t>(c.text.size()); ++i) {
            const bool inURL = i >= c.from && i < c.to;
            EXPECT_EQ(line[i].context == ctx, inURL) << c.text << " at " << i;
        }
    }
}

TEST(URLHighlighter, MarksOnlyInItsScopeUnlessPriorityOrOnURLSaySo) {
    const std::u16string text = u"{ see www.a.com }";
    for (int mode = 0; mode < 4; ++mode) {
        HlMemo memo;
        memo.StartStopKeys()->AddStartStopKey(u"{", u"}", 0, 0, 7, 0, clKeyNone, 0x808080, false);
        TURLHighlighter h(nullptr);
        if (mode == 1) h.SetScope(7);
        if (mode == 2) h.SetPriority(true);
        int16_t seen = -1;
        if (mode == 3)
            h.OnURL = [&](tk::TObject*, int16_t ctx, TURLType t) {
                seen = ctx;
                return t == urlWeb;
            };
        memo.SetHighlighter(&h);
        LoadText(memo, text);
        ParseAll(memo);
        const bool marked = Contexts(memo, 0)[6] != Contexts(memo, 0)[5];
        EXPECT_EQ(marked, mode != 0) << "mode " << mode;
        if (mode == 3) {
            EXPECT_EQ(seen, 7);
        }
        memo.SetHighlighter(nullptr);
    }
}

TEST(URLHighlighter, ContextEventLaunchesTheURLUnderTheMouse) {
    tk::UseHeadlessBackend();
    UrlControl m("write jane@example.com or ftp.example.com/x today");
    m.ContextAt(8);
    m.ContextAt(30);
    m.ContextAt(2); // plain text: nothing
    EXPECT_EQ(Requests(),
              (std::vector<UnicodeString>{u"mailto:jane@example.com", u"ftp://ftp.example.com/x"}));
}

TEST(URLHighlighter, LaunchHandlerMayChangeOrCancelTheURL) {
    tk::UseHeadlessBackend();
    UrlControl m("see http://a.example.com now");
    m.h.OnURLLaunch = [](tk::TObject*, UnicodeString& url) {
        if (url.find(u"cancel") != UnicodeString::npos) return false;
        url += u"/changed";
        return true;
    };
    m.ContextAt(6);
    EXPECT_EQ(Requests(), std::vector<UnicodeString>{u"http://a.example.com/changed"});
}

TEST(URLHighlighter, DoubleClickLaunchWaitsForTheButtonRelease) {
    tk::UseHeadlessBackend();
    UrlControl m("see www.example.com now");
    m.h.SetDblClickLaunch(true);
    m.ContextAt(6); // a single click: remembered, not launched
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(m.h.ContextString(), u"www.example.com");
    m.Message(515); // double click
    m.Message(514); // button up
    EXPECT_EQ(Requests(), std::vector<UnicodeString>{u"www.example.com"});
    EXPECT_TRUE(m.h.ContextString().empty());
    // A key press in between forgets the URL.
    tk::UseHeadlessBackend();
    m.ContextAt(6);
    m.Message(256);
    m.Message(515);
    m.Message(514);
    EXPECT_TRUE(Requests().empty());
}

TEST(URLHighlighter, UnsafeURLsAreNeverHandedToTheOpener) {
    tk::UseHeadlessBackend();
    UrlControl m("see http://a\x1b]x.example.com now");
    m.ContextAt(6);
    EXPECT_TRUE(Requests().empty());
    for (const char16_t* url : {u"-oProxyCommand=x", u"http://a\nb", u"http://a\rb"}) {
        EXPECT_FALSE(tk::OpenURL(url));
        EXPECT_EQ(tk::ShellExecuteW(nullptr, nullptr, url, nullptr, nullptr, tk::SW_SHOWNORMAL),
                  tk::SE_ERR_NOASSOC);
    }
    EXPECT_TRUE(Requests().empty());
}

TEST(ReadyHighlighters, RegistrationNamesEveryClassAndPutsTwoOnThePalette) {
    RegisterReadyHighlighters();
    for (const char16_t* name : {u"TSQLHighlighter", u"THtmlHighlighter", u"TOOPHighlighter",
                                 u"TEmailHighlighter", u"TURLHighlighter", u"TRegExHighlighter"})
        EXPECT_TRUE(tk::GetClass(name)) << tk::UnicodeToUtf8(name);
    EXPECT_EQ(tk::PalettePageOf(u"TURLHighlighter"), u"VelaMemo");
    EXPECT_EQ(tk::PalettePageOf(u"TRegExHighlighter"), u"VelaMemo");
    EXPECT_EQ(tk::PalettePageOf(u"TSQLHighlighter"), u"");
}
