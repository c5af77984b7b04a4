// Paragraph records, their accessors, the chunked container and the paragraph list's bookkeeping.
#include "VelaMemo/text_store/VMSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vela {

// Stands for having no record and is recognised by its address, so it is neither counted nor
// deleted. The colours of -1 mean not set.
const DynInfoRec DefaultDynInfo = [] {
    DynInfoRec r{};
    r.Backgnd = -1;
    r.Foregnd = -1;
    return r;
}();

namespace {

// A second value for no colour besides -1; setting either on a compact paragraph does not create
// an extension.
constexpr int32_t kClNone = 0x1FFFFFFF;
thread_local TDynInfoArray gNoDyns;

// A compact paragraph's line 0, as a paragraph without extension stands for it.
LineInfo CompactFirstLine(const ParInfo& par) {
    LineInfo l;
    l.Start = 0;
    l.Stop = par.ParLength;
    l.LineWidth = l.TotalWidth = par.LineWidth;
    l.TotalColumns = par.ParLength;
    // The justified part begins at the end of the text, which means that there is none.
    l.JustifyStart = par.ParLength;
    return l;
}

} // namespace

// ---- own text buffers ----------------------------------------------------------------------------

// Each own buffer is preceded by 8 bytes holding its capacity in characters.
char16_t* vmAllocTextBuf(int32_t capacity) {
    // Empty text has no buffer at all, so callers have to expect null.
    if (capacity <= 0) return nullptr;
    // A capacity of 11 takes 8 + 22 = 30 bytes. The pointer handed out lies behind the header, so
    // it must go back through vmFreeTextBuf and not directly to free.
    auto* raw = static_cast<char*>(std::malloc(8 + static_cast<size_t>(capacity) * sizeof(char16_t)));
    if (!raw) throw std::bad_alloc();
    std::memcpy(raw, &capacity, sizeof capacity);
    return reinterpret_cast<char16_t*>(raw + 8);
}

void vmFreeTextBuf(char16_t* p) {
    if (p) std::free(reinterpret_cast<char*>(p) - 8);
}

int32_t vmStrBufSize(const char16_t* p) {
    // The capacity is read from the bytes before p, so p must come from vmAllocTextBuf. Text that
    // a paragraph does not own has no such header.
    if (!p) return 0;
    int32_t cap;
    std::memcpy(&cap, reinterpret_cast<const char*>(p) - 8, sizeof cap);
    return cap;
}

// ---- accessors -----------------------------------------------------------------------------------

void CreateParExtras(ParInfo& par) {
    // The extension is filled from the compact fields before vmpHasExtra is set, because from then
    // on the accessors read the extension instead. A compact paragraph knows only whether a block
    // starts or ends, hence counts of 0 or 1.
    auto* x = new ParExtraInfo;
    x->ParLength = par.ParLength;
    x->FirstLine = CompactFirstLine(par);
    x->StartBlockCount = par.BlockState.Contains(vmbStartBlock) ? 1 : 0;
    x->StopBlockCount = par.BlockState.Contains(vmbEndBlock) ? 1 : 0;
    par.ParExtra = x;
    par.ParState.Include(vmpHasExtra);
}

// The compact field has 16 bits: 65534 still fits, while 65535 and more move to an extension. A
// paragraph that has an extension keeps using it, however short the text becomes.
void SetParLength(ParInfo& par, int32_t n) {
    if (!par.HasExtra() && n < 65535) {
        par.ParLength = static_cast<uint16_t>(n);
        return;
    }
    SetParExtras(par);
    par.ParExtra->ParLength = n;
}

LineInfo GetFirstLine(const ParInfo& par) {
    return par.HasExtra() ? par.ParExtra->FirstLine : CompactFirstLine(par);
}

// The paragraph stays compact if the line spans the whole text, its width fits in 16 bits, and it
// has no justified part and no start style. A width of 70000, for example, forces an extension.
void SetFirstLine(ParInfo& par, const LineInfo& line) {
    if (!par.HasExtra() && line.Stop == par.ParLength && line.LineWidth >= 0 && line.LineWidth <= 65535 &&
        line.JustifyStart >= par.ParLength && line.StartAttrib == 0) {
        par.LineWidth = static_cast<uint16_t>(line.LineWidth);
        return;
    }
    SetParExtras(par);
    par.ParExtra->FirstLine = line;
}

// A count of 0 or less empties the records of an existing extension but does not create one.
void SetDynCount(ParInfo& par, int32_t n) {
    if (n > 0) SetParExtras(par);
    if (par.HasExtra()) par.ParExtra->DynCodes.resize(n > 0 ? n : 0);
}

TDynInfoArray& EmptyDynArray() {
    // Cleared on every call, so nothing that an earlier caller put into the shared array shows up
    // again.
    gNoDyns.clear();
    return gNoDyns;
}

void SetParDyns(ParInfo& par, const TDynInfoArray& dyns) {
    // A compact paragraph already has no records, so an empty array needs no extension.
    if (!par.HasExtra() && dyns.empty()) return;
    SetParExtras(par);
    par.ParExtra->DynCodes = dyns;
}

// In a shared start record DynOffset is not a text offset but the number of paragraphs holding it.
// The last holder deletes it; null and the default record are left alone.
void RemoveRef(const DynInfoRec* rec) {
    if (!rec || rec == &DefaultDynInfo) return;
    auto* r = const_cast<DynInfoRec*>(rec); // shared start records are allocated mutable
    if (r->DynOffset <= 1)
        delete r;
    else
        --r->DynOffset;
}

DynInfoRec* NewSharedDynAttrib(const DynInfoRec& rec) {
    auto* r = new DynInfoRec(rec);
    // The count starts at 0: the first paragraph that takes the record through SetStartDynAttrib
    // without copying raises it to 1.
    r->DynOffset = 0;
    return r;
}

// With copy the paragraph gets a private record with a count of 1; without it, it shares rec,
// which must then be a counted record on the heap, since RemoveRef may delete it. Null or an
// inactive record puts the default in place.
void SetStartDynAttrib(ParInfo& par, const DynInfoRec* rec, bool copy) {
    if (!rec) rec = &DefaultDynInfo;
    const DynInfoRec* keep = &DefaultDynInfo;
    if (rec->Active()) {
        if (copy) {
            DynInfoRec* r = NewSharedDynAttrib(*rec);
            r->DynOffset = 1;
            keep = r;
        } else {
            ++const_cast<DynInfoRec*>(rec)->DynOffset;
            keep = rec;
        }
        SetParExtras(par);
    }
    // The new reference is taken before the old one is dropped: both may be the same record.
    if (!par.HasExtra()) return;
    RemoveRef(par.ParExtra->StartDynAttrib);
    par.ParExtra->StartDynAttrib = keep;
}

TVelaFontStyles GetStartAttrib(const ParInfo& par) {
    return par.HasExtra() ? par.ParExtra->FirstLine.StartAttrib : 0;
}

void SetStartAttrib(ParInfo& par, TVelaFontStyles style) {
    // Style 0 is what a compact paragraph reports anyway, so no extension is made for it.
    if (!par.HasExtra() && style == 0) return;
    SetParExtras(par);
    par.ParExtra->FirstLine.StartAttrib = style;
}

// Without an extension the answer is -1, for no colour.
int32_t vmsGetParForegnd(const ParInfo& par) {
    return par.HasExtra() ? par.ParExtra->Foregnd : -1;
}
int32_t vmsGetParBackgnd(const ParInfo& par) {
    return par.HasExtra() ? par.ParExtra->Backgnd : -1;
}

void vmsSetParForegnd(ParInfo& par, int32_t color) {
    // Clearing a colour that was not set must not cost an extension. Once there is one, the value
    // is stored as given, clNone included.
    if (!par.HasExtra() && (color == -1 || color == kClNone)) return;
    SetParExtras(par);
    par.ParExtra->Foregnd = color;
}

void vmsSetParBackgnd(ParInfo& par, int32_t color) {
    if (!par.HasExtra() && (color == -1 || color == kClNone)) return;
    SetParExtras(par);
    par.ParExtra->Backgnd = color;
}

// Copies the text into a buffer of the paragraph's own so that it can be edited. The old text is
// not freed, as it does not belong to the paragraph. The index is used only when par is null.
void MakeOwnTextBuffer(TParagraphsList& list, int32_t index, ParInfo* par) {
    if (!par) par = list.getParPointers(index);
    if (par->ParState.Contains(vmpOwnTextBuffer)) return;
    int32_t len = GetParLength(*par);
    char16_t* buf = nullptr;
    // Empty text leaves a null pointer while the flag is still set, so owning a buffer does not
    // mean that there is one. The extra character holds the terminator.
    if (len > 0) {
        buf = vmAllocTextBuf(len + 1);
        std::memcpy(buf, par->ParText, static_cast<size_t>(len) * sizeof(char16_t));
        buf[len] = 0;
    }
    par->ParText = buf;
    par->ParState.Include(vmpOwnTextBuffer);
}

// ---- block flags ---------------------------------------------------------------------------------

bool vmsGetParCollapsed(const ParInfo& par, int32_t level) {
    // Level 1 is a flag in the record itself; levels 2 to 33 are the 32 bits of the extension's
    // mask, so level 5 is bit 3 and level 33 is bit 31. Other levels count as open.
    if (level == 1) return par.BlockState.Contains(vmbCollapsed);
    if (level >= 2 && level <= 33 && par.HasExtra())
        return (par.ParExtra->BlocksCollapsed >> (level - 2)) & 1;
    return false;
}

void vmsSetParCollapsed(ParInfo& par, int32_t level, bool collapsed) {
    if (level == 1) {
        par.BlockState.Set(vmbCollapsed, collapsed);
    } else if (level >= 2 && level <= 33) {
        // Opening one of the deeper levels creates the extension as well as closing it does.
        // Levels outside 1 to 33 are ignored.
        SetParExtras(par);
        uint32_t bit = 1u << (level - 2);
        if (collapsed)
            par.ParExtra->BlocksCollapsed |= bit;
        else
            par.ParExtra->BlocksCollapsed &= ~bit;
    }
}

// Gives the level before the blocks that start here: level 3 with a start count of 2 gives 1.
// Level 1 needs no count, since a block that starts there can only come from 0.
int32_t vmsGetParBlockStartLevel(const ParInfo& par) {
    int32_t level = BlockLevel(par.BlockState);
    if (!par.BlockState.Contains(vmbStartBlock)) return level;
    if (level == 1) return 0;
    return level - (par.HasExtra() ? par.ParExtra->StartBlockCount : 0);
}

// Gives the level after the blocks that end here, worked out from the stop count in the same way.
int32_t vmsGetParBlockEndLevel(const ParInfo& par) {
    int32_t level = BlockLevel(par.BlockState);
    if (!par.BlockState.Contains(vmbEndBlock)) return level;
    if (level == 1) return 0;
    return level - (par.HasExtra() ? par.ParExtra->StopBlockCount : 0);
}

// The count is the distance to the paragraph's present level, so that level has to be set before.
// At level 3, s = 1 stores 2; an s at or above the level clears the flag and the count.
void vmsSetParBlockStartLevel(ParInfo& par, int32_t s) {
    int32_t level = BlockLevel(par.BlockState);
    bool starts = s < level;
    par.BlockState.Set(vmbStartBlock, starts);
    if (par.HasExtra()) par.ParExtra->StartBlockCount = static_cast<uint8_t>(starts ? level - s : 0);
}

void vmsSetParBlockEndLevel(ParInfo& par, int32_t e) {
    // The end is likewise stored relative to the present level: a later change of level moves the
    // end level with it.
    int32_t level = BlockLevel(par.BlockState);
    bool ends = e < level;
    par.BlockState.Set(vmbEndBlock, ends);
    if (par.HasExtra()) par.ParExtra->StopBlockCount = static_cast<uint8_t>(ends ? level - e : 0);
}

bool vmsParCollapsedUpTo(const ParInfo& par, int32_t level) {
    // One folded level among 1 to level is enough; with level 0 or less the loop does not run and
    // the answer is false.
    for (int32_t l = 1; l <= level; ++l)
        if (vmsGetParCollapsed(par, l)) return true;
    return false;
}

// Levels come from the paragraph's block state if it has any, otherwise from the attribute records
// in effect on the given line.
void vmsGetParLevels(const ParInfo& par, int32_t line, int32_t& StartLevel, int32_t& EndLevel,
                     int32_t& BarLevel, bool& Collapsed) {
    Collapsed = false;
    int32_t level = BlockLevel(par.BlockState);
    if (level > 0) {
        BarLevel = level;
        StartLevel = vmsGetParBlockStartLevel(par);
        EndLevel = vmsGetParBlockEndLevel(par);
        // The outermost folded level wins and caps the end level: at level 3 with level 2 folded,
        // both BarLevel and EndLevel become 2.
        for (int32_t n = 1; n <= level; ++n)
            if (vmsGetParCollapsed(par, n)) {
                BarLevel = n;
                Collapsed = true;
                EndLevel = vmMinOf(EndLevel, n);
                break;
            }
        return;
    }
    LineInfo li;
    if (line <= 0 || !par.HasExtra())
        li = GetFirstLine(par);
    else
        li = par.ParExtra->Lines[vmMinOf(line, static_cast<int32_t>(par.ParExtra->Lines.size())) - 1];
    int32_t i = static_cast<int32_t>(li.StartDynNb);
    const TDynInfoArray* dyns = par.HasExtra() ? &par.ParExtra->DynCodes : nullptr;
    int32_t count = dyns ? static_cast<int32_t>(dyns->size()) : 0;
    // StartDynNb is the number of records before the line, so the record in effect at its start is
    // the one at i - 1. With none before it the paragraph's start record decides, and without an
    // extension the level is 0.
    if (i >= 1 && i <= count)
        BarLevel = DynToCollapseLevel((*dyns)[i - 1]);
    else if (par.HasExtra())
        BarLevel = DynToCollapseLevel(*par.ParExtra->StartDynAttrib);
    else
        BarLevel = 0;
    StartLevel = EndLevel = BarLevel;
    // Follows the level through the records up to the line's end. BarLevel keeps the highest level
    // reached, and the walk stops at the first record that raises it and is folded.
    for (; i < count && (*dyns)[i].DynOffset <= li.Stop; ++i) {
        const DynInfoRec& r = (*dyns)[i];
        EndLevel = DynToCollapseLevel(r);
        if (EndLevel > BarLevel) {
            BarLevel = EndLevel;
            if (r.CollpsState.Contains(vmdCollapsed)) {
                Collapsed = true;
                break;
            }
        }
    }
    // A level that rose but fell back by the end of the line does not count: from 1 to 2 and back
    // to 1 gives a bar level of 1.
    if (EndLevel <= StartLevel) BarLevel = StartLevel;
}

// ---- attribute records and style codes -----------------------------------------------------------


void XORStyleCode(TVelaFontStyles& style, char16_t ch) {
    // XOR makes the second of two equal codes undo the first. Other characters leave the style as
    // it is.
    switch (ch) {
    case vmcItalic:
        style ^= 1 << vfsItalic;
        break;
    case vmcBold:
        style ^= 1 << vfsBold;
        break;
    case vmcHighlight:
        style ^= 1 << vfsHighlight;
        break;
    case vmcAltFont:
        style ^= 1 << vfsAltFont;
        break;
    case vmcUnderline:
        style ^= 1 << vfsUnderline;
        break;
    default:
        break;
    }
}

// Works on a copy, so offsets into the original text no longer match the result once a code was
// removed.
UnicodeString StripCodes(const UnicodeString& text) {
    UnicodeString r;
    r.reserve(text.size());
    for (char16_t c : text)
        if (!IsStyleCode(c)) r.push_back(c);
    return r;
}

const char16_t* vmStrScan(const char16_t* p, char16_t ch) {
    if (!p) return nullptr;
    for (;; ++p) {
        // The match is tested before the terminator, so searching for 0 finds the end of the text
        // instead of giving null.
        if (*p == ch) return p;
        if (*p == 0) return nullptr;
    }
}

void vmCharUpper(char16_t* p) {
    if (!p) return;
    // Converts one character at a time in place, so the length of the text does not change.
    for (; *p; ++p) *p = tk::CharUpperW(*p);
}

// ---- line view -----------------------------------------------------------------------------------

int32_t TLinesList::Count() const {
    return LLPar ? GetLineCount(*LLPar) : 0;
}

void TLinesList::SetCount(int32_t n) {
    // The first line exists even in an empty paragraph and is not part of Lines, which therefore
    // holds n - 1 entries. A compact paragraph stays compact as long as it has one line.
    if (n < 1) n = 1;
    if (!LLPar->HasExtra()) {
        if (n == 1) return;
        SetParExtras(*LLPar);
    }
    LLPar->ParExtra->Lines.resize(n - 1);
}

int32_t TLinesList::Add(const LineInfo& line) {
    int32_t n = Count();
    // Growing to at least two lines creates the extension, so ParExtra may be used right after.
    SetCount(n + 1);
    LLPar->ParExtra->Lines[n - 1] = line;
    return n;
}

void TLinesList::SetItem(int32_t i, const LineInfo& line) {
    if (i == 0 && LLPar && !LLPar->HasExtra())
        SetFirstLine(*LLPar, line);
    else
        *GetLinesPointer(i) = line;
}

// For a compact paragraph the line is built in fFirstLine, so the pointer is good for reading
// until the next such call, and writing through it does not reach the paragraph. An index out of
// range raises ERangeError.
LineInfo* TLinesList::GetLinesPointer(int32_t i) {
    if (!LLPar || i < 0 || i >= Count()) throw tk::ERangeError();
    if (LLPar->HasExtra()) return i == 0 ? &LLPar->ParExtra->FirstLine : &LLPar->ParExtra->Lines[i - 1];
    fFirstLine = CompactFirstLine(*LLPar);
    return &fFirstLine;
}

// ---- chunked container ---------------------------------------------------------------------------

TDynArray2::TDynArray2(uint16_t elementSize, uint16_t elementsPerBuffer)
    : fElementSize(elementSize), fElementSpace(elementSize), fElementsPerBuffer(elementsPerBuffer) {}

// Only the raw chunks are freed; whatever the elements own must have been released before.
TDynArray2::~TDynArray2() {
    for (uint8_t* chunk : fList) std::free(chunk);
}

// Expects the index of an existing element. The chunk after the last one found is tried first,
// which suits a walk in order, then the guessed one. With 100 per chunk, element 250 is guessed in
// chunk 2. Failing both, a binary search runs on the side of the guess where the element must lie.
int32_t TDynArray2::FindChunk(int32_t i) const {
    const int32_t next = fLastChunk + 1;
    int32_t c;
    const int32_t chunks = static_cast<int32_t>(fList.size());
    // Chunks are mostly full: the chunk a full layout would give is tried next.
    const int32_t guess = vmMinOf(i / fElementsPerBuffer, chunks - 1);
    if (next < chunks && i >= fFirst[next] && i < fFirst[next + 1])
        c = next;
    else if (i >= fFirst[guess] && i < fFirst[guess + 1])
        c = guess;
    else if (i < fFirst[guess])
        c = static_cast<int32_t>(std::upper_bound(fFirst.begin(), fFirst.begin() + guess, i) -
                                 fFirst.begin()) -
            1;
    else
        c = static_cast<int32_t>(std::upper_bound(fFirst.begin() + guess, fFirst.end(), i) - fFirst.begin()) -
            1;
    // Remembered even though the method is const, so a lookup changes the state that the next one
    // starts from.
    fLastChunk = c;
    return c;
}

uint8_t* TDynArray2::NewChunk() {
    auto* chunk = static_cast<uint8_t*>(std::malloc(vmChunkBytes));
    if (!chunk) throw std::bad_alloc();
    return chunk;
}

void TDynArray2::UpdateCapacity() {
    fAllFull = false;
    const int32_t used = UsedChunks();
    fAllFull = true;
    // The layout is full when every used chunk after the first starts at a multiple of the chunk
    // size; the last used one may be partly filled.
    for (int32_t c = 1; c < used && fAllFull; ++c) fAllFull = fFirst[c] == c * fElementsPerBuffer;
    const int32_t spare = static_cast<int32_t>(fList.size()) - used;
    // Room in the last used chunk and in the spare ones counts, gaps in earlier chunks do not.
    // With 100 per chunk, chunks of 100 and 40 and one spare give 140 + 100 + 60 = 300.
    fCapacity = fCount + spare * fElementsPerBuffer + (used > 0 ? fElementsPerBuffer - CountIn(used - 1) : 0);
}

void TDynArray2::SetCapacity(int32_t n) {
    if (n < fCount) n = fCount; // chunks holding elements are never freed
    const int32_t used = UsedChunks();
    UpdateCapacity();
    // One chunk always stays.
    while (static_cast<int32_t>(fList.size()) > vmMaxOf(used, 1) && fCapacity - fElementsPerBuffer >= n) {
        std::free(fList.back());
        fList.pop_back();
        fFirst.pop_back();
        fCapacity -= fElementsPerBuffer;
    }
    // A new chunk is empty, so its start equals the count, as does the closing entry that fFirst
    // has beyond the chunks.
    while (fCapacity < n || fList.empty()) {
        fList.push_back(NewChunk());
        fFirst.push_back(fCount);
        fCapacity += fElementsPerBuffer;
    }
    // The remembered chunk may be among those just freed.
    if (fLastChunk >= static_cast<int32_t>(fList.size())) fLastChunk = 0;
}

void TDynArray2::SetCount(int32_t n) {
    if (n < 0) n = 0;
    if (n == fCount) return;
    // Limiting the starts to n is enough to cut: starts 0, 100, 200 with end 250 become 0, 100,
    // 120 with end 120 for n = 120, which leaves the third chunk empty.
    if (n < fCount) {
        // Chunks left without elements become spare ones.
        for (int32_t& first : fFirst) first = vmMinOf(first, n);
        fCount = n;
    } else {
        if (n > fCapacity) SetCapacity(n);
        // The last chunk holding elements fills up first, then the spare ones.
        const int32_t chunks = static_cast<int32_t>(fList.size());
        // Counting begins at the chunk of the last element. With 100 per chunk, growing from 140
        // to 260 sets the starts after chunk 1 to 200 and 260. The bytes of the added elements are
        // not set here.
        int32_t c = fCount == 0 ? 0 : ChunkOf(fCount - 1);
        for (int32_t left = n - fFirst[c]; c < chunks; ++c) {
            const int32_t here = vmMinOf(left, fElementsPerBuffer);
            fFirst[c + 1] = fFirst[c] + here;
            left -= here;
        }
        fCount = n;
    }
    UpdateCapacity();
}

int32_t TDynArray2::Add(const void* item) {
    if (fCount >= fCapacity) SetCapacity(fCount + 1);
    int32_t c = fCount == 0 ? 0 : ChunkOf(fCount - 1);
    // When the last used chunk is full the element opens the next one, which exists because the
    // capacity was made sufficient above.
    if (CountIn(c) == fElementsPerBuffer) ++c;
    std::memcpy(fList[c] + CountIn(c) * fElementSpace, item, fElementSize);
    // The spare chunks after it start past the new last element too.
    for (size_t k = c + 1; k < fFirst.size(); ++k) ++fFirst[k];
    // The capacity needs no update, as the element uses up room that was already counted.
    return fCount++;
}

// Checks the rules the lookups rely on without changing anything: starts run from 0 to the count,
// no chunk is overfilled, empty chunks lie only at the end, and the stored capacity matches.
bool TDynArray2::ChunksConsistent() const {
    if (fFirst.size() != fList.size() + 1 || fFirst.front() != 0 || fFirst.back() != fCount) return false;
    if (fLastChunk < 0 || fLastChunk >= vmMaxOf(1, static_cast<int32_t>(fList.size()))) return false;
    int32_t used = 0;
    for (size_t c = 0; c < fList.size(); ++c) {
        const int32_t n = fFirst[c + 1] - fFirst[c];
        if (n < 0 || n > fElementsPerBuffer || (n > 0 && used < static_cast<int32_t>(c))) return false;
        if (n > 0) used = static_cast<int32_t>(c) + 1;
    }
    bool full = true;
    for (int32_t c = 1; c < used; ++c) full = full && fFirst[c] == c * fElementsPerBuffer;
    // This holds in one direction only: the flag may be off while the chunks are full, but not on
    // while one has a gap.
    if (fAllFull && !full) return false;
    const int32_t spare = static_cast<int32_t>(fList.size()) - used;
    return fCapacity == fCount + spare * fElementsPerBuffer +
                            (used > 0 ? fElementsPerBuffer - (fFirst[used] - fFirst[used - 1]) : 0);
}

const void* TDynArray2::GetPointer(int32_t i) const {
    if (i < 0 || i >= fCount) throw tk::ERangeError();
    return At(i);
}

// ---- paragraph list ------------------------------------------------------------------------------

TParagraphsList::TParagraphsList(uint16_t parsPerChunk) : TDynArray2(sizeof(ParInfo), parsPerChunk) {}

// Writes a fold that was noted for the whole chunk into its records: each is folded at FoldLevel,
// hidden, and given the same start line. The chunk's pending shift is not touched and still has to
// be added.
void TParagraphsList::ApplyFold(int32_t chunk) const {
    TChunkShift& s = fShifts[chunk];
    auto* par = reinterpret_cast<ParInfo*>(fList[chunk]);
    auto* const end = par + CountIn(chunk);
    for (; par < end; ++par) {
        vmsSetParCollapsed(*par, s.FoldLevel, true);
        par->ParState.Include(vmpHidden);
        par->StartLine = s.FoldBase;
    }
    s.FoldLevel = 0;
}

void TParagraphsList::ApplyShift(int32_t chunk) const {
    TChunkShift& s = fShifts[chunk];
    // The fold comes first because it overwrites StartLine. With FoldBase 12 and a shift of 3
    // lines a record ends at 15, the value ParStartLine reports while both are still pending.
    if (s.FoldLevel != 0) ApplyFold(chunk);
    auto* par = reinterpret_cast<ParInfo*>(fList[chunk]);
    auto* const end = par + CountIn(chunk);
    for (; par < end; ++par) {
        par->StartOffset += s.Offset;
        par->StartLine += s.Line;
    }
    // Cleared at once, or the same shift would be added a second time.
    s = TChunkShift();
}

void TParagraphsList::ApplyPendingFolds() {
    for (size_t c = 0; c < fShifts.size(); ++c)
        if (FoldPending(static_cast<int32_t>(c))) ApplyFold(static_cast<int32_t>(c));
}

// True when no paragraph in the chunk ends a block below level a and the last one is still at
// level a or deeper. The chunk must not be empty, since its last record is read.
bool TParagraphsList::BlockCoversChunk(int32_t chunk, int32_t a) const {
    const auto* par = reinterpret_cast<const ParInfo*>(fList[chunk]);
    const auto* const end = par + CountIn(chunk);
    for (; par < end; ++par)
        if (par->BlockState.Contains(vmbEndBlock) && vmsGetParBlockEndLevel(*par) < a) return false;
    return BlockLevel(end[-1].BlockState) >= a;
}

void TParagraphsList::ApplyShiftsFrom(int32_t from) {
    // fShifts may be shorter than the chunk list; a chunk without an entry has nothing pending.
    if (from >= fCount || fShifts.empty()) return;
    for (size_t c = static_cast<size_t>(ChunkOf(vmMaxOf(from, 0))); c < fShifts.size(); ++c)
        if (fShifts[c].Pending()) ApplyShift(static_cast<int32_t>(c));
}

int32_t TParagraphsList::ParStartOffset(int32_t i) const {
    // The stored offset plus the chunk's shift is the true one, so reading does not force the
    // shift into the records.
    const size_t c = static_cast<size_t>(ChunkOf(i));
    return PeekPar(i)->StartOffset + (c < fShifts.size() ? fShifts[c].Offset : 0);
}

int32_t TParagraphsList::ParStartLine(int32_t i) const {
    const size_t c = static_cast<size_t>(ChunkOf(i));
    if (c >= fShifts.size()) return PeekPar(i)->StartLine;
    // Under a pending fold the stored start line is out of date and FoldBase stands in for it; the
    // shift is added in either case.
    return (fShifts[c].FoldLevel != 0 ? fShifts[c].FoldBase : PeekPar(i)->StartLine) + fShifts[c].Line;
}

int32_t TParagraphsList::Add(const void* item) {
    // The new record lands in the last chunk: its stored fields must be current.
    ApplyShiftsFrom(fCount - 1);
    return TDynArray2::Add(item);
}

void TParagraphsList::SetCount(int32_t n) {
    // The chunk of the last element that stays is brought up to date too, because records added
    // there later would otherwise take on a shift that is not theirs.
    ApplyShiftsFrom(vmMinOf(n, fCount) - 1);
    TDynArray2::SetCount(n);
}

void TParagraphsList::SetCapacity(int32_t n) {
    ApplyShiftsFrom(vmMinOf(n, fCount));
    TDynArray2::SetCapacity(n);
    // Entries of freed chunks are dropped, so a chunk added later does not inherit an old shift.
    if (fShifts.size() > fList.size()) fShifts.resize(fList.size());
}

// Replaces the removed records from P on by count new ones that make writes. It must fill the
// whole record, as dst can be raw memory. When the two numbers differ, at least one record has to
// be replaced, because Q names the last of them.
void TParagraphsList::ReplaceRecords(int32_t P, int32_t removed, int32_t count,
                                     const std::function<void(int32_t k, ParInfo* dst)>& make) {
    constexpr size_t kRec = sizeof(ParInfo);
    const int32_t D = count - removed;
    if (D == 0) {
        // Same number of records: each takes the place of the one it replaces, nothing else moves.
        for (int32_t k = 0; k < count; ++k) make(k, Par(P + k));
        return;
    }
    const int32_t per = fElementsPerBuffer;
    const int32_t Q = P + removed - 1;
    const int32_t cP = ChunkOf(P), cQ = ChunkOf(Q);
    fAllFull = false; // until the chunks are counted again
    // Records that change chunk must carry current offsets: their new chunk has a shift of its own.
    for (int32_t c = cP; c <= cQ && static_cast<size_t>(c) < fShifts.size(); ++c)
        if (fShifts[c].Pending()) ApplyShift(c);
    auto rec = [&](int32_t c, int32_t k) { return reinterpret_cast<ParInfo*>(fList[c]) + k; };
    const int32_t h = P - fFirst[cP];            // records before the edit in its first chunk
    const int32_t tailFrom = Q + 1 - fFirst[cQ]; // the first record after the edit in its chunk
    const int32_t tail = CountIn(cQ) - tailFrom; // records after the edit in that chunk
    // A position that keeps a pointer to its paragraph notes this number, so it can tell that the
    // pointer may be out of date.
    ++fShiftGeneration;                          // records after the edit move
    int32_t last = cP;                           // the last chunk the edit fills
    // With 100 per chunk, 60 records in it, h = 10, 2 removed and 5 new, the tail of 48 moves from
    // slot 12 to slot 15 and the chunk ends up with 63. The tail has to move before the new
    // records are written over it.
    if (cP == cQ && h + count + tail <= per) {
        // The chunk takes the change: only its later records move.
        std::memmove(rec(cP, h + count), rec(cP, tailFrom), static_cast<size_t>(tail) * kRec);
        for (int32_t k = 0; k < count; ++k) make(k, rec(cP, h + k));
        for (size_t k = cP + 1; k < fFirst.size(); ++k) fFirst[k] += D;
    } else {
        // The new records and the old chunk's tail are spread evenly from slot h of chunk cP over as
        // few chunks as hold them; the chunks of the replaced records are used again or freed.
        const int64_t total = int64_t(count) + tail;
        const int64_t avail = per - h;
        const int32_t more = total <= avail ? 0 : static_cast<int32_t>((total - avail + per - 1) / per);
        const int64_t share = (h + total + more) / (more + 1);
        const int32_t inP = static_cast<int32_t>(
            vmMinOf(static_cast<int32_t>(total), vmMaxOf(0, static_cast<int32_t>(share) - h)));
        // Every allocation comes before the first change.
        std::vector<uint8_t*> chunks;
        chunks.reserve(more);
        const int32_t reusable = cQ - cP;
        try {
            for (int32_t k = reusable; k < more; ++k) chunks.push_back(NewChunk());
        } catch (...) {
            for (uint8_t* c : chunks) std::free(c);
            throw;
        }
        // The tail is set aside because its chunk may be written over or freed below.
        fTailBuf.assign(rec(cQ, tailFrom), rec(cQ, tailFrom) + tail);
        std::vector<uint8_t*> reused(fList.begin() + cP + 1, fList.begin() + cQ + 1);
        // Chunks of the replaced records are used before the newly allocated ones; those not
        // needed are freed.
        for (int32_t k = 0; k < reusable; ++k) {
            if (k < more)
                chunks.insert(chunks.begin() + k, reused[k]);
            else
                std::free(reused[k]);
        }
        // Copies n records of the new ones followed by the tail, from the s-th on, to dst.
        auto put = [&](ParInfo* dst, int64_t s, int64_t n) {
            // s counts through the new records and then the tail: with 150 new ones, s = 130 and n
            // = 70 make 20 records and copy the first 50 of the tail.
            for (; s < count && n > 0; --n) make(static_cast<int32_t>(s++), dst++);
            if (n > 0) std::memcpy(dst, fTailBuf.data() + (s - count), static_cast<size_t>(n) * kRec);
        };
        put(rec(cP, h), 0, inP);
        std::vector<int32_t> firsts(more);
        int64_t s = inP;
        int32_t first = fFirst[cP] + h + inP;
        for (int32_t k = 0; k < more; ++k) {
            // Dividing what is left by the chunks left brings the last chunk out exactly at the
            // total.
            const int64_t n = (total - s) / (more - k);
            put(reinterpret_cast<ParInfo*>(chunks[k]), s, n);
            firsts[k] = first;
            first += static_cast<int32_t>(n);
            s += n;
        }
        // Chunks, starts and shifts are parallel lists and have to be changed together. The new
        // chunks get empty shifts, since the records put into them were brought up to date above.
        fList.erase(fList.begin() + cP + 1, fList.begin() + cQ + 1);
        fList.insert(fList.begin() + cP + 1, chunks.begin(), chunks.end());
        fFirst.erase(fFirst.begin() + cP + 1, fFirst.begin() + cQ + 1);
        fFirst.insert(fFirst.begin() + cP + 1, firsts.begin(), firsts.end());
        for (size_t k = cP + 1 + more; k < fFirst.size(); ++k) fFirst[k] += D;
        if (fShifts.size() > static_cast<size_t>(cP) + 1) {
            fShifts.erase(fShifts.begin() + cP + 1,
                          fShifts.begin() + vmMinOf(cQ + 1, static_cast<int32_t>(fShifts.size())));
            if (fShifts.size() > static_cast<size_t>(cP) + 1)
                fShifts.insert(fShifts.begin() + cP + 1, more, TChunkShift());
        }
        last = cP + more;
    }
    fCount += D;
    // The remembered index could point to a chunk that is gone; cP still exists in every case.
    fLastChunk = cP;
    // A chunk left sparse takes in the records of the next one when both fit in three quarters of a
    // chunk; those records lie after the edit.
    const int32_t next = last + 1;
    // With 100 per chunk, 30 and 40 records are joined, as 70 is within 75. Pending shifts of both
    // chunks are written out first, because the joined records will share one entry.
    if (next < UsedChunks() && CountIn(last) + CountIn(next) <= per * 3 / 4) {
        if (static_cast<size_t>(next) < fShifts.size() && fShifts[next].Pending()) ApplyShift(next);
        if (static_cast<size_t>(last) < fShifts.size() && fShifts[last].Pending()) ApplyShift(last);
        std::memcpy(rec(last, CountIn(last)), rec(next, 0), static_cast<size_t>(CountIn(next)) * kRec);
        std::free(fList[next]);
        fList.erase(fList.begin() + next);
        fFirst.erase(fFirst.begin() + next);
        if (static_cast<size_t>(next) < fShifts.size()) fShifts.erase(fShifts.begin() + next);
        fLastChunk = cP;
    }
    UpdateCapacity();
}

TParagraphsList::~TParagraphsList() {
    // The records must be released here, while the chunks holding them still exist: the base
    // destructor frees the chunks afterwards.
    CleanUp();
}

void TParagraphsList::ReleasePar(ParInfo& par) {
    // Text that is not the paragraph's own is just let go. Pointers and the extension flag are
    // reset, so releasing the same record again does nothing more.
    if (par.ParState.Contains(vmpOwnTextBuffer) && par.ParText) vmFreeTextBuf(par.ParText);
    par.ParText = nullptr;
    if (par.HasExtra()) {
        RemoveRef(par.ParExtra->StartDynAttrib);
        delete par.ParExtra;
        par.ParExtra = nullptr;
        par.ParState.Exclude(vmpHasExtra);
    }
    par.BlockState = TBlockStates();
}

void TParagraphsList::CleanUp() {
    // Paragraphs are released first, while the count still covers them, and the shared text
    // buffers last, since paragraphs that own no buffer may point into them.
    for (int32_t i = 0; i < fCount; ++i) ReleasePar(*Par(i));
    fTextLen = fVisibleLineCount = fTrueLineCount = 0;
    SetCount(0);
    SetCapacity(4);
    fShifts.clear();
    for (TBufferRecord& b : fBufferList) std::free(b.Buf);
    fBufferList.clear();
    // An end before the start marks the range to update as empty.
    fUpdateStopPar = -1;
}

void TParagraphsList::ExtendMods(int32_t startpar, int32_t startline, int32_t stoppar) {
    if (fCount == 0) return;
    if (startpar < 0) startpar = 0;
    if (startpar >= fCount) startpar = fCount - 1;
    // The modified range is empty when its end lies before its start. Its start is then put behind
    // the last paragraph and line, so that the comparisons below take over any real position.
    if (fModStopPar < fModStartPar) {
        const ParInfo& last = *Par(fCount - 1);
        fModStartPar = fCount;
        fModStartLine = last.StartLine + GetLineCount(last);
    }
    if (fModStartPar >= startpar) {
        fModStartPar = startpar;
        // startline counts from the paragraph's own first line and is turned into a line of the
        // whole store here.
        int32_t line = startline + Par(startpar)->StartLine;
        if (line < fModStartLine) fModStartLine = line;
    }
    if (fModStopPar < stoppar) fModStopPar = stoppar;
    // What was parsed from startpar on no longer holds, so the mark goes back to the paragraph
    // before it.
    if (fLastStartStopParsed >= startpar) fLastStartStopParsed = startpar - 1;
    fNoCompleteFormat = false;
}

void TParagraphsList::MarkUnformatted() {
    for (int32_t i = 0; i < fCount; ++i) Par(i)->ParState.Exclude(vmpFormatted);
    fUpdateStartPar = 0;
    // In an empty store this gives -1, an empty range.
    fUpdateStopPar = fCount - 1;
}

// Moves the starts of the paragraphs from FromPar to the end. Records in its own chunk are changed
// directly and later chunks merely get a note, so an edit near the top of a long text does not
// touch every record.
void TParagraphsList::UpdateOffsetsLines(int32_t FromPar, int32_t OffChange, int32_t LineChange) {
    if (FromPar < 0) FromPar = 0;
    if (FromPar >= fCount || (OffChange == 0 && LineChange == 0)) return;
    // The rest of FromPar's chunk now; later chunks through their pending shift.
    const int32_t lastChunk = ChunkOf(fCount - 1);
    const int32_t firstChunk = ChunkOf(FromPar);
    // A pending fold would later overwrite the start lines changed here, so it is written out
    // before them.
    if (FoldPending(firstChunk)) ApplyFold(firstChunk); // its records are written at once
    auto* par = reinterpret_cast<ParInfo*>(fList[firstChunk]) + (FromPar - fFirst[firstChunk]);
    auto* const end = reinterpret_cast<ParInfo*>(fList[firstChunk]) + CountIn(firstChunk);
    for (; par < end; ++par) {
        par->StartOffset += OffChange;
        par->StartLine += LineChange;
    }
    if (firstChunk == lastChunk) return;
    if (fShifts.size() < static_cast<size_t>(lastChunk) + 1) fShifts.resize(lastChunk + 1);
    // Records in later chunks now differ from their true position until the shift is applied,
    // which a kept paragraph pointer cannot see by itself.
    ++fShiftGeneration;
    for (int32_t c = firstChunk + 1; c <= lastChunk; ++c) {
        // Shifts add up: two edits of +5 and -2 characters leave one pending offset of 3.
        fShifts[c].Offset += OffChange;
        fShifts[c].Line += LineChange;
    }
}

void TParagraphsList::UpdateOffsets(int32_t FromPar, int32_t OffChange) {
    UpdateOffsetsLines(FromPar, OffChange, 0);
}
void TParagraphsList::UpdateLines(int32_t FromPar, int32_t Change) {
    UpdateOffsetsLines(FromPar, 0, Change);
}
void TParagraphsList::ShiftStartLines(int32_t fromPar, int32_t change) {
    if (change != 0) UpdateLines(fromPar, change);
}

} // namespace vela
