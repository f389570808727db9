// What waiting for a vanished serial device costs: the whole program with the automatic
// reconnect on, its device gone, for ten seconds of retries.
#include "app/Startup.h"
#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/Pty.h"
#include "ui/MainForm.h"
#include "ui/TabBar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kWaitSeconds = 10;

double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the event loop until the condition holds or the time is up.
bool runUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void BM_ReconnectWaitIdle(benchmark::State& state) {
    QTemporaryDir settingsFolder;
    QTemporaryDir deviceFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    const std::string link = (std::filesystem::path(deviceFolder.path().toStdString()) / "ttyACM0").string();
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<TProgram>();
        program->Init();
        program->CreateAbout();
        program->MainForm->show();
        TPortList& ports = *program->PortList;
        ports.Remove(ports[0]);
        TComPort* serial = ports.AddComPort();
        serial->PortName = link;
        serial->SettleTimeMs = 0;
        program->TabBar->SelectTab(0);
        program->MainForm->CheckAutoReconnect->setChecked(true);

        PtyPair device;
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
        std::filesystem::create_symlink(device.path, link);
        program->MainForm->ButtonConnectClick();
        if (!program->Terminal->IsConnected()) {
            state.SkipWithError("the pseudo-terminal did not connect");
            return;
        }
        device.closeMaster();
        std::filesystem::remove(link);
        if (!runUntil([&] { return program->Terminal->IsWaiting(); }, 5000)) {
            state.SkipWithError("the lost line was not noticed");
            return;
        }
        state.ResumeTiming();

        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(kWaitSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();

        state.PauseTiming();
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
        state.counters["cpu_ms"] = cpu * 1000.0;
        state.counters["still_waiting"] = program->Terminal->IsWaiting() ? 1 : 0;
        program->Terminal->Disconnect();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReconnectWaitIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
