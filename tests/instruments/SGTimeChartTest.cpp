/*
 * Tests the time chart instrument: its defaults and saved section, how it clamps period and scale
 * settings, how it samples and pages along the time axis, how it draws, and how it responds to
 * zoom, hover and caption settings. Most tests either drive the chart's sampling timer from a
 * manual clock the test advances, or leave the timer off and call TakeSample directly. Either way,
 * samples reach the curve only on UpdateDisplay, so every test ends its feeding with a display
 * tick before it checks points, ranges or pixels.
 */
#include "instruments/SGTimeChart.h"

#include "ChartSamples.h"
#include "InstrumentHostFixture.h"
#include "WaitUntil.h"
#include "core/ManualTimerClock.h"
#include "instruments/Colors.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// A time chart on a worksheet of its own; its sampling timer measures against a clock the test
// moves, or is left out and fed samples directly.
class TimeChartTest : public InstrumentHostTest {
protected:
    // Adds a time chart of the chart's own kind to the hosted worksheet; tests that need several
    // charts call it repeatedly and destroy each chart themselves.
    TSGTimeChart* addChart() { return add<TSGTimeChart>(TSGTimeChart::Kind()); }

    // The chart's timer on the test's clock, whose thread is asleep in its first idle look.
    void useClock(TSGTimeChart& chart) {
        // Must come before StreamStart so that the timer measures against the manual clock;
        // RunTo(0) then confirms that the clock thread has reached its first idle wait.
        chart.UseTimerClock(clock);
        ASSERT_TRUE(clock.RunTo(0));
    }
    // Lets the clock run to `until`, with a display tick every 400 ms as while connected.
    void record(TSGTimeChart& chart, int64_t until) {
        // The loop bound is until + 400 so the last step is clamped to `until` rather than
        // skipped. From 0 to 1000 the clock runs to 400, 800 and then 1000, with one display tick
        // after each.
        for (int64_t at = clock.NowMs() + 400; at < until + 400; at += 400) {
            ASSERT_TRUE(clock.RunTo(std::min(at, until)));
            chart.UpdateDisplay();
        }
    }
    // Samples the way the timer does at the default period, `count` more of them, with a
    // display tick after every `perTick`.
    void feed(TSGTimeChart& chart, int count, int perTick = 2) {
        // `fed` persists across calls, so a second feed continues the numbering. At the default
        // period, sample n lands at n * 0.2 s, which is why the 101st sample is the first one past
        // a 20 s page.
        for (int i = 0; i < count; ++i) {
            ++fed;
            chart.TakeSample(fed * 200);
            if (fed % perTick == 0)
                chart.UpdateDisplay();
        }
        // The final tick always runs, so samples fed after the last multiple of perTick still
        // reach the curve.
        chart.UpdateDisplay();
    }

    static QCPRange timeShown(const TSGTimeChart& chart) { return chart.FChart->xAxis->range(); }
    static QCPRange valueShown(const TSGTimeChart& chart) { return chart.FChart->yAxis->range(); }
    // Curve 0's kept samples, including those scrolled out of view.
    static std::vector<QCPGraphData> points(const TSGTimeChart& chart) { return KeptSamples(chart, 0); }
    static QImage drawn(TSGTimeChart& chart) {
        // Replots immediately so the grab and the axis pixel mapping reflect the current ranges.
        chart.FChart->replot(QCustomPlot::rpImmediateRefresh);
        return chart.FChart->grab().toImage();
    }
    // Whether the colour is drawn within a pixel of the point (time, value).
    static bool near(const QImage& image, const TSGTimeChart& chart, double time, double value, const QColor& color) {
        // Rounds the plot coordinate to a pixel and then tests the 3x3 block around it for an
        // exact colour match; image.valid keeps the lookups at the edges inside the image.
        const int x = static_cast<int>(std::lround(chart.FChart->xAxis->coordToPixel(time)));
        const int y = static_cast<int>(std::lround(chart.FChart->yAxis->coordToPixel(value)));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.valid(x + dx, y + dy) && image.pixelColor(x + dx, y + dy) == color)
                    return true;
        return false;
    }
    static void wheel(QWidget* target, QPoint at, int angle) {
        // A vertical angle of 120 is one wheel notch; the event is sent synchronously to the
        // widget at the local point.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // Shared by useClock and record; NowMs gives record its starting point.
    TManualTimerClock clock;
    // Running sample count for feed; it is never reset within a test, including after ResetValue.
    int64_t fed = 0;
};

TEST_F(TimeChartTest, ANewChartHasItsDefaultsAndAFixedWindowOfFiveByFiveDivisions) {
    TSGTimeChart* chart = addChart();
    ASSERT_NE(chart, nullptr);

    // The 6-pixel frame insets the plot by 6 on each side: 300 - 12 = 288 wide and 200 - 12 = 188
    // high.
    EXPECT_EQ(chart->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(chart->FKindCode, 3);
    EXPECT_EQ(chart->FTypeName, "SGTimeChart");
    EXPECT_EQ(chart->FFormulaKind, kFormulaNumeric);
    EXPECT_TRUE(chart->FWantsTick);
    EXPECT_TRUE(chart->FWantsStream);
    EXPECT_FALSE(chart->FHiddenInRun);
    EXPECT_FALSE(chart->FIsSubElement);
    EXPECT_FALSE(chart->Timer().Enabled());
    EXPECT_EQ(chart->FChart->geometry(), QRect(6, 6, 288, 188));
    EXPECT_TRUE(chart->FCaption->isHidden());
    EXPECT_EQ(chart->FChart->graphCount(), 1);
    EXPECT_EQ(timeShown(*chart), QCPRange(0, 20));
    EXPECT_EQ(valueShown(*chart), QCPRange(0, 10));
    for (QCPAxis* axis : {chart->FChart->xAxis, chart->FChart->yAxis}) {
        EXPECT_EQ(axis->grid()->pen().color(), QColor(128, 128, 128));
        EXPECT_EQ(axis->grid()->pen().style(), Qt::SolidLine);
        EXPECT_FALSE(axis->grid()->subGridVisible());
        EXPECT_EQ(axis->tickLabelFont().family(), QStringLiteral("Arial"));
        EXPECT_EQ(axis->tickLabelFont().pointSize(), 10);
    }
    // Five divisions: six marks from end to end.
    chart->FChart->replot();
    // Tick marks fall every range / 5: every 4 s on the 0..20 time axis and every 2 on the 0..10
    // value axis.
    EXPECT_EQ(chart->FChart->xAxis->tickVector(), (QVector<double>{0, 4, 8, 12, 16, 20}));
    EXPECT_EQ(chart->FChart->yAxis->tickVector(), (QVector<double>{0, 2, 4, 6, 8, 10}));
    const QCPScatterStyle marker = chart->FSeries[0]->scatterStyle();
    EXPECT_EQ(marker.shape(), QCPScatterStyle::ssSquare);
    EXPECT_EQ(marker.size(), 2.0);
    EXPECT_EQ(marker.pen().style(), Qt::NoPen);
    EXPECT_EQ(marker.brush().color(), QColor(240, 70, 28));
    EXPECT_EQ(chart->FSeries[0]->pen().color(), QColor(240, 70, 28));
    EXPECT_EQ(chart->FSeries[0]->lineStyle(), QCPGraph::lsLine);

    // Numbers are written with a decimal comma, as in "dutycycle 0,2". Colours are written with
    // blue in the high byte, so the curve colour 240,70,28 appears as $001C46F0.
    EXPECT_EQ(sectionOf(*chart), "SGTIMECHART\r\n"
                                 "denom \"\"\r\n"
                                 "source \"\"\r\n"
                                 "unit \"\"\r\n"
                                 "position x=0 y=0\r\n"
                                 "size x=300 y=200\r\n"
                                 "showName false\r\n"
                                 "showSource false\r\n"
                                 "showUnit false\r\n"
                                 "dutycycle 0,2\r\n"
                                 "scaleTMin 0\r\n"
                                 "scaleTMax 20\r\n"
                                 "scaleYMin 0\r\n"
                                 "scaleYMax 10\r\n"
                                 "spacing x=5 y=5\r\n"
                                 "bckGndColor $00F0F0F0\r\n"
                                 "curveBackColor $00FFFFFF\r\n"
                                 "curveColor $001C46F0\r\n"
                                 "frameColor $00C0C0C0\r\n"
                                 "framewidth 6\r\n");
}

TEST_F(TimeChartTest, ThePeriodIsKeptBetweenAHundredthOfASecondAndAMinute) {
    struct Case {
        const char* name;
        double given;
        double kept;
    } const cases[] = {
        {"zero", 0.0, 0.01},       {"below the least", 0.001, 0.01}, {"negative", -3.0, 0.01},
        {"the least", 0.01, 0.01}, {"in between", 0.5, 0.5},         {"the most", 60.0, 60.0},
        {"above the most", 100.0, 60.0},
    };
    TSGTimeChart* chart = addChart();
    // All cases run on the same chart; each SetPeriod result depends only on its own input, so the
    // order does not matter.
    for (const Case& c : cases) {
        chart->SetPeriod(c.given);
        EXPECT_EQ(chart->FPeriod, c.kept) << c.name;
    }
}

TEST_F(TimeChartTest, AScaleEndPassingTheOtherMovesItByTheOldRange) {
    struct Step {
        const char* name;
        bool time;
        bool minimum;
        double value;
        double expectedMin;
        double expectedMax;
    } const steps[] = {
        {"time minimum beyond the maximum", true, true, 30, 30, 50},
        {"time maximum below the minimum", true, false, 25, 5, 25},
        {"time maximum within the range", true, false, 40, 5, 40},
        {"value maximum below the minimum", false, false, -5, -15, -5},
        {"value minimum beyond the maximum", false, true, 0, 0, 10},
        {"value minimum within the range", false, true, 2.5, 2.5, 10},
    };
    TSGTimeChart* chart = addChart();
    // The steps are cumulative on one chart that starts at time 0..20 and value 0..10. Setting the
    // time minimum to 30 moves the maximum up by the old range of 20, giving 30..50. Setting the
    // maximum to 25 then puts the minimum at 25 - 20 = 5. The value steps give -15..-5, then
    // 0..10, then 2.5..10.
    for (const Step& s : steps) {
        if (s.time)
            s.minimum ? chart->SetTimeMin(s.value) : chart->SetTimeMax(s.value);
        else
            s.minimum ? chart->SetValueMin(s.value) : chart->SetValueMax(s.value);
        const QCPRange expected(s.expectedMin, s.expectedMax);
        if (s.time) {
            EXPECT_EQ(QCPRange(chart->FTimeMin, chart->FTimeMax), expected) << s.name;
            // FTimeRange follows the current span; after "time maximum within the range" it is 40
            // - 5 = 35.
            EXPECT_EQ(chart->FTimeRange, s.expectedMax - s.expectedMin) << s.name;
            EXPECT_EQ(timeShown(*chart), expected) << s.name;
        } else {
            EXPECT_EQ(QCPRange(chart->FValueMin, chart->FValueMax), expected) << s.name;
            EXPECT_EQ(valueShown(*chart), expected) << s.name;
        }
    }
}

TEST_F(TimeChartTest, AHundredSamplesAtTheDefaultPeriodDoNotScrollAndTheHundredAndFirstDoes) {
    TSGTimeChart* chart = addChart();
    chart->SetValue(1.5);

    // 100 samples end at 20.0 s, which still fits the first page.
    feed(*chart, 100);

    EXPECT_EQ(chart->PointCount(0), 100);
    EXPECT_LE(chart->SampleTime(), 20.0);
    EXPECT_EQ(timeShown(*chart), QCPRange(0, 20));

    feed(*chart, 1);

    EXPECT_EQ(chart->PointCount(0), 101);
    // The 101st sample, at 20.2 s, moves the view by one whole page rather than scrolling it
    // smoothly.
    EXPECT_EQ(timeShown(*chart), QCPRange(20, 40));
    EXPECT_EQ(chart->Extent(), (TChartExtent{20, 40, 0, 10}));
    // Every point is kept, also those scrolled out of view.
    EXPECT_EQ(points(*chart).front().key, 0.2);
    EXPECT_EQ(points(*chart).back().key, 20.2);
}

TEST_F(TimeChartTest, AfterThreePagesWithoutATickNothingIsLostAndTheNextTickJumpsToLive) {
    TSGTimeChart* chart = addChart();
    // A perTick of 1000 means only feed's final tick runs, so all 301 samples, up to 60.2 s,
    // arrive in one display update. That update jumps straight to the page holding the newest
    // sample instead of stepping through pages.
    feed(*chart, 301, 1000);

    EXPECT_EQ(chart->PointCount(0), 301);
    EXPECT_EQ(chart->Lost(), 0U);
    EXPECT_EQ(timeShown(*chart), QCPRange(60, 80));
    // The 302nd sample, at 60.4 s, is still on the 60..80 page.
    feed(*chart, 1);
    EXPECT_EQ(timeShown(*chart), QCPRange(60, 80));
}

TEST_F(TimeChartTest, AValueThatArrivesOnceIsRecordedAtEveryPeriod) {
    TSGTimeChart* chart = addChart();
    useClock(*chart);
    chart->SetValue(3.5);
    chart->StreamStart();
    // The default period of 0.2 s becomes a 200 ms timer interval.
    EXPECT_EQ(chart->Timer().Interval(), 200);

    // Ten timer samples fall between 0 and 2100 ms (at 200, 400, ..., 2000), and each repeats the
    // value that was set once.
    record(*chart, 2100);

    const std::vector<QCPGraphData> recorded = points(*chart);
    ASSERT_EQ(recorded.size(), 10U);
    for (size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_DOUBLE_EQ(recorded[i].key, 0.2 * static_cast<double>(i + 1)) << i;
        EXPECT_EQ(recorded[i].value, 3.5) << i;
    }
}

TEST_F(TimeChartTest, DrawsTheRecordedPointsInTheCurveColourOverTheGridInItsColours) {
    TSGTimeChart* chart = addChart();
    chart->SetValue(5.0);
    // 50 samples cover 0.2..10 s at the value 5, which leaves the right half of the page empty.
    feed(*chart, 50);

    const QImage image = drawn(*chart);

    const QColor curve(240, 70, 28);
    const QColor grid(128, 128, 128);
    const QColor white(255, 255, 255);
    EXPECT_TRUE(near(image, *chart, 6.0, 5.0, curve));
    // The curve ends with the recording; the plot area shows white beyond it.
    EXPECT_FALSE(near(image, *chart, 14.0, 5.0, curve));
    EXPECT_TRUE(near(image, *chart, 14.0, 5.0, white));
    // 16 s is a vertical grid line, while neither 14 s nor the value 7 lies on one; ticks are at
    // multiples of 4 s and 2.
    EXPECT_TRUE(near(image, *chart, 16.0, 7.0, grid));
    EXPECT_FALSE(near(image, *chart, 14.0, 7.0, grid));
    // The chart's own background outside the plot area.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(240, 240, 240));
}

// Values are chosen per sample index: sample i is at (i + 1) * 0.01 s, so index 1000 is at about
// 10 s, and the NaN run from 800 to 1199 spans about 8..12 s. The last sample is at 19.9 s, so the
// view stays on the first page.
TEST_F(TimeChartTest, AViewOfManySamplesAColumnDrawsEachColumnFromItsLowestToItsHighestSample) {
    // 1990 samples at 0.01 s on a page of 20 s: about eight samples a pixel column.
    struct Check {
        double time;
        double value;
        bool drawn;
    };
    struct Case {
        const char* name;
        double (*value)(int sample);
        std::vector<Check> checks;
    } const cases[] = {
        {"alternating between 2 and 8, then steady at 5",
         [](int i) { return i < 1000 ? (i % 2 == 0 ? 2.0 : 8.0) : 5.0; },
         {{5.0, 3.0, true}, {5.0, 5.0, true}, {5.0, 7.0, true}, {5.0, 9.0, false}, {5.0, 1.0, false},
          {15.0, 5.0, true}, {15.0, 6.5, false}, {15.0, 3.5, false}}},
        {"a jump from 2 to 8 stays joined",
         [](int i) { return i < 1000 ? 2.0 : 8.0; },
         {{5.0, 2.0, true}, {5.0, 5.0, false}, {10.0, 5.0, true}, {15.0, 8.0, true}, {15.0, 5.0, false}}},
        {"a gap (NaN) leaves its columns empty",
         [](int i) { return i >= 800 && i < 1200 ? std::nan("") : 5.0; },
         {{5.0, 5.0, true}, {10.0, 5.0, false}, {15.0, 5.0, true}}},
    };
    const QColor curve(240, 70, 28);
    for (const Case& c : cases) {
        TSGTimeChart* chart = addChart();
        chart->SetPeriod(0.01);
        for (int i = 0; i < 1990; ++i) {
            chart->SetValue(c.value(i));
            // TakeSample's argument is 0 here, yet the keys still advance by the period; the
            // checks rely on that.
            chart->TakeSample(0);
        }
        chart->UpdateDisplay();
        ASSERT_EQ(timeShown(*chart), QCPRange(0, 20)) << c.name;
        const QImage image = drawn(*chart);
        for (const Check& check : c.checks)
            EXPECT_EQ(near(image, *chart, check.time, check.value, curve), check.drawn)
                << c.name << " at " << check.time << " s, " << check.value;
        // Each case builds its own chart and destroys it, so the charts do not overlap in the
        // grab.
        chart->Destroy();
    }
}

TEST_F(TimeChartTest, ResettingWhileRecordingEmptiesTheCurveAndStartsAgainNearZeroInTheConfiguredWindow) {
    TSGTimeChart* chart = addChart();
    useClock(*chart);
    chart->StreamStart();
    // Running to 20300 ms gives 101 samples; the last one, at 20.2 s, has already moved the view
    // to the second page.
    record(*chart, 20300);
    ASSERT_EQ(timeShown(*chart), QCPRange(20, 40));
    ASSERT_EQ(chart->PointCount(0), 101);

    chart->ResetValue();

    EXPECT_EQ(chart->PointCount(0), 0);
    EXPECT_EQ(chart->SampleTime(), 0.0);
    EXPECT_EQ(timeShown(*chart), QCPRange(0, 20));
    // The next two timer ticks after the reset, at 20500 and 20700 ms on the clock, are recorded
    // as 0.2 and 0.4 s, so the time axis restarts from the reset.
    record(*chart, 20700);
    const std::vector<QCPGraphData> recorded = points(*chart);
    ASSERT_EQ(recorded.size(), 2U);
    EXPECT_EQ(recorded[0].key, 0.2);
    EXPECT_EQ(recorded[1].key, 0.4);
}

TEST_F(TimeChartTest, ClosingAndReopeningTheConnectionContinuesTheTimeAxis) {
    TSGTimeChart* chart = addChart();
    useClock(*chart);
    chart->StreamStart();
    record(*chart, 1000);
    ASSERT_EQ(points(*chart).back().key, 1.0);

    chart->StreamStop();
    // The clock moves five seconds with the connection closed; the stopped timer adds nothing to
    // the five samples.
    record(*chart, 6000);
    EXPECT_EQ(chart->PointCount(0), 5);
    chart->StreamStart();
    // 300 ms after reopening, one sample is taken; it lands at 1.2 s, just after the last one
    // before the gap.
    record(*chart, 6300);

    const std::vector<QCPGraphData> recorded = points(*chart);
    ASSERT_EQ(recorded.size(), 6U);
    EXPECT_EQ(recorded.back().key, 1.2) << "the five seconds without a connection must not count";
}

TEST_F(TimeChartTest, ARunningTimerTakesANewPeriodAtOnce) {
    TSGTimeChart* chart = addChart();
    chart->StreamStart();
    ASSERT_EQ(chart->Timer().Interval(), 200);
    // Charts record while the worksheet is edited: a new period counts from now on.
    chart->SetPeriod(0.5);
    EXPECT_EQ(chart->Timer().Interval(), 500);
    EXPECT_TRUE(chart->Timer().Enabled());
    chart->StreamStop();
    chart->StreamStart();
    EXPECT_EQ(chart->Timer().Interval(), 500);
    chart->StreamStop();
}

TEST_F(TimeChartTest, TheWheelZoomsTheTimeAxisAroundThePointer) {
    TSGTimeChart* chart = addChart();
    QCPAxis* time = chart->FChart->xAxis;
    chart->FChart->replot();
    // The pointer is placed at the pixel for 5 s, and `pointed` reads that pixel back, so rounding
    // does not affect the expected range.
    const QPoint at(static_cast<int>(std::lround(time->coordToPixel(5.0))), chart->FChart->height() / 2);
    const double pointed = time->pixelToCoord(at.x());

    wheel(chart->FChart, at, 120);

    EXPECT_TRUE(chart->Zoomed());
    // One notch shrinks both distances from the pointer to 0.8 of their size. At 5 s that gives 5
    // - 4 = 1 and 5 + 15 * 0.8 = 17; the value axis stays as it was.
    EXPECT_NEAR(timeShown(*chart).lower, pointed - pointed * 0.8, 1e-9);
    EXPECT_NEAR(timeShown(*chart).upper, pointed + (20 - pointed) * 0.8, 1e-9);
    EXPECT_EQ(valueShown(*chart), QCPRange(0, 10));
}

TEST_F(TimeChartTest, ARectangleDraggedWithTheLeftButtonZoomsIntoIt) {
    TSGTimeChart* chart = addChart();
    QCustomPlot* plot = chart->FChart;
    plot->replot();
    const QPoint from(static_cast<int>(std::lround(plot->xAxis->coordToPixel(4.0))),
                      static_cast<int>(std::lround(plot->yAxis->coordToPixel(8.0))));
    const QPoint to(static_cast<int>(std::lround(plot->xAxis->coordToPixel(10.0))),
                    static_cast<int>(std::lround(plot->yAxis->coordToPixel(2.0))));

    // Expectations come from the pixels that were actually pressed, so they are exact. The screen
    // y grows downward, so `to` (value 2) gives the lower end of the value range.
    const QCPRange expectedTime(plot->xAxis->pixelToCoord(from.x()), plot->xAxis->pixelToCoord(to.x()));
    const QCPRange expectedValue(plot->yAxis->pixelToCoord(to.y()), plot->yAxis->pixelToCoord(from.y()));

    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);

    EXPECT_TRUE(chart->Zoomed());
    EXPECT_EQ(timeShown(*chart), expectedTime);
    EXPECT_EQ(valueShown(*chart), expectedValue);
    // Within a pixel's rounding, the zoom covers the requested 4..10 s and 2..8.
    EXPECT_NEAR(timeShown(*chart).lower, 4.0, 0.2);
    EXPECT_NEAR(timeShown(*chart).upper, 10.0, 0.2);
    EXPECT_NEAR(valueShown(*chart).lower, 2.0, 0.2);
    EXPECT_NEAR(valueShown(*chart).upper, 8.0, 0.2);

    // A click without a drag changes nothing.
    const QCPRange zoomed = timeShown(*chart);
    QTest::mouseClick(plot, Qt::LeftButton, {}, from);
    EXPECT_EQ(timeShown(*chart), zoomed);
}

TEST_F(TimeChartTest, WhileZoomedTheViewStaysAndADoubleClickMakesUpThePagesOwedAtOnce) {
    TSGTimeChart* chart = addChart();
    chart->FChart->replot();
    // Two notches at the centre.
    wheel(chart->FChart, QPoint(chart->FChart->width() / 2, chart->FChart->height() / 2), 240);
    const QCPRange zoomed = timeShown(*chart);
    ASSERT_TRUE(chart->Zoomed());

    // While zoomed, sampling continues, but paging goes into PendingShift: 301 samples reach 60.2
    // s, so three pages of 20 s are owed, and Extent still reports the configured first page.
    feed(*chart, 301);

    EXPECT_EQ(timeShown(*chart), zoomed);
    EXPECT_EQ(chart->Extent(), (TChartExtent{0, 20, 0, 10}));
    EXPECT_EQ(chart->PendingShift(), 60.0);

    // A double click ends the zoom and applies all owed pages in one step, landing on 60..80.
    QTest::mouseDClick(chart->FChart, Qt::LeftButton, {}, QPoint(20, 20));

    EXPECT_FALSE(chart->Zoomed());
    EXPECT_EQ(chart->PendingShift(), 0.0);
    EXPECT_EQ(timeShown(*chart), QCPRange(60, 80));
    // Then the window goes on page by page.
    feed(*chart, 100);
    EXPECT_EQ(timeShown(*chart), QCPRange(80, 100));
}

TEST_F(TimeChartTest, TheCaptionShowsNameUnitAndFormulaAsAskedAndPushesTheChartDown) {
    struct Case {
        const char* name;
        bool showName;
        bool showUnit;
        bool showSource;
        const char* unit;
        const char* caption;
    } const cases[] = {
        {"name", true, false, false, "°C", "Kessel"},
        {"name and unit", true, true, false, "°C", "Kessel in °C"},
        {"all three", true, true, true, "°C", "Kessel in °C =#5*2"},
        {"formula only", false, false, true, "°C", " =#5*2"},
        {"only an empty unit", false, true, false, "", ""},
    };
    TSGTimeChart* chart = addChart();
    chart->SetName("Kessel");
    chart->SetSource("#5*2");
    // The name and source stay the same while each case sets the unit and all three flags. The
    // unit is joined with " in " and the formula with " =".
    for (const Case& c : cases) {
        chart->SetUnit(c.unit);
        chart->SetShowName(c.showName);
        chart->SetShowUnit(c.showUnit);
        chart->SetShowSource(c.showSource);

        // The caption stays visible with a line's height even when its only part is an empty unit.
        EXPECT_FALSE(chart->FCaption->isHidden()) << c.name;
        EXPECT_EQ(chart->FCaption->text(), QString::fromUtf8(c.caption)) << c.name;
        const int line = TextHeightOf(chart->FCaption->font());
        ASSERT_GT(line, 0);
        EXPECT_EQ(chart->CaptionHeight(), line) << c.name;
        EXPECT_EQ(chart->FCaption->geometry(), QRect(12, 9, 282, line)) << c.name;
        // The plot starts 5 pixels below the caption line and loses that space from its height:
        // 188 - line - 6.
        EXPECT_EQ(chart->FChart->geometry(), QRect(6, 6 + line + 5, 288, 200 - 12 - line - 6)) << c.name;
    }

    // With every part turned off, the caption hides and the plot gets back its full 6,6,288,188.
    chart->SetShowUnit(false);
    EXPECT_TRUE(chart->FCaption->isHidden());
    EXPECT_EQ(chart->CaptionHeight(), 0);
    EXPECT_EQ(chart->FChart->geometry(), QRect(6, 6, 288, 188));
}

TEST_F(TimeChartTest, AWiderFrameMovesTheChartInwards) {
    TSGTimeChart* chart = addChart();
    chart->SetFrameWidth(10);
    // The frame insets the plot on every side: 300 - 20 = 280 by 200 - 20 = 180. A later width
    // change keeps that inset.
    EXPECT_EQ(chart->FChart->geometry(), QRect(10, 10, 280, 180));
    chart->SetWidth(400);
    EXPECT_EQ(chart->FChart->geometry(), QRect(10, 10, 380, 180));
}

TEST_F(TimeChartTest, ARecordingChartOnTheSystemClockSamplesAtItsPeriodAndStopsWhenDestroyed) {
    TSGTimeChart* chart = addChart();
    chart->SetPeriod(0.01);
    chart->SetValue(2.0);
    chart->StreamStart();

    // This test uses the real timer: it waits for at least five samples rather than a fixed time,
    // so a slow machine only delays it.
    ASSERT_TRUE(WaitUntil([&] { return chart->Buffer().Taken() >= 5; }));
    chart->UpdateDisplay();

    const std::vector<QCPGraphData> recorded = points(*chart);
    ASSERT_GE(recorded.size(), 5U);
    for (size_t i = 0; i < recorded.size(); ++i) {
        // Real timing can only run late, so each key is at least its sample count times the
        // period, with a small tolerance for floating point.
        EXPECT_GE(recorded[i].key, 0.01 * static_cast<double>(i + 1) - 1e-9) << i;
        EXPECT_EQ(recorded[i].value, 2.0) << i;
    }
    // Destroyed while recording: the timer stops before the chart goes.
    chart->Destroy();
    EXPECT_EQ(instruments.Count(), 0);
}

} // namespace

namespace {

// The charts' own figures with their long-run cases on the test's clock.
class TimeChartRecordingTest : public TimeChartTest {
protected:
    // A sample as the timer takes it, of the value given.
    static void sample(TSGTimeChart& chart, double value) {
        // Sets the value and samples it at once, so each call records exactly that value.
        chart.SetValue(value);
        chart.TakeSample(0);
    }
    static void hover(TSGTimeChart& chart, double time, double value) {
        // A plain mouse move to the pixel of (time, value); the axes must already have been laid
        // out by a replot for the mapping to be right.
        const QPointF at(chart.FChart->xAxis->coordToPixel(time), chart.FChart->yAxis->coordToPixel(value));
        QMouseEvent move(QEvent::MouseMove, at, chart.FChart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart.FChart, &move);
    }
};

TEST_F(TimeChartRecordingTest, EveryValueDrawsExactlyTheValuesReceivedAtTheirArrival) {
    TSGTimeChart* chart = addChart();
    useClock(*chart);
    // In every-value mode the timer period adds no samples; each SetValue while streaming is
    // recorded at its arrival time.
    chart->SetEveryValue(true);
    chart->StreamStart();
    ASSERT_TRUE(clock.RunTo(0));

    const struct {
        int64_t atMs;
        double value;
    } arrivals[] = {{150, 1.5}, {153, -2.0}, {153, 7.0}, {990, 4.25}, {1730, 0.125}};
    for (const auto& arrival : arrivals) {
        ASSERT_TRUE(clock.RunTo(arrival.atMs));
        chart->SetValue(arrival.value);
    }
    ASSERT_TRUE(clock.RunTo(1800));
    chart->UpdateDisplay();

    const std::vector<QCPGraphData> drawn = DrawnPoints(*chart, 0);
    ASSERT_EQ(drawn.size(), std::size(arrivals)) << "the period adds no sample of its own";
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Keys are the arrival times in seconds: 150 ms becomes 0.15.
        EXPECT_EQ(drawn[i].key, static_cast<double>(arrivals[i].atMs) / 1000.0) << i;
        EXPECT_EQ(drawn[i].value, arrivals[i].value) << i;
    }
    EXPECT_EQ(points(*chart).size(), std::size(arrivals));
    // Values that arrive while the connection is closed are not recorded.
    chart->StreamStop();
    // After StreamStop, the value is dropped instead of being recorded.
    chart->SetValue(99.0);
    chart->UpdateDisplay();
    EXPECT_EQ(chart->PointCount(0), 5);
}

TEST_F(TimeChartRecordingTest, SamplesOlderThanTheKeptSpanAreRemovedAtTheBoundary) {
    TSGTimeChart* chart = addChart();
    chart->SetPeriod(0.25);
    // 0.01 hours are 36 seconds.
    chart->SetHistoryHours(0.01);
    for (int i = 1; i <= 200; ++i) {
        sample(*chart, i);
        if (i % 2 == 0)
            chart->UpdateDisplay();
    }

    const std::vector<QCPGraphData> kept = points(*chart);
    // The newest is at 50 s: the one at exactly 14 s is kept, the one before it not.
    ASSERT_EQ(kept.size(), 145U);
    EXPECT_EQ(kept.front().key, 14.0);
    EXPECT_EQ(kept.front().value, 56.0);
    EXPECT_EQ(kept.back().key, 50.0);
    EXPECT_EQ(kept.back().value, 200.0);
    EXPECT_EQ(chart->History().FirstTime(), 14.0);
}

TEST_F(TimeChartRecordingTest, AWindowThreadStalledForFiveSecondsLosesNothing) {
    TSGTimeChart* chart = addChart();
    useClock(*chart);
    chart->SetPeriod(0.01);
    chart->SetValue(2.5);
    chart->StreamStart();

    // No display tick for five seconds.
    ASSERT_TRUE(clock.RunTo(5000));
    chart->UpdateDisplay();

    EXPECT_EQ(chart->PointCount(0), 500);
    EXPECT_EQ(chart->Lost(), 0U);
    EXPECT_EQ(chart->LostNotice(), QString());
    const std::vector<QCPGraphData> kept = points(*chart);
    EXPECT_DOUBLE_EQ(kept.back().key, 5.0);
    chart->StreamStop();
}

TEST_F(TimeChartRecordingTest, AStallAtAHundredThousandValuesASecondLosesNothingOnEveryValue) {
    TSGTimeChart* chart = addChart();
    useClock(*chart);
    chart->SetEveryValue(true);
    chart->StreamStart();
    ASSERT_TRUE(clock.RunTo(0));

    // A receive thread delivers five seconds' worth while the window thread does nothing.
    constexpr int kValues = 500000;
    // The receiver thread calls SetValue with no display ticks; it is joined before UpdateDisplay,
    // so all 500000 values are handed over before the curve is read.
    std::thread receiver([chart] {
        for (int i = 0; i < kValues; ++i)
            chart->SetValue(static_cast<double>(i));
    });
    receiver.join();
    chart->UpdateDisplay();

    ASSERT_EQ(chart->PointCount(0), kValues);
    EXPECT_EQ(chart->Lost(), 0U);
    const TCurveHistory& curve = chart->History().Curve(0);
    // The first and last values confirm that the order is preserved from end to end.
    EXPECT_EQ(curve.ValueAt(curve.First()), 0.0);
    EXPECT_EQ(curve.ValueAt(curve.End() - 1), kValues - 1.0);
    chart->StreamStop();
}

TEST_F(TimeChartRecordingTest, BeyondTheHandOversBoundTheChartShowsHowManySamplesWereLost) {
    TSGTimeChart* chart = addChart();
    // At 0.01 s the bound's samples fit well into the kept day.
    chart->SetPeriod(0.01);
    // The hand-over buffer holds at most MaxPending samples between display ticks; the samples
    // beyond that are counted as lost instead of being stored.
    const auto bound = static_cast<int64_t>(chart->Buffer().MaxPending());
    for (int64_t i = 0; i < bound + 7; ++i)
        chart->TakeSample(0);
    chart->UpdateDisplay();

    EXPECT_EQ(chart->PointCount(0), bound);
    EXPECT_EQ(chart->Lost(), 7U);
    // The notice gives the lost count; ResetValue clears it along with the curve.
    EXPECT_EQ(chart->LostNotice(), QStringLiteral("7 Werte verloren"));
    chart->ResetValue();
    EXPECT_EQ(chart->LostNotice(), QString());
}

TEST_F(TimeChartRecordingTest, AWindowShorterThanTheTickJumpsToLiveAtEveryTick) {
    TSGTimeChart* chart = addChart();
    useClock(*chart);
    chart->SetPeriod(0.01);
    // With a page of 0.1 s and ticks every 400 ms, each tick brings about 40 new samples, which is
    // several pages' worth.
    chart->SetTimeMax(0.1);
    chart->StreamStart();
    for (int64_t at = 400; at <= 4000; at += 400) {
        ASSERT_TRUE(clock.RunTo(at));
        chart->UpdateDisplay();
        const double newest = chart->SampleTime();
        EXPECT_LT(timeShown(*chart).lower, newest) << at;
        EXPECT_GE(timeShown(*chart).upper, newest) << at;
        EXPECT_NEAR(timeShown(*chart).size(), 0.1, 1e-9) << at;
        // Pages stay where the configured window puts them.
        const double pages = timeShown(*chart).lower / 0.1;
        EXPECT_NEAR(pages, std::round(pages), 1e-6) << at;
    }
    chart->StreamStop();
}

TEST_F(TimeChartRecordingTest, HoveringShowsTheNearestSamplesTimeAndValue) {
    struct Case {
        const char* name;
        double time;
        // Sample i is at i * 0.25 s with value i * 1.25. Times are matched to the nearest sample
        // and clamped to the first and the newest, and the readout uses a decimal comma.
        const char* readout;
    } const cases[] = {
        {"between, nearer the earlier", 2.6, "2,5 s\n12,5"},
        {"between, nearer the later", 2.7, "2,75 s\n13,75"},
        {"before the first", 0.05, "0,25 s\n1,25"},
        {"after the newest", 19.0, "5 s\n25"},
    };
    TSGTimeChart* chart = addChart();
    chart->SetPeriod(0.25);
    for (int i = 1; i <= 20; ++i)
        sample(*chart, i * 1.25);
    chart->UpdateDisplay();
    // Replots so that hover's pixel mapping matches the drawn axes.
    drawn(*chart);
    for (const Case& c : cases) {
        hover(*chart, c.time, 5.0);
        EXPECT_EQ(chart->ReadoutText(), QString::fromUtf8(c.readout)) << c.name;
    }
    // Leaving the plot clears the readout.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart->FChart, &leave);
    EXPECT_EQ(chart->ReadoutText(), QString());
}

TEST_F(TimeChartRecordingTest, TheLaterSettingsAreSavedOnlyWhenChanged) {
    TSGTimeChart* chart = addChart();
    const std::string plain = sectionOf(*chart);
    // These keys are absent while at their defaults, so the section stays the same as the plain
    // one.
    EXPECT_EQ(plain.find("everyValue"), std::string::npos);
    EXPECT_EQ(plain.find("historyHours"), std::string::npos);

    chart->SetEveryValue(true);
    chart->SetHistoryHours(1.5);
    const std::string changed = sectionOf(*chart);
    // Changed settings are appended after the plain section, in this order.
    EXPECT_EQ(changed, plain + "everyValue true\r\nhistoryHours 1,5\r\n");
    // The kept span is capped at 168 hours.
    chart->SetHistoryHours(500.0);
    EXPECT_EQ(chart->FHistoryHours, 168.0);
}

} // namespace
