// The widest paragraph of the text without a scan of every paragraph: the paragraphs are counted in
// runs, each run keeps its widest paragraph, and only the runs an edit or a layout touched are
// measured again.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vela {

class TvmWidestLines {
public:
    // The width of paragraph ParNb as it stands now.
    using TWidthOf = std::function<int32_t(int32_t ParNb)>;
    struct TWidest {
        int32_t ParNb = -1; // the first of the widest paragraphs; -1 for no paragraph
        int32_t Width = 0;
    };

    // Paragraphs measured together: small enough that measuring one run again is cheap, large enough
    // that the runs of a big text stay few.
    static constexpr int32_t RunLength = 1024;

    // Forgets every run: the next question measures the whole text.
    void Clear();
    bool Built() const { return !fRuns.empty(); }
    // Paragraphs FromPar..ToPar were replaced by NewCount paragraphs.
    void Replaced(int32_t FromPar, int32_t ToPar, int32_t NewCount);
    // The width of paragraph ParNb may have changed.
    void Changed(int32_t ParNb);
    // Paragraph ParNb has width Width, as a layout pass going through the text in order finds it: a run
    // the pass goes through from its first paragraph to its last is measured by it.
    void Measured(int32_t ParNb, int32_t Width);
    // Runs over Count paragraphs, all to be measured, when there are none yet.
    void Start(int32_t Count) {
        if (!Built()) Build(Count);
    }
    // The widest of Count paragraphs; a Count other than the one followed so far starts again from a
    // scan of the whole text.
    TWidest Widest(int32_t Count, const TWidthOf& WidthOf);

private:
    struct TRun {
        int32_t Count = 0;
        int32_t Widest = 0; // offset in the run of its first widest paragraph
        int32_t Width = 0;  // its width
        bool Dirty = true;  // to be measured again
    };
    // The run holding ParNb; fStarts must be current.
    size_t RunOf(int32_t ParNb);
    void Build(int32_t Count);
    void Restart(size_t From);
    void SplitLongRuns();

    std::vector<TRun> fRuns;
    std::vector<int32_t> fStarts; // first paragraph of each run
    int32_t fTotal = 0;
    size_t fLastRun = 0; // layout goes paragraph after paragraph: the run asked last is tried first
    // The run a layout pass is measuring: the next paragraph it must see, and the widest so far.
    struct TFeed {
        int32_t Next = -1;
        int32_t Widest = 0, Width = 0;
    } fFeed;
};

} // namespace vela
