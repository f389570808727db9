#pragma once

#include "core/StoppableThread.h"
#include "ports/Port.h"
#include "ports/SerialDevices.h"
#include "ports/SerialLine.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TComPort;

// What the port's thread opens before it reads: the line's settings as they were when the
// connect began, and for a reconnect the USB identity of the lost line.
struct TSerialOpenRequest {
    std::string PortName;
    bool Again = false;
    std::optional<TUsbIdentity> LostIdentity;
    int32_t BaudRate = 0;
    int32_t DataBits = 0;
    char Parity = 'N';
    int32_t StopBits = 0;
    int SettleTimeMs = 0;
    std::shared_ptr<TSerialDevices> Devices;
};

// How the opening went: the device name taken, its USB identity, the system's error (0: open).
struct TSerialOpenResult {
    int Error = 0;
    std::string DeviceName;
    // Why the system gave no thread to open the line on; empty when it did.
    std::string ThreadRefused;
    std::optional<TUsbIdentity> Identity;
};

// Opens and configures the serial line and lets it settle, so that the window never waits for
// a device; then, once every port of the connect is open, reads the line byte by byte into the
// port's input (commands from "#" to ";", or lines in its input format), and writes the texts
// queued for sending between two reads, so reading and writing never overlap.
class TComThread final : public TStoppableThread {
public:
    // A stop request or a queued text wakes a read at once, so an idle line need not wake
    // the thread often.
    static constexpr int kReadTimeoutMs = 250;
    // How often the wait for a closed message box looks for a stop request.
    static constexpr int kMessageCheckMs = 10;
    // What may wait to be sent; a text beyond either bound is dropped.
    static constexpr std::size_t kSendQueueTexts = 1024;
    static constexpr std::size_t kSendQueueBytes = 4 * 1024 * 1024;

    explicit TComThread(TComPort& port) : Port(port) {}
    ~TComThread() override { StopAndJoin(); }

    // Starts the thread, which opens the line as asked and then waits for BeginReceiving.
    void BeginOpen(TSerialOpenRequest request);
    // The opening has its result (or the thread was never asked to open).
    bool OpenDone() const { return FOpenDone.load(std::memory_order_acquire); }
    // Blocks until the opening has its result; for callers that may wait.
    TSerialOpenResult WaitOpened();
    // Lets an opened line be read; the thread ends instead if it is asked to stop first.
    void BeginReceiving();
    // The thread reads the line.
    bool Receiving() const { return FReceiving.load(std::memory_order_acquire); }

    // Queues a whole text for the thread and returns at once; the texts go out in order. False
    // when it was dropped: the queue is full or the thread was asked to stop.
    bool Write(std::string_view text);
    // Texts queued or being written.
    std::size_t Pending() const;
    // Texts dropped since the thread was made: queue full, or the line did not take them in time.
    uint64_t Dropped() const { return FDropped.load(std::memory_order_acquire); }
    // Forgets the texts still queued (the port disconnects).
    void DiscardQueued();

    TComPort& Port;
    std::unique_ptr<TSerialLine> Serial;
    // What the line delivers is read through this, made at connect from the port's settings.
    std::unique_ptr<TPortInput> Input;
    // The device name for reports, fixed while connected.
    std::string Name;

protected:
    void Execute() override;
    void WakeUp() override;

private:
    // Opens, configures and settles the line; publishes the result either way.
    bool openLine();
    // Waits for BeginReceiving or a stop request; true for the first.
    bool waitForReceiving();
    void finishOpen(TSerialOpenResult result);
    void receive();
    // The next byte as received; false once asked to stop.
    bool readByte(char& ch);
    void reportError(int code);
    // Writes the queued texts, in order, until the queue is empty or a text fails.
    void writeQueued();
    // Drops the text that failed and those queued behind it, and says so.
    void dropQueued(const std::string& reason, std::size_t failedBytes);

    mutable std::mutex FSendLock;
    std::deque<std::string> FSendQueue;
    std::size_t FQueuedBytes = 0;
    bool FWriting = false;
    std::atomic<bool> FSendPending{false};
    std::atomic<uint64_t> FDropped{0};

    // The opening and the go to read, handed between the window thread and this one.
    mutable std::mutex FOpenLock;
    std::condition_variable FOpenChanged;
    TSerialOpenRequest FRequest;
    TSerialOpenResult FResult;
    bool FMayReceive = false;
    std::atomic<bool> FOpenDone{true};
    std::atomic<bool> FReceiving{false};
};

// A serial line as a port.
class TComPort final : public TReceivingPort {
public:
    static constexpr int32_t kKindCode = 1;

    explicit TComPort(const TPortContext& context) : TReceivingPort(context) {}
    ~TComPort() override;

    int32_t Kind() const override { return kKindCode; }
    // "Seriell /dev/ttyUSB0"
    std::string Title() const override;
    // Starts opening the line on the port's thread and returns at once.
    void BeginConnect(bool again) override;
    bool ConnectReady() const override;
    // Opens the line (adopting an opening BeginConnect started), waiting for it if need be.
    void Connect() override;
    void Disconnect() override;
    bool StartReceiving() override;
    bool IsLost() const override;
    std::string LostReason() const override;
    // Connects again after the line was lost: the configured device when it is there, else the
    // device with the lost line's USB identity, under its own name for this connection only.
    void Reconnect() override;
    // Queues the text for the receive thread, which writes it between two reads.
    void Send(std::string_view text) override;

    // Accessor pairs of the settings.
    void GetPortName(std::string& value) const { value = PortName; }
    void SetPortName(const std::string& value) { PortName = value; }
    void GetBaudRate(int32_t& value) const { value = BaudRate; }
    void SetBaudRate(const int32_t& value) { BaudRate = value; }
    void GetDataBits(int32_t& value) const { value = DataBits; }
    void SetDataBits(const int32_t& value) { DataBits = value; }
    // The parity letter as a one-character text; an empty text keeps the parity.
    void GetParity(std::string& value) const { value = std::string(1, Parity); }
    void SetParity(const std::string& value);
    void GetStopBits(int32_t& value) const { value = StopBits; }
    void SetStopBits(const int32_t& value) { StopBits = value; }

    TTerminal* Terminal() const { return FContext.Terminal; }
    TTerm* Term() const { return FContext.Term; }
    TConnectionView* View() const { return FContext.View; }

    std::unique_ptr<TComThread> Thread;
    std::string PortName = "COM5";
    char Parity = 'N';
    int32_t BaudRate = 115200;
    int32_t DataBits = 8;
    int32_t StopBits = 0;
    // How long a freshly opened device settles before the connect counts as made; the port's
    // thread waits, not the window.
    int SettleTimeMs = 100;
    // Where the USB identities of devices come from (tests give it a fake).
    std::shared_ptr<TSerialDevices> Devices = std::make_shared<TSystemSerialDevices>();

    // The device name of the current or last connection.
    const std::string& DeviceName() const { return FDeviceName; }
    // The USB identity of the device of the last connection, if it had one.
    const std::optional<TUsbIdentity>& DeviceIdentity() const { return FIdentity; }

private:
    // Takes the result of the opening under way, waiting for it if need be.
    void finishConnect();

    // An opening was begun and its result not taken yet (window thread only).
    bool FPending = false;

    std::string FDeviceName;
    std::optional<TUsbIdentity> FIdentity;
};
