// The mouse on the headless backend: presses, moves and releases at pixels taken from the fixed
// metrics (8-pixel characters, 4 for "i l . , ' :", 16-pixel lines, an 8-pixel left margin), the
// selection, caret and cursor they leave, drag and drop, automatic scrolling by timers, context
// clicks, the wheel and the internal popup.
//
// A state is written as its text with '|' for the caret and '[' ']' around the selection; "\n" stands
// for a paragraph break.
#include "BareWindow.h"

#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/controls/WindowHost.h"

#include <sstream>

namespace vela::test {
namespace {

using tk::TShiftState;

// 18 lines of 35 characters fit in the text width.
struct TMoused : TBareWindow {
    // The control starts focused and with a scroll time of 0, and the wheel tests compare the
    // first visible line straight after the event.
    TMoused() {
        memo->SetScrollTime(0);
        tk::headless::Focus(memo);
    }
};

// The left edge of column col, and a point one pixel into that column on display line line.
int X(int col) {
    // The text begins after the 8-pixel margin, so X(3) is 8 + 24 + 1 = 33. This holds only while
    // the characters before the column are 8 pixels wide; a line with an "i" or "l" needs its own
    // pixels. One pixel in is left of the character's middle, so a click there lands before it.
    return 8 + 8 * col + 1;
}
// Five pixels down stays inside a 16-pixel line: Y(1) is 21, within 16 to 31. Lines count from the
// top of the view, not of the text.
int Y(int line) {
    return 16 * line + 5;
}

// The caret is read apart from the selection's two ends, so the result also tells which end it
// stands at: "|[ten]" has it at the start, "[ten|]" at the stop.
std::u16string Show(TVelaMemo& m) {
    const std::u16string text = m.Text();
    const int32_t caret = m.CurrentPosNav()->Pos();
    const bool sel = m.SelLength() != 0;
    const int32_t a = m.SelStartNav()->Pos(), b = m.SelStopNav()->Pos();
    std::u16string out;
    // The loop runs one position past the last character so that a caret or bracket at the end of
    // the text is still written. At one position the order is caret, "]", "[", which fixes how
    // expected strings must be spelled.
    for (int32_t i = 0; i <= static_cast<int32_t>(text.size()); ++i) {
        if (i == caret) out += u'|';
        if (sel && i == b) out += u']';
        if (sel && i == a) out += u'[';
        if (i == static_cast<int32_t>(text.size())) break;
        const char16_t c = text[static_cast<size_t>(i)];
        // A break takes two positions but shows as one character: the "\r" writes the "\n" and the
        // "\n" after it is skipped. The markers are written before the skip, so a caret between
        // the two would still show.
        if (c == u'\n' && i > 0 && text[static_cast<size_t>(i) - 1] == u'\r') continue;
        out += c == u'\r' ? u'\n' : c;
    }
    return out;
}

// Reads letter and hyphen pairs from the front and stops at the first letter with no hyphen after
// it. "S-C-D" gives Shift and Ctrl, while "DD" gives nothing because its second character is no
// hyphen.
TShiftState Mods(const std::string& tok) {
    TShiftState s;
    for (size_t i = 0; i + 1 < tok.size() && tok[i + 1] == '-'; i += 2) {
        if (tok[i] == 'S') s.Include(tk::ssShift);
        if (tok[i] == 'A') s.Include(tk::ssAlt);
        if (tok[i] == 'C') s.Include(tk::ssCtrl);
    }
    return s;
}

// Runs a mouse sequence: "D c,l" press, "M c,l" move (with the button held when pressed), "U c,l"
// release, "R c,l" a right click, "DD c,l" the second press of a double click; c and l are a column
// and a display line (pixels X(c), Y(l)), or "px" pixels when followed by 'p' ("M -10p,3").
// Modifiers go before the letter: "S-D 3,0", "A-D 1,0", "C-U 4,0".
void Mouse(TVelaMemo& m, const std::string& seq) {
    std::istringstream in(seq);
    std::string tok, where;
    // The button state lasts for one call only. A move in a later call is sent without ssLeft, so
    // tests that continue a press across calls, such as the scrolling ones, send the move
    // themselves with ssLeft set.
    bool held = false;
    while (in >> tok >> where) {
        const TShiftState shift = Mods(tok);
        // The operation is what follows the last hyphen of the token, "U" in "C-U". A minus sign
        // of a coordinate is in the other word and cannot disturb this. An operation that matches
        // no branch below sends no event.
        const std::string op = tok.substr(tok.rfind('-') == std::string::npos ? 0 : tok.rfind('-') + 1);
        const size_t comma = where.find(',');
        // A trailing "p" takes the number as raw pixels, which is how a sequence reaches the
        // margin or leaves the control: "2p,1" is x 2 and y 21, and "1,-20p" is x 17 and y -20.
        auto coord = [](const std::string& s, int (*f)(int)) {
            return s.back() == 'p' ? std::stoi(s.substr(0, s.size() - 1)) : f(std::stoi(s));
        };
        const int x = coord(where.substr(0, comma), X), y = coord(where.substr(comma + 1), Y);
        TShiftState moving = shift;
        if (held) moving.Include(tk::ssLeft);
        if (op == "D") {
            tk::headless::MouseDown(&m, tk::mbLeft, x, y, shift);
            held = true;
        } else if (op == "DD") {
            // Only the second press is sent, without the first press and release that come before
            // it with a real mouse.
            tk::headless::DoubleClickDown(&m, x, y, shift);
            held = true;
        } else if (op == "M") {
            tk::headless::MouseMove(&m, x, y, moving);
        } else if (op == "U") {
            tk::headless::MouseUp(&m, tk::mbLeft, x, y, shift);
            held = false;
        } else if (op == "R") {
            tk::headless::MouseDown(&m, tk::mbRight, x, y, shift);
            tk::headless::MouseUp(&m, tk::mbRight, x, y, shift);
        }
    }
    // The modifier state belongs to the toolkit and not to the control, so it is emptied here; a
    // Ctrl or Shift of this sequence must not count in the next call or the next test.
    tk::SetInputModifiers(TShiftState());
}

// The text and the expected state write a paragraph break as "\n", and seq is in the notation of
// Mouse.
struct TSelCase {
    const char* name;
    std::u16string text;
    std::string seq;
    std::u16string expected;
};

// The anchor is where the first press fell, and the caret follows the pointer. After a double
// click the caret is before the word; a drag to the right moves it to the stop, and a drag to the
// left keeps the first word selected although the pointer has left it.
TEST(ControlMouse, PressesMovesAndReleasesSelect) {
    const TSelCase cases[] = {
        {"click", u"brave north", "D 3,0 U 3,0", u"bra|ve north"},
        {"click past the line end", u"ab\ncd", "D 9,0 U 9,0", u"ab|\ncd"},
        {"click below the text", u"ab\ncd", "D 1,6 U 1,6", u"ab\ncd|"},
        {"click above the text goes to the first line", u"ab\ncd", "D 1,-20p U 1,-20p", u"a|b\ncd"},
        {"drag forward", u"brave north", "D 1,0 M 3,0 M 7,0 U 7,0", u"b[rave n|]orth"},
        {"drag backward over lines", u"ab\ncdef", "D 3,1 M 1,0 U 1,0", u"a|[b\ncde]f"},
        {"drag below the text", u"ab\ncd", "D 1,0 M 1,9 U 1,9", u"a[b\ncd|]"},
        {"shift click extends from the anchor", u"brave north", "D 2,0 U 2,0 S-D 6,0 S-U 6,0",
         u"br[ave |]north"},
        {"shift click back past the anchor", u"brave north", "D 6,0 U 6,0 S-D 6,0 S-U 6,0 S-D 2,0 S-U 2,0",
         u"br|[ave ]north"},
        {"double click selects a word", u"one ten three", "DD 5,0 U 5,0", u"one |[ten] three"},
        {"double click and drag right goes word by word", u"one ten three four", "DD 5,0 M 10,0 U 10,0",
         u"one [ten three|] four"},
        {"double click and drag left", u"one ten three four", "DD 10,0 M 1,0 U 1,0",
         u"|[one ten three] four"},
    };
    // A new window for each case keeps the anchor and caret of one sequence from being the
    // starting point of the next.
    for (const TSelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMoused w;
        w.memo->SetText(Breaks(c.text));
        Mouse(*w.memo, c.seq);
        EXPECT_EQ(Show(*w.memo), c.expected);
        EXPECT_FALSE(w.memo->MouseIsDown());
        w.memo->CheckIntegrity();
    }
}

TEST(ControlMouse, SelectWordsWidensToWordBounds) {
    struct Case {
        const char* name;
        uint32_t options;
        std::u16string text;
        // The sign of the length places the caret: 5 and 1 select "e" with the caret at its start,
        // 6 and -1 select the same "e" with the caret at its stop. With extendStop false only the
        // start moves, from 5 to 4, and the stop stays at 6.
        int32_t caret, length; // SelStart and SelLength before
        bool extendStop;
        std::u16string expected;
    } cases[] = {
        {"both ends", 0, u"one ten three", 5, 1, true, u"one |[ten] three"},
        {"the start only", 0, u"one ten three", 5, 1, false, u"one |[te]n three"},
        {"caret at the stop stays there", 0, u"one ten three", 6, -1, true, u"one [ten|] three"},
        {"large words take the delimiters after them", Opt(vmoLargeWordSelect), u"one ten  three", 5, 1, true,
         u"one |[ten  ]three"},
        {"not past the paragraph end", Opt(vmoLargeWordSelect), u"one ten \r\nx", 5, 1, true,
         u"one |[ten ]\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMoused w;
        w.memo->SetOptionBits(w.memo->OptionBits() | c.options);
        w.memo->SetText(c.text);
        w.memo->SetSelStart(c.caret);
        w.memo->SetSelLength(c.length);
        w.memo->SelectWords(c.extendStop);
        EXPECT_EQ(Show(*w.memo), c.expected);
    }
}

// A drag repaints only the lines whose selection changed; what is on the window must still be what a
// whole repaint draws.
TEST(ControlMouse, DragRepaintsEveryLineWhoseSelectionChanged) {
    TMoused w;
    TVelaMemo& m = *w.memo;
    m.SetHideSelection(false);
    m.SetText(Breaks(u"first line\nsecond one\nthird one\nfourth one\nfifth one"));
    // The first paint must be done before the steps, or the first step would be drawn as part of a
    // whole repaint and prove nothing.
    tk::headless::RunPaints();
    auto pixels = [&] {
        std::vector<tk::COLORREF> px;
        tk::THeadlessWindow* win = tk::headless::WindowOf(&m);
        // The sampled area is 96 lines of 120 pixels: the five text lines and the empty one below
        // them.
        for (int y = 0; y < 16 * 6; ++y)
            for (int x = 0; x < 120; ++x) px.push_back(win->Pixel(x, y));
        return px;
    };
    // Each step is painted before the next, so every step's own repaint is checked.
    const std::vector<std::string> steps = {"D 3,1",   "M 5,3",   "M 2,4",   "M 1,2", "M 6,0",
                                            "M 4,1",   "M 8,1",   "M 2,3",   "U 2,3", "S-D 1,0",
                                            "S-U 1,0", "S-D 4,4", "S-U 4,4", "D 2,2", "U 2,2"};
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        Mouse(m, step);
        tk::headless::RunPaints();
        const auto drawn = pixels();
        // The first picture comes from the step's own repaint, the second from a repaint of
        // everything. They differ if a line whose selection changed was left out. The window is
        // then fully drawn, so a stale line cannot carry over into the next step.
        m.Invalidate();
        tk::headless::RunPaints();
        EXPECT_TRUE(drawn == pixels());
    }
}

// "illicit": i l l i c i t measure 4 4 4 4 8 4 8, so 'c' covers 16..24 from the margin.
TEST(ControlMouse, ClicksFollowCharacterWidths) {
    TMoused w;
    w.memo->SetText(u"illicit");
    // The middle of a character decides. "c" starts at 16 and its middle is 20, so 21 goes after
    // it, to position 5, and 19 goes before it, to 4. Exactly on the middle counts as after: 6 is
    // the middle of the first "l", from 4 to 8, and gives 2.
    tk::headless::Click(w.memo, 8 + 21, Y(0));
    EXPECT_EQ(w.memo->SelStart(), 5);
    tk::headless::Click(w.memo, 8 + 19, Y(0));
    EXPECT_EQ(w.memo->SelStart(), 4);
    tk::headless::Click(w.memo, 8 + 6, Y(0));
    EXPECT_EQ(w.memo->SelStart(), 2);
}

// Clicks on wrapped, centred and justified lines land where the painter draws the characters.
TEST(ControlMouse, ClicksOnWrappedCentredAndJustifiedLines) {
    // Seven five-character words fill the 284-pixel text width: the eighth starts line 1.
    const std::u16string words = u"aaaa bbbb cccc dddd eeee ffff gggg hhhh kkkk";
    // Positions count through the whole text, so the second display line starts at 35 and ends at
    // 44. In the unjustified case 173 is 5 pixels into the first "e" at 168, past its middle,
    // hence 21 and not 20.
    struct Case {
        const char* name;
        TAlignment align;
        bool justified;
        int x, line;
        int32_t pos;
    } cases[] = {
        {"start of the wrapped line", taLeftJustify, false, X(0), 1, 35},
        {"inside the wrapped line", taLeftJustify, false, X(2), 1, 37},
        {"past the wrapped line's end", taLeftJustify, false, X(20), 1, 44},
        // "hhhh kkkk" is 72 pixels wide: centred it starts at 8 + (284 - 72) / 2 = 114.
        {"centred line", taCenter, false, 114 + 8 + 1, 1, 36},
        {"left of a centred line", taCenter, false, 20, 1, 35},
        // "eeee" starts at 168 unjustified; the six spaces before the line's end share 12 pixels,
        // 2 each, so it starts at 176 and 173 still lies in the widened space before it.
        {"unjustified line", taLeftJustify, false, 173, 0, 21},
        {"justified line", taLeftJustify, true, 173, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMoused w;
        w.memo->SetWordWrap(true);
        w.memo->SetAlignment(c.align);
        w.memo->SetJustified(c.justified);
        w.memo->SetText(words);
        tk::headless::Click(w.memo, c.x, Y(c.line));
        EXPECT_EQ(w.memo->SelStart(), c.pos);
    }
}

TEST(ControlMouse, ClicksPastTheLineEndKeepVirtualColumns) {
    // The text has "ab" at 0 to 2 and "cde" at 4 to 7. A click at column 5 of the first line puts
    // the caret at 2, and with the option the missing 5 - 2 = 3 columns are kept in ExtraCols. A
    // click below the last line keeps none.
    struct Case {
        const char* name;
        uint32_t options;
        int col, line;
        int32_t pos;
        size_t extra;
    } cases[] = {
        {"plain", 0, 5, 0, 2, 0},
        {"keeping the column", Opt(vmoKeepColumnPos), 5, 0, 2, 3},
        {"on the last line", Opt(vmoKeepColumnPos), 6, 1, 7, 3},
        {"below the text", Opt(vmoKeepColumnPos), 6, 5, 7, 0},
        {"inside the line", Opt(vmoKeepColumnPos), 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMoused w;
        w.memo->SetOptionBits(w.memo->OptionBits() | c.options);
        w.memo->SetText(u"ab\r\ncde");
        tk::headless::Click(w.memo, X(c.col), Y(c.line));
        EXPECT_EQ(w.memo->SelStart(), c.pos);
        EXPECT_EQ(w.memo->ExtraCols().size(), c.extra);
    }
}

TEST(ControlMouse, LeftMarginSelectsWholeLines) {
    TMoused w;
    w.memo->SetText(Breaks(u"one\ntwo\nthree\nfour"));
    // Two pixels from the left is inside the 8-pixel margin. The cursor has to change on the move
    // alone, before a button is pressed.
    tk::headless::MouseMove(w.memo, 2, Y(1));
    const tk::HCURSOR arrow = tk::headless::Host().Cursor();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->ResourceName, u"VMRIGHTARROW");
    // A line is taken with its break and the caret stays at its start. Dragging down to further
    // lines puts the caret at the stop instead, as the next sequence shows.
    Mouse(*w.memo, "D 2p,1 U 2p,1");
    EXPECT_EQ(Show(*w.memo), u"one\n|[two\n]three\nfour");
    Mouse(*w.memo, "D 2p,1 M 2p,2 U 2p,2");
    EXPECT_EQ(Show(*w.memo), u"one\n[two\nthree\n|]four");
    // Down and back up past the anchor: the anchored line stays selected, the lower ones go.
    Mouse(*w.memo, "D 2p,2 M 2p,3 M 2p,0 U 2p,0");
    EXPECT_EQ(Show(*w.memo), u"|[one\ntwo\nthree\n]four");
    // The last line has no break to take.
    Mouse(*w.memo, "D 2p,3 U 2p,3");
    EXPECT_EQ(Show(*w.memo), u"one\ntwo\nthree\n|[four]");
    // Leaving the margin gives the control's cursor back.
    tk::headless::MouseMove(w.memo, X(1), Y(0));
    EXPECT_EQ(w.memo->Cursor(), tk::crIBeam);
    EXPECT_EQ(tk::headless::Host().Cursor(), tk::Screen().Cursors(tk::crIBeam));
}

TEST(ControlMouse, NoLineSelectionOptionKeepsMarginClicksAsText) {
    TMoused w;
    w.memo->SetOptionBits(w.memo->OptionBits() | Opt(vmoNoLineSelection));
    w.memo->SetText(Breaks(u"one\ntwo"));
    // The margin click is treated as a click on the text of that line, so the caret goes to its
    // first column and nothing is selected.
    Mouse(*w.memo, "M 2p,1 D 2p,1 U 2p,1");
    EXPECT_EQ(Show(*w.memo), u"one\n|two");
}

TEST(ControlMouse, AltDragMakesAColumnBlock) {
    TMoused w;
    w.memo->SetOptionBits(w.memo->OptionBits() | Opt(vmoBlockSelection));
    w.memo->SetText(Breaks(u"abcd\nefgh\nopqr"));
    Mouse(*w.memo, "A-D 1,0 A-M 3,2 A-U 3,2");
    ASSERT_TRUE(w.memo->ColumnBlockSelection());
    const tk::TRect r = w.memo->ColumnBlockXY();
    EXPECT_EQ(r, (tk::TRect{1, 0, 3, 2}));
    EXPECT_EQ(w.memo->SelText(), u"bc\r\nfg\r\npq\r\n");
    // Past a line's end the block goes on in virtual columns.
    Mouse(*w.memo, "A-D 1,0 A-M 6,1 A-U 6,1");
    EXPECT_EQ(w.memo->ColumnBlockXY(), (tk::TRect{1, 0, 6, 1}));
    EXPECT_EQ(w.memo->ExtraCols().size(), 2u);
    // Without the option Alt changes nothing.
    TMoused plain;
    plain.memo->SetText(Breaks(u"abcd\nefgh"));
    Mouse(*plain.memo, "A-D 1,0 A-M 3,1 A-U 3,1");
    EXPECT_FALSE(plain.memo->ColumnBlockSelection());
    EXPECT_EQ(Show(*plain.memo), u"a[bcd\nefg|]h");
}

// ---- drag and drop ----

struct TDropCase {
    const char* name;
    std::string seq; // after "brave" has been selected and the pointer brought over it
    std::u16string expected;
    // True for the cases that change the text, which must come back with one undo and go again
    // with one redo.
    bool undoable;
};

// The drop point is given in the text before the move. Dropping at 8 first takes the five
// characters of "brave" away in front of it, so the word lands at 3, after " no". With Ctrl at the
// release nothing is taken away and the point stays as it is.
TEST(ControlMouse, DraggingTheSelectionMovesOrCopiesIt) {
    const TDropCase cases[] = {
        {"move to the end", "D 2,0 M 8,0 M 11,0 U 11,0", u" north[brave|]", true},
        {"copy with Ctrl", "D 2,0 M 8,0 C-U 11,0", u"brave north[brave|]", true},
        {"move into the middle", "D 2,0 M 8,0 U 8,0", u" no[brave|]rth", true},
        {"release inside the selection moves the caret", "D 2,0 M 4,0 U 4,0", u"brav|e north", false},
        {"release outside the control", "D 2,0 M -60p,0 U -60p,0", u"|[brave] north", false},
        {"escape gives the drag up", "D 2,0 M 8,0", u"brave no|rth", false},
    };
    for (const TDropCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMoused w;
        TVelaMemo& m = *w.memo;
        m.SetText(u"brave north");
        // Clearing after SetText leaves the drop as the only thing the undo below can take back.
        m.ClearUndo();
        m.SetSelStart(0);
        m.SetSelLength(5);
        tk::headless::MouseMove(&m, X(2), Y(0));
        EXPECT_EQ(m.Cursor(), tk::crArrow) << "the pointer over a selection that can be dragged";
        Mouse(m, c.seq);
        // The case is found by its name, so it must go on starting with "escape". Its sequence has
        // no release, and without this branch the drag would still be running at the checks below.
        if (std::string(c.name).starts_with("escape")) {
            EXPECT_TRUE(m.DraggingSelection());
            tk::headless::PressKey(&m, tk::VK_ESCAPE);
            EXPECT_FALSE(m.DraggingSelection());
            EXPECT_EQ(tk::Screen().Cursor(), tk::crDefault);
            // The button is still down after Escape. The release that follows must not drop the
            // text.
            Mouse(m, "U 8,0");
        }
        EXPECT_FALSE(m.DraggingSelection());
        EXPECT_EQ(Show(m), c.expected);
        EXPECT_EQ(tk::Screen().Cursor(), tk::crDefault);
        m.CheckIntegrity();
        if (c.undoable) {
            const std::u16string after = m.Text();
            m.Undo();
            EXPECT_EQ(m.Text(), u"brave north") << "one undo step takes the drop back";
            m.Redo();
            EXPECT_EQ(m.Text(), after);
        }
    }
}

TEST(ControlMouse, DragCursorsFollowCtrlAndThePointer) {
    TMoused w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"brave north");
    m.SetSelStart(0);
    m.SetSelLength(5);
    Mouse(m, "M 2,0 D 2,0 M 8,0");
    ASSERT_TRUE(m.DraggingSelection());
    EXPECT_EQ(tk::Screen().Cursor(), tk::crDrag);
    // A real Ctrl press changes the key state and sends a key event, so the test does both, and
    // undoes both below.
    tk::SetInputKeyState(tk::VK_CONTROL, true);
    tk::headless::KeyDown(&m, tk::VK_CONTROL, TShiftState{tk::ssCtrl});
    EXPECT_EQ(tk::Screen().Cursor(), TVelaMemo::DragCopyCursorId());
    EXPECT_EQ(tk::Screen().Cursors(TVelaMemo::DragCopyCursorId())->ResourceName, u"VMEMODRAGCOPY");
    tk::headless::KeyUp(&m, tk::VK_CONTROL);
    tk::SetInputKeyState(tk::VK_CONTROL, false);
    tk::headless::PressKey(&m, 'X', {}, u'x');
    tk::headless::PressKey(&m, tk::VK_DELETE);
    EXPECT_EQ(m.Text(), u"brave north") << "keys are ignored while dragging";
    EXPECT_EQ(tk::Screen().Cursor(), tk::crDrag);
    // Far outside the control (no automatic scrolling while dragging there) no drop is possible.
    tk::TShiftState held{tk::ssLeft};
    // The moves are sent directly, with ssLeft set, because Mouse would start a new call with the
    // button up.
    tk::headless::MouseMove(&m, -60, Y(0), held);
    EXPECT_EQ(tk::Screen().Cursor(), tk::crNoDrop);
    EXPECT_EQ(tk::headless::Host().TextDrags(), std::vector<std::u16string>{u"brave"})
        << "other programs are offered the text";
    tk::headless::MouseMove(&m, X(8), Y(0), held);
    EXPECT_EQ(tk::Screen().Cursor(), tk::crDrag);
    EXPECT_EQ(m.CurrentPosNav()->Pos(), 8) << "the caret follows the pointer while dragging";
    // The word lands at 3 to 8 and the pointer is at column 8, one pixel past the selection. Over
    // the selection itself the cursor would be the arrow for dragging.
    Mouse(m, "U 8,0");
    EXPECT_EQ(tk::Screen().Cursor(), tk::crDefault);
    EXPECT_EQ(m.Cursor(), tk::crIBeam) << "the pointer rests just after the dropped text";
}

// When no drag can start, the press inside the selection is an ordinary one: it drops the old
// selection and sets a new anchor at 2, and the move to 8 selects from there.
TEST(ControlMouse, NoDragFromReadOnlyOrUnderNoDragnDrop) {
    for (int variant = 0; variant < 2; ++variant) {
        TMoused w;
        TVelaMemo& m = *w.memo;
        m.SetText(u"brave north");
        if (variant == 0)
            m.SetReadOnly(true);
        else
            m.SetOptionBits(m.OptionBits() | Opt(vmoNoDragnDrop));
        m.SetSelStart(0);
        m.SetSelLength(5);
        Mouse(m, "M 2,0 D 2,0 M 8,0 U 8,0");
        EXPECT_EQ(m.Text(), u"brave north");
        EXPECT_EQ(Show(m), u"br[ave no|]rth");
    }
}

TEST(ControlMouse, TextFromAnotherProgramIsDroppedAtThePoint) {
    TMoused w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"brave north");
    m.ClearUndo();
    // One record serves both questions. With Drop false the control only answers whether it would
    // take text at this point, 1 for yes; with Drop true it inserts the text and selects it.
    tk::TDropText t{u"new ", tk::TPoint(X(6), Y(0)), false};
    EXPECT_EQ(m.Perform(tk::CM_DROPTEXT, 0, reinterpret_cast<tk::LPARAM>(&t)), 1);
    EXPECT_EQ(m.Text(), u"brave north") << "asking drops nothing";
    t.Drop = true;
    EXPECT_EQ(m.Perform(tk::CM_DROPTEXT, 0, reinterpret_cast<tk::LPARAM>(&t)), 1);
    EXPECT_EQ(Show(m), u"brave [new |]north");
    m.Undo();
    EXPECT_EQ(m.Text(), u"brave north");
    m.SetReadOnly(true);
    // Drop is still true here, so this is a real drop being refused and not just a question
    // answered with 0.
    EXPECT_EQ(m.Perform(tk::CM_DROPTEXT, 0, reinterpret_cast<tk::LPARAM>(&t)), 0);
    EXPECT_EQ(m.Text(), u"brave north");
}

// ---- automatic scrolling ----

TEST(ControlMouse, HoldingAboveTheControlScrollsUpByTimer) {
    TMoused w;
    TVelaMemo& m = *w.memo;
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"abcd\r\n";
    m.SetText(text);
    m.SetFirstVisibleLine(10);
    ASSERT_EQ(m.FirstVisibleLine(), 10);
    Mouse(m, "D 2,2");
    tk::headless::MouseMove(&m, X(2), -10, TShiftState{tk::ssLeft});
    // 10 pixels above: rate 3, a step every 200 milliseconds.
    EXPECT_EQ(m.MouseScroll(), TVelaMemo::msUp);
    EXPECT_EQ(m.ScrollRate(), 3);
    // The upper bound is the full step of 200 milliseconds. The lower one leaves room for the time
    // that passes between the move and this call.
    const uint32_t due = tk::Application().NextTimerDue();
    EXPECT_GT(due, 100u);
    EXPECT_LE(due, 200u);
    ASSERT_TRUE(PumpUntil([&] { return m.FirstVisibleLine() <= 8; }, 3000));
    EXPECT_EQ(m.CurrentPosNav()->VisibleLineNumber(), m.FirstVisibleLine() - 1)
        << "the selection follows to the line above the view";
    // Back inside, the scrolling stops.
    tk::headless::MouseMove(&m, X(2), Y(3), TShiftState{tk::ssLeft});
    EXPECT_EQ(m.MouseScroll(), TVelaMemo::msNoScroll);
    const int32_t top = m.FirstVisibleLine();
    // 450 milliseconds would hold two steps of 200, so a timer left running would move the first
    // line.
    PumpUntil([] { return false; }, 450);
    EXPECT_EQ(m.FirstVisibleLine(), top);
    Mouse(m, "U 2,3");
    // The release at column 2 of the view's fourth line gives the selection's start. With a first
    // line of 8 that is (8 + 3) * 6 + 2 = 68, before the anchor at 74, which is therefore the
    // stop.
    EXPECT_EQ(m.SelStartNav()->Pos(), (top + 3) * 6 + 2);
    EXPECT_EQ(m.SelStopNav()->Pos(), 12 * 6 + 2);
}

TEST(ControlMouse, ScrollDirectionAndRate) {
    // Three pixels above is still too near to scroll. At -12, -30 the pointer is out to the left
    // and above, and a single direction is reported, up. Up is also reported when the view already
    // stands at the first line.
    struct Case {
        int x, y;
        TVelaMemo::TMouseScrollType dir;
        int32_t rate;
    } cases[] = {
        {X(2), -10, TVelaMemo::msUp, 3},    {X(2), -3, TVelaMemo::msNoScroll, 0},
        {X(2), 230, TVelaMemo::msDown, 10}, {-12, Y(2), TVelaMemo::msLeft, 4},
        {312, Y(2), TVelaMemo::msRight, 4}, {-12, -30, TVelaMemo::msUp, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        TMoused w;
        std::u16string text;
        for (int i = 0; i < 40; ++i) text += u"abcd\r\n";
        w.memo->SetText(text);
        Mouse(*w.memo, "D 2,2");
        tk::headless::MouseMove(w.memo, c.x, c.y, TShiftState{tk::ssLeft});
        EXPECT_EQ(w.memo->MouseScroll(), c.dir);
        EXPECT_EQ(w.memo->ScrollRate(), c.rate);
        Mouse(*w.memo, "U 2,2");
        EXPECT_EQ(w.memo->MouseScroll(), TVelaMemo::msNoScroll);
    }
}

// ---- context clicks, cursors and the popup ----

TEST(ControlMouse, ContextClicksReportTheAttribute) {
    TMoused w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"see the cord here");
    // The attribute covers "cord", positions 8 to 12, with context 7 and its own cursor; the
    // handler below receives these same three numbers.
    m.SetDynStyle(8, 12, 0, false, 7, tk::crHandPoint, tk::clNone, tk::clBlue, false);
    TRecorder rec;
    m.NotifyList().push_back(&rec);
    std::vector<std::string> seen;
    bool clear = false;
    // The handler captures clear by reference, so setting it later makes the same handler turn the
    // context click down.
    m.OnContext = [&](tk::TObject*, int32_t ctx, int32_t a, int32_t b) {
        seen.push_back(std::to_string(ctx) + ":" + std::to_string(a) + "-" + std::to_string(b));
        if (clear) m.LastContext = 0;
    };
    tk::headless::MouseMove(&m, X(9), Y(0));
    EXPECT_EQ(m.Cursor(), tk::crHandPoint);
    Mouse(m, "D 9,0 U 9,0");
    EXPECT_EQ(m.LastContext, 7);
    EXPECT_EQ(seen, std::vector<std::string>{"7:8-12"});
    EXPECT_NE(std::find(rec.log.begin(), rec.log.end(), "vme:context"), rec.log.end());
    // Off the attribute the control's cursor comes back.
    tk::headless::MouseMove(&m, X(2), Y(0));
    EXPECT_EQ(m.Cursor(), tk::crIBeam);
    // A right click reports vmeRightContext and opens the internal popup...
    tk::headless::Host().ClearPopups();
    Mouse(m, "R 10,0");
    EXPECT_NE(std::find(rec.log.begin(), rec.log.end(), "vme:rcontext"), rec.log.end());
    EXPECT_EQ(tk::headless::Host().Popups().size(), 1u);
    // ...unless the handler clears LastContext.
    clear = true;
    tk::headless::Host().ClearPopups();
    Mouse(m, "R 10,0");
    EXPECT_TRUE(tk::headless::Host().Popups().empty());
    // A drag that ends elsewhere is no context click.
    seen.clear();
    clear = false;
    // The press is on the attribute, but the release at column 14 is not.
    Mouse(m, "D 9,0 M 14,0 U 14,0");
    EXPECT_TRUE(seen.empty());
    // The list holds a plain pointer to rec, which is declared after the window and so destroyed
    // before it. The pointer has to go while rec still exists.
    m.NotifyList().clear();
}

TEST(ControlMouse, InternalPopupItemsAndActions) {
    TMoused w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"hello world");
    m.ClearUndo();
    int raised = 0;
    m.OnInternalPopup = [&](tk::TObject* s) {
        EXPECT_EQ(s, m.InternalPopup());
        ++raised;
    };
    // The clipboard outlives a single control. Text left in it by another test would enable Paste
    // in the first check.
    tk::Clipboard().Clear();
    tk::headless::Host().ClearPopups();
    Mouse(m, "R 2,0");
    ASSERT_EQ(tk::headless::Host().Popups().size(), 1u);
    tk::TMenuItem* items = m.InternalPopup()->Items();
    ASSERT_EQ(items->Count(), 8);
    const char16_t* captions[] = {u"&Undo", u"&Redo",  u"-", u"Cu&t",
                                  u"&Copy", u"&Paste", u"-", u"&Select all"};
    const intptr_t tags[] = {100, 101, 0, 102, 103, 104, 0, 105};
    // With no undo step, no selection and an empty clipboard only Select all can be chosen. The
    // separators count as enabled, with tag 0.
    const bool enabled[] = {false, false, true, false, false, false, true, true};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items->Items(i)->Caption(), captions[i]);
        EXPECT_EQ(items->Items(i)->Tag(), tags[i]);
        EXPECT_EQ(items->Items(i)->Enabled(), enabled[i]) << i;
    }
    EXPECT_EQ(raised, 1);
    tk::headless::Host().PickPopupItem(7);
    // The length is negative because the caret ends up after the last character, with the
    // selection of 11 lying before it.
    EXPECT_EQ(m.SelLength(), -11);
    // The right click falls inside the selection and leaves it standing, which is why Cut and Copy
    // are enabled and Cut then empties the text.
    Mouse(m, "R 2,0");
    EXPECT_TRUE(items->Items(3)->Enabled() && items->Items(4)->Enabled());
    tk::headless::Host().PickPopupItem(3);
    EXPECT_EQ(m.Text(), u"");
    Mouse(m, "R 2,0");
    EXPECT_TRUE(items->Items(0)->Enabled() && items->Items(5)->Enabled());
    tk::headless::Host().PickPopupItem(5);
    EXPECT_EQ(m.Text(), u"hello world");
    // An assigned menu or vmoNoDefaultPopup keeps the internal one away.
    tk::headless::Host().ClearPopups();
    m.SetOptionBits(m.OptionBits() | Opt(vmoNoDefaultPopup));
    Mouse(m, "R 2,0");
    EXPECT_TRUE(tk::headless::Host().Popups().empty());
}

TEST(ControlMouse, ApplicationKeyOpensTheInternalPopup) {
    TMoused w;
    w.memo->SetText(u"abc");
    tk::headless::Host().ClearPopups();
    tk::headless::PressKey(w.memo, tk::VK_APPS);
    ASSERT_EQ(tk::headless::Host().Popups().size(), 1u);
    EXPECT_EQ(tk::headless::Host().Popups()[0].Menu, w.memo->InternalPopup());
}

// ---- the wheel ----

TEST(ControlMouse, WheelScrollsByFactorOrSystemSetting) {
    struct Case {
        const char* name;
        int32_t factor;
        tk::UINT system;
        std::vector<int> deltas;
        int32_t top; // from line 10
    } cases[] = {
        {"factor 1, one notch up", 1, 3, {120}, 9},
        {"system setting of 3 lines", -1, 3, {120}, 7},
        {"two half notches make one line", 1, 3, {60, 60}, 9},
        {"one half notch does nothing yet", 1, 3, {60}, 10},
        {"down", 2, 3, {-120}, 12},
        {"a page setting scrolls the lines shown less two", -1, tk::WHEEL_PAGESCROLL, {-120}, 20},
        {"not above the first line", 10, 3, {240}, 0},
        {"factor 0 never scrolls", 0, 3, {120, 120}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMoused w;
        std::u16string text;
        for (int i = 0; i < 60; ++i) text += u"abcd\r\n";
        w.memo->SetText(text);
        w.memo->SetFirstVisibleLine(10);
        w.memo->SetMouseWheelFactor(c.factor);
        tk::headless::Host().SetWheelScrollLines(c.system);
        for (int d : c.deltas) tk::headless::Wheel(w.memo, d, X(1), Y(1));
        EXPECT_EQ(w.memo->FirstVisibleLine(), c.top);
        // The setting belongs to the host, which all windows share, so it goes back to 3 before
        // the next case or test.
        tk::headless::Host().SetWheelScrollLines(3);
    }
}

} // namespace
} // namespace vela::test
