/*
 * Keeps one cached maximum width per run and brings it up to date from three sides. Edits arrive
 * through Replaced and Changed, which mark the runs they touch dirty. A layout pass reports widths
 * through Measured, which can clear that mark without extra measuring. Widest measures what is
 * still dirty and then compares one width per run. fStarts holds running sums of the run counts,
 * so a change to the counts needs Restart before RunOf is used again.
 */
#include "VelaMemo/control/WidestLines.h"

#include <algorithm>

namespace vela {

void TvmWidestLines::Clear() {
    fFeed = TFeed{};
    fRuns.clear();
    fStarts.clear();
    fTotal = 0;
    fLastRun = 0;
}

// A Count of 2500 gives runs of 1024, 1024 and 452, starting at 0, 1024 and 2048; a Count of 0
// gives no run, so Built() stays false.
void TvmWidestLines::Build(int32_t Count) {
    Clear();
    for (int32_t start = 0; start < Count; start += RunLength) {
        TRun run;
        run.Count = std::min(RunLength, Count - start);
        fRuns.push_back(run);
        fStarts.push_back(start);
    }
    fTotal = Count;
}

// The starts before From must still be right, as the first new one is taken from run From - 1.
// From may equal the number of runs when the last run was just erased.
void TvmWidestLines::Restart(size_t From) {
    fFeed = TFeed{};
    int32_t start = From == 0 ? 0 : fStarts[From - 1] + fRuns[From - 1].Count;
    fStarts.resize(fRuns.size());
    for (size_t i = From; i < fRuns.size(); ++i) {
        fStarts[i] = start;
        start += fRuns[i].Count;
    }
    fLastRun = std::min(fLastRun, fRuns.empty() ? 0 : fRuns.size() - 1);
}

size_t TvmWidestLines::RunOf(int32_t ParNb) {
    if (fLastRun < fRuns.size() && ParNb >= fStarts[fLastRun] &&
        ParNb < fStarts[fLastRun] + fRuns[fLastRun].Count)
        return fLastRun;
    // The last start not above ParNb marks its run; ParNb must lie in 0..fTotal - 1, or the - 1
    // below could go past the front.
    const auto it = std::upper_bound(fStarts.begin(), fStarts.end(), ParNb);
    fLastRun = static_cast<size_t>(it - fStarts.begin()) - 1;
    return fLastRun;
}

void TvmWidestLines::Replaced(int32_t FromPar, int32_t ToPar, int32_t NewCount) {
    if (!Built()) return;
    if (FromPar < 0 || FromPar > ToPar || ToPar >= fTotal || NewCount < 0) {
        Clear(); // not the text followed so far
        return;
    }
    const size_t first = RunOf(FromPar), last = RunOf(ToPar);
    // The touched runs merge into the first. With runs of 1024, 1024 and 452, replacing 1000..1100
    // by one paragraph gives 1 - 101 + 2048 = 1948, leaving runs of 1948 and 452.
    int32_t count = NewCount - (ToPar - FromPar + 1);
    for (size_t i = first; i <= last; ++i) count += fRuns[i].Count;
    fRuns.erase(fRuns.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                fRuns.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    fRuns[first].Count = count;
    fRuns[first].Dirty = true;
    if (count == 0) fRuns.erase(fRuns.begin() + static_cast<std::ptrdiff_t>(first));
    fTotal += NewCount - (ToPar - FromPar + 1);
    Restart(first);
    if (fRuns.empty()) Clear();
}

void TvmWidestLines::Changed(int32_t ParNb) {
    if (!Built() || ParNb < 0 || ParNb >= fTotal) return;
    // A paragraph the pass already measured may be wider or narrower now.
    if (ParNb < fFeed.Next) fFeed = TFeed{};
    fRuns[RunOf(ParNb)].Dirty = true;
}

void TvmWidestLines::Measured(int32_t ParNb, int32_t Width) {
    if (!Built() || ParNb < 0 || ParNb >= fTotal) return;
    const size_t i = RunOf(ParNb);
    const int32_t k = ParNb - fStarts[i];
    if (k == 0) {
        fFeed = TFeed{ParNb, 0, Width};
    } else if (ParNb != fFeed.Next) {
        // A paragraph out of order ends the feed; nothing counts again until the pass reaches the
        // first paragraph of a run.
        fFeed = TFeed{};
        return;
    } else if (Width > fFeed.Width) {
        fFeed.Widest = k;
        fFeed.Width = Width;
    }
    fFeed.Next = ParNb + 1;
    if (k == fRuns[i].Count - 1) {
        fRuns[i].Widest = fFeed.Widest;
        fRuns[i].Width = fFeed.Width;
        fRuns[i].Dirty = false;
        fFeed = TFeed{};
        fFeed.Next = ParNb + 1;
    }
}

// A run grown past two lengths by insertions is cut into runs of one length before it is measured.
void TvmWidestLines::SplitLongRuns() {
    bool any = false;
    for (const TRun& r : fRuns) any = any || r.Count > 2 * RunLength;
    if (!any) return;
    std::vector<TRun> runs;
    runs.reserve(fRuns.size());
    for (const TRun& r : fRuns) {
        if (r.Count <= 2 * RunLength) {
            runs.push_back(r);
            continue;
        }
        for (int32_t done = 0; done < r.Count; done += RunLength) {
            TRun piece;
            piece.Count = std::min(RunLength, r.Count - done);
            runs.push_back(piece);
        }
    }
    fRuns.swap(runs);
    Restart(0);
}

TvmWidestLines::TWidest TvmWidestLines::Widest(int32_t Count, const TWidthOf& WidthOf) {
    if (!Built() || Count != fTotal) Build(Count);
    SplitLongRuns();
    TWidest best;
    for (size_t i = 0; i < fRuns.size(); ++i) {
        // WidthOf must not change the runs, since this reference points into fRuns.
        TRun& run = fRuns[i];
        if (run.Dirty) {
            run.Widest = 0;
            run.Width = WidthOf(fStarts[i]);
            for (int32_t k = 1; k < run.Count; ++k) {
                const int32_t w = WidthOf(fStarts[i] + k);
                if (w > run.Width) {
                    run.Width = w;
                    run.Widest = k;
                }
            }
            run.Dirty = false;
        }
        // The test for ParNb < 0 lets the first run win even at width 0; after that only a wider
        // run does, so ties keep the earliest paragraph.
        if (run.Count > 0 && (best.ParNb < 0 || run.Width > best.Width)) {
            best.ParNb = fStarts[i] + run.Widest;
            best.Width = run.Width;
        }
    }
    return best;
}

} // namespace vela
