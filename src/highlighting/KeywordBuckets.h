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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // bits of 64 positions are gathered into two words, and only positions whose character may begin
    // a keyword right after a delimiter are looked at.
    void CollectAfterDelimiters(const char16_t* buf, int32_t n, bool prevDel, const uint8_t* isDel,
                                std::vector<std::pair<int32_t, int32_t>>& hits) const {
        const uint8_t* kind = KindTable(isDel);
        const uint8_t wideDel = isDel[255] != 0 ? 1 : 0;
        uint64_t carry = prevDel ? 1 : 0;
        for (int32_t base = 0; base < n; base += 64) {
            const int32_t m = n - base < 64 ? n - base : 64;
            const char16_t* b = buf + base;
            alignas(16) uint8_t k[64];
            auto kindOf = [&](char16_t c) {
                return c < 255 ? kind[c] : uint8_t(wideDel | (firsts[c & 255] << 1));
            };
            int32_t i = 0;
            for (; i + 8 <= m; i += 8) {
                if (EightBelow255(b + i)) {
                    for (int32_t u = 0; u < 8; ++u) k[i + u] = kind[b[i + u]];
                } else {
                    for (int32_t u = 0; u < 8; ++u) k[i + u] = kindOf(b[i + u]);
                }
            }
            for (; i < m; ++i) k[i] = kindOf(b[i]);
            for (; i < 64; ++i) k[i] = 0;
            uint64_t dels = 0, first = 0;
#if defined(__SSE2__)
            // Bit 0 and bit 1 of sixteen kinds at a time, moved to the sign bits.
            for (int32_t q = 0; q < 4; ++q) {
                const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(k + 16 * q));
                dels |= uint64_t(unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 7)))) << (16 * q);
                first |= uint64_t(unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 6)))) << (16 * q);
            }
#else
            for (int32_t i = 0; i < 64; ++i) {
                dels |= uint64_t(k[i] & 1) << i;
                first |= uint64_t(k[i] >> 1) << i;
            }
#endif
            uint64_t at = ((dels << 1) | carry) & first;
            carry = (dels >> (m - 1)) & 1;
            for (; at != 0; at &= at - 1) Collect(buf, base + __builtin_ctzll(at), n, hits);
        }
    }

private:
    // Whether the eight characters at b are all below 255.
    static bool EightBelow255(const char16_t* b) {
#if defined(__SSE2__)
        const __m128i over =
            _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), _mm_set1_epi16(254));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) == 0xFFFF;
#else
        for (int32_t i = 0; i < 8; ++i)
            if (b[i] >= 255) return false;
        return true;
#endif
    }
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
