#pragma once

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A serial line (a device or a pseudo-terminal) in raw mode, read byte by byte with a time-out.
//
// LastError() may be read from any thread. Open, Configure, ReadByte, Write and Close are called
// by one thread at a time; the serial port keeps its receive thread and its writer apart.
class TSerialLine {
public:
    // Codes of LastError() besides the system's errno values.
    static constexpr int kTimeout = 9997;           // ReadByte saw nothing within its time-out
    static constexpr int kLineGone = EIO;           // the device vanished or the other end hung up (5)
    static constexpr int kUnsupported = EOPNOTSUPP; // a setting the system cannot do: 1.5 stop bits (95)
    static constexpr int kInvalid = EINVAL;         // a setting outside the known codes (22)

    // Stop-bit codes of Configure.
    static constexpr int32_t kStopBitsOne = 0;
    static constexpr int32_t kStopBitsOneAndHalf = 1;
    static constexpr int32_t kStopBitsTwo = 2;

    TSerialLine();
    ~TSerialLine();
    TSerialLine(const TSerialLine&) = delete;
    TSerialLine& operator=(const TSerialLine&) = delete;

    // Opens the device exclusively (a second Open of the same line fails with EBUSY) and puts it
    // in raw mode; a line already open here is closed first.
    bool Open(const std::string& deviceName);

    // Baud rate (any positive rate; non-standard ones such as 7200 too), data bits 5 to 8,
    // parity 'N', 'E', 'O', 'M' or 'S', stop-bit code; raw mode, no software or hardware
    // flow control. An invalid setting changes nothing on the line.
    bool Configure(int32_t baudRate, int32_t dataBits, char parity, int32_t stopBits);

    // The next byte, waiting at most timeoutMs for it; none on time-out or error.
    std::optional<uint8_t> ReadByte(int timeoutMs);

    // Writes every byte of the text, waiting while the system's output buffer is full, at most
    // WriteTimeLimitMs for the whole text and StallLimitMs without the line taking a byte; then
    // it stops with LastError 9997 (the bytes written so far are out).
    bool Write(std::string_view text);

    // How long a text may take to go out: twice its time on the wire in the configured format,
    // plus a second.
    int WriteTimeLimitMs(std::size_t bytes) const;
    // How long the line may take no byte at all: enough to empty the system's output buffer.
    int StallLimitMs() const { return WriteTimeLimitMs(kSystemOutputBuffer); }

    // Safe to call when closed.
    void Close();

    // Ends a ReadByte that is waiting, as if its time-out had run out (LastError 9997). Any
    // thread may call it: a stop request or a text to write need not wait for the time-out.
    // A Wake before the wait ends the next one.
    void Wake();
    // Ends every wait at once, a Write too, and keeps ending them until the line is opened again:
    // the thread that uses the line is asked to stop.
    void Abort();

    bool IsOpen() const { return FHandle >= 0; }
    int LastError() const { return FLastError.load(std::memory_order_relaxed); }

private:
    bool fillBuffer(int timeoutMs);
    bool succeed();
    bool fail(int code);

    static constexpr std::size_t kReadChunk = 4096;
    // What a serial driver buffers for sending (one page).
    static constexpr std::size_t kSystemOutputBuffer = 4096;
    static constexpr int kWriteGraceMs = 1000;

    bool drainWake();

    int FHandle = -1;
    int FWake = -1; // eventfd that Wake and Abort signal
    std::atomic<bool> FAborted{false};
    int32_t FBaudRate = 0;
    int32_t FBitsPerChar = 10;
    std::atomic<int> FLastError{0};
    std::size_t FReadPos = 0;
    std::size_t FReadEnd = 0;
    std::array<uint8_t, kReadChunk> FReadBuffer{};
};

// Device names of the serial ports the system reports as present (for example /dev/ttyUSB0).
std::vector<std::string> ListSerialPorts();
