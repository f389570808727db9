#pragma once

#include "core/StoppableThread.h"
#include "ports/Port.h"
#include "ports/UdpSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TUDPRecv;

// Waits for datagrams and reads each whole through the port's input: the one command it may
// carry, or its lines.
class TUDPRecvThread final : public TStoppableThread {
public:

    explicit TUDPRecvThread(TUDPRecv& port) : Port(port) {}
    ~TUDPRecvThread() override { StopAndJoin(); }

    TUDPRecv& Port;
    std::unique_ptr<TUdpSocket> Socket;
    std::unique_ptr<TPortInput> Input;
    // A stop request wakes the wait at once, so a quiet port's thread waits without a limit
    // and costs nothing while nothing arrives.
    int ReceiveTimeoutMs = TUdpSocket::kWaitUntilWoken;

protected:
    void Execute() override;
    void WakeUp() override;
};

// A UDP port that listens on a local address and port.
class TUDPRecv final : public TReceivingPort {
public:
    static constexpr int32_t kKindCode = 2;

    explicit TUDPRecv(const TPortContext& context) : TReceivingPort(context) {}
    ~TUDPRecv() override;

    int32_t Kind() const override { return kKindCode; }
    // "UDP 127.0.0.1:15005"
    std::string Title() const override;
    void Connect() override;
    void Disconnect() override;
    bool StartReceiving() override;
    void HostNames(std::vector<std::string>& hosts) const override { hosts.push_back(IP); }

    void GetIP(std::string& value) const { value = IP; }
    void SetIP(const std::string& value) { IP = value; }
    void GetPort(std::string& value) const { value = Port; }
    void SetPort(const std::string& value) { Port = value; }

    TTerminal* Terminal() const { return FContext.Terminal; }
    TTerm* Term() const { return FContext.Term; }
    // The receive buffer the system granted while connected, in bytes.
    int ReceiveBufferSize() const;
    // Datagrams the system dropped since the last connect because the receive buffer was full.
    uint64_t DroppedBySystem() const;
    // "127.0.0.1/15005: 11.582 Datagramme vom System verworfen"; empty when none were.
    std::string DropReport() const override;

    std::unique_ptr<TUDPRecvThread> Thread;
    std::string IP = "192.168.2.8";
    std::string Port = "15005";

private:
    // What the socket of the last connection had counted, once it is gone.
    uint64_t FDroppedBefore = 0;
};

// A UDP port that sends every outgoing command as one datagram to a remote address.
class TUDPSend final : public TSGPort {
public:
    static constexpr int32_t kKindCode = 3;

    explicit TUDPSend(const TPortContext& context) : TSGPort(context) {}
    ~TUDPSend() override;

    int32_t Kind() const override { return kKindCode; }
    // "UDP-Senden 192.168.2.7:15005"
    std::string Title() const override;
    void Connect() override;
    void Disconnect() override;
    void Send(std::string_view text) override;
    void HostNames(std::vector<std::string>& hosts) const override { hosts.push_back(IP); }

    void GetIP(std::string& value) const { value = IP; }
    void SetIP(const std::string& value) { IP = value; }
    void GetPort(std::string& value) const { value = Port; }
    void SetPort(const std::string& value) { Port = value; }

    std::string IP = "192.168.2.7";
    std::string Port = "15005";
    std::unique_ptr<TUdpSocket> Socket;
};
