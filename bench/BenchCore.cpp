/*
 * Times workloads, probes the process's memory and formats the figures. Measure drives each run:
 * untimed setup, PeakMemory around the timed body, then untimed teardown. PeakMemory prefers the
 * kernel's own peak counter and polls the resident size on a thread where that counter cannot be
 * reset. The probes read files under /proc, so they work on Linux only.
 */
#include "BenchCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace bench {

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // With 4 samples and q 0.5 the rank is 2, so the second smallest is returned, not a mean of
    // the middle two. The clamp serves q 0, whose rank would be 0.
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(samples.size())));
    rank = std::clamp<size_t>(rank, 1, samples.size());
    return samples[rank - 1];
}

namespace {

// A field of /proc/self/status such as "VmRSS:", in bytes; -1 when missing.
int64_t StatusField(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(name);
    while (std::getline(in, line)) {
        // The kernel gives these fields in kB, hence the factor 1024; atoll skips the blanks
        // before the number.
        if (line.compare(0, len, name) == 0) return std::atoll(line.c_str() + len) * 1024;
    }
    return -1;
}

bool ResetKernelPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    bool ok = std::fputs("5", f) >= 0;
    // The write is buffered, so a refusal by the kernel may show only when fclose flushes it.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

} // namespace

int64_t CurrentRss() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return StatusField("VmRSS:");
    long pages = 0, resident = 0;
    int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : -1;
}

void PeakMemory::Start() {
    malloc_trim(0);
    fKernelPeak = ResetKernelPeak();
    // The base is read after the trim and the reset, so peak and base start from the same level.
    fBase = CurrentRss();
    if (!fKernelPeak) {
        fSampledPeak = fBase;
        fSampling = true;
        fSampler = std::thread([this] {
            while (fSampling) {
                int64_t rss = CurrentRss();
                if (rss > fSampledPeak) fSampledPeak = rss;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
}

int64_t PeakMemory::Stop() {
    int64_t peak;
    if (fKernelPeak) {
        peak = StatusField("VmHWM:");
    } else {
        fSampling = false;
        if (fSampler.joinable()) fSampler.join();
        peak = std::max<int64_t>(fSampledPeak, CurrentRss());
    }
    return std::max<int64_t>(0, peak - fBase);
}

PeakMemory::~PeakMemory() {
    fSampling = false;
    // When the body throws, Stop is not reached; destroying a thread still joinable would end the
    // program.
    if (fSampler.joinable()) fSampler.join();
}

Result Measure(const RunPolicy& policy, double bytes, const std::function<void()>& setup,
               const std::function<void()>& body, const std::function<void()>& teardown) {
    Result r;
    r.bytes = bytes;
    double spent = 0;
    bool armed = false; // setup ran and teardown has not yet
    try {
        // The first run ignores the budget, so a result without failure has at least one time.
        for (int i = 0; i < std::max(1, policy.maxRuns) && (i == 0 || spent < policy.budget); ++i) {
            if (setup) setup();
            armed = true;
            PeakMemory mem;
            mem.Start();
            auto t0 = Clock::now();
            body();
            double s = SecondsSince(t0);
            r.peakBytes = std::max(r.peakBytes, mem.Stop());
            // Cleared before the call, so a teardown that throws is not run a second time.
            armed = false;
            if (teardown) teardown();
            r.runs.push_back(s);
            spent += s;
        }
    } catch (const std::exception& e) {
        if (armed && teardown) teardown();
        return Failed(std::string("failed: ") + e.what());
    }
    return r;
}

std::string FormatFixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string FormatSeconds(double s) {
    // Examples: 0.25 gives "250 ms", 0.0123 gives "12.3 ms" and 0.00025 gives "250 us".
    if (s >= 1) return FormatFixed(s, 2) + " s";
    if (s >= 1e-3) return FormatFixed(s * 1e3, s >= 0.1 ? 0 : 1) + " ms";
    return FormatFixed(s * 1e6, s >= 1e-4 ? 0 : 1) + " us";
}

std::string FormatBytes(double b) {
    if (b >= 1e9) return FormatFixed(b / 1e9, 2) + " GB";
    if (b >= 1e6) return FormatFixed(b / 1e6, 1) + " MB";
    if (b >= 1e3) return FormatFixed(b / 1e3, 1) + " kB";
    return FormatFixed(b, 0) + " B";
}

} // namespace bench
