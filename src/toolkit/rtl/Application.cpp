/*
 * Runs calls and messages from other threads on the main thread, together with periodic timers.
 * Producers put an Item into fQueue under fLock, then wake the main thread through fQueued and the
 * event loop host; ProcessMessages takes items out one at a time and Serve runs them with the lock
 * released. A thread that needs an answer waits on fServed until its Waiter is marked done by
 * Serve, RemoveTarget or the application's destructor. Timers have no lock of their own and belong
 * to the main thread; they get their turn after the queue in each round.
 */
#include "VelaMemo/toolkit/rtl/Application.h"

#include <algorithm>
#include <cstdio>

namespace tk {

using Clock = std::chrono::steady_clock;

namespace {

// Shorter intervals would keep the loop spinning.
constexpr uint32_t kMinTimerInterval = 10;

} // namespace

// From the monotonic clock's own origin (the boot of the machine), so that no recent time is near 0,
// which callers may keep for "never".
uint64_t GetTickCount64() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

uint32_t GetTickCount() {
    // The cast keeps the low 32 bits. Unsigned subtraction still gives the right span across a
    // wrap: 5 - 4294967290 is 11.
    return static_cast<uint32_t>(GetTickCount64());
}

namespace {

// False once the application object is gone (targets may outlive it at exit).
std::atomic<bool> gApplicationAlive{false};

} // namespace

TApplication& Application() {
    static TApplication app;
    // Set once, right after app is constructed. The flag has no destructor to run, so a target
    // destroyed after app can still read it.
    static const bool alive = (gApplicationAlive = true);
    (void)alive;
    return app;
}

IMessageTarget::~IMessageTarget() {
    if (gApplicationAlive) Application().RemoveTarget(this);
}

TApplication::~TApplication() {
    gApplicationAlive = false;
    // Release any thread still waiting on the queue.
    std::lock_guard<std::mutex> g(fLock);
    for (auto& item : fQueue)
        if (item.waiter) item.waiter->done = true;
    fQueue.clear();
    fServed.notify_all();
}

void TApplication::Terminate() {
    fTerminated = true;
    {
        // a HandleMessage between its check and its wait must see the flag
        std::lock_guard<std::mutex> g(fLock);
    }
    fQueued.notify_all();
    if (IEventLoopHost* host = fHost) host->WakeUp();
}

void TApplication::SetEventLoopHost(IEventLoopHost* host) {
    fHost = host;
}

void TApplication::Enqueue(Item item) {
    {
        std::lock_guard<std::mutex> g(fLock);
        fQueue.push_back(std::move(item));
    }
    fQueued.notify_all();
    // The host is read once into a local because another thread may change fHost between the test
    // and the call. Both wake-ups are needed: fQueued reaches a wait in HandleMessage, WakeUp
    // reaches a foreign loop.
    if (IEventLoopHost* host = fHost) host->WakeUp();
}

void TApplication::WaitFor(const std::shared_ptr<Waiter>& w) {
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> g(fLock);
        // fServed is shared by all waiting threads, so each tests its own done flag; an item
        // served before the wait began does not block at all.
        fServed.wait(g, [&] { return w->done; });
        error = std::move(w->error); // this thread holds the exception alone from here on
    }
    if (error) std::rethrow_exception(error);
}

void TApplication::PostMessage(IMessageTarget* target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!target) return;
    Item item;
    item.target = target;
    item.msg = TMessage{msg, wParam, lParam, 0};
    Enqueue(std::move(item));
}

void TApplication::Post(std::function<void()> fn) {
    if (!fn) return;
    Item item;
    item.fn = std::move(fn);
    Enqueue(std::move(item));
}

intptr_t TApplication::SendMessage(IMessageTarget* target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!target) return 0;
    // Queueing here would make the main thread wait for itself. The direct call overtakes messages
    // already queued, and the handler's exceptions reach the caller.
    if (IsMainThread()) {
        TMessage m{msg, wParam, lParam, 0};
        target->Dispatch(m);
        return m.Result;
    }
    auto waiter = std::make_shared<Waiter>();
    // Shared by this function and the queued call; it stays 0 when the item is dropped before it
    // is served or the handler throws.
    auto result = std::make_shared<intptr_t>(0);
    Item item;
    // Served as a call so the result outlives the queue entry.
    item.fn = [target, msg, wParam, lParam, result] {
        TMessage m{msg, wParam, lParam, 0};
        target->Dispatch(m);
        *result = m.Result;
    };
    item.target = target; // only for RemoveTarget
    item.waiter = waiter;
    Enqueue(std::move(item));
    WaitFor(waiter); // a handler's exception stays on the main thread, which reports it
    return *result;
}

void TApplication::Synchronize(const std::function<void()>& fn) {
    if (!fn) return;
    if (IsMainThread()) {
        fn();
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    Item item;
    item.fn = fn;
    item.waiter = waiter;
    Enqueue(std::move(item));
    WaitFor(waiter);
}

void TApplication::RemoveTarget(IMessageTarget* target) {
    {
        std::lock_guard<std::mutex> g(fLock);
        for (auto it = fQueue.begin(); it != fQueue.end();) {
            // Matches posted and sent messages alike; items from Post and Synchronize have a null
            // target and stay queued.
            if (it->target == target) {
                if (it->waiter) it->waiter->done = true;
                it = fQueue.erase(it);
            } else {
                ++it;
            }
        }
    }
    fServed.notify_all();
    if (IsMainThread()) KillTimers(target);
}

void TApplication::HandleException(TObject* sender, std::exception_ptr e) {
    try {
        // Rethrowing is the way to get back at the type inside an exception_ptr. Something not
        // derived from std::exception is reported as a generic Exception, so OnException has an
        // object to read.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        if (OnException) {
            OnException(sender, ex);
        } else {
            std::fprintf(stderr, "%s\n", ex.what());
        }
    } catch (...) {
        const Exception unknown(u"Unknown exception");
        if (OnException)
            OnException(sender, unknown);
        else
            std::fprintf(stderr, "%s\n", unknown.what());
    }
}

void TApplication::Serve(Item& item) {
    try {
        // fn is tested first because a sent message has both fn and target, and only its fn stores
        // the result.
        if (item.fn) {
            item.fn();
        } else if (item.target) {
            item.target->Dispatch(item.msg);
        }
    } catch (...) {
        // A waiter without a target marks a Synchronize call. A sent message has both, so its
        // exception is reported here instead.
        if (item.waiter && !item.target) {
            std::lock_guard<std::mutex> g(fLock);
            item.waiter->error = std::current_exception(); // Synchronize raises it in its caller
        } else {
            HandleException(this, std::current_exception());
        }
    }
    // Reached after an exception too, or the waiting thread would block for good. The error is
    // stored before done is set, so the waiter finds it once it wakes.
    if (item.waiter) {
        {
            std::lock_guard<std::mutex> g(fLock);
            item.waiter->done = true;
        }
        fServed.notify_all();
    }
}

bool TApplication::CheckSynchronize() {
    if (!IsMainThread()) return false;
    bool any = false;
    for (;;) {
        Item item;
        {
            std::lock_guard<std::mutex> g(fLock);
            // Takes waited-for items from anywhere in the queue: with a post, a Synchronize call
            // and another post queued, it runs the middle one and leaves the posts in order. The
            // search starts afresh each time because serving may change the queue.
            const auto it =
                std::find_if(fQueue.begin(), fQueue.end(), [](const Item& i) { return i.waiter; });
            if (it == fQueue.end()) break;
            item = std::move(*it);
            fQueue.erase(it);
        }
        Serve(item);
        any = true;
    }
    return any;
}

void TApplication::ProcessMessages() {
    if (!IsMainThread()) throw EInvalidOperation(u"ProcessMessages called outside the main thread");
    // Only what was queued before the call: a handler that posts again waits for the next round.
    size_t n;
    {
        std::lock_guard<std::mutex> g(fLock);
        n = fQueue.size();
    }
    for (; n > 0; --n) {
        Item item;
        {
            std::lock_guard<std::mutex> g(fLock);
            // A handler may have shortened the queue through RemoveTarget or a nested call, so
            // fewer than n items can be left.
            if (fQueue.empty()) break;
            item = std::move(fQueue.front());
            fQueue.pop_front();
        }
        Serve(item);
    }
    FireTimers();
}

bool TApplication::HasPendingWork() {
    {
        std::lock_guard<std::mutex> g(fLock);
        if (!fQueue.empty()) return true;
    }
    return NextTimerDue() == 0;
}

void TApplication::HandleMessage() {
    {
        std::unique_lock<std::mutex> g(fLock);
        // A wait of 0 means an item is queued or a timer is due, and skips the waiting altogether.
        const uint32_t wait = fQueue.empty() ? NextTimerDue() : 0;
        const auto ready = [this] { return !fQueue.empty() || fTerminated; };
        if (wait == INFINITE)
            fQueued.wait(g, ready);
        else if (wait > 0)
            fQueued.wait_for(g, std::chrono::milliseconds(wait), ready);
    }
    ProcessMessages();
}

void TApplication::Run() {
    if (IEventLoopHost* host = fHost; host && host->Run()) return;
    while (!fTerminated) HandleMessage();
}

// ---- Timers ----

void TApplication::SetTimer(const void* owner, uintptr_t id, uint32_t ms, std::function<void()> callback) {
    ms = std::max<uint32_t>(ms, kMinTimerInterval);
    const auto due = Clock::now() + std::chrono::milliseconds(ms);
    auto cb = std::make_shared<std::function<void()>>(std::move(callback));
    const auto it = std::find_if(fTimers.begin(), fTimers.end(),
                                 [&](const Timer& t) { return t.owner == owner && t.id == id; });
    if (it != fTimers.end()) {
        // Updating in place keeps (owner, id) unique, which KillTimer relies on when it erases a
        // single entry.
        it->interval = ms;
        it->due = due;
        it->callback = std::move(cb);
    } else {
        fTimers.push_back(Timer{owner, id, ms, due, std::move(cb)});
    }
    if (IEventLoopHost* host = fHost) host->TimersChanged();
}

bool TApplication::KillTimer(const void* owner, uintptr_t id) {
    const auto it = std::find_if(fTimers.begin(), fTimers.end(),
                                 [&](const Timer& t) { return t.owner == owner && t.id == id; });
    if (it == fTimers.end()) return false;
    fTimers.erase(it);
    if (IEventLoopHost* host = fHost) host->TimersChanged();
    return true;
}

void TApplication::KillTimers(const void* owner) {
    const auto n = std::erase_if(fTimers, [&](const Timer& t) { return t.owner == owner; });
    if (IEventLoopHost* host = fHost; n && host) host->TimersChanged();
}

uint32_t TApplication::NextTimerDue() {
    if (fTimers.empty()) return INFINITE;
    const auto next = std::min_element(fTimers.begin(), fTimers.end(), [](const Timer& a, const Timer& b) {
                          return a.due < b.due;
                      })->due;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    // Capped one below INFINITE, so a timer very far off is not taken for having no timers.
    return left <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(left, INFINITE - 1));
}

void TApplication::FireTimers() {
    const auto now = Clock::now();
    // Keys are collected instead of iterators, since a callback that sets or kills timers may move
    // the entries of fTimers.
    std::vector<std::pair<const void*, uintptr_t>> due;
    for (const auto& t : fTimers)
        if (t.due <= now) due.emplace_back(t.owner, t.id);
    for (const auto& entry : due) {
        // a callback may have killed or reset this timer (or others) meanwhile
        const auto it = std::find_if(fTimers.begin(), fTimers.end(), [&](const Timer& t) {
            return t.owner == entry.first && t.id == entry.second;
        });
        if (it == fTimers.end() || it->due > now) continue;
        // Counted from now, not from the old due time, so missed periods are not made up: a 100 ms
        // timer served 250 ms late runs once and is next due 100 ms from now. It is set before the
        // callback runs, so a nested ProcessMessages does not fire it again at once and a restart
        // made by the callback stands.
        it->due = now + std::chrono::milliseconds(it->interval);
        const auto callback = it->callback; // kept alive while it runs
        try {
            if (*callback) (*callback)();
        } catch (...) {
            HandleException(this, std::current_exception());
        }
    }
    if (IEventLoopHost* host = fHost; !due.empty() && host) host->TimersChanged();
}

} // namespace tk
