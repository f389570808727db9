#include "core/SampleBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace {

using TBuffer = TSampleBuffer<int64_t>;

std::vector<int64_t> drain(TBuffer& buffer, bool* drained = nullptr) {
    std::vector<int64_t> taken;
    const bool any = buffer.Drain([&](std::span<const int64_t> samples) {
        taken.assign(samples.begin(), samples.end());
    });
    if (drained)
        *drained = any;
    return taken;
}

TEST(SampleBufferTest, AHalfKeepsAHundredSamplesAndDropsFurtherOnesWhileTheTimeGoesOn) {
    TBuffer buffer;
    for (int64_t i = 1; i <= 101; ++i)
        EXPECT_EQ(buffer.Append(i, 0.5), i <= 100) << i;

    EXPECT_DOUBLE_EQ(buffer.NominalTime(), 50.5);
    EXPECT_EQ(buffer.Taken(), 101U);
    EXPECT_EQ(buffer.Dropped(), 1U);
    const std::vector<int64_t> taken = drain(buffer);
    ASSERT_EQ(taken.size(), 100U);
    EXPECT_EQ(taken.front(), 1);
    EXPECT_EQ(taken.back(), 100);
}

TEST(SampleBufferTest, ADrainWithNothingNewCallsNothingAndSamplesGoOnInTheOtherHalf) {
    TBuffer buffer;
    bool drained = true;
    EXPECT_TRUE(drain(buffer, &drained).empty());
    EXPECT_FALSE(drained);

    buffer.Append(1, 1.0);
    buffer.Append(2, 1.0);
    EXPECT_EQ(drain(buffer), (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(drain(buffer, &drained).empty());
    EXPECT_FALSE(drained);

    // The drained half takes samples again once the other one has been drained.
    for (int64_t i = 3; i <= 102; ++i)
        ASSERT_TRUE(buffer.Append(i, 1.0)) << i;
    EXPECT_EQ(drain(buffer).size(), 100U);
    buffer.Append(103, 1.0);
    EXPECT_EQ(drain(buffer), (std::vector<int64_t>{103}));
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
    while (!done.load())
        if (!drainOnce())
            std::this_thread::yield();
    sampler.join();
    while (drainOnce()) {
    }

    EXPECT_EQ(static_cast<uint64_t>(taken.size()) + buffer.Dropped(), static_cast<uint64_t>(kSamples));
    EXPECT_DOUBLE_EQ(buffer.NominalTime(), static_cast<double>(kSamples));
    for (size_t i = 1; i < taken.size(); ++i)
        ASSERT_LT(taken[i - 1], taken[i]) << i;
}

} // namespace
