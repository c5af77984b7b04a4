// The library's search actions as the window uses them: always on the window's current text (the tab
// shown when the dialog's button is pressed, not the one shown when the dialog opened), and telling the
// window which search ran last, so that Find Next repeats it.
#pragma once

#include "VelaMemo/actions/vmActions.h"

#include <functional>

namespace velapad {

// What the actions search: the current control (null when there is none), and a note of each search.
struct TSearchTarget {
    std::function<vela::TVelaMemo*()> Current;
    std::function<void()> Searched;
};

class TPadSearchFind : public vela::TvmSearchFind {
public:
    explicit TPadSearchFind(TSearchTarget target)
        : vela::TvmSearchFind(nullptr), fTarget(std::move(target)) {}
    void Search(tk::TObject* sender) override;
    // Searches the dialog's text once more, against the dialog's direction when backward.
    void Repeat(bool backward);

private:
    TSearchTarget fTarget;
};

class TPadSearchReplace : public vela::TvmSearchReplace {
public:
    explicit TPadSearchReplace(TSearchTarget target)
        : vela::TvmSearchReplace(nullptr), fTarget(std::move(target)) {}
    void Search(tk::TObject* sender) override;
    void Replace(tk::TObject* sender) override;

private:
    TSearchTarget fTarget;
    void Retarget();
};

} // namespace velapad
