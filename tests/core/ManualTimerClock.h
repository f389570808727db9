#pragma once

#include "core/CompareTimer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

// A clock for the sampling timers that stands still until the test moves it. The timers' shared
// thread sleeps in it; RunTo lets the time run forward, waking the thread at every moment it asked to
// be woken and waiting each time until it sleeps again, so that every test of the timer is exact
// and takes no real time. Time spent inside a callback is simulated with Spend.
class TManualTimerClock final : public TTimerClock {
public:
    static constexpr int kWaitMs = 5000;

    int64_t NowMs() override {
        std::lock_guard lock(FLock);
        return FNow;
    }

    void Sleep(int64_t ms) override {
        std::unique_lock lock(FLock);
        sleepTill(lock, FNow + ms);
    }

    // Moving the time never ends this wait, only Wake does.
    void SleepUntilWoken() override {
        std::unique_lock lock(FLock);
        sleepTill(lock, kNever);
    }

    void Wake() override {
        std::lock_guard lock(FLock);
        FWoken = true;
        FChanged.notify_all();
    }

    // On the timer's thread, inside a callback: the call takes this long.
    void Spend(int64_t ms) {
        std::lock_guard lock(FLock);
        FNow += ms;
    }

    // Lets the time run to `target` (or leaves it where a callback has moved it beyond) and
    // returns with the timer's thread asleep, waiting for a moment after `target`. False when the
    // thread did not come back to sleep within kWaitMs of real time.
    bool RunTo(int64_t target) {
        std::unique_lock lock(FLock);
        for (;;) {
            // A thread that was woken has yet to look and go to sleep again.
            if (!waitFor(lock, [&] { return FSleeping && !FWoken; }))
                return false;
            if (FWakeAt > target) {
                FNow = std::max(FNow, target);
                return true;
            }
            FNow = std::max(FNow, FWakeAt);
            const int64_t sleeps = FSleeps;
            FChanged.notify_all();
            if (!waitFor(lock, [&] { return FSleeps != sleeps; }))
                return false;
        }
    }

    // How often the thread has gone to sleep so far.
    int64_t Sleeps() {
        std::lock_guard lock(FLock);
        return FSleeps;
    }

private:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    void sleepTill(std::unique_lock<std::mutex>& lock, int64_t until) {
        ++FSleeps;
        FSleeping = true;
        FWakeAt = until;
        FChanged.notify_all();
        FChanged.wait(lock, [&] { return FNow >= until || FWoken; });
        FWoken = false;
        FSleeping = false;
    }

    template <class P> bool waitFor(std::unique_lock<std::mutex>& lock, P condition) {
        return FChanged.wait_for(lock, std::chrono::milliseconds(kWaitMs), condition);
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    int64_t FNow = 0;
    int64_t FWakeAt = 0;
    int64_t FSleeps = 0;
    bool FSleeping = false;
    bool FWoken = false;
};
