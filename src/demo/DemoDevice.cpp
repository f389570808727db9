/*
 * Simulates a device that speaks the program's protocol over loopback UDP and, optionally, over a
 * raw pseudo-terminal pair. ParseDemoOptions fills TDemoOptions from the command line, and
 * TDemoDevice::Open binds the socket and creates the pair; Run must come after Open. Run ticks at
 * the set rate: each tick evaluates TDemoSignals into a TDemoReading, DemoRecords formats it
 * through records(), and send writes every record to UDP and to the terminal. Incoming commands,
 * cut from datagrams by DemoDatagramCommand or from the serial stream by FSerialFramer, go through
 * handle to DemoAnswer, whose records are sent the same way.
 */
#include "demo/DemoDevice.h"

#include "core/SystemError.h"
#include "core/UiText.h"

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

// Upper bound of --rate in commands per second; the bound itself is allowed.
constexpr double kMaxRate = 10000.0;
// Both the bound socket and the send target use this address, so the device is reachable only from
// the same machine.
constexpr const char* kLoopback = "127.0.0.1";
// How much of a datagram the program reads.
constexpr std::size_t kDatagramLook = 255;

// Pairs each --format spelling with its format; ParseDemoOptions finds an entry by Name with an
// exact, case-sensitive comparison.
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

// The whole text must be one finite number. "2x" fails the end check, "inf" and "nan" parse but
// fail isfinite, and a leading '+' makes from_chars fail.
bool parseNumber(std::string_view text, double& value) {
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Digits only, because from_chars takes no sign for an unsigned value: "-1" and "70000" fail. 0
// passes, and each caller decides whether it accepts it.
bool parsePort(std::string_view text, uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// Every number the device sends has three decimals: 2.5 gives "2.500".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Appended piece by piece: GCC 12 warns wrongly about "#" + std::string at -O2.
std::string command(int channel, char type, std::string_view payload) {
    // Builds "#<channel><type><payload>;", so channel 1, type F and "2.500" give "#1F2.500;".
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
    // Chooses which of Number and Text the formatters read; the other keeps its default.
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
    // These are two characters, a backslash and an n, not a newline byte, so the record stays on
    // one line in every format.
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
    // Empty texts fail too, so both "Temperatur stabil" and an empty answer text are left out of a
    // name:value line.
    return !text.empty() && text.find_first_of(" ,\t") == std::string_view::npos;
}

// "2.500,40.100": each number at its channel's place from channel 1 on, an empty field where a
// channel has nothing (the program leaves that channel as it is).
std::string numberLine(const std::vector<TField>& fields) {
    // Finds the highest channel that carries a number; text fields are skipped here and below. If
    // only channels 1, 2 and 4 carry numbers a, b and d, last is 4 and the line reads "a,b,,d".
    int last = 0;
    for (const TField& field : fields)
        if (!field.IsText)
            last = std::max(last, field.Channel);
    // With no numeric field, the line is empty, and records turns that into no record.
    if (last == 0)
        return {};
    // Indexed by channel, so index 0 stays unused; a later field on the same channel replaces an
    // earlier one.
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
    // Keeps the order of the fields. It drops fields whose channel DemoChannelName does not know;
    // in name:value form it also drops texts that fitsNameValue rejects, while JSON quotes any
    // text.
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
    // Braces go only around a non-empty body, so a record with nothing named stays empty and is
    // dropped.
    if (json && !line.empty()) {
        line.insert(line.begin(), '{');
        line += '}';
    }
    return line;
}

// The records that carry `fields` in `format`: a command each, or one line with its LF.
std::vector<std::string> records(TDemoFormat format, const std::vector<TField>& fields) {
    // Command form gives one record per field, text fields included, with no line end; the other
    // forms give one line or nothing.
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

// Sets the handle to -1, so a second call does nothing.
void closeHandle(int& handle) {
    if (handle >= 0)
        ::close(handle);
    handle = -1;
}

} // namespace

// Reads the arguments from left to right; an option may come as "--rate=50" or as "--rate 50". The
// first bad argument sets error and returns nullopt, and a repeated option overwrites the earlier
// value. Only arguments that start with "--" are split at '=', so "-h=1" is an unknown option.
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
                error = UiText(SG_TEXT("Signalo", "%1 braucht einen Wert"), {name});
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like: "--rate --help" gives the rate
            // the text "--help", which then fails to parse.
            value = arguments[++i];
        } else if (!takesValue && hasValue) {
            error = UiText(SG_TEXT("Signalo", "%1 nimmt keinen Wert"), {name});
            return std::nullopt;
        }

        if (name == "--help" || name == "-h") {
            options.Help = true;
        } else if (name == "--no-serial") {
            options.Serial = false;
        } else if (name == "--send-port") {
            // Port 0 is refused for sending but allowed for receiving, where Open binds to a free
            // port and reads back which one it got.
            if (!parsePort(value, options.SendPort) || options.SendPort == 0) {
                error = UiText(SG_TEXT("Signalo", "--send-port nimmt einen Port von 1 bis 65535, nicht '%1'"),
                               {value});
                return std::nullopt;
            }
        } else if (name == "--receive-port") {
            if (!parsePort(value, options.ReceivePort)) {
                error =
                    UiText(SG_TEXT("Signalo", "--receive-port nimmt einen Port von 0 bis 65535, nicht '%1'"),
                           {value});
                return std::nullopt;
            }
        } else if (name == "--rate") {
            // Accepts (0, 10000]: "0" and "10001" fail, while "0.5" gives one tick every two
            // seconds.
            if (!parseNumber(value, options.Rate) || options.Rate <= 0.0 || options.Rate > kMaxRate) {
                error = UiText(
                    SG_TEXT("Signalo", "--rate nimmt Befehle je Sekunde über 0 und bis 10000, nicht '%1'"),
                    {value});
                return std::nullopt;
            }
        } else if (name == "--format") {
            const auto found = std::ranges::find(kFormatNames, value, &TFormatName::Name);
            if (found == std::end(kFormatNames)) {
                error = UiText(
                    SG_TEXT("Signalo", "--format nimmt commands, numbers, names oder json, nicht '%1'"),
                    {value});
                return std::nullopt;
            }
            options.Format = found->Format;
        } else if (name == "--seconds") {
            // Any positive time is accepted; Run stops once that many seconds have passed since it
            // began.
            if (!parseNumber(value, options.Seconds) || options.Seconds <= 0.0) {
                error = UiText(SG_TEXT("Signalo", "--seconds nimmt eine Zeit über 0, nicht '%1'"), {value});
                return std::nullopt;
            }
        } else {
            error = UiText(SG_TEXT("Signalo", "unbekannte Option '%1'"), {name});
            return std::nullopt;
        }
    }
    return options;
}

std::string DemoUsage() {
    return UiText(SG_TEXT(
        "Signalo",
        "Aufruf: signalo-demo [Optionen]\n"
        "\n"
        "Ein Demo-Gerät für Signalo. Es spricht das Protokoll des Programms über UDP auf 127.0.0.1 und\n"
        "über ein Pseudo-Terminal-Paar, das es anlegt (sein Pfad wird beim Start ausgegeben), sendet\n"
        "Signale auf festen Kanälen und antwortet dem Taster und der Zeichenausgabe des Beispielprojekts.\n"
        "\n"
        "Kanäle, die es sendet:\n"
        "  #1  Sinus (Amplitude 10, Periode 4 s)         #2  Rampe 0 bis 100 (alle 10 s)\n"
        "  #3  Temperatur um 22 °C, verrauscht           #4  Zustand 0/1, wechselt jede Sekunde\n"
        "  #5  Statustext (einmal je Sekunde)            #0  Konsolenzeilen (einmal je Sekunde)\n"
        "  #14 Lampe 0/1 (geschaltet von \"#13F1;\")       #7  ein an Kanal 9 gesendeter Text (\"#9S...;\")\n"
        "\n"
        "Optionen:\n"
        "  --send-port N     UDP-Port des UDP-Empfangsports des Programms (Vorgabe 15005)\n"
        "  --receive-port N  UDP-Port, auf dem das Gerät lauscht, der UDP-Sendeport des Programms\n"
        "                    (Vorgabe 15006; 0: ein beliebiger freier Port)\n"
        "  --rate R          Befehle je Sekunde auf jedem der Kanäle 1 bis 4 (Vorgabe 20)\n"
        "  --seconds S       nach S Sekunden aufhören (Vorgabe: laufen bis Strg+C)\n"
        "  --no-serial       kein Pseudo-Terminal, nur UDP\n"
        "  --format F        wie die Signale gesendet werden (Vorgabe commands):\n"
        "                      commands  die Befehle des Programms, \"#1F2.500;\"\n"
        "                      numbers   Zahlenzeilen, \"2.500,40.100,...\" (Kanäle 1 bis 4 und die\n"
        "                                Lampe an 14. Stelle einmal je Sekunde)\n"
        "                      names     Name:Wert-Zeilen, \"Sinus:2.500 Rampe:40.100 ...\"\n"
        "                      json      JSON-Zeilen, {\"Sinus\":2.500,\"Rampe\":40.100,...}\n"
        "                    eine Zeile je Takt, mit LF am Ende; über UDP eine Zeile je Datagramm. Nur\n"
        "                    die Befehlsform trägt die Konsolenzeilen; Zahlenzeilen tragen keine Texte.\n"
        "  --help            diesen Text zeigen\n"
        "\n"
        "Beim Anhalten (Strg+C, kill, ein geschlossenes Terminal oder eine geschlossene Ausgabe) gibt es\n"
        "eine Zeile aus: die gesendeten und die empfangenen Befehle.\n"));
}

// Amplitude 10 and period 4 s: t = 1 gives 10, and t = 2 gives about 0.
double TDemoSignals::Sine(double t) {
    return 10.0 * std::sin(2.0 * std::numbers::pi * t / 4.0);
}

// Rises by 10 a second from 0 and starts again every 10 s: t = 12.5 gives 25.
double TDemoSignals::Ramp(double t) {
    return 10.0 * std::fmod(t, 10.0);
}

// Swings 1.5 around 22 over 30 s, plus the noise the caller passes in.
double TDemoSignals::Temperature(double t, double noise) {
    return 22.0 + 1.5 * std::sin(2.0 * std::numbers::pi * t / 30.0) + noise;
}

// True in odd whole seconds: t = 1.3 gives true, and t = 2.9 gives false.
bool TDemoSignals::State(double t) {
    return static_cast<int64_t>(std::floor(t)) % 2 == 1;
}

// 21 and 23 themselves count as stable. The texts pass through UiText, so they follow the
// installed translation.
std::string TDemoSignals::Status(double temperature) {
    if (temperature < 21.0)
        return UiText(SG_TEXT("Signalo", "Heizen"));
    if (temperature > 23.0)
        return UiText(SG_TEXT("Signalo", "Kühlen"));
    return UiText(SG_TEXT("Signalo", "Temperatur stabil"));
}

// Returns null for channels missing from the table; namedLine skips such fields.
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

// The four numbers go out on every tick; only on a Second tick are the status text, the lamp and a
// console line added.
std::vector<std::string> DemoRecords(TDemoFormat format, const TDemoReading& reading) {
    std::vector<TField> fields{numberField(DemoChannel::kSine, reading.Sine),
                               numberField(DemoChannel::kRamp, reading.Ramp),
                               numberField(DemoChannel::kTemperature, reading.Temperature),
                               numberField(DemoChannel::kState, reading.State ? 1.0 : 0.0)};
    if (reading.Second) {
        fields.push_back(textField(DemoChannel::kStatus, TDemoSignals::Status(reading.Temperature)));
        fields.push_back(numberField(DemoChannel::kLamp, reading.Lamp ? 1.0 : 0.0));
        // One decimal for the console line, where the records carry three.
        char temperature[32];
        std::snprintf(temperature, sizeof temperature, "%.1f", reading.Temperature);
        fields.push_back(consoleLine(
            UiText(SG_TEXT("Signalo", "Demo-Gerät: %1 s, %2 °C, %3 Befehle gesendet"),
                   {std::to_string(reading.Seconds), temperature, std::to_string(reading.Sent)})));
    }
    return records(format, fields);
}

// Looks only at the first kDatagramLook bytes, copied into buffer with every byte below 32 turned
// into a blank. The result runs from the first '#' to the first ';' after it and points into
// buffer, so it holds only until buffer changes: "ab#13F1;\n" gives "#13F1;". If either character
// is missing, an empty view comes back.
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

// Cuts after the first ';' and then knows two commands. Exactly "#13F1;" flips lamp through the
// reference and reports its new state, and "#9S<text>;" sends the text back on kAnswer, so
// "#9Shallo;" gives "hallo". Each answer also carries a console line; anything else gives no
// records.
std::vector<std::string> DemoAnswer(std::string_view command, bool& lamp, TDemoFormat format) {
    if (const auto semicolon = command.find(';'); semicolon != std::string_view::npos)
        command = command.substr(0, semicolon + 1);
    if (command == "#13F1;") {
        lamp = !lamp;
        return records(format, {numberField(DemoChannel::kLamp, lamp ? 1.0 : 0.0),
                                consoleLine(UiText(lamp ? SG_TEXT("Signalo", "Lampe an")
                                                        : SG_TEXT("Signalo", "Lampe aus")))});
    }
    constexpr std::string_view textPrefix = "#9S";
    if (command.starts_with(textPrefix) && command.ends_with(';')) {
        const std::string_view text =
            command.substr(textPrefix.size(), command.size() - textPrefix.size() - 1);
        return records(format, {textField(DemoChannel::kAnswer, std::string(text)),
                                consoleLine(UiText(SG_TEXT("Signalo", "Empfangen: %1"), {text}))});
    }
    return {};
}

TDemoDevice::TDemoDevice(TDemoOptions options) : FOptions(std::move(options)) {}

// Closes whatever Open managed to create, also after an Open that failed.
TDemoDevice::~TDemoDevice() {
    closeHandle(FSocket);
    closeHandle(FMaster);
    closeHandle(FSlave);
}

// Stops at the first failing step with error set; handles already made stay in the members for the
// destructor. The socket is non-blocking because receiveUdp reads until recv fails.
bool TDemoDevice::Open(std::string& error) {
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FSocket < 0) {
        error = UiText(SG_TEXT("Signalo", "kein UDP-Socket: %1"), {SystemErrorText(errno)});
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(FOptions.ReceivePort);
    ::inet_pton(AF_INET, kLoopback, &local.sin_addr);
    if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = UiText(SG_TEXT("Signalo", "kann nicht auf UDP %1:%2 lauschen: %3"),
                       {kLoopback, std::to_string(FOptions.ReceivePort), SystemErrorText(errno)});
        return false;
    }
    // With ReceivePort 0 the system picks the port, and getsockname reads it back into
    // FReceivePort.
    socklen_t length = sizeof local;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&local), &length);
    FReceivePort = ntohs(local.sin_port);

    if (!FOptions.Serial)
        return true;
    if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0) {
        error = UiText(SG_TEXT("Signalo", "kein Pseudo-Terminal: %1"), {SystemErrorText(errno)});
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
    // If ttyname_r fails, FSerialPath is left unset and Open fails, although the pair already
    // exists.
    if (::ttyname_r(FSlave, name, sizeof name) != 0) {
        error = UiText(SG_TEXT("Signalo", "das Pseudo-Terminal hat keinen Namen"));
        return false;
    }
    FSerialPath = name;
    return true;
}

// Runs until stop is set, stopHandle becomes readable, or a bounded run's time is over. Tick n is
// due n / Rate seconds after the start: at rate 20, tick 1 falls at 0.05 s and tick 2 at 0.1 s.
// Between ticks it waits in poll for at most 0.1 s, so a set stop flag is seen within about that
// time even without stopHandle.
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
        // Runs one tick per pass, and continue skips the poll, so ticks that are behind run back
        // to back.
        if (now >= due()) {
            ++FTicks;
            tick(now);
            // After a long stall (a suspended terminal) the device goes on from now rather
            // than catching up in a burst.
            if (now - due() > 1.0)
                FTicks = static_cast<int64_t>(std::floor(now * FOptions.Rate));
            // The jump just above moves the count up to now. At rate 20 with now = 30 s and FTicks
            // = 100, the next tick was due at 5.05 s, so FTicks becomes 600 and the next tick
            // falls at 30.05 s.
            continue;
        }
        // Waits until the next tick, but at most 0.1 s and never past the end of a bounded run.
        double until = std::min(due(), now + 0.1);
        if (bounded)
            until = std::min(until, FOptions.Seconds);
        // Rounded up, so that the device does not wake early and spin.
        const int wait = static_cast<int>(std::ceil((until - now) * 1000.0));
        // A handle of -1 is skipped by poll.
        pollfd handles[3] = {{FSocket, POLLIN, 0}, {FMaster, POLLIN, 0}, {stopHandle, POLLIN, 0}};
        // The wait is 0 when the loop is late, and 12.3 ms left gives 13 ms. A timeout or a failed
        // poll only sends the loop round again.
        if (::poll(handles, 3, std::max(wait, 0)) <= 0)
            continue;
        // The stop handle wins over input that arrived in the same poll.
        if (handles[2].revents & POLLIN)
            return;
        if (handles[0].revents & POLLIN)
            receiveUdp();
        if (handles[1].revents & POLLIN)
            receiveSerial();
    }
}

// Builds one reading for time t and sends its records; Run has already raised FTicks for this
// tick.
void TDemoDevice::tick(double t) {
    // A small jitter for the temperature, the same on every run.
    FNoise = FNoise * 1664525u + 1013904223u;
    // The state, shifted right by 8, divided by 2^24, less 0.5 and times 0.2, gives the jitter.
    const double noise = (static_cast<double>(FNoise >> 8) / static_cast<double>(1u << 24) - 0.5) * 0.2;
    TDemoReading reading;
    reading.Sine = TDemoSignals::Sine(t);
    reading.Ramp = TDemoSignals::Ramp(t);
    reading.Temperature = TDemoSignals::Temperature(t, noise);
    reading.State = TDemoSignals::State(t);
    // Once a second (the first tick included): the status, the lamp (for a program that
    // connected late) and a console line.
    const auto perSecond = std::max<int64_t>(1, std::llround(FOptions.Rate));
    // Ticks 1, 1 + perSecond, 1 + 2·perSecond and so on are Second ticks: at rate 20 these are
    // ticks 1, 21 and 41. A rate below 1.5 gives perSecond 1, so every tick is one.
    reading.Second = (FTicks - 1) % perSecond == 0;
    // Whole seconds since the start, for the console line.
    reading.Seconds = static_cast<int64_t>(std::floor(t));
    reading.Lamp = FLamp;
    // The number of records sent before this tick, which the console line reports.
    reading.Sent = FSent;
    for (const std::string& record : DemoRecords(FOptions.Format, reading))
        send(record);
}

// Every record counts once in FSent before it goes out, whether or not either write succeeds. UDP
// goes to SendPort on loopback, and its result is not checked. On the terminal, a write that does
// not take the whole record is treated as a full line: the input waiting on the program's side is
// flushed and the record is written once more, with that result ignored.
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

// Reads until recv fails, which on the non-blocking socket ends the loop once the queue is empty;
// recv cuts a datagram longer than 512 bytes. buffer is reused, and each command is handled before
// the next recv overwrites it.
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

// One read each time the master is ready; FSerialFramer is fed the bytes and calls handle for each
// command it gives back.
void TDemoDevice::receiveSerial() {
    char bytes[512];
    const ssize_t size = ::read(FMaster, bytes, sizeof bytes);
    if (size > 0)
        FSerialFramer.Feed(std::string_view(bytes, static_cast<std::size_t>(size)),
                           [this](std::string_view command) { handle(command); });
}

// Counts every command received, known or not, then sends DemoAnswer's records, which FSent also
// counts.
void TDemoDevice::handle(std::string_view command) {
    ++FReceived;
    for (const std::string& answer : DemoAnswer(command, FLamp, FOptions.Format))
        send(answer);
}
