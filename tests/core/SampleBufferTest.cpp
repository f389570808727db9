/*
 * Exercises TSampleBuffer, a bounded list that a sampler appends to and a drainer empties in one
 * call. Each Append counts the sample as taken and moves a nominal time forward by its step, even
 * when the sample is dropped at the bound. Drain hands all waiting samples to a callback as one
 * span and reports whether there were any. Clear drops the samples and resets the time.
 */
#include "core/SampleBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TBuffer = TSampleBuffer<int64_t>;

// Copies the span inside the callback, where it is used. When drained is given, it receives
// Drain's result.
std::vector<int64_t> drain(TBuffer& buffer, bool* drained = nullptr) {
    std::vector<int64_t> taken;
    const bool any = buffer.Drain([&](std::span<const int64_t> samples) {
        taken.assign(samples.begin(), samples.end());
    });
    if (drained)
        *drained = any;
    return taken;
}

TEST(SampleBufferTest, SamplesWaitUpToTheBoundAndFurtherOnesAreDroppedWhileTheTimeGoesOn) {
    TBuffer buffer(100);
    for (int64_t i = 1; i <= 101; ++i)
        EXPECT_EQ(buffer.Append(i, 0.5), i <= 100) << i;

    // The time moves for all 101 appends, the dropped one included: 101 × 0.5 = 50.5.
    EXPECT_DOUBLE_EQ(buffer.NominalTime(), 50.5);
    // Taken counts every offered sample, and Dropped counts only those past the bound.
    EXPECT_EQ(buffer.Taken(), 101U);
    EXPECT_EQ(buffer.Dropped(), 1U);
    const std::vector<int64_t> taken = drain(buffer);
    ASSERT_EQ(taken.size(), 100U);
    EXPECT_EQ(taken.front(), 1);
    EXPECT_EQ(taken.back(), 100);
    // Drained, the bound holds anew.
    EXPECT_TRUE(buffer.Append(102, 0.5));
    EXPECT_EQ(drain(buffer), (std::vector<int64_t>{102}));
}

TEST(SampleBufferTest, AStallOfSecondsAtAHundredThousandAValueLosesNothing) {
    // With the default bound, five seconds at one hundred thousand samples a second fit with none
    // dropped.
    TBuffer buffer;
    constexpr int64_t kFiveSeconds = 500000;
    for (int64_t i = 1; i <= kFiveSeconds; ++i)
        ASSERT_TRUE(buffer.Append(i, 0.0)) << i;
    const std::vector<int64_t> taken = drain(buffer);
    ASSERT_EQ(taken.size(), static_cast<size_t>(kFiveSeconds));
    EXPECT_EQ(taken.back(), kFiveSeconds);
    EXPECT_EQ(buffer.Dropped(), 0U);
}

TEST(SampleBufferTest, ADrainWithNothingNewCallsNothingAndSamplesGoOnMeanwhile) {
    TBuffer buffer;
    bool drained = true;
    EXPECT_TRUE(drain(buffer, &drained).empty());
    // An empty buffer reports false and never calls the callback, so taken stays empty.
    EXPECT_FALSE(drained);

    buffer.Append(1, 1.0);
    buffer.Append(2, 1.0);
    EXPECT_EQ(drain(buffer), (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(drain(buffer, &drained).empty());
    EXPECT_FALSE(drained);

    // Samples appended while a drain reads its list wait for the next drain.
    std::vector<int64_t> during;
    buffer.Append(3, 1.0);
    buffer.Drain([&](std::span<const int64_t> samples) {
        during.assign(samples.begin(), samples.end());
        // This sample is appended while the callback runs; the span already handed out does not
        // grow.
        buffer.Append(4, 1.0);
    });
    EXPECT_EQ(during, (std::vector<int64_t>{3}));
    EXPECT_EQ(drain(buffer), (std::vector<int64_t>{4}));
}

TEST(SampleBufferTest, AStampGetsTheNominalTimeOfItsSample) {
    TSampleBuffer<std::pair<int, double>> buffer;
    for (int i = 1; i <= 3; ++i)
        buffer.AppendStamped({i, 0.0}, 0.25, [](std::pair<int, double>& sample, double time) { sample.second = time; });
    buffer.AdvanceTime(1.0);
    // AdvanceTime moves the time from 0.75 to 1.75 without a sample, so the next stamp is 1.75 +
    // 0.25 = 2.0.
    buffer.AppendStamped({4, 0.0}, 0.25, [](std::pair<int, double>& sample, double time) { sample.second = time; });
    std::vector<std::pair<int, double>> taken;
    buffer.Drain([&](std::span<const std::pair<int, double>> samples) { taken.assign(samples.begin(), samples.end()); });
    EXPECT_EQ(taken, (std::vector<std::pair<int, double>>{{1, 0.25}, {2, 0.5}, {3, 0.75}, {4, 2.0}}));
}

TEST(SampleBufferTest, ClearingForgetsTheSamplesAndTheTime) {
    TBuffer buffer;
    buffer.Append(1, 0.2);
    buffer.Append(2, 0.2);

    buffer.Clear();

    bool drained = true;
    EXPECT_TRUE(drain(buffer, &drained).empty());
    EXPECT_FALSE(drained);
    EXPECT_EQ(buffer.NominalTime(), 0.0);
    buffer.Append(3, 0.2);
    EXPECT_EQ(drain(buffer), (std::vector<int64_t>{3}));
}

TEST(SampleBufferTest, ASamplerAndADrainerOnTwoThreadsLoseNothingButWhatTheyCountAsDropped) {
    constexpr int64_t kSamples = 20000;
    TBuffer buffer;
    std::atomic<bool> done{false};
    // The sampler yields every 16 samples, which gives the drainer chances to run between appends.
    std::thread sampler([&] {
        for (int64_t i = 1; i <= kSamples; ++i) {
            buffer.Append(i, 1.0);
            if (i % 16 == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });

    std::vector<int64_t> taken;
    const auto drainOnce = [&] {
        return buffer.Drain([&](std::span<const int64_t> samples) {
            taken.insert(taken.end(), samples.begin(), samples.end());
        });
    };
    // Drains while the sampler runs, yielding only when a drain found nothing.
    while (!done.load())
        if (!drainOnce())
            std::this_thread::yield();
    sampler.join();
    // After join no more appends come, so draining until Drain reports false empties the buffer.
    while (drainOnce()) {
    }

    // Every sample either reached the drainer or was counted as dropped.
    EXPECT_EQ(static_cast<uint64_t>(taken.size()) + buffer.Dropped(), static_cast<uint64_t>(kSamples));
    // Each of the 20000 appends added 1.0 to the time, dropped or not.
    EXPECT_DOUBLE_EQ(buffer.NominalTime(), static_cast<double>(kSamples));
    // Samples arrive in append order across all drains.
    for (size_t i = 1; i < taken.size(); ++i)
        ASSERT_LT(taken[i - 1], taken[i]) << i;
}

} // namespace
