#pragma once

#include "core/StoppableThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The millisecond counter a sampling timer measures against and the way it waits. The program
// uses the system's monotonic clock; tests hand in a clock that moves only when they say.
class TTimerClock {
public:
    virtual ~TTimerClock() = default;
    // Milliseconds of a counter that only grows.
    virtual int64_t NowMs() = 0;
    // Waits the given milliseconds, or less when Wake is called meanwhile.
    virtual void Sleep(int64_t ms) = 0;
    // Ends a Sleep in progress (or the next one) at once.
    virtual void Wake() = 0;
};

// The steady clock of the system, waiting on a condition so that a stop request ends a wait.
class TSystemTimerClock final : public TTimerClock {
public:
    int64_t NowMs() override;
    void Sleep(int64_t ms) override;
    void Wake() override;

private:
    std::mutex FLock;
    std::condition_variable FWakeUp;
    bool FWoken = false;
};

// The sampling timer of the charts: a thread that calls its owner back every Interval
// milliseconds with the elapsed recording time. Due times advance by exactly Interval (no drift),
// calls that fell behind are made back to back, and the spans while it was switched off do not
// count as elapsed time. The thread runs from construction to destruction; the callback runs on
// it, never on the user-interface thread.
class TCompareTimer final : public TStoppableThread {
public:
    using TCallback = std::function<void(int64_t elapsedMs)>;
    // While switched off the thread looks at Enabled this often; while on, at least this often.
    static constexpr int64_t kIdlePollMs = 100;
    static constexpr int64_t kRunningPollMs = 5;

    // Measures against the system's clock.
    TCompareTimer();
    // Measures against the given clock, which must outlive the timer.
    explicit TCompareTimer(TTimerClock& clock);
    ~TCompareTimer() override;

    // Noticed by the thread at its next look (at most kIdlePollMs when switching on, at most
    // kRunningPollMs plus a call in progress when switching off).
    void SetEnabled(bool enabled) { FEnabled.store(enabled, std::memory_order_release); }
    bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }
    // The period in milliseconds; values below 1 count as 1.
    void SetInterval(int32_t ms) { FInterval.store(ms, std::memory_order_release); }
    int32_t Interval() const { return FInterval.load(std::memory_order_acquire); }
    // Replaces the callback; returns once no call of the old one is in progress.
    void SetOnTimer(TCallback callback);

    // Restarts the elapsed time at 0. Waits for a call in progress, so that every later call
    // carries the new time.
    void Reset();
    // The elapsed recording time now (while running) or when it was last switched off.
    int64_t Elapsed();

protected:
    void Execute() override;
    void WakeUp() override { FClock->Wake(); }

private:
    void runWhileEnabled();

    std::unique_ptr<TTimerClock> FOwnClock;
    TTimerClock* FClock;
    std::atomic<bool> FEnabled{false};
    std::atomic<int32_t> FInterval{1000};
    bool FRunning = false;

    // Serialises Reset, SetOnTimer and Elapsed with one pass of the loop, the call included.
    std::mutex FLock;
    TCallback FOnTimer = [](int64_t) {};
    int64_t FStartTick = 0;
    int64_t FNextTick = 0;
    int64_t FNowTick = 0;
    int64_t FPausedElapsed = 0;
};
