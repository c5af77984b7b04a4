// Timing, memory probes and the measurement loop every workload shares.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The value at fraction q (0..1) of the sorted samples, by nearest rank; 0 for no samples.
double Quantile(std::vector<double> samples, double q);
inline double Median(const std::vector<double>& samples) {
    return Quantile(samples, 0.5);
}

// Resident memory of this process, in bytes.
int64_t CurrentRss();

// Peak resident memory between Start and Stop, as growth over the resident size at Start.  Freed heap
// is handed back to the system first so that earlier workloads do not hide this one's growth.
class PeakMemory {
public:
    void Start();
    int64_t Stop();

    PeakMemory() = default;
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;
    ~PeakMemory();

private:
    int64_t fBase = 0;
    bool fKernelPeak = false; // the kernel's peak counter was reset at Start
    std::atomic<bool> fSampling{false};
    std::atomic<int64_t> fSampledPeak{0};
    std::thread fSampler; // polls the resident size where the kernel's peak cannot be reset
};

enum class Status { Ok, NotBuiltYet, NotAvailable, Failed };

// One cell group of the table: one workload run by one contender.
struct Result {
    Status status = Status::Ok;
    std::string note;          // why a row is empty, or a remark shown beside it
    std::vector<double> runs;  // seconds per run
    std::vector<double> perOp; // seconds per operation (keystrokes), when the workload has them
    int64_t peakBytes = -1;    // largest peak memory growth over the runs; -1 when not measured
    bool peakIsTotal = false;  // peakBytes is a whole process's peak rather than a growth
    double bytes = 0;          // bytes processed per run, for the throughput
    bool atLeast = false;      // the run did not finish: the time is a lower bound, never used for a goal
    double Seconds() const { return Median(runs); }
};

inline Result NotBuiltYet() {
    return Result{Status::NotBuiltYet, "not built yet", {}, {}, -1, false, 0, false};
}
inline Result NotAvailable(std::string why = "not available") {
    return Result{Status::NotAvailable, std::move(why), {}, {}, -1, false, 0, false};
}
inline Result Failed(std::string why) {
    return Result{Status::Failed, std::move(why), {}, {}, -1, false, 0, false};
}

// How often a workload repeats: up to maxRuns times, and no more once the runs so far took budget seconds.
struct RunPolicy {
    int maxRuns = 5;
    double budget = 20.0;
};

// Runs body under the policy: setup and teardown are untimed, body is timed and its peak memory taken.
// An exception from any step ends the measurement with a Failed result that carries its message.
Result Measure(const RunPolicy& policy, double bytes, const std::function<void()>& setup,
               const std::function<void()>& body, const std::function<void()>& teardown);

// Scroll steps timed one by one, each followed by paint(): alternately forward and back (back first
// at the end of the text) so that the view stays where it was put.  step(+1) scrolls forward.
template <class Step, class Paint> Result TimeScrolls(int steps, bool atEnd, Step step, Paint paint) {
    Result r;
    const auto all = Clock::now();
    for (int i = 0; i < steps; ++i) {
        const int sign = ((i % 2 == 0) != atEnd) ? 1 : -1;
        const auto t0 = Clock::now();
        step(sign);
        paint();
        r.perOp.push_back(SecondsSince(t0));
    }
    r.runs.push_back(SecondsSince(all));
    return r;
}

// Human-readable figures for the table.
std::string FormatSeconds(double s);
std::string FormatBytes(double b);
std::string FormatFixed(double v, int decimals);

} // namespace bench
