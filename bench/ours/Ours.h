// Our library's side of each workload, one file per part of the library it needs.  Each workload
// answers the lines it fills, the first of them the one the peers are compared with; a workload whose
// part does not exist yet answers NotBuiltYet().
#pragma once

#include "../Contender.h"

#include <vector>

namespace bench::ours {

using Rows = std::vector<NamedResult>;

// The 100 MB text from a memory stream into the control, until the first screen is laid out; and
// into the bare store.
Rows LoadText(const Context& ctx);
// Resident memory of the 100 MB text after LoadFromStream and after SetTextBuf, beside the bound.
Rows SteadyMemory(const Context& ctx);
// Repaints of a full-HD window of the highlighted source.
Rows PaintWindow(const Context& ctx);
// Scrolling the 100 MB text by a line and a page at its first, middle and last page.
Rows ScrollText(const Context& ctx);
// Undo of ctx.undoChars typed characters in the middle of the highlighted 100 MB text.
Rows UndoTyping(const Context& ctx);
// SetTextBuf and the first screen at two text sizes, laid out on need and in the background.
Rows FirstScreenBySize(const Context& ctx);
// The keyword and start/stop passes over the whole 10 MB source.
Rows HighlightSource(const Context& ctx);
// Full layout of the 100 MB text wrapped at kWrapWidth pixels, on both backends.
Rows LayoutWrapped(const Context& ctx);
// Typing ctx.keystrokes characters in the middle of the highlighted 100 MB text; and the edit
// primitive alone doing the same in the bare text.
Rows TypeInMiddle(const Context& ctx);
// The paragraph records after the middle of the text, in bytes: what an edit there would walk if it
// moved every later offset at once.
size_t LaterRecordBytes(const Context& ctx);
// The 10 MB source file highlighted and saved as HTML or RTF; and the save alone.
Rows ExportSource(const Context& ctx, bool rtf);

// FindTxt of a word that is only at the end of the 100 MB text, with and without MatchCase.
Rows FindWord(const Context& ctx);
// LoadFromFileAsync of the text file and of ten of it in one file: the first painted screen and the
// whole text in, beside reading and widening the large file.
Rows AsyncLoad(const Context& ctx);

// The limit beside it: a memmem scan of the text widened to UTF-16 for the same word.
Result ScanUtf16(const Context& ctx);

// Clicks and a drag selection in the middle of the 100 MB text, Qt mouse events to painted window.
Rows MouseInMiddle(const Context& ctx);
// Folding and unfolding a block in the middle of the highlighted 100 MB text, and the gutter's paint.
Rows FoldInMiddle(const Context& ctx);
// The velapad program started on the text file, until it has painted its first screen.
Rows VelapadStartup(const Context& ctx);
// Pagination and PDF output of the 10 MB source, and the first preview page at two text sizes.
Rows PrintSource(const Context& ctx);
// Full highlighting of a 10 MB input of each language by its highlighter.
Rows HighlightLanguages(const Context& ctx);

// What our highlighting marks at each character of src, line by line: 'k' keyword, 'c' comment, 's'
// string or character literal, '.' nothing, each line ended by '\n'.  The peers' marks must agree.
std::string MarkedClasses(const std::string& src);

// Where each display line of each paragraph starts (paragraph offsets), the text laid out as the
// compared layout row lays it out (Qt backend, the peers' font, wrapped at kWrapWidth); empty when
// built without the Qt backend.
std::vector<std::vector<int32_t>> WrapStarts(const std::string& text);

} // namespace bench::ours
