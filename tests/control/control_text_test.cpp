// The control's defaults, selection model, text interface, edit pipeline and notifications.
#include "ControlFixture.h"

#include "VelaMemo/highlighting/KeyEngine.h"
#include "VelaMemo/highlighting/VelaHighlighter.h"

#include <cstring>

namespace vela::test {
namespace {

// Drives a TVelaMemo through its public calls and compares the text, positions, styles and
// notifications it reports afterwards. An editing test usually fills the control with SetText,
// places the caret with SetSelStart, spans a range with SetSelLength and replaces it with
// SetSelText. The start is set first because the length is counted from the caret. Offsets count
// UTF-16 units from 0, so a CR LF break takes two. Bare controls serve where no window is needed,
// and TWindowed supplies one for messages, fonts and screen-driven parsing. Many tests end in
// CheckIntegrity, which checks the store behind the text and not just the text.
TEST(ControlCore, NewControlDefaults) {
    TVelaMemo m;
    EXPECT_EQ(m.CharCount(), 0);
    EXPECT_EQ(m.ParagraphCount(), 1);
    EXPECT_EQ(m.LineCount(), 1);
    EXPECT_EQ(m.Separators(), std::string("\t\n\r $%&,./:;<=>"));
    EXPECT_EQ(m.Options().bits, 0b1011110u);
    EXPECT_EQ(m.UpdateMode(), umBackground);
    EXPECT_EQ(m.TabStops(), 8);
    EXPECT_EQ(m.Width(), 100);
    // A line height above the 16-bit maximum is clamped and not wrapped: 70000 reads back as
    // 65535.
    m.SetLineHeight(70000);
    EXPECT_EQ(m.LineHeight(), 65535);
    const UnicodeString v = m.Version();
    // The setter accepts any string and drops it, so the version reads the same before and after.
    m.SetVersion(u"other");
    EXPECT_EQ(m.Version(), v);
    TvmCharSet none;
    m.SetDelimiters(none);
    EXPECT_EQ(m.Separators(), std::string("\n\r")); // line ends always delimit
    // The control is known to component streams but is not put on the library's palette page.
    RegisterVelaMemo();
    EXPECT_EQ(tk::PalettePageOf(u"TVelaMemo"), u"");
    EXPECT_NO_THROW(tk::FindClass(u"TVelaMemo"));
}

// The control frees the navigators registered with it when it goes; one that goes first leaves the list.
TEST(ControlCore, NavigatorOwnershipAndOnFree) {
    auto memo = std::make_unique<TVelaMemo>();
    // The count is taken from a live control instead of being written as a number, so the test
    // holds however many navigators a control creates for itself.
    const size_t own = memo->INavigators().size(); // the control's own navigators
    auto* nav = new TVelaNavigator(memo.get());
    bool freed = false;
    // The handler writes to a local that outlives the control. It must not rely on nav after the
    // reset, because the control has deleted it by then.
    nav->OnFree = [&](tk::TObject* sender) { freed = sender == nav; };
    EXPECT_EQ(memo->INavigators().size(), own + 1);
    memo.reset(); // the control frees its registered navigators
    EXPECT_TRUE(freed);
    TVelaMemo m2;
    { TVelaNavigator local(&m2); }
    EXPECT_EQ(m2.INavigators().size(), own);
}

// The highlighter's MemoList names the attached controls in attachment order.
TEST(ControlCore, HighlighterMemoListFollowsAttachment) {
    auto a = std::make_unique<TVelaMemo>();
    auto b = std::make_unique<TVelaMemo>();
    auto* hl = new TVelaHighlighter(nullptr);
    TVelaHighlighter other(nullptr);
    a->SetHighlighter(hl);
    b->SetHighlighter(hl);
    EXPECT_EQ(hl->MemoList, (std::vector<TVelaMemo*>{a.get(), b.get()}));
    b->SetHighlighter(&other); // leaves the old list, joins the new one
    EXPECT_EQ(hl->MemoList, (std::vector<TVelaMemo*>{a.get()}));
    EXPECT_EQ(other.MemoList, (std::vector<TVelaMemo*>{b.get()}));
    b->SetHighlighter(hl);
    EXPECT_TRUE(other.MemoList.empty());
    // Deleting the highlighter while two controls use it must clear the pointer in both, or they
    // would keep a dangling one.
    delete hl;
    EXPECT_EQ(a->Highlighter(), nullptr);
    EXPECT_EQ(b->Highlighter(), nullptr);
    // A control destroyed first leaves the list of the highlighter it had.
    {
        auto c = std::make_unique<TVelaMemo>();
        c->SetHighlighter(&other);
    }
    EXPECT_TRUE(other.MemoList.empty());
}

TEST(ControlCore, ApplyKeyWordsWaitsForReApplyKeywords) {
    TVelaMemo m;
    m.Keywords()->AddKeyWord(u"for", WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
    m.SetText(u"a for b");
    // Parses all paragraphs, then reads the style context at the caret. Offset 3 lies inside
    // "for", which covers 2 to 5 in "a for b", so the result is 'K' while the keyword is marked
    // and 0 when it is not.
    auto context = [&] {
        m.DoDynParse(0, m.ParagraphCount() - 1, false);
        m.SetSelStart(3);
        return m.SelContext();
    };
    EXPECT_EQ(context(), 'K');
    // Switching the flag alone leaves the existing marks in place, even though the lambda parses
    // again. It takes ReApplyKeywords to remove them or bring them back.
    m.SetApplyKeyWords(false);
    EXPECT_EQ(context(), 'K');
    m.ReApplyKeywords();
    EXPECT_EQ(context(), 0);
    m.SetApplyKeyWords(true);
    m.ReApplyKeywords();
    EXPECT_EQ(context(), 'K');
}

TEST(ControlCore, LineHeightFollowsTheFontWhenAutomatic) {
    TWindowed w;
    TVelaMemo& m = *w.memo;
    const int32_t automatic = m.LineHeightRT();
    EXPECT_GT(automatic, 1);
    m.SetLineHeight(40);
    EXPECT_EQ(m.LineHeightRT(), 40);
    // Zero is the value for an automatic height, so the height measured from the font returns
    // after the fixed 40.
    m.SetLineHeight(0);
    EXPECT_EQ(m.LineHeightRT(), automatic);
}

// One row sets a start and a signed length, then states what reads back: the caret, the signed
// length, and the ordered ends A and B. A negative length selects to the left of the caret. In ten
// characters, start 4 with length -1000 gives length -4 and the range 0 to 4, while start 99 with
// length -1 first clamps the caret to 10 and then selects 9 to 10.
struct SelCase {
    const char* text;
    int32_t start, length; // SelStart, then SelLength
    int32_t wantStart, wantLength, wantA, wantB;
};

TEST(ControlSelection, SignedLengthKeepsTheCaretAndClamps) {
    const SelCase cases[] = {
        {"0123456789", 3, 2, 3, 2, 3, 5},     {"0123456789", 3, -2, 3, -2, 1, 3},
        {"0123456789", 4, 1000, 4, 6, 4, 10}, {"0123456789", 4, -1000, 4, -4, 0, 4},
        {"0123456789", -5, 3, 0, 3, 0, 3},    {"0123456789", 99, -1, 10, -1, 9, 10},
    };
    for (const SelCase& c : cases) {
        TVelaMemo m;
        m.SetText(U(c.text));
        m.SetSelStart(c.start);
        m.SetSelLength(c.length);
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.length));
        EXPECT_EQ(m.SelStart(), c.wantStart);
        EXPECT_EQ(m.SelLength(), c.wantLength);
        EXPECT_EQ(m.SelStartNav()->Pos(), c.wantA);
        EXPECT_EQ(m.SelStopNav()->Pos(), c.wantB);
        m.CheckIntegrity();
    }
}

// The text has five units, the break counting two. The caret ends at 5 with length -5, meaning the
// selection runs back to the start. OnSelMove must fire once for the whole operation, not once for
// the caret and again for the length.
TEST(ControlSelection, SelectAllPutsTheCaretAtTheEnd) {
    TVelaMemo m;
    m.SetText(u"ab\r\nc");
    int moves = 0;
    m.OnSelMove = [&](tk::TObject*) { ++moves; };
    m.SelectAll();
    EXPECT_EQ(m.SelStart(), 5);
    EXPECT_EQ(m.SelLength(), -5);
    EXPECT_EQ(m.SelText(), u"ab\r\nc");
    EXPECT_EQ(moves, 1);
}

TEST(ControlText, ReadingAndWriting) {
    TVelaMemo m;
    m.SetText(u"one\r\ntwo\r\nthree");
    EXPECT_EQ(m.ParagraphCount(), 3);
    EXPECT_EQ(m.Text(), u"one\r\ntwo\r\nthree");
    // The stop is exclusive and a start below zero is clamped, so -4 to 4 yields units 0 to 3,
    // which cuts the first break after its CR. A reversed range gives an empty string and no
    // error.
    EXPECT_EQ(m.GetTextPart(-4, 4), u"one\r");
    EXPECT_EQ(m.GetTextPart(8, 2), u"");
    EXPECT_EQ(m.getChar(3), u'\r');
    EXPECT_EQ(m.getChar(4), u'\n');
    // Five units of room hold four characters and the closing zero, and the returned count leaves
    // the zero out.
    char16_t buf[5];
    EXPECT_EQ(m.GetTextBuf(buf, 5), 4);
    EXPECT_EQ(UnicodeString(buf), u"one\r");
    EXPECT_EQ(m.GetParFromOffset(6), 1);
    // Paragraph 2 starts after "one" and "two" with their breaks: 3 + 2 + 3 + 2 = 10. Offset 6
    // above falls in paragraph 1, which starts at 5.
    EXPECT_EQ(m.getParsOffset(2), 10);
    EXPECT_EQ(m.getParString(1), u"two");
    EXPECT_EQ(m.SelStart(), 0);
    EXPECT_TRUE(m.Modified());
    EXPECT_THROW(m.getParString(3), tk::ERangeError);
}

// The buffer readers hand out zero-terminated copies the caller owns, read through a const control.
TEST(ControlText, BufferReadersReturnOwnedCopies) {
    TVelaMemo m;
    m.SetText(u"one\r\ntwo\r\nthree");
    const TVelaMemo& c = m;
    // Maps a null buffer to a marker text, so the table can tell "no result" from an empty string.
    auto str = [](const std::unique_ptr<char16_t[]>& p) {
        return p ? UnicodeString(p.get()) : UnicodeString(u"<none>");
    };
    struct Case {
        std::unique_ptr<char16_t[]> got;
        const char16_t* want;
    };
    // An empty range such as 3 to 3 still returns a buffer holding just the zero, while a reversed
    // range or a line number outside the text returns null. Paragraph reads differ: getParsBuf
    // throws for an index past the end.
    Case cases[] = {
        {c.GetTextPartBuf(2, 6), u"e\r\nt"},
        {c.GetTextPartBuf(3, 3), u""},
        {c.GetTextPartBuf(-5, 99), u"one\r\ntwo\r\nthree"},
        {c.GetTextPartBuf(6, 2), u"<none>"},
        {c.getLinesBuf(2), u"three"},
        {c.getLinesBuf(3), u"<none>"},
        {c.getLinesBuf(-1), u"<none>"},
        {c.getParsBuf(1), u"two"},
    };
    for (const Case& k : cases) EXPECT_EQ(str(k.got), UnicodeString(k.want));
    EXPECT_THROW(c.getParsBuf(3), tk::ERangeError);
    EXPECT_EQ(c.SelText(), u"");
    EXPECT_EQ(c.DynText(0, 0), u"");
}

// Replacing an empty selection with an empty string must stop before the change steps, so neither
// the modified flag nor OnChange reacts.
TEST(ControlText, EmptyEditIsNoEdit) {
    TVelaMemo m;
    m.SetText(u"abc");
    m.SetModified(false);
    int changes = 0;
    m.OnChange = [&](tk::TObject*) { ++changes; };
    m.SetSelStart(1);
    m.SetSelTextBuf(u"");
    EXPECT_FALSE(m.Modified());
    EXPECT_EQ(changes, 0);
}

// In "ab", CR, LF, "cd" the CR is unit 2 and the LF unit 3. The selection end at 3 is taken back
// to 2, so "b" goes and the break stays whole. Deleting the CR alone would leave half a break
// behind.
TEST(ControlText, SelectionEndInsideABreakDeletesToTheParagraphEnd) {
    TVelaMemo m;
    m.SetText(u"ab\r\ncd");
    m.SetSelStart(1);
    m.SetSelLength(2); // [1, 3): ends between CR and LF
    m.ClearSelection();
    EXPECT_EQ(m.Text(), u"a\r\ncd");
    m.CheckIntegrity();
}

TEST(ControlText, StaticStyleOverASelectionEndingInsideABreakKeepsTheBreak) {
    // Both ends between CR and LF stand at their paragraph's end, as for any edit: the codes enclose
    // the text up to there and no break is added.
    struct Case {
        // A length of 3 from 0 and a length of -3 from 3 describe the same range from opposite
        // ends, and both must end up as 0 to 2. The row with 1 and 4 crosses the break with both
        // ends in ordinary text, so no end moves.
        int32_t start, length;
        const char16_t* want;
    } cases[] = {
        {0, 3,
         u"\x02"
         u"ab\x02\r\ncd"},
        {3, -3,
         u"\x02"
         u"ab\x02\r\ncd"},
        {1, 4,
         u"a\x02"
         u"b\r\nc\x02"
         u"d"},
    };
    for (const Case& c : cases) {
        TVelaMemo m;
        m.SetStaticFormat(true);
        m.SetText(u"ab\r\ncd");
        m.SetSelStart(c.start);
        m.SetSelLength(c.length);
        m.SetBold();
        EXPECT_EQ(m.Text(), c.want) << c.start << " " << c.length;
        m.CheckIntegrity();
    }
}

TEST(ControlText, StaticStyleOverAColumnBlockLosesNoText) {
    TVelaMemo m;
    m.SetWordWrap(false);
    m.SetStaticFormat(true);
    m.SetText(u"abc\r\ndef");
    m.SelectBlock(1, 0, 2, 1);
    ASSERT_TRUE(m.ColumnBlockSelection());
    m.SetBold();
    // The codes enclose the running text from the block's first corner, offset 1, to its last,
    // offset 7 before the codes go in. They are not set for each row. The expected literals are
    // split because a hex escape would otherwise swallow a following letter from a to f.
    EXPECT_EQ(m.Text(), u"a\x02"
                        u"bc\r\nde\x02"
                        u"f");
    m.CheckIntegrity();
}

TEST(ControlText, SetParsBufBeyondTheEndAppendsParagraphs) {
    TVelaMemo m;
    m.SetText(u"a\r\nb");
    // The text has paragraphs 0 and 1, so writing paragraph 3 must also create an empty paragraph
    // 2, which shows as two breaks in a row.
    m.setParString(3, u"x");
    EXPECT_EQ(m.Text(), u"a\r\nb\r\n\r\nx");
    m.SetSelStart(1);
    m.setParString(0, u"long");
    EXPECT_EQ(m.SelStart(), 0); // the caret's paragraph was replaced: the caret went to its start
    m.SetSelStart(7);           // "b" of paragraph 1
    m.setParString(0, u"z");
    // Replacing "long" by "z" shortens the text before the caret by three units, so the caret
    // moves from 7 to 4 and keeps its place in paragraph 1.
    EXPECT_EQ(m.SelStart(), 4);
    EXPECT_EQ(m.getParString(1), u"b");
    m.CheckIntegrity();
}

// The column block lies in paragraph 1 while paragraph 0 is replaced. The write must go by
// paragraph number and leave the selected stars alone, for an empty replacement as well as a
// longer text.
TEST(ControlText, SetParsBufReplacesTheParagraphUnderAColumnBlock) {
    for (const char16_t* s : {u"", u"x"}) {
        TVelaMemo m;
        m.SetWordWrap(false);
        m.SetText(u"b\r\n****");
        m.SelectBlock(1, 1, 3, 1);
        ASSERT_TRUE(m.ColumnBlockSelection());
        m.setParString(0, s);
        EXPECT_EQ(m.Text(), std::u16string(s) + u"\r\n****");
        m.CheckIntegrity();
    }
}

TEST(ControlText, StaticStyleTogglesAndStrayPairs) {
    TVelaMemo m;
    m.SetStaticFormat(true);
    m.SetText(u"abc");
    // With nothing selected, the style call inserts an opening and a closing code and leaves the
    // caret between them, so the next typed text is enclosed.
    m.SetSelStart(1);
    m.SetBold();
    EXPECT_EQ(m.Text(), u"a\x02\x02"
                        u"bc");
    EXPECT_EQ(m.SelStart(), 2); // between the codes
    m.SetSelText(u"X");
    EXPECT_EQ(m.Text(), u"a\x02X\x02"
                        u"bc");
    // With a selection the codes enclose it and it stays selected.
    m.SetSelStart(5);
    m.SetSelLength(-1);
    m.SetItalic();
    EXPECT_EQ(m.Text(), u"a\x02X\x02\x01"
                        u"b\x01"
                        u"c");
    // The selection was one character long with the caret at its right end. It grows by the two
    // codes to three units, and the negative sign shows that the caret has kept its side.
    EXPECT_EQ(m.SelLength(), -3);
    // An empty pair disappears after an edit in its paragraph.
    m.SetText(u"q\x02\x02r");
    m.SetSelStart(4);
    m.SetSelText(u"s");
    EXPECT_EQ(m.Text(), u"qrs");
    // With stripping off, the same edit must leave the empty pair in the text.
    m.SetStripStrayCtrlCodes(false);
    m.SetText(u"q\x02\x02r");
    m.SetSelStart(4);
    m.SetSelText(u"s");
    EXPECT_EQ(m.Text(), u"q\x02\x02rs");
    m.SetStaticFormat(false);
    m.SetSelStart(0);
    m.SetBold(); // only with StaticFormat
    // The count is still the five units of q, two codes, r and s, so the last SetBold added
    // nothing.
    EXPECT_EQ(m.CharCount(), 5);
}

TEST(ControlPipeline, TypedCharacterNotifiesInOrder) {
    TWindowed w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"ab");
    TRecorder rec;
    rec.Attach(m);
    m.SetSelStart(2);
    // Drops what attaching the recorder and moving the caret may have logged, so the comparison
    // covers the edit alone.
    rec.log.clear();
    m.SetSelText(u"c");
    // The before notices come ahead of the parse, and the caret notices come last. The order
    // within each pair matters too: for the change itself the listeners hear it before the
    // OnChange event, while for the before and caret steps the event comes first.
    const std::vector<std::string> want = {"OnBeforeChange", "vme:before", "OnParse 2-3", "vme:change",
                                           "OnChange",       "OnSelMove",  "vme:selmove"};
    EXPECT_EQ(rec.log, want);
}

TEST(ControlPipeline, UpdateBracketsRaiseOneChange) {
    TVelaMemo m;
    int changes = 0;
    m.OnChange = [&](tk::TObject*) { ++changes; };
    m.BeginUpdate();
    m.SetSelText(u"a");
    m.SetSelText(u"b");
    EXPECT_EQ(changes, 0);
    m.EndUpdate();
    EXPECT_EQ(changes, 1);
    // One EndUpdate too many leaves the lock count at 0. A negative count would throw off the next
    // BeginUpdate.
    m.EndUpdate();
    EXPECT_EQ(m.LockedCount(), 0);
    EXPECT_EQ(m.Text(), u"ab");
}

TEST(ControlPipeline, NavigatorsFollowAnEdit) {
    TVelaMemo m;
    m.SetText(u"0123456789");
    // The two navigators marked FreeOnDelete are on the heap because the control may delete them
    // itself. One placed on the stack and caught inside a deleted range would be destroyed twice.
    auto* inside = new TVelaNavigator(&m);
    inside->SetFreeOnDelete(true);
    inside->SetPos(5);
    auto* onStart = new TVelaNavigator(&m);
    onStart->SetFreeOnDelete(true);
    onStart->SetPos(3);
    TVelaNavigator right(&m), after(&m), before(&m);
    right.SetAdjustRight(true);
    right.SetPos(4);
    after.SetPos(8);
    before.SetPos(2);
    bool freed = false;
    inside->OnFree = [&](tk::TObject*) { freed = true; };
    m.SetSelStart(3);
    m.SetSelLength(4); // [3, 7) replaced by "xy"
    m.SetSelText(u"xy");
    // The edit swaps four characters for two. The navigator at 5 was strictly inside the range and
    // is freed, while the one at 3 sits on its start and survives in spite of the same flag. The
    // one at 4 adjusts right and lands behind the new text at 3 + 2 = 5. The one at 8 shifts by -2
    // to 6.
    EXPECT_TRUE(freed);
    EXPECT_EQ(onStart->Pos(), 3);
    EXPECT_EQ(right.Pos(), 5);
    EXPECT_EQ(after.Pos(), 6);
    EXPECT_EQ(before.Pos(), 2);
    EXPECT_EQ(m.Text(), u"012xy789");
    m.CheckIntegrity();
}

// After edits that add, merge and keep paragraphs, a navigator behind the edit stays bound to its
// paragraph (no search through the store) and agrees with a navigator placed afresh.
TEST(ControlPipeline, NavigatorsKeepTheirParagraphThroughEdits) {
    struct Edit {
        int32_t start, length;
        const char16_t* text;
    };
    // In order: an insertion within a paragraph, a split that adds two paragraphs, a deletion that
    // merges them again, a replacement bringing in a break, and the removal of that break. The
    // navigator at the end of the text goes from 16 to 17, 21, 15, 15 and 13.
    const Edit edits[] = {{1, 0, u"x"}, {2, 0, u"\r\n\r\n"}, {0, 6, u""}, {3, 4, u"y\r\nz"}, {4, 2, u""}};
    TVelaMemo m;
    m.SetText(u"ab\r\ncdef\r\ngh\r\nij");
    TVelaNavigator inStop(&m), later(&m);
    inStop.SetPos(8); // "e" in the second paragraph... moves with every edit
    later.SetPos(m.CharCount());
    for (const Edit& e : edits) {
        SCOPED_TRACE(Str(m.Text()));
        (void)inStop.Text();
        (void)later.Text();
        m.SetSelStart(e.start);
        m.SetSelLength(e.length);
        m.SetSelText(e.text);
        for (TVelaNavigator* nav : {&inStop, &later}) {
            // The promise covers navigators behind the edit. One at or before the caret may lose
            // its paragraph and is skipped.
            if (nav->Pos() <= m.SelStart()) continue;
            EXPECT_NE(nav->fPar, nullptr);
            // A newly placed navigator finds its paragraph from the position alone, which makes it
            // the reference for the values the older one carried through the edit.
            TVelaNavigator fresh(&m);
            fresh.SetPos(nav->Pos());
            EXPECT_EQ(nav->ParNumber(), fresh.ParNumber());
            EXPECT_EQ(nav->ParOffset(), fresh.ParOffset());
            EXPECT_EQ(nav->Text(), fresh.Text());
        }
    }
    EXPECT_EQ(later.Pos(), m.CharCount());
    m.CheckIntegrity();
}

// Filling a highlighted control leaves the caret at the start; the start/stop keys are applied only
// as far as the first screen needs, not to the end of the text.
TEST(ControlPipeline, SetTextParsesOnlyWhatTheScreenNeeds) {
    TWindowed w(umOnNeed);
    TVelaMemo& m = *w.memo;
    m.StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    std::u16string t;
    for (int i = 0; i < 2000; ++i) t += u"a /* b */ c\r\n";
    m.SetText(t);
    EXPECT_EQ(m.SelStart(), 0);
    // The text has 2001 paragraphs, the last one empty. The bound of 200 is far from that end yet
    // leaves ample room for what one screen needs.
    EXPECT_LT(m.IParList()->fLastStartStopParsed, 200);
    m.CheckIntegrity();
}

// A listener that removes itself while it is being notified. It sets its slot to null and does not
// erase it, since erasing would shift the later entries while the control is still walking the
// list.
struct TDetacher : IvmsNotify {
    std::vector<IvmsNotify*>* list = nullptr;
    int calls = 0;
    void Notify(tk::TComponent*, TvmEvents) override {
        ++calls;
        for (auto& slot : *list)
            if (slot == this) slot = nullptr;
    }
};

TEST(ControlPipeline, ListenerDetachingInsideItsNotifyKeepsTheOthers) {
    TVelaMemo m;
    TDetacher d;
    d.list = &m.NotifyList();
    TRecorder rec;
    m.NotifyList() = {&d, &rec};
    m.SetSelText(u"a");
    EXPECT_EQ(d.calls, 1);
    EXPECT_FALSE(rec.log.empty());
    EXPECT_EQ(m.NotifyList().size(), 1u); // the empty slot was compacted
}

// A message listener that marks one chosen message as consumed and logs each message reported as
// finished. The message under way is read from and answered through the control's WinMsg, so the
// result has to be set during the vmeMessage call, before the control acts on it.
struct TConsumer : IvmsNotify {
    TVelaMemo* memo = nullptr;
    uint32_t eat = 0;
    std::vector<uint32_t> after;
    void Notify(tk::TComponent*, TvmEvents e) override {
        if (e.Contains(vmeMessage) && memo->WinMsg.Msg == eat) memo->WinMsg.Result = vmMsgConsumed;
        if (e.Contains(vmeAfterMessage)) after.push_back(memo->WinMsg.Msg);
    }
};

TEST(ControlPipeline, MessageListenerCanConsumeAMessage) {
    TWindowed w;
    TVelaMemo& m = *w.memo;
    TConsumer c;
    c.memo = &m;
    c.eat = tk::WM_CHAR;
    m.MsgList().push_back(&c);
    m.Perform(tk::WM_CHAR, 'x');
    EXPECT_EQ(m.CharCount(), 0);
    // The character never reached the text, yet the after-message notice still arrives for a
    // consumed message.
    EXPECT_FALSE(c.after.empty());
    EXPECT_EQ(c.after.back(), uint32_t(tk::WM_CHAR));
}

TEST(ControlPipeline, MessageListenersSeeTextChangesAlsoWithoutAWindow) {
    TVelaMemo m;
    TConsumer c;
    c.memo = &m;
    m.MsgList().push_back(&c);
    m.SetSelText(u"x");
    ASSERT_FALSE(c.after.empty());
    EXPECT_EQ(c.after.back(), uint32_t(tk::CM_TEXTCHANGED));
}

TEST(ControlStyles, DynTextRoundTripAndMalformedInput) {
    TVelaMemo m;
    m.SetText(u"hello world");
    m.SetDynStyle(0, 5, 1, false, 7, 0, tk::clNone, 0xFF, false);
    const UnicodeString plain = m.DynText(6, 11);
    // Four units of header, 62 for the single attribute run, then the five characters of "world".
    // The first four bytes of the header hold the run count as a 32-bit integer.
    EXPECT_EQ(plain.size(), 4u + 62 + 5);
    int32_t n = 0;
    std::memcpy(&n, plain.data(), 4);
    EXPECT_EQ(n, 1);
    const UnicodeString styled = m.DynText(2, 8); // one boundary inside: at 5
    std::memcpy(&n, styled.data(), 4);
    EXPECT_EQ(n, 2);
    // Inserts "llo wo" at the end, at 11. The run of three styled characters then covers 11 to 14
    // and the unstyled one 14 to 17, which is why position 12 shows context 7 and position 15
    // shows no active attribute.
    m.SetDynText(11, 11, styled);
    EXPECT_EQ(m.Text(), u"hello worldllo wo");
    TVelaNavigator nav(&m);
    nav.SetPos(12);
    EXPECT_EQ(nav.DynAttr().Context, 7); // fixed attribute again
    EXPECT_EQ(nav.DynAttr().Level, -1);
    nav.SetPos(15);
    EXPECT_FALSE(nav.DynAttr().Active());
    m.CheckIntegrity();

    // Malformed transfer strings change nothing.
    const UnicodeString before = m.Text();
    // Three ways to break the format: too short for the header, cut off inside the first run, and
    // a run count whose bytes are all ones and so read as -1.
    const UnicodeString bad[] = {UnicodeString(u"ab"), styled.substr(0, 60),
                                 UnicodeString(4, u'\xFFFF') + styled.substr(4)};
    // The target range 0 to 3 is not empty, so a call that deleted before checking its input would
    // show up in the text. The lock count shows that the failed call closed its update bracket.
    for (const UnicodeString& s : bad) {
        EXPECT_THROW(m.SetDynText(0, 3, s), tk::Exception);
        EXPECT_EQ(m.Text(), before);
        EXPECT_EQ(m.LockedCount(), 0);
    }
}

TEST(ControlStyles, DynTextWhoseCodesMergeAwayKeepsTheStoreSound) {
    // A lone style code carried into static-format text is balanced by its twin, and the empty pair
    // goes: the attributes of the transfer string have no text left to cover.
    TVelaMemo src;
    src.SetStaticFormat(true);
    src.SetStripStrayCtrlCodes(false);
    src.SetText(u"q\x03r\x03s");
    src.SetDynStyle(0, 2, 1, false, 7, 0, tk::clNone, 0xFF, false);
    // Units 1 to 2 hold just the first style code, so the string carries an attribute whose whole
    // text is one code. Stripping is off in the source so that its codes stay as written.
    const UnicodeString lone = src.DynText(1, 2);
    struct Case {
        const char16_t* text;
        int32_t at;
    } cases[] = {{u"ab", 0},
                 {u"ab", 1},
                 {u"z\r\n\x01\t\x04"
                  u"aa\x03(a\x01\x03\x04",
                  0}};
    for (const Case& c : cases) {
        TVelaMemo m;
        m.SetStaticFormat(true);
        m.SetText(c.text);
        m.SetDynStyle(0, m.CharCount(), 3, false, 9, 0, tk::clNone, tk::clRed, false);
        const UnicodeString before = m.Text();
        m.SetDynText(c.at, c.at, lone);
        EXPECT_NO_THROW(m.CheckIntegrity()) << Str(c.text) << " at " << c.at;
        EXPECT_EQ(m.Text(), before);
    }
}

TEST(ControlStyles, ClearStyleRemovesTheRun) {
    TVelaMemo m;
    m.SetText(u"abcdef");
    m.SetDynStyle(1, 4, 2, false, 3, 0, tk::clNone, tk::clNone, false);
    m.SetSelStart(2);
    EXPECT_EQ(m.SelContext(), 3);
    m.ClearStyle(2);
    EXPECT_EQ(m.SelContext(), 0);
    m.SetDynStyle(0, 6, 2, false, 4, 0, tk::clNone, tk::clNone, false);
    m.ClearStyleRange(0, 6);
    m.SetSelStart(3);
    EXPECT_EQ(m.SelContext(), 0);
    m.CheckIntegrity();
}

// A stream that fails after some bytes.
class TFailingStream : public tk::TMemoryStream {
public:
    // Bytes still to be delivered. A first request for more than 6 is cut to 6, which is three
    // characters, and the next read throws, so the load fails after part of the data has gone in.
    int32_t left = 6;
    int32_t Read(void* buffer, int32_t count) override {
        if (left <= 0) throw tk::EReadError(u"Stream read error");
        count = std::min(count, left);
        left -= count;
        return tk::TMemoryStream::Read(buffer, count);
    }
};

TEST(ControlText, FailingLoadRestoresStateWithoutChange) {
    TWindowed w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"old text");
    m.SetSelStart(4);
    int changes = 0;
    m.OnChange = [&](tk::TObject*) { ++changes; };
    TFailingStream s;
    const std::u16string data(200, u'x');
    s.Write(data.data(), static_cast<int32_t>(data.size() * 2));
    s.SetPosition(0);
    EXPECT_THROW(m.LoadFromStream(s, false), tk::EReadError);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m.LockedCount(), 0);
    // The caret stood at 4 before the load and is back at the start after the failure.
    EXPECT_EQ(m.SelStart(), 0);
    m.CheckIntegrity();
    m.SetSelText(u"ok");
    // One later edit raises exactly one change, so the failed load left behind neither a pending
    // notification nor a lock that would hold this one back.
    EXPECT_EQ(changes, 1);
}

// While the store reads or writes, its progress reports come from the paragraph list; the control
// reports as itself once the load is over.
TEST(ControlText, StoreProgressNamesTheParagraphList) {
    TVelaMemo m;
    m.SetProgressInterval(0);
    std::u16string text;
    for (int i = 0; i < 4000; ++i) text += u"a line of the text\r\n";
    std::vector<const tk::TObject*> senders;
    m.OnProgress = [&](tk::TObject* sender) { senders.push_back(sender); };
    tk::TMemoryStream in;
    in.WriteBuffer(text.data(), static_cast<int32_t>(text.size() * 2));
    in.SetPosition(0);
    m.LoadFromStream(in, false);
    // At least two reports are needed for the first and the last to be different ones.
    ASSERT_GE(senders.size(), 2u);
    EXPECT_EQ(senders.front(), m.IParList());
    EXPECT_EQ(senders.back(), &m);
    senders.clear();
    tk::TMemoryStream out;
    m.SaveToStream(out, false);
    ASSERT_FALSE(senders.empty());
    for (const tk::TObject* s : senders) EXPECT_EQ(s, m.IParList());
}

TEST(ControlText, DiscardTrailingSpacesKeepsModified) {
    TVelaMemo m;
    m.SetText(u"a  \r\nb\t");
    m.SetModified(false);
    // Setting the option trims the text already in the control, spaces and tabs alike. This does
    // not count as an edit by the user, so the modified flag stays false.
    m.SetOptions([] {
        TVelaMemoOptions o = vmDefaultOptions;
        o.Include(vmoDiscardTrailingSpaces);
        return o;
    }());
    EXPECT_EQ(m.Text(), u"a\r\nb");
    EXPECT_FALSE(m.Modified());
}

TEST(ControlCollapse, StaticBlocks) {
    TVelaMemo m;
    m.SetWordWrap(false);
    m.SetText(u"a\r\nb\r\nc\r\nd");
    m.MakeCollapsibleBlock(1, 2);
    // The result has one entry for each block found at that paragraph, true when collapsed. An
    // empty list, as after the removal below, means there is no block.
    EXPECT_EQ(m.GetBlocksStates(1), std::vector<bool>{false});
    EXPECT_TRUE(m.CollapseBlock(1, 1));
    EXPECT_EQ(m.GetBlocksStates(1), std::vector<bool>{true});
    m.CheckIntegrity();
    m.ExpandAll(true, true, true);
    EXPECT_EQ(m.GetBlocksStates(1), std::vector<bool>{false});
    m.CollapseAll(true, true, false);
    EXPECT_EQ(m.GetBlocksStates(1), std::vector<bool>{true});
    m.RemoveCollapsibleBlock(1);
    EXPECT_TRUE(m.GetBlocksStates(1).empty());
    m.CheckIntegrity();
}

// CollapseSel and ExpandSel fold the innermost static block around the caret, from its first paragraph or
// from inside it; nested blocks a (1..4) and b (2..3) in six paragraphs.
TEST(ControlCollapse, SelFoldsTheBlockAroundTheCaret) {
    struct Case {
        int32_t caretPar;
        int32_t collapsedLines; // visible lines after CollapseSel
    } cases[] = {
        {0, 6}, // outside every block: nothing to fold
        {1, 3}, // first paragraph of a: 2..4 go
        {2, 5}, // first paragraph of b: 3 goes
        {3, 5}, // inside b
        {4, 3}, // inside a, after b
        {5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caretPar);
        TVelaMemo m;
        m.SetWordWrap(false);
        m.SetText(u"p0\r\np1\r\np2\r\np3\r\np4\r\np5");
        m.MakeCollapsibleBlock(1, 4);
        m.MakeCollapsibleBlock(2, 3);
        m.SetSelStart(m.IParList()->Par(c.caretPar)->StartOffset + 1);
        m.CollapseSel();
        EXPECT_EQ(m.IParList()->fVisibleLineCount, c.collapsedLines);
        m.CheckIntegrity();
        // The caret is placed again because the fold may have hidden its paragraph, as happens for
        // 3 and 4. Expanding must show all six lines in each row, also where nothing was folded.
        m.SetSelStart(m.IParList()->Par(c.caretPar)->StartOffset + 1);
        m.ExpandSel();
        EXPECT_EQ(m.IParList()->fVisibleLineCount, 6);
        m.CheckIntegrity();
    }
}

TEST(ControlSelection, ColumnBlock) {
    TVelaMemo m;
    m.SetWordWrap(false);
    m.SetText(u"abcdef\r\nxy\r\n123456");
    m.SelectBlock(1, 0, 4, 2);
    EXPECT_TRUE(m.ColumnBlockSelection());
    EXPECT_EQ(m.SelText(), u"bcd\r\ny\r\n234\r\n");
    const tk::TRect r = m.ColumnBlockXY();
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Bottom, 2);
    m.ClearSelection();
    EXPECT_EQ(m.Text(), u"aef\r\nx\r\n156");
    m.CheckIntegrity();
    // With word wrap on, the same kind of call must not produce a column block.
    m.SetWordWrap(true);
    m.SelectBlock(0, 0, 1, 1);
    EXPECT_FALSE(m.ColumnBlockSelection());
}

TEST(ControlSelection, SelColKeepsVirtualColumns) {
    TVelaMemo m;
    m.SetWordWrap(false);
    TVelaMemoOptions o = vmDefaultOptions;
    o.Include(vmoKeepColumnPos);
    m.SetOptions(o);
    m.SetText(u"abcde");
    m.SetSelCol(20);
    // The text ends at column 5, so the caret offset stays there and the remaining 15 columns are
    // kept apart as spaces in ExtraCols. Nothing enters the text until something is inserted.
    EXPECT_EQ(m.SelStart(), 5);
    EXPECT_EQ(m.ExtraCols(), UnicodeString(15, u' '));
    EXPECT_EQ(m.SelCol(), 20);
    m.SetSelText(u"x"); // the virtual columns become real spaces
    EXPECT_EQ(m.Text(), u"abcde" + UnicodeString(15, u' ') + u"x");
}

} // namespace
} // namespace vela::test
