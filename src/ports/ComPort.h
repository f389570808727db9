#pragma once

#include "core/StoppableThread.h"
#include "ports/Port.h"
#include "ports/SerialLine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TComPort;

// Reads the serial line byte by byte, frames commands from "#" to ";" and decodes them.
class TComThread final : public TStoppableThread {
public:
    // A stop request or a waiting writer wakes a read at once, so an idle line need not wake
    // the thread often.
    static constexpr int kReadTimeoutMs = 250;
    // How often the wait for a closed message box looks for a stop request.
    static constexpr int kMessageCheckMs = 10;

    explicit TComThread(TComPort& port) : Port(port) {}
    ~TComThread() override { StopAndJoin(); }

    // Writes a whole text between two reads; nothing once the thread was asked to stop.
    void Write(std::string_view text);

    TComPort& Port;
    std::unique_ptr<TSerialLine> Serial;

protected:
    void Execute() override;
    void WakeUp() override;

private:
    // The next character, control characters as blanks; false once asked to stop.
    bool readChar(char& ch);
    void reportError(int code);

    std::mutex FLineLock;
    std::atomic<bool> FWriterWaiting{false};
};

// A serial line as a port.
class TComPort final : public TSGPort {
public:
    explicit TComPort(const TPortContext& context) : TSGPort(context) {}
    ~TComPort() override;

    int32_t Kind() const override { return kPortCom; }
    std::string Describe() const override { return "Serielle Schnittstelle " + PortName; }
    void Connect() override;
    void Disconnect() override;
    void StartReceiving() override;
    bool IsLost() const override;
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
    // How long Connect lets a freshly opened device settle.
    int SettleTimeMs = 100;
};
