// The control's window: its border follows the border style and the 3-D look, and a new look
// recreates the window.
#include "ControlFixture.h"

namespace vela::test {
namespace {

TEST(ControlWindow, BorderFollowsBorderStyleAndCtl3D) {
    struct Case {
        tk::TBorderStyle border;
        bool ctl3D;
        tk::TRect client; // of a 300 x 200 control
    } cases[] = {
        {tk::bsSingle, true, {0, 0, 296, 196}},  // a 2-pixel client edge
        {tk::bsSingle, false, {0, 0, 298, 198}}, // a 1-pixel line
        {tk::bsNone, true, {0, 0, 300, 200}},
        {tk::bsNone, false, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        TWindowed w;
        w.memo->SetScrollBars(tk::ssNone);
        w.memo->SetBorderStyle(c.border);
        w.memo->SetCtl3D(c.ctl3D);
        EXPECT_EQ(w.memo->ClientRect(), c.client) << int(c.border) << " ctl3D " << c.ctl3D;
    }
}

TEST(ControlWindow, Ctl3DChangeRecreatesTheWindowAndKeepsText) {
    TWindowed w;
    w.memo->SetScrollBars(tk::ssNone);
    w.memo->SetBorderStyle(tk::bsSingle);
    w.memo->SetText(u"one\r\ntwo");
    w.memo->SetSelStart(5);
    w.form->SetCtl3D(false); // the memo follows its parent
    EXPECT_FALSE(w.memo->Ctl3D());
    EXPECT_EQ(w.memo->ClientRect(), tk::TRect(0, 0, 298, 198));
    EXPECT_EQ(w.memo->Text(), u"one\r\ntwo");
    EXPECT_EQ(w.memo->SelStart(), 5);
}

} // namespace
} // namespace vela::test
