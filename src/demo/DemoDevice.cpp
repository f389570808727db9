#include "demo/DemoDevice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numbers>
#include <utility>

namespace {

constexpr double kMaxRate = 10000.0;
constexpr const char* kLoopback = "127.0.0.1";
// How much of a datagram the program reads.
constexpr std::size_t kDatagramLook = 255;

struct TFormatName {
    TDemoFormat Format;
    std::string_view Name;
};
constexpr TFormatName kFormatNames[] = {
    {TDemoFormat::Commands, "commands"},
    {TDemoFormat::Numbers, "numbers"},
    {TDemoFormat::Names, "names"},
    {TDemoFormat::Json, "json"},
};

bool parseNumber(std::string_view text, double& value) {
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool parsePort(std::string_view text, uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Appended piece by piece: GCC 12 warns wrongly about "#" + std::string at -O2.
std::string command(int channel, char type, std::string_view payload) {
    std::string text(1, '#');
    text += std::to_string(channel);
    text += type;
    text += payload;
    text += ';';
    return text;
}

std::string numberCommand(int channel, double value) {
    return command(channel, 'F', number(value));
}

std::string textCommand(int channel, std::string_view text) {
    return command(channel, 'S', text);
}

// One value of a record: a number or a text for a channel.
struct TField {
    int Channel = 0;
    double Number = 0.0;
    std::string Text;
    bool IsText = false;
};

TField numberField(int channel, double value) {
    return {channel, value, {}, false};
}
TField textField(int channel, std::string text) {
    return {channel, 0.0, std::move(text), true};
}

// A line of the program's console, which breaks lines where the text has a backslash and an n.
TField consoleLine(std::string_view text) {
    std::string line(text);
    line += "\\n";
    return textField(DemoChannel::kConsole, line);
}

std::string jsonString(std::string_view text) {
    std::string quoted(1, '"');
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') {
            quoted += '\\';
            quoted += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(ch));
            quoted += escape;
        } else {
            quoted += ch;
        }
    }
    quoted += '"';
    return quoted;
}

// A name:value line splits at blanks, commas and tabs, so a text holding one has no place there.
bool fitsNameValue(std::string_view text) {
    return !text.empty() && text.find_first_of(" ,\t") == std::string_view::npos;
}

// "2.500,40.100": each number at its channel's place from channel 1 on, an empty field where a
// channel has nothing (the program leaves that channel as it is).
std::string numberLine(const std::vector<TField>& fields) {
    int last = 0;
    for (const TField& field : fields)
        if (!field.IsText)
            last = std::max(last, field.Channel);
    if (last == 0)
        return {};
    std::vector<const TField*> places(static_cast<std::size_t>(last) + 1, nullptr);
    for (const TField& field : fields)
        if (!field.IsText && field.Channel >= 1)
            places[static_cast<std::size_t>(field.Channel)] = &field;
    std::string line;
    for (int channel = 1; channel <= last; ++channel) {
        if (channel > 1)
            line += ',';
        if (const TField* field = places[static_cast<std::size_t>(channel)])
            line += number(field->Number);
    }
    return line;
}

// "Sinus:2.500 Rampe:40.100" or {"Sinus":2.500,"Rampe":40.100}.
std::string namedLine(const std::vector<TField>& fields, bool json) {
    std::string line;
    for (const TField& field : fields) {
        const char* name = DemoChannelName(field.Channel);
        if (!name || (!json && field.IsText && !fitsNameValue(field.Text)))
            continue;
        if (!line.empty())
            line += json ? ',' : ' ';
        if (json) {
            line += jsonString(name);
            line += ':';
            line += field.IsText ? jsonString(field.Text) : number(field.Number);
        } else {
            line += name;
            line += ':';
            line += field.IsText ? field.Text : number(field.Number);
        }
    }
    if (json && !line.empty()) {
        line.insert(line.begin(), '{');
        line += '}';
    }
    return line;
}

// The records that carry `fields` in `format`: a command each, or one line with its LF.
std::vector<std::string> records(TDemoFormat format, const std::vector<TField>& fields) {
    if (format == TDemoFormat::Commands) {
        std::vector<std::string> commands;
        for (const TField& field : fields)
            commands.push_back(field.IsText ? textCommand(field.Channel, field.Text)
                                            : numberCommand(field.Channel, field.Number));
        return commands;
    }
    std::string line =
        format == TDemoFormat::Numbers ? numberLine(fields) : namedLine(fields, format == TDemoFormat::Json);
    if (line.empty())
        return {};
    line += '\n';
    return {line};
}

void closeHandle(int& handle) {
    if (handle >= 0)
        ::close(handle);
    handle = -1;
}

} // namespace

std::optional<TDemoOptions> ParseDemoOptions(const std::vector<std::string>& arguments, std::string& error) {
    TDemoOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const bool takesValue = name == "--send-port" || name == "--receive-port" || name == "--rate" ||
                                name == "--seconds" || name == "--format";
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            value = arguments[++i];
        } else if (!takesValue && hasValue) {
            error = name + " takes no value";
            return std::nullopt;
        }

        if (name == "--help" || name == "-h") {
            options.Help = true;
        } else if (name == "--no-serial") {
            options.Serial = false;
        } else if (name == "--send-port") {
            if (!parsePort(value, options.SendPort) || options.SendPort == 0) {
                error = "--send-port takes a port from 1 to 65535, not '" + value + "'";
                return std::nullopt;
            }
        } else if (name == "--receive-port") {
            if (!parsePort(value, options.ReceivePort)) {
                error = "--receive-port takes a port from 0 to 65535, not '" + value + "'";
                return std::nullopt;
            }
        } else if (name == "--rate") {
            if (!parseNumber(value, options.Rate) || options.Rate <= 0.0 || options.Rate > kMaxRate) {
                error = "--rate takes commands a second above 0 and up to 10000, not '" + value + "'";
                return std::nullopt;
            }
        } else if (name == "--format") {
            const auto found = std::ranges::find(kFormatNames, value, &TFormatName::Name);
            if (found == std::end(kFormatNames)) {
                error = "--format takes commands, numbers, names or json, not '" + value + "'";
                return std::nullopt;
            }
            options.Format = found->Format;
        } else if (name == "--seconds") {
            if (!parseNumber(value, options.Seconds) || options.Seconds <= 0.0) {
                error = "--seconds takes a time above 0, not '" + value + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
    }
    return options;
}

std::string DemoUsage() {
    return R"(Usage: signalo-demo [options]

A demonstration device for Signalo. It speaks the program's protocol over UDP on 127.0.0.1 and
over a pseudo-terminal pair it creates (its path is printed at the start), sends signals on
fixed channels and answers the example project's push button and string sender.

Channels it sends:
  #1  sine wave (amplitude 10, period 4 s)      #2  ramp 0 to 100 (every 10 s)
  #3  temperature around 22 °C, noisy           #4  state 0/1, toggling every second
  #5  status text (once a second)               #0  console lines (once a second)
  #14 lamp 0/1 (switched by "#13F1;")           #7  a text sent to channel 9 ("#9S...;")

Options:
  --send-port N     UDP port of the program's UDP receive port (default 15005)
  --receive-port N  UDP port the device listens on, the program's UDP send port
                    (default 15006; 0: any free port)
  --rate R          commands a second on each of channels 1 to 4 (default 20)
  --seconds S       stop after S seconds (default: run until Ctrl+C)
  --no-serial       no pseudo-terminal, UDP only
  --format F        how the signals are sent (default commands):
                      commands  the program's commands, "#1F2.500;"
                      numbers   number lines, "2.500,40.100,..." (channels 1 to 4, and the
                                lamp at the 14th place once a second)
                      names     name:value lines, "Sinus:2.500 Rampe:40.100 ..."
                      json      JSON lines, {"Sinus":2.500,"Rampe":40.100,...}
                    one line a tick, ending in LF; over UDP one line a datagram. Only the
                    commands form carries the console lines; number lines carry no texts.
  --help            show this text

On stopping (Ctrl+C, kill, a closed terminal or a closed output) it prints one line: the commands it sent and the commands it received.
)";
}

double TDemoSignals::Sine(double t) {
    return 10.0 * std::sin(2.0 * std::numbers::pi * t / 4.0);
}

double TDemoSignals::Ramp(double t) {
    return 10.0 * std::fmod(t, 10.0);
}

double TDemoSignals::Temperature(double t, double noise) {
    return 22.0 + 1.5 * std::sin(2.0 * std::numbers::pi * t / 30.0) + noise;
}

bool TDemoSignals::State(double t) {
    return static_cast<int64_t>(std::floor(t)) % 2 == 1;
}

std::string TDemoSignals::Status(double temperature) {
    if (temperature < 21.0)
        return "Heizen";
    if (temperature > 23.0)
        return "Kühlen";
    return "Temperatur stabil";
}

const char* DemoChannelName(int channel) {
    struct TChannelName {
        int Channel;
        const char* Name;
    };
    static constexpr TChannelName kNames[] = {
        {DemoChannel::kSine, "Sinus"},
        {DemoChannel::kRamp, "Rampe"},
        {DemoChannel::kTemperature, "Temperatur"},
        {DemoChannel::kState, "Zustand"},
        {DemoChannel::kStatus, "Status"},
        {DemoChannel::kLamp, "Lampe"},
        {DemoChannel::kAnswer, "Antwort"},
    };
    const auto found = std::ranges::find(kNames, channel, &TChannelName::Channel);
    return found == std::end(kNames) ? nullptr : found->Name;
}

std::vector<std::string> DemoRecords(TDemoFormat format, const TDemoReading& reading) {
    std::vector<TField> fields{numberField(DemoChannel::kSine, reading.Sine),
                               numberField(DemoChannel::kRamp, reading.Ramp),
                               numberField(DemoChannel::kTemperature, reading.Temperature),
                               numberField(DemoChannel::kState, reading.State ? 1.0 : 0.0)};
    if (reading.Second) {
        fields.push_back(textField(DemoChannel::kStatus, TDemoSignals::Status(reading.Temperature)));
        fields.push_back(numberField(DemoChannel::kLamp, reading.Lamp ? 1.0 : 0.0));
        char line[96];
        std::snprintf(line, sizeof line, "Demo-Gerät: %lld s, %.1f °C, %lld Befehle gesendet",
                      static_cast<long long>(reading.Seconds), reading.Temperature,
                      static_cast<long long>(reading.Sent));
        fields.push_back(consoleLine(line));
    }
    return records(format, fields);
}

std::string_view DemoDatagramCommand(std::string_view datagram, std::string& buffer) {
    buffer.assign(datagram.substr(0, kDatagramLook));
    std::ranges::replace_if(
        buffer, [](char ch) { return static_cast<unsigned char>(ch) < 32; }, ' ');
    const std::string_view shown(buffer);
    const auto hash = shown.find('#');
    if (hash == std::string_view::npos)
        return {};
    const auto semicolon = shown.find(';', hash + 1);
    if (semicolon == std::string_view::npos)
        return {};
    return shown.substr(hash, semicolon - hash + 1);
}

std::vector<std::string> DemoAnswer(std::string_view command, bool& lamp, TDemoFormat format) {
    if (const auto semicolon = command.find(';'); semicolon != std::string_view::npos)
        command = command.substr(0, semicolon + 1);
    if (command == "#13F1;") {
        lamp = !lamp;
        return records(format, {numberField(DemoChannel::kLamp, lamp ? 1.0 : 0.0),
                                consoleLine(lamp ? "Lampe an" : "Lampe aus")});
    }
    constexpr std::string_view textPrefix = "#9S";
    if (command.starts_with(textPrefix) && command.ends_with(';')) {
        const std::string_view text =
            command.substr(textPrefix.size(), command.size() - textPrefix.size() - 1);
        return records(format, {textField(DemoChannel::kAnswer, std::string(text)),
                                consoleLine("Empfangen: " + std::string(text))});
    }
    return {};
}

TDemoDevice::TDemoDevice(TDemoOptions options) : FOptions(std::move(options)) {}

TDemoDevice::~TDemoDevice() {
    closeHandle(FSocket);
    closeHandle(FMaster);
    closeHandle(FSlave);
}

bool TDemoDevice::Open(std::string& error) {
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FSocket < 0) {
        error = std::string("no UDP socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(FOptions.ReceivePort);
    ::inet_pton(AF_INET, kLoopback, &local.sin_addr);
    if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot listen on UDP " + std::string(kLoopback) + ":" +
                std::to_string(FOptions.ReceivePort) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t length = sizeof local;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&local), &length);
    FReceivePort = ntohs(local.sin_port);

    if (!FOptions.Serial)
        return true;
    if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0) {
        error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // Raw, so that the line gives nothing back (no echo) and changes no byte. The device keeps
    // its own handle of the program's side open, so the pair lives while the program connects
    // and disconnects.
    termios raw{};
    ::tcgetattr(FSlave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(FSlave, TCSANOW, &raw);
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    ::fcntl(FMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(FSlave, F_SETFD, FD_CLOEXEC);
    char name[128] = {};
    if (::ttyname_r(FSlave, name, sizeof name) != 0) {
        error = "the pseudo-terminal has no name";
        return false;
    }
    FSerialPath = name;
    return true;
}

void TDemoDevice::Run(const std::atomic<bool>& stop, int stopHandle) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The schedule is kept in seconds as doubles: a tick count over a tiny rate, or a long run,
    // is far beyond what the clock's nanosecond count holds.
    const bool bounded = FOptions.Seconds > 0.0;
    // Tick n (from 1) is due n periods after the start.
    auto due = [&] { return static_cast<double>(FTicks + 1) / FOptions.Rate; };
    while (!stop.load()) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (bounded && now >= FOptions.Seconds)
            break;
        if (now >= due()) {
            ++FTicks;
            tick(now);
            // After a long stall (a suspended terminal) the device goes on from now rather
            // than catching up in a burst.
            if (now - due() > 1.0)
                FTicks = static_cast<int64_t>(std::floor(now * FOptions.Rate));
            continue;
        }
        double until = std::min(due(), now + 0.1);
        if (bounded)
            until = std::min(until, FOptions.Seconds);
        // Rounded up, so that the device does not wake early and spin.
        const int wait = static_cast<int>(std::ceil((until - now) * 1000.0));
        // A handle of -1 is skipped by poll.
        pollfd handles[3] = {{FSocket, POLLIN, 0}, {FMaster, POLLIN, 0}, {stopHandle, POLLIN, 0}};
        if (::poll(handles, 3, std::max(wait, 0)) <= 0)
            continue;
        if (handles[2].revents & POLLIN)
            return;
        if (handles[0].revents & POLLIN)
            receiveUdp();
        if (handles[1].revents & POLLIN)
            receiveSerial();
    }
}

void TDemoDevice::tick(double t) {
    // A small jitter for the temperature, the same on every run.
    FNoise = FNoise * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(FNoise >> 8) / static_cast<double>(1u << 24) - 0.5) * 0.2;
    TDemoReading reading;
    reading.Sine = TDemoSignals::Sine(t);
    reading.Ramp = TDemoSignals::Ramp(t);
    reading.Temperature = TDemoSignals::Temperature(t, noise);
    reading.State = TDemoSignals::State(t);
    // Once a second (the first tick included): the status, the lamp (for a program that
    // connected late) and a console line.
    const auto perSecond = std::max<int64_t>(1, std::llround(FOptions.Rate));
    reading.Second = (FTicks - 1) % perSecond == 0;
    reading.Seconds = static_cast<int64_t>(std::floor(t));
    reading.Lamp = FLamp;
    reading.Sent = FSent;
    for (const std::string& record : DemoRecords(FOptions.Format, reading))
        send(record);
}

void TDemoDevice::send(const std::string& command) {
    ++FSent;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(FOptions.SendPort);
    ::inet_pton(AF_INET, kLoopback, &target.sin_addr);
    ::sendto(FSocket, command.data(), command.size(), 0, reinterpret_cast<const sockaddr*>(&target),
             sizeof target);
    if (FMaster < 0)
        return;
    if (::write(FMaster, command.data(), command.size()) == static_cast<ssize_t>(command.size()))
        return;
    // Nobody reads the line: what waits there is old by now, so it goes and the newest stays.
    ::tcflush(FSlave, TCIFLUSH);
    [[maybe_unused]] const ssize_t again = ::write(FMaster, command.data(), command.size());
}

void TDemoDevice::receiveUdp() {
    char datagram[512];
    std::string buffer;
    for (;;) {
        const ssize_t size = ::recv(FSocket, datagram, sizeof datagram, 0);
        if (size < 0)
            return;
        // One command a datagram, as the program sends them.
        const std::string_view command =
            DemoDatagramCommand(std::string_view(datagram, static_cast<std::size_t>(size)), buffer);
        if (!command.empty())
            handle(command);
    }
}

void TDemoDevice::receiveSerial() {
    char bytes[512];
    const ssize_t size = ::read(FMaster, bytes, sizeof bytes);
    if (size > 0)
        FSerialFramer.Feed(std::string_view(bytes, static_cast<std::size_t>(size)),
                           [this](std::string_view command) { handle(command); });
}

void TDemoDevice::handle(std::string_view command) {
    ++FReceived;
    for (const std::string& answer : DemoAnswer(command, FLamp, FOptions.Format))
        send(answer);
}
