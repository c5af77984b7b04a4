// The edit-action interface, copying and pasting through the clipboard with the column-block marker,
// the editing messages, keeping a block around a paste, and the integrity check.
#include "ControlFixture.h"

#include "VelaMemo/toolkit/controls/Clipbrd.h"

#include <cstring>

namespace vela::test {
namespace {

const tk::UINT kBlockFormat = tk::RegisterClipboardFormatW(u"Borland IDE Block Type");

void AddOption(TVelaMemo& m, TVelaMemoOption o) {
    TVelaMemoOptions set = m.Options();
    set.Include(o);
    m.SetOptions(set);
}

// Selects from a to b; the caret stands at a.
void Select(TVelaMemo& m, int32_t a, int32_t b) {
    m.SetSelStart(a);
    m.SetSelLength(b - a);
}

// A windowed control without word wrap, so that column blocks can be selected.
struct TBlockMemo : TWindowed {
    explicit TBlockMemo(const UnicodeString& text, bool blockOption) {
        memo->SetWordWrap(false);
        if (blockOption) AddOption(*memo, vmoBlockSelection);
        memo->SetText(text);
    }
};

class ControlClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        tk::UseHeadlessBackend();
        tk::Clipboard().Clear();
    }
};

TEST_F(ControlClipboard, EditActionQueries) {
    const struct {
        const char* name;
        bool readOnly, displayOnly, selection;
        bool cut, copy, paste, selectAll;
    } cases[] = {
        {"editable with selection", false, false, true, true, true, true, true},
        {"editable without selection", false, false, false, false, false, true, true},
        {"read-only with selection", true, false, true, false, true, false, true},
        {"display-only with selection", false, true, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVelaMemo m;
        m.SetText(u"text");
        if (c.selection) Select(m, 1, 3);
        m.SetReadOnly(c.readOnly);
        m.SetDisplayOnly(c.displayOnly);
        IvmEditAction& a = m;
        EXPECT_EQ(a.CanCut(), c.cut);
        EXPECT_EQ(a.CanDelete(), c.cut);
        EXPECT_EQ(a.CanCopy(), c.copy);
        EXPECT_EQ(a.CanPaste(), c.paste);
        EXPECT_EQ(a.CanSelectAll(), c.selectAll);
    }
    // The actions find the interface on any component they are given.
    TVelaMemo empty;
    tk::TComponent* target = &empty;
    ASSERT_NE(dynamic_cast<IvmEditAction*>(target), nullptr);
    EXPECT_FALSE(dynamic_cast<IvmEditAction*>(target)->CanSelectAll());
    EXPECT_EQ(UnicodeString(IID_IvmEditAction), u"{A82C7A71-A0E8-4EAD-9F97-3EE71E670BFC}");
}

TEST_F(ControlClipboard, TextTravelsBetweenTwoControls) {
    TVelaMemo a, b;
    a.SetText(u"one\r\ntwo three");
    Select(a, 2, 8);
    a.CopyToClipboard();
    EXPECT_EQ(tk::Clipboard().AsText(), u"e\r\ntwo");
    EXPECT_FALSE(tk::Clipboard().HasFormat(kBlockFormat));
    b.SetText(u"[]");
    b.SetSelStart(1);
    b.PasteFromClipboard();
    EXPECT_EQ(b.Text(), u"[e\r\ntwo]");
    b.CheckIntegrity();
    // Text another program copied with bare line feeds pastes as paragraphs too.
    tk::Clipboard().SetAsText(u"x\ny");
    b.SelectAll();
    b.PasteFromClipboard();
    EXPECT_EQ(b.ParagraphCount(), 2);
    b.CheckIntegrity();
}

TEST_F(ControlClipboard, CopyWithoutSelectionOrPasteWithoutTextDoesNothing) {
    TVelaMemo m;
    m.SetText(u"abc");
    tk::Clipboard().SetAsText(u"kept");
    m.CopyToClipboard();
    m.CutToClipboard();
    EXPECT_EQ(tk::Clipboard().AsText(), u"kept");
    EXPECT_EQ(m.Text(), u"abc");
    tk::Clipboard().Clear();
    Select(m, 0, 1);
    m.PasteFromClipboard();
    EXPECT_EQ(m.Text(), u"abc");
}

TEST_F(ControlClipboard, PlainClipboardDropsStyleCodes) {
    TVelaMemo m;
    m.SetStaticFormat(true);
    m.SetText(u"a \x02"
              u"bold\x02 word");
    m.SelectAll();
    m.CopyToClipboard();
    EXPECT_EQ(tk::Clipboard().AsText(), u"a \x02"
                                        u"bold\x02 word");
    AddOption(m, vmoPlainClipboard);
    m.CopyToClipboard();
    EXPECT_EQ(tk::Clipboard().AsText(), u"a bold word");
}

TEST_F(ControlClipboard, CutInReadOnlyModeStillDeletesWhenCalledDirectly) {
    TVelaMemo m;
    m.SetText(u"abcdef");
    m.SetReadOnly(true);
    Select(m, 1, 3);
    EXPECT_FALSE(m.CanCut());
    m.CutToClipboard();
    EXPECT_EQ(tk::Clipboard().AsText(), u"bc");
    EXPECT_EQ(m.Text(), u"adef");
}

TEST_F(ControlClipboard, PasteIsOneUndoStepOfItsOwn) {
    TVelaMemo m;
    m.SetSelTextBuf(u"a");
    m.SetSelTextBuf(u"b");
    tk::Clipboard().SetAsText(u"PASTED\r\nTEXT");
    m.PasteFromClipboard();
    m.SetSelTextBuf(u"c");
    m.Undo();
    EXPECT_EQ(m.Text(), u"abPASTED\r\nTEXT");
    m.Undo();
    EXPECT_EQ(m.Text(), u"ab");
    m.Undo();
    EXPECT_EQ(m.Text(), u"");
}

TEST_F(ControlClipboard, EditingMessages) {
    TWindowed w;
    TVelaMemo& m = *w.memo;
    m.SetText(u"hello world");
    Select(m, 0, 6);
    m.Perform(tk::WM_COPY, 0, 0);
    EXPECT_EQ(tk::Clipboard().AsText(), u"hello ");
    m.Perform(tk::WM_CUT, 0, 0);
    EXPECT_EQ(m.Text(), u"world");
    m.SetSelStart(5);
    m.Perform(tk::WM_PASTE, 0, 0);
    EXPECT_EQ(m.Text(), u"worldhello ");
    Select(m, 0, 5);
    m.Perform(tk::WM_CLEAR, 0, 0);
    EXPECT_EQ(m.Text(), u"hello ");
    m.Perform(tk::WM_UNDO, 0, 0);
    EXPECT_EQ(m.Text(), u"worldhello ");
}

// A column block is its rows, each followed by a line break, with the marker beside it.
TEST_F(ControlClipboard, ColumnBlockCopiesWithItsMarker) {
    TBlockMemo a(u"abcdef\r\nghijkl\r\nmnopqr", true);
    a.memo->SelectBlock(1, 0, 3, 1);
    ASSERT_TRUE(a.memo->ColumnBlockSelection());
    a.memo->CopyToClipboard();
    EXPECT_EQ(tk::Clipboard().AsText(), u"bc\r\nhi\r\n");
    EXPECT_EQ(tk::Clipboard().GetBytes(kBlockFormat), std::string("\x02", 1));
}

TEST_F(ControlClipboard, ColumnBlockPastesAtTheCaretColumnOnlyWithBlockSelection) {
    const struct {
        bool option;
        std::u16string expect;
    } cases[] = {
        {true, u"1234\r\nbc5678\r\nhi9"},
        {false, u"1234\r\nbc\r\nhi\r\n5678\r\n9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // (Making a headless window empties the clipboard: both controls come first.)
        TBlockMemo a(u"abcdef\r\nghijkl", false);
        TBlockMemo b(u"1234\r\n5678\r\n9", c.option);
        a.memo->SelectBlock(1, 0, 3, 1);
        a.memo->CopyToClipboard();
        // The caret at the start of the second row: the rows go down from there, in its column.
        b.memo->SetSelStart(6);
        b.memo->PasteFromClipboard();
        EXPECT_EQ(std::u16string(b.memo->Text()), c.expect);
        b.memo->CheckIntegrity();
    }
}

TEST_F(ControlClipboard, CuttingAColumnBlockIsUndoneInOneStep) {
    TBlockMemo a(u"abcdef\r\nghijkl\r\nmnopqr", true);
    // Setting the text is an update of its own, at the same depth as the cut: it would join the step.
    a.memo->ClearUndo();
    a.memo->SelectBlock(1, 0, 3, 2);
    a.memo->CutToClipboard();
    EXPECT_EQ(a.memo->Text(), u"adef\r\ngjkl\r\nmpqr");
    EXPECT_EQ(tk::Clipboard().AsText(), u"bc\r\nhi\r\nno\r\n");
    a.memo->Undo();
    EXPECT_EQ(a.memo->Text(), u"abcdef\r\nghijkl\r\nmnopqr");
    a.memo->CheckIntegrity();
}

// The marker is read only as far as it reaches; anything but a first byte of 2 means plain text.
TEST_F(ControlClipboard, BlockMarkerOfAnySize) {
    const struct {
        const char* name;
        std::string marker;
        bool column;
    } cases[] = {
        {"empty", "", false},
        {"column mark", std::string("\x02", 1), true},
        {"other byte", std::string("\x01", 1), false},
        {"zero byte", std::string(1, '\0'), false},
        {"long block starting with the mark", std::string("\x02") + std::string(4095, 'x'), true},
        {"long block of zeros", std::string(4096, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBlockMemo b(u"12\r\n34", true);
        tk::Clipboard().Open();
        tk::Clipboard().SetAsText(u"AB\r\nCD\r\n");
        tk::Clipboard().SetBytes(kBlockFormat, c.marker);
        tk::Clipboard().Close();
        b.memo->SetSelStart(0);
        b.memo->PasteFromClipboard();
        EXPECT_EQ(b.memo->Text(), c.column ? u"AB12\r\nCD34" : u"AB\r\nCD\r\n12\r\n34");
        b.memo->CheckIntegrity();
    }
}

TEST_F(ControlClipboard, NoOverwriteBlocksKeepsTheSelection) {
    const struct {
        bool persistent;
        std::u16string text;
        int32_t selStart, selLength;
    } cases[] = {
        // Without persistent blocks the selection is dropped and the text goes in at the caret.
        {false, u"abcdXYef", 6, 0},
        // With them the block survives beside the pasted text.
        {true, u"abcdXYef", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.persistent);
        TWindowed w;
        TVelaMemo& m = *w.memo;
        m.SetText(u"abcdef");
        AddOption(m, vmoNoOverwriteBlocks);
        if (c.persistent) AddOption(m, vmoPersistentBlocks);
        Select(m, 4, 2);
        tk::Clipboard().SetAsText(u"XY");
        m.PasteFromClipboard();
        EXPECT_EQ(std::u16string(m.Text()), c.text);
        EXPECT_EQ(std::min(m.SelStartNav()->Pos(), m.SelStopNav()->Pos()), c.selStart);
        EXPECT_EQ(std::abs(m.SelLength()), c.selLength);
        EXPECT_EQ(m.SelStart(), 6);
        m.CheckIntegrity();
    }
}

TEST_F(ControlClipboard, PersistentColumnBlockSurvivesAPasteAtItsEnd) {
    TBlockMemo b(u"abcdef\r\nghijkl", true);
    TVelaMemo& m = *b.memo;
    AddOption(m, vmoNoOverwriteBlocks);
    AddOption(m, vmoPersistentBlocks);
    m.SelectBlock(1, 0, 3, 1);
    tk::Clipboard().SetAsText(u"XY");
    m.PasteFromClipboard();
    EXPECT_EQ(m.Text(), u"abcdef\r\nghiXYjkl");
    EXPECT_TRUE(m.ColumnBlockSelection());
    EXPECT_EQ(m.SelText(), u"bc\r\nhi\r\n");
    EXPECT_EQ(m.SelStart(), 13);
    m.CheckIntegrity();
}

// A column block put in directly goes to the caret's column, keeps a persistent selection around it and
// brings the caret into view.
TEST_F(ControlClipboard, InsertBlockKeepsTheBlockAndShowsTheCaret) {
    const struct {
        bool persistent;
        std::u16string text;
        int32_t selStart, selLength;
    } cases[] = {
        {false, u"abcdXef\r\nghijYkl\r\n    Z", 23, 0},
        {true, u"abcdXef\r\nghijYkl\r\n    Z", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.persistent);
        TWindowed w(umImmediate, 200, 20);
        TVelaMemo& m = *w.memo;
        m.SetScrollTime(0);
        m.SetWordWrap(false);
        m.SetText(u"abcdef\r\nghijkl");
        AddOption(m, vmoNoOverwriteBlocks);
        if (c.persistent) AddOption(m, vmoPersistentBlocks);
        Select(m, 4, 2);
        m.InsertBlock(u"X\r\nY\r\nZ");
        EXPECT_EQ(std::u16string(m.Text()), c.text);
        EXPECT_EQ(std::min(m.SelStartNav()->Pos(), m.SelStopNav()->Pos()), c.selStart);
        EXPECT_EQ(std::abs(m.SelLength()), c.selLength);
        // The caret (at 4, the selection's start end) decides the column; it ends after the last row,
        // on the third line, below a one-line window.
        EXPECT_EQ(m.SelStart(), 23);
        EXPECT_GE(m.FirstVisibleLine(), 1);
        m.CheckIntegrity();
    }
}

TEST_F(ControlClipboard, IntegrityCheckNamesTheFirstViolationAndTheVersion) {
    TVelaMemo m;
    EXPECT_NO_THROW(m.CheckIntegrity());
    m.SetText(u"one\r\ntwo");
    EXPECT_NO_THROW(m.CheckIntegrity());
    m.IParList()->fTextLen += 1;
    try {
        m.CheckIntegrity();
        ADD_FAILURE() << "no exception";
    } catch (const tk::Exception& e) {
        EXPECT_EQ(e.Message(), u"Error 5 in " + m.Version());
    }
    m.IParList()->fTextLen -= 1;
    m.CheckIntegrity();
}

} // namespace
} // namespace vela::test
