// The paragraph store: paragraph, line and dynamic-attribute records, the chunked record container,
// the paragraph list with loading, saving, the edit primitive and collapsible blocks, and the free
// accessors through which every other module reads and writes paragraph fields.
#pragma once

#include "VelaMemo/toolkit/rtl/Persistent.h"
#include "VelaMemo/toolkit/rtl/Streams.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vela {

using tk::UnicodeString;

class TvmStorePos;

// A small set over an enumeration: bit n stands for the enumerator of value n.
template <class E, class Bits> struct TSmallSet {
    Bits bits = 0;
    constexpr TSmallSet() = default;
    constexpr explicit TSmallSet(Bits b) : bits(b) {}
    constexpr bool Contains(E e) const { return (bits >> static_cast<int>(e)) & 1; }
    constexpr void Include(E e) { bits = static_cast<Bits>(bits | (Bits(1) << static_cast<int>(e))); }
    constexpr void Exclude(E e) { bits = static_cast<Bits>(bits & ~(Bits(1) << static_cast<int>(e))); }
    constexpr void Set(E e, bool on) { on ? Include(e) : Exclude(e); }
    constexpr bool Empty() const { return bits == 0; }
    friend constexpr bool operator==(TSmallSet a, TSmallSet b) { return a.bits == b.bits; }
};

// Style elements; the first four equal the toolkit's font style elements.
enum TVelaFontStyle : uint8_t { vfsBold, vfsItalic, vfsUnderline, vfsStrikeOut, vfsHighlight, vfsAltFont };
// A set of style elements in one byte, bit n for element n.
using TVelaFontStyles = uint8_t;

// Style codes: one character each, no width; each toggles one style element when StaticFormat is on.
constexpr char16_t vmcItalic = 1, vmcBold = 2, vmcHighlight = 3, vmcAltFont = 4, vmcUnderline = 21;
constexpr bool IsStyleCode(char16_t c) {
    return (c >= 1 && c <= 4) || c == 21;
}

// Word delimiters and other byte-indexed character sets (256 members).
using TvmCharSet = std::bitset<256>;

enum TParState : uint8_t {
    vmpHasExtra,      // ParExtra is valid
    vmpOwnTextBuffer, // ParText is this paragraph's own buffer; clear: it points into a shared load buffer
    vmpFormatted,     // the line layout is current
    vmpSSDone,        // start/stop parsing is current
    vmpKeywDone,      // keyword parsing is current
    vmpParseAll,      // the next dynamic parse covers the whole paragraph
    vmpNoWrap,        // never wrapped
    vmpHidden,        // inside a collapsed section: no visible line
};
using TParStates = TSmallSet<TParState, uint8_t>;

// Bits 0-4 hold the block level 0..31 as a binary number.
enum TBlockState : uint8_t {
    vmbLevel1,
    vmbLevel2,
    vmbLevel4,
    vmbLevel8,
    vmbLevel16,
    vmbCollapsed,  // the level-1 block holding the paragraph is collapsed
    vmbEndBlock,   // one or more blocks end with this paragraph
    vmbStartBlock, // one or more blocks start with it
};
using TBlockStates = TSmallSet<TBlockState, uint8_t>;
constexpr uint8_t vmbLevelMask = 31;
inline int32_t BlockLevel(TBlockStates s) {
    return s.bits & vmbLevelMask;
}
inline void SetBlockLevel(TBlockStates& s, int32_t level) {
    s.bits = static_cast<uint8_t>((s.bits & ~vmbLevelMask) | (level & vmbLevelMask));
}

enum TdInfoCollpsState : uint8_t { vmdCollapsible, vmdCollapsed };
using dInfoCollpsStates = TSmallSet<TdInfoCollpsState, uint8_t>;

// DynStyle bits beyond the style elements.
constexpr uint8_t vmdsContentDependent = 0x40;
constexpr uint8_t vmdsActive = 0x80;

struct LineInfo {
    int32_t Start = 0;        // paragraph offset of the first character
    int32_t Stop = 0;         // offset just past the last character
    int32_t LineWidth = 0;    // up to the last non-blank character
    int32_t TotalWidth = 0;   // including trailing blanks
    int32_t TotalColumns = 0; // reserved
    int32_t Spaces = 0;       // justified spaces at or after JustifyStart
    int32_t JustifyStart = 0; // ParLength on a paragraph's last line
    TVelaFontStyles StartAttrib = 0;
    uint32_t StartDynNb = 0; // dynamic records with DynOffset below Start
    bool Hidden = false;     // reserved
    friend bool operator==(const LineInfo&, const LineInfo&) = default;
};

// DynInfoRec and ParInfo are packed, so their multi-byte fields are often misaligned: read them by
// value. Binding one to a reference (std::min, std::pair or emplace_back arguments, test macros) is
// undefined behaviour; copy it first (`+rec.DynOffset` or a local).
#pragma pack(push, 1)
// One dynamic attribute change; the byte layout is part of the attribute transfer format.
struct DynInfoRec {
    int32_t DynOffset; // paragraph offset; in a shared start record: the reference count
    uint8_t DynStyle;  // bits 0-5 style elements, bit 6 content dependent, bit 7 active
    int8_t Level;      // top index of KeyIndex, -1 = none
    int8_t CollpsLevel;
    dInfoCollpsStates CollpsState;
    int32_t Backgnd;
    int32_t Foregnd;
    int32_t Context;
    int16_t Cursor;
    int16_t KeyIndex[16];
    union {
        uint32_t Klen;
        struct {
            uint16_t StartKlen; // length of the key that opens the section
            uint16_t StopKLen;  // length of the key that closes it
        };
    };
    bool Active() const { return DynStyle & vmdsActive; }
};
#pragma pack(pop)
static_assert(sizeof(DynInfoRec) == 58, "the attribute record is 58 bytes");

using TDynInfoArray = std::vector<DynInfoRec>;

// The absence of a dynamic attribute: every field 0 except the colours (-1). Compared by identity,
// never counted and never freed.
extern const DynInfoRec DefaultDynInfo;

struct ParExtraInfo {
    int32_t Foregnd = -1;
    int32_t Backgnd = -1;
    int32_t ParLength = 0;
    LineInfo FirstLine;
    const DynInfoRec* StartDynAttrib = &DefaultDynInfo;
    std::vector<LineInfo> Lines;    // display lines 1 .. n-1
    TDynInfoArray DynCodes;         // ascending by DynOffset
    uint32_t BlocksCollapsed = 0;   // bit k: block level k+2 collapsed
    tk::TObject* pObject = nullptr; // application object, not owned
    uint8_t StartBlockCount = 0;
    uint8_t StopBlockCount = 0;
    int32_t HiddenLinesBefore = 0; // reserved
};

#pragma pack(push, 1)
// One paragraph. ParLength and LineWidth share their place with ParExtra, which replaces them once
// vmpHasExtra is set.
struct ParInfo {
    char16_t* ParText; // 0-terminated; may be null for an empty paragraph with its own buffer
    int32_t StartOffset;
    int32_t StartLine; // a hidden paragraph holds the visible line number of the next visible line
    TParStates ParState;
    TBlockStates BlockState;
    union {
        struct {
            uint16_t ParLength;
            uint16_t LineWidth;
        };
        ParExtraInfo* ParExtra;
    };
    bool HasExtra() const { return ParState.Contains(vmpHasExtra); }
};
#pragma pack(pop)
constexpr int32_t vmChunkBytes = 32768;
constexpr int32_t vmParsPerChunk = 1260;
static_assert(sizeof(ParInfo) == 26, "1260 paragraph records fill a 32768-byte chunk");
static_assert(sizeof(ParInfo) * vmParsPerChunk <= vmChunkBytes);

struct TBufferRecord {
    char16_t* Buf = nullptr;
    int32_t FreeSpace = 0;
    int32_t StopIndex = 0;
};

enum TvmsLineBreak : uint8_t { vsbCRLF, vsbLFCR, vsbCR, vsbLF };

// Load and save progress; the sender is the paragraph list.
using TvmProgressEvent = tk::TNotifyEvent;

// Fixed-size records in separately allocated 32768-byte chunks. A chunk holds up to
// fElementsPerBuffer records from its first slot on and may be partly filled; the chunks holding
// records come first, spare empty chunks after them. Growth never moves a record, so pointers to
// records stay valid while the array grows.
class TDynArray2 : public tk::TObject {
public:
    TDynArray2(uint16_t elementSize, uint16_t elementsPerBuffer);
    virtual ~TDynArray2();
    TDynArray2(const TDynArray2&) = delete;
    TDynArray2& operator=(const TDynArray2&) = delete;

    // Grows Count by one and copies the item into the new last element; returns its index.
    int32_t Add(const void* item);
    // Raises ERangeError unless 0 <= i < Count. A const container hands out const records only.
    void* GetPointer(int32_t i) { return const_cast<void*>(std::as_const(*this).GetPointer(i)); }
    const void* GetPointer(int32_t i) const;

    // The records the array holds before it allocates another chunk.
    int32_t Capacity() const { return fCapacity; }
    void SetCapacity(int32_t n);
    int32_t Count() const { return fCount; }
    void SetCount(int32_t n);
    uint16_t ElementSpace() const { return fElementSpace; }
    // Chunks allocated, spare ones included.
    int32_t ChunkCount() const { return static_cast<int32_t>(fList.size()); }
    // Whether the chunk index agrees with the chunks: every chunk before the last one holding records
    // holds some, none more than fits, and the starts add up to Count and Capacity.
    bool ChunksConsistent() const;

protected:
    // The chunk holding element i (0 <= i < Count). The chunk found last is tried first, then the one
    // after it, so a walk over the elements in order finds each without a search; with every chunk
    // full a division finds it.
    int32_t ChunkOf(int32_t i) const {
        const int32_t c = fLastChunk;
        if (i >= fFirst[c] && i < fFirst[c + 1]) return c;
        if (fAllFull) return fLastChunk = i / fElementsPerBuffer;
        return FindChunk(i);
    }
    int32_t FindChunk(int32_t i) const;
    // Elements in chunk c.
    int32_t CountIn(int32_t c) const { return fFirst[c + 1] - fFirst[c]; }
    // Address of element i without the range check.
    uint8_t* At(int32_t i) const {
        const int32_t c = ChunkOf(i);
        return fList[c] + (i - fFirst[c]) * fElementSpace;
    }
    // The chunks holding elements (the spare ones follow them).
    int32_t UsedChunks() const { return fCount == 0 ? 0 : ChunkOf(fCount - 1) + 1; }
    void UpdateCapacity();
    uint8_t* NewChunk();

    uint16_t fElementSize;
    uint16_t fElementSpace;
    std::vector<uint8_t*> fList;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
    uint16_t fElementsPerBuffer;
    // Index of the first element of each chunk, then Count: fFirst has one entry more than fList.
    std::vector<int32_t> fFirst{0};
    mutable int32_t fLastChunk = 0;
    // Every chunk before the last one holding elements is full, as after loading: element i is then
    // in chunk i / fElementsPerBuffer.
    bool fAllFull = true;
};

// The paragraph store. Its f-fields are read and written by the control, layout and parsing code.
class TParagraphsList : public TDynArray2 {
public:
    // ---- loads in steps (StreamAppend.h) ----
    friend class TvmStreamAppend;
    // Added to the line number of each paragraph a load appends: how far the store's visible lines
    // are ahead of its paragraph count when an appending step begins.
    int32_t fAppendLineShift = 0;

    // parsPerChunk other than 1260 only for tests that need many chunks on a small text.
    explicit TParagraphsList(uint16_t parsPerChunk = vmParsPerChunk);
    ~TParagraphsList() override;

    // StartOffset and StartLine are shifted lazily. An edit updates the records after it in its own
    // chunk at once and adds its change to a pending shift of every later chunk; the first access to a
    // record of such a chunk through Par, getParPointers, GetItem or SetItem applies the shift to the
    // whole chunk. So an edit costs one chunk and one counter per later chunk, not a pass over every
    // later record. A record pointer reads StartOffset and StartLine right until the next shift that
    // starts in an earlier chunk: to read them after an edit, take the pointer again.
    // A const store hands out const records only.
    ParInfo GetItem(int32_t i) const { return *getParPointers(i); }
    void SetItem(int32_t i, const ParInfo& par) { *getParPointers(i) = par; }
    ParInfo* getParPointers(int32_t i) {
        return const_cast<ParInfo*>(std::as_const(*this).getParPointers(i));
    }
    const ParInfo* getParPointers(int32_t i) const {
        if (i < 0 || i >= fCount) throw tk::ERangeError();
        return Par(i);
    }
    void* GetPointer(int32_t i) { return getParPointers(i); }
    const void* GetPointer(int32_t i) const { return getParPointers(i); }
    // Without the range check, for loops over known-good indexes.
    ParInfo* Par(int32_t i) { return const_cast<ParInfo*>(std::as_const(*this).Par(i)); }
    const ParInfo* Par(int32_t i) const {
        const int32_t c = ChunkOf(i);
        // Applying a pending shift brings the stored fields up to date; it changes no value read.
        if (static_cast<size_t>(c) < fShifts.size() && fShifts[c].Pending()) ApplyShift(c);
        return reinterpret_cast<const ParInfo*>(fList[c]) + (i - fFirst[c]);
    }
    // Reading without applying pending shifts (consistency checks): the record as stored, and its
    // current offset and line number.
    const ParInfo* PeekPar(int32_t i) const { return reinterpret_cast<const ParInfo*>(At(i)); }
    int32_t ParStartOffset(int32_t i) const;
    int32_t ParStartLine(int32_t i) const;
    // Counts the edits that left shifts pending: a record pointer taken while it stays the same still
    // reads StartOffset and StartLine right.
    uint32_t ShiftGeneration() const { return fShiftGeneration; }
    // Carries out every deferred fold, so that records read as stored show their folds.
    void ApplyPendingFolds();

    // Structural changes apply the pending shifts of the records they touch first.
    int32_t Add(const void* item);
    void SetCount(int32_t n);
    void SetCapacity(int32_t n);

    bool StaticFormat() const { return fStaticFormat; }
    void SetStaticFormat(bool v) { fStaticFormat = v; }

    // Merges a change into the pending modification range.
    void ExtendMods(int32_t startpar, int32_t startline, int32_t stoppar);
    void MarkUnformatted();
    // Leaves no paragraph waiting for background layout.
    void ClearUpdateRange() {
        fUpdateStartPar = Count();
        fUpdateStopPar = -1;
    }
    // Empties the store: frees every text, extension and shared buffer.
    void CleanUp();
    void UpdateOffsets(int32_t FromPar, int32_t OffChange);
    void UpdateLines(int32_t FromPar, int32_t Change);
    void UpdateOffsetsLines(int32_t FromPar, int32_t OffChange, int32_t LineChange);

    // Appends the paragraphs read from the stream's position to its end; call on an emptied store.
    void LoadFromStream(tk::TStream& Stream, bool Ascii, char16_t NullReplacement, bool DiscardTrailingSpaces,
                        TvmsLineBreak& LineBreak, const TvmProgressEvent& OnProgress = nullptr,
                        uint32_t Interval = 300);
    void SaveToStream(tk::TStream& Stream, bool Ascii, bool StripCodes, bool DiscardTrailingSpaces,
                      TvmsLineBreak LineBreak, const TvmProgressEvent& OnProgress = nullptr,
                      uint32_t Interval = 300);

    // The one edit primitive: replaces the text between Nav1 and Nav2 by t (null = empty). On return
    // Nav1 stands at the start of the new text and Nav2 at its end.
    void InsertBuf(const char16_t* t, TvmStorePos& Nav1, TvmStorePos& Nav2, bool TrimSpaces, bool CheckFormat,
                   int32_t& LengthChange, int32_t& LinesChange, bool& RemovedDyn);

    // Paragraph blocks.
    void MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar);
    void RemoveCollapsibleBlock(int32_t ParNumber);
    bool CollapseExpandBlock(int32_t StartingParNb, int32_t Level, bool Collapse);
    bool CollapseExpandPar(int32_t ParNb, int32_t StartLevel, int32_t EndLevel, bool Collapse);

    std::vector<TBufferRecord> fBufferList;
    bool fStaticFormat = false;
    bool fModified = false;
    int32_t fTextLen = 0;
    int32_t fTrueLineCount = 0;
    int32_t fVisibleLineCount = 0;
    int32_t fModStartLine = 0;
    int32_t fModStartPar = 0;
    int32_t fModStopPar = 0;
    int32_t fModLinesOffset = 0;
    int32_t fLastStartStopParsed = -1;
    int32_t fUpdateStartPar = 0;
    int32_t fUpdateStopPar = -1;
    bool fNoCompleteFormat = false;
    int32_t fLoadPosition = 0;
    int32_t fSavePosition = 0;

    // Hidden runs and block ends without a walk over every record. NextVisiblePar answers the first
    // paragraph after p that is not hidden (Count() when none), passing a chunk whose fold is still
    // deferred whole and leaving it deferred. BlockEndPar answers the last paragraph of the level-a
    // block whose first paragraph is `start`: chunks that the block covers whole are passed by a
    // summary of their block ends, kept per chunk and made again for a chunk that an edit or a block
    // change touched. BlockEndsCurrent tells whether every kept summary agrees with its records.
    int32_t NextVisiblePar(int32_t p) const;
    // The last paragraph whose StartLine is at most `line` (0 when none), found by halving.
    int32_t LastParAtLine(int32_t line) const;
    int32_t BlockEndPar(int32_t start, int32_t a) const;
    bool BlockEndsCurrent() const;

private:
    // What a chunk's records still owe: a fold of every one of them (FoldLevel > 0: each gets that
    // level's collapsed flag and vmpHidden, and StartLine FoldBase), then the shift of StartOffset
    // and StartLine. A fold whose chunk nobody read before the block is unfolded again is simply
    // dropped: the records are as they were, and FoldLines tells the lines they show.
    struct TChunkShift {
        int32_t Offset = 0;
        int32_t Line = 0;
        int32_t FoldLevel = 0;
        int32_t FoldBase = 0;
        int32_t FoldSavedLine = 0; // the line shift pending when the fold was deferred
        int32_t FoldLines = 0;     // the visible lines of the chunk before the fold
        bool Pending() const { return (Offset | Line | FoldLevel) != 0; }
    };
    // Pending shift per chunk; entries past the end are 0.
    mutable std::vector<TChunkShift> fShifts;
    uint32_t fShiftGeneration = 0;
    void ApplyShift(int32_t chunk) const;
    void ApplyFold(int32_t chunk) const;
    bool FoldPending(int32_t chunk) const {
        return static_cast<size_t>(chunk) < fShifts.size() && fShifts[chunk].FoldLevel != 0;
    }
    // Whether the level-a block goes on past every record of the chunk.
    bool BlockCoversChunk(int32_t chunk, int32_t a) const;
    // Applies the pending shifts of every chunk holding a record at index `from` or later.
    void ApplyShiftsFrom(int32_t from);
    // Replaces the `removed` records from index P on (at least one) by `count` new ones, which make
    // writes into their places, once each and in order. Records before P never move; records after
    // the replaced ones move only when the number of records changes, and then only within the chunks
    // of the edit and the one after them.
    void ReplaceRecords(int32_t P, int32_t removed, int32_t count,
                        const std::function<void(int32_t k, ParInfo* dst)>& make);
    std::vector<ParInfo> fTailBuf; // the records after an edit while their chunk is rebuilt

    // The steps of InsertBuf.
    struct TEditPlan;
    void TrimEditBlanks(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2);
    void PlanEdit(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2, bool CheckFormat);
    void EditInPlace(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2);
    void ReplaceParagraphs(TEditPlan& e, TvmStorePos& Nav1, TvmStorePos& Nav2);
    void FinishEdit(const TEditPlan& e);

    struct TStreamLoader;
    void AddLoadedPar(char16_t* text, int32_t length, TVelaFontStyles startStyle);
    void ReleasePar(ParInfo& par);
    void ShiftStartLines(int32_t fromPar, int32_t change);

    // The lowest level at which a block ends among a chunk's records (a record that ends no block
    // counts its own level), for the chunk it was taken from while that chunk held `count` records
    // whose first and last carried the block bits `firstBits` and `lastBits`.
    struct TBlockEnds {
        const uint8_t* chunk = nullptr;
        int32_t count = -1;
        uint8_t firstBits = 0, lastBits = 0;
        int8_t minEnd = 0;
    };
    mutable std::vector<TBlockEnds> fBlockEnds;
    int32_t ChunkMinEnd(int32_t chunk) const;
    // Drops the summaries of the chunks holding paragraphs from .. to (retake: takes them again at
    // once), and puts the others back in their chunks' places when chunks came or went.
    void ForgetBlockEnds(int32_t from, int32_t to, bool retake = false);
};

// The display lines of one paragraph. Line 0 of a paragraph without extension is built in a cache,
// so writes through its pointer do not reach the paragraph (SetItem(0, ...) does).
class TLinesList {
    LineInfo fFirstLine; // line 0 of a paragraph without extension

public:
    int32_t Count() const;
    void SetCount(int32_t n);
    int32_t Add(const LineInfo& line);
    LineInfo GetItem(int32_t i) { return *GetLinesPointer(i); }
    void SetItem(int32_t i, const LineInfo& line);
    // Raises ERangeError unless 0 <= i < Count.
    LineInfo* GetLinesPointer(int32_t i);

    ParInfo* LLPar = nullptr;
};

// Free accessors over a paragraph record; they create the extension on demand. The readers are
// inline: the passes call them for nearly every character they look at.
// Gives a paragraph without extension its extension (the inline SetParExtras tests first).
void CreateParExtras(ParInfo& par);
inline void SetParExtras(ParInfo& par) {
    if (!par.HasExtra()) CreateParExtras(par);
}
inline int32_t GetParLength(const ParInfo& par) {
    return par.HasExtra() ? par.ParExtra->ParLength : par.ParLength;
}
void SetParLength(ParInfo& par, int32_t n);
inline int32_t GetLineCount(const ParInfo& par) {
    return par.HasExtra() ? static_cast<int32_t>(par.ParExtra->Lines.size()) + 1 : 1;
}
LineInfo GetFirstLine(const ParInfo& par);
void SetFirstLine(ParInfo& par, const LineInfo& line);
inline int32_t GetDynCount(const ParInfo& par) {
    return par.HasExtra() ? static_cast<int32_t>(par.ParExtra->DynCodes.size()) : 0;
}
void SetDynCount(ParInfo& par, int32_t n);
// The shared empty array that GetDynArray hands out for a paragraph without extension, emptied again
// on each call.
TDynInfoArray& EmptyDynArray();
// The paragraph's own array (not a copy); a shared empty array for a paragraph without extension,
// which callers must not resize.
inline TDynInfoArray& GetDynArray(ParInfo& par) {
    return par.HasExtra() ? par.ParExtra->DynCodes : EmptyDynArray();
}
void SetParDyns(ParInfo& par, const TDynInfoArray& dyns);
inline const DynInfoRec* GetStartDynAttrib(const ParInfo& par) {
    return par.HasExtra() ? par.ParExtra->StartDynAttrib : &DefaultDynInfo;
}
// copy: store a new counted heap copy of rec; else rec must be a counted heap record and gains a
// reference. A null rec means DefaultDynInfo.
void SetStartDynAttrib(ParInfo& par, const DynInfoRec* rec, bool copy);
// A new counted heap copy of rec with no reference yet, for SetStartDynAttrib(.., false).
DynInfoRec* NewSharedDynAttrib(const DynInfoRec& rec);
TVelaFontStyles GetStartAttrib(const ParInfo& par);
void SetStartAttrib(ParInfo& par, TVelaFontStyles style);
int32_t vmsGetParForegnd(const ParInfo& par);
int32_t vmsGetParBackgnd(const ParInfo& par);
void vmsSetParForegnd(ParInfo& par, int32_t color);
void vmsSetParBackgnd(ParInfo& par, int32_t color);
// Gives the paragraph an exact copy of its text (null for an empty one); par null means item index.
void MakeOwnTextBuffer(TParagraphsList& list, int32_t index, ParInfo* par);
bool vmsGetParCollapsed(const ParInfo& par, int32_t level);
int32_t vmsGetParBlockStartLevel(const ParInfo& par);
int32_t vmsGetParBlockEndLevel(const ParInfo& par);
void vmsSetParCollapsed(ParInfo& par, int32_t level, bool collapsed);
void vmsSetParBlockStartLevel(ParInfo& par, int32_t s);
void vmsSetParBlockEndLevel(ParInfo& par, int32_t e);
bool vmsParCollapsedUpTo(const ParInfo& par, int32_t level);
// Folding-bar levels of display line `line` of the paragraph.
void vmsGetParLevels(const ParInfo& par, int32_t line, int32_t& StartLevel, int32_t& EndLevel,
                     int32_t& BarLevel, bool& Collapsed);
// The key level of an entry made by a key, else -1.
inline int16_t DynToLevel(const DynInfoRec& rec) {
    return (rec.DynStyle & (vmdsActive | vmdsContentDependent)) == (vmdsActive | vmdsContentDependent)
               ? rec.Level
               : -1;
}
inline int32_t DynToContext(const DynInfoRec& rec) {
    return rec.Active() ? rec.Context : 0;
}
inline int32_t DynToCollapseLevel(const DynInfoRec& rec) {
    return rec.Active() ? rec.CollpsLevel : 0;
}
// Drops one reference of a shared start record, freeing it at the last; ignores null and the default.
void RemoveRef(const DynInfoRec* rec);
void XORStyleCode(TVelaFontStyles& style, char16_t ch);
UnicodeString StripCodes(const UnicodeString& text);

// Shared string helpers.
const char16_t* vmStrScan(const char16_t* p, char16_t ch);
inline uint8_t vmChar(char16_t ch) {
    return ch <= 254 ? static_cast<uint8_t>(ch) : 255;
}
// Capacity in characters of an own text buffer.
int32_t vmStrBufSize(const char16_t* p);
void vmCharUpper(char16_t* p);
inline int32_t vmMaxOf(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline int32_t vmMinOf(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// Own text buffers remember their capacity; a null buffer has capacity 0.
char16_t* vmAllocTextBuf(int32_t capacity);
void vmFreeTextBuf(char16_t* p);

// Consistency of the store; raises tk::Exception at the first violation. CheckStoreIntegrity checks
// line numbers, offsets, line contiguity, block levels and the counters, its messages ending in
// `suffix`; CheckStoreInvariants checks the record rules (extensions, lengths, terminators, attribute
// order, shared start records).
void CheckStoreIntegrity(TParagraphsList& list, const UnicodeString& suffix = UnicodeString());
void CheckStoreInvariants(TParagraphsList& list);

} // namespace vela
