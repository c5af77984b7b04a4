// The find/replace dialog of the Qt backend and the file-filter conversion.
#include "QtTestApp.h"

#include "VelaMemo/toolkit/qt/QtDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tk;

namespace {

TEST(QtDialogs, FileFiltersBecomeQtFilters) {
    QtTestApp();
    struct Case {
        const char16_t* ours;
        const char* qt;
    } cases[] = {
        {u"Text files|*.txt;*.log|All files|*", "Text files (*.txt *.log);;All files (*)"},
        {u"Pascal (*.pas)|*.pas", "Pascal (*.pas)"},
        {u"", ""},
    };
    // The input alternates descriptions and patterns. Semicolons between patterns become spaces
    // and pairs are joined by ";;"; a description that already shows its pattern does not get it
    // twice.
    for (const Case& c : cases) EXPECT_EQ(qt::QtFileFilter(c.ours), QString::fromLatin1(c.qt));
}

// Captions are compared exactly, including the "&" of the shortcut letter. A missing button gives
// null, which the callers below do not check.
QPushButton* Button(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(QtDialogs, ReplaceDialogDrivesItsEventsUntilClosed) {
    QtTestApp();
    TReplaceDialog dialog(nullptr);
    dialog.SetFindText(u"old");
    dialog.SetReplaceText(u"new");
    std::vector<std::pair<UnicodeString, TFindOptions>> calls;
    dialog.OnFind = [&](TObject*) { calls.push_back({dialog.FindText(), dialog.Options()}); };
    dialog.OnReplace = [&](TObject*) { calls.push_back({dialog.ReplaceText(), dialog.Options()}); };
    // Execute returns with the dialog still showing, so its window can be looked up and driven
    // from here.
    dialog.Execute();
    qt::TQtFindDialog* w = qt::QtDialogService().FindWindow(dialog);
    ASSERT_TRUE(w);
    auto edits = w->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    // The first edit holds the find text; the second keeps "new", which the replace event reports.
    edits[0]->setText(QStringLiteral("needle"));
    w->findChildren<QCheckBox*>().front()->setChecked(true); // match case
    Button(w, QStringLiteral("&Find Next"))->click();
    Button(w, QStringLiteral("Replace &All"))->click();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, u"needle");
    EXPECT_TRUE(calls[0].second.Contains(frFindNext));
    EXPECT_TRUE(calls[0].second.Contains(frMatchCase));
    EXPECT_EQ(calls[1].first, u"new");
    EXPECT_TRUE(calls[1].second.Contains(frReplaceAll));
    // Options describe the button just pressed, so frFindNext from the earlier click must be gone.
    EXPECT_FALSE(calls[1].second.Contains(frFindNext));
    // Closing the window must also end the dialog's showing state and its entry in the service.
    w->reject();
    EXPECT_FALSE(dialog.Showing());
    EXPECT_FALSE(qt::QtDialogService().FindWindow(dialog));
}

} // namespace
