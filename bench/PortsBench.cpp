// Throughput, stop time and idle cost of the receive ports, all on this machine: UDP on the
// loopback address, serial lines on pseudo-terminals.
#include "TestInstrument.h"
#include "core/Formula.h"
#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/FakeResolver.h"
#include "ports/MessageView.h"
#include "ports/PortList.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Counts the values it is handed and remembers when the last one came.
class TCountingInstrument : public TTestInstrument {
public:
    TCountingInstrument() : TTestInstrument("#5") {}
    void SetValue(double value) override {
        TTestInstrument::SetValue(value);
        LastNs.store(nowNs(), std::memory_order_release);
    }
    std::atomic<int64_t> LastNs{0};
};

// The channel table with one instrument on channel 5.
struct TDecodeTarget {
    TDecodeTarget() {
        instruments.Add(&counter);
        CompileAll(terminal, instruments, tickList);
    }
    TTerminal terminal;
    TCountingInstrument counter;
    TInstrumentList instruments;
    TInstrumentList tickList;
};

// Waits until `count` reaches `target` or stops growing for `quietMs`; returns the last count.
int waitForCount(const std::atomic<int>& count, int target, int quietMs = 200, int limitMs = 10000) {
    const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
    int last = count.load();
    auto lastChange = Clock::now();
    while (last < target && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = count.load();
        if (now != last) {
            last = now;
            lastChange = Clock::now();
        } else if (Clock::now() - lastChange > std::chrono::milliseconds(quietMs)) {
            break;
        }
    }
    return count.load();
}

constexpr int kDatagramsPerIteration = 20000;

std::vector<std::string> numberCommands(int count) {
    std::vector<std::string> commands;
    commands.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        commands.push_back("#5F" + std::to_string(i) + ";");
    return commands;
}

// The sender both UDP benchmarks share: one blocking send per datagram, as fast as the socket goes.
void sendAll(TUdpSocket& sender, const std::vector<std::string>& commands) {
    for (const std::string& command : commands)
        sender.Send(command);
}

// Runs one iteration: sends the commands from a thread of its own and times from the first send
// to the last datagram the receiver took. Returns the number received.
int timedBurst(benchmark::State& state, TUdpSocket& sender, const std::vector<std::string>& commands,
               const std::atomic<int>& received, const std::atomic<int64_t>& lastNs) {
    const int before = received.load();
    const int64_t startNs = nowNs();
    std::thread thread([&] { sendAll(sender, commands); });
    const int after = waitForCount(received, before + static_cast<int>(commands.size()));
    thread.join();
    const int got = after - before;
    const int64_t endNs = std::max(lastNs.load(std::memory_order_acquire), startNs + 1);
    state.SetIterationTime(static_cast<double>(endNs - startNs) * 1e-9);
    return got;
}

// Binds the port on a free loopback port, starts it receiving and aims the sender at it.
bool startLoopbackReceiver(TUDPRecv& port, TUdpSocket& sender, benchmark::State& state) {
    port.IP = "127.0.0.1";
    port.Port = freeUdpPort();
    port.Connect();
    if (!port.IsConnected()) {
        state.SkipWithError("bind failed");
        return false;
    }
    port.StartReceiving();
    sender.SetRemote("127.0.0.1", port.Port);
    return true;
}

void BM_UdpDecodeRate(benchmark::State& state) {
    TDecodeTarget target;
    TUDPRecv port{TPortContext{&target.terminal, nullptr, nullptr}};
    TUdpSocket sender;
    if (!startLoopbackReceiver(port, sender, state))
        return;
    const std::vector<std::string> commands = numberCommands(kDatagramsPerIteration);

    int64_t decoded = 0;
    int64_t lost = 0;
    for (auto _ : state) {
        const int got =
            timedBurst(state, sender, commands, target.counter.SetValueCalls, target.counter.LastNs);
        decoded += got;
        lost += kDatagramsPerIteration - got;
    }
    state.counters["rcvbuf"] = port.ReceiveBufferSize();
    port.Disconnect();
    state.SetItemsProcessed(decoded);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_UdpDecodeRate)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A plain socket with the same receive buffer, read by a bare blocking recv loop.
void BM_UdpRawRecvBaseline(benchmark::State& state) {
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int wanted = TUdpSocket::kWantedReceiveBuffer;
    ::setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    const timeval limit{0, 100000};
    ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(handle);
        state.SkipWithError("bind failed");
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);

    std::atomic<bool> stop{false};
    std::atomic<int> received{0};
    std::atomic<int64_t> lastNs{0};
    std::thread receiver([&] {
        char buffer[65536];
        while (!stop.load(std::memory_order_acquire)) {
            if (::recv(handle, buffer, sizeof buffer, 0) < 0)
                continue;
            received.fetch_add(1, std::memory_order_relaxed);
            lastNs.store(nowNs(), std::memory_order_release);
        }
    });
    TUdpSocket sender;
    sender.SetRemote("127.0.0.1", std::to_string(ntohs(address.sin_port)));
    const std::vector<std::string> commands = numberCommands(kDatagramsPerIteration);

    int64_t total = 0;
    int64_t lost = 0;
    for (auto _ : state) {
        const int got = timedBurst(state, sender, commands, received, lastNs);
        total += got;
        lost += kDatagramsPerIteration - got;
    }
    stop = true;
    receiver.join();
    ::close(handle);
    state.SetItemsProcessed(total);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_UdpRawRecvBaseline)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// 20,000 datagrams per second for five seconds, sent in 1 ms steps on a fixed schedule.
void BM_UdpNoLoss20k(benchmark::State& state) {
    constexpr int kRate = 20000;
    constexpr int kSeconds = 5;
    constexpr int kPerStep = kRate / 1000;
    TDecodeTarget target;
    TUDPRecv port{TPortContext{&target.terminal, nullptr, nullptr}};
    TUdpSocket sender;
    if (!startLoopbackReceiver(port, sender, state))
        return;
    const std::vector<std::string> commands = numberCommands(kPerStep * 1000);

    int sent = 0;
    int decoded = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int step = 0; step < kSeconds * 1000; ++step) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(step));
            for (int i = 0; i < kPerStep; ++i)
                sender.Send(commands[static_cast<size_t>((step % 1000) * kPerStep + i)]);
            sent += kPerStep;
        }
        decoded = waitForCount(target.counter.SetValueCalls, sent);
    }
    state.counters["rcvbuf"] = port.ReceiveBufferSize();
    port.Disconnect();
    state.counters["sent"] = sent;
    state.counters["decoded"] = decoded;
    state.counters["lost"] = sent - decoded;
}
BENCHMARK(BM_UdpNoLoss20k)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Commands written through a pseudo-terminal as fast as the line takes them.
void BM_SerialPtyRate(benchmark::State& state) {
    constexpr int kCommands = 100000;
    PtyPair pty;
    if (!pty.ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    TDecodeTarget target;
    TComPort port{TPortContext{&target.terminal, nullptr, nullptr}};
    port.PortName = pty.path;
    port.BaudRate = 921600;
    port.SettleTimeMs = 0;
    port.Connect();
    if (!port.IsConnected()) {
        state.SkipWithError("open failed");
        return;
    }
    port.StartReceiving();
    std::string stream;
    for (int i = 0; i < kCommands; ++i)
        stream += "#5F" + std::to_string(i % 1000) + ";";

    int64_t bytes = 0;
    int64_t lost = 0;
    for (auto _ : state) {
        const int before = target.counter.SetValueCalls.load();
        const int64_t startNs = nowNs();
        bool written = false;
        // writeMaster hands the kernel as much as it takes per call and waits for room on EAGAIN.
        std::thread writer([&] { written = pty.writeMaster(stream); });
        const int got = waitForCount(target.counter.SetValueCalls, before + kCommands, 500) - before;
        writer.join();
        if (!written)
            state.SkipWithError("the line stopped taking bytes");
        const int64_t endNs = std::max(target.counter.LastNs.load(std::memory_order_acquire), startNs + 1);
        state.SetIterationTime(static_cast<double>(endNs - startNs) * 1e-9);
        bytes += static_cast<int64_t>(stream.size()) * got / kCommands;
        lost += kCommands - got;
    }
    port.Disconnect();
    state.SetBytesProcessed(bytes);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_SerialPtyRate)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Connects, lets the receive threads settle into their reads, and times the disconnect alone.
// Argument 0: one UDP receive port; 1: two serial ports; 2: two UDP receive ports.
void BM_DisconnectTime(benchmark::State& state) {
    const int64_t kind = state.range(0);
    TDecodeTarget target;
    PtyPair first;
    PtyPair second;
    TPortList ports{TPortContext{&target.terminal, nullptr, nullptr}};
    if (kind == 1) {
        for (const PtyPair* pty : {&first, &second}) {
            TComPort* port = ports.Add<TComPort>();
            port->PortName = pty->path;
            port->SettleTimeMs = 0;
        }
    } else {
        for (int i = 0; i < (kind == 0 ? 1 : 2); ++i) {
            TUDPRecv* port = ports.Add<TUDPRecv>();
            port->IP = "127.0.0.1";
            port->Port = freeUdpPort();
        }
    }
    double worstMs = 0;
    int round = 0;
    for (auto _ : state) {
        if (!ports.ConnectAll()) {
            state.SkipWithError("connect failed");
            break;
        }
        ports.StartAll();
        // A varying moment within the read time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (round++ * 7) % 60));
        const auto start = Clock::now();
        ports.DisconnectAll();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        worstMs = std::max(worstMs, seconds * 1000);
    }
    state.counters["worst_ms"] = worstMs;
    const char* labels[] = {"one UDP receive port", "two serial ports", "two UDP receive ports"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(BM_DisconnectTime)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// "Verbinden" with a UDP port whose host name the name server never answers, with the lookup's
// own time limit. The user-interface thread runs Connect and then the 10 ms connection pass, as
// the window's timer does; timed: until the connect has failed. Counters: the longest single call
// the user-interface thread made (its longest stall) and the time until the failure.
void BM_ConnectUnansweringNameServer(benchmark::State& state) {
    TDecodeTarget target;
    // The main window as the connect sees it; only the status matters here.
    TMessageView view;
    TPortList ports{TPortContext{&target.terminal, nullptr, nullptr}};
    auto resolver = std::make_shared<TFakeResolver>();
    ports.Names().SetResolver(resolver);
    TUDPRecv* port = ports.Add<TUDPRecv>();
    port->Port = freeUdpPort();
    target.terminal.SetPortList(&ports);
    target.terminal.SetView(&view);

    double longestCallMs = 0;
    double failMs = 0;
    int round = 0;
    for (auto _ : state) {
        // A new name each time: a lookup still out would otherwise be waited for again.
        port->IP = "device" + std::to_string(round++) + ".test";
        const auto start = Clock::now();
        target.terminal.Connect();
        longestCallMs =
            std::max(longestCallMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        while (target.terminal.IsConnecting()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto passStart = Clock::now();
            target.terminal.ConnectionPass();
            longestCallMs = std::max(
                longestCallMs, std::chrono::duration<double, std::milli>(Clock::now() - passStart).count());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        failMs = seconds * 1000;
        if (target.terminal.IsConnected() || view.Status() != "Getrennt")
            state.SkipWithError("the connect did not fail");
    }
    resolver->Release();
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (ports.Names().Outstanding() > 0 && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.counters["longest_ui_call_ms"] = longestCallMs;
    state.counters["fail_ms"] = failMs;
    state.counters["time_limit_ms"] = static_cast<double>(ports.Names().TimeLimit().count());
}
BENCHMARK(BM_ConnectUnansweringNameServer)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The processor time this thread has used, in milliseconds: a wall time without the moments
// the thread was not running.
double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// A 1 MiB text sent to a serial line (a pseudo-terminal at 115200 baud) that nobody reads. Timed:
// the Send call, which is what the user-interface thread spends; counters: the longest Send and
// how long the port took to give the text up.
void BM_SendLongTextToAStalledLine(benchmark::State& state) {
    PtyPair pty;
    if (!pty.ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    TDecodeTarget target;
    TComPort port{TPortContext{&target.terminal, nullptr, nullptr}};
    port.PortName = pty.path;
    port.SettleTimeMs = 0;
    port.Connect();
    if (!port.IsConnected()) {
        state.SkipWithError("open failed");
        return;
    }
    port.StartReceiving();
    const std::string text = "#25S" + std::string(1 << 20, 'x') + ";";

    double longestSendMs = 0;
    double longestSendCpuMs = 0;
    double dropMs = 0;
    for (auto _ : state) {
        const uint64_t dropped = port.Thread->Dropped();
        const double cpuStart = threadCpuMs();
        const auto start = Clock::now();
        port.Send(text);
        const double sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        longestSendCpuMs = std::max(longestSendCpuMs, threadCpuMs() - cpuStart);
        state.SetIterationTime(sendSeconds);
        longestSendMs = std::max(longestSendMs, sendSeconds * 1000);
        while (port.Thread->Dropped() == dropped && Clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dropMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // The device reads what the line took, so that the next round starts empty.
        while (!pty.readMaster(1 << 16, 50).empty()) {
        }
    }
    port.Disconnect();
    state.counters["longest_send_ms"] = longestSendMs;
    state.counters["longest_send_cpu_ms"] = longestSendCpuMs;
    state.counters["dropped_after_ms"] = dropMs;
}
BENCHMARK(BM_SendLongTextToAStalledLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Connected with a serial and a UDP port, nothing arriving: what the waiting costs.
void BM_IdleCpu(benchmark::State& state) {
    constexpr int kSeconds = 10;
    TDecodeTarget target;
    PtyPair pty;
    TPortList ports{TPortContext{&target.terminal, nullptr, nullptr}};
    TComPort* serial = ports.Add<TComPort>();
    serial->PortName = pty.path;
    serial->SettleTimeMs = 0;
    TUDPRecv* udp = ports.Add<TUDPRecv>();
    udp->IP = "127.0.0.1";
    udp->Port = freeUdpPort();
    if (!ports.ConnectAll()) {
        state.SkipWithError("connect failed");
        return;
    }
    ports.StartAll();
    double percent = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        percent = (cpuSeconds() - cpuBefore) / wall * 100;
    }
    ports.DisconnectAll();
    state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
