#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A UDP socket addressed by texts: bound to receive datagrams, or aimed at one remote to send them.
//
// LastError() and LastErrorText() may be read from any thread; every other operation is used by
// one thread at a time.
class TUdpSocket {
public:
    // Codes of LastError() besides the system's errno values.
    static constexpr int kTimeout = 9997;
    // A failed name or port resolution is kResolveErrorBase minus the resolver's (negative) code.
    static constexpr int kResolveErrorBase = 20000;

    // Room for the largest datagram UDP can carry.
    static constexpr std::size_t kDatagramCapacity = 65536;
    // Asked for at bind time so bursts are not dropped; the system may grant less.
    static constexpr int kWantedReceiveBuffer = 4 * 1024 * 1024;

    TUdpSocket();
    ~TUdpSocket();
    TUdpSocket(const TUdpSocket&) = delete;
    TUdpSocket& operator=(const TUdpSocket&) = delete;

    // Resolves both texts (IPv4 or IPv6, IPv4 first when a name has both) and binds a new socket.
    bool Bind(const std::string& ipText, const std::string& portText);

    // Resolves both texts and connects the socket (a new one if none is bound) to that remote.
    bool SetRemote(const std::string& ipText, const std::string& portText);

    // Waits at most timeoutMs (0: does not wait) for one datagram. The view stays valid until
    // the next Receive. Empty with LastError() == kTimeout on time-out; an empty datagram gives
    // an empty view with LastError() == 0.
    std::string_view Receive(int timeoutMs);

    // Sends the text unchanged as one datagram to the remote.
    bool Send(std::string_view text);

    // Safe to call when closed; the destructor closes too.
    void Close();

    bool IsOpen() const { return FHandle >= 0; }
    int LastError() const { return FLastError.load(std::memory_order_relaxed); }
    std::string LastErrorText() const;

    // The bound port (0 when closed), so a socket bound to port "0" tells which one it got.
    uint16_t LocalPort() const;
    // The receive buffer the system granted at bind time, in bytes as the system reports it.
    int ReceiveBufferSize() const { return FReceiveBufferSize; }

private:
    bool succeed();
    bool fail(int code);

    int FHandle = -1;
    int FFamily = 0;
    int FReceiveTimeoutMs = 0;
    int FReceiveBufferSize = 0;
    std::atomic<int> FLastError{0};
    std::vector<char> FDatagram;
};
