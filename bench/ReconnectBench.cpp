// What waiting for a vanished serial device costs: the whole program with the automatic
// reconnect on, its device gone, for ten seconds of retries. And how long connecting and
// disconnecting a serial line and two UDP ports hold the window up.
#include "app/Startup.h"
#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/Pty.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "ui/MainForm.h"
#include "ui/TabBar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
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
        TComPort* serial = ports.Add<TComPort>();
        serial->PortName = link;
        serial->SettleTimeMs = 0;
        program->TabBar->SelectTab(0);
        program->MainForm->CheckAutoReconnect->setChecked(true);

        PtyPair device;
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
        std::filesystem::create_symlink(device.path, link);
        program->MainForm->ButtonConnectClick();
        if (!runUntil([&] { return !program->Terminal->IsConnecting(); }, 5000) ||
            !program->Terminal->IsConnected()) {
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

constexpr int kConnectCycles = 100;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 100 connects and disconnects of the whole program with a serial line (a pseudo-terminal, at
// its default settle time), a UDP receive port and a UDP send port on 127.0.0.1. The longest
// stall is the longest single piece of work the window thread did for it: the "Verbinden"
// click, a connection pass, the "Trennen" click. A 1 ms watchdog timer on the window thread
// gives the longest gap between its ticks beside it (that gap also holds the time the system
// gave other processes).
void BM_ConnectWindowStall(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<TProgram>();
        program->Init();
        program->MainForm->show();
        TPortList& ports = *program->PortList;
        ports.Remove(ports[0]);
        PtyPair device;
        TComPort* serial = ports.Add<TComPort>();
        serial->PortName = device.path;
        TUDPRecv* receiver = ports.Add<TUDPRecv>();
        receiver->IP = "127.0.0.1";
        {
            TUdpSocket probe;
            probe.Bind("127.0.0.1", "0");
            receiver->Port = std::to_string(probe.LocalPort());
        }
        TUdpSocket listener;
        listener.Bind("127.0.0.1", "0");
        TUDPSend* sender = ports.Add<TUDPSend>();
        sender->IP = "127.0.0.1";
        sender->Port = std::to_string(listener.LocalPort());
        program->TabBar->SelectTab(0);
        // The freshly shown window paints itself for the first time before the measuring starts.
        runUntil([] { return false; }, 300);

        double longestStallMs = 0;
        program->MainForm->PassTimed = [&](Clock::duration took) {
            longestStallMs = std::max(longestStallMs, std::chrono::duration<double, std::milli>(took).count());
        };
        double longestGapMs = 0;
        Clock::time_point lastTick = Clock::now();
        QTimer watchdog;
        watchdog.setTimerType(Qt::PreciseTimer);
        watchdog.setInterval(1);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, millisecondsSince(lastTick));
            lastTick = Clock::now();
        });
        state.ResumeTiming();

        double connectMs = 0;
        double longestClickMs = 0;
        double longestDisconnectMs = 0;
        watchdog.start();
        for (int cycle = 0; cycle < kConnectCycles; ++cycle) {
            const Clock::time_point start = Clock::now();
            program->MainForm->ButtonConnectClick();
            longestStallMs = std::max(longestStallMs, millisecondsSince(start));
            longestClickMs = std::max(longestClickMs, millisecondsSince(start));
            if (!runUntil([&] { return !program->Terminal->IsConnecting(); }, 5000) ||
                !program->Terminal->IsConnected()) {
                state.SkipWithError(("no connection: " + serial->ConnectError).c_str());
                return;
            }
            connectMs += millisecondsSince(start);
            const Clock::time_point disconnect = Clock::now();
            program->MainForm->ButtonDisconnectClick();
            longestStallMs = std::max(longestStallMs, millisecondsSince(disconnect));
            longestDisconnectMs = std::max(longestDisconnectMs, millisecondsSince(disconnect));
            // The queued work of the disconnect (the last views) runs before the next click.
            QCoreApplication::processEvents();
        }
        watchdog.stop();

        state.PauseTiming();
        state.counters["longest_stall_ms"] = longestStallMs;
        state.counters["mean_connect_ms"] = connectMs / kConnectCycles;
        state.counters["longest_watchdog_gap_ms"] = longestGapMs;
        state.counters["longest_connect_click_ms"] = longestClickMs;
        state.counters["longest_disconnect_click_ms"] = longestDisconnectMs;
        program->MainForm->PassTimed = nullptr;
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConnectWindowStall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
