#include "core/CompareTimer.h"

#include "ManualTimerClock.h"
#include "RefusedThreads.h"
#include "ThreadCount.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One call of the timer: the elapsed time it carried, the clock when it came, and how often the
// thread had slept before it.
struct TCall {
    int64_t Elapsed = 0;
    int64_t At = 0;
    int64_t SleepsBefore = 0;
};

// A sampling timer on a clock that moves only when the test says. The shared thread notices a
// switch-on at once.
class CompareTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        timer = std::make_unique<TCompareTimer>(clock);
        timer->SetInterval(200);
        timer->SetOnTimer([this](int64_t elapsed) {
            {
                std::lock_guard lock(callsLock);
                calls.push_back({elapsed, clock.NowMs(), clock.Sleeps()});
            }
            if (onCall)
                onCall(elapsed);
        });
        // The thread is in its first idle look before any test switches it on.
        ASSERT_TRUE(clock.RunTo(0));
    }
    void TearDown() override { timer.reset(); }

    std::vector<TCall> takeCalls() {
        std::lock_guard lock(callsLock);
        return std::exchange(calls, {});
    }
    static std::vector<int64_t> elapsedOf(const std::vector<TCall>& made) {
        std::vector<int64_t> elapsed;
        for (const TCall& call : made)
            elapsed.push_back(call.Elapsed);
        return elapsed;
    }

    TManualTimerClock clock;
    std::unique_ptr<TCompareTimer> timer;
    std::function<void(int64_t)> onCall;
    std::mutex callsLock;
    std::vector<TCall> calls;
};

TEST_F(CompareTimerTest, DueTimesAdvanceByTheIntervalHoweverLongEachCallTakes) {
    // Every call takes 3 ms; a timer that waited an interval after each call would drift by that.
    onCall = [this](int64_t) { clock.Spend(3); };
    timer->SetEnabled(true);

    ASSERT_TRUE(clock.RunTo(2100));

    const std::vector<TCall> made = takeCalls();
    EXPECT_EQ(elapsedOf(made),
              (std::vector<int64_t>{200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000}));
    // Switched on at 0, so call n comes at exactly n * 200.
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i].At, 200 * static_cast<int64_t>(i + 1)) << i;
}

TEST_F(CompareTimerTest, TheSpanWhileSwitchedOffDoesNotCountAsElapsedTime) {
    timer->SetEnabled(true);
    // On for one second.
    ASSERT_TRUE(clock.RunTo(1000));
    EXPECT_EQ(elapsedOf(takeCalls()), (std::vector<int64_t>{200, 400, 600, 800, 1000}));

    timer->SetEnabled(false);
    ASSERT_TRUE(clock.RunTo(6000));
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(timer->Elapsed(), 1000);

    timer->SetEnabled(true);
    ASSERT_TRUE(clock.RunTo(6300));

    const std::vector<TCall> made = takeCalls();
    ASSERT_EQ(made.size(), 1U);
    EXPECT_EQ(made[0].Elapsed, 1200) << "the five seconds off must not count";
}

TEST_F(CompareTimerTest, CallsMissedDuringABlockingCallAreMadeBackToBackWithTheCurrentTime) {
    bool blocked = false;
    onCall = [&](int64_t) {
        if (!blocked) {
            blocked = true;
            clock.Spend(1000);
        }
    };
    timer->SetEnabled(true);

    ASSERT_TRUE(clock.RunTo(350));

    const std::vector<TCall> made = takeCalls();
    EXPECT_EQ(elapsedOf(made), (std::vector<int64_t>{200, 1200, 1200, 1200, 1200, 1200}));
    // The five made up follow one another without the thread sleeping in between.
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_EQ(made[i].SleepsBefore, made[0].SleepsBefore) << i;

    // Then the calls are due at their old places again.
    ASSERT_TRUE(clock.RunTo(1500));
    EXPECT_EQ(elapsedOf(takeCalls()), (std::vector<int64_t>{1400}));
}

TEST_F(CompareTimerTest, AResetWhileRunningStartsTheElapsedTimeAgain) {
    timer->SetEnabled(true);
    ASSERT_TRUE(clock.RunTo(700));
    EXPECT_EQ(elapsedOf(takeCalls()), (std::vector<int64_t>{200, 400, 600}));

    timer->Reset();
    ASSERT_TRUE(clock.RunTo(1300));

    EXPECT_EQ(elapsedOf(takeCalls()), (std::vector<int64_t>{200, 400, 600}));
}

// A thread with no timer switched on sleeps until a switch wakes it: time passing alone never
// wakes it, however long, and a later switch-on is served at once.
TEST_F(CompareTimerTest, AThreadWithNoTimerSwitchedOnSleepsUntilASwitch) {
    struct TCase {
        const char* Name;
        int64_t OnUntil; // the timer runs from 0 to here first (0: never switched on)
        std::vector<int64_t> CallsWhileOn;
    };
    const TCase cases[] = {
        {"never switched on", 0, {}},
        {"switched off after 500 ms", 500, {200, 400}},
    };
    int64_t start = 0;
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        timer->Reset();
        if (row.OnUntil > 0) {
            timer->SetEnabled(true);
            ASSERT_TRUE(clock.RunTo(start + row.OnUntil));
            timer->SetEnabled(false);
            ASSERT_TRUE(clock.RunTo(start + row.OnUntil));
        }
        EXPECT_EQ(elapsedOf(takeCalls()), row.CallsWhileOn);
        const int64_t sleepsBefore = clock.Sleeps();

        ASSERT_TRUE(clock.RunTo(start + 100000));

        EXPECT_TRUE(takeCalls().empty());
        EXPECT_EQ(clock.Sleeps(), sleepsBefore);
        EXPECT_EQ(timer->Elapsed(), row.OnUntil);

        // Woken by the switch-on, it keeps the period from that moment.
        timer->Reset();
        timer->SetEnabled(true);
        ASSERT_TRUE(clock.RunTo(start + 100450));
        EXPECT_EQ(elapsedOf(takeCalls()), (std::vector<int64_t>{200, 400}));
        timer->SetEnabled(false);
        start += 200000;
        ASSERT_TRUE(clock.RunTo(start));
        takeCalls();
    }
}

TEST_F(CompareTimerTest, SwitchingOffDuringACallLetsItFinishAndMakesNoFurtherCall) {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool finished = false;
    onCall = [&](int64_t) {
        std::unique_lock held(lock);
        entered = true;
        changed.notify_all();
        changed.wait_for(held, std::chrono::seconds(5), [&] { return released; });
        // Time passes in the call, so without the switch-off calls would be owed.
        clock.Spend(1000);
        finished = true;
    };
    timer->SetEnabled(true);
    std::thread runner([&] { EXPECT_TRUE(clock.RunTo(1000)); });
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, std::chrono::seconds(5), [&] { return entered; }));
    }

    timer->SetEnabled(false);
    {
        std::lock_guard held(lock);
        released = true;
    }
    changed.notify_all();
    runner.join();
    ASSERT_TRUE(clock.RunTo(5000));

    EXPECT_TRUE(finished);
    EXPECT_EQ(elapsedOf(takeCalls()), (std::vector<int64_t>{200}));
}

TEST_F(CompareTimerTest, AReplacedCallbackIsTheOnlyOneCalledFromThenOn) {
    timer->SetEnabled(true);
    ASSERT_TRUE(clock.RunTo(300));
    ASSERT_EQ(takeCalls().size(), 1U);
    std::vector<int64_t> replaced;
    timer->SetOnTimer([&](int64_t elapsed) { replaced.push_back(elapsed); });

    ASSERT_TRUE(clock.RunTo(700));

    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(replaced, (std::vector<int64_t>{400, 600}));
}

TEST(CompareTimerSystemClockTest, CallsArriveAtThePeriodWithGrowingElapsedTimesAndStopWithTheTimer) {
    std::mutex lock;
    std::vector<int64_t> elapsed;
    auto timer = std::make_unique<TCompareTimer>();
    timer->SetInterval(10);
    timer->SetOnTimer([&](int64_t ms) {
        std::lock_guard held(lock);
        elapsed.push_back(ms);
    });
    timer->SetEnabled(true);

    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard held(lock);
        return elapsed.size() >= 5;
    }));
    timer.reset();

    std::lock_guard held(lock);
    for (size_t i = 0; i < elapsed.size(); ++i) {
        EXPECT_GE(elapsed[i], 10 * static_cast<int64_t>(i + 1)) << i;
        if (i > 0) {
            EXPECT_GE(elapsed[i], elapsed[i - 1]) << i;
        }
    }
}

// Timers on one clock share its thread, and each keeps its own period and its own switch.
TEST(CompareTimerSharedTest, TimersOnOneClockKeepTheirOwnPeriodsAndSwitches) {
    struct TRow {
        const char* Name;
        int32_t Interval;
        bool SwitchedOn;
        std::vector<int64_t> Expected;
    };
    const std::vector<TRow> rows = {
        {"every 200 ms", 200, true, {200, 400, 600, 800, 1000}},
        {"every 300 ms", 300, true, {300, 600, 900}},
        {"every 7 ms, switched off", 7, false, {}},
        {"every 1000 ms", 1000, true, {1000}},
    };
    TManualTimerClock clock;
    std::mutex lock;
    std::vector<std::vector<int64_t>> calls(rows.size());
    std::vector<std::unique_ptr<TCompareTimer>> timers;
    for (size_t i = 0; i < rows.size(); ++i) {
        timers.push_back(std::make_unique<TCompareTimer>(clock));
        timers[i]->SetInterval(rows[i].Interval);
        timers[i]->SetOnTimer([&, i](int64_t elapsed) {
            std::lock_guard held(lock);
            calls[i].push_back(elapsed);
        });
        timers[i]->SetEnabled(rows[i].SwitchedOn);
    }

    ASSERT_TRUE(clock.RunTo(1100));

    std::lock_guard held(lock);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(calls[i], rows[i].Expected) << rows[i].Name;
    EXPECT_EQ(timers[2]->Elapsed(), 0);
}

// However many timers there are, one thread serves them, and it ends with the last of them.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

TEST(CompareTimerSharedTest, ManyTimersRunOnOneThreadThatEndsWithTheLast) {
    constexpr int kTimers = 300;
    const int before = ThreadCount();
    std::vector<std::unique_ptr<TCompareTimer>> timers;
    std::vector<std::atomic<int>> calls(kTimers);
    for (int i = 0; i < kTimers; ++i) {
        timers.push_back(std::make_unique<TCompareTimer>());
        timers.back()->SetInterval(10 + i % 7);
        timers.back()->SetOnTimer([&calls, i](int64_t) { calls[static_cast<size_t>(i)].fetch_add(1); });
        timers.back()->SetEnabled(true);
    }

    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& made) { return made.load() >= 3; });
    }));
    // ThreadSanitizer starts a thread of its own at a time of its choosing: there only the
    // sampling thread is counted.
    if (!kUnderThreadSanitizer) {
        EXPECT_EQ(ThreadCount(), before + 1);
    }
    EXPECT_EQ(ThreadCount(kSamplingThreadName), 1);
    EXPECT_EQ(timers.front()->StartError(), "");

    timers.clear();
    if (!kUnderThreadSanitizer) {
        EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == before; }));
    }
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount(kSamplingThreadName) == 0; }));
}

// A timer freed while its call runs waits for that call, and none follows, while the other
// timers of the thread go on.
TEST(CompareTimerSharedTest, AFreedTimerIsNeverCalledAgain) {
    std::atomic<bool> freed{false};
    std::atomic<bool> calledAfterFree{false};
    std::atomic<int> inCall{0};
    std::atomic<int> otherCalls{0};
    auto going = std::make_unique<TCompareTimer>();
    TCompareTimer staying;
    going->SetInterval(1);
    going->SetOnTimer([&](int64_t) {
        if (freed.load())
            calledAfterFree.store(true);
        inCall.fetch_add(1);
        // Long enough that the free below often meets a call in progress.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    staying.SetInterval(1);
    staying.SetOnTimer([&](int64_t) { otherCalls.fetch_add(1); });
    going->SetEnabled(true);
    staying.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return inCall.load() >= 5; }));

    going.reset();
    freed.store(true);
    const int othersAtFree = otherCalls.load();
    ASSERT_TRUE(WaitUntil([&] { return otherCalls.load() >= othersAtFree + 20; }));

    EXPECT_FALSE(calledAfterFree.load());
}

// A thread the system refuses leaves the timer without calls and says why; the next switch-on
// asks for the thread again.
TEST(CompareTimerSharedTest, ARefusedThreadIsReportedAndAskedForAgainAtTheNextSwitchOn) {
    TManualTimerClock clock;
    auto limit = std::make_unique<TRefusedThreads>();
    TCompareTimer timer(clock);
    std::vector<int64_t> calls;
    timer.SetInterval(200);
    timer.SetOnTimer([&](int64_t elapsed) { calls.push_back(elapsed); });
    timer.SetEnabled(true);
    EXPECT_EQ(timer.StartError(), "Die Ressource ist zur Zeit nicht verfügbar");
    EXPECT_EQ(ThreadCount(kSamplingThreadName), 0);

    limit.reset();
    timer.SetEnabled(true);
    EXPECT_EQ(timer.StartError(), "");
    ASSERT_TRUE(clock.RunTo(400));

    EXPECT_EQ(calls, (std::vector<int64_t>{200, 400}));
}

} // namespace
