// Costs of the instruments on the worksheet: the 400 ms tick over many numeric displays and
// analog gauges and of the quick view of as many channels, opening a project of 500 and of 5000 displays beside making 500 displays
// directly, and a lamp flooded with values from a receive thread beside a display flooded the same way.
#include "app/Startup.h"
#include "core/Conversions.h"
#include "core/Terminal.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGled.h"
#include "ui/FileHandling.h"
#include "ui/MainForm.h"
#include "ui/QuickViewSheet.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"
#include "ui/WorksheetHost.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <time.h>

namespace {

constexpr int kTickedDisplays = 200;
constexpr int kLoadedDisplays = 500;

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

// Settings that differ from every default, different for each display.
void arrange(TSGNumericDisp& display, int index) {
    std::string name = "Anzeige ";
    name += std::to_string(index);
    display.SetName(name);
    std::string source = "#";
    source += std::to_string(index % 999 + 1);
    source += "*2";
    display.SetSource(source);
    display.SetUnit(" V");
    display.SetLeft((index % 20) * 40);
    display.SetTop((index / 20) * 30);
    display.SetWidth(180);
    display.SetHeight(44);
    display.SetShowName(true);
    display.SetShowSource(true);
    display.SetShowUnit(true);
    display.SetDecimals(3);
    display.SetFixedDecimals(true);
    display.SetFont({"Arial", 12, 0x0000FF, fsBold});
    display.SetBackColor(0x00FFFF);
    display.SetFrameColor(0x000080);
    display.SetFrameWidth(3);
}

void makeDisplays(TProgram& program, int count) {
    for (int i = 0; i < count; ++i)
        arrange(*static_cast<TSGNumericDisp*>(program.AddInstrument(TSGNumericDisp::Kind())), i);
}

// One tick over displays whose values all changed; with `repaint`, also the repaint it causes.
void tickDisplays(benchmark::State& state, bool repaint) {
    auto program = startProgram();
    makeDisplays(*program, kTickedDisplays);
    // The run tab compiles the formulas and fills the tick list.
    program->TabBar->SelectTab(kTabRun);
    QCoreApplication::processEvents();
    TInstrumentList& ticked = *program->TickList;
    double value = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        value += 1.125;
        for (TSGElementBase* element : ticked)
            element->SetValue(value);
        state.ResumeTiming();
        program->Terminal->Tick();
        if (repaint)
            QCoreApplication::processEvents();
    }
    state.counters["displays"] = ticked.Count();
}

// One display tick of the quick view with 200 channels that all received a new value, on its
// tab (`shown`) or while another tab is shown; the repaint it asks for is not counted, as with
// the displays above.
void tickQuickView(benchmark::State& state, bool shown) {
    auto program = startProgram();
    program->TabBar->SelectTab(shown ? kTabQuickView : kTabRun);
    QCoreApplication::processEvents();
    TQuickViewSheet& sheet = *program->QuickViewSheet;
    sheet.ConnectionChanged(true);
    TTerminal& terminal = *program->Terminal;
    double value = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        value += 1.125;
        {
            TDecoderLock lock(terminal, &terminal);
            for (int32_t channel = 1; channel <= kTickedDisplays; ++channel)
                terminal.StoreNumber(channel, value);
        }
        state.ResumeTiming();
        sheet.Tick();
    }
    state.counters["rows"] = static_cast<double>(sheet.Model().Rows().size());
}

void BM_QuickViewTick(benchmark::State& state) {
    tickQuickView(state, true);
}
BENCHMARK(BM_QuickViewTick)->Unit(benchmark::kMillisecond);

void BM_QuickViewTickHidden(benchmark::State& state) {
    tickQuickView(state, false);
}
BENCHMARK(BM_QuickViewTickHidden)->Unit(benchmark::kMillisecond);

// Settings that differ from the defaults, different for each gauge, labels shown.
void arrange(TSGAnalogDisp& gauge, int index) {
    std::string source = "#";
    source += std::to_string(index % 999 + 1);
    source += "*2";
    gauge.SetSource(source);
    gauge.SetLeft((index % 20) * 40);
    gauge.SetTop((index / 20) * 30);
    gauge.SetWidth(180);
    gauge.SetHeight(60);
    gauge.SetScaleLabeling(true);
    gauge.SetDecimals(1);
    gauge.SetMin(-50);
    gauge.SetMax(150);
    gauge.SetSpacing(5);
    gauge.SetSubSpacing(4);
    gauge.SetThickness(2.5);
    gauge.SetNeedleColor(0x00FF00);
    gauge.SetFrameWidth(3);
}

void makeGauges(TProgram& program, int count) {
    for (int i = 0; i < count; ++i)
        arrange(*static_cast<TSGAnalogDisp*>(program.AddInstrument(TSGAnalogDisp::Kind())), i);
}

void BM_TickNumericDisplays(benchmark::State& state) {
    tickDisplays(state, false);
}
BENCHMARK(BM_TickNumericDisplays)->Unit(benchmark::kMillisecond);

void BM_TickNumericDisplaysRepainted(benchmark::State& state) {
    tickDisplays(state, true);
}
BENCHMARK(BM_TickNumericDisplaysRepainted)->Unit(benchmark::kMillisecond);

// One tick over 200 gauges whose values all changed, including the repaint of their scales.
void BM_TickAnalogGauges(benchmark::State& state) {
    auto program = startProgram();
    makeGauges(*program, kTickedDisplays);
    program->TabBar->SelectTab(kTabRun);
    QCoreApplication::processEvents();
    TInstrumentList& ticked = *program->TickList;
    double value = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        value = value > 140.0 ? -40.0 : value + 1.125;
        for (TSGElementBase* element : ticked)
            element->SetValue(value);
        state.ResumeTiming();
        program->Terminal->Tick();
        QCoreApplication::processEvents();
    }
    state.counters["gauges"] = ticked.Count();
}
BENCHMARK(BM_TickAnalogGauges)->Unit(benchmark::kMillisecond);

// The processor time the calling thread has used, in seconds.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A receive thread decodes "#5F1;" and "#5F0;" alternately, at full speed and under the decoder
// lock, into one instrument for a second, while the user-interface thread runs its event loop
// (a 1 ms timer keeps each wait short). Counts what was decoded and posted, the loop's turns
// and its longest turn.
void floodOneInstrument(benchmark::State& state, const TInstrumentKind& kind) {
    using Clock = std::chrono::steady_clock;
    auto program = startProgram();
    TSGElement* element = program->AddInstrument(kind);
    element->SetSource("#5");
    program->TabBar->SelectTab(kTabRun);
    QCoreApplication::processEvents();
    auto* led = dynamic_cast<TSGled*>(element);
    TTerminal& terminal = *program->Terminal;
    QTimer heartbeat;
    heartbeat.start(1);

    uint64_t decoded = 0;
    double decoderSeconds = 0.0;
    int64_t turns = 0;
    double longestTurnMs = 0.0;
    double seconds = 0.0;
    const uint64_t postedBefore = led ? led->RecoloursPosted() : 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<uint64_t> count{0};
        std::atomic<double> busy{0.0};
        std::thread receiver([&] {
            static const char owner = 0;
            const std::string_view commands[] = {"#5F1;", "#5F0;"};
            uint64_t n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                bool processed = false;
                TDecoderLock lock(terminal, &owner);
                terminal.Decoder(commands[n & 1], processed);
                ++n;
            }
            count.store(n);
            busy.store(threadSeconds());
        });
        const Clock::time_point start = Clock::now();
        Clock::time_point now = start;
        while (now - start < std::chrono::seconds(1)) {
            const Clock::time_point before = now;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            now = Clock::now();
            ++turns;
            longestTurnMs =
                std::max(longestTurnMs, std::chrono::duration<double, std::milli>(now - before).count());
        }
        stop.store(true);
        receiver.join();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        decoded += count.load();
        decoderSeconds += busy.load();
        // The last recolour arrives before the next round.
        while (led && led->RecolourPending())
            QCoreApplication::processEvents();
    }
    state.counters["decoded_per_s"] = static_cast<double>(decoded) / seconds;
    // On a shared machine the receive thread gets what the others leave: per second of its own
    // processor time the two instruments compare fairly.
    state.counters["decoded_per_cpu_s"] = static_cast<double>(decoded) / decoderSeconds;
    state.counters["recolours_posted"] =
        led ? static_cast<double>(led->RecoloursPosted() - postedBefore) : 0.0;
    state.counters["loop_turns"] = static_cast<double>(turns);
    state.counters["longest_turn_ms"] = longestTurnMs;
    if (led)
        state.counters["lamp_ends_on_last"] =
            led->LampColor() == (led->Value() >= 0.5 ? led->FOnColor : led->FOffColor) ? 1 : 0;
}

void BM_LedFlood(benchmark::State& state) {
    floodOneInstrument(state, TSGled::Kind());
}
BENCHMARK(BM_LedFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeIntoDisplayBaseline(benchmark::State& state) {
    floodOneInstrument(state, TSGNumericDisp::Kind());
}
BENCHMARK(BM_DecodeIntoDisplayBaseline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Öffnen" of a saved project of `count` displays, until the event loop has done what the load
// left for it; "Neues Projekt" empties the worksheet again outside the timing.
void openProject(benchmark::State& state, int count) {
    auto program = startProgram();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.sgnl"));
    TFileHandling& handling = *program->FileHandling;
    handling.ChooseSaveFile = [&] { return std::optional<QString>(file); };
    handling.ChooseOpenFile = [&] { return std::optional<QString>(file); };
    handling.AskSaveChanges = [] { return TSaveAnswer::Discard; };
    QStringList errors;
    handling.ShowError = [&](const QString& message) { errors << message; };
    makeDisplays(*program, count);
    handling.SaveProjectAs();
    handling.NewProject();
    QCoreApplication::processEvents();
    if (!errors.isEmpty()) {
        state.SkipWithError("the project file could not be written");
        return;
    }
    for (auto _ : state) {
        handling.OpenProject();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!errors.isEmpty() || program->InstrumentList->Count() != count) {
            state.SkipWithError("the project did not load");
            break;
        }
        handling.NewProject();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["instruments"] = count;
}

void BM_ProjectLoad500(benchmark::State& state) {
    openProject(state, kLoadedDisplays);
}
BENCHMARK(BM_ProjectLoad500)->Unit(benchmark::kMillisecond);

// Ten times the instruments: loading is linear when this takes about ten times as long.
void BM_ProjectLoad5000(benchmark::State& state) {
    openProject(state, 10 * kLoadedDisplays);
}
BENCHMARK(BM_ProjectLoad5000)->Unit(benchmark::kMillisecond);

void BM_CreateDisplays500Baseline(benchmark::State& state) {
    auto program = startProgram();
    for (auto _ : state) {
        makeDisplays(*program, kLoadedDisplays);
        state.PauseTiming();
        program->Host->DestroyInstruments();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateDisplays500Baseline)->Unit(benchmark::kMillisecond);

} // namespace
