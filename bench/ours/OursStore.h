// Our text store and the control, as the benchmark drives them: the C rules every highlighter colours,
// a control with a window on the headless or the Qt backend, and the layout steps a painter needs.
#pragma once

#include "../Contender.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <memory>
#include <string>

namespace vela {
class TCPPHighlighter;
}

namespace bench::ours {

// The control carries its own key lists.
using KeyedMemo = vela::TVelaMemo;

// A memory stream holding the bytes, positioned at its start.
std::unique_ptr<tk::TMemoryStream> StreamOf(const std::string& bytes);

// Loads single-byte text into an emptied store.
void LoadInto(vela::TParagraphsList& list, tk::TStream& stream);

// The rules every contender colours: the keywords as whole words, block and line comments, strings
// and character literals (the last three end with their paragraph when left open).
void AddRules(vela::TVelaMemo& memo);

// The text loaded into the control, coloured by AddRules everywhere and laid out whole.
void LoadHighlighted(vela::TVelaMemo& memo, const std::string& text);

// Gives the C++ highlighter the fold sections the peers' lexer folds: block comments and braces
// open collapsible sections.
void AddFoldSections(vela::TCPPHighlighter& cpp);

// Each byte widened to one UTF-16 unit, zero-terminated.
std::u16string Widen(const std::string& bytes);

// The first whole lines of text, about `bytes` long.
std::string Prefix(const std::string& text, size_t bytes);

enum class Backend { Headless, Qt };

// Whether this build can put the control on the Qt backend (real fonts).
bool HaveQtBackend();
// The backend the peers run on where we have it (Qt), else the headless one; and its name for notes.
Backend BenchBackend();
const char* BackendName(Backend backend);

// A form with one control whose client area is width x height pixels, on the backend, with its window
// made.  The backend stays installed while the window lives; the headless one is put back after.
// On Qt the form is shown and the control takes the peers' font (DejaVu Sans Mono, 10 pt), so that it
// paints a window of the same size with the same glyphs as theirs.
class MemoWindow {
public:
    MemoWindow(Backend backend, vela::TvmUpdateMode mode, bool wordWrap, int width = kWrapWidth,
               int height = 600);
    ~MemoWindow();
    MemoWindow(const MemoWindow&) = delete;
    MemoWindow& operator=(const MemoWindow&) = delete;
    vela::TVelaMemo& Memo() { return *fMemo; }
    Backend GetBackend() const { return fBackend; }
    // Handles pending events, then paints what is invalid at once (the Qt client widget's repaint, or
    // the control's WM_PAINT on the headless backend): what the peers' PaintNow does.
    void PaintNow();
    // The Qt widget that takes the control's key events (null on the headless backend).
    void* KeyTarget();
    tk::TForm& Form() { return *fForm; }
    // Handles pending events, then paints what is invalid in the form's own window (its windowless
    // controls) at once.
    void PaintFormNow();

private:
    Backend fBackend;
    std::unique_ptr<tk::TForm> fForm;
    vela::TVelaMemo* fMemo = nullptr; // owned by the form
};

// Lays out paragraphs from the top of the display until the window's lines are filled: what painting
// the first screen needs when layout happens on need.  Answers the paragraphs the screen shows.
int32_t LayOutFirstScreen(vela::TVelaMemo& memo);

// Whether the paragraphs filling the window's lines from the top are all laid out.
bool FirstScreenReady(vela::TVelaMemo& memo);

// Serves the application queue until done() holds; throws after limitSeconds.
void PumpUntil(const std::function<bool()>& done, double limitSeconds);

} // namespace bench::ours
