// Helpers of the control tests: a control with or without a headless window, the application queue
// pumped until a condition holds, and a recorder of notifications.
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vela::test {

using tk::U;

// The attribute in effect at every character after both passes, as the painter reads it, each written
// by put; paragraphs whose keywords are missing get them first, as an export does.
template <class Put> std::string EachCharacter(TVelaMemo& m, Put put) {
    m.DoDynParse(0, m.ParagraphCount() - 1, false);
    std::string out;
    TVelaNavigator nav(&m);
    for (int32_t p = 0; p < m.CharCount(); ++p) {
        nav.SetPos(p);
        nav.RightOfDyn();
        put(out, nav.DynAttr());
    }
    return out;
}

// A form with one control in it; Live() gives the control its window.
struct TWindowed {
    explicit TWindowed(TvmUpdateMode mode = umImmediate, int w = 300, int h = 200) {
        tk::UseHeadlessBackend();
        form = std::make_unique<tk::TForm>(nullptr);
        form->SetBounds(0, 0, w + 20, h + 20);
        memo = new TVelaMemo(form.get());
        memo->SetUpdateMode(mode);
        memo->SetBounds(0, 0, w, h);
        memo->SetParent(form.get());
        form->HandleNeeded();
    }
    ~TWindowed() {
        memo->Finalize();
        form.reset();
    }
    std::unique_ptr<tk::TForm> form;
    TVelaMemo* memo;
};

// Serves the application queue until done() or the time limit.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        tk::Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Records the events of a control as words, in order.
struct TRecorder : IvmsNotify {
    std::vector<std::string> log;
    void Notify(tk::TComponent*, TvmEvents e) override {
        static const char* names[] = {"change",   "selmove", "style",   "context", "rcontext", "msg",
                                      "aftermsg", "vscroll", "hscroll", "font",    "before",   "new"};
        for (int i = 0; i < 12; ++i)
            if (e.Contains(static_cast<TvmEvent>(i))) log.push_back(std::string("vme:") + names[i]);
    }
    void Attach(TVelaMemo& m) {
        m.NotifyList().push_back(this);
        m.OnBeforeChange = [this](tk::TObject*, const char16_t*&) { log.push_back("OnBeforeChange"); };
        m.OnParse = [this](tk::TObject*, int32_t a, int32_t b) {
            log.push_back("OnParse " + std::to_string(a) + "-" + std::to_string(b));
        };
        m.OnChange = [this](tk::TObject*) { log.push_back("OnChange"); };
        m.OnSelMove = [this](tk::TObject*) { log.push_back("OnSelMove"); };
    }
};

// Gives a freshly made control a store of `per` records to a chunk, so that a small text spans many
// chunks and edits leave shifts pending in later chunks.
inline void UseSmallChunks(TVelaMemo& m, uint16_t per) {
    auto list = std::make_unique<TParagraphsList>(per);
    const TParagraphsList& old = *m.IParList();
    ParInfo par{};
    par.ParState.Include(vmpOwnTextBuffer);
    list->Add(&par);
    list->fTrueLineCount = old.fTrueLineCount;
    list->fVisibleLineCount = old.fVisibleLineCount;
    list->fModStartPar = old.fModStartPar;
    list->fModStopPar = old.fModStopPar;
    list->fModStartLine = old.fModStartLine;
    list->fUpdateStartPar = old.fUpdateStartPar;
    list->fUpdateStopPar = old.fUpdateStopPar;
    m.ReplaceStore(std::move(list));
}

inline std::string Str(const UnicodeString& s) {
    return tk::UnicodeToUtf8(s);
}

} // namespace vela::test
