#pragma once

#include "core/UiText.h"
#include "ports/ConnectingPort.h"
#include "ports/ConnectingThread.h"
#include "ports/NameLookup.h"
#include "ports/Port.h"
#include "ports/TcpSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Connects to the device, then reads its byte stream and writes the queued texts between two
// reads; one poll waits for both and for a stop request, so an idle connection costs nothing.
class TTcpClientThread final : public TConnectingThread {
public:
    // How long a device may take to accept the connection.
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr std::size_t kReadSize = 64 * 1024;

    TTcpClientThread(TSocketApi& api, std::vector<TSocketAddress> addresses, uint16_t number,
                     std::string name);
    ~TTcpClientThread() override;

    // Queues a whole text and returns at once; false when it was dropped (queue full).
    bool Write(std::string_view text) override;
    uint64_t Dropped() const { return FQueue.Dropped(); }

protected:
    std::string Open() override;
    void Receive() override;
    void WakeUp() override;

private:
    TSocketApi& FApi;
    std::vector<TSocketAddress> FAddresses;
    uint16_t FNumber = 0;
    std::string FName;
    int FHandle = -1;
    TWakeEvent FWake;
    TSendQueue FQueue;
    std::vector<char> FBuffer;
};

// A TCP connection to a device (an ESP32 serving a socket, a serial line behind a network serial
// server) as a port: the byte stream is framed like a serial line.
class TTcpClientPort final : public TConnectingPort {
public:
    static constexpr int32_t kKindCode = 4;

    using TConnectingPort::TConnectingPort;
    ~TTcpClientPort() override;

    int32_t Kind() const override { return kKindCode; }
    // "TCP localhost:5000"
    std::string Title() const override { return "TCP " + EndpointText(Host, Port); }
    void HostNames(std::vector<std::string>& hosts) const override { hosts.push_back(Host); }

    void GetHost(std::string& value) const { value = Host; }
    void SetHost(const std::string& value) { Host = value; }
    void GetPort(std::string& value) const { value = Port; }
    void SetPort(const std::string& value) { Port = value; }

    std::string Host = "192.168.4.1";
    std::string Port = "23";

protected:
    std::unique_ptr<TConnectingThread> makeThread(std::string& error) override;
    std::string name() const override {
        return UiText(SG_TEXT("Signalo", "TCP-Verbindung %1"), {EndpointText(Host, Port)});
    }
};
