/*
 * Runs the styled text editor window against a control and compares the control's text before and
 * after. Showing the form loads that text into its own editor; typing changes this copy until
 * Apply or OK writes it to the control, and Cancel puts the first text back even after Apply. The
 * tests send mouse and key events or call the form's handlers, and queue an action with WhenModal
 * before a call that opens a message box.
 */
#include "DialogsQt.h"

#include "VelaMemo/dialogs/VelaLns.h"
#include "VelaMemo/toolkit/controls/Dialogs.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vela::test {
namespace {

// The literal is split after the first \x02 because a following b would be read as another hex
// digit. The two \x02 codes enclose the styled word.
const UnicodeString kStyled = u"first \x02"
                              u"bold\x02 line\r\nsecond line";

struct LinesWindow : testing::Test {
    // Declared before the form, so it is destroyed after it; the form keeps a pointer to it in
    // MyMemo.
    TVelaMemo edited;
    TFrmVelaLines form;
    LinesWindow() {
        edited.SetStaticFormat(true);
        edited.SetText(kStyled);
        form.MyMemo = &edited;
    }
    void Open() {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QWidget* Client() { return tk::qt::ClientWidget(form.VelaMemo1->Handle()); }
};

TEST_F(LinesWindow, OpensOnTheControlsStyledText) {
    Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vela Lines Editor"));
    EXPECT_EQ(form.VelaMemo1->Text(), kStyled);
    EXPECT_EQ(form.OrgTxt(), kStyled);
    EXPECT_NE(Client(), nullptr);
    EXPECT_FALSE(form.BtnApply->isEnabled());
    EXPECT_FALSE(form.BtnUndo->isEnabled());
    EXPECT_FALSE(form.FindNext1->isEnabled());
    for (QToolButton* b : form.fStyleButtons) EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(form.LblPar->text(), QStringLiteral("1"));
    EXPECT_FALSE(SaveArtifact(form, QStringLiteral("lines_editor.png")).isEmpty());
    form.reject();
}

TEST_F(LinesWindow, TypedEditsReachTheControlOnOkWithTheirStyles) {
    Open();
    QWidget* client = Client();
    ASSERT_NE(client, nullptr);
    QTest::mouseClick(form.BtnEnd, Qt::LeftButton);
    // The caret is at the end, so the last line becomes "second line!" in paragraph 2, and the
    // control keeps its old text until OK.
    QTest::keyClicks(client, "!");
    EXPECT_TRUE(form.BtnApply->isEnabled());
    EXPECT_TRUE(form.BtnUndo->isEnabled());
    EXPECT_EQ(form.LblPar->text(), QStringLiteral("2"));
    EXPECT_EQ(edited.Text(), kStyled);

    form.VelaMemo1->SetSelStart(0);
    form.VelaMemo1->SetSelLength(5);
    QTest::mouseClick(form.fStyleButtons[1], Qt::LeftButton); // italic
    form.VelaMemo1->SetSelLength(0);
    // A caret inside the first word, with nothing selected, makes the buttons show the style
    // there: italic on, bold off.
    form.VelaMemo1->SetSelStart(2);
    EXPECT_TRUE(form.fStyleButtons[1]->isChecked());
    EXPECT_FALSE(form.fStyleButtons[0]->isChecked());
    const UnicodeString edited_text = form.VelaMemo1->Text();
    EXPECT_NE(edited_text.find(u"line!"), UnicodeString::npos);

    QTest::mouseClick(form.BtnOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(edited.Text(), edited_text);
    EXPECT_NE(edited.Text(), kStyled);
}

TEST_F(LinesWindow, CancelAfterApplyRestoresTheText) {
    Open();
    QTest::mouseClick(form.BtnEnd, Qt::LeftButton);
    QTest::keyClicks(Client(), "xyz");
    QTest::mouseClick(form.BtnApply, Qt::LeftButton);
    EXPECT_FALSE(form.BtnApply->isEnabled());
    EXPECT_EQ(edited.Text(), kStyled + u"xyz");
    QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Apply had already changed the control, so this text comes from the copy the form took when
    // it was opened.
    EXPECT_EQ(edited.Text(), kStyled);
}

TEST_F(LinesWindow, MenusFollowTheEditor) {
    Open();
    // The menu items are brought up to date as the menu opens, so the test sends the signal
    // instead of opening it.
    emit form.mnuEdit->aboutToShow();
    EXPECT_FALSE(form.Undo1->isEnabled());
    QTest::keyClicks(Client(), "ab");
    emit form.mnuEdit->aboutToShow();
    EXPECT_TRUE(form.Undo1->isEnabled());
    EXPECT_FALSE(form.Redo1->isEnabled());
    QTest::mouseClick(form.BtnUndo, Qt::LeftButton);
    EXPECT_TRUE(form.BtnRedo->isEnabled());

    form.Toolbar1->trigger();
    EXPECT_FALSE(form.PanToolbar->isVisible());
    EXPECT_FALSE(form.Toolbar1->isChecked());
    form.Toolbar1->trigger();
    EXPECT_TRUE(form.PanToolbar->isVisible());
    form.reject();
}

TEST_F(LinesWindow, StyleButtonsNeedStyledText) {
    edited.SetStaticFormat(false);
    Open();
    for (QToolButton* b : form.fStyleButtons) EXPECT_FALSE(b->isEnabled());
    form.reject();
}

TEST_F(LinesWindow, SearchSelectsOrReportsAndEnablesFindNext) {
    Open();
    form.FindDialog1().SetFindText(u"line");
    form.FindDialog1Find();
    EXPECT_EQ(form.VelaMemo1->SelText(), u"line");
    const int32_t at = form.VelaMemo1->SelStart();
    EXPECT_TRUE(form.FindNext1->isEnabled());

    QString message;
    // FindDialog1Find blocks in the message box, so the action that closes it must be queued
    // first.
    WhenModal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) message = box->text();
        static_cast<QDialog*>(w)->accept();
    });
    form.FindDialog1().SetFindText(u"absent");
    form.FindDialog1Find();
    EXPECT_EQ(message, QStringLiteral("Search string not found"));
    // A failed search leaves the selection of the last hit alone.
    EXPECT_EQ(form.VelaMemo1->SelStart(), at);
    EXPECT_EQ(form.VelaMemo1->SelText(), u"line");
    form.reject();
}

} // namespace
} // namespace vela::test
