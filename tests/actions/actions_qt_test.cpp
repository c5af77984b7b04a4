// The search actions on a control in a real window, through the Qt find and replace dialogs.
#include "VelaMemo/actions/vmActions.h"
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/qt/QtDialogs.h"
#include "toolkit/qt/QtTestApp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace vela {
namespace {

using namespace tk;

// Compares the whole caption, including the & that marks the shortcut key; null when no button has
// it.
QPushButton* Button(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class QtVmActions : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before the first form creates a window.
        QtTestApp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 320, 200);
        memo = new TVelaMemo(form.get());
        memo->SetBounds(0, 0, 300, 180);
        memo->SetParent(form.get());
        form->Show();
        memo->SetText(u"one two one\r\nOne");
        memo->SetFocus();
        // Lets pending window events run, so that focus has settled before the test body starts.
        QApplication::processEvents();
    }
    void TearDown() override {
        memo->Finalize();
        form.reset();
    }
    std::unique_ptr<TForm> form;
    TVelaMemo* memo = nullptr;
};

TEST_F(QtVmActions, FindAndReplaceThroughTheQtDialogs) {
    // The actions work on the active control, so everything below depends on the memo having the
    // focus.
    ASSERT_EQ(Screen().ActiveControl(), memo);
    TvmSearchFind find(form.get());
    EXPECT_TRUE(find.Execute());
    qt::TQtFindDialog* w = qt::QtDialogService().FindWindow(*find.Dialog());
    ASSERT_TRUE(w);
    w->findChildren<QLineEdit*>().front()->setText(QStringLiteral("one"));
    Button(w, QStringLiteral("&Find Next"))->click();
    // The caret lands behind the match: the first "one" covers 0 to 3. The next search goes on
    // from there and finds 8 to 11.
    EXPECT_EQ(memo->SelStart(), 3);
    Button(w, QStringLiteral("&Find Next"))->click();
    EXPECT_EQ(memo->SelStart(), 11);
    w->reject();

    TvmSearchReplace replace(form.get());
    // Replace all starts at the caret, which the searches left at 11; from there both lower-case
    // matches would be missed.
    memo->SetSelStart(0);
    EXPECT_TRUE(replace.Execute());
    w = qt::QtDialogService().FindWindow(*replace.Dialog());
    ASSERT_TRUE(w);
    auto edits = w->findChildren<QLineEdit*>();
    // The find text is the first edit and the replacement the second.
    ASSERT_EQ(edits.size(), 2);
    edits[0]->setText(QStringLiteral("one"));
    edits[1]->setText(QStringLiteral("1"));
    w->findChildren<QCheckBox*>().front()->setChecked(true); // match case
    Button(w, QStringLiteral("Replace &All"))->click();
    // "One" in the second paragraph stays because case must match.
    EXPECT_EQ(memo->Text(), u"1 two 1\r\nOne");
    w->reject();
    // Closing the Qt window must also reach the dialog object behind it.
    EXPECT_FALSE(replace.Dialog()->Showing());
}

} // namespace
} // namespace vela
