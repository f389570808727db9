// Throughput and idle cost of the network ports, all on this machine: TCP on the loopback
// address, MQTT through a mosquitto broker the benchmark starts itself on 127.0.0.1.
#include "TestInstrument.h"
#include "core/Formula.h"
#include "core/Terminal.h"
#include "ports/Mosquitto.h"
#include "ports/MqttPort.h"
#include "ports/NetworkTestSupport.h"
#include "ports/PortList.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"

#include <benchmark/benchmark.h>

#include <mosquitto.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTcpCommands = 100000;
constexpr int kMqttMessages = 20000;
constexpr int kWaitMs = 60000;
// A command of the size devices send: "#5F12,345;".
const std::string kCommand = "#5F12,345;";

// The channel table with one instrument on channel 5 that counts what it is handed.
struct TDecodeTarget {
    TDecodeTarget() {
        instruments.Add(&counter);
        CompileAll(terminal, instruments, tickList);
    }
    TTerminal terminal;
    TTestInstrument counter{"#5"};
    TInstrumentList instruments;
    TInstrumentList tickList;
};

// The commands of one iteration, written by the device one command per write, as a device
// sends what it measures: each command its own segment (the port asks for no delay).
void sendCommands(int handle, int count) {
    for (int i = 0; i < count; ++i) {
        std::size_t sent = 0;
        while (sent < kCommand.size()) {
            const ssize_t written =
                ::send(handle, kCommand.data() + sent, kCommand.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                return;
            sent += static_cast<std::size_t>(written);
        }
    }
}

// A bare read loop on a loopback connection: what reading the same bytes costs without framing
// and decoding.
void BM_TcpReadBaseline(benchmark::State& state) {
    TestTcpListener device;
    TestTcpClient reader;
    if (!reader.connect(device.port) || !device.accept()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int noDelay = 1;
    ::setsockopt(device.peer.handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    const std::size_t total = kCommand.size() * kTcpCommands;
    std::vector<char> buffer(TTcpClientThread::kReadSize);
    for (auto _ : state) {
        std::thread writer([&] { sendCommands(device.peer.handle, kTcpCommands); });
        std::size_t got = 0;
        std::size_t commands = 0;
        while (got < total) {
            const ssize_t count = ::recv(reader.handle, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            // Counts the command ends, so that the loop looks at every byte as the decoder does.
            for (ssize_t i = 0; i < count; ++i)
                commands += buffer[static_cast<std::size_t>(i)] == ';';
            got += static_cast<std::size_t>(count);
        }
        writer.join();
        benchmark::DoNotOptimize(commands);
    }
    state.SetItemsProcessed(state.iterations() * kTcpCommands);
}
BENCHMARK(BM_TcpReadBaseline)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same bytes read, framed and decoded by a TCP connection port.
void BM_TcpDecode(benchmark::State& state) {
    TDecodeTarget target;
    TestTcpListener device;
    TTcpClientPort port{TPortContext{&target.terminal, nullptr, nullptr}};
    port.Host = "127.0.0.1";
    port.Port = std::to_string(device.port);
    port.Connect();
    if (!port.IsConnected() || !device.accept()) {
        state.SkipWithError(("connect failed: " + port.ConnectError).c_str());
        return;
    }
    port.StartReceiving();
    const int noDelay = 1;
    ::setsockopt(device.peer.handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    int64_t decoded = 0;
    for (auto _ : state) {
        const int before = target.counter.SetValueCalls.load();
        std::thread writer([&] { sendCommands(device.peer.handle, kTcpCommands); });
        WaitUntil([&] { return target.counter.SetValueCalls.load() - before >= kTcpCommands; }, kWaitMs);
        writer.join();
        decoded += target.counter.SetValueCalls.load() - before;
    }
    port.Disconnect();
    state.SetItemsProcessed(decoded);
}
BENCHMARK(BM_TcpDecode)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// A publisher of its own: the same messages for both MQTT benchmarks, at the same pace.
void publishBurst(uint16_t brokerPort, int count) {
    TestMqttClient publisher(brokerPort);
    for (int i = 0; i < count; ++i)
        mosquitto_publish(publisher.client, nullptr, "bench/values", static_cast<int>(kCommand.size()),
                          kCommand.data(), 0, false);
    // The library's own thread sends; it is done once nothing waits to be written.
    WaitUntil([&] { return !mosquitto_want_write(publisher.client); }, kWaitMs);
}

TestMosquitto& broker() {
    // Queues without bound for a subscriber that reads more slowly than the publisher writes.
    static TestMosquitto running("allow_anonymous true\nmax_queued_messages 0\n");
    static const bool started = running.start();
    (void)started;
    return running;
}

// A bare libmosquitto subscriber with its own network thread, counting the messages.
void BM_MqttSubscriberBaseline(benchmark::State& state) {
    TestMqttClient subscriber(broker().port);
    std::atomic<int> received{0};
    mosquitto_user_data_set(subscriber.client, &received);
    mosquitto_message_callback_set(
        subscriber.client, [](mosquitto*, void* counter, const mosquitto_message*) {
            static_cast<std::atomic<int>*>(counter)->fetch_add(1, std::memory_order_release);
        });
    mosquitto_subscribe_callback_set(subscriber.client, [](mosquitto*, void* counter, int, int, const int*) {
        static_cast<std::atomic<int>*>(counter)->store(0, std::memory_order_release);
    });
    received = -1;
    mosquitto_subscribe(subscriber.client, nullptr, "bench/#", 0);
    if (!subscriber.connected || !WaitUntil([&] { return received.load() == 0; })) {
        state.SkipWithError("no subscription");
        return;
    }
    int64_t total = 0;
    for (auto _ : state) {
        const int before = received.load();
        publishBurst(broker().port, kMqttMessages);
        WaitUntil([&] { return received.load() - before >= kMqttMessages; }, kWaitMs);
        total += received.load() - before;
    }
    state.SetItemsProcessed(total);
}
BENCHMARK(BM_MqttSubscriberBaseline)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same messages decoded by an MQTT port.
void BM_MqttDecode(benchmark::State& state) {
    TDecodeTarget target;
    TMqttPort port{TPortContext{&target.terminal, nullptr, nullptr}};
    port.Host = "127.0.0.1";
    port.Port = broker().portText();
    port.ClientId = "bench-port";
    port.Topic = "bench/#";
    port.Connect();
    if (!port.IsConnected()) {
        state.SkipWithError(("connect failed: " + port.ConnectError).c_str());
        return;
    }
    port.StartReceiving();
    int64_t decoded = 0;
    for (auto _ : state) {
        const int before = target.counter.SetValueCalls.load();
        publishBurst(broker().port, kMqttMessages);
        WaitUntil([&] { return target.counter.SetValueCalls.load() - before >= kMqttMessages; }, kWaitMs);
        decoded += target.counter.SetValueCalls.load() - before;
    }
    port.Disconnect();
    state.SetItemsProcessed(decoded);
}
BENCHMARK(BM_MqttDecode)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Connected with a TCP connection, a TCP server (with a device) and an MQTT port, nothing
// arriving for 10 s: what the waiting costs this process.
void BM_NetworkPortsIdle(benchmark::State& state) {
    constexpr int kSeconds = 10;
    TDecodeTarget target;
    TestTcpListener device;
    TPortList ports{TPortContext{&target.terminal, nullptr, nullptr}};
    TTcpClientPort* client = ports.Add<TTcpClientPort>();
    client->Host = "127.0.0.1";
    client->Port = std::to_string(device.port);
    TTcpServerPort* server = ports.Add<TTcpServerPort>();
    server->IP = "127.0.0.1";
    server->Port = std::to_string(freeTcpPort());
    TMqttPort* mqtt = ports.Add<TMqttPort>();
    mqtt->Host = "127.0.0.1";
    mqtt->Port = broker().portText();
    mqtt->ClientId = "bench-idle";
    if (!ports.ConnectAll() || !ports.StartAll() || !device.accept()) {
        state.SkipWithError(("connect failed: " + ports.ConnectError()).c_str());
        return;
    }
    TestTcpClient serverDevice(static_cast<uint16_t>(std::stoi(server->Port)));
    WaitUntil([&] { return server->ConnectionCount() == 1; });
    double percent = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        percent = (processCpuSeconds() - cpuBefore) / wall * 100;
    }
    ports.DisconnectAll();
    state.counters["cpu_percent_of_one_core"] = percent;
}
BENCHMARK(BM_NetworkPortsIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
