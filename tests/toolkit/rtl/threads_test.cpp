/*
 * Exercises worker threads, events and the application's queue, with the test body acting as the
 * main thread. Workers hand calls and messages to the queue, and these run when the test calls
 * ProcessMessages, HandleMessage or a thread's WaitFor. The Application() object is shared by the
 * tests, so a test that installs a handler, host or timer must take it away again before its
 * locals go. Loops that poll for a result give up after five seconds, so a broken wake-up fails
 * instead of hanging there.
 */
#include "VelaMemo/toolkit/rtl/Application.h"
#include "VelaMemo/toolkit/rtl/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace tk;

namespace {

// Runs a callable as its Execute.
class TLambdaThread : public TThread {
public:
    explicit TLambdaThread(std::function<void(TLambdaThread&)> body) : fBody(std::move(body)) {}
    ~TLambdaThread() override {
        // Stopping and waiting must happen here and not in the base destructor: by then fBody is
        // gone, and the TerminatedSet override is no longer reached. A thread that frees itself
        // skips the wait, as it would be waiting for its own end.
        Terminate();
        if (!FreeOnTerminate()) WaitFor();
        if (destroyed) *destroyed = true;
    }
    using TThread::Terminated;
    std::function<void()> onTerminatedSet;
    std::atomic<bool>* destroyed = nullptr;

protected:
    void Execute() override { fBody(*this); }
    void TerminatedSet() override {
        if (onTerminatedSet) onTerminatedSet();
    }

private:
    std::function<void(TLambdaThread&)> fBody;
};

// Waits (bounded) until the queue has something, so a test can look at a worker that is blocked.
void WaitForQueuedWork() {
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: a start of
    // 0xFFFFFFF0 and a current value of 0x10 give 32 ms.
    const uint32_t start = GetTickCount();
    while (!Application().HasPendingWork() && GetTickCount() - start < 5000) std::this_thread::yield();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(Application().HasPendingWork());
}

struct TRecorder : IMessageTarget {
    std::string log;
    void Dispatch(TMessage& m) override {
        log += std::to_string(m.Msg) + ":" + std::to_string(m.WParam) + " ";
        // The result is set and the message logged before the throw, so message 99 still shows up
        // in the log.
        m.Result = static_cast<intptr_t>(m.WParam * 2);
        if (m.Msg == 99) throw Exception(u"handler failed");
    }
};

} // namespace

TEST(Threads, SynchronizeBlocksTheWorkerUntilTheMainThreadServesIt) {
    std::atomic<bool> after{false};
    std::thread::id ranOn;
    TLambdaThread t([&](TLambdaThread&) {
        TThread::Synchronize([&] { ranOn = std::this_thread::get_id(); });
        after = true;
    });
    t.Start();
    WaitForQueuedWork();
    // Sound without a delay: the worker cannot pass Synchronize until this thread serves the
    // queue, which happens on the next line.
    EXPECT_FALSE(after);
    Application().ProcessMessages();
    t.WaitFor();
    EXPECT_TRUE(after);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Threads, WaitForOnTheMainThreadServesSynchronizeAndSentMessages) {
    TRecorder target;
    std::atomic<intptr_t> result{0};
    std::string error;
    TLambdaThread t([&](TLambdaThread&) {
        // Three blocking calls in a row, each needing the main thread, which is inside WaitFor all
        // the while. The sent message 0x0401 is logged as 1025, and its 21 comes back doubled as
        // 42.
        TThread::Synchronize([] {});
        result = Application().SendMessage(&target, 0x0401, 21);
        try {
            TThread::Synchronize([] { throw EConvertError(u"bad"); });
        } catch (const EConvertError& e) {
            error = UnicodeToUtf8(e.Message()); // raised again in the worker
        }
    });
    t.Start();
    t.WaitFor(); // would deadlock if it did not serve the queue
    EXPECT_EQ(result, 42);
    EXPECT_EQ(target.log, "1025:21 ");
    EXPECT_EQ(error, "bad");
}

TEST(Threads, EventsAutoAndManualReset) {
    // The first argument chooses manual reset, the second the state at the start.
    TEvent autoReset(false, false);
    EXPECT_EQ(autoReset.WaitFor(0), wrTimeout);
    autoReset.SetEvent();
    EXPECT_EQ(autoReset.WaitFor(0), wrSignaled);
    EXPECT_EQ(autoReset.WaitFor(1), wrTimeout); // let one waiter through, then reset

    TEvent manual(true, true);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);

    // a worker waiting without time-out is woken by Terminate through TerminatedSet
    TEvent wake(false, false);
    TLambdaThread t([&](TLambdaThread& self) {
        // Terminated must already be true when TerminatedSet signals the event. Otherwise the loop
        // would use up the one signal and wait for ever. A signal that comes before the worker
        // waits is not lost, since the event stays set until a wait takes it.
        while (wake.WaitFor(INFINITE) == wrSignaled && !self.Terminated()) {
        }
    });
    t.onTerminatedSet = [&] { wake.SetEvent(); };
    t.Start();
    t.Terminate();
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
}

TEST(Threads, FreeOnTerminateThreadDeletesItselfAfterOnTerminate) {
    std::atomic<bool> executed{false}, terminated{false}, destroyed{false};
    auto* t = new TLambdaThread([&](TLambdaThread&) { executed = true; });
    t->destroyed = &destroyed;
    t->SetFreeOnTerminate(true);
    t->OnTerminate = [&](TObject*) { terminated = true; }; // runs on the main thread
    // From here on the thread owns itself, so the test watches its own flags and does not touch t
    // again. The first loop has to handle messages because OnTerminate runs on the main thread;
    // the second merely yields, as the deletion needs no message.
    t->Start();
    const uint32_t start = GetTickCount();
    while (!terminated && GetTickCount() - start < 5000) Application().HandleMessage();
    while (!destroyed && GetTickCount() - start < 5000) std::this_thread::yield();
    EXPECT_TRUE(executed);
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(destroyed);

    TLambdaThread once([](TLambdaThread&) {});
    once.Start();
    // A thread object can be started once, even after its body has returned.
    EXPECT_THROW(once.Start(), EThread);
}

// The worker sees Terminated as soon as it is set, but may not free itself before the Terminate that
// wakes it has returned.
TEST(Threads, FreeOnTerminateThreadOutlivesTheTerminateThatEndsIt) {
    std::atomic<bool> destroyed{false}, freedDuringTerminate{false};
    auto* t = new TLambdaThread([](TLambdaThread& self) {
        while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t->destroyed = &destroyed;
    std::atomic<int> calls{0};
    t->onTerminatedSet = [&] {
        if (calls++ > 0) return; // the destructor's own Terminate
        // Holds Terminate open for 30 ms while the worker polls every millisecond, ample time for
        // it to see the flag and free itself too early if nothing held it back.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (destroyed) freedDuringTerminate = true;
    };
    t->SetFreeOnTerminate(true);
    t->Start();
    t->Terminate();
    EXPECT_FALSE(freedDuringTerminate);
    // Waiting for the end is also needed because the callback and the destructor still use this
    // test's locals.
    const uint32_t start = GetTickCount();
    while (!destroyed && GetTickCount() - start < 5000) std::this_thread::yield();
    EXPECT_TRUE(destroyed);
}

TEST(Application, PostedMessagesRunInOrderAndExceptionsReachOnException) {
    TRecorder a, b;
    std::string errors;
    Application().OnException = [&](TObject*, const std::exception& e) { errors += e.what(); };
    Application().PostMessage(&a, 1, 1);
    Application().PostMessage(&b, 2, 2);
    Application().PostMessage(&a, 99, 3);
    Application().Post([&] { a.log += "call "; });
    Application().PostMessage(&b, 4, 4);
    Application().RemoveTarget(&b);                     // going away: its messages are dropped
    // A message sent from the main thread skips the queue, so 7:5 is logged before the posted 1:1.
    EXPECT_EQ(Application().SendMessage(&a, 7, 5), 10); // on the main thread: at once
    std::string handled;
    TMessageHandler callable([&](TMessage& m) { handled += std::to_string(m.Msg); });
    Application().PostMessage(&callable, 8);
    {
        // The handler is destroyed before the queue is served, which must drop its message just as
        // RemoveTarget does for b.
        TMessageHandler gone([&](TMessage&) { handled += "never"; });
        Application().PostMessage(&gone, 9);
    }
    Application().ProcessMessages();
    EXPECT_EQ(handled, "8");
    // The handler refers to the local errors, so it may not stay installed after this test.
    Application().OnException = nullptr;
    // The exception thrown for message 99 goes to OnException and does not stop the queue: the
    // posted call after it still runs.
    EXPECT_EQ(a.log, "7:5 1:1 99:3 call ");
    EXPECT_EQ(b.log, "");
    EXPECT_EQ(errors, "handler failed");
}

TEST(Application, TimersFireWhenDueUntilKilled) {
    int fired = 0;
    Application().SetTimer(&fired, 1, 10, [&] {
        // The timer removes itself from inside its own callback on the second firing.
        if (++fired == 2) Application().KillTimer(&fired, 1);
    });
    EXPECT_LE(Application().NextTimerDue(), 10u);
    Application().ProcessMessages();
    EXPECT_EQ(fired, 0); // not due yet
    const uint32_t start = GetTickCount();
    while (fired < 2 && GetTickCount() - start < 5000) Application().HandleMessage();
    EXPECT_EQ(fired, 2);
    // Two periods of 10 ms are about 20 ms; the lower bound of 15 leaves room for the time passed
    // before start was read and for a coarse tick counter.
    EXPECT_GE(GetTickCount() - start, 15u);
    EXPECT_EQ(Application().NextTimerDue(), INFINITE);
    EXPECT_FALSE(Application().KillTimer(&fired, 1));
}

TEST(Application, SendMessageFromAWorkerWaitsForTheMainThread) {
    TRecorder target;
    std::atomic<intptr_t> result{-1};
    TLambdaThread t([&](TLambdaThread&) { result = Application().SendMessage(&target, 5, 8); });
    t.Start();
    WaitForQueuedWork();
    EXPECT_EQ(result, -1);
    Application().ProcessMessages();
    t.WaitFor();
    EXPECT_EQ(result, 16);
}

TEST(Application, AHostIsWokenForQueuedWorkAndTimerChanges) {
    struct THost : IEventLoopHost {
        std::atomic<int> wakes{0}, timerChanges{0};
        void WakeUp() override { ++wakes; }
        void TimersChanged() override { ++timerChanges; }
    } host;
    Application().SetEventLoopHost(&host);
    // Queue does not wait for the main thread, so the worker can end whether or not its call has
    // run.
    TLambdaThread t([](TLambdaThread&) { TThread::Queue([] {}); });
    t.Start();
    t.WaitFor();
    Application().SetTimer(1, 50, [] {});
    Application().KillTimer(1);
    Application().ProcessMessages();
    // The host lives on the stack and must be detached before it goes.
    Application().SetEventLoopHost(nullptr);
    EXPECT_EQ(host.wakes, 1);
    // One change for setting the timer and one for killing it.
    EXPECT_EQ(host.timerChanges, 2);
}
