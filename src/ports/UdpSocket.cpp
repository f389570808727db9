#include "ports/UdpSocket.h"

#include "core/SystemError.h"
#include "core/UiText.h"
#include "ports/PortAddress.h"
#include "ports/SocketApi.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Both texts as numbers; names are looked up before a socket is made, never here.
bool parseNumeric(const std::string& ipText, const std::string& portText, uint16_t lowestPort,
                  TLookupResult& host, uint16_t& port, std::string& reason) {
    if (!ParseNumericHost(ipText, host)) {
        reason = UiText(SG_TEXT("Signalo", "Adresse \"%1\" ist keine numerische IPv4- oder IPv6-Adresse"),
                        {ipText});
        return false;
    }
    return ParsePortText(portText, port, reason, lowestPort);
}

} // namespace

TUdpSocket::TUdpSocket(TSocketApi& api)
    : FApi(api), FWake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), FDatagram(kDatagramCapacity) {}

TUdpSocket::TUdpSocket() : TUdpSocket(TSocketApi::System()) {}

TUdpSocket::~TUdpSocket() {
    Close();
    if (FWake >= 0)
        ::close(FWake);
}

bool TUdpSocket::Bind(const std::vector<TSocketAddress>& addresses, uint16_t port) {
    Close();
    int code = EADDRNOTAVAIL;
    for (const TSocketAddress& found : addresses) {
        const TSocketAddress address = found.WithPort(port);
        const int handle = FApi.Socket(address.Family(), SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (handle < 0) {
            code = errno;
            continue;
        }
        // The system caps the size (net.core.rmem_max); what it granted is read back below.
        int wanted = kWantedReceiveBuffer;
        FApi.SetOption(handle, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
        if (FApi.Bind(handle, address.Address(), address.Length) != 0) {
            code = errno;
            FApi.Close(handle);
            continue;
        }
        int granted = 0;
        socklen_t length = sizeof granted;
        if (FApi.GetOption(handle, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0)
            FReceiveBufferSize = granted;
        FHandle = handle;
        FFamily = address.Family();
        // The system then reports with each datagram how many it dropped before it. A system
        // without the option only leaves the count at 0.
        const int reportDrops = 1;
        FApi.SetOption(handle, SOL_SOCKET, SO_RXQ_OVFL, &reportDrops, sizeof reportDrops);
        FDropMark = 0;
        FDroppedBySystem.store(0, std::memory_order_relaxed);
        // Bound to a group address, the socket only hears the group once it has joined it.
        if (address.IsMulticast() && !joinGroup(address)) {
            code = LastError();
            Close();
            return fail(code);
        }
        return succeed();
    }
    return fail(code);
}

bool TUdpSocket::joinGroup(const TSocketAddress& group) {
    if (group.Family() == AF_INET) {
        ip_mreq request{};
        request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(&group.Storage)->sin_addr;
        request.imr_interface.s_addr = htonl(INADDR_ANY);
        if (FApi.SetOption(FHandle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0)
            return fail(errno);
        return succeed();
    }
    ipv6_mreq request{};
    request.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(&group.Storage)->sin6_addr;
    request.ipv6mr_interface = 0;
    if (FApi.SetOption(FHandle, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) != 0)
        return fail(errno);
    return succeed();
}

bool TUdpSocket::Bind(const std::string& ipText, const std::string& portText) {
    TLookupResult host;
    uint16_t port = 0;
    std::string reason;
    if (!parseNumeric(ipText, portText, 0, host, port, reason)) {
        Close();
        return failBecause(std::move(reason));
    }
    return Bind(host.Addresses, port);
}

bool TUdpSocket::SetRemote(const std::vector<TSocketAddress>& addresses, uint16_t port) {
    int code = EAFNOSUPPORT;
    for (const TSocketAddress& found : addresses) {
        const TSocketAddress address = found.WithPort(port);
        if (FHandle >= 0 && address.Family() != FFamily)
            continue;
        const bool created = FHandle < 0;
        if (created) {
            FHandle = FApi.Socket(address.Family(), SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
            if (FHandle < 0) {
                code = errno;
                continue;
            }
            FFamily = address.Family();
        }
        // Without this the system refuses a broadcast destination.
        const int allow = 1;
        FApi.SetOption(FHandle, SOL_SOCKET, SO_BROADCAST, &allow, sizeof allow);
        if (FApi.Connect(FHandle, address.Address(), address.Length) == 0)
            return succeed();
        code = errno;
        if (created)
            Close();
    }
    return fail(code);
}

bool TUdpSocket::SetRemote(const std::string& ipText, const std::string& portText) {
    TLookupResult host;
    uint16_t port = 0;
    std::string reason;
    if (!parseNumeric(ipText, portText, 1, host, port, reason))
        return failBecause(std::move(reason));
    return SetRemote(host.Addresses, port);
}

// Takes what is there first: under load that is one system call per datagram. Only an empty
// socket waits, in poll, where Wake can end the wait.
std::string_view TUdpSocket::Receive(int timeoutMs) {
    if (FHandle < 0) {
        fail(EBADF);
        return {};
    }
    // Without the wake-up handle nothing could end an unlimited wait: it looks again this often.
    constexpr int kLimitWithoutWake = 100;
    const bool unlimited = timeoutMs < 0 && FWake >= 0;
    if (timeoutMs < 0 && !unlimited)
        timeoutMs = kLimitWithoutWake;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    iovec content{FDatagram.data(), FDatagram.size()};
    for (;;) {
        msghdr message{};
        message.msg_iov = &content;
        message.msg_iovlen = 1;
        message.msg_control = FControl;
        message.msg_controllen = sizeof FControl;
        const ssize_t count = FApi.ReceiveMessage(FHandle, &message, MSG_DONTWAIT);
        if (count >= 0) {
            takeDropCount(message);
            succeed();
            return {FDatagram.data(), static_cast<std::size_t>(count)};
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(errno);
            return {};
        }
        const int waitMs = unlimited ? -1 : remainingMs(deadline);
        if (waitMs == 0) {
            fail(kTimeout);
            return {};
        }
        pollfd waits[2] = {{FHandle, POLLIN, 0}, {FWake, POLLIN, 0}};
        const int ready = ::poll(waits, FWake >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            fail(errno);
            return {};
        }
        if (ready > 0 && (waits[1].revents & POLLIN) != 0) {
            uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t drained = ::read(FWake, &wakes, sizeof wakes);
        }
        if (ready == 0 || (waits[1].revents & POLLIN) != 0) {
            fail(kTimeout);
            return {};
        }
        // Readable, or an error the next recv reports.
    }
}

// The system adds its counter only once it has dropped something; it counts since the socket
// was made, so the difference to the last report is what was dropped since.
void TUdpSocket::takeDropCount(const msghdr& message) {
    if (message.msg_controllen == 0)
        return;
    for (const cmsghdr* entry = CMSG_FIRSTHDR(&message); entry != nullptr;
         entry = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(entry))) {
        if (entry->cmsg_level != SOL_SOCKET || entry->cmsg_type != SO_RXQ_OVFL ||
            entry->cmsg_len < CMSG_LEN(sizeof(uint32_t)))
            continue;
        uint32_t mark = 0;
        std::memcpy(&mark, CMSG_DATA(entry), sizeof mark);
        const uint32_t dropped = mark - FDropMark;
        FDropMark = mark;
        if (dropped != 0)
            FDroppedBySystem.store(FDroppedBySystem.load(std::memory_order_relaxed) + dropped,
                                   std::memory_order_relaxed);
    }
}

void TUdpSocket::Wake() {
    if (FWake < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof one);
}

bool TUdpSocket::Send(std::string_view text) {
    if (FHandle < 0)
        return fail(EBADF);
    // A refusal reported by send belongs to an earlier datagram that found no listener, and this
    // datagram was not sent; it goes out on the second try, so a listener that has just started
    // gets it.
    bool refusedBefore = false;
    for (;;) {
        const ssize_t count = ::send(FHandle, text.data(), text.size(), MSG_NOSIGNAL);
        if (count >= 0)
            return succeed();
        if (errno == EINTR)
            continue;
        if (errno == ECONNREFUSED && !refusedBefore) {
            refusedBefore = true;
            continue;
        }
        return fail(errno);
    }
}

void TUdpSocket::Close() {
    if (FHandle >= 0) {
        FApi.Close(FHandle);
        FHandle = -1;
    }
    FFamily = 0;
    FReceiveBufferSize = 0;
    succeed();
}

std::string TUdpSocket::LastErrorText() const {
    const int code = LastError();
    if (code == 0)
        return {};
    if (code == kTimeout)
        return SystemErrorText(ETIMEDOUT);
    if (code == kBadAddress)
        return FReason;
    return SystemErrorText(code);
}

uint16_t TUdpSocket::LocalPort() const {
    return LocalPortOf(FHandle);
}

bool TUdpSocket::succeed() {
    FLastError.store(0, std::memory_order_relaxed);
    return true;
}

bool TUdpSocket::fail(int code) {
    FLastError.store(code, std::memory_order_relaxed);
    return false;
}

bool TUdpSocket::failBecause(std::string reason) {
    FReason = std::move(reason);
    return fail(kBadAddress);
}
