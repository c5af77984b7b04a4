// Export throughput on a generated 10 MB highlighted C-like source (a harness, run on demand with
// --gtest_also_run_disabled_tests --gtest_filter=*Speed*; it prints figures and asserts no timing).
#include "ExportFixture.h"

#include "VelaMemo/toolkit/rtl/Streams.h"

#include <chrono>
#include <cstdio>

namespace vela::test {
namespace {

// A stream that only counts the bytes it receives.
class TCountingStream : public tk::TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        fBytes += count;
        return count;
    }
    int64_t Seek(int64_t, tk::TSeekOrigin) override { return fBytes; }
    int64_t fBytes = 0;
};

DynInfoRec Attribute(int32_t offset, uint8_t style, tk::TColor fg) {
    DynInfoRec r = DefaultDynInfo;
    r.DynOffset = offset;
    r.DynStyle = static_cast<uint8_t>(style | vmdsActive);
    r.Level = -1;
    r.Foregnd = fg;
    r.Backgnd = -1;
    return r;
}

// Lines of a C-like source with a keyword, a string, a number and a comment, each with its attribute.
void LoadHighlightedSource(TVelaMemo& memo, size_t bytes) {
    static const char* kLines[] = {
        "    int count_%d = compute(alpha, beta) + %d; // add the <next> & last\n",
        "    if (value_%d > limit) return \"too large: %d\";\n",
        "static const char* name_%d = \"entry\"; /* %d entries */\n",
        "}\n",
    };
    std::string text;
    char buf[160];
    for (int i = 0; text.size() < bytes; ++i) {
        std::snprintf(buf, sizeof buf, kLines[i % 4], i, i * 3);
        text += buf;
    }
    UnicodeString u = U(text);
    tk::TMemoryStream stream;
    stream.WriteBuffer(u.data(), int32_t(u.size() * 2));
    stream.SetPosition(0);
    memo.LoadFromStream(stream, false);
    TParagraphsList& list = *memo.IParList();
    for (int32_t p = 0; p < list.Count(); ++p) {
        ParInfo& par = *list.Par(p);
        const int32_t len = GetParLength(par);
        if (len < 20) continue;
        SetParExtras(par);
        TDynInfoArray& d = par.ParExtra->DynCodes;
        d.push_back(Attribute(4, 1 << vfsBold, tk::clNavy));           // keyword
        d.push_back(Attribute(7, 0, tk::clBlack));                     // identifier
        d.push_back(Attribute(len - 12, 1 << vfsItalic, tk::clGreen)); // comment or string
    }
}

TEST(ExportSpeed, DISABLED_HtmlAndRtfOfTenMegabytes) {
    tk::UseHeadlessBackend();
    TVelaMemo memo;
    memo.SetUpdateMode(umOnNeed);
    memo.SetWordWrap(false);
    const size_t size = 10u << 20;
    LoadHighlightedSource(memo, size);
    TVelaToHTML html(nullptr);
    TVelaToRTF rtf(nullptr);
    html.SetVelaMemo(&memo);
    rtf.SetVelaMemo(&memo);
    for (TVelaToFormattedText* e :
         {static_cast<TVelaToFormattedText*>(&html), static_cast<TVelaToFormattedText*>(&rtf)}) {
        for (int run = 0; run < 3; ++run) {
            TCountingStream out;
            const auto t0 = std::chrono::steady_clock::now();
            e->SaveToStream(out, true, false);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("%s: %.1f MB in, %.1f MB out, %.3f s, %.0f MB/s of input\n",
                        e == &html ? "HTML" : "RTF", size / 1048576.0, out.fBytes / 1048576.0, s,
                        size / 1048576.0 / s);
        }
    }
}

} // namespace
} // namespace vela::test
