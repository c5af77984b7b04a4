// The zlib container and the deflate compressed format, both directions.
#include "toolkit/graphics/GraphicsBackend.h"
#include "toolkit/graphics/ImageCodecs.h"

#include <array>

namespace tk {

namespace {

[[noreturn]] void Corrupt() {
    throw EInvalidGraphic(std::string_view("Corrupt compressed image data"));
}

const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class TBitReader {
public:
    TBitReader(const unsigned char* data, size_t size) : fData(data), fSize(size) {}
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (fPos >= fSize) Corrupt();
            v |= uint32_t((fData[fPos] >> fBit) & 1) << i;
            if (++fBit == 8) fBit = 0, ++fPos;
        }
        return v;
    }
    void AlignByte() {
        if (fBit) fBit = 0, ++fPos;
    }
    uint8_t Byte() {
        if (fPos >= fSize) Corrupt();
        return fData[fPos++];
    }

private:
    const unsigned char* fData;
    size_t fSize;
    size_t fPos = 0;
    int fBit = 0;
};

// A canonical Huffman code, decoded bit by bit over the counts of each length.
class THuffman {
public:
    void Build(const uint8_t* lengths, int n) {
        fCount.fill(0);
        fSymbols.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) ++fCount[lengths[i]];
        fCount[0] = 0;
        std::array<uint16_t, 16> offs{};
        for (int len = 1; len < 16; ++len) offs[len] = uint16_t(offs[len - 1] + fCount[len - 1]);
        for (int i = 0; i < n; ++i)
            if (lengths[i]) fSymbols[offs[lengths[i]]++] = uint16_t(i);
    }
    int Decode(TBitReader& in) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= int(in.Bits(1));
            int count = fCount[len];
            if (code - first < count) return fSymbols[size_t(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        Corrupt();
    }

private:
    std::array<uint16_t, 16> fCount{};
    std::vector<uint16_t> fSymbols;
};

void InflateBlock(TBitReader& in, std::string& out, const THuffman& lit, const THuffman& dist,
                  size_t maxOutput) {
    for (;;) {
        int sym = lit.Decode(in);
        if (sym < 256) {
            if (out.size() >= maxOutput) Corrupt();
            out.push_back(char(sym));
        } else if (sym == 256) {
            return;
        } else {
            sym -= 257;
            if (sym >= 29) Corrupt();
            size_t len = kLengthBase[sym] + in.Bits(kLengthExtra[sym]);
            int ds = dist.Decode(in);
            if (ds >= 30) Corrupt();
            size_t d = kDistBase[ds] + in.Bits(kDistExtra[ds]);
            if (d > out.size() || out.size() + len > maxOutput) Corrupt();
            size_t from = out.size() - d;
            for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
        }
    }
}

void FixedCodes(THuffman& lit, THuffman& dist) {
    uint8_t l[288];
    for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    lit.Build(l, 288);
    uint8_t d[30];
    for (uint8_t& x : d) x = 5;
    dist.Build(d, 30);
}

void DynamicCodes(TBitReader& in, THuffman& lit, THuffman& dist) {
    const int nlen = int(in.Bits(5)) + 257, ndist = int(in.Bits(5)) + 1, ncode = int(in.Bits(4)) + 4;
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < ncode; ++i) codeLengths[order[i]] = uint8_t(in.Bits(3));
    THuffman lencode;
    lencode.Build(codeLengths, 19);
    uint8_t lengths[320] = {};
    int n = 0;
    while (n < nlen + ndist) {
        int sym = lencode.Decode(in);
        if (sym < 16) {
            lengths[n++] = uint8_t(sym);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (sym == 16) {
            if (n == 0) Corrupt();
            value = lengths[n - 1];
            repeat = 3 + int(in.Bits(2));
        } else if (sym == 17) {
            repeat = 3 + int(in.Bits(3));
        } else {
            repeat = 11 + int(in.Bits(7));
        }
        if (n + repeat > nlen + ndist) Corrupt();
        while (repeat--) lengths[n++] = value;
    }
    if (lengths[256] == 0) Corrupt();
    lit.Build(lengths, nlen);
    dist.Build(lengths + nlen, ndist);
}

// ---- deflate ------------------------------------------------------------------------------------

class TBitWriter {
public:
    void Bits(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            fAcc |= ((v >> i) & 1) << fCount;
            if (++fCount == 8) Flush();
        }
    }
    // Huffman codes go most significant bit first.
    void Code(uint32_t code, int n) {
        for (int i = n - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
    }
    std::string Finish() {
        if (fCount) Flush();
        return std::move(fOut);
    }

private:
    void Flush() {
        fOut.push_back(char(fAcc));
        fAcc = 0;
        fCount = 0;
    }
    std::string fOut;
    uint32_t fAcc = 0;
    int fCount = 0;
};

void PutLiteral(TBitWriter& w, int sym) {
    if (sym < 144)
        w.Code(0x30 + uint32_t(sym), 8);
    else if (sym < 256)
        w.Code(0x190 + uint32_t(sym - 144), 9);
    else if (sym < 280)
        w.Code(uint32_t(sym - 256), 7);
    else
        w.Code(0xC0 + uint32_t(sym - 280), 8);
}

void PutMatch(TBitWriter& w, size_t len, size_t dist) {
    int li = 28;
    while (kLengthBase[li] > len) --li;
    PutLiteral(w, 257 + li);
    w.Bits(uint32_t(len - kLengthBase[li]), kLengthExtra[li]);
    int di = 29;
    while (kDistBase[di] > dist) --di;
    w.Code(uint32_t(di), 5);
    w.Bits(uint32_t(dist - kDistBase[di]), kDistExtra[di]);
}

} // namespace

uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const unsigned char* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::string ZlibInflate(const std::string& data, size_t maxOutput) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() < 6 || (p[0] & 0x0F) != 8 || ((p[0] << 8) | p[1]) % 31 != 0 || (p[1] & 0x20)) Corrupt();
    TBitReader in(p + 2, data.size() - 2);
    std::string out;
    bool last = false;
    while (!last) {
        last = in.Bits(1);
        const uint32_t type = in.Bits(2);
        if (type == 0) {
            in.AlignByte();
            uint32_t len = in.Byte() | (uint32_t(in.Byte()) << 8);
            uint32_t nlen = in.Byte() | (uint32_t(in.Byte()) << 8);
            if ((len ^ 0xFFFF) != nlen || out.size() + len > maxOutput) Corrupt();
            for (uint32_t i = 0; i < len; ++i) out.push_back(char(in.Byte()));
        } else if (type == 1 || type == 2) {
            THuffman lit, dist;
            if (type == 1)
                FixedCodes(lit, dist);
            else
                DynamicCodes(in, lit, dist);
            InflateBlock(in, out, lit, dist, maxOutput);
        } else {
            Corrupt();
        }
    }
    return out;
}

// One fixed-code block; matches are found through a hash of three bytes, most recent position only.
std::string ZlibDeflate(const std::string& data) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    TBitWriter w;
    w.Bits(1, 1); // last block
    w.Bits(1, 2); // fixed codes
    std::vector<int64_t> head(1 << 15, -1);
    auto hash = [&](size_t i) { return ((p[i] << 10) ^ (p[i + 1] << 5) ^ p[i + 2]) & 0x7FFF; };
    size_t i = 0;
    while (i < n) {
        size_t bestLen = 0, bestDist = 0;
        if (i + 3 <= n) {
            int h = hash(i);
            int64_t cand = head[size_t(h)];
            head[size_t(h)] = int64_t(i);
            if (cand >= 0 && i - size_t(cand) <= 32768) {
                size_t len = 0;
                while (len < 258 && i + len < n && p[size_t(cand) + len] == p[i + len]) ++len;
                if (len >= 3) bestLen = len, bestDist = i - size_t(cand);
            }
        }
        if (bestLen) {
            PutMatch(w, bestLen, bestDist);
            for (size_t k = 1; k < bestLen && i + k + 3 <= n; ++k) head[size_t(hash(i + k))] = int64_t(i + k);
            i += bestLen;
        } else {
            PutLiteral(w, p[i]);
            ++i;
        }
    }
    PutLiteral(w, 256);
    std::string out = "\x78\x01";
    out += w.Finish();
    uint32_t a = Adler32(p, n);
    for (int s = 24; s >= 0; s -= 8) out.push_back(char(a >> s));
    return out;
}

} // namespace tk
