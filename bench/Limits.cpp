/*
 * Gives lower bounds to set measured rows against: two are timed, one is worked out by formula.
 * The timed ones wrap their work in lambdas and hand them to Measure with a byte count, keeping
 * the result buffers outside the body so that they are released in teardown. The memory bound runs
 * nothing and fills a Result directly.
 */
#include "Limits.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {
volatile char16_t gSink; // reads a result so that the loop cannot be dropped
}

Result MemoryCopy(const RunPolicy& policy, size_t bytes) {
    std::unique_ptr<char[]> from, to;
    auto setup = [&] {
        from.reset(new char[bytes]);
        to.reset(new char[bytes]);
        std::memset(from.get(), 'x', bytes); // touch every page before the clock starts
        // Since the destination starts as zeros, the check in the body passes only if the copy has
        // run; with 8 bytes it reads byte 4.
        std::memset(to.get(), 0, bytes);
    };
    auto body = [&] {
        std::memcpy(to.get(), from.get(), bytes);
        // keep the copy observable so that it cannot be dropped
        if (to[bytes / 2] != 'x') throw std::runtime_error("memory copy went wrong");
    };
    auto teardown = [&] {
        from.reset();
        to.reset();
    };
    return Measure(policy, static_cast<double>(bytes), setup, body, teardown);
}

Result ReadAndWiden(const RunPolicy& policy, const std::string& path) {
    std::unique_ptr<char16_t[]> wide;
    size_t size = 0;
    // The raw buffer is allocated and freed inside the body, so both count as loading; the wide
    // one outlives the body and is released by teardown.
    auto body = [&] {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) throw std::runtime_error("cannot open " + path);
        std::fseek(f, 0, SEEK_END);
        size = static_cast<size_t>(std::ftell(f));
        std::fseek(f, 0, SEEK_SET);
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
        size_t got = std::fread(bytes.get(), 1, size, f);
        std::fclose(f);
        if (got != size) throw std::runtime_error("short read of " + path);
        wide.reset(new char16_t[size]);
        // Unsigned bytes widen without sign extension: 0xE9 becomes 0x00E9.
        for (size_t i = 0; i < size; ++i) wide[i] = bytes[i];
        gSink = size ? wide[size / 2] : 0;
    };
    auto teardown = [&] { wide.reset(); };
    std::FILE* f = std::fopen(path.c_str(), "rb");
    double bytes = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        bytes = static_cast<double>(std::ftell(f));
        std::fclose(f);
    }
    return Measure(policy, bytes, nullptr, body, teardown);
}

Result StoreMemoryBound(double chars, double paragraphs) {
    Result r;
    // 1000 characters in 20 paragraphs give 2000 + 800 = 2800 bytes.
    r.peakBytes = static_cast<int64_t>(2 * chars + 40 * paragraphs);
    r.peakIsTotal = true;
    r.note = "2 bytes per character + 40 per paragraph";
    return r;
}

} // namespace bench
