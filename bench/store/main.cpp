// The store's benchmark: what one edit, one load and one fold cost on the large generated text, each
// row beside the limit it is measured against. Headless; it prints median and p99 per row.
//
//   velabench_store [--scale S] [--runs N] [--only edit|load|fold]
//
// S scales the 100 MB text (1 = 100 MB); N is the number of timed repetitions per row.
#include "BenchCore.h"
#include "Inputs.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/navigation_layout/Navigator.h"
#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"
#include "VelaMemo/toolkit/rtl/Application.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::SecondsSince;

volatile uint64_t gSink;

struct Options {
    double scale = 1.0;
    int runs = 200;
    std::string only; // edit, load or fold: that group of rows alone
};

void PrintRow(const char* name, std::vector<double> samples, const char* unit = "us", double factor = 1e6) {
    std::printf("%-60s median %10.2f %s   p99 %10.2f %s   (%zu runs)\n", name,
                bench::Median(samples) * factor, unit, bench::Quantile(samples, 0.99) * factor, unit,
                samples.size());
    std::fflush(stdout);
}

// A memo without a window holding the text, loaded as 8-bit input.
std::unique_ptr<vela::TVelaMemo> MemoOf(const std::string& text) {
    auto memo = std::make_unique<vela::TVelaMemo>(nullptr);
    memo->SetWordWrap(false);
    tk::TMemoryStream s;
    s.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    s.SetPosition(0);
    memo->LoadFromStream(s, true);
    return memo;
}

// InsertBuf alone between two navigators placed before the clock starts.
double TimedInsert(vela::TVelaMemo& memo, int32_t from, int32_t to, const char16_t* text) {
    vela::TParagraphsList& list = *memo.IParList();
    vela::TVelaNavigator a(nullptr), b(nullptr);
    a.fVMemo = b.fVMemo = &memo;
    a.SetPos(from);
    b.SetPos(to);
    a.ParNumber();
    b.ParNumber();
    int32_t lengthChange = 0, linesChange = 0;
    bool removedDyn = false;
    const auto t0 = Clock::now();
    list.InsertBuf(text, a, b, false, false, lengthChange, linesChange, removedDyn);
    const double s = SecondsSince(t0);
    list.fModStopPar = list.fModStartPar - 1; // nothing waits for the pipeline
    return s;
}

// A line break in the middle and its deletion, alternately, at positions around the middle.
void EditRows(const std::string& text, const Options& o) {
    auto memo = MemoOf(text);
    const int32_t len = memo->CharCount();
    // A position inside a paragraph near the middle, never between the two halves of a break.
    auto inside = [&](int32_t p) {
        const vela::ParInfo& par = *memo->IParList()->Par(p);
        return par.StartOffset + vela::GetParLength(par) / 2;
    };
    const int32_t mid = memo->IParList()->Count() / 2;
    std::vector<double> breaks, joins;
    for (int r = 0; r < o.runs; ++r) {
        const int32_t at = inside(mid + (r % 17) * 101);
        breaks.push_back(TimedInsert(*memo, at, at, u"\r\n"));
        joins.push_back(TimedInsert(*memo, at, at + 2, nullptr));
    }
    std::printf("text: %d characters, %d paragraphs\n", len, memo->IParList()->Count());
    {
        // Every record in order, and a record at random: the chunk lookup's two paths.
        vela::TParagraphsList& list = *memo->IParList();
        std::vector<double> walks, randoms;
        for (int r = 0; r < std::max(3, o.runs / 20); ++r) {
            auto t0 = Clock::now();
            uint64_t sum = 0;
            for (int32_t p = 0; p < list.Count(); ++p) sum += list.Par(p)->StartOffset;
            walks.push_back(SecondsSince(t0) / list.Count());
            t0 = Clock::now();
            uint32_t x = 12345;
            for (int k = 0; k < 100000; ++k) {
                x = x * 1664525u + 1013904223u;
                sum += list.Par(static_cast<int32_t>(x % static_cast<uint32_t>(list.Count())))->StartLine;
            }
            randoms.push_back(SecondsSince(t0) / 100000);
            gSink = gSink + sum;
        }
        PrintRow("store: Par of every record in order, per record", walks, "ns", 1e9);
        PrintRow("store: Par of a record at random, per record", randoms, "ns", 1e9);
    }
    PrintRow("store: line break in the middle", breaks);
    PrintRow("store: delete one paragraph break in the middle", joins);

    // 100,000 short paragraphs pasted in the middle and deleted again.
    std::u16string paste;
    for (int k = 0; k < 100000; ++k) paste += u"int x = 0;\r\n";
    std::vector<double> pastes, deletes;
    for (int r = 0; r < std::max(3, o.runs / 20); ++r) {
        const int32_t at = inside(mid + r * 307);
        pastes.push_back(TimedInsert(*memo, at, at, paste.c_str()));
        deletes.push_back(TimedInsert(*memo, at, at + static_cast<int32_t>(paste.size()), nullptr));
    }
    PrintRow("store: paste 100,000 paragraphs in the middle", pastes, "ms", 1e3);
    PrintRow("store: delete 100,000 paragraphs in the middle", deletes, "ms", 1e3);
    vela::CheckStoreIntegrity(*memo->IParList());

    // The limit of the old layout: every record after the middle moved by one place.
    const size_t later = static_cast<size_t>(memo->IParList()->Count()) / 2;
    std::vector<uint8_t> records((later + 1) * sizeof(vela::ParInfo), 1);
    std::vector<double> moves;
    for (int r = 0; r < o.runs; ++r) {
        const auto t0 = Clock::now();
        std::memmove(records.data() + sizeof(vela::ParInfo), records.data(), later * sizeof(vela::ParInfo));
        moves.push_back(SecondsSince(t0));
        gSink = gSink + records[r % records.size()];
    }
    PrintRow("limit: copy later records (memmove of half the records)", moves);
}

std::string WriteTemp(const std::string& text) {
    char path[] = "/tmp/velabench_store_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot create a scratch file");
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) throw std::runtime_error("cannot write the scratch file");
        done += static_cast<size_t>(n);
    }
    close(fd);
    return path;
}

void LoadRows(const std::string& text, const Options& o) {
    const std::string path = WriteTemp(text);
    const int runs = std::max(3, o.runs / 40);
    std::vector<double> widen, load, ratio;
    for (int r = 0; r < runs; ++r) {
        // Reading the file and widening every byte: the floor for any 8-bit load.
        auto t0 = Clock::now();
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            std::unique_ptr<unsigned char[]> bytes(new unsigned char[text.size()]);
            const size_t got = std::fread(bytes.get(), 1, text.size(), f);
            std::fclose(f);
            std::unique_ptr<char16_t[]> wide(new char16_t[got]);
            for (size_t i = 0; i < got; ++i) wide[i] = bytes[i];
            gSink = gSink + wide[got / 2];
        }
        const double w = SecondsSince(t0);
        vela::TParagraphsList list;
        t0 = Clock::now();
        {
            tk::TFileStream file(tk::U(path), tk::fmOpenRead);
            vela::TvmsLineBreak lb = vela::vsbCRLF;
            list.LoadFromStream(file, true, u' ', false, lb);
        }
        const double l = SecondsSince(t0);
        widen.push_back(w);
        load.push_back(l);
        ratio.push_back(l / w);
    }
    std::remove(path.c_str());
    PrintRow("limit: read + widen the file", widen, "ms", 1e3);
    PrintRow("load: LoadFromStream of the file", load, "ms", 1e3);
    PrintRow("load: LoadFromStream / (read + widen), same run", ratio, "x", 1);

    // SetTextBuf: steady and peak memory beside the bound of 2 bytes a character and 40 a paragraph.
    std::u16string wide(text.begin(), text.end());
    for (char16_t& c : wide) c = static_cast<unsigned char>(c);
    auto memo = std::make_unique<vela::TVelaMemo>(nullptr);
    memo->SetWordWrap(false);
    bench::PeakMemory peak;
    peak.Start(); // hands freed heap back first
    const int64_t before = bench::CurrentRss();
    const auto t0 = Clock::now();
    memo->SetTextBuf(wide.c_str());
    const double s = SecondsSince(t0);
    const int64_t grew = peak.Stop();
    const int64_t steady = bench::CurrentRss() - before;
    const double bound = 2.0 * memo->CharCount() + 40.0 * memo->IParList()->Count();
    std::printf("%-52s %8.1f ms   steady %6.1f MB (%.2f of bound)   peak %6.1f MB (%.2fx steady)\n",
                "SetTextBuf", s * 1e3, steady / 1e6, steady / bound, grew / 1e6,
                steady > 0 ? double(grew) / double(steady) : 0.0);
}

// Folding the outermost block of the highlighted text through the control, painted at once.
void FoldRows(const std::string& text, const Options& o) {
    auto form = std::make_unique<tk::TForm>(nullptr);
    form->SetBounds(0, 0, 840, 640);
    auto* memo = new vela::TVelaMemo(form.get());
    memo->SetWordWrap(false);
    memo->SetBorderStyle(tk::bsNone);
    memo->SetScrollBars(tk::ssNone);
    memo->SetBounds(0, 0, 800, 600);
    memo->SetParent(form.get());
    form->HandleNeeded();
    memo->HandleNeeded();
    vela::TCPPHighlighter cpp(nullptr);
    {
        tk::TMemoryStream s;
        s.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        s.SetPosition(0);
        memo->LoadFromStream(s, true);
    }
    memo->SetHighlighter(&cpp);
    const int32_t n = memo->ParagraphCount();
    // The state an editor reaches once its background work is done: every paragraph parsed and laid
    // out.
    memo->ParseStartStopNow(n - 1);
    memo->FormatUpTo(n - 1);
    // Nested blocks: the outermost over almost all of the text, one inside it, one in the middle.
    memo->MakeCollapsibleBlock(1, n - 2);
    memo->MakeCollapsibleBlock(n / 2, std::min(n / 2 + 1000, n - 3));
    auto paint = [&] {
        tk::Application().ProcessMessages();
        memo->Update();
    };
    paint();
    auto foldRows = [&](const char* what, int32_t first) {
        std::vector<double> folds, unfolds, foldCalls, unfoldCalls;
        for (int r = 0; r < std::max(5, o.runs / 10); ++r) {
            auto t0 = Clock::now();
            memo->CollapseBlock(first, vela::BlockLevel(memo->IParList()->Par(first)->BlockState));
            foldCalls.push_back(SecondsSince(t0));
            paint();
            folds.push_back(SecondsSince(t0));
            t0 = Clock::now();
            memo->ExpandBlock(first, vela::BlockLevel(memo->IParList()->Par(first)->BlockState));
            unfoldCalls.push_back(SecondsSince(t0));
            paint();
            unfolds.push_back(SecondsSince(t0));
        }
        PrintRow((std::string("fold: ") + what + ", CollapseBlock alone").c_str(), foldCalls, "ms", 1e3);
        PrintRow((std::string("fold: ") + what + ", painted").c_str(), folds, "ms", 1e3);
        PrintRow((std::string("unfold: ") + what + ", ExpandBlock alone").c_str(), unfoldCalls, "ms", 1e3);
        PrintRow((std::string("unfold: ") + what + ", painted").c_str(), unfolds, "ms", 1e3);
    };
    {
        // What the visible screen costs: the whole window painted again.
        std::vector<double> paints;
        for (int r = 0; r < std::max(5, o.runs / 10); ++r) {
            const auto t0 = Clock::now();
            memo->Invalidate();
            paint();
            paints.push_back(SecondsSince(t0));
        }
        PrintRow("limit: paint the whole window", paints, "ms", 1e3);
        // The store's part of a fold alone.
        vela::TParagraphsList& pars = *memo->IParList();
        std::vector<double> folds, unfolds;
        for (int r = 0; r < std::max(5, o.runs / 10); ++r) {
            auto t0 = Clock::now();
            pars.CollapseExpandBlock(1, 1, true);
            folds.push_back(SecondsSince(t0));
            t0 = Clock::now();
            pars.CollapseExpandBlock(1, 1, false);
            unfolds.push_back(SecondsSince(t0));
        }
        memo->Invalidate();
        paint();
        PrintRow("store: fold the outermost block", folds, "ms", 1e3);
        PrintRow("store: unfold the outermost block", unfolds, "ms", 1e3);
    }
    foldRows("outermost block, window at top", 1);
    memo->SetSelStart(memo->IParList()->Par(n / 2)->StartOffset);
    memo->ScrollInView();
    paint();
    foldRows("inner block, window at middle", n / 2);
    memo->Finalize();
    form.reset();
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--scale")
            o.scale = std::atof(argv[i + 1]);
        else if (a == "--runs")
            o.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--only")
            o.only = argv[i + 1];
    }
    tk::UseHeadlessBackend();
    tk::Application().SetEventLoopHost(nullptr);
    try {
        const std::string text = bench::GenerateCSource(static_cast<size_t>(100e6 * o.scale), 1);
        std::printf("generated %.1f MB\n", text.size() / 1e6);
        if (o.only.empty() || o.only == "edit") EditRows(text, o);
        if (o.only.empty() || o.only == "load") LoadRows(text, o);
        if (o.only.empty() || o.only == "fold") FoldRows(text, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velabench_store: %s\n", e.what());
        return 1;
    }
    return 0;
}
