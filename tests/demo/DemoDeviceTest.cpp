#include "demo/DemoDevice.h"

#include "core/Formula.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/TestInstrument.h"
#include "ports/ComPort.h"
#include "ports/Pty.h"
#include "ports/UdpSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWaitMs = 10000;

// signalo-demo run as a child process, its standard output read line by line.
class DemoProcess {
public:
    explicit DemoProcess(const std::vector<std::string>& arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> texts{SIGNALO_DEMO_PROGRAM};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        if (posix_spawn(&FPid, SIGNALO_DEMO_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        FOut = out[0];
        ::fcntl(FOut, F_SETFL, ::fcntl(FOut, F_GETFL) | O_NONBLOCK);
    }
    ~DemoProcess() {
        if (FPid > 0 && !FExited) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0)
            ::close(FOut);
    }
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    bool started() const { return FPid > 0; }
    void signal(int number) const { ::kill(FPid, number); }

    // The next line of output; empty when none came within the time.
    std::string readLine(int timeoutMs = kWaitMs) {
        std::string line;
        WaitUntil(
            [&] {
                pump();
                const auto end = FBuffer.find('\n');
                if (end == std::string::npos)
                    return false;
                line = FBuffer.substr(0, end);
                FBuffer.erase(0, end + 1);
                return true;
            },
            timeoutMs);
        return line;
    }

    // The first capture of `pattern` in the next line that matches it.
    std::string readMatch(const std::string& pattern) {
        const std::regex expression(pattern);
        for (std::string line = readLine(); !line.empty(); line = readLine()) {
            std::smatch match;
            if (std::regex_search(line, match, expression))
                return match[1];
        }
        return {};
    }

    // Waits for the process to end; true with its exit status when it did within the time.
    bool waitExit(int timeoutMs, int& status) {
        FExited = WaitUntil([&] { return ::waitpid(FPid, &FStatus, WNOHANG) == FPid; }, timeoutMs);
        status = FStatus;
        return FExited;
    }

private:
    void pump() {
        char bytes[512];
        for (ssize_t size = ::read(FOut, bytes, sizeof bytes); size > 0;
             size = ::read(FOut, bytes, sizeof bytes))
            FBuffer.append(bytes, static_cast<std::size_t>(size));
    }

    pid_t FPid = -1;
    int FOut = -1;
    int FStatus = 0;
    bool FExited = false;
    std::string FBuffer;
};

// The test's end of the UDP link: the program's receive port and send port in one socket.
class ProgramSide {
public:
    ProgramSide() { Socket.Bind("127.0.0.1", "0"); }

    std::string port() const { return std::to_string(Socket.LocalPort()); }
    void aimAt(const std::string& devicePort) { Socket.SetRemote("127.0.0.1", devicePort); }
    void send(const std::string& command) { Socket.Send(command); }

    // Takes every datagram waiting now, or waits up to timeoutMs for one.
    void receive(int timeoutMs) {
        for (auto datagram = Socket.Receive(timeoutMs); Socket.LastError() == 0; datagram = Socket.Receive(0))
            Commands.emplace_back(datagram);
    }
    bool waitFor(const std::string& command) {
        return WaitUntil(
            [&] {
                receive(10);
                return std::ranges::find(Commands, command) != Commands.end();
            },
            kWaitMs);
    }
    int64_t countOn(const std::string& prefix) const {
        return std::ranges::count_if(Commands, [&](const std::string& c) { return c.starts_with(prefix); });
    }

    TUdpSocket Socket;
    std::vector<std::string> Commands;
};

const std::regex kWellFormed(R"(#\d{1,3}(F-?\d+\.\d+|S[^;]*);)");

TEST(DemoDevice, SendsWellFormedCommandsAtTheAskedRateAndStopsAfterItsTime) {
    ProgramSide program;
    DemoProcess device({"--no-serial", "--send-port", program.port(), "--receive-port", "0", "--rate", "50",
                        "--seconds", "2"});
    ASSERT_TRUE(device.started());
    int status = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            program.receive(10);
            return device.waitExit(0, status);
        },
        kWaitMs))
        << "the device did not stop by itself";
    program.receive(100);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // 50 a second for 2 seconds on each signal channel; a busy machine may lose some ticks.
    for (const char* channel : {"#1F", "#2F", "#3F", "#4F"}) {
        EXPECT_GE(program.countOn(channel), 60) << channel;
        EXPECT_LE(program.countOn(channel), 101) << channel;
    }
    // Once a second: the status text and a console line.
    EXPECT_GE(program.countOn("#5S"), 1);
    EXPECT_GE(program.countOn("#0S"), 1);
    for (const std::string& command : program.Commands) {
        EXPECT_TRUE(std::regex_match(command, kWellFormed)) << command;
        // Each console text is a line of its own on the console.
        EXPECT_TRUE(!command.starts_with("#0S") || command.ends_with(R"(\n;)")) << command;
    }

    const std::string sent = device.readMatch(R"(sent (\d+) commands, received 0$)");
    ASSERT_FALSE(sent.empty()) << "no summary line";
    EXPECT_EQ(std::stoll(sent), static_cast<long long>(program.Commands.size()));
}

TEST(DemoDevice, AnswersThePushButtonAndTheStringSenderAndStopsOnCtrlC) {
    ProgramSide program;
    DemoProcess device(
        {"--no-serial", "--send-port", program.port(), "--receive-port", "0", "--seconds", "60"});
    ASSERT_TRUE(device.started());
    const std::string devicePort = device.readMatch(R"(listening on UDP 127\.0\.0\.1:(\d+))");
    ASSERT_FALSE(devicePort.empty());
    program.aimAt(devicePort);

    program.send("#13F1;");
    EXPECT_TRUE(program.waitFor("#14F1.000;")) << "the lamp did not go on";
    program.send("#13F1;");
    EXPECT_TRUE(program.waitFor("#14F0.000;")) << "the lamp did not go off";
    program.send("#9SHallo;");
    EXPECT_TRUE(program.waitFor("#7SHallo;"));
    EXPECT_TRUE(program.waitFor(R"(#0SEmpfangen: Hallo\n;)"));

    device.signal(SIGINT);
    int status = -1;
    ASSERT_TRUE(device.waitExit(kWaitMs, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(device.readMatch(R"(sent \d+ commands, (received 3)$)").empty());
}

TEST(DemoDevice, ItsPseudoTerminalWorksWithTheProgramsSerialPort) {
    ProgramSide program;
    DemoProcess device({"--send-port", program.port(), "--receive-port", "0", "--seconds", "60"});
    ASSERT_TRUE(device.started());
    const std::string path = device.readMatch(R"(serial line (\S+))");
    ASSERT_FALSE(path.empty()) << "no serial line announced";

    TTerminal terminal;
    TTerm term;
    TTestInstrument sine{"#1"};
    TInstrumentList instruments;
    TInstrumentList tickList;
    instruments.Add(&sine);
    CompileAll(terminal, instruments, tickList);
    TComPort port{TPortContext{&terminal, &term, nullptr}};
    port.PortName = path;
    port.SettleTimeMs = 0;
    port.Connect();
    ASSERT_TRUE(port.IsConnected());
    port.StartReceiving();
    // Values arrive over the line; a later one than any the line held before the connect.
    const int before = sine.SetValueCalls.load();
    EXPECT_TRUE(WaitUntil([&] { return sine.SetValueCalls.load() > before + 5; }, kWaitMs));

    // What the program sends over the line is answered (on every link the device has).
    port.Send("#9SSeriell;");
    EXPECT_TRUE(program.waitFor("#7SSeriell;"));
    port.Disconnect();
}

struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string error; // empty: accepted
};

TEST(DemoDevice, ReadsItsOptionsAndNamesEveryMistake) {
    const OptionCase cases[] = {
        {"defaults", {}, ""},
        {"all options",
         {"--send-port", "1", "--receive-port=0", "--rate", "2.5", "--seconds", "3", "--no-serial"},
         ""},
        {"rate zero", {"--rate", "0"}, "--rate takes commands a second above 0 and up to 10000, not '0'"},
        {"rate text", {"--rate=fast"}, "--rate takes commands a second above 0 and up to 10000, not 'fast'"},
        {"port too big", {"--send-port", "70000"}, "--send-port takes a port from 1 to 65535, not '70000'"},
        {"send port zero", {"--send-port", "0"}, "--send-port takes a port from 1 to 65535, not '0'"},
        {"negative time", {"--seconds", "-1"}, "--seconds takes a time above 0, not '-1'"},
        {"missing value", {"--rate"}, "--rate needs a value"},
        {"value on a switch", {"--no-serial=yes"}, "--no-serial takes no value"},
        {"unknown", {"--fast"}, "unknown option '--fast'"},
    };
    for (const OptionCase& c : cases) {
        std::string error;
        const auto options = ParseDemoOptions(c.arguments, error);
        EXPECT_EQ(options.has_value(), c.error.empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    std::string error;
    const auto options = ParseDemoOptions(
        {"--send-port", "1", "--receive-port=0", "--rate", "2.5", "--seconds", "3", "--no-serial"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->SendPort, 1);
    EXPECT_EQ(options->ReceivePort, 0);
    EXPECT_DOUBLE_EQ(options->Rate, 2.5);
    EXPECT_DOUBLE_EQ(options->Seconds, 3.0);
    EXPECT_FALSE(options->Serial);
}

TEST(DemoDevice, AnswersOnlyWhatTheExampleProjectSends) {
    bool lamp = false;
    EXPECT_EQ(DemoAnswer("#13F1;", lamp), (std::vector<std::string>{"#14F1.000;", R"(#0SLampe an\n;)"}));
    EXPECT_TRUE(lamp);
    EXPECT_EQ(DemoAnswer("#13F0;", lamp), std::vector<std::string>{})
        << "the button's release changes nothing";
    EXPECT_EQ(DemoAnswer("#13F1;", lamp), (std::vector<std::string>{"#14F0.000;", R"(#0SLampe aus\n;)"}));
    EXPECT_FALSE(lamp);
    EXPECT_EQ(DemoAnswer("#9S;", lamp), (std::vector<std::string>{"#7S;", R"(#0SEmpfangen: \n;)"}));
    EXPECT_EQ(DemoAnswer("#5F1;", lamp), std::vector<std::string>{});
}

} // namespace
