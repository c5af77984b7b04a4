// Qt input reaching a control's window procedure as the toolkit's messages, and what the control
// paints appearing in its widget.
#include "QtTestApp.h"

#include "../../../apps/tkdemo/DemoControl.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tk;
using tkdemo::TDemoControl;

namespace {

// Sends Qt events to the client widget of an embedded demonstration control, then checks the
// messages in the control's log, its state or its grabbed pixels. SetUp builds the chain from host
// window to frame to client and gives it the focus; events go to the client, and the control's
// window procedure logs what arrives. Tests filter that log with Only, so unrelated messages do
// not disturb them. Some go the other way, calling the toolkit and looking at the Qt widget. Each
// test gets a fresh host, control and log.
class QtWindows : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        control = std::make_unique<TDemoControl>(nullptr, true);
        frame = qt::EmbedControl(*control, host.get());
        frame->setGeometry(10, 10, 320, 160);
        host->show();
        client = qt::ClientWidget(control->Handle());
        ASSERT_TRUE(client);
        // Qt gives the keyboard focus only inside the active window, so activation has to be
        // complete before setFocus.
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        client->setFocus();
        // Lets pending show, activation and focus events arrive first, so that clearing the log
        // afterwards removes the messages of the setup.
        QApplication::processEvents();
        control->Log.clear();
    }
    // The handle goes while the host still exists. The members are destroyed after this in reverse
    // order of declaration, the control before the host.
    void TearDown() override { control->DestroyHandle(); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TDemoControl> control;
    // Neither pointer owns its widget; both are valid only while the control's handle exists.
    QWidget* frame = nullptr;
    QWidget* client = nullptr;
};

// A logged message without its LParam, which the comparisons using this type therefore do not
// check.
struct TSent {
    UINT Msg;
    WPARAM W;
    friend bool operator==(const TSent&, const TSent&) = default;
};
// Lets a failed comparison print message numbers in hexadecimal. The base of a stream persists, so
// it is set back to decimal for whatever is printed next.
std::ostream& operator<<(std::ostream& o, const TSent& s) {
    return o << std::hex << "{0x" << s.Msg << ", 0x" << s.W << "}" << std::dec;
}

// Keeps the order of the log, so comparing the result also checks the sequence.
std::vector<TSent> Sent(const std::vector<TMessage>& msgs) {
    std::vector<TSent> out;
    for (const TMessage& m : msgs) out.push_back({m.Msg, m.WParam});
    return out;
}

// A key with text gives key down, character, key up; one without text gives no character message.
// Ctrl and a letter must give the control character whichever text Qt reports: for V the text is
// "v", yet 22 is expected, 'V' (0x56) masked with 0x1F. Alt turns all three messages into their
// system forms.
TEST_F(QtWindows, KeysArriveWithVirtualKeysAndCharacters) {
    // the texts are what a desktop platform reports with each key
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        std::vector<TSent> expected;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
        {Qt::Key_A, Qt::ShiftModifier, "A", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}}},
        {Qt::Key_C, Qt::ControlModifier, "\x03", {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}, {WM_KEYUP, 'C'}}},
        {Qt::Key_V, Qt::ControlModifier, "v", {{WM_KEYDOWN, 'V'}, {WM_CHAR, 22}, {WM_KEYUP, 'V'}}},
        {Qt::Key_Left, Qt::NoModifier, "", {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}},
        {Qt::Key_Return,
         Qt::NoModifier,
         "\r",
         {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN}}},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYUP, VK_BACK}}},
        {Qt::Key_Tab, Qt::NoModifier, "\t", {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}, {WM_KEYUP, VK_TAB}}},
        {Qt::Key_PageDown, Qt::NoModifier, "", {{WM_KEYDOWN, VK_NEXT}, {WM_KEYUP, VK_NEXT}}},
        {Qt::Key_F5, Qt::NoModifier, "", {{WM_KEYDOWN, VK_F5}, {WM_KEYUP, VK_F5}}},
        {Qt::Key_X, Qt::AltModifier, "x", {{WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}, {WM_SYSKEYUP, 'X'}}},
        {Qt::Key_4,
         Qt::KeypadModifier,
         "4",
         {{WM_KEYDOWN, VK_NUMPAD0 + 4}, {WM_CHAR, '4'}, {WM_KEYUP, VK_NUMPAD0 + 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        control->Log.clear();
        const QString text = QString::fromLatin1(c.text);
        // The events live on the stack: sendEvent handles them before it returns and takes no
        // ownership, so the log is complete when it is compared.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, text),
            release(QEvent::KeyRelease, c.key, c.mods, text);
        QApplication::sendEvent(client, &press);
        QApplication::sendEvent(client, &release);
        EXPECT_EQ(
            Sent(control->Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR})),
            c.expected);
    }
    // Alt reaches the key data; the control's shift state reads it back.
    control->Log.clear();
    QTest::keyPress(client, Qt::Key_X, Qt::AltModifier);
    ASSERT_FALSE(control->Only({WM_SYSKEYDOWN}).empty());
    // The latest message is the letter's, even if the press of Alt itself was logged before it.
    EXPECT_TRUE(KeyDataToShiftState(control->Only({WM_SYSKEYDOWN}).back().LParam).Contains(ssAlt));
    QTest::keyRelease(client, Qt::Key_X, Qt::AltModifier);
}

TEST_F(QtWindows, TextBeyondTheBasicPlaneArrivesAsSurrogateUnits) {
    // There is no key code, only text, as when a platform delivers a character by itself. U+1F600
    // minus 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
    QApplication::sendEvent(client, &press);
    EXPECT_EQ(Sent(control->Only({WM_CHAR})), (std::vector<TSent>{{WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00}}));
    // The two units must be inserted next to each other to form one character again.
    EXPECT_EQ(control->Text, u"Hello, VelaMemo\U0001F600");
}

// A mouse message with its position unpacked from LParam, in client coordinates.
struct TMouse {
    UINT Msg;
    WPARAM Keys;
    int X, Y;
    friend bool operator==(const TMouse&, const TMouse&) = default;
};

// The flags describe the buttons held after the event, so a release carries its modifiers but not
// its own button: Shift with the left button down gives MK_LBUTTON and MK_SHIFT on the press,
// MK_SHIFT alone on the release.
TEST_F(QtWindows, MouseArrivesInClientCoordinatesWithButtonFlags) {
    // the sequence a platform reports: a second press in time comes as a double click
    struct TInput {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons held;
        Qt::KeyboardModifiers mods;
        QPoint at;
    } inputs[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, {30, 40}},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, {31, 41}},
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {50, 20}},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, {50, 20}},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {50, 20}},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, {50, 20}},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ControlModifier, {5, 6}},
        {QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Qt::ControlModifier, {5, 6}},
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier, {70, 80}},
    };
    for (const TInput& in : inputs) {
        // Takes both the local and the global position, which have to name the same point.
        QMouseEvent e(in.type, in.at, client->mapToGlobal(in.at), in.button, in.held, in.mods);
        QApplication::sendEvent(client, &e);
    }
    std::vector<TMouse> got;
    for (const TMessage& m : control->Only(
             {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE}))
        got.push_back({m.Msg, m.WParam, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
    ASSERT_FALSE(got.empty());
    // The move was sent last, so it must be the last one logged, with no flags.
    EXPECT_EQ(got.back(), (TMouse{WM_MOUSEMOVE, 0, 70, 80}));
    // Other moves may be logged around the clicks; they are dropped so that the button messages
    // can be compared by index.
    std::erase_if(got, [](const TMouse& m) { return m.Msg == WM_MOUSEMOVE; });
    const std::vector<TMouse> expected = {
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 30, 40},
        {WM_LBUTTONUP, MK_SHIFT, 31, 41},
        {WM_LBUTTONDOWN, MK_LBUTTON, 50, 20},
        {WM_LBUTTONUP, 0, 50, 20},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, 50, 20},
        {WM_LBUTTONUP, 0, 50, 20},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 5, 6},
        {WM_RBUTTONUP, MK_CONTROL, 5, 6},
    };
    // Stops on a different count, since the loop below indexes the expected list with the size of
    // the other.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << i;
    // This is where the last left press was; the later right click at 5, 6 must not have moved the
    // box.
    EXPECT_EQ(control->Selection.TopLeft(), TPoint(50, 20)) << "the control moved its box to the click";
}

TEST_F(QtWindows, ScreenPositionsAreTheWidgetsOwnAfterTheWindowMoves) {
    // Two different targets, so that a position remembered from the first move would fail on the
    // second.
    for (QPoint to : {QPoint(40, 30), QPoint(220, 170)}) {
        // Checked before the move events are processed: the toolkit has not been told yet.
        host->move(to);
        const QPoint screen = client->mapToGlobal(QPoint(3, 4));
        EXPECT_EQ(control->ClientToScreen(TPoint(3, 4)), TPoint(screen.x(), screen.y()));
        // The conversion back must agree as well, so that both directions use the same origin.
        EXPECT_EQ(control->ScreenToClient(TPoint(screen.x(), screen.y())), TPoint(3, 4));
        TPoint pt(3, 4);
        ASSERT_TRUE(tk::ClientToScreen(control->Handle(), &pt));
        EXPECT_EQ(pt, TPoint(screen.x(), screen.y()));
    }
}

TEST_F(QtWindows, WheelNotchesCountOneHundredTwenty) {
    const QPoint at(20, 30);
    // One notch away from the user and two towards them. The double step has to arrive as one
    // message of -240, not as two.
    for (int delta : {120, -240}) {
        QWheelEvent wheel(at, client->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(client, &wheel);
    }
    auto wheels = control->Only({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 2u);
    // The distance is the signed upper half of WParam; the lower half holds the key flags checked
    // below.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].WParam), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].WParam), -240);
    EXPECT_EQ(wheels[0].WParam & 0xFFFF, WPARAM(MK_CONTROL));
    // Wheel messages carry screen coordinates, unlike the button messages, so the point is
    // converted before it is compared.
    TPoint p(GET_X_LPARAM(wheels[0].LParam), GET_Y_LPARAM(wheels[0].LParam));
    ScreenToClient(control->Handle(), &p);
    EXPECT_EQ(p, TPoint(20, 30)) << "the wheel position is on the screen";
}

// Focus is moved first from the Qt side and then from the toolkit's, and each has to follow the
// other.
TEST_F(QtWindows, FocusMovesBetweenControls) {
    TDemoControl other(nullptr);
    QWidget* otherFrame = qt::EmbedControl(other, host.get());
    otherFrame->setGeometry(10, 180, 200, 80);
    QApplication::processEvents();
    EXPECT_TRUE(control->Focused());
    qt::ClientWidget(other.Handle())->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // The setup cleared this log, so the message can only come from the move just made.
    EXPECT_FALSE(control->Only({WM_KILLFOCUS}).empty());
    EXPECT_FALSE(other.Only({WM_SETFOCUS}).empty());
    EXPECT_TRUE(other.Focused());
    control->SetFocus();
    EXPECT_TRUE(client->hasFocus()) << "the toolkit's focus moves Qt's";
    // This second control is a local inside the fixture's host, so its handle is released here,
    // before the control itself goes out of scope.
    other.DestroyHandle();
}

TEST_F(QtWindows, InputMethodCompositionBecomesCharacters) {
    COMPOSITIONFORM form;
    form.dwStyle = CFS_POINT;
    // The caret position in client coordinates, which Qt's input method asks for as the cursor
    // rectangle.
    form.ptCurrentPos = {40, 12};
    HIMC imc = ImmGetContext(control->Handle());
    ImmSetCompositionWindow(imc, &form);
    ImmReleaseContext(control->Handle(), imc);
    EXPECT_EQ(client->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(), QPoint(40, 12));

    // Text still being composed sends no characters. The first piece opens the composition, and
    // the second must not open another.
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QApplication::sendEvent(client, &preedit);
    QInputMethodEvent more(QStringLiteral("kan"), {});
    QApplication::sendEvent(client, &more);
    QInputMethodEvent commit;
    // The three bytes are U+6F22, one UTF-16 unit, hence a single WM_CHAR. It has to come before
    // the message that ends the composition.
    commit.setCommitString(QString::fromUtf8("\xE6\xBC\xA2"));
    QApplication::sendEvent(client, &commit);
    EXPECT_EQ(
        Sent(control->Only({WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION, WM_CHAR})),
        (std::vector<TSent>{{WM_IME_STARTCOMPOSITION, 0}, {WM_CHAR, 0x6F22}, {WM_IME_ENDCOMPOSITION, 0}}));
}

TEST_F(QtWindows, ScrollBarsAreQtScrollBarsSendingScrollMessages) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The toolkit's range includes the page, while a Qt bar's maximum is the last position its
    // value can take: 99 - 10 + 1 = 90.
    si.nMin = 0, si.nMax = 99, si.nPage = 10, si.nPos = 20;
    SetScrollInfo(control->Handle(), SB_VERT, &si, true);
    QScrollBar* bar = qt::NativeWindow(control->Handle())->ScrollBar(SB_VERT);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 90);
    EXPECT_EQ(bar->value(), 20);
    // Each action has to arrive as its scroll code followed by SB_ENDSCROLL. The two differ in
    // size and direction, so they would not cancel out if the bar kept its own movement.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    std::vector<int> codes;
    for (const TMessage& m : control->Only({WM_VSCROLL})) codes.push_back(LOWORD(m.WParam));
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}));
    EXPECT_EQ(bar->value(), 20) << "the bar shows the position the control keeps";
}

// Pixels of the grabbed client near a colour.
bool Near(QRgb p, COLORREF c, int tolerance = 90) {
    return std::abs(qRed(p) - GetRValue(c)) + std::abs(qGreen(p) - GetGValue(c)) +
               std::abs(qBlue(p) - GetBValue(c)) <
           tolerance;
}

TEST_F(QtWindows, WhatTheControlPaintsIsInTheWidget) {
    // Finds the last column with text colour in rows 8 to 29, the band of the text line, or 0 if
    // there is none.
    auto rightmostInk = [](const QImage& shot) {
        int rightmost = 0;
        for (int y = 8; y < 30; ++y)
            for (int x = 8; x < shot.width(); ++x)
                if (Near(shot.pixel(x, y), ColorToRGB(clWindowText))) rightmost = std::max(rightmost, x);
        return rightmost;
    };
    // Measured before typing, as the reference for how far the new character extends the line.
    const int before = rightmostInk(client->grab().toImage());
    QTest::keyClicks(client, QStringLiteral("W"));
    const QImage shot = client->grab().toImage();
    const COLORREF window = ColorToRGB(clWindow), text = ColorToRGB(clWindowText);
    // A point left of the text and well below it, so the plain background must be there exactly.
    EXPECT_TRUE(Near(shot.pixel(2, 100), window, 1));
    int ink = 0;
    for (int y = 8; y < 30; ++y)
        for (int x = 8; x < 200; ++x) ink += Near(shot.pixel(x, y), text);
    EXPECT_GT(ink, 60) << "the text in the window text colour";
    EXPECT_TRUE(Near(shot.pixel(8, 36), ColorToRGB(clGray), 1)) << "the ruler";
    // Inverting flips all three channels; the mask drops the top byte, which the complement would
    // otherwise set.
    EXPECT_TRUE(Near(shot.pixel(130, 70), ~window & 0xFFFFFF, 1)) << "the inverted box";
    EXPECT_EQ(control->Text, u"Hello, VelaMemoW");
    // A margin of 8 pixels asks for the width of a real letter, more than a change in edge
    // smoothing could give.
    EXPECT_GE(rightmostInk(shot), before + 8) << "the typed character painted after the text";
}

} // namespace
