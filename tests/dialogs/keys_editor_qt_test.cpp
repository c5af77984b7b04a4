/*
 * Drives the key list editor window with simulated mouse and key events, then looks at its
 * controls and at the edited list. A test fills a list, builds the dialog on it and acts on it;
 * edits stay in the dialog until OK, and Finish tells whether they changed the list. Calls that
 * open a modal window block, so the answer is queued with WhenModal beforehand. The expected
 * numbers come from the keys that the fixture puts in, above all begin with its style 0x21.
 */
#include "DialogsFixture.h"
#include "DialogsQt.h"

#include "VelaMemo/dialogs/VelaKeys.h"
#include "VelaMemo/dialogs/VelaKeysForm.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace vela::test {
namespace {

using tk::qt::ToQString;

QStringList Captions(QTreeWidget* lv, int column) {
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) out << lv->topLevelItem(i)->text(column);
    return out;
}

void Select(TDlgExtKeysEditor& dlg, std::initializer_list<int> rows) {
    dlg.lvKeys->clearSelection();
    for (int r : rows) dlg.lvKeys->topLevelItem(r)->setSelected(true);
    // NoUpdate moves the focus to the first given row without touching the selection just made;
    // the plain call would change that selection as well. The row list must not be empty.
    dlg.lvKeys->setCurrentItem(dlg.lvKeys->topLevelItem(*rows.begin()), 0, QItemSelectionModel::NoUpdate);
}

// Clicks a check box on its box (its middle may lie past its caption).
void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Types into the in-place editor the list view opened and confirms it.
void TypeIntoEditor(QTreeWidget* lv, const QString& text) {
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : lv->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    // Returns from this helper alone, so the calling test goes on after a missing editor.
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the edit from its event queue
}

TEST(KeysEditorWindow, OpensWithTheListAndTheExtendedControls) {
    TExtKeywordList kw;
    FillKeywords(kw);
    TDlgExtKeysEditor dlg(kw, true, true);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Extended Keywords editor"));
    EXPECT_EQ(Captions(dlg.lvKeys, 0), (QStringList{"begin", "énd", "x"}));
    // The first key is selected at opening, so the controls show begin: style 0x21 is bold (0x01)
    // with the alternate font (0x20), and it has context 7, scope 3, a background and no
    // foreground colour.
    EXPECT_EQ(dlg.lblSelCount->text(), QStringLiteral("1 of 3 selected"));
    EXPECT_TRUE(dlg.panExtended->isVisible());
    EXPECT_FALSE(dlg.ChkBCrossPar->isVisible());
    EXPECT_TRUE(dlg.ChkBBold->isChecked());
    EXPECT_TRUE(dlg.ChkBAltFont->isChecked());
    EXPECT_FALSE(dlg.ChkBHighlight->isChecked());
    EXPECT_EQ(dlg.EdContext->text(), QStringLiteral("7"));
    EXPECT_EQ(dlg.EdScope->text(), QStringLiteral("3"));
    EXPECT_TRUE(dlg.ShpBackgnd->isVisible());
    EXPECT_FALSE(dlg.ShpForegnd->isVisible());
    EXPECT_TRUE(dlg.BtnDelete->isEnabled());
    EXPECT_FALSE(SaveArtifact(dlg, QStringLiteral("keys_editor.png")).isEmpty());
    dlg.reject();
}

TEST(KeysEditorWindow, EditsAddsDeletesAndChangesOnlyOnOk) {
    TExtKeywordList kw;
    FillKeywords(kw);
    TDlgExtKeysEditor dlg(kw, true, true);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // F2 edits the focused keyword in place.
    Select(dlg, {2});
    dlg.lvKeys->setFocus();
    QTest::keyClick(dlg.lvKeys, Qt::Key_F2);
    TypeIntoEditor(dlg.lvKeys, QStringLiteral("while"));
    // Add appends a key and edits it at once.
    QTest::mouseClick(dlg.btnAdd, Qt::LeftButton);
    TypeIntoEditor(dlg.lvKeys, QStringLiteral("loop"));
    EXPECT_EQ(Captions(dlg.lvKeys, 0), (QStringList{"begin", "énd", "while", "loop"}));

    // Two keys of which one is bold: the box is grey, and italic goes to both without touching bold.
    Select(dlg, {1, 3});
    EXPECT_EQ(dlg.lblSelCount->text(), QStringLiteral("2 of 4 selected"));
    EXPECT_EQ(dlg.ChkBBold->checkState(), Qt::PartiallyChecked);
    ClickBox(dlg.ChkBItalic);
    dlg.EdContext->setFocus();
    dlg.EdContext->selectAll();
    QTest::keyClicks(dlg.EdContext, QStringLiteral("70000"));
    // Tab leaves the field while both keys are still selected, so the number goes to these two.
    QTest::keyClick(dlg.EdContext, Qt::Key_Tab);

    Select(dlg, {0});
    QTest::mouseClick(dlg.BtnDelete, Qt::LeftButton);
    EXPECT_FALSE(dlg.BtnDelete->isEnabled());
    EXPECT_EQ(kw.Count(), 3); // nothing reaches the list before OK

    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    ASSERT_TRUE(dlg.Finish());
    // The count is 3 before and after, since loop comes in and begin goes, so the names have to
    // show the change.
    ASSERT_EQ(kw.Count(), 3);
    EXPECT_EQ(kw.getKeywords(0), u"énd");
    // The key énd was bold (0x01) and gains italic (0x02), which makes 0x03; loop starts at 0x00
    // and ends at 0x02.
    EXPECT_EQ(kw.getKeyInfo(0).Style, 0x03);
    // The context number keeps 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(kw.getKeyInfo(0).ContextNumber, 4464);
    EXPECT_EQ(kw.getKeywords(1), u"while");
    EXPECT_EQ(kw.getKeyInfo(1).Style, 0x00);
    EXPECT_EQ(kw.getKeywords(2), u"loop");
    EXPECT_EQ(kw.getKeyInfo(2).Style, 0x02);
    EXPECT_EQ(kw.getKeyInfo(2).ContextNumber, 4464);
}

TEST(KeysEditorWindow, CancelAndUnchangedOkLeaveTheList) {
    TExtKeywordList kw;
    FillKeywords(kw);
    const TKeyItems before = ItemsOf(kw);
    {
        TDlgExtKeysEditor dlg(kw, false, true);
        dlg.show();
        // Removes the key selected at opening, so that Cancel has a change to throw away.
        QTest::mouseClick(dlg.BtnDelete, Qt::LeftButton);
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        EXPECT_FALSE(dlg.Finish());
    }
    {
        TDlgExtKeysEditor dlg(kw, false, true);
        dlg.show();
        EXPECT_FALSE(dlg.panExtended->isVisible());
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        // OK alone isn't enough: without a change Finish returns false and the list is left as it
        // was.
        EXPECT_FALSE(dlg.Finish());
    }
    EXPECT_EQ(ItemsOf(kw), before);
}

TEST(KeysEditorWindow, WithoutListChangesOnlyAttributesChange) {
    TExtKeywordList kw;
    FillKeywords(kw);
    // The last constructor argument forbids changes to the list itself: keys, match case, context,
    // scope and position are locked, while styles, cursor and colours stay open.
    TDlgExtKeysEditor dlg(kw, true, false);
    dlg.show();
    for (QWidget* w :
         std::initializer_list<QWidget*>{dlg.btnInsert, dlg.btnAdd, dlg.BtnDelete, dlg.ChkBMatchCase,
                                         dlg.EdContext, dlg.EdScope, dlg.rgPosInfo})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(dlg.LblHint->isVisible());
    EXPECT_EQ(dlg.lvKeys->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (QAction* load : dlg.fLoadItems) EXPECT_FALSE(load->isVisible());
    ClickBox(dlg.ChkBItalic);
    const int hourGlass = dlg.cbCursors->findText(QStringLiteral("crHourGlass"));
    ASSERT_GE(hourGlass, 0);
    dlg.cbCursors->setCurrentIndex(hourGlass);
    // Qt sends activated only when the user picks an entry, so the test sends it after setting the
    // index.
    emit dlg.cbCursors->activated(hourGlass);
    // The label wears the chosen cursor as a preview, and crHourGlass is Qt's wait cursor.
    EXPECT_EQ(dlg.LblMouse->cursor().shape(), Qt::WaitCursor);
    QTest::mouseClick(dlg.btnClearBackground, Qt::LeftButton);
    // Clearing sets the colour to -1, which means none, so the swatch and its clear button both
    // go.
    EXPECT_FALSE(dlg.ShpBackgnd->isVisible());
    EXPECT_FALSE(dlg.btnClearBackground->isVisible());
    dlg.SetSelectedColor(true, 0x0000FF);
    EXPECT_TRUE(dlg.ShpForegnd->isVisible());
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    ASSERT_TRUE(dlg.Finish());
    EXPECT_EQ(kw.getKeyInfo(0).Style, 0x23);
    EXPECT_EQ(kw.getKeyInfo(0).Cursor, tk::crHourGlass);
    EXPECT_EQ(kw.getKeyInfo(0).Backgnd, -1);
    EXPECT_EQ(kw.getKeyInfo(0).Foregnd, 0x0000FF);
    EXPECT_EQ(kw.getKeywords(0), u"begin");
}

TEST(KeysEditorWindow, StartStopKeysArePromptedAndKeepTheirOptions) {
    TExtStartStopList ss;
    FillStartStop(ss);
    TDlgExtKeysEditor dlg(ss, true);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Extended Start-Stop keys Editor"));
    EXPECT_EQ(dlg.gbTitle->title(), QString());
    EXPECT_EQ(dlg.gbOptions->title(), QStringLiteral("Options for selected start-stop keys"));
    // Start-stop keys show the start key in column 1 and the stop key in column 2, where keywords
    // use column 0.
    EXPECT_EQ(Captions(dlg.lvKeys, 1), (QStringList{"/*", "//"}));
    EXPECT_EQ(Captions(dlg.lvKeys, 2), (QStringList{"*/", ""}));
    // The box is the reverse of ssoParStop: the first key doesn't have that option, so its range
    // may cross the paragraph end and the box is checked.
    EXPECT_TRUE(dlg.ChkBCrossPar->isChecked());
    EXPECT_TRUE(dlg.cbCollapsible->isChecked());
    EXPECT_FALSE(SaveArtifact(dlg, QStringLiteral("start_stop_editor.png")).isEmpty());

    // Insert before the focused key prompts for its start and stop keys.
    std::vector<QString> answers{QStringLiteral("<!--"), QStringLiteral("-->")};
    std::vector<QString> prompts;
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        prompts.push_back(input->labelText());
        input->setTextValue(answers[prompts.size() - 1]);
        input->accept();
        // The second prompt opens after the first is accepted, so the action queues itself again
        // until the answers run out. It captures itself by reference and must outlive the timers.
        if (prompts.size() < answers.size()) WhenModal(answer);
    };
    WhenModal(answer);
    // The click returns only after both prompts are closed.
    QTest::mouseClick(dlg.btnInsert, Qt::LeftButton);
    EXPECT_EQ(prompts, (std::vector<QString>{"Enter the new start key", "Enter the new stop key"}));
    EXPECT_EQ(Captions(dlg.lvKeys, 1), (QStringList{"<!--", "/*", "//"}));

    // A click on the key selected alone prompts again; cancelling the first prompt changes nothing.
    bool prompted = false;
    WhenModal([&](QWidget* w) {
        prompted = qobject_cast<QInputDialog*>(w) != nullptr;
        static_cast<QDialog*>(w)->reject();
    });
    Select(dlg, {0});
    const QRect row0 = dlg.lvKeys->visualItemRect(dlg.lvKeys->topLevelItem(0));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    QTest::mouseClick(dlg.lvKeys->viewport(), Qt::LeftButton, {}, row0.center());
    EXPECT_EQ(Captions(dlg.lvKeys, 1), (QStringList{"<!--", "/*", "//"}));
    EXPECT_TRUE(prompted);

    Select(dlg, {2});
    ClickBox(dlg.ChkBCrossPar); // the line comment now may go on
    QTest::mouseClick(dlg.btnMoveUp, Qt::LeftButton);
    EXPECT_EQ(Captions(dlg.lvKeys, 1), (QStringList{"<!--", "//", "/*"}));
    EXPECT_EQ(dlg.SelectedRows(), std::vector<int32_t>{1});

    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    ASSERT_TRUE(dlg.Finish());
    ASSERT_EQ(ss.Count(), 3);
    EXPECT_EQ(ss.Items(0)->StopKeyStr, u"-->");
    // A new key starts with context number 1.
    EXPECT_EQ(ss.Items(0)->Attributes.ContextNumber, 1);
    EXPECT_EQ(ss.Items(1)->StartKeyStr, u"//");
    // Checking the box took ssoParStop away; ssoDelStop has no part in it and stays.
    EXPECT_EQ(ss.Items(1)->ssOptions, SSOpt(ssoDelStop));
    EXPECT_EQ(ss.Items(2)->ssOptions, SSOpt(ssoCollapsible));
}

TEST(KeysEditorWindow, FilesAppendAndBadFilesLeaveTheKeys) {
    ScratchDir dir;
    TExtKeywordList kw;
    FillKeywords(kw);
    TDlgExtKeysEditor dlg(kw, true, true);
    dlg.SaveFile(TDlgExtKeysEditor::TFileForm::Binary, dir.File("k.kbn"));
    dlg.LoadFile(TDlgExtKeysEditor::TFileForm::Binary, dir.File("k.kbn"));
    // Loading adds to the keys already there: 3 + 3 = 6.
    EXPECT_EQ(dlg.lvKeys->topLevelItemCount(), 6);
    EXPECT_TRUE(dlg.Modified());

    // The 30 bytes keep the 19 header bytes, the list start and ten bytes more, so the list breaks
    // off before its end mark.
    std::filesystem::resize_file(dir.Path("k.kbn"), 30);
    EXPECT_THROW(dlg.LoadFile(TDlgExtKeysEditor::TFileForm::Binary, dir.File("k.kbn")), EKeyListFileError);
    // A failed load adds no part of the file, neither in the view nor in the logic.
    EXPECT_EQ(dlg.lvKeys->topLevelItemCount(), 6);
    EXPECT_EQ(dlg.Logic().Items.size(), 6u);
}

TEST(KeysEditorWindow, EntryPointRunsTheWindowModally) {
    TExtKeywordList kw;
    FillKeywords(kw);
    WhenModal([](QWidget* w) {
        auto* dlg = dynamic_cast<TDlgExtKeysEditor*>(w);
        ASSERT_NE(dlg, nullptr);
        ClickBox(dlg->ChkBUnderline);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(EditKeywordList(&kw, false, true));
    // Underline is 0x04, and 0x21 + 0x04 = 0x25.
    EXPECT_EQ(kw.getKeyInfo(0).Style, 0x25);

    WhenModal(
        [](QWidget* w) { QTest::mouseClick(static_cast<TDlgExtKeysEditor*>(w)->OKBtn, Qt::LeftButton); });
    TExtStartStopList ss;
    EXPECT_FALSE(EditStartStopList(&ss, false));
}

} // namespace
} // namespace vela::test
