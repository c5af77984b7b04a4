// Loading paragraphs from a plain-text stream and saving them back.
#include "VelaMemo/text_store/VMSupport.h"
#include "VelaMemo/text_store/StreamAppend.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vela {

namespace {

constexpr int32_t kFirstBufferChars = 65500;
// A full buffer whose finished paragraphs fill less than this is trimmed to them.
constexpr int32_t kTrimBelow = 57313;

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

char16_t* ReallocChars(char16_t* p, int64_t chars) {
    auto* r = static_cast<char16_t*>(std::realloc(p, static_cast<size_t>(chars) * sizeof(char16_t)));
    if (!r) throw std::bad_alloc();
    return r;
}

bool IsBlank(char16_t c) {
    return c == 32 || c == 9;
}

// The first character from p on below 32 whose bit is set in `special`, or end. Eight characters at
// a time are tested for any below 32 first: most text has none.
const char16_t* SkipPlain(const char16_t* p, const char16_t* end, uint32_t special) {
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi16(31);
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        while (end - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // A unit at most 31 leaves nothing when 31 is taken from it (unsigned, saturating).
            const int low = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, limit), zero));
            if (low) {
                p += __builtin_ctz(static_cast<unsigned>(low)) / 2;
                break;
            }
            p += 8;
        }
        if (end - p < 8) break;
        if ((special >> *p) & 1) return p;
        ++p; // a control character that needs no look, such as a tab
    }
#endif
    while (p < end && !(*p < 32 && ((special >> *p) & 1))) ++p;
    return p;
}

// Reads `chars` characters into dst: bytes widened one to one, or 16-bit little-endian units.
void ReadChars(tk::TStream& stream, char16_t* dst, int64_t chars, bool ascii, std::vector<uint8_t>& bytes) {
    if (!ascii) {
        while (chars > 0) {
            int32_t piece = static_cast<int32_t>(chars > (1 << 29) ? (1 << 29) : chars);
            stream.ReadBuffer(dst, piece * 2);
            dst += piece;
            chars -= piece;
        }
        return;
    }
    while (chars > 0) {
        int32_t piece = static_cast<int32_t>(chars > 65536 ? 65536 : chars);
        bytes.resize(65536);
        stream.ReadBuffer(bytes.data(), piece);
        const uint8_t* s = bytes.data();
        for (int32_t k = 0; k < piece; ++k) dst[k] = s[k];
        dst += piece;
        chars -= piece;
    }
}

} // namespace

void TParagraphsList::AddLoadedPar(char16_t* text, int32_t length, TVelaFontStyles startStyle) {
    ParInfo par{};
    par.ParText = text;
    par.StartOffset = fTextLen;
    par.StartLine = fCount + fAppendLineShift;
    if (length < 65535 && startStyle == 0) {
        par.ParLength = static_cast<uint16_t>(length);
        Add(&par);
        return;
    }
    SetParLength(par, length);
    LineInfo line;
    line.Stop = line.JustifyStart = length;
    line.StartAttrib = startStyle;
    SetFirstLine(par, line);
    try {
        Add(&par);
    } catch (...) {
        delete par.ParExtra;
        throw;
    }
}

// One load from a stream: the text is read into large buffers that the paragraphs point into, a
// paragraph ending at each break.
struct TParagraphsList::TStreamLoader {
    TStreamLoader(TParagraphsList& list, tk::TStream& stream, bool ascii, char16_t nullReplacement,
                  bool discardTrailingSpaces, TvmsLineBreak& lineBreak, const TvmProgressEvent& onProgress,
                  uint32_t interval)
        : L(list), Stream(stream), Ascii(ascii), NullReplacement(nullReplacement),
          DiscardTrailingSpaces(discardTrailingSpaces), LineBreak(lineBreak), OnProgress(onProgress),
          Interval(interval) {}

    TParagraphsList& L;
    tk::TStream& Stream;
    const bool Ascii;
    const char16_t NullReplacement;
    const bool DiscardTrailingSpaces;
    TvmsLineBreak& LineBreak;
    const TvmProgressEvent& OnProgress;
    const uint32_t Interval;

    int64_t startPos = 0;
    int64_t C = 0; // characters in the stream
    int width = 2; // bytes per character
    uint32_t special = 0;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> offsets;
    char16_t* buf = nullptr;
    int32_t cap = 0;       // characters the current buffer takes (one more slot holds a final 0)
    int32_t filled = 0;    // characters read into it
    int64_t readTotal = 0; // characters read from the stream
    int32_t k = 0, j = 0;  // the start of the paragraph being read and the scan position in buf
    int32_t bufFirstPar = 0;
    char16_t prevBreak = 0;
    TVelaFontStyles running = 0, parStyle = 0;
    uint32_t deadline = 0;
    bool stoppedAtNul = false;
    bool failed = false;
    // A load in steps: reading pauses at a full buffer once `pauseAt` characters are read, and only
    // after a paragraph is finished, so that the store never goes without one.
    int64_t pauseAt = INT64_MAX;
    int32_t firstPar = 0;       // the store's paragraph count when the load began
    bool paused = false;        // the last Scan stopped at pauseAt
    bool breakPending = false;  // the store's last paragraph ends at a break not yet counted
    bool bufListed = true;      // buf is in the store's buffer list

    void Run();
    // What the stream holds and which characters need a look.
    void Begin();
    int32_t TrimmedLength(int32_t from, int32_t to) const;
    // The last paragraph, also after a failure.
    void FinishLast();
    // The store as a whole load leaves it: everything to lay out and parse.
    void FinalState();
    // The current buffer is full while characters remain: move the unfinished paragraph to a new one.
    void Grow();
    // Reads the first buffer.
    void ReadFirst();
    // Between steps of a load in steps: the paragraph being read moves to a buffer of its own that no
    // paragraph of the store points into, and the store holds the text up to the last break read.
    void Pause();
    // Takes up a paused load on a store that may have been edited meanwhile.
    void Resume();
    // The counters after a step that appended paragraphs [from, fCount).
    void AppendedState(int32_t from);
    // Scans the characters read, reading on as buffers fill.
    void Scan();
    // A break at j: the second half of a pair, or the end of a paragraph.
    void TakeBreak(char16_t c);
};

void TParagraphsList::LoadFromStream(tk::TStream& Stream, bool Ascii, char16_t NullReplacement,
                                     bool DiscardTrailingSpaces, TvmsLineBreak& LineBreak,
                                     const TvmProgressEvent& OnProgress, uint32_t Interval) {
    TStreamLoader loader(*this, Stream, Ascii, NullReplacement, DiscardTrailingSpaces, LineBreak, OnProgress,
                         Interval);
    loader.Run();
}

void TParagraphsList::TStreamLoader::Run() {
    Begin();
    try {
        ReadFirst();
        Scan();
        FinishLast();
        if (stoppedAtNul) Stream.SetPosition(startPos + (readTotal - (filled - j)) * width);
    } catch (...) {
        failed = true;
        FinishLast();
        FinalState();
        throw;
    }
    FinalState();
}

void TParagraphsList::TStreamLoader::Begin() {
    startPos = Stream.Position();
    C = Stream.Size() - startPos;
    if (C < 0) C = 0;
    if (!Ascii) C /= 2;
    width = Ascii ? 1 : 2;
    // Characters that need a look: the breaks, NUL and, with static format, the style codes.
    special = (1u << 0) | (1u << 10) | (1u << 13);
    if (L.fStaticFormat) special |= (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 21);
    bufFirstPar = L.fCount;
    firstPar = L.fCount;
    deadline = OnProgress ? TickCount() + Interval : 0;
}

int32_t TParagraphsList::TStreamLoader::TrimmedLength(int32_t from, int32_t to) const {
    int32_t len = to - from;
    if (DiscardTrailingSpaces)
        while (len > 0 && IsBlank(buf[from + len - 1])) --len;
    return len;
}

void TParagraphsList::TStreamLoader::FinishLast() {
    if (!buf) {
        // Nothing could be allocated or read: the text is one empty paragraph.
        static char16_t empty = 0;
        L.AddLoadedPar(&empty, 0, 0);
        return;
    }
    int32_t len = TrimmedLength(k, j);
    if (int64_t(L.fTextLen) + len > INT32_MAX) {
        // A text past the position range is refused; after a failure the paragraph is cut at
        // the range's end so that the store stays consistent.
        if (!failed) throw tk::Exception(tk::U("Text too long"));
        len = INT32_MAX - L.fTextLen;
    }
    buf[k + len] = 0;
    L.AddLoadedPar(buf + k, len, parStyle);
    L.fTextLen += len;
}

void TParagraphsList::TStreamLoader::FinalState() {
    L.fModified = false;
    L.fModStartPar = 0;
    L.fModStartLine = 0;
    L.fModStopPar = L.fCount - 1;
    L.fModLinesOffset = 0;
    L.fLastStartStopParsed = -1;
    L.fUpdateStartPar = 0;
    L.fUpdateStopPar = L.fCount;
    L.fTrueLineCount = L.fCount;
    L.fVisibleLineCount = L.fTrueLineCount;
}

void TParagraphsList::TStreamLoader::Grow() {
    int32_t n = j - k;
    int64_t newCap = int64_t(n) + (n > 4 * kFirstBufferChars ? n / 8 : kFirstBufferChars);
    if (newCap >= INT32_MAX) newCap = INT32_MAX - 1;
    // The unfinished paragraph alone already passes the position range, or no buffer can hold
    // more of it.
    if (int64_t(L.fTextLen) + TrimmedLength(k, j) > INT32_MAX || newCap <= n)
        throw tk::Exception(tk::U("Text too long"));
    if (k == 0) {
        // No paragraph ended here: the buffer is simply enlarged.
        buf = ReallocChars(buf, newCap + 1);
        L.fBufferList.back().Buf = buf;
    } else {
        char16_t* nb = ReallocChars(nullptr, newCap + 1);
        std::memcpy(nb, buf + k, static_cast<size_t>(n) * sizeof(char16_t));
        L.fBufferList.push_back(TBufferRecord{nb, 0, 0});
        if (k < kTrimBelow) {
            // Keep only the finished paragraphs of the old buffer. The block may move when it
            // shrinks, so the texts' places are taken as offsets first and no pointer into the
            // old block is used after it.
            offsets.clear();
            for (int32_t p = bufFirstPar; p < L.fCount; ++p)
                offsets.push_back(static_cast<int32_t>(L.Par(p)->ParText - buf));
            char16_t* trimmed = ReallocChars(buf, k + 1);
            for (size_t q = 0; q < offsets.size(); ++q)
                L.Par(bufFirstPar + static_cast<int32_t>(q))->ParText = trimmed + offsets[q];
            L.fBufferList[L.fBufferList.size() - 2].Buf = trimmed;
        }
        buf = nb;
        bufFirstPar = L.fCount;
    }
    cap = static_cast<int32_t>(newCap);
    k = 0;
    j = n;
    filled = n;
    int64_t more = C - readTotal < cap - n ? C - readTotal : cap - n;
    ReadChars(Stream, buf + n, more, Ascii, bytes);
    filled += static_cast<int32_t>(more);
    readTotal += more;
}

void TParagraphsList::TStreamLoader::ReadFirst() {
    cap = kFirstBufferChars;
    buf = ReallocChars(nullptr, cap + 1);
    L.fBufferList.clear();
    L.fBufferList.push_back(TBufferRecord{buf, 0, 0});
    bufFirstPar = L.fCount;
    int64_t first = C < cap ? C : cap;
    ReadChars(Stream, buf, first, Ascii, bytes);
    filled = static_cast<int32_t>(first);
    readTotal = first;
}

void TParagraphsList::TStreamLoader::Pause() {
    if (k > 0) {
        // The finished paragraphs keep the old buffer, trimmed to them when much of it is unused;
        // the unfinished one moves. Nothing may point into the old buffer's tail after this.
        const int32_t n = filled - k;
        const int32_t newCap = n + kFirstBufferChars;
        char16_t* nb = ReallocChars(nullptr, int64_t(newCap) + 1);
        std::memcpy(nb, buf + k, static_cast<size_t>(n) * sizeof(char16_t));
        if (k < kTrimBelow) {
            offsets.clear();
            for (int32_t p = bufFirstPar; p < L.fCount; ++p)
                offsets.push_back(static_cast<int32_t>(L.Par(p)->ParText - buf));
            char16_t* trimmed = static_cast<char16_t*>(std::realloc(buf, (static_cast<size_t>(k) + 1) * 2));
            if (trimmed && trimmed != buf) {
                for (size_t q = 0; q < offsets.size(); ++q)
                    L.Par(bufFirstPar + static_cast<int32_t>(q))->ParText = trimmed + offsets[q];
                L.fBufferList.back().Buf = trimmed;
            }
        }
        buf = nb;
        cap = newCap;
        j -= k;
        filled = n;
        k = 0;
        bufListed = false;
    } else if (bufListed) {
        // No paragraph points into buf: it leaves the store's list, which an edit of the whole text
        // may empty.
        L.fBufferList.pop_back();
        bufListed = false;
    }
    bufFirstPar = -1;
    // The break after the store's last paragraph counts once the text after it comes.
    L.fTextLen -= 2;
    breakPending = true;
}

void TParagraphsList::TStreamLoader::Resume() {
    if (breakPending) L.fTextLen += 2;
    breakPending = false;
    if (!bufListed) {
        L.fBufferList.push_back(TBufferRecord{buf, 0, 0});
        bufListed = true;
    }
    bufFirstPar = L.fCount;
    // Paragraphs appended now follow the store's visible lines, whatever edits and layout made of
    // them.
    L.fAppendLineShift = L.fVisibleLineCount - L.fCount;
}

void TParagraphsList::TStreamLoader::AppendedState(int32_t from) {
    const int32_t added = L.fCount - from;
    L.fTrueLineCount += added;
    L.fVisibleLineCount += added;
    L.fAppendLineShift = 0;
}

void TParagraphsList::TStreamLoader::Scan() {
    paused = false;
    const int64_t stepStart = readTotal;
    for (;;) {
        // Plain characters only extend the paragraph; skip them in a tight loop.
        const char16_t* p = SkipPlain(buf + j, buf + filled, special);
        j = static_cast<int32_t>(p - buf);
        if (j == filled) {
            if (readTotal >= C) break;
            if (readTotal >= pauseAt && readTotal > stepStart && L.fCount > firstPar) {
                paused = true;
                break;
            }
            Grow();
            continue;
        }
        char16_t c = buf[j];
        if (c == 0) {
            if (NullReplacement == 0) {
                stoppedAtNul = true;
                break;
            }
            buf[j] = NullReplacement;
            if (NullReplacement >= 32 || !((special >> NullReplacement) & 1)) continue;
            c = NullReplacement;
        }
        if (c == 10 || c == 13) {
            TakeBreak(c);
        } else if (IsStyleCode(c)) {
            XORStyleCode(running, c);
        }
        ++j;
    }
}

void TParagraphsList::TStreamLoader::TakeBreak(char16_t c) {
    if (j == k && ((c == 10 && prevBreak == 13) || (c == 13 && prevBreak == 10))) {
        buf[j] = 0;
        ++k;
        prevBreak = 0;
        LineBreak = c == 10 ? vsbCRLF : vsbLFCR;
    } else {
        LineBreak = c == 10 ? vsbLF : vsbCR;
        prevBreak = c;
        int32_t len = TrimmedLength(k, j);
        if (int64_t(L.fTextLen) + len + 2 > INT32_MAX) throw tk::Exception(tk::U("Text too long"));
        buf[k + len] = 0;
        L.AddLoadedPar(buf + k, len, parStyle);
        L.fTextLen += len + 2;
        parStyle = running;
        k = j + 1;
        if (OnProgress && (L.fCount & 15) == 0 && static_cast<int32_t>(TickCount() - deadline) >= 0) {
            int64_t pos = Stream.Position();
            L.fLoadPosition = static_cast<int32_t>(pos > INT32_MAX ? INT32_MAX : pos);
            deadline = TickCount() + Interval;
            OnProgress(&L);
        }
    }
}

// ---- a load in steps ----

TvmStreamAppend::TvmStreamAppend(TParagraphsList& List, tk::TStream& Stream, bool Ascii, char16_t NullReplacement,
                                 bool DiscardTrailingSpaces)
    : fList(List), fStream(Stream),
      fLoader(std::make_unique<TParagraphsList::TStreamLoader>(List, Stream, Ascii, NullReplacement,
                                                                DiscardTrailingSpaces, fLineBreak, fNoProgress,
                                                                0)) {}

TvmStreamAppend::~TvmStreamAppend() {
    // A paused load owns the unfinished paragraph's buffer; every other buffer belongs to the store.
    if (fStarted && !fDone && !fLoader->bufListed) std::free(fLoader->buf);
}

int64_t TvmStreamAppend::CharsRead() const {
    return fLoader->readTotal - (fDone ? 0 : fLoader->filled - fLoader->k);
}

int64_t TvmStreamAppend::CharsTotal() const {
    return fStarted ? fLoader->C : 0;
}

bool TvmStreamAppend::Step(int64_t Chars) {
    if (fDone) return true;
    TParagraphsList::TStreamLoader& ld = *fLoader;
    TParagraphsList& L = fList;
    const bool first = !fStarted;
    const int32_t from = L.fCount;
    ld.pauseAt = Chars;
    try {
        if (first) {
            fStarted = true;
            L.fAppendLineShift = 0;
            ld.Begin();
            ld.ReadFirst();
        } else {
            ld.Resume();
        }
        ld.Scan();
        if (ld.paused) {
            if (first)
                ld.FinalState();
            else
                ld.AppendedState(from);
            ld.Pause();
            return false;
        }
        ld.FinishLast();
        if (ld.stoppedAtNul) fStream.SetPosition(ld.startPos + (ld.readTotal - (ld.filled - ld.j)) * ld.width);
    } catch (...) {
        // What was read stays, ended by the part of the paragraph read last.
        fDone = true;
        ld.failed = true;
        if (ld.breakPending) {
            L.fTextLen += 2;
            ld.breakPending = false;
        }
        if (!ld.bufListed && ld.buf) {
            L.fBufferList.push_back(TBufferRecord{ld.buf, 0, 0});
            ld.bufListed = true;
        }
        ld.FinishLast();
        if (first)
            ld.FinalState();
        else
            ld.AppendedState(from);
        throw;
    }
    fDone = true;
    if (first)
        ld.FinalState();
    else
        ld.AppendedState(from);
    return true;
}

void TParagraphsList::SaveToStream(tk::TStream& Stream, bool Ascii, bool StripStray,
                                   bool DiscardTrailingSpaces, TvmsLineBreak LineBreak,
                                   const TvmProgressEvent& OnProgress, uint32_t Interval) {
    static const char16_t* const breaks[] = {u"\r\n", u"\n\r", u"\r", u"\n"};
    const char16_t* brk = breaks[LineBreak <= vsbLF ? LineBreak : vsbCRLF];
    const int32_t brkLen = brk[1] ? 2 : 1;
    const bool strip = fStaticFormat && StripStray;

    // Output is gathered in one block and written when it fills.
    std::vector<uint8_t> out;
    out.reserve(1 << 16);
    auto flush = [&]() {
        if (!out.empty()) Stream.WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
        out.clear();
    };
    auto put = [&](const char16_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            if (out.size() + 2 > (1 << 16)) flush();
            out.push_back(static_cast<uint8_t>(s[i]));
            if (!Ascii) out.push_back(static_cast<uint8_t>(s[i] >> 8));
        }
    };

    uint32_t last = TickCount();
    UnicodeString copy;
    for (int32_t idx = 0; idx < fCount; ++idx) {
        const ParInfo& par = *Par(idx);
        const char16_t* s = par.ParText;
        int32_t len = GetParLength(par);
        if (strip) {
            bool copied = false;
            for (int32_t p = 0; p < len;) {
                char16_t c = s[p];
                if (IsStyleCode(c)) {
                    int32_t q = p + 1;
                    while (q < len && IsStyleCode(s[q]) && s[q] != c) ++q;
                    if (q < len && s[q] == c) {
                        // Two equal codes with only other codes between style nothing: drop both.
                        if (!copied) {
                            copy.assign(s, len);
                            copied = true;
                        }
                        copy.erase(q, 1);
                        copy.erase(p, 1);
                        s = copy.data();
                        len -= 2;
                        continue;
                    }
                }
                ++p;
            }
        }
        if (DiscardTrailingSpaces)
            while (len > 0 && IsBlank(s[len - 1])) --len;
        put(s, len);
        if (idx + 1 < fCount) put(brk, brkLen);
        if (OnProgress && TickCount() - last > Interval) {
            flush();
            fSavePosition = idx;
            OnProgress(this);
            last = TickCount();
        }
    }
    flush();
    fSavePosition = fCount;
    if (OnProgress) OnProgress(this);
}

} // namespace vela
