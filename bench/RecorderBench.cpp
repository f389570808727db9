// The file recorder under load: how many values a second it writes while one thread delivers
// at full speed (beside the same lines formatted and written by one loop), and the share of the
// user-interface thread it takes at 100,000 values a second.
#include "core/Conversions.h"
#include "instruments/SGFileRec.h"

#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThroughputValues = 1000000;
constexpr int kBaselineTickValues = 10000;

// The recorder's surroundings: a surface and a list, nothing else.
class TBenchHost final : public TInstrumentHost {
public:
    QWidget* Surface() override { return &FSurface; }
    TInstrumentList& Instruments() override { return FInstruments; }
    std::unique_ptr<TOverlayLink> CreateOverlay(TSGElement&) override { return nullptr; }
    void UpdateMarkFrames() override {}
    void InstrumentDestroyed(TSGElement&) override {}
    void Send(const std::string&) override {}
    bool IsConnected() const override { return true; }
    std::string ProjectFolder() const override { return FFolder; }

    std::string FFolder;

private:
    QWidget FSurface;
    TInstrumentList FInstruments;
};

double valueOf(int i) {
    return 1000.0 + i * 0.001;
}

int64_t threadCpuNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t lineCount(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

// A recorder with every option on, writing into a fresh file in `folder`.
TSGFileRec* makeRecorder(TBenchHost& host, const QTemporaryDir& folder) {
    host.FFolder = folder.path().toStdString() + "/";
    auto* recorder = static_cast<TSGFileRec*>(TSGElement::Create(TSGFileRec::Kind(), host, nullptr));
    recorder->SetOrdinal(true);
    recorder->SetTimestamp(true);
    recorder->SetCsv(true);
    return recorder;
}

// The lines the recorder writes with every option on, made with std::to_chars and written with
// one write per tick of 10,000 values.
void BM_FormatLinesBaseline(benchmark::State& state) {
    SetDecimalSeparator(',');
    QTemporaryDir folder;
    const std::string fileName = folder.filePath(QStringLiteral("baseline.csv")).toStdString();
    std::string lines;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        const int file = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        for (int first = 0; first < kThroughputValues; first += kBaselineTickValues) {
            lines.clear();
            for (int i = first; i < first + kBaselineTickValues; ++i) {
                char buffer[64];
                char* p = std::to_chars(buffer, buffer + sizeof buffer, i + 1).ptr;
                *p++ = ';';
                const int64_t ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                const int64_t hundredths = (ms + 5) / 10;
                p = std::to_chars(p, buffer + sizeof buffer, hundredths / 100).ptr;
                *p++ = ',';
                *p++ = static_cast<char>('0' + hundredths % 100 / 10);
                *p++ = static_cast<char>('0' + hundredths % 10);
                *p++ = ';';
                char* value = p;
                p = std::to_chars(p, buffer + sizeof buffer, valueOf(i), std::chars_format::general, 15).ptr;
                std::replace(value, p, '.', ',');
                *p++ = ';';
                *p++ = '\r';
                *p++ = '\n';
                lines.append(buffer, static_cast<size_t>(p - buffer));
            }
            if (::write(file, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
                state.SkipWithError("the baseline file could not be written");
        }
        ::close(file);
    }
    state.SetItemsProcessed(state.iterations() * kThroughputValues);
    SetDecimalSeparator('.');
}
BENCHMARK(BM_FormatLinesBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread delivers a million values at full speed while the ticks write them out.
void BM_RecorderThroughput(benchmark::State& state) {
    SetDecimalSeparator(',');
    QTemporaryDir folder;
    TBenchHost host;
    TSGFileRec* recorder = makeRecorder(host, folder);
    recorder->SetFileName("throughput.csv");
    const std::string fileName = recorder->ResolveFileName();
    int64_t lost = 0;
    int64_t ticks = 0;
    int64_t delivering = 0;
    for (auto _ : state) {
        // Each round records a fresh file.
        recorder->ResetValue();
        recorder->StreamStart();
        std::atomic<bool> delivered{false};
        std::thread device([&] {
            const int64_t start = threadCpuNanoseconds();
            for (int i = 0; i < kThroughputValues; ++i)
                recorder->SetValue(valueOf(i));
            delivering += threadCpuNanoseconds() - start;
            delivered.store(true, std::memory_order_release);
        });
        while (!delivered.load(std::memory_order_acquire)) {
            recorder->UpdateDisplay();
            ++ticks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        device.join();
        recorder->StreamStop();
        state.PauseTiming();
        // The separator line and the header line come before the values.
        lost += kThroughputValues - (lineCount(fileName) - 2);
        // The next round starts on no file, rather than keeping this one under a new name.
        std::remove(fileName.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kThroughputValues);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["ticks_per_round"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    // The processor time the delivering thread spends on one value.
    state.counters["deliver_cpu_ns_per_value"] =
        static_cast<double>(delivering) / (static_cast<double>(state.iterations()) * kThroughputValues);
    recorder->Destroy();
    SetDecimalSeparator('.');
}
BENCHMARK(BM_RecorderThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// A device delivering 100,000 values a second, in bursts of 1,000 every 10 ms, for four
// seconds, and the 400 ms tick on this thread: the share of its time the ticks take.
void BM_RecorderUiShareAt100kPerSecond(benchmark::State& state) {
    constexpr int kBurst = 1000;
    constexpr auto kBurstPeriod = std::chrono::milliseconds(10);
    constexpr auto kTickPeriod = std::chrono::milliseconds(400);
    constexpr auto kDuration = std::chrono::seconds(4);
    SetDecimalSeparator(',');
    QTemporaryDir folder;
    TBenchHost host;
    TSGFileRec* recorder = makeRecorder(host, folder);
    recorder->SetFileName("share.csv");
    const std::string fileName = recorder->ResolveFileName();
    Clock::duration inTicks{};
    Clock::duration longestTick{};
    Clock::duration wall{};
    int64_t values = 0;
    int64_t lost = 0;
    for (auto _ : state) {
        recorder->ResetValue();
        recorder->StreamStart();
        const Clock::time_point start = Clock::now();
        std::atomic<int64_t> sent{0};
        std::thread device([&] {
            Clock::time_point next = start;
            int i = 0;
            while (next - start < kDuration) {
                for (int k = 0; k < kBurst; ++k)
                    recorder->SetValue(valueOf(i++));
                sent.fetch_add(kBurst, std::memory_order_relaxed);
                next += kBurstPeriod;
                std::this_thread::sleep_until(next);
            }
        });
        Clock::time_point nextTick = start + kTickPeriod;
        while (nextTick - start <= kDuration) {
            std::this_thread::sleep_until(nextTick);
            const Clock::time_point tickStart = Clock::now();
            recorder->UpdateDisplay();
            const Clock::duration tick = Clock::now() - tickStart;
            inTicks += tick;
            longestTick = std::max(longestTick, tick);
            nextTick += kTickPeriod;
        }
        device.join();
        const Clock::time_point stopStart = Clock::now();
        recorder->StreamStop();
        inTicks += Clock::now() - stopStart;
        wall += Clock::now() - start;
        values += sent.load();
        state.PauseTiming();
        lost += sent.load() - (lineCount(fileName) - 2);
        state.ResumeTiming();
    }
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    state.counters["ui_share_pct"] = 100.0 * ms(inTicks) / ms(wall);
    state.counters["longest_tick_ms"] = ms(longestTick);
    state.counters["values_per_s"] = static_cast<double>(values) / (ms(wall) / 1000.0);
    state.counters["lost"] = static_cast<double>(lost);
    recorder->Destroy();
    SetDecimalSeparator('.');
}
BENCHMARK(BM_RecorderUiShareAt100kPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
