/*
 * Checks the logic behind a dialog that edits one control's text and settings in a second control.
 * Show copies text, colour and alignment from the edited control into the editor, Apply and Ok
 * carry changes back, and Cancel returns the control to the text it had at Show. The tests act as
 * the user by typing, toggling a style or changing the font in the editor, then compare both
 * controls and the logic's flags. Where the logic is used, Show runs before the other calls, which
 * work on the state it sets up.
 */
#include "DialogsFixture.h"

#include "VelaMemo/dialogs/LinesEditor.h"

#include <fstream>

namespace vela::test {
namespace {

// The literal is split after \x02 because b is a hex digit: in one piece the escape would read on
// as \x02b.
const UnicodeString kStyled = u"a \x02"
                              u"bold\x02 word";

struct LinesEditorTest : testing::Test {
    TVelaMemo edited, editor;
    TLinesEditorLogic logic{editor};
    LinesEditorTest() {
        edited.SetStaticFormat(true);
        edited.SetText(kStyled);
        edited.SetHighlightColor(tk::clBlue);
        edited.SetAlignment(taCenter);
        logic.MyMemo = &edited;
    }
    void Type(const UnicodeString& s) {
        editor.SetSelStart(editor.CharCount());
        editor.SetSelText(s);
    }
};

TEST_F(LinesEditorTest, ShowCopiesTheStyledTextAndSettings) {
    logic.Show();
    EXPECT_EQ(logic.OrgTxt, kStyled);
    EXPECT_EQ(editor.Text(), kStyled);
    EXPECT_EQ(editor.HighlightColor(), tk::clBlue);
    EXPECT_EQ(editor.Alignment(), taCenter);
    EXPECT_EQ(editor.ScrollTime(), 0);
    EXPECT_TRUE(logic.StylesEnabled());
    EXPECT_FALSE(logic.ApplyEnabled);
    EXPECT_FALSE(editor.CanUndo()); // undo cannot take the shown text away
}

TEST_F(LinesEditorTest, ApplyThenCancelGivesBackTheOriginalText) {
    logic.Show();
    Type(u"!");
    EXPECT_TRUE(logic.ApplyEnabled);
    EXPECT_EQ(edited.Text(), kStyled); // nothing reaches the control before Apply
    logic.Apply();
    EXPECT_EQ(edited.Text(), kStyled + u"!");
    EXPECT_FALSE(logic.ApplyEnabled);
    logic.Cancel();
    EXPECT_EQ(edited.Text(), kStyled);
}

TEST_F(LinesEditorTest, OkAppliesStylesAndFonts) {
    int chained = 0;
    // Set before Show, so the logic has to notice font changes for itself and still call a handler
    // that was already there.
    editor.Font()->OnChange = [&](tk::TObject*) { ++chained; };
    logic.Show();
    editor.SetSelStart(0);
    editor.SetSelLength(1);
    logic.ToggleStyle(1); // italic
    editor.Font()->SetSize(14);
    EXPECT_TRUE(logic.FontChanged);
    EXPECT_GT(chained, 0);
    logic.Ok();
    EXPECT_EQ(edited.Font()->Size(), 14);
    EXPECT_EQ(edited.Text(), editor.Text());
    EXPECT_NE(edited.Text(), kStyled);
    editor.SetSelStart(1);
    EXPECT_TRUE(logic.StyleButtons()[1]);
    EXPECT_FALSE(logic.StyleButtons()[0]);
}

TEST_F(LinesEditorTest, OkWithoutChangeLeavesTheControl) {
    logic.Show();
    // Changed behind the editor's back after Show: Ok with nothing edited must not write the
    // editor's older text over it.
    edited.SetText(u"changed elsewhere");
    logic.Ok();
    EXPECT_EQ(edited.Text(), u"changed elsewhere");
}

TEST_F(LinesEditorTest, StyleButtonsNeedStyledText) {
    edited.SetStaticFormat(false);
    logic.Show();
    EXPECT_FALSE(logic.StylesEnabled());
}

TEST_F(LinesEditorTest, FilesRoundTrip) {
    ScratchDir dir;
    logic.Show();
    EXPECT_FALSE(logic.Save()); // a new text has no name yet
    logic.SaveAs(dir.File("notes"));
    EXPECT_EQ(logic.EditFile, dir.File("notes.TXT"));
    ASSERT_TRUE(std::filesystem::exists(dir.Path("notes.TXT")));
    logic.New();
    EXPECT_EQ(editor.Text(), u"");
    EXPECT_TRUE(logic.EditFile.empty());
    logic.LoadFile(dir.File("notes.TXT"));
    EXPECT_EQ(editor.Text(), kStyled);
    EXPECT_THROW(logic.LoadFile(dir.File("missing.txt")), tk::EFOpenError);
}

// Only the file name decides: a dot in a folder name does not count, while a trailing or leading
// dot in the name does.
TEST(LinesSaveAsName, AddsTxtOnlyWithoutExtension) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"notes", u"notes.TXT"},           {u"notes.", u"notes."},
        {u"notes.md", u"notes.md"},         {u"/tmp/a.b/notes", u"/tmp/a.b/notes.TXT"},
        {u"/tmp/.hidden", u"/tmp/.hidden"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(LinesSaveAsName(in), out) << tk::UnicodeToUtf8(in);
}

} // namespace
} // namespace vela::test
