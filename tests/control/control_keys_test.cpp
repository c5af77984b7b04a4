// Keyboard commands through the window procedure, as a platform delivers them (key-down, character,
// key-up): movement with virtual columns, selections, editing, column blocks, smart tabs and
// indentation, overwrite, hot keys and the view keys of a display-only control.
//
// A state is written as its text with markers: '|' the caret, '[' and ']' the selection ends, '_'
// (space) and '>' (tab) the virtual columns after the caret; "\n" stands for a paragraph break.
#include "BareWindow.h"
#include "MemoProbe.h"

#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/controls/Menus.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/controls/WindowHost.h"

#include <random>

namespace vela::test {
namespace {

// 8-pixel characters, 16-pixel lines, 13 lines.
struct TKeyed : TBareWindow {};

// Puts a state written with markers into the control.
void Load(TVelaMemo& m, const std::u16string& state) {
    // Markers are dropped while the text is gathered, so a marker's position is the length
    // collected before it: "a[bc]|d" gives the text "abcd" with a = 1, b = 3 and caret = 3. A
    // value of -1 means the marker did not occur.
    std::u16string text;
    int32_t caret = -1, a = -1, b = -1;
    // The three markers cannot be part of a loaded text. '_' and '>' have no special meaning here
    // and load as plain characters; virtual columns exist only in what Show writes, so a case has
    // to reach them through keys.
    for (char16_t c : Breaks(state)) {
        const int32_t here = static_cast<int32_t>(text.size());
        if (c == u'|')
            caret = here;
        else if (c == u'[')
            a = here;
        else if (c == u']')
            b = here;
        else
            text += c;
    }
    // The text goes in first, because the positions below refer to it.
    m.SetText(text);
    if (a >= 0 && b >= 0) {
        // The anchor is the selection end the caret is not on. SetSelStart takes the caret's end
        // and the length runs from there to the anchor, so it is negative when the caret is at the
        // right: "a[bc]|d" has anchor 1, start 3 and length -2. Shifted movement depends on this
        // direction.
        const int32_t anchor = caret == a ? b : a;
        m.SetSelStart(anchor == a ? b : a);
        m.SetSelLength(anchor - m.SelStart());
        // A caret on neither end, as in "a[bc]d|ef", is moved separately after the block is set.
        // The tables use such states with persistent blocks, where moving the caret leaves the
        // block in place.
        if (caret != a && caret != b) m.MoveCp(caret);
    } else {
        // Without a complete pair of brackets there is only a caret; a state with no '|' puts it
        // at 0.
        m.SetSelStart(std::max(caret, 0));
    }
}

// The control's state written with markers.
std::u16string Show(TVelaMemo& m) {
    const std::u16string text = m.Text();
    const int32_t caret = m.CurrentPosNav()->Pos();
    // A column block counts as a selection whatever SelLength reports, so its ends are marked too.
    const bool sel = m.SelLength() != 0 || m.ColumnBlockSelection();
    const int32_t a = m.SelStartNav()->Pos(), b = m.SelStopNav()->Pos();
    std::u16string out;
    // The loop runs one step past the last character so that markers at the text end are written;
    // the break below leaves before that index is read.
    for (int32_t i = 0; i <= static_cast<int32_t>(text.size()); ++i) {
        // The order is ']', then '|', then '['. A caret on a selection end therefore stands
        // outside the brackets, "[bc]|" or "|[bc]", and the expected strings have to be written
        // that way.
        if (sel && i == b) out += u']';
        if (i == caret) {
            out += u'|';
            // The virtual columns are not in the text. They follow the caret directly, one sign
            // for each entry of ExtraCols, so "ab|__" is a caret two spaces beyond the paragraph
            // end.
            for (char16_t c : m.ExtraCols()) out += c == u'\t' ? u'>' : u'_';
        }
        if (sel && i == a) out += u'[';
        if (i == static_cast<int32_t>(text.size())) break;
        const char16_t c = text[static_cast<size_t>(i)];
        // Of a CR LF pair only the line feed is written, as a single "\n". Markers for the
        // position of the CR have already been added above, so a caret at a paragraph end shows
        // before the break.
        if (c == u'\r' && i + 1 < static_cast<int32_t>(text.size()) &&
            text[static_cast<size_t>(i) + 1] == u'\n')
            continue;
        out += c == u'\r' ? u'\n' : c;
    }
    return out;
}

// The two halves of a key press. A zero vk suppresses the key-down and key-up messages and a zero
// ch the character message, so arrows send no character and a quoted space sends nothing else.
struct TKey {
    tk::WORD vk;
    char16_t ch;
};

// Sends one key as a platform does: key-down, its character, key-up, under the given modifiers.
void Send(TVelaMemo& m, TKey k, tk::TShiftState shift) {
    const bool alt = shift.Contains(tk::ssAlt);
    // The key messages carry no Shift or Ctrl state, so it is set apart from them and before the
    // first is sent. It is cleared after the last one, or the next key would still appear shifted.
    tk::SetInputModifiers(shift);
    // The low bits hold a repeat count of 1. With Alt the flag is added and the system variants of
    // the messages are sent, which is how Windows separates Alt combinations from ordinary typing.
    const tk::LPARAM data = 1 | (alt ? tk::KF_ALTDOWN_LPARAM : 0);
    tk::HWND w = m.Handle();
    if (k.vk) tk::SendMessage(w, alt ? tk::WM_SYSKEYDOWN : tk::WM_KEYDOWN, k.vk, data);
    if (k.ch) tk::SendMessage(w, alt ? tk::WM_SYSCHAR : tk::WM_CHAR, k.ch, data);
    // Key-up also sets bits 30 and 31: the key was down before and is now being released. The cast
    // comes before the shift so that 3 << 30 is not computed in a plain int.
    if (k.vk) tk::SendMessage(w, alt ? tk::WM_SYSKEYUP : tk::WM_KEYUP, k.vk, data | (tk::LPARAM(3) << 30));
    tk::SetInputModifiers(tk::TShiftState());
}

// Types a key sequence: names (Left, S-Right, C-A-S-Down, C-B, Enter, ...) separated by spaces, and
// quoted text typed character by character ("ab c").
void Keys(TVelaMemo& m, const std::string& seq) {
    // Back, Tab, Enter and Esc also produce a character, so Send delivers both messages for them
    // and the control must act on just one. A new key name has to be added here, because a name
    // that is not found is sent as its first letter.
    static const std::pair<const char*, TKey> named[] = {
        {"Left", {tk::VK_LEFT, 0}},     {"Right", {tk::VK_RIGHT, 0}}, {"Up", {tk::VK_UP, 0}},
        {"Down", {tk::VK_DOWN, 0}},     {"Home", {tk::VK_HOME, 0}},   {"End", {tk::VK_END, 0}},
        {"PgUp", {tk::VK_PRIOR, 0}},    {"PgDn", {tk::VK_NEXT, 0}},   {"Ins", {tk::VK_INSERT, 0}},
        {"Del", {tk::VK_DELETE, 0}},    {"Back", {tk::VK_BACK, 8}},   {"Tab", {tk::VK_TAB, 9}},
        {"Enter", {tk::VK_RETURN, 13}}, {"Esc", {tk::VK_ESCAPE, 27}}, {"Apps", {tk::VK_APPS, 0}},
    };
    size_t i = 0;
    while (i < seq.size()) {
        if (seq[i] == ' ') {
            ++i;
            continue;
        }
        if (seq[i] == '"') {
            // The closing quote must be present, as its position bounds the loop and sets where
            // parsing resumes. There is no escape, so a quote itself cannot be typed.
            const size_t end = seq.find('"', i + 1);
            for (size_t k = i + 1; k < end; ++k) {
                const char c = seq[k];
                // Virtual key codes of letters and digits equal their upper-case ASCII codes: 'x'
                // sends key-down 0x58, the character 'x' and key-up 0x58. Other characters get vk
                // 0 and go out as a character message alone.
                const bool alnum = std::isalnum(static_cast<unsigned char>(c));
                Send(m, {static_cast<tk::WORD>(alnum ? std::toupper(c) : 0), static_cast<char16_t>(c)}, {});
            }
            i = end + 1;
            continue;
        }
        // The last token has no space after it; find then returns npos, which min cuts to the
        // sequence length.
        const size_t end = std::min(seq.find(' ', i), seq.size());
        std::string tok = seq.substr(i, end - i);
        i = end;
        tk::TShiftState shift;
        // Prefixes are peeled off one at a time: "C-A-S-Down" yields Ctrl, Alt, Shift and leaves
        // "Down", whose second character is no dash. The size check keeps at least one character
        // for the key. A prefix letter other than S or C counts as Alt.
        while (tok.size() > 2 && tok[1] == '-') {
            shift.Include(tok[0] == 'S' ? tk::ssShift : tok[0] == 'C' ? tk::ssCtrl : tk::ssAlt);
            tok = tok.substr(2);
        }
        TKey key{0, 0};
        bool found = false;
        for (const auto& [name, k] : named)
            if (tok == name) {
                key = k;
                found = true;
            }
        if (!found) {
            // A letter: with Ctrl alone its character is the control code.
            const char c = tok[0];
            // Shift does not matter here: "C-S-Z" sends 'Z' & 0x1F = 26 just as "C-Z" does, and
            // the control has to tell them apart by the modifiers. With Alt, "A-X" sends a
            // lower-case 'x'. Letters in a sequence must be upper case, since the character serves
            // as the virtual key code.
            const bool ctrlOnly = shift.Contains(tk::ssCtrl) && !shift.Contains(tk::ssAlt);
            key = {static_cast<tk::WORD>(c), static_cast<char16_t>(ctrlOnly ? (c & 0x1F) : std::tolower(c))};
        }
        Send(m, key, shift);
    }
}

// One table row: start state, keys and expected state in marker notation. The option masks change
// the default options for this row; a row that needs only a setup still writes 0, 0 to get past
// them.
struct TCase {
    const char* name;
    std::u16string start;
    std::string keys;
    std::u16string expected;
    uint32_t addOptions = 0;
    uint32_t removeOptions = 0;
    std::function<void(TVelaMemo&)> setup = nullptr;
};

// Runs each row in a window of its own, so options, undo steps and modes such as overwrite cannot
// pass from one row to the next. A mismatch is reported with the row's name and the remaining rows
// still run.
void RunTable(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TKeyed w;
        TVelaMemo& m = *w.memo;
        // Removal is applied last, so a bit in both masks ends up off.
        m.SetOptionBits((vmDefaultOptions.bits | c.addOptions) & ~c.removeOptions);
        // The setup runs before the text is loaded, so modes such as word wrap and static format
        // are already on when the text and the caret position arrive.
        if (c.setup) c.setup(m);
        Load(m, c.start);
        Keys(m, c.keys);
        EXPECT_EQ(Show(m), c.expected) << c.keys;
        EXPECT_NO_THROW(m.CheckIntegrity());
    }
}

auto Wrapped = [](TVelaMemo& m) { m.SetWordWrap(true); };

// Virtual columns carry a caret past a paragraph end. Down from column 5 of "abcdef" onto "ab"
// gives position 2 plus three virtual columns, and Up counts 2 + 3 to land on column 5 again. Rows
// that walk into them with Right remove vmoWrapCaret, since with it the caret steps over the break
// instead.
TEST(ControlKeys, MovementKeysMoveTheCaretWithVirtualColumns) {
    RunTable({
        {"left steps back", u"ab|cd", "Left", u"a|bcd"},
        {"left at a paragraph start goes to the previous end", u"ab\n|cd", "Left", u"ab|\ncd"},
        {"left at the text start stays", u"|ab", "Left", u"|ab"},
        {"right at a paragraph end steps over the break", u"ab|\ncd", "Right", u"ab\n|cd"},
        {"right at the text end stays", u"ab|", "Right", u"ab|"},
        {"right at a paragraph end keeping the column adds a virtual column", u"ab|\ncd", "Right Right",
         u"ab|__\ncd", Opt(vmoKeepColumnPos), Opt(vmoWrapCaret)},
        {"left drops a virtual column first", u"ab|\ncd", "Right Right Left", u"ab|_\ncd",
         Opt(vmoKeepColumnPos), Opt(vmoWrapCaret)},
        {"ctrl left goes to the previous word start", u"one two|", "C-Left", u"one |two"},
        {"ctrl right goes to the next word start", u"one| two three", "C-Right C-Right", u"one two |three"},
        {"home and end of the line", u"ab|cd\nef", "End", u"abcd|\nef"},
        {"home", u"ab|cd\nef", "Home", u"|abcd\nef"},
        {"ctrl end and ctrl home", u"ab|cd\nef", "C-End", u"abcd\nef|"},
        {"ctrl home", u"abcd\ne|f", "C-Home", u"|abcd\nef"},
        {"up on the first line stays", u"ab|cd\nef", "Up", u"ab|cd\nef"},
        {"down on the last line stays", u"abcd\ne|f", "Down", u"abcd\ne|f"},
        {"up keeps the column", u"abcd\nab|cd", "Up", u"ab|cd\nabcd"},
        // Without word wrap the short line's end becomes the new column.
        // From column 30 through a 5-character line into a long one.
        {"down through a short line takes its end column",
         u"abcdefghjkabcdefghjkabcdefghjk|abcd\nabcde\nabcdefghjkabcdefghjkabcdefghjkabcd", "Down Down",
         u"abcdefghjkabcdefghjkabcdefghjkabcd\nabcde\nabcde|fghjkabcdefghjkabcdefghjkabcd"},
        // Under word wrap the remembered column comes back.
        {"down through a short line returns to the column under word wrap",
         u"abcdefghjkabcdefghjkabcdefghjk|abcd\nabcde\nabcdefghjkabcdefghjkabcdefghjkabcd", "Down Down",
         u"abcdefghjkabcdefghjkabcdefghjkabcd\nabcde\nabcdefghjkabcdefghjkabcdefghjk|abcd", 0, 0, Wrapped},
        {"down onto a short line keeping the column adds virtual columns", u"abcde|f\nab", "Down",
         u"abcdef\nab|___", Opt(vmoKeepColumnPos)},
        {"virtual columns count when going back up", u"abcde|f\nab", "Down Up", u"abcde|f\nab",
         Opt(vmoKeepColumnPos)},
        {"page down goes a page of lines down", u"|a\nb\nc\nd\ne\nf\ng\nh\nj\nk\nn\no\np\nq\nr\ns", "PgDn",
         u"a\nb\nc\nd\ne\nf\ng\nh\nj\nk\nn\n|o\np\nq\nr\ns"},
        {"page up comes back", u"a\nb\nc\nd\ne\nf\ng\nh\nj\nk\nn\no\n|p\nq\nr\ns", "PgUp",
         u"a\n|b\nc\nd\ne\nf\ng\nh\nj\nk\nn\no\np\nq\nr\ns"},
        {"a movement drops the selection", u"a[bc]|d", "Right", u"abcd|"},
        {"a movement under persistent blocks moves only the caret", u"a[bc]|d", "Right", u"a[bc]d|",
         Opt(vmoPersistentBlocks)},
        {"left under persistent blocks keeps the selection too", u"a[bc]|d", "Left Left Left", u"|a[bc]d",
         Opt(vmoPersistentBlocks)},
        {"right passes over style codes",
         u"a|\x02"
         u"b\x02",
         "Right",
         u"a\x02"
         u"b|\x02",
         0, 0, [](TVelaMemo& m) { m.SetStaticFormat(true); }},
    });
}

// The anchor stays put while the caret end moves, also across it: from "ab|cd", S-Right S-Left
// S-Left takes the caret to 3, 2 and 1 around anchor 2, which leaves "b" selected with the caret
// on its left.
TEST(ControlKeys, ShiftedMovementStretchesTheSelectionFromItsAnchor) {
    // Under persistent blocks the place of the caret decides: on an end of the block, S-Right
    // stretches that block; elsewhere it gives up the old block and starts one at the caret, so
    // "a[bc]d|ef" becomes "abcd[e]|f".
    RunTable({
        {"shift right twice", u"ab|cdef", "S-Right S-Right", u"ab[cd]|ef"},
        {"shift left", u"ab|cd", "S-Left", u"a|[b]cd"},
        {"back over the anchor", u"ab|cd", "S-Right S-Left S-Left", u"a|[b]cd"},
        {"back to the anchor leaves nothing selected", u"ab|cd", "S-Right S-Left", u"ab|cd"},
        {"shift end", u"ab|cd\nef", "S-End", u"ab[cd]|\nef"},
        {"shift down", u"ab|cd\nefgh", "S-Down", u"ab[cd\nef]|gh"},
        {"shift ctrl right stops at the word end", u"|one two", "C-S-Right", u"[one]| two"},
        {"from a word end to the next word's end", u"|one two", "C-S-Right C-S-Right", u"[one two]|"},
        {"large word select goes to word starts", u"|one two", "C-S-Right", u"[one ]|two",
         Opt(vmoLargeWordSelect)},
        {"at a word end before a break it stops at the paragraph end", u"one| \ntwo", "C-S-Right",
         u"one[ ]|\ntwo"},
        {"at a paragraph end it goes to the end of the next word", u"one|\ntwo", "C-S-Right", u"one[\ntwo]|"},
        {"persistent blocks stretch from the end the caret is on", u"a[bc]|de", "S-Right", u"a[bcd]|e",
         Opt(vmoPersistentBlocks)},
        {"a caret away from the block starts a new one there", u"a[bc]d|ef", "S-Right", u"abcd[e]|f",
         Opt(vmoPersistentBlocks)},
    });
}

// Editing acts on the selection when there is one and otherwise beside the caret. With
// vmoNoOverwriteBlocks and vmoPersistentBlocks together the block is left alone and moves with its
// characters: Del and Back around "x|a[bc]d" remove 'a' and 'x', and the block goes from 2..4 to
// 0..2.
TEST(ControlKeys, EditingKeysChangeTheTextThroughTheSelection) {
    // With vmoDiscardTrailingSpaces a blank typed at a paragraph end is held as a virtual column
    // and becomes a real space once a character follows it. Blanks dropped by Enter must belong to
    // the same undo step as the break, since a single C-Z has to restore both.
    RunTable({
        {"typing inserts at the caret", u"ab|cd", "\"xy\"", u"abxy|cd"},
        {"typing replaces the selection", u"a[bc]|d", "\"x\"", u"ax|d"},
        {"backspace", u"ab|cd", "Back", u"a|cd"},
        {"backspace joins paragraphs", u"ab\n|cd", "Back", u"ab|cd"},
        {"backspace at the text start", u"|ab", "Back", u"|ab"},
        {"backspace removes the selection", u"a[bc]|d", "Back", u"a|d"},
        {"ctrl backspace deletes back to the word start", u"one two|", "C-Back", u"one |"},
        {"delete", u"ab|cd", "Del", u"ab|d"},
        {"delete at a paragraph end joins", u"ab|\ncd", "Del", u"ab|cd"},
        {"delete at the text end", u"ab|", "Del", u"ab|"},
        {"shift delete without selection only selects the character before", u"ab|cd", "S-Del", u"a[b]|cd"},
        {"shift delete cuts the selection", u"a[bc]|d", "S-Del", u"a|d"},
        {"ctrl delete deletes to the line end", u"ab|cd\nef", "C-Del", u"ab|\nef"},
        {"enter breaks the paragraph", u"ab|cd", "Enter", u"ab\n|cd"},
        {"ctrl t inserts a tab", u"ab|cd", "C-T", u"ab\t|cd"},
        {"ctrl p starts a paragraph with a page break", u"ab|cd", "C-P", u"ab\n\f|cd"},
        {"ctrl z undoes typing", u"ab|cd", "\"x\" C-Z", u"ab|cd"},
        {"a letter with alt is a menu mnemonic, not text", u"ab|cd", "A-X A-S-X", u"ab|cd"},
        {"ctrl shift z redoes it", u"ab|cd", "\"x\" C-Z C-S-Z", u"abx|cd"},
        {"ctrl a selects everything", u"ab|\ncd", "C-A", u"[ab\ncd]|"},
        {"read-only ignores typing and deleting", u"ab|cd", "\"x\" Back Del Enter C-T", u"ab|cd", 0, 0,
         [](TVelaMemo& m) { m.SetReadOnly(true); }},
        {"backspace with style codes takes them along",
         u"a\x02"
         u"b\x02|c",
         "Back", u"a|c", 0, 0, [](TVelaMemo& m) { m.SetStaticFormat(true); }},
        {"no-overwrite blocks: typing drops the selection and inserts at the caret", u"a[bc]|d", "\"x\"",
         u"abcx|d", Opt(vmoNoOverwriteBlocks)},
        {"no-overwrite persistent blocks keep the block beside the typing", u"a[bc]d|", "\"x\"", u"a[bc]dx|",
         Opt(vmoNoOverwriteBlocks) | Opt(vmoPersistentBlocks)},
        {"no-overwrite persistent blocks survive backspace and delete beside them", u"x|a[bc]d", "Del Back",
         u"|[bc]d", Opt(vmoNoOverwriteBlocks) | Opt(vmoPersistentBlocks)},
        {"a trailing space becomes a virtual column", u"ab|\ncd", "\" \"", u"ab|_\ncd",
         Opt(vmoDiscardTrailingSpaces)},
        {"typing after it writes the space", u"ab|\ncd", "\" x\"", u"ab x|\ncd",
         Opt(vmoDiscardTrailingSpaces)},
        {"enter after blanks discards them, and undo brings them back", u"ab   |cd", "Enter C-Z", u"ab   |cd",
         Opt(vmoDiscardTrailingSpaces)},
        {"undo brings back blanks at a paragraph end", u"ab   |cd", "S-End Del Enter C-Z", u"ab   |",
         Opt(vmoDiscardTrailingSpaces)},
        {"delete keeping the column fills the joined line with virtual columns", u"ab|\ncd", "Right Del",
         u"ab|_cd", Opt(vmoKeepColumnPos), Opt(vmoWrapCaret)},
    });
}

// Columns come from the lines above. From an empty line under "abc   def" a smart tab fills 6
// spaces up to "def"; from column 6, inside the last word, it goes to the end of that line at 9.
// Back-indent from column 8 under an indentation of 4 removes 4 spaces in one press.
TEST(ControlKeys, SmartTabsAndIndentationFollowTheLinesAbove) {
    // Auto-indent takes no more than what lies before the caret: 2 of 4 spaces when the caret is
    // at column 2. When trailing spaces are discarded the indentation stays virtual until
    // something is typed, and a copied tab shows as 8 space columns.
    RunTable({
        {"auto-indent copies the indentation", u"    abc|", "Enter", u"    abc\n    |", Opt(vmoAutoIndent)},
        {"auto-indent copies at most the caret column", u"  |  abc", "Enter", u"  \n  |  abc",
         Opt(vmoAutoIndent)},
        {"auto-indent from the nearest non-empty line", u"  ab\n|", "Enter", u"  ab\n\n|",
         Opt(vmoAutoIndent)},
        {"auto-indent with discarded trailing spaces stays virtual", u"    abc|", "Enter \"x\"",
         u"    abc\n    x|", Opt(vmoAutoIndent) | Opt(vmoDiscardTrailingSpaces)},
        {"virtual indentation before typing", u"\tabc|", "Enter", u"\tabc\n|________",
         Opt(vmoAutoIndent) | Opt(vmoDiscardTrailingSpaces)},
        {"back-indent goes back to the smaller indentation above", u"    a\n        |b", "Back",
         u"    a\n    |b", Opt(vmoBackIndent)},
        {"back-indent to the start when none is smaller", u"    |b", "Back", u"|b", Opt(vmoBackIndent)},
        {"back-indent only at the end of the indentation", u"    a\n      |  b", "Back", u"    a\n     |  b",
         Opt(vmoBackIndent)},
        {"tab inserts a tab", u"ab|", "Tab", u"ab\t|"},
        {"smart tab reaches the next word above", u"abc   def\n|", "Tab", u"abc   def\n      |",
         Opt(vmoSmartTabs)},
        {"smart tab from inside a word above", u"abc   def\n      |", "Tab", u"abc   def\n         |",
         Opt(vmoSmartTabs)},
        {"smart tab in the first paragraph inserts nothing", u"ab|", "Tab", u"ab|", Opt(vmoSmartTabs)},
        {"smart tab under word wrap is a tab", u"abc   def\n|", "Tab", u"abc   def\n\t|", Opt(vmoSmartTabs),
         0, Wrapped},
        {"a tab at a paragraph end with discarded trailing spaces is virtual", u"ab|", "Tab", u"ab|>",
         Opt(vmoDiscardTrailingSpaces)},
    });
}

// In overwrite mode Enter inserts no break while there is a line below; it only moves to the start
// of that line. In the toggle row 'x' replaces 'c', the second Ins returns to inserting, and 'y'
// then goes in before 'd'.
TEST(ControlKeys, OverwriteReplacesCharactersAndInsertTogglesIt) {
    auto over = [](TVelaMemo& m) { m.SetOverwrite(true); };
    RunTable({
        {"overwrite replaces the next character", u"ab|cd", "\"xy\"", u"abxy|", 0, 0, over},
        {"overwrite appends at a paragraph end", u"ab|\ncd", "\"x\"", u"abx|\ncd", 0, 0, over},
        {"overwrite enter goes to the next line", u"ab|cd\nef", "Enter", u"abcd\n|ef", 0, 0, over},
        {"overwrite enter on the last line appends a paragraph", u"ab|cd", "Enter", u"abcd\n|", 0, 0, over},
        {"insert toggles overwrite", u"ab|cd", "Ins \"x\" Ins \"y\"", u"abxy|d"},
        {"insert does nothing without the option", u"ab|cd", "Ins \"x\"", u"abx|cd", 0,
         Opt(vmoInsertKeyActive)},
    });
}

TEST(ControlKeys, AltShiftArrowsSelectAColumnBlock) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    m.SetOptionBits(vmDefaultOptions.bits | Opt(vmoBlockSelection));
    Load(m, u"ab|cdefg\nabcdefg\nab");
    // The rectangle holds the start column and line, then the stop column and line. The start
    // stays at column 2, where the caret was, and each key moves the stop column by one.
    for (int32_t stop : {3, 4, 5}) {
        Keys(m, "A-S-Right");
        ASSERT_TRUE(m.ColumnBlockSelection());
        EXPECT_EQ(m.ColumnBlockXY(), tk::TRect(2, 0, stop, 0));
    }
    Keys(m, "A-S-Down");
    // Both ends count as lines of the block, so 0 to 1 covers two lines, while the stop column is
    // excluded: columns 2 to 5 take the three characters "cde" from each.
    EXPECT_EQ(m.ColumnBlockXY(), tk::TRect(2, 0, 5, 1));
    EXPECT_EQ(m.SelText(), u"cde\r\ncde\r\n");
    // Alt+Shift+Down again reaches past the short line's end: the stop column stays.
    Keys(m, "A-S-Down");
    EXPECT_EQ(m.ColumnBlockXY(), tk::TRect(2, 0, 5, 2));
    Keys(m, "A-S-Up Del");
    EXPECT_FALSE(m.ColumnBlockSelection());
    EXPECT_EQ(m.Text(), u"abfg\r\nabfg\r\nab");
    m.CheckIntegrity();

    // Without the option, or under word wrap, Alt+Shift arrows start nothing and Alt arrows do nothing.
    Load(m, u"ab|cd");
    // Only the defaults are left, without vmoBlockSelection, so the same key must neither start a
    // block nor move the caret.
    m.SetOptionBits(vmDefaultOptions.bits);
    Keys(m, "A-S-Right A-Right");
    EXPECT_FALSE(m.ColumnBlockSelection());
    EXPECT_EQ(Show(m), u"ab|cd");
}

TEST(ControlKeys, AKeptColumnBlockFollowsTheTypingBesideIt) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    // Both block options are needed for the typing below: one keeps the block when the caret moves
    // away, the other keeps typed text from replacing it.
    m.SetOptionBits(vmDefaultOptions.bits | Opt(vmoBlockSelection) | Opt(vmoNoOverwriteBlocks) |
                    Opt(vmoPersistentBlocks));
    m.SetText(u"abcdef\r\nabcdef\r\nxy");
    m.SelectBlock(2, 0, 4, 1);
    // Typing after the block, and a paragraph break before it, leave it on its characters.
    m.MoveCp(m.CharCount());
    // The caret is on the third line, below the block, so "zz" changes none of the block's lines.
    Keys(m, "\"zz\"");
    m.MoveCp(0);
    // The break at position 0 pushes each paragraph down by one, so the block's lines go from 0..1
    // to 1..2 while its columns stay at 2 and 4. The caret ends at 2, behind the CR LF just
    // inserted.
    Keys(m, "Enter");
    EXPECT_EQ(m.Text(), u"\r\nabcdef\r\nabcdef\r\nxyzz");
    ASSERT_TRUE(m.ColumnBlockSelection());
    EXPECT_EQ(m.ColumnBlockXY(), tk::TRect(2, 1, 4, 2));
    EXPECT_EQ(m.SelText(), u"cd\r\ncd\r\n");
    EXPECT_EQ(m.CurrentPosNav()->Pos(), 2);
    m.CheckIntegrity();
}

// The same code character switches a style on and off, so a styled stretch is enclosed in a pair
// of equal codes. Each key gets a new control, because the last part of the loop turns the hot
// keys off.
TEST(ControlKeys, HotKeysToggleStylesUnlessDisabled) {
    struct Case {
        const char* key;
        char16_t code;
    } cases[] = {{"C-B", vmcBold},
                 {"C-J", vmcItalic},
                 {"C-U", vmcUnderline},
                 {"C-H", vmcHighlight},
                 {"C-F", vmcAltFont}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TKeyed w;
        TVelaMemo& m = *w.memo;
        m.SetStaticFormat(true);
        Load(m, u"a[bc]|d");
        // C-H needs care: its control code is 'H' & 0x1F = 8, the character that Back sends as
        // well. The expected text also proves that this character does not delete the selection
        // after the key-down has toggled the style.
        Keys(m, c.key);
        EXPECT_EQ(m.Text(), std::u16string(u"a") + c.code + u"bc" + c.code + u"d");
        // Without a selection typing goes on in the new style, which the caret reports.
        int styleChanges = 0;
        m.OnStyleChange = [&](tk::TObject*) { ++styleChanges; };
        Load(m, u"ab|");
        // The hot key and the typing have to be one sequence: the pending style shows in the text
        // only when 'x' arrives and is enclosed in the codes.
        Keys(m, std::string(c.key) + " \"x\"");
        EXPECT_EQ(m.Text(), std::u16string(u"ab") + c.code + u"x" + c.code);
        EXPECT_GE(styleChanges, 1);
        m.SetEnableHotKeys(false);
        Load(m, u"a[bc]|d");
        Keys(m, c.key);
        EXPECT_EQ(Show(m), u"a[bc]|d");
    }
}

TEST(ControlKeys, ClipboardKeysCopyCutAndPaste) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    Load(m, u"a[bc]|d");
    // End is needed between copying and pasting. It drops the selection, which the paste would
    // otherwise replace, and puts the caret at the text end.
    Keys(m, "C-C End C-V");
    EXPECT_EQ(Show(m), u"abcdbc|");
    Load(m, u"a[bc]|d");
    Keys(m, "C-X End S-Ins");
    EXPECT_EQ(Show(m), u"adbc|");
    Load(m, u"a[b]|cd");
    Keys(m, "C-Ins");
    EXPECT_EQ(tk::Clipboard().AsText(), u"b");
    // A read-only control still copies.
    m.SetReadOnly(true);
    Load(m, u"[ab]|cd");
    Keys(m, "C-C C-X C-V");
    EXPECT_EQ(m.Text(), u"abcd");
    EXPECT_EQ(tk::Clipboard().AsText(), u"ab");
}

// Here the keys move the view instead of the caret. PgDn advances 11 of the 12 display lines, so
// three of them would reach 33 and stop at the limit of 30; PgUp from there gives 19. End scrolls
// to 512 + 8 - 300 = 220, and a further Right stays there.
TEST(ControlKeys, DisplayOnlyKeysScrollTheViewAndLeaveTheCaret) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"line " + std::u16string(60, u'x') + u"\r\n";
    m.SetText(text);
    m.SetDisplayOnly(true);
    m.SetSelStart(0);
    // 12 display lines of 17 pixels over 41 lines: the top line goes at most to 30. The widest line
    // is 512 pixels.
    const int32_t lh = m.LineHeightRT();
    ASSERT_EQ(lh, 17);
    ASSERT_EQ(m.DisplayLines(), 12);
    struct Case {
        const char* keys;
        int32_t topLine, left;
    } cases[] = {
        {"Down", 1, 0},       {"Down Down Up", 1, 0},    {"PgDn", 11, 0},         {"PgDn PgDn PgDn", 30, 0},
        {"C-PgDn", 30, 0},    {"C-PgDn PgUp", 19, 0},    {"C-PgDn C-PgUp", 0, 0}, {"Right", 0, 61},
        {"Right Left", 0, 0}, {"End", 0, 512 + 8 - 300}, {"End Home", 0, 0},      {"End Right", 0, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The rows share one control, so the view is put back to the top left before each of them.
        m.SetTopLeft(0, 0, 0);
        Keys(m, c.keys);
        EXPECT_EQ(m.TopOrigin(), c.topLine * lh);
        EXPECT_EQ(m.LeftOrigin(), c.left);
        EXPECT_EQ(m.SelStart(), 0);
        EXPECT_EQ(m.SelLength(), 0);
    }
    // Once the control is editable again the same key moves the caret. The first line has 5 + 60
    // characters and a two-character break, so the second line starts at 67.
    m.SetDisplayOnly(false);
    Keys(m, "Down");
    EXPECT_EQ(m.SelStart(), 67);
}

// The reply tells a dialog which keys to leave to the control. Without DLGC_WANTTAB the dialog
// uses Tab to change focus, and that bit is expected only when tabs are wanted and the control is
// not display-only.
TEST(ControlKeys, DialogCodeWantsTabsOnlyWhenEditable) {
    struct Case {
        bool wantTabs, displayOnly;
        tk::LRESULT code;
    } cases[] = {
        {true, false, tk::DLGC_WANTARROWS | tk::DLGC_WANTALLKEYS | tk::DLGC_WANTCHARS | tk::DLGC_WANTTAB},
        {false, false, tk::DLGC_WANTARROWS | tk::DLGC_WANTALLKEYS | tk::DLGC_WANTCHARS},
        {true, true, tk::DLGC_WANTARROWS | tk::DLGC_WANTALLKEYS | tk::DLGC_WANTCHARS},
    };
    TKeyed w;
    for (const Case& c : cases) {
        w.memo->SetWantTabs(c.wantTabs);
        w.memo->SetDisplayOnly(c.displayOnly);
        EXPECT_EQ(tk::SendMessage(w.memo->Handle(), tk::WM_GETDLGCODE), c.code);
    }
}

TEST(ControlKeys, ApplicationKeyHandlersSeeAndMayClearTheKeyFirst) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    // The key is passed by reference. Setting it to 0 makes the control skip it, so Left does not
    // move the caret, while a changed character in OnKeyPress is what gets inserted.
    m.OnKeyDown = [](tk::TObject*, tk::WORD& key, tk::TShiftState) {
        if (key == tk::VK_LEFT) key = 0;
    };
    m.OnKeyPress = [](tk::TObject*, char16_t& key) {
        if (key == u'q') key = u'Q';
    };
    Load(m, u"ab|");
    Keys(m, "Left \"q\"");
    EXPECT_EQ(Show(m), u"abQ|");
    // A key that arrives during an open update is ignored.
    m.BeginUpdate();
    Keys(m, "Left \"x\"");
    m.EndUpdate();
    EXPECT_EQ(Show(m), u"abQ|");
}

// A display line in the middle of a paragraph ends in a blank, not in a break. End stops before
// that blank at position end, and Right crosses it to end + 1, the start of the next display line.
TEST(ControlKeys, HomeAndEndStayOnTheWrappedDisplayLine) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    m.SetWordWrap(true);
    std::u16string text;
    for (int i = 0; i < 12; ++i) text += u"abcd ";
    Load(m, u"|" + text);
    TVelaNavigator& caret = *m.CurrentPosNav();
    ASSERT_GT(m.LineCount(), 1);
    Keys(m, "End");
    EXPECT_EQ(caret.VisibleLineNumber(), 0);
    const int32_t end = m.SelStart();
    EXPECT_GT(end, 20);
    Keys(m, "Right");
    EXPECT_EQ(caret.VisibleLineNumber(), 1);
    Keys(m, "End Home");
    EXPECT_EQ(m.SelStart(), end + 1);
    // From the start of the text S-End selects up to end. The length is negative because it runs
    // from the caret's end back to the anchor at 0.
    Keys(m, "Up Home S-End");
    EXPECT_EQ(m.SelLength(), -end);
}

// Any key sequence under any options leaves a consistent store and a caret and selection inside it,
// and an undo list that leads back to the start text and forward again to the end text.
TEST(ControlKeys, RandomKeysUnderRandomOptionsKeepTheControlConsistent) {
    const char* const keys[] = {
        "Left",    "Right", "Up",     "Down",  "Home",   "End",       "PgUp",      "PgDn",     "S-Left",
        "S-Right", "S-Up",  "S-Down", "S-End", "C-Left", "C-S-Right", "A-S-Right", "A-S-Down", "A-Left",
        "Back",    "Del",   "S-Del",  "C-Del", "C-Back", "Enter",     "Tab",       "Ins",      "C-T",
        "C-P",     "C-B",   "\" \"",  "\"x\"", "\"\t\"", "C-A",       "C-X",       "C-V",      "S-Ins"};
    const TVelaMemoOption options[] = {
        vmoKeepColumnPos,  vmoWrapCaret,        vmoAutoIndent,        vmoBackIndent, vmoDiscardTrailingSpaces,
        vmoBlockSelection, vmoPersistentBlocks, vmoNoOverwriteBlocks, vmoSmartTabs,  vmoLargeWordSelect,
        vmoPutExtraSpaces};
    // The fixed seed makes a failure repeatable, as the standard defines this generator's output
    // exactly. Each draw shifts those after it, so adding a key, an option or another call to
    // rng() changes the sequences that follow.
    std::mt19937 rng(20261221);
    TKeyed w;
    TVelaMemo& m = *w.memo;
    for (int round = 0; round < 80; ++round) {
        uint32_t bits = 0;
        for (TVelaMemoOption o : options)
            if (rng() % 2) bits |= Opt(o);
        // This sets the whole option word instead of adding to the defaults, so an option not
        // drawn is off. vmoInsertKeyActive is on in each round so that Ins switches between
        // inserting and overwriting.
        m.SetOptionBits(bits | Opt(vmoInsertKeyActive));
        m.SetWordWrap(rng() % 3 == 0);
        m.SetStaticFormat(rng() % 4 == 0);
        m.SetText(u"  ab cd\r\n\tef\r\n\r\n    gh ij kl\r\nmn");
        // Loading the text must not remain as a step to undo, or undoing to level 0 would go past
        // startText.
        m.ClearUndo();
        const std::u16string startText = m.Text();
        m.SetSelStart(static_cast<int32_t>(rng() % 10));
        std::string seq;
        for (int k = 0; k < 60; ++k) {
            const std::string key = keys[rng() % std::size(keys)];
            seq += key + " ";
            // Keys go in one at a time so that the check after each names the first one that did
            // harm; seq holds the keys of the round so far and is printed on failure.
            Keys(m, key);
            ASSERT_NO_THROW(m.CheckIntegrity()) << seq;
            const int32_t n = m.CharCount();
            const int32_t a = m.SelStartNav()->Pos(), b = m.SelStopNav()->Pos(), c = m.CurrentPosNav()->Pos();
            ASSERT_TRUE(0 <= a && a <= b && b <= n && 0 <= c && c <= n) << seq;
            // SelLength is compared with the two ends only for an ordinary selection. A column
            // block and a caret that moves independently of a kept block are left out, since the
            // length need not match the ends there.
            if (!m.ColumnBlockSelection() && m.CurrentPosNav() != TVelaMemoProbe::IndependentCaret(m)) {
                ASSERT_EQ(std::abs(m.SelLength()), b - a) << seq;
            }
        }
        // Undoing every step gives back the start text, redoing every step the end text.
        const std::u16string endText = m.Text();
        // UndoLevel is the position in the undo list and UndoCount its size: Undo walks down to 0
        // and Redo back up to the count. Integrity is checked at the states in between as well,
        // where a bad step would show before the final text does.
        while (m.UndoLevel() > 0) {
            m.Undo();
            ASSERT_NO_THROW(m.CheckIntegrity()) << seq;
        }
        ASSERT_EQ(m.Text(), startText) << seq;
        while (m.UndoLevel() < m.UndoCount()) {
            m.Redo();
            ASSERT_NO_THROW(m.CheckIntegrity()) << seq;
        }
        ASSERT_EQ(m.Text(), endText) << seq;
    }
}

TEST(ControlKeys, ApplicationKeyPopsUpTheAssignedMenu) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    tk::TPopupMenu menu(w.form.get());
    int popups = 0;
    menu.OnPopup = [&](tk::TObject*) { ++popups; };
    Load(m, u"ab|cd");
    // No menu is assigned yet, so the key must pass without effect; the handler counts only from
    // the second press on.
    Keys(m, "Apps");
    EXPECT_EQ(popups, 0);
    m.SetPopupMenu(&menu);
    Keys(m, "Apps");
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(Show(m), u"ab|cd");
}

TEST(ControlKeys, OneSelectionMoveNotificationPerKey) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    Load(m, u"|abcd");
    int moves = 0;
    // The handler is attached after Load, whose own caret changes would otherwise be counted. Each
    // of the four keys really moves the caret, to 1, 2, 3 and 2, so one call per key makes 4.
    m.OnSelMove = [&](tk::TObject*) { ++moves; };
    Keys(m, "S-Right S-Right Right Left");
    EXPECT_EQ(moves, 4);
}

TEST(ControlKeys, TheCaretKeepsInViewWhileMoving) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += u"ab\r\n";
    Load(m, text);
    for (int i = 0; i < 20; ++i) Keys(m, "Down");
    const int32_t line = m.CurrentPosNav()->VisibleLineNumber();
    EXPECT_EQ(line, 20);
    EXPECT_GE(line * 16, m.TopOrigin());
    EXPECT_LE((line + 1) * 16, m.TopOrigin() + 200);
    Keys(m, "C-Home");
    EXPECT_EQ(m.TopOrigin(), 0);
}

TEST(ControlKeys, MovementSkipsCollapsedParagraphs) {
    TKeyed w;
    TVelaMemo& m = *w.memo;
    // Paragraphs c and d hide under b.
    m.SetText(u"a\r\nb\r\nc\r\nd\r\ne");
    m.MakeCollapsibleBlock(1, 3);
    ASSERT_TRUE(m.CollapseBlock(1, 1));
    struct Case {
        int32_t start;
        const char* keys;
        int32_t expected;
    } cases[] = {
        {4, "Right", 12}, // from the end of b to the start of e
        {12, "Left", 4},  {3, "Down", 12}, {12, "Up", 3}, {4, "S-Right", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        m.SetSelStart(c.start);
        Keys(m, c.keys);
        // SelStart is the caret's end of a selection, so S-Right from 4 also reports 12.
        EXPECT_EQ(m.SelStart(), c.expected);
        EXPECT_TRUE(m.CurrentPosNav()->IsVisible());
    }
    // This reads the selection left by the last row, so S-Right has to stay last. The selection
    // from 4 to 12 includes the hidden paragraphs, although the caret passed them in one step.
    EXPECT_EQ(m.SelText(), u"\r\nc\r\nd\r\n");
    m.CheckIntegrity();
}

// A key that changes one line repaints that line only; a break repaints the two lines it leaves,
// the lines below move down. Rows are found by painting the window magenta
// first and looking for what the key's paint replaced.
TEST(ControlKeys, AnEditingKeyRepaintsOnlyTheLinesItChanged) {
    struct TRepaint {
        const char* keys;
        int firstLine, lastLine; // -1: nothing repainted
    };
    const TRepaint cases[] = {
        {"\"x\"", 3, 3}, {"Back", 3, 3}, {"Del", 3, 3}, {"Enter", 3, 4}, {"Right", -1, -1},
    };
    for (const TRepaint& c : cases) {
        SCOPED_TRACE(c.keys);
        TKeyed w;
        TVelaMemo& m = *w.memo;
        Load(m, u"l0\nl1\nl2\nli|ne3\nl4\nl5\nl6\nl7");
        // The paint still pending from loading has to run before the marker is filled in;
        // otherwise it would cover the marker and count as the key's work.
        tk::headless::RunPaints();
        tk::TImageData& px = tk::headless::WindowOf(&m)->Surface().Pixels;
        const uint32_t marker = 0xFFFF00FF;
        std::fill(px.Pixels.begin(), px.Pixels.end(), marker);
        Keys(m, c.keys);
        tk::headless::RunPaints();
        // Rows are scanned from the top, so the first hit sets first and the last hit leaves last
        // at the lowest changed row. Lines that are merely moved down carry marker pixels with
        // them and do not count as painted.
        int first = -1, last = -1;
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x)
                if (px.At(x, y) != marker) {
                    if (first < 0) first = y;
                    last = y;
                }
        const int lh = m.LineHeightRT();
        // With no repaint expected it is enough to look at first, because last is only set
        // together with it.
        if (c.firstLine < 0) {
            EXPECT_EQ(first, -1);
            continue;
        }
        EXPECT_GE(first, c.firstLine * lh);
        EXPECT_LT(first, (c.firstLine + 1) * lh);
        EXPECT_LT(last, (c.lastLine + 1) * lh);
    }
}

// What a key repaints and moves gives the same window as painting everything again.
TEST(ControlKeys, TheWindowAfterAKeyEqualsAFullRepaint) {
    const char* keys[] = {"\"x\"",      "Enter",       "Back", "Del", "Enter Enter Up Back",
                          "PgDn Enter", "C-Home Enter"};
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        TKeyed w;
        TVelaMemo& m = *w.memo;
        UnicodeString text;
        for (int i = 0; i < 30; ++i) text += u"line " + tk::IntToStr(i) + u"\n";
        Load(m, text + u"la|st");
        // This replaces the caret Load put near the text end, so that there are lines both above
        // and below the one being edited.
        m.SetSelStart(m.getParsOffset(5) + 2);
        tk::headless::RunPaints();
        Keys(m, k);
        tk::headless::RunPaints();
        // The pixels are copied, not referenced, because the full repaint below draws into the
        // same surface and would otherwise be compared with itself.
        const std::vector<uint32_t> incremental = tk::headless::WindowOf(&m)->Surface().Pixels.Pixels;
        m.Invalidate();
        tk::headless::RunPaints();
        EXPECT_TRUE(incremental == tk::headless::WindowOf(&m)->Surface().Pixels.Pixels);
    }
}

} // namespace
} // namespace vela::test
