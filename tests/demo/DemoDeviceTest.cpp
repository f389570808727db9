/*
 * Runs the demo device in two ways and checks both: as a child process that talks to the test over
 * UDP and a pseudo terminal, and through its plain functions for options, answers, framing and
 * records. DemoProcess spawns the program with its standard output on a non-blocking pipe and
 * hands it back line by line. ProgramSide is the socket that stands in for the program. Tests
 * first read what the device announces, such as its port, its serial path or "läuft", and then
 * aim, connect or signal. FormatPair feeds the same readings as commands and as one line form into
 * two terminals, so their channels can be compared.
 */
#include "demo/DemoDevice.h"

#include "core/Formula.h"
#include "core/InputFormat.h"
#include "core/NameChannels.h"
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
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

// posix_spawn is given this environment, so the child also sees the SIGNALO_LANGUAGE value that
// setenv puts into it just before the spawn.
extern char** environ;

namespace {

// Ten seconds is the default bound for every wait, so a slow machine only makes a test slower and
// does not make it fail.
constexpr int kWaitMs = 10000;

// signalo-demo run as a child process, its standard output read line by line.
class DemoProcess {
public:
    // If pipe2 fails, the constructor returns with FPid still -1, so started() reports false and
    // the test stops at its ASSERT.
    explicit DemoProcess(const std::vector<std::string>& arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The dup2 copy of the write end loses close-on-exec and becomes the child's stdout, while
        // both O_CLOEXEC originals close at exec.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // argv[0] is the program path, and the pointers in argv point into texts, which stays
        // alive until posix_spawn returns.
        std::vector<std::string> texts{SIGNALO_DEMO_PROGRAM};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        // German, the language the device's texts are written in, also where it could speak English.
        ::setenv("SIGNALO_LANGUAGE", "de", 1);
        // A failed spawn resets FPid to -1, so neither started() nor the destructor acts on a
        // process that does not exist.
        if (posix_spawn(&FPid, SIGNALO_DEMO_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        FOut = out[0];
        ::fcntl(FOut, F_SETFL, ::fcntl(FOut, F_GETFL) | O_NONBLOCK);
    }
    // A child that waitExit has not reaped is killed and reaped here, so a failed assertion never
    // leaves the demo running.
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
    // Reads in 512-byte pieces until read returns 0 at end of output or -1 on an empty
    // non-blocking pipe, so it never blocks.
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
    // Port "0" lets the system choose a free port, and port() passes the chosen one to the device
    // as --send-port.
    ProgramSide() { Socket.Bind("127.0.0.1", "0"); }

    std::string port() const { return std::to_string(Socket.LocalPort()); }
    // The device's receive port is known only after it prints it, so send() works only after this
    // call.
    void aimAt(const std::string& devicePort) { Socket.SetRemote("127.0.0.1", devicePort); }
    void send(const std::string& command) { Socket.Send(command); }

    // Takes every datagram waiting now, or waits up to timeoutMs for one.
    void receive(int timeoutMs) {
        for (auto datagram = Socket.Receive(timeoutMs); Socket.LastError() == 0; datagram = Socket.Receive(0))
            Commands.emplace_back(datagram);
    }
    // Searches everything collected so far, so a command that arrived earlier satisfies the wait
    // at once.
    bool waitFor(const std::string& command) {
        return WaitUntil(
            [&] {
                receive(10);
                return std::ranges::find(Commands, command) != Commands.end();
            },
            kWaitMs);
    }
    // Prefix match: "#1F" counts "#1F0.500;" but not "#14F1.000;", because F has to follow the
    // channel digits directly.
    int64_t countOn(const std::string& prefix) const {
        return std::ranges::count_if(Commands, [&](const std::string& c) { return c.starts_with(prefix); });
    }

    TUdpSocket Socket;
    std::vector<std::string> Commands;
};

// Matches a whole command: '#', one to three digits, then F with a number such as "-9.875" or S
// with text free of ';', then ';'. For example, "#3F22.000;" and "#5STemperatur stabil;" both
// match.
const std::regex kWellFormed(R"(#\d{1,3}(F-?\d+\.\d+|S[^;]*);)");

TEST(DemoDevice, SendsWellFormedCommandsAtTheAskedRateAndStopsAfterItsTime) {
    ProgramSide program;
    DemoProcess device({"--no-serial", "--send-port", program.port(), "--receive-port", "0", "--rate", "50",
                        "--seconds", "2"});
    ASSERT_TRUE(device.started());
    int status = -1;
    // Receiving inside the wait keeps collecting datagrams while the device runs, and the later
    // receive(100) picks up the last of them.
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
        // 50 a second for 2 s gives 100. The upper bound of 101 allows one more tick at the edge
        // of the run, and the lower bound of 60 allows ticks a busy machine loses.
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

    const std::string sent = device.readMatch(R"((\d+) Befehle gesendet, 0 empfangen$)");
    ASSERT_FALSE(sent.empty()) << "no summary line";
    // Equality means every command the device counted reached the test as its own datagram.
    EXPECT_EQ(std::stoll(sent), static_cast<long long>(program.Commands.size()));
}

// A rate so low that its first tick lies beyond the run sends nothing; a run far longer than the
// clock's nanosecond count holds still runs. Neither overflows the schedule.
TEST(DemoDevice, KeepsItsScheduleAtTheBoundsOfItsOptions) {
    {
        ProgramSide program;
        // At 1e-10 commands a second, the first tick is 1e10 seconds away, well beyond a
        // one-second run, so the summary must say 0.
        DemoProcess device({"--no-serial", "--send-port", program.port(), "--receive-port", "0", "--rate",
                            "1e-10", "--seconds", "1"});
        ASSERT_TRUE(device.started());
        int status = -1;
        ASSERT_TRUE(device.waitExit(kWaitMs, status)) << "the device did not stop by itself";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(device.readMatch(R"((\d+) Befehle gesendet, 0 empfangen$)"), "0");
        program.receive(0);
        // gtest evaluates the streamed message only on failure, so front() is reached only when
        // Commands is not empty.
        EXPECT_TRUE(program.Commands.empty()) << program.Commands.front();
    }
    ProgramSide program;
    // 1e10 seconds is 1e19 nanoseconds, more than a signed 64-bit count holds (about 9.2e18), yet
    // the device must still send and keep running.
    DemoProcess device({"--no-serial", "--send-port", program.port(), "--receive-port", "0", "--rate", "100",
                        "--seconds", "1e10"});
    ASSERT_TRUE(device.started());
    EXPECT_TRUE(WaitUntil(
        [&] {
            program.receive(10);
            return program.countOn("#1F") >= 5;
        },
        kWaitMs))
        << "a long run sent nothing";
    int status = -1;
    // A zero wait only checks that the process has not ended yet.
    EXPECT_FALSE(device.waitExit(0, status)) << "a long run ended at once";
    device.signal(SIGINT);
    ASSERT_TRUE(device.waitExit(kWaitMs, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Ctrl+C, kill, a closing terminal and a closed output pipe each end the device with its summary.
TEST(DemoDevice, PrintsItsSummaryOnEveryEndingSignal) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ProgramSide program;
        DemoProcess device({"--no-serial", "--send-port", program.port(), "--receive-port", "0"});
        ASSERT_TRUE(device.started());
        // Waiting for "läuft" makes the signal arrive after the device has said it runs, and not
        // during its start.
        ASSERT_FALSE(device.readMatch(R"((läuft))").empty()) << strsignal(number);
        device.signal(number);
        int status = -1;
        ASSERT_TRUE(device.waitExit(kWaitMs, status)) << strsignal(number);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(number);
        EXPECT_FALSE(device.readMatch(R"((\d+) Befehle gesendet, 0 empfangen$)").empty())
            << strsignal(number);
    }
}

// Over UDP each line form comes one line a datagram, which a port of that format reads.
TEST(DemoDevice, SendsEachLineFormOneLineADatagram) {
    // Each pair links the --format argument with the input format of the port that reads it.
    const std::pair<const char*, TInputFormat> forms[] = {{"numbers", TInputFormat::NumberLines},
                                                          {"names", TInputFormat::NameValues},
                                                          {"json", TInputFormat::JsonLines}};
    for (const auto& [name, inputFormat] : forms) {
        ProgramSide program;
        DemoProcess device({"--no-serial", "--send-port", program.port(), "--receive-port", "0", "--rate",
                            "50", "--format", name});
        ASSERT_TRUE(device.started());
        ASSERT_TRUE(WaitUntil(
            [&] {
                program.receive(10);
                return program.Commands.size() >= 5;
            },
            kWaitMs))
            << name;
        device.signal(SIGINT);
        int status = -1;
        ASSERT_TRUE(device.waitExit(kWaitMs, status)) << name;

        TNameChannels names;
        TLineDecoder decoder(inputFormat, TFieldSeparator::Automatic, 1, names);
        TTerminal terminal;
        for (const std::string& datagram : program.Commands) {
            // Every datagram must be exactly one line that ends in its only newline.
            EXPECT_TRUE(datagram.ends_with('\n') && std::ranges::count(datagram, '\n') == 1) << datagram;
            int32_t values = 0;
            decoder.Feed(datagram, true, terminal,
                         [&](std::string_view, int32_t stored) { values += stored; });
            // Every record carries at least the four signal channels, so each datagram must store
            // four or more values.
            EXPECT_GE(values, 4) << name << ": " << datagram;
        }
        const std::string sent = device.readMatch(R"((\d+) Zeilen gesendet, 0 empfangen$)");
        ASSERT_FALSE(sent.empty()) << name;
        // GE and not EQ, because lines sent after the last receive() are counted by the device but
        // never collected here.
        EXPECT_GE(std::stoll(sent), static_cast<long long>(program.Commands.size())) << name;
    }
}

TEST(DemoDevice, AnswersThePushButtonAndTheStringSenderAndStopsOnCtrlC) {
    ProgramSide program;
    DemoProcess device(
        {"--no-serial", "--send-port", program.port(), "--receive-port", "0", "--seconds", "60"});
    ASSERT_TRUE(device.started());
    // With --receive-port 0 the device picks its own port, which is known only from this line of
    // its output.
    const std::string devicePort = device.readMatch(R"(lauscht auf UDP 127\.0\.0\.1:(\d+))");
    ASSERT_FALSE(devicePort.empty());
    program.aimAt(devicePort);

    // A press on #13 toggles the lamp: the first turns it on and the second turns it off. Together
    // with the text on #9, the device receives three commands, which the summary must report.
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
    EXPECT_FALSE(device.readMatch(R"(\d+ Befehle gesendet, (3 empfangen)$)").empty());
}

// Without --no-serial the device opens a pseudo terminal and prints its path. The test builds a
// small program around it: one instrument on "#1", compiled, and a COM port on that path.
TEST(DemoDevice, ItsPseudoTerminalWorksWithTheProgramsSerialPort) {
    ProgramSide program;
    DemoProcess device({"--send-port", program.port(), "--receive-port", "0", "--seconds", "60"});
    ASSERT_TRUE(device.started());
    const std::string path = device.readMatch(R"(serielle Leitung (\S+))");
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

// Each case checks that options are present exactly when no error is expected, and checks the
// exact error text. Both "--opt value" and "--opt=value" are read. The rate must be above 0 and at
// most 10000, so 1e-10 passes and 10001 fails. The time must be above 0 and finite, so 1e10 passes
// while "inf" and "-1" fail.
TEST(DemoDevice, ReadsItsOptionsAndNamesEveryMistake) {
    const OptionCase cases[] = {
        {"defaults", {}, ""},
        {"all options",
         {"--send-port", "1", "--receive-port=0", "--rate", "2.5", "--seconds", "3", "--no-serial"},
         ""},
        {"rate zero", {"--rate", "0"}, "--rate nimmt Befehle je Sekunde über 0 und bis 10000, nicht '0'"},
        {"rate text", {"--rate=fast"}, "--rate nimmt Befehle je Sekunde über 0 und bis 10000, nicht 'fast'"},
        {"port too big",
         {"--send-port", "70000"},
         "--send-port nimmt einen Port von 1 bis 65535, nicht '70000'"},
        {"send port zero", {"--send-port", "0"}, "--send-port nimmt einen Port von 1 bis 65535, nicht '0'"},
        {"negative time", {"--seconds", "-1"}, "--seconds nimmt eine Zeit über 0, nicht '-1'"},
        {"missing value", {"--rate"}, "--rate braucht einen Wert"},
        {"value on a switch", {"--no-serial=yes"}, "--no-serial nimmt keinen Wert"},
        {"unknown", {"--fast"}, "unbekannte Option '--fast'"},
        {"tiny rate", {"--rate", "1e-10"}, ""},
        {"rate above the bound",
         {"--rate", "10001"},
         "--rate nimmt Befehle je Sekunde über 0 und bis 10000, nicht '10001'"},
        {"long run", {"--seconds", "1e10"}, ""},
        {"endless time", {"--seconds", "inf"}, "--seconds nimmt eine Zeit über 0, nicht 'inf'"},
        {"every format",
         {"--format", "commands", "--format=numbers", "--format", "names", "--format=json"},
         ""},
        {"unknown format",
         {"--format", "csv"},
         "--format nimmt commands, numbers, names oder json, nicht 'csv'"},
        {"format without value", {"--format"}, "--format braucht einen Wert"},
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
    // A second parse of the "all options" case checks that each value lands in its field, and that
    // the format is Commands when --format is not given.
    ASSERT_TRUE(options);
    EXPECT_EQ(options->SendPort, 1);
    EXPECT_EQ(options->ReceivePort, 0);
    EXPECT_DOUBLE_EQ(options->Rate, 2.5);
    EXPECT_DOUBLE_EQ(options->Seconds, 3.0);
    EXPECT_FALSE(options->Serial);
    EXPECT_EQ(options->Format, TDemoFormat::Commands);

    const std::pair<const char*, TDemoFormat> formats[] = {{"commands", TDemoFormat::Commands},
                                                           {"numbers", TDemoFormat::Numbers},
                                                           {"names", TDemoFormat::Names},
                                                           {"json", TDemoFormat::Json}};
    for (const auto& [name, format] : formats) {
        const auto chosen = ParseDemoOptions({"--format", name}, error);
        ASSERT_TRUE(chosen) << name;
        EXPECT_EQ(chosen->Format, format) << name;
    }
}

// Only a press ("#13F1;") toggles the lamp and is answered with the lamp channel and a console
// line, while a release gets no answer. An empty text on #9 is still echoed, and a command on any
// other channel, such as #5, gets no answer.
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

// A text with ";" inside ends at its first ";", as the program reads it, on every link.
TEST(DemoDevice, ReadsATextWithASemicolonAsTheProgramDoes) {
    bool lamp = false;
    EXPECT_EQ(DemoAnswer("#9Sa;b;", lamp), (std::vector<std::string>{"#7Sa;", R"(#0SEmpfangen: a\n;)"}));

    std::string buffer;
    // Reading starts at the first '#', so "xx" is skipped. A newline becomes a blank, only the
    // first command is taken, and no ';' within the first 255 characters yields "".
    EXPECT_EQ(DemoDatagramCommand("#9Sa;b;", buffer), "#9Sa;");
    EXPECT_EQ(DemoDatagramCommand("xx#9Sa\nb;#9Sc;", buffer), "#9Sa b;")
        << "control characters read as blanks";
    EXPECT_EQ(DemoDatagramCommand("#9Sa", buffer), "");
    EXPECT_EQ(DemoDatagramCommand(std::string(255, 'x') + "#9Sa;", buffer), "")
        << "only the first 255 characters are read";

    std::vector<std::string> framed;
    TDemoFramer framer;
    const auto take = [&](std::string_view command) { framed.emplace_back(command); };
    framer.Feed("#9Sa;b;", take);
    framer.Feed("#9Sx#y;", take);
    // "#9S" plus 252 z's is 255 characters with no ';', so it is dropped. With 251 z's the ';' is
    // the 255th character, so the command is kept.
    framer.Feed("#9S" + std::string(252, 'z') + ";", take);
    framer.Feed("#9S" + std::string(251, 'z') + ";", take);
    EXPECT_EQ(framed, (std::vector<std::string>{"#9Sa;", "#9Sx#y;", "#9S" + std::string(251, 'z') + ";"}))
        << "a \"#\" inside a command belongs to it; 255 characters without \";\" are dropped";
}

// The commands form read by the program's channel table beside a line form read by the line
// decoder into a table of its own, the same way a port of that format reads it.
class FormatPair {
public:
    // Names is declared before FDecoder and so is built before it, which matters because FDecoder
    // is given Names in the initializer list.
    explicit FormatPair(TDemoFormat format)
        : FFormat(format), FDecoder(lineFormat(format), TFieldSeparator::Automatic, 1, Names) {}

    // make is called twice: its Commands form goes through the channel table's Decoder into
    // Commands, and the pair's line form goes through FDecoder into Lines.
    void feed(const std::function<std::vector<std::string>(TDemoFormat)>& make) {
        for (const std::string& command : make(TDemoFormat::Commands)) {
            bool processed = false;
            Commands.Decoder(command, processed);
        }
        for (const std::string& line : make(FFormat)) {
            EXPECT_TRUE(line.ends_with('\n')) << line;
            EXPECT_EQ(std::ranges::count(line, '\n'), 1) << "one line a record: " << line;
            FDecoder.Feed(line, true, Lines);
        }
    }
    // Where the line form put what the commands form puts on `channel`; -1 when nowhere yet.
    int32_t lineChannel(int32_t channel) const {
        if (FFormat == TDemoFormat::Numbers)
            return channel;
        for (const auto& [name, assigned] : Names.Assignments())
            if (name == DemoChannelName(channel))
                return assigned;
        return -1;
    }
    // Both tables agree on `channel`: the same number and the same text.
    void expectSame(int32_t channel, const std::string& where) const {
        const int32_t line = lineChannel(channel);
        ASSERT_GT(line, 0) << where << ": channel " << channel << " not carried";
        EXPECT_EQ(Lines.Channel(line).Value, Commands.Channel(channel).Value) << where << " #" << channel;
        EXPECT_EQ(Lines.Channel(line).Text, Commands.Channel(channel).Text) << where << " #" << channel;
    }

    TTerminal Commands;
    TTerminal Lines;
    TNameChannels Names;

private:
    // Commands has no line form of its own; the break falls through to the return after the
    // switch.
    static TInputFormat lineFormat(TDemoFormat format) {
        switch (format) {
        case TDemoFormat::Numbers:
            return TInputFormat::NumberLines;
        case TDemoFormat::Names:
            return TInputFormat::NameValues;
        case TDemoFormat::Json:
            return TInputFormat::JsonLines;
        case TDemoFormat::Commands:
            break;
        }
        return TInputFormat::Commands;
    }

    TDemoFormat FFormat;
    TLineDecoder FDecoder;
};

// Seconds 7 and Sent 42 are fixed, and they appear as "7 s" and "42 Befehle gesendet" in the
// console record of the commands form.
TDemoReading reading(double sine, double ramp, double temperature, bool state, bool second, bool lamp) {
    TDemoReading r;
    r.Sine = sine;
    r.Ramp = ramp;
    r.Temperature = temperature;
    r.State = state;
    r.Second = second;
    r.Seconds = 7;
    r.Lamp = lamp;
    r.Sent = 42;
    return r;
}

struct LineFormatCase {
    const char* name;
    TDemoFormat format;
    // The channels the form carries beside the four signals: the lamp and, where a line has a
    // place for texts, the status and the answer.
    std::vector<int32_t> carried;
    // The names in the order the line decoder assigned them channels; empty for number lines.
    std::string assignment;
};

class DemoLineFormats : public ::testing::TestWithParam<LineFormatCase> {};

TEST_P(DemoLineFormats, SendTheSameValuesAsTheCommands) {
    const LineFormatCase& c = GetParam();
    FormatPair pair(c.format);
    // Negative and fractional values, a state going on and off, both status texts a name:value
    // line can carry, the lamp on and off.
    const TDemoReading readings[] = {
        reading(-9.875, 12.5, 20.25, false, true, false),
        reading(3.125, 13.0, 20.5, true, false, false),
        reading(10.0, 99.999, 23.75, true, true, true),
        reading(-0.001, 0.0, 23.5, false, false, true),
    };
    for (size_t i = 0; i < std::size(readings); ++i) {
        pair.feed([&](TDemoFormat format) { return DemoRecords(format, readings[i]); });
        const std::string where = std::string(c.name) + ", reading " + std::to_string(i);
        for (const int32_t channel :
             {DemoChannel::kSine, DemoChannel::kRamp, DemoChannel::kTemperature, DemoChannel::kState})
            pair.expectSame(channel, where);
        // No reading produces an answer, so the answer channel is compared only after the answers
        // have been fed.
        for (const int32_t channel : c.carried)
            if (channel != DemoChannel::kAnswer)
                pair.expectSame(channel, where);
    }
    EXPECT_DOUBLE_EQ(pair.Commands.Channel(DemoChannel::kSine).Value, -0.001);
    EXPECT_DOUBLE_EQ(pair.Commands.Channel(DemoChannel::kLamp).Value, 1.0);
    EXPECT_EQ(pair.Commands.Channel(DemoChannel::kStatus).Text, "Kühlen");

    // The answers to the push button and the string sender come in the same form.
    bool commandLamp = true;
    // Each form keeps its own lamp state, both starting on, so one press turns both off and the
    // lamp channel reads 0.0.
    bool lineLamp = true;
    for (const char* command : {"#13F1;", "#9SHallo;"})
        pair.feed([&](TDemoFormat format) {
            return DemoAnswer(command, format == TDemoFormat::Commands ? commandLamp : lineLamp, format);
        });
    for (const int32_t channel : c.carried)
        pair.expectSame(channel, std::string(c.name) + ", answers");
    EXPECT_DOUBLE_EQ(pair.Commands.Channel(DemoChannel::kLamp).Value, 0.0);
    EXPECT_EQ(pair.Commands.Channel(DemoChannel::kAnswer).Text, "Hallo");
    // Describe lists names in the order they were first assigned. Number lines assign no names, so
    // the result is "".
    EXPECT_EQ(pair.Names.Describe(), c.assignment);

    // What no line carries stays as it was: the channels between the signals and the lamp
    // in a number line, the console.
    if (c.format == TDemoFormat::Numbers)
        for (int32_t channel = DemoChannel::kStatus; channel < DemoChannel::kLamp; ++channel) {
            EXPECT_EQ(pair.Lines.Channel(channel).Value, 0.0) << channel;
            EXPECT_EQ(pair.Lines.Channel(channel).Text, "") << channel;
        }
}

// The case name becomes the test's suffix, so it must be a valid gtest name, as "numbers", "names"
// and "json" are.
INSTANTIATE_TEST_SUITE_P(
    Formats, DemoLineFormats,
    ::testing::Values(
        LineFormatCase{"numbers", TDemoFormat::Numbers, {DemoChannel::kLamp}, ""},
        LineFormatCase{"names",
                       TDemoFormat::Names,
                       {DemoChannel::kStatus, DemoChannel::kLamp, DemoChannel::kAnswer},
                       "Sinus → #1, Rampe → #2, Temperatur → #3, Zustand → #4, Status → #5, Lampe → #6, "
                       "Antwort → #7"},
        LineFormatCase{"json",
                       TDemoFormat::Json,
                       {DemoChannel::kStatus, DemoChannel::kLamp, DemoChannel::kAnswer},
                       "Sinus → #1, Rampe → #2, Temperatur → #3, Zustand → #4, Status → #5, Lampe → #6, "
                       "Antwort → #7"}),
    [](const ::testing::TestParamInfo<LineFormatCase>& info) { return std::string(info.param.name); });

struct RecordCase {
    const char* name;
    TDemoFormat format;
    TDemoReading reading;
    std::vector<std::string> records;
};

// The exact records, where a form leaves out what it cannot carry.
TEST(DemoDevice, WritesEachFormAsTheProgramReadsIt) {
    const TDemoReading stable = reading(1.5, 2.0, 22.0, true, true, true);
    const TDemoReading plain = reading(1.5, 2.0, 22.0, false, false, false);
    const RecordCase cases[] = {
        {"commands, once a second",
         TDemoFormat::Commands,
         stable,
         {"#1F1.500;", "#2F2.000;", "#3F22.000;", "#4F1.000;", "#5STemperatur stabil;", "#14F1.000;",
          R"(#0SDemo-Gerät: 7 s, 22.0 °C, 42 Befehle gesendet\n;)"}},
        {"commands", TDemoFormat::Commands, plain, {"#1F1.500;", "#2F2.000;", "#3F22.000;", "#4F0.000;"}},
        {"numbers, the lamp at the 14th place",
         TDemoFormat::Numbers,
         stable,
         {"1.500,2.000,22.000,1.000,,,,,,,,,,1.000\n"}},
        {"numbers", TDemoFormat::Numbers, plain, {"1.500,2.000,22.000,0.000\n"}},
        {"names, a text with a blank left out",
         TDemoFormat::Names,
         stable,
         {"Sinus:1.500 Rampe:2.000 Temperatur:22.000 Zustand:1.000 Lampe:1.000\n"}},
        {"names", TDemoFormat::Names, plain, {"Sinus:1.500 Rampe:2.000 Temperatur:22.000 Zustand:0.000\n"}},
        {"json",
         TDemoFormat::Json,
         stable,
         {R"({"Sinus":1.500,"Rampe":2.000,"Temperatur":22.000,"Zustand":1.000,"Status":"Temperatur stabil","Lampe":1.000})"
          "\n"}},
    };
    for (const RecordCase& c : cases)
        EXPECT_EQ(DemoRecords(c.format, c.reading), c.records) << c.name;

    bool lamp = false;
    // JSON escapes the quote and the backslash in the answer text. Names and number lines have no
    // place for texts, so a #9 answer yields no record at all.
    EXPECT_EQ(DemoAnswer("#9S\"a\\b\" c;", lamp, TDemoFormat::Json),
              std::vector<std::string>{R"({"Antwort":"\"a\\b\" c"})"
                                       "\n"});
    EXPECT_EQ(DemoAnswer("#9Sa b;", lamp, TDemoFormat::Names), std::vector<std::string>{});
    EXPECT_EQ(DemoAnswer("#9Sa b;", lamp, TDemoFormat::Numbers), std::vector<std::string>{});
    // The lamp answer as a number line is 13 empty fields followed by the value at the 14th place.
    EXPECT_EQ(DemoAnswer("#13F1;", lamp, TDemoFormat::Numbers),
              std::vector<std::string>{",,,,,,,,,,,,,1.000\n"});
}

} // namespace
