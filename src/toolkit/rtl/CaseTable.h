// The simple case mappings of the Basic Multilingual Plane, fixed at build time from the Unicode
// character database, so upper- and lower-casing never depend on the locales a host has installed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk {

// Characters First, First + Stride, ... Last each map to themselves plus Delta.
struct TCaseRun {
    char16_t First, Last;
    uint8_t Stride;
    int32_t Delta;
};

extern const TCaseRun kUpperCaseRuns[];
extern const size_t kUpperCaseRunsCount;
extern const TCaseRun kLowerCaseRuns[];
extern const size_t kLowerCaseRunsCount;

} // namespace tk
