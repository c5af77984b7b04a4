#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <stdexcept>

namespace bench::ours {

std::unique_ptr<tk::TMemoryStream> StreamOf(const std::string& bytes) {
    auto s = std::make_unique<tk::TMemoryStream>();
    if (bytes.size() > 0x7FFFFFFF) throw std::runtime_error("text too large for one stream write");
    s->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    s->SetPosition(0);
    return s;
}

void LoadInto(vela::TParagraphsList& list, tk::TStream& stream) {
    vela::TvmsLineBreak lineBreak = vela::vsbCRLF;
    list.LoadFromStream(stream, true, u' ', false, lineBreak);
}

std::u16string Widen(const std::string& bytes) {
    std::u16string wide(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
    return wide;
}

std::string Prefix(const std::string& text, size_t bytes) {
    if (bytes >= text.size()) return text;
    size_t end = text.find('\n', bytes);
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

namespace {

// The paragraphs of a first screen of 600 pixels at 16 pixels a line.
constexpr int32_t kScreenLines = 38;

volatile char16_t gSink; // reads the screen's text so that nothing is skipped

void CheckParagraphs(int32_t count, const Context& ctx) {
    if (count != ctx.inputs.textLines + 1) throw std::runtime_error("paragraph count is wrong");
}

// LoadFromStream into a control with a window laid out on need, until its first screen is painted (on
// the headless backend: laid out and painted into its surface).  The stream is made inside the run:
// a memory stream holding the bytes, or the file opened and read through.
Result IntoControl(const Context& ctx, Backend backend, bool fromFile) {
    const std::string& text = ctx.inputs.text;
    std::unique_ptr<MemoWindow> window;
    int32_t shown = 0;
    Result r = Measure(
        ctx.policy, static_cast<double>(text.size()),
        [&] { window = std::make_unique<MemoWindow>(backend, vela::umOnNeed, true); },
        [&] {
            vela::TVelaMemo& memo = window->Memo();
            if (fromFile) {
                tk::TFileStream file(tk::U(ctx.textFile), tk::fmOpenRead);
                memo.LoadFromStream(file, true);
            } else {
                memo.LoadFromStream(*StreamOf(text), true);
            }
            window->PaintNow();
            shown = LayOutFirstScreen(memo);
            CheckParagraphs(memo.ParagraphCount(), ctx);
        },
        [&] { window.reset(); });
    if (r.status == Status::Ok)
        r.note = std::string(fromFile ? "TFileStream" : "memory stream made in the run") +
                 ", LoadFromStream, umOnNeed, the " + std::to_string(shown) +
                 " paragraphs of an 800x600 window " +
                 (backend == Backend::Qt ? "painted (Qt, DejaVu Sans Mono 10)"
                                         : "laid out and painted (headless)");
    return r;
}

// From the memory stream into the bare store, then the text of the first screen's paragraphs read.
Result IntoStore(const Context& ctx) {
    const std::string& text = ctx.inputs.text;
    std::unique_ptr<tk::TMemoryStream> stream;
    std::unique_ptr<vela::TParagraphsList> list;
    Result r = Measure(
        ctx.policy, static_cast<double>(text.size()),
        [&] {
            stream = StreamOf(text);
            list = std::make_unique<vela::TParagraphsList>();
        },
        [&] {
            LoadInto(*list, *stream);
            char16_t mix = 0;
            for (int32_t p = 0; p < std::min(kScreenLines, list->Count()); ++p) {
                const vela::ParInfo& par = *list->Par(p);
                for (int32_t i = 0, n = vela::GetParLength(par); i < n; ++i) mix ^= par.ParText[i];
            }
            gSink = mix;
            CheckParagraphs(list->Count(), ctx);
        },
        [&] {
            list.reset();
            stream.reset();
        });
    if (r.status == Status::Ok) r.note = "the paragraph store alone, the first screen's text read";
    return r;
}

// One navigator stepped over every position of the loaded text, reading the character at each: a
// scan that stays linear moves from paragraph to paragraph without searching.
Result NavigatorScan(const Context& ctx) {
    std::unique_ptr<vela::TVelaMemo> memo;
    int32_t breaks = 0;
    Result r = Measure(
        ctx.policy, static_cast<double>(ctx.inputs.text.size()),
        [&] {
            memo = std::make_unique<vela::TVelaMemo>();
            memo->SetWordWrap(false);
            memo->LoadFromStream(*StreamOf(ctx.inputs.text), true);
        },
        [&] {
            vela::TVelaNavigator nav(memo.get());
            const int32_t end = memo->CharCount();
            breaks = 0;
            for (int32_t p = 0; p < end; ++p) {
                nav.SetPos(p);
                breaks += nav.Text() == 13;
            }
            if (breaks != ctx.inputs.textLines) throw std::runtime_error("the scan missed paragraph breaks");
        },
        [&] { memo.reset(); });
    if (r.status == Status::Ok) r.note = "SetPos and Text at every position of the whole text";
    return r;
}

} // namespace

Rows LoadText(const Context& ctx) {
    Rows rows{{"ours", IntoControl(ctx, BenchBackend(), false)},
              {"ours: from file", IntoControl(ctx, BenchBackend(), true), "file"}};
    if (BenchBackend() != Backend::Headless)
        rows.push_back({"ours: headless", IntoControl(ctx, Backend::Headless, false)});
    rows.push_back({"ours: store only", IntoStore(ctx)});
    rows.push_back({"ours: navigator scan", NavigatorScan(ctx)});
    for (NamedResult& r : AsyncLoad(ctx)) rows.push_back(std::move(r));
    return rows;
}

} // namespace bench::ours
