// Cost to the window of keeping the recovery copy of a 5,000-instrument project: the window
// thread only takes the project's text, the file goes to disk on the copy's own thread.
#include "app/Startup.h"
#include "instruments/SGElement.h"
#include "instruments/SGNumericDisp.h"
#include "ui/FileHandling.h"
#include "ui/Recovery.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kInstruments = 5000;

// A whole program with a worksheet of numeric displays, its copy kept in a temporary folder.
struct TBigProject {
    TBigProject() {
        program.Init();
        for (int i = 0; i < kInstruments; ++i)
            if (auto* display = program.AddInstrument(TSGNumericDisp::Kind())) {
                display->SetLeft(10 + (i % 50) * 20);
                display->SetTop(10 + (i / 50) * 20);
            }
        program.FileHandling->MarkSaved();
        program.Recovery = std::make_unique<TRecovery>(*program.FileHandling, folder.path());
        first = dynamic_cast<TSGElement*>((*program.InstrumentList)[0]);
    }

    // One more change to the project, so that every copy has unsaved work to write.
    void change() { first->SetLeft(first->x() == 50 ? 51 : 50); }

    QTemporaryDir folder;
    TProgram program;
    TSGElement* first = nullptr;
};

// One copy per round after one change. toDisk false: the window thread's share (the text taken,
// the writing handed over), the figure that counts for a responsive window; true: until the copy
// is on disk, fsync included, as on a signal.
void BM_RecoveryWrite(benchmark::State& state, bool toDisk) {
    TBigProject project;
    TRecovery& recovery = *project.program.Recovery;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        ok = recovery.Wait() && ok;
        project.change();
        state.ResumeTiming();
        if (toDisk)
            ok = recovery.WriteNow() && ok;
        else
            recovery.Update();
    }
    if (!recovery.Wait() || !ok)
        state.SkipWithError("the copy could not be written");
    state.counters["instruments"] = kInstruments;
}
BENCHMARK_CAPTURE(BM_RecoveryWrite, WindowThread, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecoveryWrite, ToDisk, true)->Unit(benchmark::kMillisecond);

} // namespace
