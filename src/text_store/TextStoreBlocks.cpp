// Paragraph blocks: ranges of whole paragraphs declared collapsible, nested up to level 31.
#include "VelaMemo/text_store/VMSupport.h"

#include <unordered_map>

namespace vela {

namespace {

bool Hidden(const ParInfo& par) {
    return par.ParState.Contains(vmpHidden);
}

// A paragraph lies inside a folded block when a folded level holds it below that block's first paragraph.
bool InFoldedBlock(const ParInfo& par) {
    const int32_t start = vmsGetParBlockStartLevel(par);
    for (int32_t lv = 1; lv <= vmMinOf(start, BlockLevel(par.BlockState)); ++lv)
        if (vmsGetParCollapsed(par, lv)) return true;
    return false;
}

constexpr uint8_t kFlagBits = (1 << vmbCollapsed) | (1 << vmbEndBlock) | (1 << vmbStartBlock);
// The bits that give a record's place among the blocks; folding changes none of them.
constexpr uint8_t kShapeBits = vmbLevelMask | (1 << vmbEndBlock) | (1 << vmbStartBlock);

// Declaring or removing a block changes no text: the start/stop parse stays as current as it was,
// however far back the modified range reaches.
struct TKeepParsed {
    int32_t& parsed;
    const int32_t was = parsed;
    ~TKeepParsed() { parsed = was; }
};

} // namespace

// ---- hidden runs and block ends ------------------------------------------------------------------

int32_t TParagraphsList::NextVisiblePar(int32_t p) const {
    for (int32_t q = vmMaxOf(p + 1, 0); q < fCount;) {
        const int32_t c = ChunkOf(q);
        const int32_t next = fFirst[c + 1];
        // Every record of a chunk whose fold is deferred is hidden; the fold stays deferred.
        if (!FoldPending(c)) {
            // Hidden is no field that a pending shift changes: the records are read as stored.
            const auto* par = reinterpret_cast<const ParInfo*>(fList[c]) + (q - fFirst[c]);
            for (; q < next; ++q, ++par)
                if (!Hidden(*par)) return q;
        }
        q = next;
    }
    return fCount;
}

int32_t TParagraphsList::LastParAtLine(int32_t line) const {
    if (fCount == 0 || ParStartLine(0) > line) return 0;
    // Line numbers never decrease from paragraph to paragraph: halve over the chunks' first records,
    // then within the chunk, reading each record's line as its chunk's pending shift and fold give it.
    int32_t lo = 0, hi = UsedChunks() - 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (ParStartLine(fFirst[mid]) <= line)
            lo = mid;
        else
            hi = mid - 1;
    }
    int32_t a = fFirst[lo], b = fFirst[lo + 1] - 1;
    while (a < b) {
        const int32_t mid = a + (b - a + 1) / 2;
        if (ParStartLine(mid) <= line)
            a = mid;
        else
            b = mid - 1;
    }
    return a;
}

int32_t TParagraphsList::ChunkMinEnd(int32_t chunk) const {
    const auto* first = reinterpret_cast<const ParInfo*>(fList[chunk]);
    const int32_t n = CountIn(chunk);
    if (fBlockEnds.size() < fList.size()) fBlockEnds.resize(fList.size());
    TBlockEnds& e = fBlockEnds[chunk];
    const uint8_t fb = first->BlockState.bits & kShapeBits, lb = first[n - 1].BlockState.bits & kShapeBits;
    if (e.chunk == fList[chunk] && e.count == n && e.firstBits == fb && e.lastBits == lb) return e.minEnd;
    int32_t m = 32;
    for (const ParInfo* par = first; par < first + n; ++par) m = vmMinOf(m, vmsGetParBlockEndLevel(*par));
    e = TBlockEnds{fList[chunk], n, fb, lb, static_cast<int8_t>(m)};
    return m;
}

void TParagraphsList::ForgetBlockEnds(int32_t from, int32_t to, bool retake) {
    if (fCount == 0 || (fBlockEnds.empty() && !retake)) return;
    bool aligned = fBlockEnds.size() == fList.size();
    for (size_t c = 0; aligned && c < fList.size(); ++c)
        aligned = fBlockEnds[c].chunk == nullptr || fBlockEnds[c].chunk == fList[c];
    if (!aligned) {
        // Chunks came or went: each summary goes back to its chunk's new place.
        std::unordered_map<const uint8_t*, TBlockEnds> byChunk;
        for (const TBlockEnds& e : fBlockEnds)
            if (e.chunk) byChunk.emplace(e.chunk, e);
        fBlockEnds.assign(fList.size(), TBlockEnds());
        for (size_t c = 0; c < fList.size(); ++c)
            if (auto it = byChunk.find(fList[c]); it != byChunk.end()) fBlockEnds[c] = it->second;
    }
    from = vmMaxOf(from, 0);
    to = vmMinOf(to, fCount - 1);
    if (from > to) return;
    for (int32_t c = ChunkOf(from), last = ChunkOf(to); c <= last; ++c) {
        fBlockEnds[c] = TBlockEnds();
        // A block change has just walked its range: the summaries are taken now, not at the next fold.
        if (retake) ChunkMinEnd(c);
    }
}

int32_t TParagraphsList::BlockEndPar(int32_t start, int32_t a) const {
    if (start < 0 || start >= fCount) throw tk::ERangeError();
    if (vmsGetParBlockEndLevel(*PeekPar(start)) < a) return start;
    for (int32_t p = start + 1; p < fCount;) {
        const int32_t c = ChunkOf(p);
        const int32_t next = fFirst[c + 1];
        if (p == fFirst[c] && ChunkMinEnd(c) >= a) {
            p = next;
            continue;
        }
        const auto* par = reinterpret_cast<const ParInfo*>(fList[c]) + (p - fFirst[c]);
        for (; p < next; ++p, ++par)
            if (vmsGetParBlockEndLevel(*par) < a) return p;
    }
    return fCount - 1;
}

bool TParagraphsList::BlockEndsCurrent() const {
    for (size_t c = 0; c < fBlockEnds.size() && c < fList.size(); ++c) {
        const TBlockEnds& e = fBlockEnds[c];
        if (!e.chunk || e.chunk != fList[c] || static_cast<int32_t>(c) >= UsedChunks()) continue;
        const auto* first = reinterpret_cast<const ParInfo*>(fList[c]);
        const int32_t n = CountIn(static_cast<int32_t>(c));
        if (e.count != n || e.firstBits != (first->BlockState.bits & kShapeBits) ||
            e.lastBits != (first[n - 1].BlockState.bits & kShapeBits))
            continue; // taken again when next asked for
        int32_t m = 32;
        for (const ParInfo* par = first; par < first + n; ++par) m = vmMinOf(m, vmsGetParBlockEndLevel(*par));
        if (m != e.minEnd) return false;
    }
    return true;
}

void TParagraphsList::MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar) {
    const TKeepParsed keep{fLastStartStopParsed};
    if (StartPar >= StopPar) return;
    ParInfo& start = *getParPointers(StartPar);
    getParPointers(StopPar);
    const int32_t a = BlockLevel(start.BlockState);
    if (a >= 31) return;
    const int32_t b = a + 1;

    const int32_t oldStart = vmsGetParBlockStartLevel(start);
    vmsSetParCollapsed(start, b, false);
    const uint8_t flags = start.BlockState.bits & kFlagBits;
    const uint32_t collapsedBits = start.HasExtra() ? start.ParExtra->BlocksCollapsed : 0;
    SetBlockLevel(start.BlockState, b);
    // A block that ended here (a range starting on the last paragraph of another) now goes on.
    start.BlockState.Exclude(vmbEndBlock);
    if (start.HasExtra()) start.ParExtra->StopBlockCount = 0;
    // One block more starts here. The count follows from the level before the paragraph, so a count
    // left over from a block removed earlier cannot leak into it.
    vmsSetParBlockStartLevel(start, oldStart);
    const bool e = vmsParCollapsedUpTo(start, b);

    int32_t change = 0;
    int32_t line = start.StartLine + (Hidden(start) ? 0 : GetLineCount(start));
    int32_t notedEnd = 0;
    for (int32_t p = StartPar + 1; p <= StopPar; ++p) {
        ParInfo& par = *Par(p);
        par.StartLine = line;
        if (p == StopPar) {
            notedEnd = vmsGetParBlockEndLevel(par);
            if (notedEnd >= b) notedEnd = a;
        }
        par.BlockState.bits = static_cast<uint8_t>(flags | b);
        vmsSetParCollapsed(par, b, false);
        if (par.HasExtra()) {
            par.ParExtra->BlocksCollapsed = collapsedBits;
            par.ParExtra->StartBlockCount = 0;
            par.ParExtra->StopBlockCount = 0;
        }
        const int32_t lc = GetLineCount(par);
        if (e && !Hidden(par)) {
            par.ParState.Include(vmpHidden);
            change -= lc;
        } else if (!e && Hidden(par)) {
            par.ParState.Exclude(vmpHidden);
            change += lc;
        }
        if (!Hidden(par)) line += lc;
    }
    ParInfo& stop = *Par(StopPar);
    stop.BlockState.Include(vmbEndBlock);
    if (stop.HasExtra()) stop.ParExtra->StopBlockCount = static_cast<uint8_t>(b - notedEnd);
    ExtendMods(StartPar, 0, StopPar);
    ShiftStartLines(StopPar + 1, change);
    fVisibleLineCount += change;
    fModLinesOffset += change;
    // The paragraph after the range starts from the noted level; when that was lowered it becomes the
    // first paragraph of its deeper blocks, and may no longer lie inside a folded one. The blocks up to
    // that level go on past the range: when the range crossed into them from another block, they are
    // now that block's and take the fold flags of the first paragraph, as the range did.
    int32_t cont = notedEnd, shown = 0, last = StopPar;
    for (int32_t q = StopPar + 1; q < fCount; ++q) {
        ParInfo& par = *Par(q);
        bool redo = false;
        if (q == StopPar + 1 && vmsGetParBlockStartLevel(par) != notedEnd) {
            vmsSetParBlockStartLevel(par, notedEnd);
            redo = true;
        }
        cont = vmMinOf(cont, vmsGetParBlockStartLevel(par));
        for (int32_t lv = 1; lv <= cont; ++lv) {
            const bool folded = vmsGetParCollapsed(start, lv);
            if (vmsGetParCollapsed(par, lv) == folded) continue;
            vmsSetParCollapsed(par, lv, folded);
            redo = true;
        }
        // Every paragraph of a block carries its flags: the first one that needs nothing ends the walk.
        if (!redo) break;
        last = q;
        par.StartLine += shown;
        const bool hide = InFoldedBlock(par);
        if (hide != Hidden(par)) {
            const int32_t lc = GetLineCount(par);
            par.ParState.Set(vmpHidden, hide);
            shown += hide ? -lc : lc;
        }
        cont = vmMinOf(cont, vmsGetParBlockEndLevel(par));
        if (cont == 0) break;
    }
    if (last > StopPar) {
        ExtendMods(StopPar + 1, 0, last);
        ShiftStartLines(last + 1, shown);
        fVisibleLineCount += shown;
        fModLinesOffset += shown;
    }
    ForgetBlockEnds(StartPar, vmMaxOf(last, StopPar + 1), true);
}

void TParagraphsList::RemoveCollapsibleBlock(int32_t ParNumber) {
    const TKeepParsed keep{fLastStartStopParsed};
    ParInfo* par = getParPointers(ParNumber);
    const int32_t L = BlockLevel(par->BlockState);
    if (L == 0) return;
    int32_t s = ParNumber;
    while (s > 0 && vmsGetParBlockStartLevel(*Par(s)) >= L) --s;
    ExtendMods(s, 0, s);
    ParInfo& start = *Par(s);
    if (vmsGetParCollapsed(start, L)) CollapseExpandBlock(s, L, false);
    // Blocks nested inside that start at a paragraph are unfolded before they are flattened; a block
    // may start beside a sibling of the same level, so the paragraph's own block start decides.
    auto unfoldNested = [&](int32_t p) {
        const ParInfo& par = *Par(p);
        const int32_t level = BlockLevel(par.BlockState);
        for (int32_t lv = vmMaxOf(L + 1, vmsGetParBlockStartLevel(par) + 1); lv <= level; ++lv)
            if (vmsGetParCollapsed(*Par(p), lv)) CollapseExpandBlock(p, lv, false);
    };
    unfoldNested(s);

    const int32_t oldStart = vmsGetParBlockStartLevel(start);
    int32_t prevEnd = vmsGetParBlockEndLevel(start);
    int32_t lastOldEnd = prevEnd;
    const bool collapsedFlag = start.BlockState.Contains(vmbCollapsed);
    start.BlockState.bits = static_cast<uint8_t>((L - 1) | (collapsedFlag ? 1 << vmbCollapsed : 0));
    // Blocks nested at the start paragraph go with the removed one: the blocks still starting here are
    // those between the level before the paragraph and the new level.
    vmsSetParBlockStartLevel(start, oldStart);
    if (start.HasExtra()) start.ParExtra->StopBlockCount = 0;
    const uint32_t collapsedBits = start.HasExtra() ? start.ParExtra->BlocksCollapsed : 0;

    int32_t last = s;
    for (int32_t p = s + 1; p < fCount && prevEnd > L - 1; ++p) {
        ParInfo& cur = *Par(p);
        unfoldNested(p);
        const int32_t oldEnd = vmsGetParBlockEndLevel(cur);
        cur.BlockState.bits = static_cast<uint8_t>((L - 1) | (collapsedFlag ? 1 << vmbCollapsed : 0));
        if (cur.HasExtra()) {
            cur.ParExtra->BlocksCollapsed = collapsedBits;
            cur.ParExtra->StartBlockCount = 0;
            cur.ParExtra->StopBlockCount = 0;
        }
        prevEnd = lastOldEnd = oldEnd;
        last = p;
    }
    ExtendMods(last, 0, last);
    if (lastOldEnd < L - 1) {
        ParInfo& lp = *Par(last);
        lp.BlockState.Include(vmbEndBlock);
        if (lp.HasExtra()) lp.ParExtra->StopBlockCount = static_cast<uint8_t>(L - 1 - lastOldEnd);
    }
    ForgetBlockEnds(s, last, true);
}

bool TParagraphsList::CollapseExpandBlock(int32_t StartingParNb, int32_t Level, bool Collapse) {
    ParInfo& start = *getParPointers(StartingParNb);
    // A level-a block must start here: a paragraph outside every block (level 0) starts none.
    const int32_t a = vmMinOf(BlockLevel(start.BlockState), Level);
    if (vmsGetParBlockStartLevel(start) >= a) return false;
    int32_t b = start.StartLine;
    int32_t change = 0;
    bool changed = false;
    const int32_t slc = GetLineCount(start);
    if (Collapse) {
        // The first paragraph stays on screen with all its display lines: unfolding counts them
        // as they are, so folding must not take any away.
        if (!Hidden(start)) b += slc;
    } else {
        if (Hidden(start) && !vmsParCollapsedUpTo(start, a - 1)) {
            start.ParState.Exclude(vmpHidden);
            change += slc;
            changed = true;
        }
        // A visible start paragraph keeps its lines, even while an outer block is folded.
        if (!Hidden(start)) b += slc;
    }
    vmsSetParCollapsed(start, a, Collapse);

    // The block's paragraphs, chunk by chunk over the records as stored.
    const bool outerFolded = vmsParCollapsedUpTo(start, a - 1);
    const int32_t first = StartingParNb + 1;
    const int32_t firstLine = first < fCount ? Par(first)->StartLine : 0;
    int32_t last = StartingParNb;
    bool more = vmsGetParBlockEndLevel(start) >= a;
    for (int32_t p = first; more && p < fCount;) {
        const int32_t c = ChunkOf(p);
        // A chunk wholly inside the block is folded later, when one of its records is read; unfolded
        // again before that, it is as it was and shows the lines it showed.
        if (p == fFirst[c] && Collapse && ChunkMinEnd(c) >= a) {
            if (fShifts.size() < fList.size()) fShifts.resize(fList.size());
            if (FoldPending(c)) ApplyFold(c);
            TChunkShift& sh = fShifts[c];
            const int32_t next = fFirst[c + 1];
            sh.FoldLines = (next < fCount ? ParStartLine(next) : fVisibleLineCount) - ParStartLine(p);
            sh.FoldSavedLine = sh.Line;
            sh.Line = 0;
            sh.FoldBase = b;
            sh.FoldLevel = a;
            changed = changed || sh.FoldLines > 0;
            last = next - 1;
            p = next;
            continue;
        }
        if (p == fFirst[c] && !Collapse && FoldPending(c) && fShifts[c].FoldLevel == a &&
            PeekPar(p)->StartLine + fShifts[c].FoldSavedLine + fShifts[c].Line == b) {
            TChunkShift& sh = fShifts[c];
            sh.Line += sh.FoldSavedLine;
            sh.FoldLevel = 0;
            change += sh.FoldLines;
            b += sh.FoldLines;
            changed = changed || sh.FoldLines > 0;
            last = fFirst[c + 1] - 1;
            p = fFirst[c + 1];
            // The block goes on past the chunk, as it did when the fold was deferred.
            continue;
        }
        ParInfo* par = Par(p); // brings the chunk's offsets and lines up to date
        ParInfo* const end = reinterpret_cast<ParInfo*>(fList[c]) + CountIn(c);
        for (; par < end; ++par) {
            last = p++;
            par->StartLine = b;
            vmsSetParCollapsed(*par, a, Collapse);
            if (Collapse) {
                if (!Hidden(*par)) {
                    par->ParState.Include(vmpHidden);
                    changed = true;
                }
            } else {
                // Line counts live in the extensions: fetch them ahead of the walk.
                if (par + 48 < end && par[48].HasExtra()) __builtin_prefetch(&par[48].ParExtra->Lines);
                if (Hidden(*par) && !outerFolded &&
                    !vmsParCollapsedUpTo(*par, vmsGetParBlockStartLevel(*par))) {
                    par->ParState.Exclude(vmpHidden);
                    change += GetLineCount(*par);
                    changed = true;
                }
                if (!Hidden(*par)) b += GetLineCount(*par);
            }
            if (vmsGetParBlockEndLevel(*par) < a) {
                more = false;
                break;
            }
        }
    }
    // Before the fold the block showed the lines between its first paragraph's line number and that of
    // the paragraph after it.
    if (Collapse && last >= first)
        change = -((last + 1 < fCount ? Par(last + 1)->StartLine : fVisibleLineCount) - firstLine);
    // Folding changes no text and no paragraph's layout, only which paragraphs show: the start
    // paragraph (its folding sign) is the modified range, the line change travels in fModLinesOffset,
    // and the start/stop parse stays as current as it was.
    const int32_t parsed = fLastStartStopParsed;
    ExtendMods(StartingParNb, 0, StartingParNb);
    fLastStartStopParsed = parsed;
    ShiftStartLines(last + 1, change);
    fVisibleLineCount += change;
    fModLinesOffset += change;
    return changed;
}

bool TParagraphsList::CollapseExpandPar(int32_t ParNb, int32_t StartLevel, int32_t EndLevel, bool Collapse) {
    const int32_t L = BlockLevel(getParPointers(ParNb)->BlockState);
    StartLevel = vmMaxOf(1, vmMinOf(StartLevel, L));
    EndLevel = vmMinOf(EndLevel, L);
    if (EndLevel < StartLevel) return false;
    bool any = false;
    for (int32_t lv = StartLevel; lv <= EndLevel; ++lv) {
        int32_t p = ParNb;
        while (p > 0 && vmsGetParBlockStartLevel(*Par(p)) >= lv) --p;
        if (CollapseExpandBlock(p, lv, Collapse)) any = true;
    }
    return any;
}

} // namespace vela
