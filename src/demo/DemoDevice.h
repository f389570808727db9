#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The signals of the device at a moment, `t` seconds after its start.
struct TDemoSignals {
    static double Sine(double t);
    static double Ramp(double t);
    // Around 22 °C, drifting slowly; `noise` is added as it is (the device gives it small jitter).
    static double Temperature(double t, double noise);
    static bool State(double t);
    static std::string Status(double temperature);
};

// The reply the device gives to one command it received, as commands to send back; empty when
// the command asks for nothing. `lamp` is the lamp's state, switched by the push button.
std::vector<std::string> DemoAnswer(std::string_view command, bool& lamp);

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

    // Sends and answers until the time is up or `stop` is set (by a signal handler or another
    // thread). A signal ends the device's wait at once; a stop set just before the wait, or by
    // another thread, is noticed within 100 ms.
    void Run(const std::atomic<bool>& stop);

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
    std::string FSerialFrame;
    bool FInFrame = false;
    bool FLamp = false;
    uint32_t FNoise = 12345;
    int64_t FSent = 0;
    int64_t FReceived = 0;
    int64_t FTicks = 0;
};
