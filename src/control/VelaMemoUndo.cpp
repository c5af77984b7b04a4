// Undo and redo: the records written by the edit pipeline, their merging and grouping, the count and
// space limits, and saving and loading the undo list.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/toolkit/rtl/Streams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace vela {

namespace {

using TUndoBuf = std::vector<char16_t>;

static_assert(std::endian::native == std::endian::little, "undo records are stored little-endian");

// A record is 12 header units (start, stop, lock count, 12 unused bytes), the replaced text and its
// terminating zero.
constexpr int32_t kHeaderUnits = 12;
constexpr int32_t kRecordExtra = kHeaderUnits + 1;

int32_t Field(const TUndoBuf& b, int i) {
    int32_t v;
    std::memcpy(&v, b.data() + 2 * i, sizeof v);
    return v;
}
void SetField(TUndoBuf& b, int i, int32_t v) {
    std::memcpy(b.data() + 2 * i, &v, sizeof v);
}
int32_t Start(const TUndoBuf& b) {
    return Field(b, 0);
}
int32_t Stop(const TUndoBuf& b) {
    return Field(b, 1);
}
int32_t Lock(const TUndoBuf& b) {
    return Field(b, 2);
}
int32_t Size(const TUndoBuf& b) {
    return static_cast<int32_t>(b.size());
}
int32_t TextLength(const TUndoBuf& b) {
    return Size(b) - kRecordExtra;
}
UnicodeString RecordText(const TUndoBuf& b) {
    return UnicodeString(b.data() + kHeaderUnits, static_cast<size_t>(TextLength(b)));
}

TUndoBuf MakeRecord(int32_t start, int32_t stop, int32_t lock, const UnicodeString& text) {
    TUndoBuf b(text.size() + kRecordExtra, u'\0');
    SetField(b, 0, start);
    SetField(b, 1, stop);
    SetField(b, 2, lock);
    std::copy(text.begin(), text.end(), b.begin() + kHeaderUnits);
    return b;
}

int32_t ReadInt(tk::TStream& s) {
    int32_t v;
    s.ReadBuffer(&v, sizeof v);
    return v;
}
void WriteInt(tk::TStream& s, int32_t v) {
    s.WriteBuffer(&v, sizeof v);
}

[[noreturn]] void BadStream(const std::string& what) {
    throw EUndoStreamError(tk::U("Invalid undo stream: " + what));
}

} // namespace

// ---- the list ----

void TVelaMemo::ClearUndo() {
    fUndoList.clear();
    fUndoLevel = 0;
    fUndoTotalSize = 0;
}

TUndoRecord TVelaMemo::getUndoList(int32_t i) const {
    if (i < 0 || i >= UndoCount()) throw tk::ERangeError();
    const TUndoBuf& b = fUndoList[static_cast<size_t>(i)];
    return TUndoRecord{Start(b), Stop(b), Lock(b), b.data() + kHeaderUnits};
}

void TVelaMemo::RemoveUndo(int32_t i) {
    if (i < 0 || i >= UndoCount()) throw tk::ERangeError();
    fUndoTotalSize -= Size(fUndoList[static_cast<size_t>(i)]);
    fUndoList.erase(fUndoList.begin() + i);
    if (i < fUndoLevel) --fUndoLevel;
}

void TVelaMemo::CheckUndoIntegrity() const {
    int64_t total = 0;
    for (const TUndoBuf& b : fUndoList) {
        if (Size(b) < kRecordExtra || b.back() != 0 || Start(b) < 0 || Stop(b) < Start(b))
            throw tk::Exception(u"Error 7 in undo record");
        total += Size(b);
    }
    if (fUndoLevel < 0 || fUndoLevel > UndoCount()) throw tk::Exception(u"Error 7 in undo level");
    if (total != fUndoTotalSize) throw tk::Exception(u"Error 7 in undo size");
}

bool TVelaMemo::CanUndo() {
    return fUndoLevel >= (fInUndo ? 2 : 1);
}

bool TVelaMemo::CanRedo() {
    return fInUndo ? fUndoLevel <= UndoCount() : fUndoLevel < UndoCount();
}

void TVelaMemo::SetUndoMaxLevel(int32_t v) {
    fUndoMaxLevel = v;
    if (v < 0) return;
    while (UndoCount() > std::max(fUndoLevel, v)) RemoveUndo(UndoCount() - 1);
    while (fUndoLevel > v) RemoveUndo(0);
}

void TVelaMemo::SetUndoMaxSpace(int32_t v) {
    fUndoMaxSpace = v;
    if (v <= 0) return;
    while (fUndoLevel < UndoCount() && fUndoTotalSize > v) RemoveUndo(UndoCount() - 1);
    while (fUndoTotalSize > v && UndoCount() > 0) RemoveUndo(0);
}

// ---- recording ----

int32_t TVelaMemo::RecordUndo() {
    if (fInUndo || Loading() || Designing() || fUndoMaxLevel == 0) return -1;
    // A new edit loses the redo history.
    while (UndoCount() > fUndoLevel) RemoveUndo(UndoCount() - 1);
    const int32_t at = fSelStart->Pos();
    const int32_t len = fSelStop->Pos() - at;
    // Typing on at the end of the last insertion, at the same update depth, extends its record.
    bool open = len != 0 || fUndoLevel == 0 || fUndoBreak;
    if (!open) {
        const TUndoBuf& last = fUndoList[static_cast<size_t>(fUndoLevel - 1)];
        open = !(at == Stop(last) && at != Start(last) && fLockedCount == Lock(last));
    }
    fUndoBreak = false;
    if (open && fUndoMaxSpace > 0 && int64_t(len) + kRecordExtra > fUndoMaxSpace) {
        // A record above the space limit on its own would push out every record, itself included:
        // the replaced text is not even copied.
        ClearUndo();
        return -1;
    }
    if (open) {
        while (fUndoMaxLevel > 0 && UndoCount() > fUndoMaxLevel) RemoveUndo(0);
        // The replaced text is read from the selection's start, which already knows its paragraph.
        UnicodeString replaced(static_cast<size_t>(std::max(len, 0)), u'\0');
        if (len > 0) fSelStart->GetTextBuf(replaced.data(), len);
        fUndoList.push_back(MakeRecord(at, at, fLockedCount, replaced));
        fUndoTotalSize += Size(fUndoList.back());
        ++fUndoLevel;
    }
    if (fUndoMaxSpace > 0) {
        while (fUndoTotalSize > fUndoMaxSpace && fUndoLevel < UndoCount()) RemoveUndo(UndoCount() - 1);
        while (fUndoTotalSize > fUndoMaxSpace && fUndoLevel > 0) RemoveUndo(0);
    }
    // The record written is always the newest; the space limit removes it only with all the others.
    return UndoCount() - 1;
}

void TVelaMemo::FinishUndoRecord(int32_t Index, int32_t Stop) {
    if (Index < 0 || Index >= UndoCount()) return;
    SetField(fUndoList[static_cast<size_t>(Index)], 1, Stop);
}

// ---- undo and redo ----

namespace {

// Whether [start, stop) is a range of the text whose ends are not between the two halves of a
// paragraph break.
bool RangeFits(TVelaMemo& m, int32_t start, int32_t stop) {
    if (start < 0 || stop < start || stop > m.CharCount()) return false;
    for (int32_t p : {start, stop})
        if (p > 0 && p < m.CharCount() && m.getChar(p - 1) == 13 && m.getChar(p) == 10) return false;
    return true;
}

} // namespace

// Swaps the record in slot i with the text in its range. A record whose range no longer fits the text
// cannot be trusted, nor can any other: the list is cleared and the text left as it is.
bool TVelaMemo::SwapUndoRecord(int32_t i) {
    TUndoBuf& slot = fUndoList[static_cast<size_t>(i)];
    const int32_t start = Start(slot), stop = Stop(slot), lock = Lock(slot);
    if (!RangeFits(*this, start, stop)) {
        ClearUndo();
        return false;
    }
    const UnicodeString text = RecordText(slot);
    fUndoTotalSize -= Size(slot);
    slot = MakeRecord(start, start + static_cast<int32_t>(text.size()), lock, GetTextPart(start, stop));
    fUndoTotalSize += Size(slot);
    CollapseTo(start);
    fSelStop->SetPos(stop);
    fSelLen = stop - start;
    {
        // The old text comes back exactly: no style codes are balanced or stripped on the way.
        TCodeFlagsScope flags(*this, true, true);
        SetSelTextBuf(text.c_str());
    }
    // The record reaches to where the text really ends (a change handler may have replaced it).
    SetField(fUndoList[static_cast<size_t>(i)], 1, fSelStop->Pos());
    CollapseTo(fSelStop->Pos());
    return true;
}

void TVelaMemo::Undo() {
    if (fUndoLevel <= 0) return;
    fInUndo = true;
    try {
        Updating([&] {
            while (fUndoLevel > 0) {
                --fUndoLevel;
                const int32_t lock = Lock(fUndoList[static_cast<size_t>(fUndoLevel)]);
                if (!SwapUndoRecord(fUndoLevel)) break;
                if (fUndoLevel == 0 || lock == 0 ||
                    Lock(fUndoList[static_cast<size_t>(fUndoLevel - 1)]) != lock)
                    break;
            }
        });
    } catch (...) {
        fInUndo = false;
        throw;
    }
    fInUndo = false;
}

void TVelaMemo::Redo() {
    if (fUndoLevel >= UndoCount()) return;
    fInUndo = true;
    try {
        Updating([&] {
            while (fUndoLevel < UndoCount()) {
                const int32_t lock = Lock(fUndoList[static_cast<size_t>(fUndoLevel)]);
                if (!SwapUndoRecord(fUndoLevel)) break;
                ++fUndoLevel;
                if (fUndoLevel >= UndoCount() || lock == 0 ||
                    Lock(fUndoList[static_cast<size_t>(fUndoLevel)]) != lock)
                    break;
            }
        });
    } catch (...) {
        fInUndo = false;
        throw;
    }
    fInUndo = false;
}

// ---- streams ----

void TVelaMemo::SaveUndo(tk::TStream& Stream) {
    WriteInt(Stream, fUndoLevel);
    WriteInt(Stream, UndoCount());
    for (const TUndoBuf& b : fUndoList) {
        WriteInt(Stream, Size(b));
        Stream.WriteBuffer(b.data(), Size(b) * 2);
    }
}

void TVelaMemo::LoadUndo(tk::TStream& Stream) {
    ClearUndo();
    try {
        int32_t level = ReadInt(Stream);
        const int32_t count = ReadInt(Stream);
        if (count < 0) BadStream("negative record count");
        for (int32_t i = 0; i < count; ++i) {
            const int32_t size = ReadInt(Stream);
            const std::string which = "record " + std::to_string(i);
            if (size < kRecordExtra) BadStream(which + " is shorter than its header");
            // The size is checked against what the stream holds before anything is allocated.
            if (int64_t(size) * 2 > std::min<int64_t>(Stream.Size() - Stream.Position(), INT32_MAX))
                BadStream(which + " reaches beyond the end of the stream");
            if (int64_t(fUndoTotalSize) + size > INT32_MAX) BadStream("records too large");
            TUndoBuf b(static_cast<size_t>(size));
            Stream.ReadBuffer(b.data(), size * 2);
            if (b.back() != 0) BadStream(which + " has no terminating zero");
            if (Start(b) < 0 || Stop(b) < Start(b) || Lock(b) < 0) BadStream(which + " has a bad range");
            fUndoList.push_back(std::move(b));
            fUndoTotalSize += size;
        }
        level = std::clamp(level, 0, count);
        // Replaying the lengths from the present text: each record undone (below the level, newest
        // first) or redone (from the level on) must find its range inside the text of its time.
        int64_t len = CharCount();
        for (int32_t i = level - 1; i >= 0; --i) {
            const TUndoBuf& b = fUndoList[static_cast<size_t>(i)];
            if (Stop(b) > len) BadStream("record " + std::to_string(i) + " lies beyond the text");
            len += TextLength(b) - (Stop(b) - Start(b));
        }
        len = CharCount();
        for (int32_t i = level; i < count; ++i) {
            const TUndoBuf& b = fUndoList[static_cast<size_t>(i)];
            if (Stop(b) > len) BadStream("record " + std::to_string(i) + " lies beyond the text");
            len += TextLength(b) - (Stop(b) - Start(b));
        }
        fUndoLevel = level;
    } catch (const EUndoStreamError&) {
        ClearUndo();
        throw;
    } catch (const tk::EReadError&) {
        ClearUndo();
        throw EUndoStreamError(tk::U("Invalid undo stream: it ends before its last record"));
    } catch (...) {
        ClearUndo();
        throw;
    }
}

} // namespace vela
