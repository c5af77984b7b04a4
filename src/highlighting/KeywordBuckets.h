// Keywords bucketed by the low byte of their first character, for scans that try every position.
#pragma once

#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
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
        kindValid = false;
    }
    void Add(const TKeyCandidate& k) {
        empty = false;
        buckets[k.first & 255].push_back(k);
        firsts[k.first & 255] = 1;
        kindValid = false;
        if (k.length == 1)
            singles.set(k.first & 255);
        else
            pairs.set(PairOf(k.first, k.second));
    }
    bool MayBegin(char16_t c0, char16_t c1) const { return singles[c0 & 255] || pairs[PairOf(c0, c1)]; }
    // Records (keyword index, x) for every keyword occurring at x of buf (n characters).
    void Collect(const char16_t* buf, int32_t x, int32_t n,
                 std::vector<std::pair<int32_t, int32_t>>& hits) const {
        const char16_t c0 = buf[x];
        const char16_t c1 = x + 1 < n ? buf[x + 1] : 0;
        if (!MayBegin(c0, c1)) return;
        for (const TKeyCandidate& k : buckets[c0 & 255])
            if (k.first == c0 &&
                (k.length == 1 || (k.second == c1 && x + k.length <= n &&
                                   keyengine::SameChars(k.text + 2, buf + x + 2, k.length - 2))))
                hits.push_back({k.index, x});
    }
    // Collect at every position of buf (n characters) that follows a delimiter, the first one when
    // prevDel; isDel holds 1 for the delimiters by character code (255 for every code from 255 up).
    // One table gives each character below 255 two bits, delimiter and possible first character; the
    // bits of 32 positions are gathered into one word without a branch, and only positions whose
    // character may begin a keyword right after a delimiter are looked at.
    void CollectAfterDelimiters(const char16_t* buf, int32_t n, bool prevDel, const uint8_t* isDel,
                                std::vector<std::pair<int32_t, int32_t>>& hits) const {
        const uint8_t* kind = KindTable(isDel);
        const uint64_t wideKind = uint64_t(isDel[255] != 0);
        constexpr uint64_t kEven = 0x5555555555555555ull;
        uint64_t carry = prevDel ? 1 : 0;
        for (int32_t base = 0; base < n; base += 32) {
            const int32_t m = n - base < 32 ? n - base : 32;
            const char16_t* b = buf + base;
            uint64_t bits = 0;
            auto kindOf = [&](char16_t c) {
                return c < 255 ? uint64_t(kind[c]) : wideKind | (uint64_t(firsts[c & 255]) << 1);
            };
            if (m == 32) {
                for (int32_t i = 0; i < 32; ++i) bits |= kindOf(b[i]) << (2 * i);
            } else {
                for (int32_t i = 0; i < m; ++i) bits |= kindOf(b[i]) << (2 * i);
            }
            const uint64_t dels = bits & kEven;
            uint64_t at = ((dels << 2) | carry) & (bits >> 1) & kEven;
            carry = (dels >> (2 * (m - 1))) & 1;
            for (; at != 0; at &= at - 1) Collect(buf, base + (__builtin_ctzll(at) >> 1), n, hits);
        }
    }

private:
    // Bit 0: the delimiter flag of isDel, bit 1: whether a keyword may begin with the character; for
    // the codes below 255.  Made again when the delimiters or the keywords change.
    const uint8_t* KindTable(const uint8_t* isDel) const {
        if (!kindValid || std::memcmp(kindDels, isDel, 256) != 0) {
            std::memcpy(kindDels, isDel, 256);
            for (int c = 0; c < 256; ++c) kind[c] = uint8_t((isDel[c] != 0 ? 1 : 0) | (firsts[c] << 1));
            kindValid = true;
        }
        return kind;
    }
    mutable uint8_t kind[256] = {};
    mutable uint8_t kindDels[256] = {};
    mutable bool kindValid = false;
};

} // namespace vela
