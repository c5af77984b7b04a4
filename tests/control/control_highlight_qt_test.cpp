// A C++ file opened in a window of the Qt backend, laid out in the background and painted: every line
// shows the keywords a fresh parse gives it.
#include "ControlFixture.h"

#include "VelaMemo/highlighters/CPPHilit.h"
#include "toolkit/qt/QtTestApp.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vela::test {
namespace {

// Style bits of every character after both passes; '.' for no attribute.
std::string Styles(TVelaMemo& m) {
    return EachCharacter(m, [](std::string& out, const DynInfoRec& d) {
        out += d.Active() ? static_cast<char>('A' + (d.DynStyle & 0x1F)) : '.';
    });
}

TEST(ControlHighlightQt, FileOpenedInTheBackgroundShowsItsKeywords) {
    QtTestApp();
    const std::u16string text = u"#include <x>\r\nint main() {\r\n    for (;;) return 0; // done\r\n}\r\n"
                                u"const char* s = \"while\";\r\n";
    auto form = std::make_unique<tk::TForm>(nullptr);
    form->SetBounds(0, 0, 420, 140);
    auto* memo = new TVelaMemo(form.get());
    memo->SetUpdateMode(umBackground);
    memo->SetBounds(0, 0, 400, 120);
    memo->SetParent(form.get());
    form->HandleNeeded();
    form->Show();
    tk::TMemoryStream s;
    s.WriteBuffer(text.data(), static_cast<int32_t>(text.size() * 2));
    s.SetPosition(0);
    memo->Lines()->LoadFromStream(s, tk::TEncoding::Unicode());
    memo->SetHighlighter(new TCPPHighlighter(memo));
    memo->ReApplyKeywords();
    QElapsedTimer t;
    t.start();
    while (memo->FormatCompleted() < memo->ParagraphCount() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QWidget* client = tk::qt::ClientWidget(memo->Handle())) client->grab();
    QCoreApplication::processEvents();

    TVelaMemo fresh;
    fresh.SetHighlighter(new TCPPHighlighter(&fresh));
    fresh.SetText(text);
    const std::string shown = Styles(*memo), expected = Styles(fresh);
    EXPECT_EQ(shown, expected);
    // "int", "for", "return" and "const" are keywords: some characters are bold.
    EXPECT_NE(expected.find('B'), std::string::npos);
    memo->Finalize();
}

} // namespace
} // namespace vela::test
