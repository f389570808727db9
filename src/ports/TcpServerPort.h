#pragma once

#include "ports/Port.h"
#include "ports/PortAddress.h"
#include "ports/TcpSocket.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TTcpServerPort;

// One device connected to the server: its socket, what waits to be sent to it and its own
// input, so that two devices never complete each other's commands or lines.
struct TServerConnection {
    int Handle = -1;
    TSendQueue Queue;
    std::unique_ptr<TPortInput> Input;
};

// Takes the devices that connect and reads each of them; texts queued for sending go to all of
// them. One poll waits for every socket and for a stop request.
class TTcpServerThread final : public TStoppableThread {
public:
    static constexpr std::size_t kReadSize = 64 * 1024;
    // More devices than this are turned away, so that nothing a network does can exhaust the
    // program's handles.
    static constexpr std::size_t kMaxConnections = 256;

    // `settings`: the port's input settings as they were at the connect; every device gets an
    // input made from them.
    TTcpServerThread(TTcpServerPort& port, TSocketApi& api, int listener, const TInputSettings& settings);
    ~TTcpServerThread() override;

    // Queues a text for every connected device and returns at once.
    void Write(std::string_view text);
    int ConnectionCount() const { return FCount.load(std::memory_order_acquire); }
    uint16_t LocalPort() const { return LocalPortOf(FListener); }

protected:
    void Execute() override;
    void WakeUp() override { FWake.Signal(); }

private:
    void accept();
    // Reads what the device sent; false when it left.
    bool read(TServerConnection& connection);
    void takeOutbox();
    void close(std::size_t index);

    TTcpServerPort& FPort;
    TSocketApi& FApi;
    int FListener = -1;
    TInputSettings FInput;
    TWakeEvent FWake;
    std::mutex FOutboxLock;
    std::deque<std::string> FOutbox;
    std::vector<std::unique_ptr<TServerConnection>> FConnections;
    std::vector<char> FBuffer;
    std::atomic<int> FCount{0};
};

// A TCP server as a port: listens on an address and port, reads every device that connects as
// its own stream and sends to all of them. A device leaving is no lost port: the server goes on
// listening for it.
class TTcpServerPort final : public TReceivingPort {
public:
    static constexpr int32_t kKindCode = 5;

    using TReceivingPort::TReceivingPort;
    ~TTcpServerPort() override;

    int32_t Kind() const override { return kKindCode; }
    // "TCP-Server :5000" while it listens on every address, else "TCP-Server 127.0.0.1:5000".
    std::string Title() const override;
    // Listens at once: binding waits for nobody.
    void Connect() override;
    void Disconnect() override;
    bool StartReceiving() override;
    // Queues the text for every connected device.
    void Send(std::string_view text) override;
    void HostNames(std::vector<std::string>& hosts) const override { hosts.push_back(IP); }

    void GetIP(std::string& value) const { value = IP; }
    void SetIP(const std::string& value) { IP = value; }
    void GetPort(std::string& value) const { value = Port; }
    void SetPort(const std::string& value) { Port = value; }

    // Devices connected now; any thread may ask.
    int ConnectionCount() const { return Thread ? Thread->ConnectionCount() : 0; }

    std::string IP = "0.0.0.0";
    std::string Port = "15010";
    std::unique_ptr<TTcpServerThread> Thread;
};
