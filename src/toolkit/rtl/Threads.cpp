/*
 * Provides a waitable event, the identity of the main thread, and a worker thread class. Start
 * launches Run, which calls Execute, then OnTerminate through Synchronize, and only then sets
 * fFinished, on which WaitFor and the destructor wait. A main thread that waits keeps calling
 * CheckSynchronize, since the worker may itself be blocked until the main thread serves it.
 */
#include "VelaMemo/toolkit/rtl/Threads.h"

#include "VelaMemo/toolkit/rtl/Application.h"

#include <chrono>
#include <system_error>

namespace tk {

// ---- TEvent ----

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> g(fLock);
        fSignaled = true;
    }
    if (fManualReset)
        fCond.notify_all();
    else
        fCond.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> g(fLock);
    fSignaled = false;
}

// A timeout of 0 only polls. The predicate covers a signal set before the wait as well as spurious
// wake-ups, and an auto-reset event is cleared under the same lock, so one signal releases one
// waiter.
TWaitResult TEvent::WaitFor(uint32_t timeout) {
    std::unique_lock<std::mutex> g(fLock);
    const auto ready = [this] { return fSignaled; };
    if (timeout == INFINITE)
        fCond.wait(g, ready);
    else if (!fCond.wait_for(g, std::chrono::milliseconds(timeout), ready))
        return wrTimeout;
    if (!fManualReset) fSignaled = false;
    return wrSignaled;
}

// ---- Main thread ----

namespace {

// A function-local static is ready even when another static initializer asks first; the first
// caller's thread is recorded until SetMainThread replaces it.
std::atomic<std::thread::id>& MainThreadId() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}

// Taken while the library is loaded, on the thread that loads it.
const bool gMainThreadTaken = (MainThreadId(), true);

} // namespace

bool IsMainThread() {
    return std::this_thread::get_id() == MainThreadId().load();
}

void SetMainThread(std::thread::id id) {
    MainThreadId() = id;
}

// ---- TThread ----

TThread::TThread() {
    (void)gMainThreadTaken;
}

TThread::~TThread() {
    if (fThread.joinable()) {
        if (std::this_thread::get_id() == fThread.get_id()) {
            fThread.detach(); // deleting itself (FreeOnTerminate)
        } else {
            Terminate();
            // Joining directly could deadlock on the main thread while the worker is blocked in
            // Synchronize.
            WaitUntilFinished();
            fThread.join();
        }
    }
}

// fLock is held throughout, so Run cannot pass its first wait before fThread and fThreadId are
// stored. If creation fails, fStarted stays false and Start may be called again.
void TThread::Start() {
    std::lock_guard<std::mutex> g(fLock);
    if (fStarted) throw EThread(u"Cannot call Start on a running or terminated thread");
    try {
        fThread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw EThread(u"Thread creation error: " + Utf8ToUnicode(e.what()));
    }
    fStarted = true;
    fThreadId = fThread.get_id();
    fLaunched = true;
    fCond.notify_all();
}

void TThread::Run() {
    {
        // Start must have stored the handle before the thread may delete itself.
        std::unique_lock<std::mutex> g(fLock);
        fCond.wait(g, [this] { return fLaunched; });
    }
    try {
        Execute();
    } catch (...) {
        // An exception leaving the thread function would end the whole process, so it is stored
        // instead.
        fFatalException = std::current_exception();
    }
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
        }
    }
    const bool freeSelf = fFreeOnTerminate;
    {
        std::lock_guard<std::mutex> g(fLock);
        fFinished = true;
    }
    fCond.notify_all();
    // Taking fTerminateLock once lets a Terminate call that already holds it finish before the
    // object is deleted.
    if (freeSelf) {
        { std::lock_guard<std::recursive_mutex> g(fTerminateLock); }
        delete this;
    }
}

// Only sets the flag and calls TerminatedSet; it does not stop Execute by force. The recursive
// lock lets TerminatedSet call Terminate again on the same thread.
void TThread::Terminate() {
    std::lock_guard<std::recursive_mutex> g(fTerminateLock);
    fTerminated = true;
    TerminatedSet();
}

int32_t TThread::WaitFor() {
    if (std::this_thread::get_id() == fThreadId) throw EThread(u"A thread cannot wait for itself");
    if (fFreeOnTerminate) throw EThread(u"Cannot call WaitFor on a FreeOnTerminate thread");
    // A thread that was never started would never set fFinished, so its return value is handed
    // back at once.
    if (!fStarted) return fReturnValue;
    WaitUntilFinished();
    if (fThread.joinable()) fThread.join();
    return fReturnValue;
}

void TThread::WaitUntilFinished() {
    if (IsMainThread()) {
        // Keep serving the calls the worker may be blocked in.
        std::unique_lock<std::mutex> g(fLock);
        while (!fFinished) {
            // The lock is released while calls are served, because Run needs it to set fFinished.
            // The 2 ms limit below brings the loop back to serve calls that arrive later.
            g.unlock();
            Application().CheckSynchronize();
            g.lock();
            fCond.wait_for(g, std::chrono::milliseconds(2), [this] { return fFinished.load(); });
        }
    } else {
        std::unique_lock<std::mutex> g(fLock);
        fCond.wait(g, [this] { return fFinished.load(); });
    }
}

void TThread::Synchronize(const std::function<void()>& fn) {
    Application().Synchronize(fn);
}

void TThread::Queue(std::function<void()> fn) {
    Application().Post(std::move(fn));
}

} // namespace tk
