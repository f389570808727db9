/*
 * Tests the storage behind chart curves. TChunkedDoubles keeps doubles in chunks, packs the full
 * ones, and must read every value back bit for bit. TCurveHistory holds one curve's times and
 * values, either as sampled runs whose times follow from start and period or as values with their
 * own times. TChartHistory holds several curves, trims them to a span of seconds and reports its
 * bytes. Each test appends first, then may trim or drop, and then reads back through Visit,
 * MinMax, Points or Nearest, comparing against values computed again from the same generator.
 */
#include "instruments/ChartHistory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace {

using TPoints = std::vector<std::pair<double, double>>;

// Infinite bounds let kept() pass every stored sample through Visit, whatever its time.
constexpr double kAll = std::numeric_limits<double>::infinity();

// Collects what Visit reports between from and to, in the order it reports it, so a test can
// compare whole lists.
TPoints kept(const TCurveHistory& curve, double from = -kAll, double to = kAll) {
    TPoints points;
    curve.Visit(from, to, [&](double time, double value) { points.emplace_back(time, value); });
    return points;
}

// A value that differs from sample to sample and repeats nowhere nearby.
double wave(uint64_t i) {
    // The slow sine spreads values over about ±100, and the i % 7 term makes neighbours differ, so
    // a lost or shifted sample changes the result.
    return std::sin(static_cast<double>(i) * 0.001) * 100.0 + static_cast<double>(i % 7);
}

TEST(ChartHistoryTest, StoredValuesReadBackBitForBitAndTakeFewerBytesWhereTheirBitsAllowIt) {
    // Five full chunks to be packed, plus 123 values left in the chunk still being filled.
    constexpr uint64_t kValues = 5 * TChunkedDoubles::kChunk + 123;
    struct Case {
        const char* name;
        double (*value)(uint64_t);
        // The most bytes a value may take in the packed chunks; 8 where nothing can be saved.
        double mostBytes;
    } const cases[] = {
        {"positive, a few binary orders", [](uint64_t i) { return std::sin(static_cast<double>(i) * 0.0007) * 4.0 + 5.0; },
         7.0},
        {"whole numbers above zero", [](uint64_t i) { return static_cast<double>((i * 37) % 1024 + 1); }, 2.0},
        {"one value throughout", [](uint64_t) { return 3.25; }, 0.1},
        {"both signs", [](uint64_t i) { return std::sin(static_cast<double>(i) * 0.01); }, 8.0},
        {"zeros of both signs and the largest", [](uint64_t i) { return i % 3 == 0 ? -0.0 : i % 3 == 1 ? 0.0 : 1.7e308; },
         8.0},
        {"gaps and infinities",
         [](uint64_t i) {
             return i % 5 == 0 ? std::nan("") : i % 7 == 0 ? -std::numeric_limits<double>::infinity() : 1.5;
         },
         8.0},
    };
    // Values are compared as bit patterns through bit_cast. That makes -0.0 differ from 0.0 and
    // makes a NaN equal to itself, which a plain double comparison would not do.
    for (const Case& c : cases) {
        TChunkedDoubles values;
        for (uint64_t i = 0; i < kValues; ++i)
            values.Push(c.value(i));
        ASSERT_EQ(values.End(), kValues) << c.name;
        for (uint64_t i = 0; i < kValues; ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(values.At(i)), std::bit_cast<uint64_t>(c.value(i))) << c.name << " " << i;
        // The chunk being filled keeps its values as they came.
        const double open = static_cast<double>(TChunkedDoubles::kChunk * sizeof(double));
        // Subtracting one raw chunk of kChunk doubles leaves the bytes counted for the five packed
        // chunks. Dividing by their 5 * kChunk values gives bytes per value; for whole numbers up
        // to 1024 this must be at most 2.01.
        const double packedBytes = static_cast<double>(values.Bytes()) - open;
        EXPECT_LE(packedBytes / (5.0 * TChunkedDoubles::kChunk), c.mostBytes + 0.01) << c.name;
        // Dropping keeps every later value as it was.
        values.DropBefore(2 * TChunkedDoubles::kChunk + 1);
        // The read starts at 2 * kChunk, one value before the drop point, and the test expects
        // that value to still read back. Afterwards Bytes must fall below the total measured
        // before the drop.
        for (uint64_t i = 2 * TChunkedDoubles::kChunk; i < kValues; ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(values.At(i)), std::bit_cast<uint64_t>(c.value(i))) << c.name << " " << i;
        EXPECT_LT(static_cast<double>(values.Bytes()), packedBytes + open) << c.name;
    }
}

TEST(ChartHistoryTest, SampledRunsKeepTheirValuesExactlyAndTimesFollowFromStartAndPeriod) {
    TCurveHistory curve;
    for (int i = 1; i <= 10; ++i)
        curve.AppendSampled(0.2 * i, 0.2, 1.5 * i);
    // A new period starts a run of its own where the last one ended.
    for (int i = 1; i <= 3; ++i)
        curve.AppendSampled(2.0 + 0.5 * i, 0.5, -i);

    // Ten samples 0.2 s apart give times 0.2 to 2.0, and the three with period 0.5 follow at 2.5,
    // 3.0 and 3.5, for 13 points in all. Times are computed from start and period and are checked
    // with DOUBLE_EQ; values are checked exactly.
    const TPoints points = kept(curve);
    ASSERT_EQ(points.size(), 13U);
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(points[static_cast<size_t>(i)].first, 0.2 * (i + 1)) << i;
        EXPECT_EQ(points[static_cast<size_t>(i)].second, 1.5 * (i + 1)) << i;
    }
    EXPECT_EQ(points[10], (std::pair<double, double>{2.5, -1.0}));
    EXPECT_EQ(points[12], (std::pair<double, double>{3.5, -3.0}));
}

TEST(ChartHistoryTest, ValuesAtTheirArrivalKeepTheirTimesBesideSampledOnes) {
    TCurveHistory curve;
    curve.AppendSampled(1.0, 1.0, 10.0);
    curve.AppendAt(1.25, 11.0);
    curve.AppendAt(1.2500005, 12.0);
    // A time that came late (another thread) never goes back.
    curve.AppendAt(1.1, 13.0);
    curve.AppendSampled(3.0, 1.0, 14.0);

    // The late 1.1 is stored at the previous time 1.2500005 with its own value 13, and the sampled
    // 3.0 then follows as given.
    EXPECT_EQ(kept(curve), (TPoints{{1.0, 10.0}, {1.25, 11.0}, {1.2500005, 12.0}, {1.2500005, 13.0}, {3.0, 14.0}}));
}

TEST(ChartHistoryTest, TrimmingRemovesExactlyWhatIsOlderThanTheKeptSpan) {
    struct Case {
        const char* name;
        double keep;
        size_t kept;
        double first;
    } const cases[] = {
        {"the boundary sample stays", 2.0, 9, 23.0},
        {"just inside", 1.9, 8, 23.25},
        {"more than all", 100.0, 100, 0.25},
        {"only the newest", 0.0, 1, 25.0},
    };
    // The 100 samples are 0.25 s apart and end at 25.0. Keeping 2.0 s keeps 23.0 to 25.0
    // inclusive, which is 9 samples. Keeping 1.9 s puts the cutoff at 23.1, so 23.25 comes first
    // and 8 remain. Keeping 0 leaves only the newest. Sample i holds i and -i at time i * 0.25, so
    // the first value's magnitude is its time times 4.
    for (const Case& c : cases) {
        TChartHistory history(2);
        history.SetKeepSeconds(c.keep);
        for (int i = 1; i <= 100; ++i) {
            const double values[] = {static_cast<double>(i), -static_cast<double>(i)};
            history.AppendSampled(i * 0.25, 0.25, values);
        }
        history.Trim();
        for (int curve = 0; curve < 2; ++curve) {
            const TPoints points = kept(history.Curve(curve));
            ASSERT_EQ(points.size(), c.kept) << c.name;
            EXPECT_EQ(points.front().first, c.first) << c.name;
            EXPECT_EQ(std::abs(points.front().second), c.first * 4) << c.name;
            EXPECT_EQ(std::abs(points.back().second), 100.0) << c.name;
        }
        EXPECT_EQ(history.FirstTime(), c.first) << c.name;
        EXPECT_EQ(history.LastTime(), 25.0) << c.name;
    }
}

TEST(ChartHistoryTest, AWeekThroughADaysSpanKeepsADayAndFreesTheRest) {
    // One sample a second for seven days, trimmed as the ticks would: a day stays.
    TChartHistory history(1);
    history.SetKeepSeconds(86400.0);
    size_t dayBytes = 0;
    for (int64_t i = 1; i <= 7 * 86400; ++i) {
        const double value = wave(static_cast<uint64_t>(i));
        history.AppendSampled(static_cast<double>(i), 1.0, std::span<const double>(&value, 1));
        if (i % 400 == 0)
            history.Trim();
        // dayBytes is read at 86800 s, right after a Trim, when about a day is held; the final use
        // may exceed it by one chunk at most.
        if (i == 86400 + 400)
            dayBytes = history.Bytes();
    }
    history.Trim();
    const TCurveHistory& curve = history.Curve(0);
    // Keeping 86400 s back from the last time, 604800, keeps 518400 to 604800 inclusive, which is
    // 86401 samples.
    EXPECT_EQ(curve.Count(), 86401U);
    EXPECT_EQ(curve.TimeAt(curve.First()), 6.0 * 86400.0);
    EXPECT_EQ(curve.ValueAt(curve.End() - 1), wave(7 * 86400));
    EXPECT_LE(history.Bytes(), dayBytes + TChunkedDoubles::kChunk * sizeof(double));
    // Eight bytes a sample, and a partly used chunk at either end.
    EXPECT_LE(history.Bytes(), curve.Count() * sizeof(double) + 3 * TChunkedDoubles::kChunk * sizeof(double));
}

TEST(ChartHistoryTest, TheRangeOfAnyStretchIsThatOfItsSamples) {
    TCurveHistory curve;
    constexpr uint64_t kSamples = 10 * TCurveHistory::kBucket + 77;
    for (uint64_t i = 0; i < kSamples; ++i)
        curve.AppendSampled(0.01 * static_cast<double>(i + 1), 0.01, i == 5000 ? std::nan("") : wave(i));
    curve.DropBefore(0.01 * 300);
    const std::pair<uint64_t, uint64_t> stretches[] = {
        {curve.First(), curve.End()}, {curve.First(), curve.First() + 1}, {1024, 2048}, {1000, 9000},
        {2048, curve.End()},          {4999, 5001},                       {5000, 5001},
    };
    for (const auto& [from, to] : stretches) {
        TMinMax expected;
        for (uint64_t i = from; i < to; ++i)
            expected.Fold(curve.ValueAt(i));
        const TMinMax range = curve.MinMax(from, to);
        EXPECT_EQ(range.Min, expected.Min) << from << ".." << to;
        EXPECT_EQ(range.Max, expected.Max) << from << ".." << to;
    }
    EXPECT_FALSE(curve.MinMax(5000, 5001).Valid()) << "NaN alone has no range";
}

TEST(ChartHistoryTest, AViewOfAnyLengthIsDrawnFromAboutTwoPointsAColumnWithItsExtremes) {
    TCurveHistory curve;
    // 864000 samples 0.01 s apart span 8640 s. The views cover nearly all of it, then 1000 s, 30 s
    // and half a second.
    constexpr uint64_t kSamples = 864000;
    for (uint64_t i = 0; i < kSamples; ++i)
        curve.AppendSampled(0.01 * static_cast<double>(i + 1), 0.01, wave(i));
    struct View {
        double from;
        double to;
    } const views[] = {{0.5, 8639.0}, {100.0, 1100.0}, {5000.0, 5030.0}, {8000.0, 8000.5}};
    constexpr int kColumns = 300;
    for (const View& view : views) {
        TPoints points;
        curve.Points(view.from, view.to, kColumns, points);
        // The view's samples and one beyond each end.
        const uint64_t first = curve.IndexAtOrAfter(view.from) - 1;
        const uint64_t end = curve.IndexAfter(view.to) + 1;
        // With 300 columns at most 604 points may come out. The half-second view holds about 51
        // samples plus one beyond each end, so all of them are returned unchanged. Longer views
        // must still contain the exact minimum and maximum of first..end.
        EXPECT_LE(points.size(), 2U * (kColumns + 2)) << view.from;
        if (end - first <= 2 * kColumns) {
            // Few samples: every one is drawn as it is.
            ASSERT_EQ(points.size(), end - first) << view.from;
            for (uint64_t i = first; i < end; ++i)
                EXPECT_EQ(points[i - first], (std::pair<double, double>{curve.TimeAt(i), curve.ValueAt(i)}));
        }
        TMinMax drawn;
        for (const auto& point : points)
            drawn.Fold(point.second);
        const TMinMax inView = curve.MinMax(first, end);
        EXPECT_EQ(drawn.Min, inView.Min) << view.from;
        EXPECT_EQ(drawn.Max, inView.Max) << view.from;
        for (size_t i = 1; i < points.size(); ++i)
            ASSERT_LE(points[i - 1].first, points[i].first) << view.from << " " << i;
    }
}

TEST(ChartHistoryTest, AZoomedOutViewDrawnTickAfterTickWhileTrimmedIsTheViewDrawnAfresh) {
    // A view of about 2000 samples a column is drawn at every tick of 400 new samples, while the
    // oldest are trimmed, moved and widened between ticks; each time the points must be those of
    // a history that never drew before.
    constexpr uint64_t kStart = 640000;
    // 640000 samples at 0.01 s reach 6400 s, beyond the 6000 s kept. Each tick of 400 samples, 4
    // s, therefore also trims the oldest.
    constexpr int kColumns = 300;
    const auto record = [](TChartHistory& history, uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; ++i) {
            const double value = wave(i);
            history.AppendSampled(0.01 * static_cast<double>(i + 1), 0.01, std::span<const double>(&value, 1));
        }
        history.Trim();
    };
    struct Tick {
        const char* name;
        double from;
        double to;
    } const ticks[] = {
        {"everything kept", 0.0, 9000.0}, {"the next tick", 0.0, 9000.0},   {"later still", 0.0, 9000.0},
        {"moved later", 500.0, 9500.0},   {"moved back", 100.0, 9100.0},    {"wider", 0.0, 12000.0},
        {"narrower", 3000.0, 8000.0},     {"everything again", 0.0, 9000.0},
    };
    TChartHistory ticking(1);
    ticking.SetKeepSeconds(6000.0);
    record(ticking, 0, kStart);
    uint64_t end = kStart;
    for (const Tick& tick : ticks) {
        record(ticking, end, end + 400);
        end += 400;
        TPoints drawn;
        ASSERT_TRUE(ticking.Curve(0).Points(tick.from, tick.to, kColumns, drawn)) << tick.name;
        TChartHistory fresh(1);
        fresh.SetKeepSeconds(6000.0);
        record(fresh, 0, end);
        // Both histories must have trimmed to the same oldest sample, so any difference in points
        // can only come from the ticking history having drawn before.
        ASSERT_EQ(fresh.Curve(0).First(), ticking.Curve(0).First()) << tick.name;
        TPoints expected;
        fresh.Curve(0).Points(tick.from, tick.to, kColumns, expected);
        EXPECT_EQ(drawn, expected) << tick.name;
    }
}

TEST(ChartHistoryTest, TheNearestSampleIsTheCloserNeighbourAndTheEarlierOnATie) {
    TCurveHistory curve;
    for (int i = 1; i <= 5; ++i)
        curve.AppendSampled(i * 1.0, 1.0, i * 10.0);
    struct Case {
        double at;
        double time;
        double value;
    } const cases[] = {{-3.0, 1.0, 10.0}, {2.4, 2.0, 20.0}, {2.5, 2.0, 20.0}, {2.6, 3.0, 30.0}, {99.0, 5.0, 50.0}};
    for (const Case& c : cases) {
        double time = 0.0;
        double value = 0.0;
        ASSERT_TRUE(curve.Nearest(c.at, time, value)) << c.at;
        EXPECT_EQ(time, c.time) << c.at;
        EXPECT_EQ(value, c.value) << c.at;
    }
    double time = 0.0;
    double value = 0.0;
    EXPECT_FALSE(TCurveHistory().Nearest(1.0, time, value));
}

} // namespace
