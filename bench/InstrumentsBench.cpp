// Costs of the instruments on the worksheet: the 400 ms tick over many numeric displays, and
// opening a project of 500 and of 5000 displays beside making 500 displays directly.
#include "app/Startup.h"
#include "core/Conversions.h"
#include "core/Terminal.h"
#include "instruments/SGNumericDisp.h"
#include "ui/FileHandling.h"
#include "ui/MainForm.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"
#include "ui/WorksheetHost.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

void BM_TickNumericDisplays(benchmark::State& state) {
    tickDisplays(state, false);
}
BENCHMARK(BM_TickNumericDisplays)->Unit(benchmark::kMillisecond);

void BM_TickNumericDisplaysRepainted(benchmark::State& state) {
    tickDisplays(state, true);
}
BENCHMARK(BM_TickNumericDisplaysRepainted)->Unit(benchmark::kMillisecond);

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
