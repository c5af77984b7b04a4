// Keywords bucketed by the low byte of their first character, for scans that try every position.
#pragma once

#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

namespace vela {

struct TKeyCandidate {
    char16_t first, second; // second: 0 for a keyword of one character
    int32_t length;
    const char16_t* text;
    int32_t index;
};

// Keywords by the low byte of their first character, in list order, beside the pairs of low bytes that
// begin one of two or more characters and the low bytes of those of one: most positions are dismissed
// by one look-up.
struct TKeyBuckets {
    std::vector<TKeyCandidate> buckets[256];
    std::bitset<65536> pairs;
    std::bitset<256> singles;
    bool empty = true;

    static size_t PairOf(char16_t c0, char16_t c1) { return (size_t(c0 & 255) << 8) | (c1 & 255); }
    void Clear() {
        empty = true;
        for (auto& b : buckets) b.clear();
        pairs.reset();
        singles.reset();
    }
    void Add(const TKeyCandidate& k) {
        empty = false;
        buckets[k.first & 255].push_back(k);
        if (k.length == 1)
            singles.set(k.first & 255);
        else
            pairs.set(PairOf(k.first, k.second));
    }
    bool MayBegin(char16_t c0, char16_t c1) const { return singles[c0 & 255] || pairs[PairOf(c0, c1)]; }
    // Records (keyword index, x) for every keyword occurring at x of buf (n characters).
    void Collect(const char16_t* buf, int32_t x, int32_t n, std::vector<std::pair<int32_t, int32_t>>& hits) const {
        const char16_t c0 = buf[x];
        const char16_t c1 = x + 1 < n ? buf[x + 1] : 0;
        if (!MayBegin(c0, c1)) return;
        for (const TKeyCandidate& k : buckets[c0 & 255])
            if (k.first == c0 && (k.length == 1 || (k.second == c1 && x + k.length <= n &&
                                                    keyengine::SameChars(k.text + 2, buf + x + 2, k.length - 2))))
                hits.push_back({k.index, x});
    }
};

} // namespace vela
