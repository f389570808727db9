#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the device's signals look like on the wire: the program's commands ("#1F2.500;"), or one
// line a tick in one of the forms other devices print and the program reads as well.
enum class TDemoFormat {
    Commands, // "#1F2.500;#2F40.100;..."
    Numbers,  // "2.500,40.100,..." (channel 1 first)
    Names,    // "Sinus:2.500 Rampe:40.100 ..."
    Json,     // {"Sinus":2.500,"Rampe":40.100,...}
};

// What the demonstration device is told on its command line.
struct TDemoOptions {
    // Where the device sends its commands on 127.0.0.1: the program's UDP receive port.
    uint16_t SendPort = 15005;
    // Where the device listens on 127.0.0.1 for the program's commands: the program's UDP send
    // port (0: any free port).
    uint16_t ReceivePort = 15006;
    // Commands a second on each signal channel.
    double Rate = 20.0;
    // Stops by itself after this many seconds; 0: runs until stopped.
    double Seconds = 0.0;
    // Creates a pseudo-terminal pair and speaks the protocol on it as well.
    bool Serial = true;
    TDemoFormat Format = TDemoFormat::Commands;
    bool Help = false;
};

// Reads the command line; on a mistake gives nullopt and says why in `error`.
std::optional<TDemoOptions> ParseDemoOptions(const std::vector<std::string>& arguments, std::string& error);

// The text of --help.
std::string DemoUsage();

// The channels the device speaks on; the example project is wired to them.
namespace DemoChannel {
inline constexpr int kConsole = 0;
inline constexpr int kSine = 1;
inline constexpr int kRamp = 2;
inline constexpr int kTemperature = 3;
inline constexpr int kState = 4;
inline constexpr int kStatus = 5;
inline constexpr int kAnswer = 7;
inline constexpr int kText = 9;
inline constexpr int kButton = 13;
inline constexpr int kLamp = 14;
} // namespace DemoChannel

// The names the line forms give the channels, in the order a line holds them; nullptr for a
// channel that has none (the console).
const char* DemoChannelName(int channel);

// The signals of the device at a moment, `t` seconds after its start.
struct TDemoSignals {
    static double Sine(double t);
    static double Ramp(double t);
    // Around 22 °C, drifting slowly; `noise` is added as it is (the device gives it small jitter).
    static double Temperature(double t, double noise);
    static bool State(double t);
    static std::string Status(double temperature);
};

// What one tick sends: the four signals, and once a second the status, the lamp and a console
// line.
struct TDemoReading {
    double Sine = 0.0;
    double Ramp = 0.0;
    double Temperature = 0.0;
    bool State = false;
    // Whether this tick also carries the once-a-second values.
    bool Second = false;
    int64_t Seconds = 0;
    bool Lamp = false;
    // Commands sent so far, told on the console line.
    int64_t Sent = 0;
};

// The records one tick sends in `format`: a command each, or one line (ending in LF) holding
// every value the form can carry. A number line has no place for texts; a name:value line none
// for a text with a blank, comma or tab; the line forms none for the console.
std::vector<std::string> DemoRecords(TDemoFormat format, const TDemoReading& reading);

// The command the program reads from a datagram: the first 255 characters, control characters
// as blanks, from the first "#" to the first ";" after it; empty when there is none.
std::string_view DemoDatagramCommand(std::string_view datagram, std::string& buffer);

// Frames commands in a byte stream as the program's serial port does: a "#" begins a command,
// its first ";" ends it, and 255 characters without one are dropped.
class TDemoFramer {
public:
    // Calls onCommand(std::string_view) for every command `bytes` completes.
    template <typename OnCommand> void Feed(std::string_view bytes, OnCommand&& onCommand) {
        for (const char byte : bytes) {
            if (!FInFrame) {
                if (byte == '#') {
                    FInFrame = true;
                    FFrame.assign(1, '#');
                }
                continue;
            }
            FFrame += byte;
            if (byte == ';') {
                FInFrame = false;
                onCommand(std::string_view(FFrame));
            } else if (FFrame.size() >= kMaxCommand) {
                FInFrame = false;
            }
        }
    }

private:
    static constexpr std::size_t kMaxCommand = 255;
    std::string FFrame;
    bool FInFrame = false;
};

// The reply the device gives to one command it received, in `format`; empty when the command
// asks for nothing. Only what comes before the command's first ";" counts, as in the program.
// `lamp` is the lamp's state, switched by the push button.
std::vector<std::string> DemoAnswer(std::string_view command, bool& lamp,
                                    TDemoFormat format = TDemoFormat::Commands);

// The device: a UDP socket and a pseudo-terminal pair speaking the protocol until stopped.
class TDemoDevice {
public:
    explicit TDemoDevice(TDemoOptions options);
    ~TDemoDevice();
    TDemoDevice(const TDemoDevice&) = delete;
    TDemoDevice& operator=(const TDemoDevice&) = delete;

    // Opens the socket and the pseudo-terminal; false with `error` set when one cannot be opened.
    bool Open(std::string& error);
    // The path of the pseudo-terminal's device side, for the program's serial port.
    const std::string& SerialPath() const { return FSerialPath; }

    // The UDP port the device listens on (the one asked for, or the one the system gave).
    uint16_t ReceivePort() const { return FReceivePort; }

    // Sends and answers until the time is up, `stop` is set (by another thread; noticed within
    // 100 ms) or `stopHandle` becomes readable (a signalfd of the signals that end it: noticed at
    // once). -1: no such handle.
    void Run(const std::atomic<bool>& stop, int stopHandle = -1);

    int64_t Sent() const { return FSent; }
    int64_t Received() const { return FReceived; }

private:
    void send(const std::string& command);
    void tick(double t);
    void receiveUdp();
    void receiveSerial();
    void handle(std::string_view command);

    TDemoOptions FOptions;
    int FSocket = -1;
    uint16_t FReceivePort = 0;
    int FMaster = -1;
    int FSlave = -1;
    std::string FSerialPath;
    TDemoFramer FSerialFramer;
    bool FLamp = false;
    uint32_t FNoise = 12345;
    int64_t FSent = 0;
    int64_t FReceived = 0;
    int64_t FTicks = 0;
};
