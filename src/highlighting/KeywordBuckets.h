// Keywords bucketed by the low byte of their first character, for scans that try every position.
#pragma once

#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <iterator>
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
    uint8_t firsts[256] = {}; // 1 for the low byte of every keyword's first character
    bool empty = true;

    static size_t PairOf(char16_t c0, char16_t c1) { return (size_t(c0 & 255) << 8) | (c1 & 255); }
    void Clear() {
        empty = true;
        for (auto& b : buckets) b.clear();
        pairs.reset();
        singles.reset();
        std::fill(std::begin(firsts), std::end(firsts), uint8_t(0));
    }
    void Add(const TKeyCandidate& k) {
        empty = false;
        buckets[k.first & 255].push_back(k);
        firsts[k.first & 255] = 1;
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
    // Collect at every position of buf (n characters) that follows a delimiter, the first one when
    // prevDel; isDel holds 1 for the delimiters by character code (255 for every code from 255 up).
    // The delimiters and possible first characters of 64 positions are gathered into bit masks
    // without a branch, and only positions in both are looked at.
    void CollectAfterDelimiters(const char16_t* buf, int32_t n, bool prevDel, const uint8_t* isDel,
                                std::vector<std::pair<int32_t, int32_t>>& hits) const {
        uint64_t carry = prevDel ? 1 : 0;
        for (int32_t base = 0; base < n; base += 64) {
            const int32_t m = n - base < 64 ? n - base : 64;
            const char16_t* b = buf + base;
            uint64_t dels = 0, first = 0;
            for (int32_t i = 0; i < m; ++i) {
                const char16_t c = b[i];
                dels |= uint64_t(isDel[c < 255 ? c : 255]) << i;
                first |= uint64_t(firsts[c & 255]) << i;
            }
            uint64_t at = ((dels << 1) | carry) & first;
            if (m < 64) at &= (uint64_t(1) << m) - 1;
            carry = (dels >> (m - 1)) & 1;
            for (; at != 0; at &= at - 1) Collect(buf, base + __builtin_ctzll(at), n, hits);
        }
    }
};

} // namespace vela
