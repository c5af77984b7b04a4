#include "Ours.h"
#include "OursStore.h"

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

namespace {

// The paragraphs of a first screen of 600 pixels at 16 pixels a line.
constexpr int32_t kScreenLines = 38;

volatile char16_t gSink; // reads the screen's text so that nothing is skipped

} // namespace

// From the memory stream into the store, then the text of the first screen's paragraphs read.
Result LoadText(const Context& ctx) {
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
            if (list->Count() != ctx.inputs.textLines + 1)
                throw std::runtime_error("paragraph count is wrong");
        },
        [&] {
            list.reset();
            stream.reset();
        });
    if (r.status == Status::Ok) r.note = "store only: the first screen's text read, no layout yet";
    return r;
}

} // namespace bench::ours
