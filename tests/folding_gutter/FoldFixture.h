// A form holding a gutter at its left edge and a control beside it with a folding bar, on the
// headless backend (line height 17, baseline 13, digits 8 pixels wide).
#pragma once

#include "control/ControlFixture.h"
#include "VelaMemo/folding_gutter/Register.h"
#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"
#include "VelaMemo/toolkit/headless/HeadlessWindows.h"

namespace vela::test {

struct TFoldForm {
    static constexpr int kGutterWidth = 30;
    explicit TFoldForm(int memoWidth = 120, int height = 6 * 17) {
        tk::UseHeadlessBackend();
        form = std::make_unique<tk::TForm>(nullptr);
        form->SetBounds(0, 0, kGutterWidth + memoWidth, height);
        form->SetColor(tk::clWhite);
        memo = new TVelaMemo(form.get());
        memo->SetUpdateMode(umImmediate);
        memo->SetBorderStyle(tk::bsNone);
        memo->SetScrollBars(tk::ssNone);
        memo->SetScrollTime(0);
        memo->SetWordWrap(false);
        memo->SetColor(tk::clWhite);
        memo->SetLeftMargin(36);
        memo->SetBounds(kGutterWidth, 0, memoWidth, height);
        memo->SetParent(form.get());
        handler = new TvmCollapseHandler(form.get());
        memo->SetCollapseHandler(handler);
        gutter = new TVelaGutter(form.get());
        gutter->SetBounds(0, 0, kGutterWidth, height);
        gutter->SetParent(form.get());
        gutter->SetVelaMemo(memo);
        form->HandleNeeded();
    }
    ~TFoldForm() {
        memo->Finalize();
        form.reset();
    }
    tk::THeadlessWindow& MemoWindow() { return *tk::headless::WindowOf(memo); }
    tk::THeadlessWindow& FormWindow() { return *tk::headless::WindowOf(form.get()); }
    tk::TImageData MemoShot() {
        tk::headless::RunPaints();
        return MemoWindow().Surface().Pixels;
    }
    // The gutter's pixels out of the form's window.
    tk::TImageData GutterShot() {
        tk::headless::RunPaints();
        const tk::TImageData& all = FormWindow().Surface().Pixels;
        tk::TImageData out(gutter->Width(), gutter->Height(), 0xFFFFFFFF);
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x) out.At(x, y) = all.At(gutter->Left() + x, gutter->Top() + y);
        return out;
    }
    // The numbers the gutter drew at its last paint, top to bottom.
    std::vector<std::string> GutterTexts() {
        FormWindow().ClearTextDraws();
        gutter->Invalidate();
        tk::headless::RunPaints();
        std::vector<std::string> out;
        for (const tk::THeadlessTextDraw& d : FormWindow().TextDraws())
            if (d.X < gutter->Width()) out.push_back(Str(d.Text));
        return out;
    }
    std::unique_ptr<tk::TForm> form;
    TVelaMemo* memo;
    TvmCollapseHandler* handler;
    TVelaGutter* gutter;
};

} // namespace vela::test
