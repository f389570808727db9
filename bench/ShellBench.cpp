// Costs of the shell: starting the whole program beside a bare Qt window, the 10 ms
// connection pass while a device floods the console or the terminal over UDP, and the whole
// program connected with nothing arriving.
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "core/Console.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "ui/ConsoleSheet.h"
#include "ui/MainForm.h"
#include "ui/TerminalSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <ctime>

namespace {

using std::chrono::steady_clock;

constexpr int kDatagramsPerSecond = 10000;
constexpr int kFloodSeconds = 3;
constexpr int kBurst = 10; // datagrams per millisecond

// Resident memory of the process in kilobytes.
long residentKb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
}

// The whole program as main() makes it, with its window shown.
std::unique_ptr<TProgram> startProgram() {
    auto program = std::make_unique<TProgram>();
    program->Init();
    program->CreateAbout();
    program->MainForm->show();
    return program;
}

void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        auto program = startProgram();
        while (program->SecondInitRuns() == 0)
            QCoreApplication::processEvents();
        // Shutting down is not starting up.
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// The least a Qt program does to put a window on screen.
void BM_BareQtWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QLabel(QStringLiteral("Signalo")));
        window->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareQtWindow)->Unit(benchmark::kMillisecond);

// Sends paced channel-0 datagrams to a loopback port until told to stop.
class TFloodSender {
public:
    TFloodSender(const std::string& port, std::string datagram) : FDatagram(std::move(datagram)) {
        FSocket.SetRemote("127.0.0.1", port);
    }
    ~TFloodSender() { Stop(); }

    void Start() {
        FThread = std::thread([this] { run(); });
    }
    void Stop() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    long Sent() const { return FSent; }

private:
    void run() {
        auto next = steady_clock::now();
        while (!FStop) {
            for (int i = 0; i < kBurst; ++i)
                FSocket.Send(FDatagram);
            FSent += kBurst;
            next += std::chrono::microseconds(1000000 * kBurst / kDatagramsPerSecond);
            std::this_thread::sleep_until(next);
        }
    }

    TUdpSocket FSocket;
    std::string FDatagram;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<long> FSent{0};
};

// The monitor view a flood is shown on.
enum class TView { Console, Terminal };

// A whole program connected to one UDP receive port that a sender floods for a few seconds
// while the user-interface thread runs its event loop.
void runFlood(benchmark::State& state, TView view) {
    for (auto _ : state) {
        TProgram program;
        program.Init();
        program.MainForm->show();
        TPortList& ports = *program.PortList;
        ports.Remove(ports[0]);
        TUDPRecv* receiver = ports.Add<TUDPRecv>();
        receiver->IP = "127.0.0.1";
        {
            TUdpSocket probe;
            probe.Bind("127.0.0.1", "0");
            receiver->Port = std::to_string(probe.LocalPort());
        }
        if (view == TView::Console)
            program.MainForm->CheckBox2->setChecked(true);
        else
            program.MainForm->CheckBox1->setChecked(true);
        program.MainForm->ButtonConnectClick();
        if (!program.Terminal->IsConnected()) {
            state.SkipWithError("could not connect");
            return;
        }

        double worstMs = 0;
        double totalMs = 0;
        long passes = 0;
        program.MainForm->PassTimed = [&](steady_clock::duration took) {
            const double ms = std::chrono::duration<double, std::milli>(took).count();
            worstMs = std::max(worstMs, ms);
            totalMs += ms;
            ++passes;
        };
        TFloodSender sender(receiver->Port, "#0SZeile 1234567890\\n;");
        const long memoryBefore = residentKb();
        sender.Start();
        QEventLoop loop;
        QTimer::singleShot(kFloodSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        sender.Stop();
        const long memoryAfter = residentKb();
        // Let the last pass show what arrived.
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
        program.MainForm->ButtonDisconnectClick();
        program.MainForm->PassTimed = nullptr;

        state.counters["worst_pass_ms"] = worstMs;
        state.counters["mean_pass_ms"] = passes > 0 ? totalMs / static_cast<double>(passes) : 0.0;
        state.counters["passes"] = static_cast<double>(passes);
        state.counters["datagrams_sent"] = static_cast<double>(sender.Sent());
        state.counters["rss_growth_kb"] = static_cast<double>(memoryAfter - memoryBefore);
        if (view == TView::Console) {
            state.counters["console_lines"] = static_cast<double>(program.Cons->Lines().size());
            state.counters["memo_lines"] = program.ConsoleSheet->Memo1->document()->blockCount();
            continue;
        }
        state.counters["commands_listed"] = program.Term->CommandCount();
        state.counters["command_rows"] = program.TerminalSheet->CommandList->rowCount();
        state.counters["page_lines"] = program.TerminalSheet->Memo1->document()->blockCount();
    }
}

void BM_ConsoleFlood(benchmark::State& state) {
    runFlood(state, TView::Console);
}
BENCHMARK(BM_ConsoleFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TerminalFlood(benchmark::State& state) {
    runFlood(state, TView::Terminal);
}
BENCHMARK(BM_TerminalFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A free UDP port on the loopback address, as the system hands one out.
std::string freeLoopbackPort() {
    TUdpSocket probe;
    probe.Bind("127.0.0.1", "0");
    return std::to_string(probe.LocalPort());
}

constexpr int kIdleSeconds = 10;
constexpr int kSettleMs = 1000;

// The whole program with the example project connected to its UDP ports where nothing arrives:
// the share of one core the process takes for ten seconds (the connection pass, the tick, the
// charts' sampling and the receive threads all included).
void BM_ProgramIdleConnected(benchmark::State& state) {
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    for (auto _ : state) {
        state.PauseTiming();
        auto program = startProgram();
        OpenFromCommandLine(*program, TCommandLine{QStringLiteral(SIGNALO_SOURCE_DIR "/examples/demo.sgnl")});
        // Loopback addresses and ports nobody else uses, set before anything connects.
        TPortList& ports = *program->PortList;
        for (int32_t i = 0; i < ports.Count(); ++i) {
            if (auto* receiver = dynamic_cast<TUDPRecv*>(ports[i])) {
                receiver->IP = "127.0.0.1";
                receiver->Port = freeLoopbackPort();
            } else if (auto* sender = dynamic_cast<TUDPSend*>(ports[i])) {
                sender->IP = "127.0.0.1";
                sender->Port = freeLoopbackPort();
            }
        }
        program->MainForm->ButtonConnectClick();
        const auto deadline = steady_clock::now() + std::chrono::seconds(5);
        while (!program->Terminal->IsConnected() && steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!program->Terminal->IsConnected()) {
            state.SkipWithError("could not connect");
            return;
        }
        // Connecting switches the worksheet to running, which repaints every instrument once,
        // and the connection pass keeps its quick pace for its first quiet passes: the idle
        // program is the one after that.
        {
            QEventLoop settle;
            QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
            settle.exec();
        }
        state.ResumeTiming();

        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(kIdleSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(steady_clock::now() - wallBefore).count();

        state.PauseTiming();
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
        state.counters["cpu_ms"] = cpu * 1000.0;
        state.counters["instruments"] = program->InstrumentList->Count();
        program->MainForm->ButtonDisconnectClick();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramIdleConnected)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
