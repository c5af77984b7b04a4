// A small custom control that exercises the platform layer: it paints text, lines and an inverted
// selection box through its canvas, edits its text from the keyboard, moves the box with the mouse,
// and keeps a log of the messages its window procedure received.
#pragma once

#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/WinApi.h"

#include <vector>

namespace tkdemo {

using namespace tk;

class TDemoControl : public TCustomControl {
public:
    explicit TDemoControl(TComponent* owner, bool scrollBars = false)
        : TCustomControl(owner), fScrollBars(scrollBars) {
        SetTabStop(true);
        SetBounds(0, 0, 320, 160);
        Font()->SetName(u"DejaVu Sans");
        Font()->SetSize(11);
    }

    std::vector<TMessage> Log;
    UnicodeString Text = u"Hello, VelaMemo";
    TRect Selection{8, 48, 136, 72};

    // The messages of the log that are among msgs.
    std::vector<TMessage> Only(std::initializer_list<UINT> msgs) const {
        std::vector<TMessage> out;
        for (const TMessage& m : Log)
            for (UINT n : msgs)
                if (m.Msg == n) out.push_back(m);
        return out;
    }

    void WndProc(TMessage& msg) override {
        Log.push_back(msg);
        if (msg.Msg == WM_GETDLGCODE) {
            msg.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
            return;
        }
        TCustomControl::WndProc(msg);
    }

protected:
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.ExStyle |= WS_EX_CLIENTEDGE;
        if (fScrollBars) params.Style |= WS_VSCROLL | WS_HSCROLL;
    }

    void Paint() override {
        TCanvas& c = *Canvas();
        const TRect r = ClientRect();
        c.Brush().SetColor(clWindow);
        c.FillRect(r);
        c.Font().Assign(*Font());
        c.Font().SetColor(clWindowText);
        c.TextOut(8, 8, Text);
        // a ruler under the text and a diagonal across the corner
        c.Pen().SetColor(clGray);
        c.MoveTo(8, 36);
        c.LineTo(r.Right - 8, 36);
        c.Pen().SetColor(clRed);
        c.Pen().SetWidth(2);
        c.MoveTo(r.Right - 60, r.Bottom - 8);
        c.LineTo(r.Right - 8, r.Bottom - 60);
        c.Pen().SetWidth(1);
        // a mask-pen line keeps only the pen's bits of what lies below
        c.Pen().SetColor(clBlue);
        c.Pen().SetMode(TPenMode::pmMask);
        c.MoveTo(8, r.Bottom - 12);
        c.LineTo(r.Right / 2, r.Bottom - 12);
        c.Pen().SetMode(TPenMode::pmCopy);
        c.TextOut(Selection.Left + 4, Selection.Top + 2, u"selected");
        InvertRect(c.Handle(), Selection);
    }

    void KeyDown(WORD& key, TShiftState shift) override {
        TCustomControl::KeyDown(key, shift);
        int dx = key == VK_LEFT ? -8 : key == VK_RIGHT ? 8 : 0;
        int dy = key == VK_UP ? -8 : key == VK_DOWN ? 8 : 0;
        if (dx || dy) MoveSelection(dx, dy);
    }

    void KeyPress(char16_t& key) override {
        TCustomControl::KeyPress(key);
        if (key == 8) {
            if (!Text.empty()) Text.pop_back();
        } else if (key >= 32) {
            Text.push_back(key);
        } else {
            return;
        }
        Invalidate();
    }

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        TCustomControl::MouseDown(button, shift, x, y);
        if (CanFocus()) SetFocus();
        if (button == mbLeft) MoveSelection(x - Selection.Left, y - Selection.Top);
    }

    bool DoMouseWheel(TShiftState shift, int delta, TPoint pt) override {
        if (TCustomControl::DoMouseWheel(shift, delta, pt)) return true;
        MoveSelection(0, -delta / 15);
        return true;
    }

private:
    bool fScrollBars;
    void MoveSelection(int dx, int dy) {
        Selection.Offset(dx, dy);
        Invalidate();
    }
};

} // namespace tkdemo
