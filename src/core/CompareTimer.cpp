#include "core/CompareTimer.h"

#include <algorithm>
#include <chrono>

int64_t TSystemTimerClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSystemTimerClock::Sleep(int64_t ms) {
    std::unique_lock lock(FLock);
    FWakeUp.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FWoken; });
    FWoken = false;
}

void TSystemTimerClock::Wake() {
    {
        std::lock_guard lock(FLock);
        FWoken = true;
    }
    FWakeUp.notify_all();
}

TCompareTimer::TCompareTimer() : FOwnClock(std::make_unique<TSystemTimerClock>()), FClock(FOwnClock.get()) {
    Start();
}

TCompareTimer::TCompareTimer(TTimerClock& clock) : FClock(&clock) {
    Start();
}

TCompareTimer::~TCompareTimer() {
    StopAndJoin();
}

void TCompareTimer::SetOnTimer(TCallback callback) {
    std::lock_guard lock(FLock);
    FOnTimer = callback ? std::move(callback) : TCallback([](int64_t) {});
}

void TCompareTimer::Reset() {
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

void TCompareTimer::Execute() {
    while (!StopRequested()) {
        if (!Enabled()) {
            FClock->Sleep(kIdlePollMs);
            continue;
        }
        {
            std::lock_guard lock(FLock);
            const int64_t now = FClock->NowMs();
            FNowTick = now;
            FNextTick = now;
            // Elapsed time goes on where it stopped.
            FStartTick = now - FPausedElapsed;
            FRunning = true;
        }
        runWhileEnabled();
        std::lock_guard lock(FLock);
        // The elapsed time at the last look.
        FPausedElapsed = FNowTick - FStartTick;
        FRunning = false;
    }
}

void TCompareTimer::runWhileEnabled() {
    while (!StopRequested() && Enabled()) {
        int64_t wait = kRunningPollMs;
        {
            std::lock_guard lock(FLock);
            FNowTick = FClock->NowMs();
            const int64_t interval = std::max<int64_t>(1, Interval());
            const int64_t diff = FNowTick - FNextTick;
            if (diff >= interval) {
                // The next call is due one interval after this one was due, however late this
                // one is; a backlog is made up without sleeping in between.
                FNextTick += interval;
                FOnTimer(FNowTick - FStartTick);
                continue;
            }
            // Wakes when the next call is due, and looks at Enabled at least every poll step.
            wait = std::min(kRunningPollMs, interval - diff);
        }
        FClock->Sleep(wait);
    }
}
