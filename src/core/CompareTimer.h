#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TSamplingThread;

// The millisecond counter a sampling timer measures against and the way it waits. The program
// uses the system's monotonic clock; tests hand in a clock that moves only when they say.
class TTimerClock {
public:
    virtual ~TTimerClock() = default;
    // Milliseconds of a counter that only grows.
    virtual int64_t NowMs() = 0;
    // The same counter in microseconds, for times finer than the period.
    virtual int64_t NowUs() { return NowMs() * 1000; }
    // Waits the given milliseconds, or less when Wake is called meanwhile.
    virtual void Sleep(int64_t ms) = 0;
    // Waits until the counter reaches `atMs`, or less when Wake is called meanwhile.
    virtual void SleepUntil(int64_t atMs) { Sleep(atMs - NowMs()); }
    // Waits until Wake is called (or returns at once when it was called since the last wait):
    // the wait of a thread that has nothing due.
    virtual void SleepUntilWoken() = 0;
    // Ends a Sleep in progress (or the next one) at once.
    virtual void Wake() = 0;
};

// The steady clock of the system, waiting on a condition so that a stop request ends a wait.
class TSystemTimerClock final : public TTimerClock {
public:
    int64_t NowMs() override;
    int64_t NowUs() override;
    void Sleep(int64_t ms) override;
    // Wakes at the start of the millisecond named, not a duration after a moment somewhere
    // within the millisecond the wait was computed in.
    void SleepUntil(int64_t atMs) override;
    void SleepUntilWoken() override;
    void Wake() override;

private:
    std::mutex FLock;
    std::condition_variable FWakeUp;
    bool FWoken = false;
};

// The sampling timer of a chart: calls its owner back every Interval milliseconds with the
// elapsed recording time. Due times advance by exactly Interval (no drift), calls that fell
// behind are made back to back, and the spans while it was switched off do not count as elapsed
// time. Every timer on one clock is served by one shared thread, which runs while any such timer
// exists; the callback runs on it, never on the user-interface thread. While no timer is
// switched on the thread sleeps until a switch or a stop request wakes it.
class TCompareTimer final {
public:
    using TCallback = std::function<void(int64_t elapsedMs)>;

    // Measures against the system's clock.
    TCompareTimer();
    // Measures against the given clock, which must outlive the timer.
    explicit TCompareTimer(TTimerClock& clock);
    // No call reaches the callback once this has begun; a call in progress is waited for.
    ~TCompareTimer();
    TCompareTimer(const TCompareTimer&) = delete;
    TCompareTimer& operator=(const TCompareTimer&) = delete;

    // Seen by the shared thread at once; switching off lets a call in progress finish.
    void SetEnabled(bool enabled);
    bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }
    // The period in milliseconds; values below 1 count as 1.
    void SetInterval(int32_t ms);
    int32_t Interval() const { return FInterval.load(std::memory_order_acquire); }
    // Replaces the callback; returns once no call of the old one is in progress.
    void SetOnTimer(TCallback callback);

    // Restarts the elapsed time at 0. Waits for a call in progress, so that every later call
    // carries the new time.
    void Reset();
    // The elapsed recording time now (while running) or when it was last switched off.
    int64_t Elapsed();
    // The same in microseconds: the time a value arriving now is recorded at.
    int64_t ElapsedUs();
    // Why the shared thread could not be started (the timer then makes no call); empty while it
    // runs. Each switch-on tries to start it again.
    std::string StartError() const;

private:
    friend class TSamplingThread;
    // On the shared thread: one look at the timer, with the call when one is due. Returns when
    // the timer wants its next look, or false when it is switched off.
    bool look(int64_t& nextLook);

    std::shared_ptr<TSamplingThread> FThread;
    TTimerClock* FClock;
    std::atomic<bool> FEnabled{false};
    std::atomic<int32_t> FInterval{1000};

    // Serialises Reset, SetOnTimer and Elapsed with a look of the shared thread, the call
    // included.
    std::mutex FLock;
    TCallback FOnTimer = [](int64_t) {};
    bool FRunning = false;
    int64_t FStartTick = 0;
    int64_t FNextTick = 0;
    int64_t FNowTick = 0;
    int64_t FPausedElapsed = 0;

    // Kept by the shared thread under its own lock: which entry of its queue is this timer's.
    uint64_t FQueued = 0;
};
