// Costs of the charts: one display tick on a chart with ten hours of history beside the same tick
// on a chart holding one page, the same tick on a four-curve chart holding a day and showing all
// of it, the memory a recorded sample takes over a day and over a week, how punctually ten
// sampling timers call at 0.01 s (with the processor time ten idle charts cost), and a chart
// that records 100,000 values a second as they arrive.
#include "app/Startup.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGTimeChart.h"
#include "ui/MainForm.h"
#include "ui/WorksheetHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <pthread.h>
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

// Processor seconds of a clock: the process's, or one thread's.
double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double processSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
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

constexpr int64_t kDaySamples = 24 * 3600 * 100;
// What the window thread takes at once while a day is recorded in a benchmark: well below the
// hand-over's bound.
constexpr int64_t kSamplesPerDrain = 4000;

// A signal that differs from sample to sample, so that the level of detail has work to do.
void setWave(TSGMultiTimeChart& chart, int64_t sample) {
    const double base = std::sin(static_cast<double>(sample) * 0.0007) * 4.0 + 5.0;
    chart.SetValue(base);
    for (int i = 0; i < TSGMultiTimeChart::kCompanions; ++i)
        chart.Companion(i)->SetValue(base + static_cast<double>((sample + i) % 5) * 0.1);
}

// Samples `count` more at 0.01 s on every curve, as the timer would, draining as the tick would.
void recordWave(TSGMultiTimeChart& chart, int64_t first, int64_t count) {
    for (int64_t i = first; i < first + count; ++i) {
        setWave(chart, i);
        chart.TakeSample(i * kPeriodMs);
        if ((i + 1) % kSamplesPerDrain == 0)
            chart.UpdateDisplay();
    }
    chart.UpdateDisplay();
}

TSGMultiTimeChart* addDayChart(TProgram& program) {
    auto* chart = addChart<TSGMultiTimeChart>(program);
    // A page of a minute; the default "Verlauf" of a day.
    chart->SetTimeMax(60.0);
    return chart;
}

// A four-curve chart holding 24 hours at 0.01 s, zoomed out to all of it: one tick brings 40
// samples per curve and the chart is drawn. To be compared with BM_ChartTickFreshChart.
void BM_ChartZoomedOutDay(benchmark::State& state) {
    auto program = startProgram();
    TSGMultiTimeChart* chart = addDayChart(*program);
    recordWave(*chart, 0, kDaySamples);
    chart->ZoomTo(0.0, static_cast<double>(kDaySamples) / 100.0, 0.0, 10.0);
    QCoreApplication::processEvents();
    int64_t next = kDaySamples;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kSamplesPerTick; ++i, ++next) {
            setWave(*chart, next);
            chart->TakeSample(next * kPeriodMs);
        }
        state.ResumeTiming();
        chart->UpdateDisplay();
        chart->FChart->replot(QCustomPlot::rpImmediateRefresh);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["samples_per_curve"] = static_cast<double>(chart->PointCount(0));
    state.counters["points_drawn_per_curve"] = chart->FSeries[0]->data()->size();
}
BENCHMARK(BM_ChartZoomedOutDay)->Unit(benchmark::kMicrosecond)->Iterations(kTickIterations);

// The heap a four-curve chart takes for a day at 0.01 s, per sample and curve.
void BM_ChartDayMemory(benchmark::State& state) {
    auto program = startProgram();
    double perSample = 0.0;
    double megabytes = 0.0;
    for (auto _ : state) {
        TSGMultiTimeChart* chart = addDayChart(*program);
        QCoreApplication::processEvents();
        malloc_trim(0);
        const size_t before = heapInUse();
        recordWave(*chart, 0, kDaySamples);
        const size_t after = heapInUse();
        megabytes = static_cast<double>(after - before) / 1e6;
        perSample = static_cast<double>(after - before) / static_cast<double>(kDaySamples * 4);
        benchmark::DoNotOptimize(chart->PointCount(3));
        chart->Destroy();
    }
    state.counters["bytes_per_sample_per_curve"] = perSample;
    state.counters["megabytes"] = megabytes;
}
BENCHMARK(BM_ChartDayMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Seven days at 0.01 s through the default "Verlauf" of a day: the heap after the week against
// the heap after the first day.
void BM_ChartWeekRun(benchmark::State& state) {
    auto program = startProgram();
    double dayMegabytes = 0.0;
    double weekMegabytes = 0.0;
    double kept = 0.0;
    for (auto _ : state) {
        TSGMultiTimeChart* chart = addDayChart(*program);
        QCoreApplication::processEvents();
        malloc_trim(0);
        const size_t before = heapInUse();
        recordWave(*chart, 0, kDaySamples);
        dayMegabytes = static_cast<double>(heapInUse() - before) / 1e6;
        for (int day = 1; day < 7; ++day)
            recordWave(*chart, day * kDaySamples, kDaySamples);
        weekMegabytes = static_cast<double>(heapInUse() - before) / 1e6;
        kept = static_cast<double>(chart->PointCount(0));
        chart->Destroy();
    }
    state.counters["day_megabytes"] = dayMegabytes;
    state.counters["week_megabytes"] = weekMegabytes;
    state.counters["samples_kept_per_curve"] = kept;
}
BENCHMARK(BM_ChartWeekRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// A receive thread hands 100,000 values a second for 5 s to a chart in "Jeden Wert" while the
// window thread ticks every 400 ms: the values lost, and the window thread's share of a core.
void BM_ChartEveryValue(benchmark::State& state) {
    constexpr int kRunMs = 5000;
    constexpr int kValuesPerMs = 100;
    auto program = startProgram();
    TSGTimeChart* chart = addChart<TSGTimeChart>(*program);
    chart->SetEveryValue(true);
    QTimer tick;
    tick.setInterval(400);
    QObject::connect(&tick, &QTimer::timeout, [&] { chart->UpdateDisplay(); });
    clockid_t windowClock{};
    pthread_getcpuclockid(pthread_self(), &windowClock);

    double lost = 0;
    double windowPercent = 0;
    double recorded = 0;
    for (auto _ : state) {
        chart->ResetValue();
        chart->StreamStart();
        // The sampling thread has to see the switch-on before arrival times run.
        while (chart->Timer().Elapsed() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::atomic<int64_t> sent{0};
        std::thread receiver([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int ms = 1; ms <= kRunMs; ++ms) {
                for (int i = 0; i < kValuesPerMs; ++i)
                    chart->SetValue(static_cast<double>((ms * kValuesPerMs + i) % 1000) / 100.0);
                sent.fetch_add(kValuesPerMs);
                std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
            }
        });
        tick.start();
        const double cpuBefore = cpuSeconds(windowClock);
        const auto wallBefore = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        loop.exec();
        receiver.join();
        chart->UpdateDisplay();
        const double cpu = cpuSeconds(windowClock) - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        tick.stop();
        chart->StreamStop();
        windowPercent = 100.0 * cpu / wall;
        // What was sent and is not kept, however it went missing.
        lost = static_cast<double>(sent.load() - chart->PointCount(0));
        recorded = static_cast<double>(chart->PointCount(0));
    }
    state.counters["lost"] = lost;
    state.counters["recorded"] = recorded;
    state.counters["window_thread_percent"] = windowPercent;
}
BENCHMARK(BM_ChartEveryValue)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
