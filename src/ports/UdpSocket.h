#pragma once

#include "ports/NameLookup.h"

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSocketApi;

// A UDP socket: bound to receive datagrams, or aimed at one remote to send them.
//
// It takes addresses that are already looked up (TNameLookup does that off the user-interface
// thread), so nothing here waits for a name server. LastError() may be read from any thread;
// every other operation is used by one thread at a time, except Wake.
class TUdpSocket {
public:
    // Codes of LastError() besides the system's errno values.
    static constexpr int kTimeout = 9997;
    // An address or port text that is not one; LastErrorText() says why.
    static constexpr int kBadAddress = 9998;

    // Room for the largest datagram UDP can carry.
    static constexpr std::size_t kDatagramCapacity = 65536;
    // Asked for at bind time so bursts are not dropped; the system may grant less.
    static constexpr int kWantedReceiveBuffer = 4 * 1024 * 1024;

    explicit TUdpSocket(TSocketApi& api);
    TUdpSocket();
    ~TUdpSocket();
    TUdpSocket(const TUdpSocket&) = delete;
    TUdpSocket& operator=(const TUdpSocket&) = delete;

    // Binds a new socket to the first address that takes it, at `port` (0: any free port).
    // A multicast group address also joins the group on the system's default interface.
    bool Bind(const std::vector<TSocketAddress>& addresses, uint16_t port);
    // The same with a numeric address text and a port text from 0 to 65535.
    bool Bind(const std::string& ipText, const std::string& portText);

    // Connects the socket (a new one if none is bound) to the first address that takes it. The
    // socket may send to a broadcast address.
    bool SetRemote(const std::vector<TSocketAddress>& addresses, uint16_t port);
    // The same with a numeric address text and a port text from 1 to 65535.
    bool SetRemote(const std::string& ipText, const std::string& portText);

    // Receive's limit for a wait that only a datagram or Wake ends.
    static constexpr int kWaitUntilWoken = -1;

    // Waits at most timeoutMs (0: does not wait; kWaitUntilWoken: without a limit) for one
    // datagram. The view stays valid until the next Receive. Empty with LastError() == kTimeout
    // on time-out or when woken; an empty datagram gives an empty view with LastError() == 0.
    std::string_view Receive(int timeoutMs);

    // Ends a waiting Receive at once, as if its time-out had run out; any thread may call it.
    // A Wake before the wait ends the next one.
    void Wake();

    // Sends the text unchanged as one datagram to the remote.
    bool Send(std::string_view text);

    // Safe to call when closed; the destructor closes too.
    void Close();

    bool IsOpen() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }
    int LastError() const { return FLastError.load(std::memory_order_relaxed); }
    // Read by the thread that uses the socket.
    std::string LastErrorText() const;

    // The bound port (0 when closed), so a socket bound to port "0" tells which one it got.
    uint16_t LocalPort() const;
    // The receive buffer the system granted at bind time, in bytes as the system reports it.
    int ReceiveBufferSize() const { return FReceiveBufferSize; }
    // Datagrams the system dropped for this socket since it was bound (its buffer was full), as
    // far as the datagrams received so far tell: the system reports its counter with each one.
    // Any thread may read it.
    uint64_t DroppedBySystem() const { return FDroppedBySystem.load(std::memory_order_relaxed); }

private:
    bool joinGroup(const TSocketAddress& group);
    void takeDropCount(const msghdr& message);
    bool succeed();
    bool fail(int code);
    bool failBecause(std::string reason);

    TSocketApi& FApi;
    int FHandle = -1;
    int FWake = -1; // eventfd that Wake signals
    int FFamily = 0;
    int FReceiveBufferSize = 0;
    std::atomic<int> FLastError{0};
    std::string FReason;
    std::vector<char> FDatagram;
    // Room for the drop counter's control message and a few others the system may add.
    alignas(cmsghdr) char FControl[128]{};
    // The system's counter as last reported (it counts in 32 bits and may wrap).
    uint32_t FDropMark = 0;
    std::atomic<uint64_t> FDroppedBySystem{0};
};
