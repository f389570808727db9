// The whole program with its ports running each on their own: one port changed and reopened
// again and again while four others stream, and the worksheet edited while three ports decode.
// Everything goes over loopback UDP; the senders pace themselves so that the system drops
// nothing (see TPacedSender), and small instruments that count the values they get tell them
// how far the program got.
#include "app/Startup.h"
#include "core/Terminal.h"
#include "instruments/SGElement.h"
#include "instruments/SGNumericDisp.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "project/FileLoad.h"
#include "ui/EditMode.h"
#include "ui/MainForm.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"
#include "ui/WorksheetHost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A free UDP port on the loopback address, as the system hands one out.
std::string freeLoopbackPort() {
    TUdpSocket probe;
    probe.Bind("127.0.0.1", "0");
    return std::to_string(probe.LocalPort());
}

// The user's settings of this run go to a folder of their own, not to the user's.
void isolateSettings() {
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

// Runs the event loop until the condition holds or the time is up. The loop waits for its
// events instead of spinning, so the window thread takes no more of the two cores than the
// program itself asks for.
bool runUntil(const std::function<bool()>& condition, int timeoutMs) {
    if (condition())
        return true;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || Clock::now() >= deadline)
            loop.quit();
    });
    check.start();
    loop.exec();
    return condition();
}

void runFor(std::chrono::milliseconds time) {
    const Clock::time_point end = Clock::now() + time;
    runUntil([&] { return Clock::now() >= end; }, static_cast<int>(time.count()) + 1000);
}

// What the channels hold so far: the numbers and texts stored in them since the start.
uint64_t storedIn(TTerminal& terminal, const std::vector<int32_t>& channels, const void* owner) {
    TDecoderLock lock(terminal, owner);
    uint64_t stored = 0;
    for (int32_t channel : channels)
        stored += terminal.Channel(channel).Updates;
    return stored;
}

// An instrument that counts the values its formula hands it, from a receive thread, so that a
// sender can see how far the program got without taking the decoder lock.
class TValueCounter : public TSGElement {
public:
    static constexpr const char* kSectionName = "BENCHVALUECOUNTER";
    static constexpr TKindRecord kRecord{
        .KindCode = 2, .FormulaKind = kFormulaNumeric, .DefaultWidth = 8, .DefaultHeight = 8};
    static const TInstrumentKind& Kind() {
        static const TInstrumentKind kind{kRecord, {}, nullptr, [](TInstrumentHost& host) -> TSGElement* {
                                              return new TValueCounter(host);
                                          }};
        return kind;
    }

    explicit TValueCounter(TInstrumentHost& host) : TSGElement(host, kRecord) {}

    // Its project-file section, without settings: the project is written after every change
    // to tell whether it has unsaved changes, and an instrument without a section is reported.
    static const TFLSet* Section(TFileLoad& files) {
        if (const TFLSet* section = files.FindSet(kSectionName))
            return section;
        return &files.AddSet(kSectionName, []() -> TConfigurable* { return nullptr; });
    }

    void SetValue(double value) override {
        TSGElement::SetValue(value);
        Count.fetch_add(1, std::memory_order_release);
    }

    std::atomic<uint64_t> Count{0};
};

// A value counter at the right edge of the worksheet that follows the channel.
TValueCounter* addValueCounter(TProgram& program, int32_t channel) {
    auto* counter = static_cast<TValueCounter*>(
        TSGElement::Create(TValueCounter::Kind(), *program.Host, TValueCounter::Section(*program.FileLoad)));
    counter->SetLeft(1200);
    counter->SetTop(10 * channel);
    std::string formula = "#";
    formula += std::to_string(channel);
    counter->SetSource(formula);
    return counter;
}

// Sends number lines to one loopback port as fast as the program stores them, counting the
// values sent. Loopback UDP drops what arrives while the socket's buffer is full, and such a
// loss would be the system's, not the program's: so only a window of values is under way at a
// time (sent and not yet stored), far less than the receive buffer holds, and the next
// datagrams go as soon as half of it was stored. The receiver never runs dry that way and its
// buffer never overflows; a value the program loses stays under way for good and shows in the
// count. How far the program got it sees from an instrument on the worksheet that counts the
// lines (each stored whole) of its port; what was stored in the end is read from the channels.
class TPacedSender {
public:
    // `lines` per datagram, each "1.5,2.5,3.5" (three values) for the port's first three channels;
    // at most `windowValues` under way. It looks every `poll` whether the program stored them.
    TPacedSender(TProgram& program, const std::string& port, int32_t firstChannel, int lines,
                 uint64_t windowValues, std::chrono::microseconds poll)
        : FTerminal(*program.Terminal), FWindow(windowValues), FPoll(poll) {
        FSocket.SetRemote("127.0.0.1", port);
        for (int i = 0; i < lines; ++i)
            FDatagram += "1.5,2.5,3.5\n";
        FValuesPerDatagram = 3 * static_cast<uint64_t>(lines);
        for (int32_t i = 0; i < 3; ++i)
            FChannels.push_back(firstChannel + i);
        FCounter = addValueCounter(program, firstChannel);
    }
    ~TPacedSender() { Stop(); }
    TPacedSender(const TPacedSender&) = delete;
    TPacedSender& operator=(const TPacedSender&) = delete;

    void Start() {
        FBase = storedIn(FTerminal, FChannels, this);
        FCountBase = FCounter->Count.load(std::memory_order_acquire);
        FThread = std::thread([this] { run(); });
    }
    void Stop() {
        FStop.store(true, std::memory_order_release);
        if (FThread.joinable())
            FThread.join();
    }
    uint64_t Sent() const { return FSent.load(std::memory_order_acquire); }
    // What the port's channels took since the start.
    uint64_t Stored() { return storedIn(FTerminal, FChannels, this) - FBase; }
    // The processor time the sending thread took so far.
    double CpuSeconds() {
        clockid_t clock{};
        if (!FThread.joinable() || ::pthread_getcpuclockid(FThread.native_handle(), &clock) != 0)
            return 0;
        return cpuSeconds(clock);
    }

private:
    void run() {
        while (!FStop.load(std::memory_order_acquire)) {
            const uint64_t sent = Sent();
            const uint64_t stored = 3 * (FCounter->Count.load(std::memory_order_acquire) - FCountBase);
            const uint64_t underWay = sent - std::min(sent, stored);
            if (underWay > FWindow / 2) {
                std::this_thread::sleep_for(FPoll);
                continue;
            }
            uint64_t added = 0;
            while (underWay + added + FValuesPerDatagram <= FWindow && FSocket.Send(FDatagram))
                added += FValuesPerDatagram;
            FSent.fetch_add(added, std::memory_order_acq_rel);
        }
    }

    TTerminal& FTerminal;
    TValueCounter* FCounter = nullptr;
    TUdpSocket FSocket;
    std::string FDatagram;
    uint64_t FValuesPerDatagram = 0;
    uint64_t FWindow = 0;
    std::chrono::microseconds FPoll;
    std::vector<int32_t> FChannels;
    uint64_t FBase = 0;
    uint64_t FCountBase = 0;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<uint64_t> FSent{0};
};

// The whole program as main() makes it, without the start content (a serial port and the
// demonstration worksheet), its window shown.
std::unique_ptr<TProgram> startProgram() {
    isolateSettings();
    auto program = std::make_unique<TProgram>();
    program->WithStartContent = false;
    program->Init();
    program->MainForm->resize(1280, 960);
    program->MainForm->show();
    return program;
}

// A UDP receive port on a free loopback port, reading number lines into the channels from
// `firstChannel` on; the address is loopback before anything connects.
TUDPRecv* addNumberLinePort(TPortList& ports, int32_t firstChannel) {
    TUDPRecv* port = ports.Add<TUDPRecv>();
    port->IP = "127.0.0.1";
    port->Port = freeLoopbackPort();
    port->Input.Format = TInputFormat::NumberLines;
    port->Input.FirstChannel = firstChannel;
    return port;
}

// Connects from the run page, as the user does, and waits until every port is connected.
bool connectAll(TProgram& program) {
    program.TabBar->SelectTab(kTabRun);
    program.MainForm->ButtonConnectClick();
    TPortList& ports = *program.PortList;
    return runUntil([&] { return ports.Summary().Connected == ports.Count(); }, 5000);
}

uint64_t droppedBySystem(const std::vector<TUDPRecv*>& ports) {
    uint64_t dropped = 0;
    for (const TUDPRecv* port : ports)
        dropped += port->DroppedBySystem();
    return dropped;
}

// The text of a message box the program put up, which no run of these benchmarks should;
// empty when none came.
std::string messageShown(TProgram& program) {
    const QList<QMessageBox*> boxes = program.MainForm->findChildren<QMessageBox*>();
    return boxes.isEmpty() ? std::string() : boxes.front()->text().toStdString();
}

// A frame at 60 Hz: the longest the window may stand still.
constexpr double kFrameMs = 16.0;

// The longest gaps between the ticks of a 1 ms timer on the window thread: how long the window
// could not answer at most, with the window thread's own processor time within that gap (the
// rest of it the system gave other threads, or the thread waited).
class TStallWatch {
public:
    TStallWatch() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const double gapMs = std::chrono::duration<double, std::milli>(now - FLast).count();
            if (gapMs > LongestMs) {
                LongestMs = gapMs;
                LongestCpuMs = (cpu - FLastCpu) * 1000.0;
            }
            if (gapMs > kFrameMs)
                ++OverFrame;
            FLast = now;
            FLastCpu = cpu;
        });
    }
    void Start() {
        FLast = Clock::now();
        FLastCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        FTimer.start();
    }
    void Stop() { FTimer.stop(); }

    double LongestMs = 0;
    double LongestCpuMs = 0;
    // Gaps longer than a frame.
    int OverFrame = 0;

private:
    QTimer FTimer;
    Clock::time_point FLast;
    double FLastCpu = 0;
};

constexpr int kStreamingPorts = 4;
constexpr int kReopens = 100;
// The first reopens wait for the window's own connection pass. A settings change does not hurry
// the pass, which has gone to its idle pace of TMainForm::kIdlePassIntervalMs while the ports
// ran quietly, so each of these takes up to that long; the others set the quick pace after the
// change, as a connect does, so that the hundred take a few seconds.
constexpr int kReopensAtOwnPace = 5;
// The fifth port's channel: the command sent to it after each reopen ("#41F1;") lands there.
constexpr int32_t kProbeChannel = 41;

// Four UDP ports stream number lines at full rate while a fifth is given a new port number and
// opened again a hundred times, from the interface page. Nothing of the four may be lost, and
// no step of the window thread may hold it up for longer than a frame.
void BM_HotPortChange(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto program = startProgram();
        TPortList& ports = *program->PortList;
        std::vector<TUDPRecv*> streaming;
        for (int i = 0; i < kStreamingPorts; ++i)
            streaming.push_back(addNumberLinePort(ports, 1 + 10 * i));
        TUDPRecv* changed = ports.Add<TUDPRecv>();
        changed->IP = "127.0.0.1";
        changed->Port = freeLoopbackPort();
        // Counted without the decoder lock, which the window thread would otherwise wait for.
        const TValueCounter* probe = addValueCounter(*program, kProbeChannel);
        // Three values per datagram, at most 128 datagrams under way per port: some 160 KiB of
        // the receive buffer with what the system adds to each, less than even the system's
        // default of 208 KiB (the port asks for 4 MiB).
        std::vector<std::unique_ptr<TPacedSender>> senders;
        for (int i = 0; i < kStreamingPorts; ++i)
            senders.push_back(
                std::make_unique<TPacedSender>(*program, streaming[static_cast<size_t>(i)]->Port, 1 + 10 * i,
                                               1, 3 * 128, std::chrono::microseconds(100)));
        if (!connectAll(*program)) {
            state.SkipWithError("the ports did not connect");
            return;
        }
        program->TabBar->SelectTab(kTabInterface);
        // The freshly shown page paints itself before the measuring starts.
        runFor(std::chrono::milliseconds(300));

        double longestPassMs = 0;
        program->MainForm->PassTimed = [&](Clock::duration took) {
            longestPassMs = std::max(longestPassMs, std::chrono::duration<double, std::milli>(took).count());
        };
        TStallWatch watch;
        state.ResumeTiming();

        for (auto& sender : senders)
            sender->Start();
        watch.Start();
        double longestReopenMs = 0;
        double longestReopenCpuMs = 0;
        int reopensOverFrame = 0;
        double reconnectMs = 0;
        double reconnectOwnPaceMs = 0;
        int probesHeard = 0;
        for (int cycle = 0; cycle < kReopens; ++cycle) {
            changed->Port = freeLoopbackPort();
            const Clock::time_point start = Clock::now();
            const double cpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            ports.SettingsChanged(changed);
            if (cycle >= kReopensAtOwnPace)
                program->MainForm->SetConnectionPass(true);
            const double reopenMs = millisecondsSince(start);
            if (reopenMs > longestReopenMs) {
                longestReopenMs = reopenMs;
                longestReopenCpuMs = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore) * 1000.0;
            }
            reopensOverFrame += reopenMs > kFrameMs ? 1 : 0;
            if (!runUntil([&] { return ports.StateOf(*changed) == TPortState::Connected; }, 5000)) {
                state.SkipWithError(
                    ("the changed port did not connect again: " + changed->Live.Reason).c_str());
                return;
            }
            (cycle < kReopensAtOwnPace ? reconnectOwnPaceMs : reconnectMs) += millisecondsSince(start);
            // The port listens at its new number.
            const uint64_t before = probe->Count.load(std::memory_order_acquire);
            TUdpSocket socket;
            socket.SetRemote("127.0.0.1", changed->Port);
            socket.Send("#41F1;");
            if (runUntil([&] { return probe->Count.load(std::memory_order_acquire) > before; }, 2000))
                ++probesHeard;
        }
        watch.Stop();
        for (auto& sender : senders)
            sender->Stop();

        state.PauseTiming();
        // What is still under way arrives before the counting.
        const auto allStored = [&] {
            for (auto& sender : senders)
                if (sender->Stored() < sender->Sent())
                    return false;
            return true;
        };
        runUntil(allStored, 2000);
        uint64_t sent = 0;
        uint64_t stored = 0;
        for (auto& sender : senders) {
            sent += sender->Sent();
            stored += sender->Stored();
        }
        if (const std::string message = messageShown(*program); !message.empty()) {
            state.SkipWithError(("a message box came up: " + message).c_str());
            return;
        }
        state.counters["lost_on_others"] = static_cast<double>(sent - std::min(sent, stored));
        state.counters["values_sent"] = static_cast<double>(sent);
        state.counters["dropped_by_system"] = static_cast<double>(droppedBySystem(streaming));
        state.counters["longest_stall_ms"] = watch.LongestMs;
        state.counters["longest_stall_cpu_ms"] = watch.LongestCpuMs;
        state.counters["longest_pass_ms"] = longestPassMs;
        state.counters["longest_reopen_ms"] = longestReopenMs;
        state.counters["longest_reopen_cpu_ms"] = longestReopenCpuMs;
        state.counters["reopens_over_16ms"] = reopensOverFrame;
        state.counters["stalls_over_16ms"] = watch.OverFrame;
        state.counters["mean_reconnect_ms"] = reconnectMs / (kReopens - kReopensAtOwnPace);
        state.counters["mean_reconnect_own_pace_ms"] = reconnectOwnPaceMs / kReopensAtOwnPace;
        state.counters["probes_heard"] = probesHeard;
        state.counters["receive_buffer_kb"] = streaming.front()->ReceiveBufferSize() / 1024.0;
        program->MainForm->PassTimed = nullptr;
        program->MainForm->ButtonDisconnectClick();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HotPortChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kInstruments = 200;
constexpr int kDecodingPorts = 3;
// The run without edits measures this long in one piece.
constexpr auto kMeasured = std::chrono::milliseconds(3000);
// The run with edits alternates phases of this length without and with edits, kPhasePairs of
// each, so that what else the machine does at the time weighs on both alike.
constexpr auto kPhase = std::chrono::milliseconds(1000);
constexpr int kPhasePairs = 3;
// Within an edit phase the edits are spread over this much of it, one drag and one add/delete
// pair per round.
constexpr auto kEditSpan = std::chrono::milliseconds(850);
constexpr int kDrags = 100;
constexpr int kStepsPerDrag = 10;
constexpr int kStepPixels = 2;
constexpr int kLockProbeMs = 20;

// The whole program with 200 numeric displays on the worksheet, each following one of the nine
// channels three number-line ports decode into (and the senders' three value counters),
// connected and on the edit page, with and without edits alike.
struct TDecodingProgram {
    std::unique_ptr<TProgram> Program;
    std::vector<TUDPRecv*> Ports;
    // Stopped before the program goes.
    std::vector<std::unique_ptr<TPacedSender>> Senders;
    std::vector<int32_t> Channels;
    QPushButton* AddButton = nullptr;

    bool Start() {
        Program = startProgram();
        // Formulas around the channel number: what comes before it and after it.
        const char* const formulas[][2] = {{"#", ""}, {"#", "*2+1"}, {"(#", "-1)/3"}, {"max(#", ";0)"}};
        for (int i = 0; i < kInstruments; ++i) {
            TSGElement* display = Program->AddInstrument(TSGNumericDisp::Kind());
            if (!display)
                return false;
            // Ten in a row below the place where new instruments appear.
            display->SetLeft(10 + 120 * (i % 10));
            display->SetTop(60 + 40 * (i / 10));
            const int32_t channel = 10 * ((i / 3) % 3) + 1 + i % 3;
            // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about the concatenating form.
            std::string formula = formulas[i % 4][0];
            formula += std::to_string(channel);
            formula += formulas[i % 4][1];
            display->SetSource(formula);
        }
        // A thousand lines of three values per datagram (12 KB), at most eight datagrams under
        // way per port: large datagrams keep the senders' share of the two cores small beside
        // the program's (a loopback send delivers in the sender's time).
        for (int i = 0; i < kDecodingPorts; ++i) {
            Ports.push_back(addNumberLinePort(*Program->PortList, 1 + 10 * i));
            Senders.push_back(std::make_unique<TPacedSender>(*Program, Ports.back()->Port, 1 + 10 * i, 1000,
                                                             8 * 3000, std::chrono::microseconds(250)));
            for (int32_t k = 0; k < 3; ++k)
                Channels.push_back(1 + 10 * i + k);
        }
        AddButton = Program->MainForm->PageEdit->findChild<QPushButton*>(QStringLiteral("ButtonAddDigital"));
        if (!AddButton || !connectAll(*Program))
            return false;
        // Every display follows its channel.
        for (const TSGElementBase* element : *Program->InstrumentList)
            if (!element->FFormulaValid)
                return false;
        // Editing no longer disconnects.
        Program->TabBar->SelectTab(kTabEdit);
        return Program->Terminal->IsConnected();
    }
    uint64_t Decoded() { return storedIn(*Program->Terminal, Channels, &kUserInterfaceOwner); }
    // How long the window thread waits for the decoder lock, as the edits take it to compile a
    // new instrument or to take a deleted one out of the channels.
    double LockWaitMs() {
        const Clock::time_point start = Clock::now();
        TDecoderLock lock(*Program->Terminal, &kUserInterfaceOwner);
        return millisecondsSince(start);
    }
};

// The user's edits on the worksheet while the values arrive: drags of one instrument by the
// mouse, and instruments added by their button and deleted again by a click and the Delete key.
class TEditor {
public:
    explicit TEditor(TDecodingProgram& scene) : FProgram(*scene.Program), FAddButton(*scene.AddButton) {
        FDragged = AsWidget((*FProgram.InstrumentList)[0]);
    }

    // One whole drag, press to release, right and left by turns so the instrument stays where it
    // was; each pointer move is followed by the event loop's turn that repaints.
    bool Drag() {
        TEditComp* overlay = FProgram.EditPanel->OverlayOf(*FDragged);
        if (!overlay)
            return false;
        const QPoint before = FDragged->pos();
        const QPoint start = overlay->pos() + QPoint(10, 10);
        const int direction = FRight ? 1 : -1;
        FRight = !FRight;
        QTest::mousePress(overlay, Qt::LeftButton, {}, overlay->mapFrom(surface(), start));
        QPoint point = start;
        for (int step = 1; step <= kStepsPerDrag; ++step) {
            point = start + QPoint(direction * kStepPixels * step, 0);
            const QPoint local = overlay->mapFrom(surface(), point);
            QMouseEvent move(QEvent::MouseMove, local, overlay->mapToGlobal(local), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(overlay, &move);
            QCoreApplication::processEvents();
            ++DragSteps;
        }
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, overlay->mapFrom(surface(), point));
        QCoreApplication::processEvents();
        return FDragged->pos() != before;
    }

    // A numeric display added by its button, marked by a click on its overlay and deleted with
    // the Delete key, as the user does it.
    bool AddAndDelete() {
        TInstrumentList& instruments = *FProgram.InstrumentList;
        const int32_t count = instruments.Count();
        QTest::mouseClick(&FAddButton, Qt::LeftButton);
        if (instruments.Count() != count + 1)
            return false;
        TSGElement* added = AsWidget(instruments[count]);
        TEditComp* overlay = added ? FProgram.EditPanel->OverlayOf(*added) : nullptr;
        if (!overlay)
            return false;
        QCoreApplication::processEvents();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        if (FProgram.EditPanel->MarkCount() != 1 || FProgram.EditPanel->MarkedAt(0) != overlay)
            return false;
        QTest::keyClick(FProgram.RunSheet->ScrollBox1, Qt::Key_Delete);
        QCoreApplication::processEvents();
        ++Pairs;
        return instruments.Count() == count;
    }

    int DragSteps = 0;
    int Pairs = 0;

private:
    QWidget* surface() const { return FProgram.RunSheet->Surface(); }

    TProgram& FProgram;
    QPushButton& FAddButton;
    TSGElement* FDragged = nullptr;
    bool FRight = true;
};

// Wall and processor time of the window thread spent in one kind of step.
struct TSpent {
    double WallMs = 0;
    double CpuMs = 0;
    double LongestWallMs = 0;

    template <class Step> bool Time(Step&& step) {
        const Clock::time_point start = Clock::now();
        const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const bool ok = step();
        const double wallMs = millisecondsSince(start);
        WallMs += wallMs;
        CpuMs += (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu) * 1000.0;
        LongestWallMs = std::max(LongestWallMs, wallMs);
        return ok;
    }
};

// What the phases of one kind added up to: values decoded, time, and the processor time of the
// whole process, of the window thread and of this benchmark's senders.
struct TPhases {
    uint64_t Decoded = 0;
    double Seconds = 0;
    double Cpu = 0;
    double WindowCpu = 0;
    double SendersCpu = 0;
    // The window thread's waits for the decoder lock, taken every kLockProbeMs.
    int LockProbes = 0;
    double LockWaitMs = 0;
    double LongestLockWaitMs = 0;

    double DecodedPerSecond() const { return Seconds > 0 ? static_cast<double>(Decoded) / Seconds : 0.0; }
    // Values decoded per second of processor time of the threads other than the window's and
    // the senders': whether decoding itself got dearer, or only had less of the processors.
    double DecodedPerReceiveCpuSecond() const {
        return static_cast<double>(Decoded) / std::max(Cpu - WindowCpu - SendersCpu, 1e-3);
    }
    void Report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "decoded_per_s"] = DecodedPerSecond();
        state.counters[prefix + "decoded_per_receive_cpu_s"] = DecodedPerReceiveCpuSecond();
        state.counters[prefix + "seconds"] = Seconds;
        state.counters[prefix + "cpu_percent"] = 100.0 * Cpu / Seconds;
        state.counters[prefix + "window_cpu_percent"] = 100.0 * WindowCpu / Seconds;
        state.counters[prefix + "senders_cpu_percent"] = 100.0 * SendersCpu / Seconds;
        state.counters[prefix + "mean_lock_wait_ms"] = LockProbes > 0 ? LockWaitMs / LockProbes : 0.0;
        state.counters[prefix + "longest_lock_wait_ms"] = LongestLockWaitMs;
    }
};

// The program decoding at full rate, measured in phases; edit phases perform rounds of edits.
class TDecodeRun {
public:
    bool Start() {
        if (!FScene.Start())
            return false;
        for (auto& sender : FScene.Senders)
            sender->Start();
        // The first values repaint every display once; the steady state is what counts.
        runFor(std::chrono::milliseconds(500));
        FEditor = std::make_unique<TEditor>(FScene);
        return true;
    }

    // A phase of at least `length`; with `rounds`, that many edit rounds spread over kEditSpan.
    bool Phase(std::chrono::milliseconds length, int rounds, TPhases& phases) {
        const uint64_t decodedBefore = FScene.Decoded();
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double windowCpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double sendersCpuBefore = sendersCpu();
        QTimer lockProbe;
        lockProbe.setInterval(kLockProbeMs);
        QObject::connect(&lockProbe, &QTimer::timeout, [&] {
            const double waitMs = FScene.LockWaitMs();
            ++phases.LockProbes;
            phases.LockWaitMs += waitMs;
            phases.LongestLockWaitMs = std::max(phases.LongestLockWaitMs, waitMs);
        });
        lockProbe.start();
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < rounds; ++round) {
            const Clock::time_point due = start + kEditSpan * round / rounds;
            runUntil([&] { return Clock::now() >= due; }, 5000);
            if (!Drags.Time([&] { return FEditor->Drag(); })) {
                Error = "a drag did not move the instrument";
                return false;
            }
            if (!Pairs.Time([&] { return FEditor->AddAndDelete(); })) {
                Error = "an instrument was not added and deleted";
                return false;
            }
        }
        runUntil([&] { return Clock::now() >= start + length; }, static_cast<int>(length.count()) + 1000);
        phases.Seconds += std::chrono::duration<double>(Clock::now() - start).count();
        phases.Decoded += FScene.Decoded() - decodedBefore;
        phases.Cpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        phases.WindowCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - windowCpuBefore;
        phases.SendersCpu += sendersCpu() - sendersCpuBefore;
        return true;
    }

    // Stops the senders and disconnects; false, with Error, when an edit failed or the program
    // put up a message box.
    bool Finish() {
        for (auto& sender : FScene.Senders)
            sender->Stop();
        DroppedBySystem = droppedBySystem(FScene.Ports);
        if (const std::string message = messageShown(*FScene.Program); !message.empty())
            Error = "a message box came up: " + message;
        FScene.Program->MainForm->ButtonDisconnectClick();
        return Error.empty();
    }

    int DragSteps() const { return FEditor ? FEditor->DragSteps : 0; }
    int PairCount() const { return FEditor ? FEditor->Pairs : 0; }

    TSpent Drags;
    TSpent Pairs;
    uint64_t DroppedBySystem = 0;
    std::string Error;

private:
    double sendersCpu() {
        double cpu = 0;
        for (auto& sender : FScene.Senders)
            cpu += sender->CpuSeconds();
        return cpu;
    }

    TDecodingProgram FScene;
    std::unique_ptr<TEditor> FEditor;
};

// The whole program connected on the edit page with 200 instruments, three ports decoding at
// full rate, nobody editing.
void BM_ConnectedNoEdit(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TDecodeRun run;
        if (!run.Start()) {
            state.SkipWithError("the program did not connect its ports");
            return;
        }
        state.ResumeTiming();
        TPhases quiet;
        run.Phase(kMeasured, 0, quiet);
        state.PauseTiming();
        if (!run.Finish()) {
            state.SkipWithError(run.Error.c_str());
            return;
        }
        quiet.Report(state, "");
        state.counters["dropped_by_system"] = static_cast<double>(run.DroppedBySystem);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConnectedNoEdit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same while the user drags an instrument 1,000 pointer steps and adds and deletes 100
// instruments, in phases that alternate with phases without edits in the same run; the ratio
// compares the decoding rates of the two kinds of phases.
void BM_EditWhileConnected(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TDecodeRun run;
        if (!run.Start()) {
            state.SkipWithError("the program did not connect its ports");
            return;
        }
        state.ResumeTiming();
        TPhases quiet;
        TPhases editing;
        int roundsDone = 0;
        for (int pair = 0; pair < kPhasePairs && run.Error.empty(); ++pair) {
            const int rounds = kDrags * (pair + 1) / kPhasePairs - roundsDone;
            roundsDone += rounds;
            if (run.Phase(kPhase, 0, quiet))
                run.Phase(kPhase, rounds, editing);
        }
        state.PauseTiming();
        if (!run.Finish()) {
            state.SkipWithError(run.Error.c_str());
            return;
        }
        editing.Report(state, "");
        quiet.Report(state, "no_edit_");
        state.counters["ratio_to_no_edit"] = editing.DecodedPerSecond() / quiet.DecodedPerSecond();
        state.counters["dropped_by_system"] = static_cast<double>(run.DroppedBySystem);
        state.counters["drag_steps"] = run.DragSteps();
        state.counters["add_delete_pairs"] = run.PairCount();
        state.counters["drag_ms"] = run.Drags.WallMs;
        state.counters["drag_cpu_ms"] = run.Drags.CpuMs;
        state.counters["add_delete_ms"] = run.Pairs.WallMs;
        state.counters["add_delete_cpu_ms"] = run.Pairs.CpuMs;
        state.counters["longest_drag_ms"] = run.Drags.LongestWallMs;
        state.counters["longest_add_delete_ms"] = run.Pairs.LongestWallMs;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditWhileConnected)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
