#include "core/CompareTimer.h"

#include "ManualTimerClock.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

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

// A sampling timer on a clock that moves only when the test says. The thread notices a switch-on
// at its next idle look, which on a fresh timer is at 100 ms.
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
    // Noticed at 100 ms, so call n comes at exactly 100 + n * 200.
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i].At, 100 + 200 * static_cast<int64_t>(i + 1)) << i;
}

TEST_F(CompareTimerTest, TheSpanWhileSwitchedOffDoesNotCountAsElapsedTime) {
    timer->SetEnabled(true);
    // On for one second (from 100 ms, when it is noticed, to 1100 ms).
    ASSERT_TRUE(clock.RunTo(1100));
    EXPECT_EQ(elapsedOf(takeCalls()), (std::vector<int64_t>{200, 400, 600, 800, 1000}));

    timer->SetEnabled(false);
    ASSERT_TRUE(clock.RunTo(6100));
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(timer->Elapsed(), 1000);

    timer->SetEnabled(true);
    ASSERT_TRUE(clock.RunTo(6400));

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

TEST_F(CompareTimerTest, ATimerNeverSwitchedOnNeverCallsAndOnlyLooksEveryHundredMilliseconds) {
    const int64_t sleepsBefore = clock.Sleeps();

    ASSERT_TRUE(clock.RunTo(10000));

    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(clock.Sleeps() - sleepsBefore, 100);
    EXPECT_EQ(timer->Elapsed(), 0);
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

} // namespace
