// Loading in the background: the first screen's text at once, the rest appended in chunks on the
// user-interface thread, and whatever needs text not yet read finishing the load up to it.
#include "VelaMemo/control/VelaMemo.h"

#include "VelaMemo/navigation_layout/Layout.h"
#include "VelaMemo/text_store/StreamAppend.h"
#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>

namespace vela {

namespace {

// The first step reads this much: more than any window shows, little enough to read at once.
constexpr int64_t kFirstChars = 1 << 18;
// A chunk of the load reads for half the time of a chunk of background layout: an event loop such as
// Qt's may serve two posted chunks before its input and timers, and a key should wait no longer than
// a layout chunk.
constexpr uint32_t kChunkMillis = vmChunkMillis / 2;
// Each step of a chunk reads about this much: a few milliseconds of reading, so that a chunk ends
// close to its time even where the reading is slowed (a busy machine, memory still to be mapped).
constexpr int64_t kStepChars = 1 << 19;

} // namespace

// A load's stream and its steps.
struct TVelaMemo::TLoadJob {
    std::unique_ptr<tk::TStream> Stream;
    std::unique_ptr<TvmStreamAppend> Append;
};

// What a control keeps for its background loads: the target its chunks are posted to, the load
// running, and the listener that sees its messages and notifications while one runs.
struct TVelaMemo::TBackgroundLoader : IvmsNotify {
    explicit TBackgroundLoader(TVelaMemo& memo)
        : Memo(memo), Target([this](tk::TMessage& m) {
              if (m.WParam == Generation && Job) Memo.LoadChunk();
          }) {}
    ~TBackgroundLoader() override { Unlisten(); }

    void Notify(tk::TComponent*, TvmEvents Events) override {
        if (!Job) return;
        if (Events.Contains(vmeNewContent) && !Starting) {
            // Another load or a Clear put new text in: this one stops.
            Memo.CancelLoading();
        } else if (Events.Contains(vmeMessage)) {
            if (Memo.WinMsg.Msg == VM_UPDATEBKG) {
                // Text comes before the layout of text off the screen: background layout waits for the
                // end of the load (what the window shows is laid out when it is painted).
                Memo.WinMsg.Result = vmMsgConsumed;
                return;
            }
            Memo.LoadForMessage(Memo.WinMsg);
        }
    }
    void Listen() {
        Memo.fNotifyList.push_back(this);
        Memo.fMsgList.push_back(this);
    }
    // Leaves an empty slot, which the lists' dispatch tolerates and removes.
    void Unlisten() {
        for (auto* list : {&Memo.fNotifyList, &Memo.fMsgList})
            for (IvmsNotify*& n : *list)
                if (n == this) n = nullptr;
    }
    void Post() { tk::Application().PostMessage(&Target, 0, Generation); }
    // The next chunk after the shortest timer: the queue serves what it holds first (a pending paint
    // among it), and an update bracket has time to close.
    void PostLater() {
        const uintptr_t generation = Generation;
        tk::Application().SetTimer(&Target, 1, 0, [this, generation] {
            tk::Application().KillTimer(&Target, 1);
            if (generation == Generation && Job) Memo.LoadChunk();
        });
    }

    TVelaMemo& Memo;
    tk::TMessageHandler Target;
    std::unique_ptr<TLoadJob> Job;
    uintptr_t Generation = 0;
    bool Starting = false;
    // The chunk now due already let a pending paint go first.
    bool Yielded = false;
};

void TVelaMemo::TBackgroundLoaderDeleter::operator()(TBackgroundLoader* p) const {
    delete p;
}

void TVelaMemo::LoadFromFileAsync(const UnicodeString& FileName, bool Ascii) {
    LoadFromStreamAsync(std::make_unique<tk::TFileStream>(FileName, tk::fmOpenRead | tk::fmShareDenyWrite),
                        Ascii);
}

void TVelaMemo::LoadFromStreamAsync(std::unique_ptr<tk::TStream> Stream, bool Ascii) {
    CancelLoading();
    if (!fLoader) fLoader.reset(new TBackgroundLoader(*this));
    TBackgroundLoader& loader = *fLoader;
    fLoadFailure = nullptr;
    TParagraphsList& pars = *fParagraphs;
    auto job = std::make_unique<TLoadJob>();
    job->Stream = std::move(Stream);
    job->Append = std::make_unique<TvmStreamAppend>(pars, *job->Stream, Ascii, fNullReplacement,
                                                    HasOption(vmoDiscardTrailingSpaces));
    // The first screen, as LoadFromStream shows a whole text.
    fModifiedFlag = true;
    ++fLockedCount;
    const int32_t oldLines = pars.fTrueLineCount;
    CleanUp();
    fLoadingContent = true;
    fLoadStreamSize = static_cast<int32_t>(std::min<int64_t>(job->Stream->Size(), INT32_MAX));
    std::exception_ptr failure;
    bool done = true;
    try {
        done = job->Append->Step(kFirstChars);
    } catch (...) {
        failure = std::current_exception();
    }
    fLoadingContent = false;
    if (HasOption(vmoAutoLineBreak)) fLineBreak = static_cast<TVelaLineBreak>(job->Append->LineBreak());
    ResetAfterLoad();
    if (OnParse) OnParse(this, 0, CharCount());
    --fLockedCount;
    fTopOrigin = 0;
    fDisplayLeft = 0;
    ShowLoaded(oldLines);
    pars.fModified = false;
    if (!done) {
        loader.Job = std::move(job);
        ++loader.Generation;
        loader.Listen();
        loader.Post();
    }
    Change();
    TvmEvents ev;
    ev.Include(vmeNewContent);
    loader.Starting = true;
    Notify(ev);
    loader.Starting = false;
    if (done) EndLoading(failure);
}

bool TVelaMemo::LoadingInBackground() const {
    return fLoader && fLoader->Job;
}

int64_t TVelaMemo::BackgroundLoadRead() const {
    return LoadingInBackground() ? fLoader->Job->Append->CharsRead() : 0;
}

int64_t TVelaMemo::BackgroundLoadTotal() const {
    return LoadingInBackground() ? fLoader->Job->Append->CharsTotal() : 0;
}

void TVelaMemo::CancelLoading() {
    if (!LoadingInBackground()) return;
    // The text loaded so far stays, ended at the last break read.
    fLoader->Unlisten();
    fLoader->Job.reset();
    ++fLoader->Generation;
    ResumeLayout();
}

void TVelaMemo::ResumeLayout() {
    // The layout put off while the text came now runs in the background, as after a whole load.
    const TParagraphsList& pars = *fParagraphs;
    if (fUpdateMode == umBackground && LiveDisplay() && pars.fUpdateStopPar >= pars.fUpdateStartPar)
        SignalThread();
}

bool TVelaMemo::FinishLoading() {
    return FinishLoadingUpTo(INT32_MAX);
}

bool TVelaMemo::FinishLoadingUpTo(int32_t Pos) {
    while (LoadingInBackground() && CharCount() <= Pos) LoadSteps(INT32_MAX, Pos, INT32_MAX);
    return !fLoadFailure && (Pos < CharCount() || !LoadingInBackground());
}

bool TVelaMemo::FinishLoadingUpToParagraph(int32_t Par) {
    // The store's last paragraph is complete while the load runs: the one being read stays with it.
    while (LoadingInBackground() && ParagraphCount() <= Par) LoadSteps(INT32_MAX, INT32_MAX, Par);
    return !fLoadFailure && (Par < ParagraphCount() || !LoadingInBackground());
}

void TVelaMemo::LoadChunk() {
    TBackgroundLoader& loader = *fLoader;
    if (fLockedCount > 0) {
        // Inside an update bracket the text waits; the chunk comes back soon after.
        loader.PostLater();
        return;
    }
    // What the window has to show is painted before more text is read: above all the first screen,
    // which would otherwise wait for a chunk (a window nobody paints gets its chunk a moment later).
    if (!loader.Yielded && HandleAllocated() && Showing() && tk::GetUpdateRect(Handle(), nullptr, false)) {
        loader.Yielded = true;
        loader.PostLater();
        return;
    }
    loader.Yielded = false;
    LoadSteps(kChunkMillis, INT32_MAX, INT32_MAX);
    if (LoadingInBackground()) fLoader->Post();
}

void TVelaMemo::LoadSteps(uint32_t Millis, int32_t UpTo, int32_t UpToPar) {
    TParagraphsList& pars = *fParagraphs;
    TLoadJob& job = *fLoader->Job;
    const int32_t from = pars.Count();
    const int32_t oldLastLine = pars.Par(from - 1)->StartLine;
    const uint32_t started = tk::GetTickCount();
    std::exception_ptr failure;
    bool done = false;
    fLoadingContent = true;
    try {
        do {
            done = job.Append->Step(job.Append->CharsRead() + kStepChars);
        } while (!done && tk::GetTickCount() - started < Millis && CharCount() <= UpTo &&
                 pars.Count() <= UpToPar);
    } catch (...) {
        failure = std::current_exception();
        done = true;
    }
    if (HasOption(vmoAutoLineBreak)) fLineBreak = static_cast<TVelaLineBreak>(job.Append->LineBreak());
    // The position in the stream, in bytes, as LoadFromStream reports it.
    const int64_t pos = job.Stream->Position();
    pars.fLoadPosition = static_cast<int32_t>(std::min<int64_t>(pos, INT32_MAX));
    if (OnProgress && tk::GetTickCount() - fLastProgress > fProgressInterval) {
        fLastProgress = tk::GetTickCount();
        OnProgress(this);
    }
    fLoadingContent = false;
    TakeAppended(from, oldLastLine);
    if (done) EndLoading(failure);
}

void TVelaMemo::TakeAppended(int32_t From, int32_t OldLastLine) {
    TParagraphsList& pars = *fParagraphs;
    const int32_t count = pars.Count();
    if (count <= From) return;
    // The new paragraphs wait for layout and parsing as a loaded text does.
    if (pars.fUpdateStopPar < pars.fUpdateStartPar)
        pars.fUpdateStartPar = From;
    else
        pars.fUpdateStartPar = std::min(pars.fUpdateStartPar, From);
    pars.fUpdateStopPar = count;
    if (OnParse) OnParse(this, pars.Par(From)->StartOffset, CharCount());
    if (!LiveDisplay() || fLockedCount > 0) return;
    if (fUpdateMode == umImmediate) FormatNow(From, count - 1, false, false);
    ++fLockedCount;
    SetVScrollParams();
    --fLockedCount;
    SetHScrollParams();
    // The end of the text moved: the old last line and what is below it show something new.
    InvalidateLines(OldLastLine, OldLastLine + fDisplayLines + 1, false);
}

void TVelaMemo::EndLoading(std::exception_ptr Failure) {
    if (fLoader && fLoader->Job) {
        fLoader->Unlisten();
        fLoader->Job.reset();
        ++fLoader->Generation;
    }
    ResumeLayout();
    fLoadFailure = Failure;
    if (OnProgress) OnProgress(this);
    if (OnLoadEnd) OnLoadEnd(this);
}

void TVelaMemo::LoadForMessage(const tk::TMessage& Msg) {
    if (Msg.Msg != tk::WM_KEYDOWN) return;
    const bool ctrl = tk::KeyDataToShiftState(Msg.LParam).Contains(tk::ssCtrl);
    if (ctrl && (Msg.WParam == tk::VK_END || Msg.WParam == 'A')) {
        // The end of the text, or all of it.
        FinishLoading();
        return;
    }
    // Keys near the end of what is loaded may go past it: a few screens more come first.
    const int32_t ahead = 3 * std::max(fDisplayLines, 1);
    const int32_t par = fcp->ParNumber();
    if (par + ahead >= ParagraphCount()) {
        while (LoadingInBackground() && par + ahead >= ParagraphCount()) LoadSteps(0, INT32_MAX, INT32_MAX);
    }
}

} // namespace vela
