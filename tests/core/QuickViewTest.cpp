/*
 * Drives a TQuickView over a TTerminal the way a connection does. Values and texts go into the
 * terminal's channels under a decoder lock, and each View.Tick(ms) lets the view take in what
 * arrived and recompute its rows. Start(ms) begins a connection and empties the rows, and Stop
 * freezes them. The tests pass in every time, so rates and the kept course depend only on those
 * numbers. Names and clash notes come from callbacks the view asks again at each tick.
 */
#include "core/QuickView.h"

#include "core/Terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class QuickViewTest : public ::testing::Test {
protected:
    void number(int32_t channel, double value) {
        // The lock takes this fixture as owner, so a store here goes through the same locked path
        // as a decoded command.
        TDecoderLock lock(Terminal, this);
        Terminal.StoreNumber(channel, value);
    }
    void text(int32_t channel, std::string_view value) {
        TDecoderLock lock(Terminal, this);
        Terminal.StoreText(channel, value);
    }
    void command(std::string_view instruction) {
        TDecoderLock lock(Terminal, this);
        bool processed = false;
        // The processed flag is not looked at: the view reads the channel whatever any subscriber
        // did.
        Terminal.Decoder(instruction, processed);
    }
    // Rows come out in channel order, so this list shows both which channels have rows and their
    // order.
    std::vector<int32_t> channels() const {
        std::vector<int32_t> shown;
        for (const TQuickRow& row : View.Rows())
            shown.push_back(row.Channel);
        return shown;
    }
    // An absent row and a text row both give an empty course.
    std::vector<TQuickPoint> points(int32_t channel) const {
        std::vector<TQuickPoint> course;
        if (const TQuickRow* row = View.RowOf(channel))
            row->ForEachPoint([&](const TQuickPoint& point) { course.push_back(point); });
        return course;
    }

    TTerminal Terminal;
    // Members are built in declaration order, so Terminal exists before View takes it.
    TQuickView View{Terminal};
};

TEST_F(QuickViewTest, ShowsInChannelOrderOnlyWhatArrivedSinceTheStart) {
    number(3, 1.0); // before the connection: not shown
    View.Start(0);
    View.Tick(400);
    // Ticking alone creates no rows, since channel 3 was written before Start.
    EXPECT_TRUE(View.Rows().empty());

    number(12, 5.0);
    // Through the decoder, "2,5" reads as 2.5, as checked below.
    command("#7F2,5;");
    View.Tick(800);
    EXPECT_EQ(channels(), (std::vector<int32_t>{7, 12}));
    number(3, 4.0);
    number(999, 9.0);
    number(1, -1.0);
    View.Tick(1200);
    // Rows stay sorted by channel as 1, 3 and 999 join 7 and 12.
    EXPECT_EQ(channels(), (std::vector<int32_t>{1, 3, 7, 12, 999}));
    EXPECT_DOUBLE_EQ(View.RowOf(7)->Value, 2.5);
    EXPECT_DOUBLE_EQ(View.RowOf(3)->Value, 4.0);
    // Channel 5 never received anything, so it has no row.
    EXPECT_EQ(View.RowOf(5), nullptr);

    // A new connection starts over.
    View.Start(2000);
    View.Tick(2400);
    EXPECT_TRUE(View.Rows().empty());
}

TEST_F(QuickViewTest, ShowsWhicheverCameLastTextOrNumber) {
    View.Start(0);
    text(4, "offen");
    View.Tick(400);
    ASSERT_NE(View.RowOf(4), nullptr);
    EXPECT_TRUE(View.RowOf(4)->IsText);
    EXPECT_EQ(View.RowOf(4)->Text, "offen");
    // A text row gathers no points.
    EXPECT_TRUE(points(4).empty());

    number(4, 3.5);
    View.Tick(800);
    EXPECT_FALSE(View.RowOf(4)->IsText);
    EXPECT_DOUBLE_EQ(View.RowOf(4)->Value, 3.5);
    // A text command replaces the number in the same row.
    command("#4Szu;");
    View.Tick(1200);
    EXPECT_TRUE(View.RowOf(4)->IsText);
    EXPECT_EQ(View.RowOf(4)->Text, "zu");
}

TEST_F(QuickViewTest, RateCountsTheLastTwoSeconds) {
    View.Start(0);
    // 5 values a tick of 400 ms: 12.5 a second.
    int64_t now = 0;
    for (int tick = 0; tick < 10; ++tick) {
        for (int i = 0; i < 5; ++i)
            number(1, i);
        now += 400;
        View.Tick(now);
    }
    // The two-second window spans five ticks: 25 values in 2 s give 12.5 a second.
    EXPECT_DOUBLE_EQ(View.RowOf(1)->Rate, 12.5);
    // The device slows to one value a tick: the rate follows within the window.
    for (int tick = 0; tick < 6; ++tick) {
        number(1, 0.0);
        now += 400;
        View.Tick(now);
    }
    // After six ticks of one value each, the window holds only five values: 5 / 2 s = 2.5.
    EXPECT_DOUBLE_EQ(View.RowOf(1)->Rate, 2.5);
    // Silent: the rate falls to zero, the row stays.
    for (int tick = 0; tick < 6; ++tick) {
        now += 400;
        View.Tick(now);
    }
    EXPECT_DOUBLE_EQ(View.RowOf(1)->Rate, 0.0);
}

TEST_F(QuickViewTest, FirstRowsRateCountsFromTheStart) {
    View.Start(1000);
    for (int i = 0; i < 4; ++i)
        number(2, i);
    View.Tick(1400);
    // Four values in 400 ms since Start give 4 / 0.4 s = 10; dividing by a full two-second window
    // would give 2.
    EXPECT_DOUBLE_EQ(View.RowOf(2)->Rate, 10.0);
}

TEST_F(QuickViewTest, CourseKeepsTheLastMinute) {
    View.Start(0);
    int64_t now = 0;
    for (int tick = 1; tick <= 200; ++tick) { // 80 s of ticks
        number(6, tick);
        now = tick * 400;
        View.Tick(now);
    }
    const std::vector<TQuickPoint> course = points(6);
    ASSERT_FALSE(course.empty());
    EXPECT_EQ(course.back().TimeMs, now);
    EXPECT_DOUBLE_EQ(course.back().Value, 200.0);
    // 200 ticks cover 80 s, so the oldest 20 s must be gone, and the first kept point lies within
    // one tick (400 ms) after the window's edge.
    EXPECT_GE(course.front().TimeMs, now - TQuickView::kHistoryMs);
    EXPECT_LE(course.front().TimeMs, now - TQuickView::kHistoryMs + 400);
    for (size_t i = 1; i < course.size(); ++i)
        EXPECT_EQ(course[i].TimeMs - course[i - 1].TimeMs, 400) << i;

    // Ticks that come irregularly (the window was busy) still keep only the last minute.
    now += 70'000;
    number(6, 1.0);
    View.Tick(now);
    // After a 70 s gap every earlier point is older than the window, which leaves only the new
    // one.
    ASSERT_EQ(points(6).size(), 1u);
    EXPECT_EQ(points(6).front().TimeMs, now);
}

TEST_F(QuickViewTest, NamesFollowTheirSource) {
    std::vector<std::pair<std::string, int32_t>> names{{"Temp", 1}, {"Hum", 2}};
    View.SetNameSource([&](std::vector<std::pair<std::string, int32_t>>& out) {
        out.insert(out.end(), names.begin(), names.end());
    });
    View.Start(0);
    number(1, 22.5);
    number(2, 40.1);
    number(3, 1.0);
    View.Tick(400);
    EXPECT_EQ(View.RowOf(1)->Name, "Temp");
    EXPECT_EQ(View.RowOf(2)->Name, "Hum");
    // A channel missing from the source gets an empty name.
    EXPECT_EQ(View.RowOf(3)->Name, "");

    // The user moves "Hum" to channel 3.
    names = {{"Temp", 1}, {"Hum", 3}};
    // The source is asked again at this tick, so the move shows without a restart.
    View.Tick(800);
    EXPECT_EQ(View.RowOf(2)->Name, "");
    EXPECT_EQ(View.RowOf(3)->Name, "Hum");
}

TEST_F(QuickViewTest, ARowSaysWhenTwoPortsWriteItsChannel) {
    std::vector<std::pair<std::string, int32_t>> notes{{"von A und B beschrieben", 2}};
    View.SetNameSource(
        [](std::vector<std::pair<std::string, int32_t>>& out) { out.emplace_back("Temp", 2); });
    View.SetClashSource([&](std::vector<std::pair<std::string, int32_t>>& out) {
        out.insert(out.end(), notes.begin(), notes.end());
    });
    View.Start(0);
    number(1, 1.0);
    number(2, 2.0);
    View.Tick(400);
    EXPECT_EQ(View.RowOf(1)->Clash, "");
    // A clash note lands on the row of its channel, next to the name from the other source.
    EXPECT_EQ(View.RowOf(2)->Clash, "von A und B beschrieben");
    EXPECT_EQ(View.RowOf(2)->Name, "Temp");
    // The clash is forgotten (a new connection): the row says so at the next tick.
    notes.clear();
    View.Tick(800);
    EXPECT_EQ(View.RowOf(2)->Clash, "");
}

TEST_F(QuickViewTest, StoppedViewKeepsItsRowsAndTakesNothingMore) {
    View.Start(0);
    number(8, 1.0);
    View.Tick(400);
    View.Stop();
    number(8, 2.0);
    number(9, 2.0);
    View.Tick(800);
    // After Stop, Tick neither adds channel 9 nor takes the new value of channel 8.
    EXPECT_EQ(channels(), std::vector<int32_t>{8});
    EXPECT_DOUBLE_EQ(View.RowOf(8)->Value, 1.0);
    EXPECT_FALSE(View.Running());
}

} // namespace
