// The application object: the main thread's queue of synchronized calls, posted and sent messages
// and timers, and the event loop that serves it.
#pragma once

#include "VelaMemo/toolkit/rtl/Persistent.h"
#include "VelaMemo/toolkit/rtl/Threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tk {

// A message as a window procedure sees it; the numbers are defined by the controls.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// Anything that can receive messages. A target that goes away takes its queued messages and its
// timers (those keyed by its address) with it, so none reaches it afterwards.
class IMessageTarget {
public:
    IMessageTarget() = default;
    IMessageTarget(const IMessageTarget&) = default;
    IMessageTarget& operator=(const IMessageTarget&) = default;
    virtual ~IMessageTarget();
    virtual void Dispatch(TMessage& message) = 0;
};

// A message target over a plain callable.
class TMessageHandler : public IMessageTarget {
public:
    explicit TMessageHandler(std::function<void(TMessage&)> fn) : fFn(std::move(fn)) {}
    void Dispatch(TMessage& message) override {
        if (fFn) fFn(message);
    }

private:
    std::function<void(TMessage&)> fFn;
};

// A foreign event loop (the Qt one) that serves the queue: it calls ProcessMessages when woken and
// when NextTimerDue has passed.
class IEventLoopHost {
public:
    virtual ~IEventLoopHost() = default;
    // Work was queued or the application was terminated; called from any thread.
    virtual void WakeUp() = 0;
    // A timer was set or killed; NextTimerDue tells when ProcessMessages is due. Main thread only.
    virtual void TimersChanged() {}
    // Runs the host's loop until the application is terminated; false: the host has no loop of its
    // own and TApplication runs its own.
    virtual bool Run() { return false; }
};

// Milliseconds from a fixed point, monotonic; GetTickCount wraps after 49.7 days.
uint32_t GetTickCount();
uint64_t GetTickCount64();

class TApplication : public TObject {
public:
    TApplication() = default;
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const UnicodeString& Title() const { return fTitle; }
    void SetTitle(const UnicodeString& t) { fTitle = t; }
    bool Terminated() const { return fTerminated; }
    // Ends Run; callable from any thread.
    void Terminate();

    // Queues msg for target and returns at once; callable from any thread.
    void PostMessage(IMessageTarget* target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    void Post(std::function<void()> fn);
    // Dispatches msg to target and returns its Result: at once on the main thread, otherwise queued
    // and blocking the caller until the main thread served it (0 when the target went first).
    intptr_t SendMessage(IMessageTarget* target, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Runs fn on the main thread and waits, raising its exception in the caller.
    void Synchronize(const std::function<void()>& fn);
    // Drops what is queued for a target about to go (senders waiting on it get 0) and its timers.
    void RemoveTarget(IMessageTarget* target);

    // A periodic timer keyed by (owner, id): every `ms` milliseconds (10 at least) ProcessMessages
    // runs callback.
    // Setting an existing key restarts it with the new interval and callback.
    void SetTimer(const void* owner, uintptr_t id, uint32_t ms, std::function<void()> callback);
    void SetTimer(uintptr_t id, uint32_t ms, std::function<void()> callback) {
        SetTimer(nullptr, id, ms, std::move(callback));
    }
    // True when such a timer existed.
    bool KillTimer(const void* owner, uintptr_t id);
    bool KillTimer(uintptr_t id) { return KillTimer(nullptr, id); }
    void KillTimers(const void* owner);
    // Milliseconds until the next timer is due (0: overdue), INFINITE without timers.
    uint32_t NextTimerDue();

    // Main thread only: serves what was queued before the call, in order, then the timers that are
    // due. Exceptions escaping a handler go to HandleException.
    void ProcessMessages();
    // Serves only Synchronize calls and sent messages (what other threads wait for).
    bool CheckSynchronize();
    // Waits until there is work (or a timer is due, or Terminate) and serves it.
    void HandleMessage();
    // Serves the queue until Terminate (through the host's loop when it has one).
    void Run();
    bool HasPendingWork();

    // Where exceptions escaping message handlers, posted calls and timers go.
    std::function<void(TObject* sender, const std::exception& e)> OnException;
    void HandleException(TObject* sender, std::exception_ptr e);

    void SetEventLoopHost(IEventLoopHost* host);
    IEventLoopHost* EventLoopHost() const { return fHost; }

private:
    struct Waiter {
        bool done = false;
        std::exception_ptr error;
    };
    struct Item {
        std::function<void()> fn;         // a synchronized or posted call
        IMessageTarget* target = nullptr; // or a message
        TMessage msg;
        std::shared_ptr<Waiter> waiter; // set when a thread waits for it
    };
    struct Timer {
        const void* owner;
        uintptr_t id;
        uint32_t interval;
        std::chrono::steady_clock::time_point due;
        std::shared_ptr<std::function<void()>> callback;
    };
    void Enqueue(Item item);
    void WaitFor(const std::shared_ptr<Waiter>& w);
    void Serve(Item& item);
    void FireTimers();

    UnicodeString fTitle;
    std::atomic<bool> fTerminated{false};
    std::mutex fLock;
    std::condition_variable fQueued; // main thread: work arrived
    std::condition_variable fServed; // other threads: a waited-for item is done
    std::deque<Item> fQueue;
    std::vector<Timer> fTimers; // main thread only
    std::atomic<IEventLoopHost*> fHost{nullptr};
};

// The one application object.
TApplication& Application();

} // namespace tk
