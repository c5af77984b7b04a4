// The output side shared by the exporters. A writer builds its document through a sink, line by line:
// TLineSink builds each line in UTF-16 for a string list (or a stream in any byte form), while
// TUtf8Sink and TRtfSink encode as they go into one bounded byte buffer that reaches the stream in
// large writes, so an export never holds its whole document, nor even a whole line.
#pragma once

#include "VelaMemo/toolkit/rtl/StringList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vela::exporting {

// How a line becomes bytes on a stream.
enum class TLineBytes : uint8_t {
    Utf8,    // UTF-8; an unpaired surrogate as U+FFFD
    Utf16LE, // UTF-16 little-endian; an unpaired surrogate as U+FFFD
    Rtf,     // ASCII as is, the code page's characters as \'hh, the rest as \uc1\uN and two blanks
};

class TLineOutput {
public:
    TLineOutput(tk::TStream* stream, tk::TStringList* list, TLineBytes form);
    TLineOutput(const TLineOutput&) = delete;
    TLineOutput& operator=(const TLineOutput&) = delete;
    // One output line: added to the list without a line end, written to the stream with CR LF.
    void WriteLine(const char16_t* p, size_t n);
    void WriteLine(const std::u16string& s) { WriteLine(s.data(), s.size()); }
    // Hands the buffered bytes to the stream; call once the export is complete.
    void Flush();

private:
    tk::TStream* fStream;
    tk::TStringList* fList;
    TLineBytes fForm;
    std::string fBytes;
};

void AppendUtf8(std::string& out, const char16_t* p, size_t n);
void AppendUtf16LE(std::string& out, const char16_t* p, size_t n);
void AppendRtfBytes(std::string& out, const char16_t* p, size_t n);

// Appends an ASCII literal to a UTF-16 line.
[[gnu::always_inline]] inline void Put(std::u16string& line, std::string_view s) {
    const size_t at = line.size();
    line.resize(at + s.size());
    char16_t* o = line.data() + at;
    for (size_t i = 0; i < s.size(); ++i) o[i] = static_cast<unsigned char>(s[i]);
}
inline void Put(std::u16string& line, const std::u16string& s) {
    line.append(s);
}
void PutInt(std::u16string& line, int64_t v);
void PutInt(std::string& bytes, int64_t v);

// Bytes on their way to a stream: written in place through Room, handed over whenever the buffer
// would overflow, so its size bounds the memory an export takes.
class TByteOutput {
public:
    explicit TByteOutput(tk::TStream& stream);
    TByteOutput(const TByteOutput&) = delete;
    TByteOutput& operator=(const TByteOutput&) = delete;
    // Space for at least n bytes (n at most kRoomLimit); write them, then pass the end to Commit.
    [[gnu::always_inline]] char* Room(size_t n) {
        if (size_t(fLimit - fEnd) < n) MakeRoom();
        return fEnd;
    }
    void Commit(char* end) { fEnd = end; }
    void Append(std::string_view s) {
        if (s.size() > kRoomLimit) return AppendLarge(s);
        char* o = Room(s.size());
        std::memcpy(o, s.data(), s.size());
        fEnd = o + s.size();
    }
    // Hands every byte so far to the stream.
    void Flush();

    // The most one Room call may ask for.
    static constexpr size_t kRoomLimit = size_t(1) << 16;

private:
    void MakeRoom();
    void AppendLarge(std::string_view s);

    tk::TStream& fStream;
    std::unique_ptr<char[]> fBuffer;
    char* fEnd;
    char* fLimit;
};

// Eight UTF-16 units at once, for the scans that find where a run of ordinary text ends (the
// compiler maps these to the machine's vector instructions, or to plain code where it has none).
// Compare them with uint16_t values, not char16_t literals: clang 14 crashes on the mixed comparison.
using TUnits8 = uint16_t __attribute__((vector_size(16)));
inline TUnits8 LoadUnits8(const char16_t* p) {
    TUnits8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
using TLanes8 = int16_t __attribute__((vector_size(16)));
// Whether any lane of a comparison's result is set.
inline bool AnyLane(TLanes8 m) {
    uint64_t half[2];
    std::memcpy(half, &m, sizeof half);
    return (half[0] | half[1]) != 0;
}
// The first set lane of a comparison's result, 8 for none.
inline unsigned FirstLane(TLanes8 m) {
    using TBytes8 = int8_t __attribute__((vector_size(8)));
    const TBytes8 narrow = __builtin_convertvector(m, TBytes8);
    uint64_t bits;
    std::memcpy(&bits, &narrow, sizeof bits);
    return bits ? unsigned(__builtin_ctzll(bits)) / 8 : 8;
}

// Copies the leading ASCII units of p[0..n) to o as bytes; answers how many it copied.
inline size_t CopyAscii(const char16_t* p, size_t n, char* o) {
    using TBytes8 = uint8_t __attribute__((vector_size(8)));
    size_t i = 0;
    // Blocks of eight units are tested and narrowed at once; the rest unit by unit.
    for (; i + 8 <= n; i += 8) {
        const TUnits8 v = LoadUnits8(p + i);
        if (AnyLane(v >= 0x80)) break;
        const TBytes8 bytes = __builtin_convertvector(v, TBytes8);
        std::memcpy(o + i, &bytes, sizeof bytes);
    }
    for (; i < n && p[i] < 0x80; ++i) o[i] = static_cast<char>(p[i]);
    return i;
}

// A rule of ordinary text says which units end a run that a writer copies as it is. Block(p) marks them
// among p[0..8) (reading at most kAhead units beyond); Unit(p, readable) answers for p[0] alone, where
// readable units from p on may be read.

// The length of the run of ordinary units at p, at most n; readable units from p on may be read.
template <class Rule> size_t OrdinaryLength(const char16_t* p, size_t n, size_t readable, const Rule& rule) {
    size_t i = 0;
    for (; i < n && i + 8 + Rule::kAhead <= readable; i += 8) {
        const unsigned lane = FirstLane(rule.Block(p + i));
        if (lane < 8) return std::min(n, i + lane);
    }
    for (; i < n; ++i)
        if (rule.Unit(p + i, readable - i)) break;
    return std::min(i, n);
}

// A rule that also ends the run at every unit beyond ASCII, for the sinks that copy bytes.
template <class Rule> struct TAsciiOnly {
    static constexpr size_t kAhead = Rule::kAhead;
    const Rule& rule;
    TLanes8 Block(const char16_t* p) const { return rule.Block(p) | (LoadUnits8(p) >= 0x80); }
    bool Unit(const char16_t* p, size_t readable) const { return *p >= 0x80 || rule.Unit(p, readable); }
};

// Copies the run of ordinary ASCII units at p (at most n) to out as bytes, in the same pass that finds
// where it ends; answers its length. Blocks of eight are narrowed and stored before their test, as the
// room asked for holds them; only the run's bytes are committed.
template <class Rule>
size_t CopyOrdinary(TByteOutput& out, const char16_t* p, size_t n, size_t readable, const Rule& rule) {
    using TBytes8 = uint8_t __attribute__((vector_size(8)));
    constexpr size_t kChunk = 4096;
    size_t done = 0;
    while (done < n) {
        const size_t chunk = std::min(n - done, kChunk);
        const char16_t* q = p + done;
        const size_t qReadable = readable - done;
        char* o = out.Room(chunk + 8);
        size_t i = 0;
        bool stopped = false;
        for (; i < chunk && i + 8 + Rule::kAhead <= qReadable; i += 8) {
            const TUnits8 v = LoadUnits8(q + i);
            const unsigned lane = FirstLane(rule.Block(q + i));
            const TBytes8 bytes = __builtin_convertvector(v, TBytes8);
            std::memcpy(o + i, &bytes, sizeof bytes);
            if (lane < 8) {
                i += lane;
                stopped = true;
                break;
            }
        }
        if (!stopped)
            for (; i < chunk; ++i) {
                if (rule.Unit(q + i, qReadable - i)) {
                    stopped = true;
                    break;
                }
                o[i] = static_cast<char>(q[i]);
            }
        i = std::min(i, chunk);
        out.Commit(o + i);
        done += i;
        if (stopped && i < chunk) break;
    }
    return done;
}

// A sink takes a writer's output: Lit (ASCII literals), Text and Unit (characters of the document,
// encoded as the sink's form wants), Int (a decimal number) and EndLine (the line is complete).
// Ordinary(p, n, readable, rule) writes the leading run of p[0..n) that the rule calls ordinary, or a
// shorter one (a byte sink stops at the first unit beyond ASCII), and answers its length.

// Each line built in UTF-16 and handed whole to a TLineOutput.
class TLineSink {
public:
    explicit TLineSink(TLineOutput& out) : fOut(out) {}
    void Lit(std::string_view s) { Put(fLine, s); }
    void Text(const char16_t* p, size_t n) { fLine.append(p, n); }
    void Text(const std::u16string& s) { fLine.append(s); }
    void Unit(char16_t c) { fLine.push_back(c); }
    template <class Rule> size_t Ordinary(const char16_t* p, size_t n, size_t readable, const Rule& rule) {
        const size_t k = OrdinaryLength(p, n, readable, rule);
        fLine.append(p, k);
        return k;
    }
    void Int(int64_t v) { PutInt(fLine, v); }
    void EndLine() {
        fOut.WriteLine(fLine);
        fLine.clear();
    }
    void Finish() { fOut.Flush(); }

private:
    TLineOutput& fOut;
    std::u16string fLine;
};

// Lines as UTF-8 with CR LF, encoded straight into the byte buffer. A surrogate pair that reaches the
// sink in two pieces still makes one character; a half that stays unpaired within its line becomes
// U+FFFD.
class TUtf8Sink {
public:
    explicit TUtf8Sink(tk::TStream& stream) : fOut(stream) {}
    void Lit(std::string_view s) {
        if (fHigh) PutPendingHigh();
        fOut.Append(s);
    }
    void Text(const char16_t* p, size_t n) {
        // A short run of ASCII, the usual case, is copied here; anything else is encoded below.
        if (n <= kShortRun && !fHigh) {
            char* o = fOut.Room(kShortRun);
            if (CopyAscii(p, n, o) == n) return fOut.Commit(o + n);
        }
        Encode(p, n);
    }
    void Text(const std::u16string& s) { Text(s.data(), s.size()); }
    void Unit(char16_t c) { Text(&c, 1); }
    template <class Rule> size_t Ordinary(const char16_t* p, size_t n, size_t readable, const Rule& rule) {
        const TAsciiOnly<Rule> ascii{rule};
        if (!fHigh) return CopyOrdinary(fOut, p, n, readable, ascii);
        // The high surrogate before the run stays unpaired: Text replaces it.
        const size_t k = OrdinaryLength(p, n, readable, ascii);
        if (k) Text(p, k);
        return k;
    }
    void Int(int64_t v);
    void EndLine() { Lit("\r\n"); }
    void Finish() {
        if (fHigh) PutPendingHigh();
        fOut.Flush();
    }

private:
    static constexpr size_t kShortRun = 64;
    void Encode(const char16_t* p, size_t n);
    void PutPendingHigh();

    TByteOutput fOut;
    char16_t fHigh = 0; // a high surrogate that ended the last piece of text, not written yet
};

// Lines as RTF bytes with CR LF, encoded straight into the byte buffer.
class TRtfSink {
public:
    explicit TRtfSink(tk::TStream& stream) : fOut(stream) {}
    void Lit(std::string_view s) { fOut.Append(s); }
    void Text(const char16_t* p, size_t n) {
        // A short run of ASCII, the usual case, is copied here; anything else is encoded below.
        if (n <= kShortRun) {
            char* o = fOut.Room(kShortRun);
            if (CopyAscii(p, n, o) == n) return fOut.Commit(o + n);
        }
        Encode(p, n);
    }
    void Text(const std::u16string& s) { Text(s.data(), s.size()); }
    void Unit(char16_t c) { Text(&c, 1); }
    template <class Rule> size_t Ordinary(const char16_t* p, size_t n, size_t readable, const Rule& rule) {
        return CopyOrdinary(fOut, p, n, readable, TAsciiOnly<Rule>{rule});
    }
    void Int(int64_t v);
    void EndLine() { Lit("\r\n"); }
    void Finish() { fOut.Flush(); }

private:
    static constexpr size_t kShortRun = 64;
    void Encode(const char16_t* p, size_t n);
    TByteOutput fOut;
};

// Runs write(sink) with the sink that suits the destinations: the bytes of one stream are encoded
// directly when the form allows it; otherwise (a list, or UTF-16) each line is built whole.
template <class Write>
void WithSink(tk::TStream* stream, tk::TStringList* list, TLineBytes form, Write&& write) {
    if (stream && !list && form == TLineBytes::Utf8) {
        TUtf8Sink sink(*stream);
        write(sink);
        sink.Finish();
    } else if (stream && !list && form == TLineBytes::Rtf) {
        TRtfSink sink(*stream);
        write(sink);
        sink.Finish();
    } else {
        TLineOutput out(stream, list, form);
        TLineSink sink(out);
        write(sink);
        sink.Finish();
    }
}

} // namespace vela::exporting
