// Costs of the charts: one display tick on a chart with ten hours of history beside the same tick
// on a chart holding one page, the memory a recorded sample takes, and how punctually ten
// sampling timers call at 0.01 s (with the processor time ten idle charts cost).
#include "app/Startup.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGTimeChart.h"
#include "ui/MainForm.h"
#include "ui/WorksheetHost.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Ten hours at 100 samples a second, and then half a page more, so that both charts of the
// tick benchmarks show the same share of a page.
constexpr int64_t kLongHistory = 3600000 + 1000;
constexpr int64_t kFreshHistory = 1000;
constexpr int kSamplesPerTick = 40;
constexpr int64_t kPeriodMs = 10;
constexpr int kTickIterations = 250;

// A whole program on its edit tab with an empty worksheet.
std::unique_ptr<TProgram> startProgram() {
    auto program = std::make_unique<TProgram>();
    program->Init();
    program->MainForm->show();
    while (program->SecondInitRuns() == 0)
        QCoreApplication::processEvents();
    program->Host->DestroyInstruments();
    return program;
}

template <class T> T* addChart(TProgram& program) {
    auto* chart = static_cast<T*>(program.AddInstrument(T::Kind()));
    chart->SetPeriod(kPeriodMs / 1000.0);
    return chart;
}

// Records `count` samples at the period as the timer and the tick would, 100 per tick, and
// returns the elapsed time reached.
int64_t recordHistory(TSGTimeChartBase& chart, int64_t count, int64_t elapsedMs = 0) {
    for (int64_t i = 1; i <= count; ++i) {
        elapsedMs += kPeriodMs;
        chart.TakeSample(elapsedMs);
        if (i % 100 == 0)
            chart.UpdateDisplay();
    }
    chart.UpdateDisplay();
    QCoreApplication::processEvents();
    return elapsedMs;
}

// One tick: the 40 samples of 0.4 s at 100 a second are drained into the chart, which is then
// drawn at 300 x 200 on the offscreen platform.
void chartTick(benchmark::State& state, int64_t history) {
    auto program = startProgram();
    TSGTimeChart* chart = addChart<TSGTimeChart>(*program);
    chart->SetValue(5.0);
    int64_t elapsedMs = recordHistory(*chart, history);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kSamplesPerTick; ++i) {
            elapsedMs += kPeriodMs;
            chart->SetValue(static_cast<double>(elapsedMs % 1000) / 100.0);
            chart->TakeSample(elapsedMs);
        }
        state.ResumeTiming();
        chart->UpdateDisplay();
        chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
        state.PauseTiming();
        // The redraw the tick queued has been done above.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["points"] = chart->PointCount(0);
}

void BM_ChartTickFreshChart(benchmark::State& state) {
    chartTick(state, kFreshHistory);
}
BENCHMARK(BM_ChartTickFreshChart)->Unit(benchmark::kMicrosecond)->Iterations(kTickIterations);

void BM_ChartTickLongHistory(benchmark::State& state) {
    chartTick(state, kLongHistory);
}
BENCHMARK(BM_ChartTickLongHistory)->Unit(benchmark::kMicrosecond)->Iterations(kTickIterations);

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A million samples on four curves: the heap's growth per sample and curve.
void BM_MultiChartMemory(benchmark::State& state) {
    constexpr int64_t kSamples = 1000000;
    auto program = startProgram();
    double bytesPerPoint = 0.0;
    for (auto _ : state) {
        TSGMultiTimeChart* chart = addChart<TSGMultiTimeChart>(*program);
        chart->SetValue(1.0);
        QCoreApplication::processEvents();
        const size_t before = heapInUse();
        recordHistory(*chart, kSamples);
        const size_t after = heapInUse();
        bytesPerPoint = static_cast<double>(after - before) / static_cast<double>(kSamples * 4);
        benchmark::DoNotOptimize(chart->PointCount(3));
        chart->Destroy();
    }
    state.counters["bytes_per_sample_per_curve"] = bytesPerPoint;
}
BENCHMARK(BM_MultiChartMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Ten charts sample at 0.01 s for 10 s with the display tick every 400 ms: the calls made
// against the calls due, and how late they came. Then the ten stand idle and their processor
// time is measured.
void BM_SamplingTimerJitter(benchmark::State& state) {
    constexpr int kCharts = 10;
    constexpr int kRunMs = 10000;
    constexpr int kIdleMs = 3000;
    auto program = startProgram();
    std::vector<TSGTimeChart*> charts;
    for (int i = 0; i < kCharts; ++i)
        charts.push_back(addChart<TSGTimeChart>(*program));
    QTimer tick;
    tick.setInterval(400);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (TSGTimeChart* chart : charts)
            chart->UpdateDisplay();
    });

    double made = 0;
    double due = 0;
    double dropped = 0;
    double latenessSum = 0;
    double latenessWorst = 0;
    double latenessCount = 0;
    double idlePercent = 0;
    for (auto _ : state) {
        for (TSGTimeChart* chart : charts) {
            chart->ResetValue();
            chart->StreamStart();
        }
        tick.start();
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        loop.exec();
        tick.stop();
        for (TSGTimeChart* chart : charts) {
            const int64_t elapsed = chart->Timer().Elapsed();
            const uint64_t taken = chart->Buffer().Taken();
            chart->StreamStop();
            due += static_cast<double>(elapsed / kPeriodMs);
            made += static_cast<double>(taken);
        }
        for (TSGTimeChart* chart : charts) {
            chart->UpdateDisplay();
            dropped += static_cast<double>(chart->Buffer().Dropped());
            const QSharedPointer<QCPGraphDataContainer> data = chart->FSeries[0]->data();
            int64_t index = 0;
            for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
                ++index;
                const double late = it->key * 1000.0 - static_cast<double>(index * kPeriodMs);
                latenessSum += late;
                latenessWorst = std::max(latenessWorst, late);
                latenessCount += 1;
            }
        }
        // Let every timer notice the switch-off, then measure them idle.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpuBefore = processSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
        const double cpu = processSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        idlePercent = 100.0 * cpu / wall;
    }
    state.counters["calls_made"] = made;
    state.counters["calls_due"] = due;
    state.counters["dropped"] = dropped;
    state.counters["late_mean_ms"] = latenessCount > 0 ? latenessSum / latenessCount : 0;
    state.counters["late_worst_ms"] = latenessWorst;
    state.counters["idle_cpu_percent_of_core"] = idlePercent;
}
BENCHMARK(BM_SamplingTimerJitter)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
