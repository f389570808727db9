#include "core/CompareTimer.h"

#include "core/StoppableThread.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <thread>
#include <unordered_set>
#include <vector>

int64_t TSystemTimerClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t TSystemTimerClock::NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSystemTimerClock::Sleep(int64_t ms) {
    std::unique_lock lock(FLock);
    FWakeUp.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FWoken; });
    FWoken = false;
}

void TSystemTimerClock::SleepUntil(int64_t atMs) {
    const std::chrono::steady_clock::time_point at{std::chrono::milliseconds(atMs)};
    std::unique_lock lock(FLock);
    FWakeUp.wait_until(lock, at, [this] { return FWoken; });
    FWoken = false;
}

void TSystemTimerClock::SleepUntilWoken() {
    std::unique_lock lock(FLock);
    FWakeUp.wait(lock, [this] { return FWoken; });
    FWoken = false;
}

void TSystemTimerClock::Wake() {
    {
        std::lock_guard lock(FLock);
        FWoken = true;
    }
    FWakeUp.notify_all();
}

// The one thread that serves every sampling timer on a clock, however many charts there are: a
// queue of the times the timers want their next look, earliest first. It sleeps until the
// earliest and makes the looks that are due one after another. It is made with the first timer
// of its clock and stopped and joined when the last one goes.
class TSamplingThread final : public TStoppableThread {
public:
    // The thread of the clock (nullptr: the system's clock), made when the first timer asks.
    static std::shared_ptr<TSamplingThread> Of(TTimerClock* clock);

    TSamplingThread(TTimerClock* key, std::unique_ptr<TTimerClock> ownClock, TTimerClock& clock)
        : FKey(key), FOwnClock(std::move(ownClock)), FClock(&clock) {}
    ~TSamplingThread() override;

    TTimerClock& Clock() { return *FClock; }
    void Add(TCompareTimer& timer);
    // Once this returns, the thread neither looks at the timer nor calls it again.
    void Remove(TCompareTimer& timer);
    // Looks at the timer at once: it was switched on or off or given another period.
    void LookNow(TCompareTimer& timer);
    // Why the thread could not be started; empty while it runs.
    std::string Failure() const;

protected:
    void Execute() override;
    void WakeUp() override { FClock->Wake(); }

private:
    struct TEntry {
        int64_t At = 0;
        // Which entry this is; a timer's FQueued names its only valid one.
        uint64_t Order = 0;
        TCompareTimer* Timer = nullptr;
    };
    // Heap order: the earliest on top, among equal times the one queued first.
    static bool later(const TEntry& a, const TEntry& b) {
        return a.At != b.At ? a.At > b.At : a.Order > b.Order;
    }

    // These run under FLock.
    bool ensureStarted();
    bool valid(const TEntry& entry) const;
    void queue(TCompareTimer& timer, int64_t at);
    void dropStale();
    // The timer whose look is due, marked as being looked at; nullptr and when to wake when
    // none is (kNever: only a switch or a stop request wakes the thread).
    TCompareTimer* takeDue(int64_t& wakeAt);

    TTimerClock* FKey;
    std::unique_ptr<TTimerClock> FOwnClock;
    TTimerClock* FClock;

    mutable std::mutex FLock;
    std::condition_variable FLookDone;
    std::vector<TEntry> FQueue;
    std::unordered_set<const TCompareTimer*> FTimers;
    TCompareTimer* FLooking = nullptr;
    uint64_t FOrder = 0;
    std::thread::id FThreadId;
};

namespace {

// Queued for a look before any due time.
constexpr int64_t kAtOnce = std::numeric_limits<int64_t>::min();
// The wake-up time while no timer wants a look.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// The sampling thread of each clock, while it has timers.
struct TRegistry {
    std::mutex Lock;
    std::map<TTimerClock*, std::weak_ptr<TSamplingThread>> Threads;
};

TRegistry& registry() {
    static TRegistry threads;
    return threads;
}

} // namespace

std::shared_ptr<TSamplingThread> TSamplingThread::Of(TTimerClock* clock) {
    TRegistry& known = registry();
    std::lock_guard lock(known.Lock);
    std::weak_ptr<TSamplingThread>& slot = known.Threads[clock];
    if (std::shared_ptr<TSamplingThread> running = slot.lock())
        return running;
    std::shared_ptr<TSamplingThread> made;
    if (clock) {
        made = std::make_shared<TSamplingThread>(clock, nullptr, *clock);
    } else {
        auto system = std::make_unique<TSystemTimerClock>();
        TTimerClock& waits = *system;
        made = std::make_shared<TSamplingThread>(nullptr, std::move(system), waits);
    }
    slot = made;
    return made;
}

TSamplingThread::~TSamplingThread() {
    StopAndJoin();
    TRegistry& known = registry();
    std::lock_guard lock(known.Lock);
    // A thread made for the clock meanwhile keeps its place.
    if (const auto slot = known.Threads.find(FKey); slot != known.Threads.end() && slot->second.expired())
        known.Threads.erase(slot);
}

bool TSamplingThread::ensureStarted() {
    return Started() || (!StopRequested() && Start());
}

std::string TSamplingThread::Failure() const {
    std::lock_guard lock(FLock);
    return Started() ? std::string() : StartError();
}

void TSamplingThread::Add(TCompareTimer& timer) {
    std::lock_guard lock(FLock);
    FTimers.insert(&timer);
    ensureStarted();
}

void TSamplingThread::Remove(TCompareTimer& timer) {
    std::unique_lock lock(FLock);
    FTimers.erase(&timer);
    timer.FQueued = 0;
    // A timer removed from within its own call has no other call to wait for.
    if (std::this_thread::get_id() == FThreadId)
        return;
    FLookDone.wait(lock, [&] { return FLooking != &timer; });
}

void TSamplingThread::LookNow(TCompareTimer& timer) {
    {
        std::lock_guard lock(FLock);
        if (!FTimers.contains(&timer))
            return;
        // A thread the system refused before is asked for again with each switch.
        ensureStarted();
        queue(timer, kAtOnce);
    }
    FClock->Wake();
}

bool TSamplingThread::valid(const TEntry& entry) const {
    return FTimers.contains(entry.Timer) && entry.Timer->FQueued == entry.Order;
}

void TSamplingThread::queue(TCompareTimer& timer, int64_t at) {
    // Entries replaced by a newer one of their timer wait in the queue until their time comes;
    // many switches in a row must not let them pile up.
    if (FQueue.size() > 2 * FTimers.size() + 64)
        dropStale();
    timer.FQueued = ++FOrder;
    FQueue.push_back({at, FOrder, &timer});
    std::push_heap(FQueue.begin(), FQueue.end(), later);
}

void TSamplingThread::dropStale() {
    std::erase_if(FQueue, [this](const TEntry& entry) { return !valid(entry); });
    std::make_heap(FQueue.begin(), FQueue.end(), later);
}

TCompareTimer* TSamplingThread::takeDue(int64_t& wakeAt) {
    std::lock_guard lock(FLock);
    const int64_t now = FClock->NowMs();
    while (!FQueue.empty()) {
        const TEntry top = FQueue.front();
        if (valid(top) && top.At > now) {
            wakeAt = top.At;
            return nullptr;
        }
        std::pop_heap(FQueue.begin(), FQueue.end(), later);
        FQueue.pop_back();
        if (!valid(top))
            continue;
        top.Timer->FQueued = 0;
        FLooking = top.Timer;
        return top.Timer;
    }
    wakeAt = kNever;
    return nullptr;
}

void TSamplingThread::Execute() {
    pthread_setname_np(pthread_self(), "signalo-sampler");
    // Every chart's calls wait on this thread's wake-ups: the system must not defer them to
    // gather wake-ups (its default slack is 50 microseconds).
    prctl(PR_SET_TIMERSLACK, 1UL);
    {
        std::lock_guard lock(FLock);
        FThreadId = std::this_thread::get_id();
    }
    while (!StopRequested()) {
        int64_t wakeAt = 0;
        TCompareTimer* timer = takeDue(wakeAt);
        if (!timer) {
            // Every switch and the stop request wake the clock, and a wake-up given before the
            // sleep ends it at once, so nothing is missed between the look and the sleep.
            if (wakeAt == kNever)
                FClock->SleepUntilWoken();
            else
                FClock->SleepUntil(wakeAt);
            continue;
        }
        int64_t nextLook = 0;
        const bool again = timer->look(nextLook);
        std::lock_guard lock(FLock);
        FLooking = nullptr;
        // A look queued during this one (a switch, a new period) comes instead of the next.
        if (again && FTimers.contains(timer) && timer->FQueued == 0)
            queue(*timer, nextLook);
        FLookDone.notify_all();
    }
}

TCompareTimer::TCompareTimer() : FThread(TSamplingThread::Of(nullptr)), FClock(&FThread->Clock()) {
    FThread->Add(*this);
}

TCompareTimer::TCompareTimer(TTimerClock& clock) : FThread(TSamplingThread::Of(&clock)), FClock(&clock) {
    FThread->Add(*this);
}

TCompareTimer::~TCompareTimer() {
    FThread->Remove(*this);
}

void TCompareTimer::SetEnabled(bool enabled) {
    FEnabled.store(enabled, std::memory_order_release);
    FThread->LookNow(*this);
}

void TCompareTimer::SetInterval(int32_t ms) {
    FInterval.store(ms, std::memory_order_release);
    // A shorter period may make the next call due before the look already queued.
    if (Enabled())
        FThread->LookNow(*this);
}

void TCompareTimer::SetOnTimer(TCallback callback) {
    std::lock_guard lock(FLock);
    FOnTimer = callback ? std::move(callback) : TCallback([](int64_t) {});
}

void TCompareTimer::Reset() {
    // The next call is due later than before, so the look already queued finds it early and
    // queues it again; no look needs to be added.
    std::lock_guard lock(FLock);
    const int64_t now = FClock->NowMs();
    FPausedElapsed = 0;
    FNextTick = now;
    FStartTick = now;
    FNowTick = now;
}

int64_t TCompareTimer::Elapsed() {
    std::lock_guard lock(FLock);
    if (!FRunning)
        return FPausedElapsed;
    return FClock->NowMs() - FStartTick;
}

int64_t TCompareTimer::ElapsedUs() {
    std::lock_guard lock(FLock);
    if (!FRunning)
        return FPausedElapsed * 1000;
    return FClock->NowUs() - FStartTick * 1000;
}

std::string TCompareTimer::StartError() const {
    return FThread->Failure();
}

bool TCompareTimer::look(int64_t& nextLook) {
    std::lock_guard lock(FLock);
    FNowTick = FClock->NowMs();
    if (!Enabled()) {
        if (FRunning) {
            // The elapsed time stops where it was switched off.
            FPausedElapsed = FNowTick - FStartTick;
            FRunning = false;
        }
        return false;
    }
    if (!FRunning) {
        // Elapsed time goes on where it stopped.
        FNextTick = FNowTick;
        FStartTick = FNowTick - FPausedElapsed;
        FRunning = true;
    }
    const int64_t interval = std::max<int64_t>(1, Interval());
    if (FNowTick - FNextTick >= interval) {
        // The next call is due one interval after this one was due, however late this one is;
        // a backlog is made up by the following looks without a sleep in between.
        FNextTick += interval;
        FOnTimer(FNowTick - FStartTick);
    }
    nextLook = FNextTick + interval;
    return true;
}
