// Worker threads and events.
#pragma once

#include "VelaMemo/toolkit/rtl/Persistent.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tk {

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// An event a thread can wait on. An auto-reset event lets one waiter through per SetEvent and resets
// itself; a manual-reset one stays signalled until ResetEvent.
class TEvent : public TObject {
public:
    explicit TEvent(bool manualReset = true, bool initialState = false)
        : fManualReset(manualReset), fSignaled(initialState) {}
    void SetEvent();
    void ResetEvent();
    // Timeout in milliseconds (INFINITE: no limit).
    TWaitResult WaitFor(uint32_t timeout = INFINITE);

private:
    std::mutex fLock;
    // Held by Terminate; a thread that frees itself takes it first, so it never frees itself under
    // a Terminate that is still waking it.
    std::recursive_mutex fTerminateLock;
    std::condition_variable fCond;
    const bool fManualReset;
    bool fSignaled;
};

// The thread that runs the user interface: the one that loaded the library, unless a host says
// otherwise.
bool IsMainThread();
void SetMainThread(std::thread::id id);

// A worker thread running Execute. A thread is created idle and runs after Start().
// A subclass whose Execute uses its own members stops the thread in its own destructor
// (Terminate(); WaitFor();): by the time this destructor runs the subclass part is gone.
class TThread : public TObject {
public:
    TThread();
    // Terminates the thread and waits for it when it still runs.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    // Sets Terminated (Execute is expected to check it) and calls TerminatedSet.
    void Terminate();
    bool Terminated() const { return fTerminated; }
    bool Started() const { return fStarted; }
    bool Finished() const { return fFinished; }
    // Blocks until Execute returned and gives ReturnValue. Called on the main thread it keeps serving
    // Synchronize calls and sent messages, so a worker blocked in one can finish. Raises EThread when
    // called by the thread itself or for a FreeOnTerminate thread.
    int32_t WaitFor();
    // The thread deletes itself once Execute and OnTerminate are done.
    bool FreeOnTerminate() const { return fFreeOnTerminate; }
    void SetFreeOnTerminate(bool v) { fFreeOnTerminate = v; }
    int32_t ReturnValue() const { return fReturnValue; }
    // The exception that escaped Execute, if any.
    std::exception_ptr FatalException() const { return fFatalException; }
    std::thread::id ThreadID() const { return fThreadId; }

    // Runs fn on the main thread and blocks until it ran (directly when called on the main thread);
    // an exception from fn is raised again in the caller.
    static void Synchronize(const std::function<void()>& fn);
    // Runs fn on the main thread later, without waiting.
    static void Queue(std::function<void()> fn);

    // Runs on the main thread after Execute returned.
    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;
    // Called by Terminate, on the thread that called it: wake Execute from its waits here.
    virtual void TerminatedSet() {}
    void SetReturnValue(int32_t v) { fReturnValue = v; }

private:
    void Run();
    void WaitUntilFinished();

    std::thread fThread;
    std::thread::id fThreadId;
    std::mutex fLock;
    // Held by Terminate; a thread that frees itself takes it first, so it never frees itself under
    // a Terminate that is still waking it.
    std::recursive_mutex fTerminateLock;
    std::condition_variable fCond;
    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fFinished{false};
    std::atomic<bool> fStarted{false};
    // Read by the thread itself when it ends, written by its owner.
    std::atomic<bool> fFreeOnTerminate{false};
    bool fLaunched = false; // Start assigned fThread; guarded by fLock
    int32_t fReturnValue = 0;
    std::exception_ptr fFatalException;
};

} // namespace tk
