/*
 * Checks TAutoScale, which picks the value range of a chart axis. RoundOut widens a span of values
 * to whole round steps with a margin. Follow moves the axis as values arrive over time, and Reset
 * forgets the data and shows a given range. Each Follow call gets a TValueSpan of the values
 * shown, the current time and a page length. The axis widens at once when a value leaves it, and
 * narrows only after a whole page in which the data fit a smaller range. TValueSpan skips NaN and
 * infinities, so a span holding only those stays empty and the axis keeps its range.
 */
#include "core/AutoScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using TRange = TAutoScale::TRange;

TEST(AutoScaleTest, RoundOutGivesTheSmallestRangeOfRoundStepsWithTheMargin) {
    struct Case {
        const char* name;
        double low;
        double high;
        int divisions;
        TRange expected;
    } const cases[] = {
        {"fills exactly", 0.5, 9.5, 5, {0, 10}},
        {"step of a half", 2, 3, 5, {1.5, 4}},
        {"tenths without rounding error", 0.12, 0.48, 5, {0.1, 0.6}},
        {"ten divisions", 0.5, 9.5, 10, {0, 10}},
        {"negative to positive, four divisions", -7, 12, 4, {-10, 30}},
        {"far from zero", 1000, 1003, 10, {999.5, 1004.5}},
        {"a single value", 5, 5, 5, {4.6, 5.6}},
        {"a single negative value", -3, -3, 5, {-3.2, -2.7}},
        {"zero alone", 0, 0, 5, {-0.5, 0.75}},
        {"ends given the wrong way round", 9.5, 0.5, 5, {0, 10}},
    };
    for (const Case& c : cases) {
        // Worked example for "step of a half": the values 2 to 3 in 5 divisions give 1.5 to 4, a
        // step of 0.5 that holds both values with room to spare. Ends given the wrong way round
        // produce the same range as the right way round.
        const TRange range = TAutoScale::RoundOut(c.low, c.high, c.divisions);
        EXPECT_EQ(range, c.expected) << c.name << ": " << range.Min << " to " << range.Max;
        // Every step is the same round number, so the marks of the exact ticker read well.
        const double step = (range.Max - range.Min) / c.divisions;
        // The step divided by its power of ten gives a mantissa from 1 up to 10. For 1.5 to 4 the
        // step is 0.5, and 0.5 divided by 0.1 gives 5. For zero alone the step is 0.25 and the
        // mantissa 2.5.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                    std::abs(mantissa - 2.5) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
            << c.name << ": step " << step;
    }
}

// One tick of a chart: the values it shows at that time and the axis expected afterwards.
struct TStep {
    std::vector<double> values;
    double now;
    TRange expected;
};

struct TScenario {
    const char* name;
    std::vector<TStep> steps;
};

TEST(AutoScaleTest, TheAxisWidensAtOnceAndNarrowsOnlyAfterAPage) {
    // This is the length of a page in the time units of the now values. The axis can only narrow
    // after data have fit a smaller range for this long.
    constexpr double kPage = 20;
    const TRange fixed{0, 10};
    const TScenario scenarios[] = {
        {"no data keeps the fixed scale", {{{}, 0, fixed}, {{}, 50, fixed}}},
        {"the first data sets the axis at once", {{{2, 2.5, 3}, 0, {1.5, 4}}}},
        {"a value above widens at once and keeps the lower end",
         {{{2, 3}, 0, {1.5, 4}}, {{2, 5}, 0.4, {1, 6}}, {{2, 3}, 0.8, {1, 6}}}},
        {"a value below widens at once", {{{2, 3}, 0, {1.5, 4}}, {{-1, 3}, 0.4, {-2, 8}}}},
        {"smaller data narrows after a page, not before",
         {{{0.5, 9.5}, 0, fixed},
          {{4, 6}, 5, fixed},
          {{4, 6}, 24.6, fixed},
          {{4.5, 5.5}, 25, {3, 8}},
          {{4.5, 5.5}, 30, {3, 8}}}},
        {"the narrower range holds all the data of the page",
         {{{0.5, 9.5}, 0, fixed}, {{4, 5}, 5, fixed}, {{5, 6}, 15, fixed}, {{4.5}, 25, {3, 8}}}},
        {"data filling the axis again starts the page anew",
         {{{0.5, 9.5}, 0, fixed},
          {{4, 6}, 5, fixed},
          {{0.5, 9.5}, 15, fixed},
          {{4, 6}, 30, fixed},
          {{4, 6}, 49.9, fixed},
          {{4, 6}, 50, {3, 8}}}},
        {"a value leaving during the page widens and starts it anew",
         {{{0.5, 9.5}, 0, fixed}, {{4, 6}, 5, fixed}, {{4, 11}, 10, {0, 12.5}}, {{4, 6}, 29, {0, 12.5}}}},
        {"constant data stays put", {{{5, 5}, 0, {4.6, 5.6}}, {{5}, 20, {4.6, 5.6}}, {{5}, 100, {4.6, 5.6}}}},
        {"constant zero", {{{0, 0, 0}, 0, {-0.5, 0.75}}, {{0}, 40, {-0.5, 0.75}}}},
        {"NaN and infinities are passed over",
         {{{kNaN}, 0, fixed}, {{kNaN, kInf, -kInf}, 1, fixed}, {{kNaN, 2, kInf, 3}, 2, {1.5, 4}}}},
        {"NaN among the data does not widen", {{{2, 3}, 0, {1.5, 4}}, {{kNaN, 2.5, -kInf}, 1, {1.5, 4}}}},
    };
    // Each scenario starts on a fresh scale with the fixed range 0 to 10 and 5 divisions.
    for (const TScenario& s : scenarios) {
        TAutoScale scale(fixed);
        scale.SetDivisions(5);
        int index = 0;
        // Worked example for "smaller data narrows after a page": the data first fit a smaller
        // range at 5. At 24.6 less than a page has passed, and at 25 the axis narrows to 3 to 8.
        // When data fill the axis again at 15, the page restarts from the next smaller data at 30,
        // so narrowing waits until 50.
        for (const TStep& step : s.steps) {
            TValueSpan shown;
            for (const double value : step.values)
                shown.Add(value);
            const TRange range = scale.Follow(shown, step.now, kPage);
            EXPECT_EQ(range, step.expected)
                << s.name << ", step " << index << ": " << range.Min << " to " << range.Max;
            // Range() must return the same range that Follow just gave.
            EXPECT_EQ(scale.Range(), range) << s.name << ", step " << index;
            ++index;
        }
    }
}

TEST(AutoScaleTest, AResetForgetsTheDataAndShowsTheGivenRange) {
    TAutoScale scale({0, 10});
    TValueSpan shown;
    shown.Add(100);
    shown.Add(300);
    // The values 100 and 300 lie outside the fixed 0 to 10, so the axis widens at once to 0 to
    // 500.
    ASSERT_EQ(scale.Follow(shown, 0, 20), (TRange{0, 500}));

    scale.Reset({-1, 1});

    EXPECT_EQ(scale.Range(), (TRange{-1, 1}));
    // Data after the reset sets the axis at once again, even inside the earlier range.
    TValueSpan small;
    small.Add(2);
    small.Add(3);
    // After the reset, 2 to 3 sets the axis to 1.5 to 4 at once. It does not wait a page, even
    // though these values lie inside the 0 to 500 shown before.
    EXPECT_EQ(scale.Follow(small, 1, 20), (TRange{1.5, 4}));
}

TEST(AutoScaleTest, AValueSpanKeepsOnlyFiniteValues) {
    TValueSpan span;
    EXPECT_TRUE(span.Empty);
    for (const double value : {kNaN, kInf, -kInf})
        span.Add(value);
    // A span that has been given only NaN and infinities counts as empty.
    EXPECT_TRUE(span.Empty);
    for (const double value : {3.0, kNaN, -2.0, kInf, 7.5})
        span.Add(value);
    EXPECT_FALSE(span.Empty);
    // Min and Max come from the finite values alone: 3, -2 and 7.5.
    EXPECT_EQ(span.Min, -2.0);
    EXPECT_EQ(span.Max, 7.5);
}

} // namespace
