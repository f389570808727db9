/*
 * Tests that time charts share one sampling thread. Many charts of both kinds each sample their
 * own value on a single thread, and that thread ends when the charts are gone. A chart that is
 * refused a thread reports the reason until a later start obtains one. Sampling progress is read
 * from each chart's buffer count.
 */
#include "instruments/TimeChartBase.h"

#include "ChartSamples.h"
#include "InstrumentHostFixture.h"
#include "RefusedThreads.h"
#include "ThreadCount.h"
#include "WaitUntil.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGTimeChart.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class TimeChartBaseTest : public InstrumentHostTest {
protected:
    // True once every chart's buffer has taken at least count samples.
    static bool allSampled(const std::vector<TSGTimeChartBase*>& charts, uint64_t count) {
        return std::all_of(charts.begin(), charts.end(),
                           [count](const TSGTimeChartBase* chart) { return chart->Buffer().Taken() >= count; });
    }
};

// Each chart used to start a thread of its own, so that many charts ran into the per-user
// thread limit; now one thread samples them all, and each chart still records its own value.
TEST_F(TimeChartBaseTest, TwoThousandChartsSampleOnOneThread) {
    constexpr int kTimeCharts = 1500;
    constexpr int kFourCurveCharts = 500;
    // No sampling thread exists before the first chart is added.
    ASSERT_EQ(ThreadCount(kSamplingThreadName), 0);
    const int before = ThreadCount();
    std::vector<TSGTimeChartBase*> charts;
    for (int i = 0; i < kTimeCharts; ++i)
        charts.push_back(add<TSGTimeChart>(TSGTimeChart::Kind()));
    for (int i = 0; i < kFourCurveCharts; ++i)
        charts.push_back(add<TSGMultiTimeChart>(TSGMultiTimeChart::Kind()));
    for (size_t i = 0; i < charts.size(); ++i) {
        ASSERT_NE(charts[i], nullptr) << i;
        // Each chart gets its index as its value, so its first kept sample identifies it.
        charts[i]->SetValue(static_cast<double>(i));
        charts[i]->SetPeriod(0.05);
        charts[i]->StreamStart();
    }

    ASSERT_TRUE(WaitUntil([&] { return allSampled(charts, 2); }, 30000));

    EXPECT_EQ(ThreadCount(kSamplingThreadName), 1);
    // The whole process gained exactly one thread for all 2000 charts.
    EXPECT_EQ(ThreadCount(), before + 1);
    for (size_t i = 0; i < charts.size(); ++i) {
        charts[i]->StreamStop();
        charts[i]->UpdateDisplay();
        const std::vector<QCPGraphData> points = KeptSamples(*charts[i], 0);
        ASSERT_GE(points.size(), 2U) << i;
        EXPECT_EQ(points.front().value, static_cast<double>(i)) << i;
        EXPECT_EQ(charts[i]->SamplingFault(), "") << i;
    }
    destroyAll();
    // Destroying every chart ends the shared thread.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == before; }));
    EXPECT_EQ(ThreadCount(kSamplingThreadName), 0);
}

// Under a thread limit the chart shows why it records nothing; its next start samples once a
// thread can be had.
TEST_F(TimeChartBaseTest, AChartTheSystemGivesNoSamplingThreadSaysSoUntilItGetsOne) {
    ASSERT_EQ(ThreadCount(kSamplingThreadName), 0);
    const QString refused =
        QStringLiteral("Abtastthread konnte nicht gestartet werden: Die Ressource ist zur Zeit nicht verfügbar");
    TSGTimeChart* chart = nullptr;
    {
        TRefusedThreads limit;
        chart = add<TSGTimeChart>(TSGTimeChart::Kind());
        ASSERT_NE(chart, nullptr);
        // The refusal is reported as soon as the chart is added, before any start.
        EXPECT_EQ(chart->SamplingFault(), refused);
        chart->SetPeriod(0.01);
        chart->StreamStart();
        // A start under the limit fails the same way, and the chart's tooltip shows the fault.
        EXPECT_EQ(chart->SamplingFault(), refused);
        EXPECT_EQ(chart->FChart->toolTip(), refused);
        EXPECT_EQ(ThreadCount(kSamplingThreadName), 0);
        chart->StreamStop();
    }
    // The refused chart recorded nothing.
    EXPECT_EQ(chart->Buffer().Taken(), 0U);

    // Outside the limit, a new start gets the thread and clears the fault and the tooltip.
    chart->StreamStart();

    EXPECT_EQ(chart->SamplingFault(), "");
    EXPECT_EQ(chart->FChart->toolTip(), "");
    EXPECT_TRUE(WaitUntil([&] { return chart->Buffer().Taken() >= 3; }));
    chart->StreamStop();
}

} // namespace
