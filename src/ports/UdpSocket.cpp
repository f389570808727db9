#include "ports/UdpSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <system_error>

namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// The resolver takes a numeric port modulo 65536 ("70000" would become 4464); such a port is
// refused here as the resolver refuses any other unknown service.
bool portInRange(const std::string& portText) {
    unsigned long value = 0;
    const char* end = portText.data() + portText.size();
    const auto [stop, error] = std::from_chars(portText.data(), end, value);
    if (error != std::errc{} || stop != end) {
        return true;
    }
    return value <= 65535;
}

// Resolves the texts; on failure returns an empty list and sets code.
AddressList resolve(const std::string& ipText, const std::string& portText, int flags, int& code) {
    AddressList list(nullptr, &freeaddrinfo);
    if (!portInRange(portText)) {
        code = TUdpSocket::kResolveErrorBase - EAI_SERVICE;
        return list;
    }
    addrinfo hints{};
    hints.ai_flags = flags;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(ipText.c_str(), portText.c_str(), &hints, &found);
    if (result == EAI_SYSTEM) {
        code = errno;
        return list;
    }
    if (result != 0) {
        code = TUdpSocket::kResolveErrorBase - result;
        return list;
    }
    list.reset(found);
    return list;
}

// IPv4 first, as a name such as localhost usually means the IPv4 address to the other side.
std::vector<const addrinfo*> preferIpv4(const AddressList& list) {
    std::vector<const addrinfo*> ordered;
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        ordered.push_back(entry);
    }
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const addrinfo* entry) { return entry->ai_family == AF_INET; });
    return ordered;
}

} // namespace

TUdpSocket::TUdpSocket() : FDatagram(kDatagramCapacity) {}

TUdpSocket::~TUdpSocket() {
    Close();
}

bool TUdpSocket::Bind(const std::string& ipText, const std::string& portText) {
    Close();
    int code = 0;
    const AddressList list = resolve(ipText, portText, AI_PASSIVE, code);
    if (!list) {
        return fail(code);
    }
    for (const addrinfo* address : preferIpv4(list)) {
        const int handle =
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (handle < 0) {
            code = errno;
            continue;
        }
        // The system caps the size (net.core.rmem_max); what it granted is read back below.
        int wanted = kWantedReceiveBuffer;
        ::setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
        if (::bind(handle, address->ai_addr, address->ai_addrlen) != 0) {
            code = errno;
            ::close(handle);
            continue;
        }
        int granted = 0;
        socklen_t length = sizeof granted;
        if (::getsockopt(handle, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0) {
            FReceiveBufferSize = granted;
        }
        FHandle = handle;
        FFamily = address->ai_family;
        return succeed();
    }
    return fail(code);
}

bool TUdpSocket::SetRemote(const std::string& ipText, const std::string& portText) {
    int code = 0;
    const AddressList list = resolve(ipText, portText, 0, code);
    if (!list) {
        return fail(code);
    }
    code = EAFNOSUPPORT;
    for (const addrinfo* address : preferIpv4(list)) {
        if (FHandle >= 0 && address->ai_family != FFamily) {
            continue;
        }
        const bool created = FHandle < 0;
        if (created) {
            FHandle = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
            if (FHandle < 0) {
                code = errno;
                continue;
            }
            FFamily = address->ai_family;
        }
        if (::connect(FHandle, address->ai_addr, address->ai_addrlen) == 0) {
            return succeed();
        }
        code = errno;
        if (created) {
            Close();
        }
    }
    return fail(code);
}

// One blocking recv per datagram: the time-out lives in the socket (set again only when it
// changes), so waiting costs no extra system call.
std::string_view TUdpSocket::Receive(int timeoutMs) {
    if (FHandle < 0) {
        fail(EBADF);
        return {};
    }
    int flags = 0;
    if (timeoutMs <= 0) {
        flags = MSG_DONTWAIT;
    } else if (timeoutMs != FReceiveTimeoutMs) {
        const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (::setsockopt(FHandle, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
            fail(errno);
            return {};
        }
        FReceiveTimeoutMs = timeoutMs;
    }
    for (;;) {
        const ssize_t count = ::recv(FHandle, FDatagram.data(), FDatagram.size(), flags);
        if (count >= 0) {
            succeed();
            return {FDatagram.data(), static_cast<std::size_t>(count)};
        }
        if (errno == EINTR) {
            continue;
        }
        fail(errno == EAGAIN || errno == EWOULDBLOCK ? kTimeout : errno);
        return {};
    }
}

bool TUdpSocket::Send(std::string_view text) {
    if (FHandle < 0) {
        return fail(EBADF);
    }
    // A refusal reported by send belongs to an earlier datagram that found no listener, and this
    // datagram was not sent; it goes out on the second try, so a listener that has just started
    // gets it.
    bool refusedBefore = false;
    for (;;) {
        const ssize_t count = ::send(FHandle, text.data(), text.size(), MSG_NOSIGNAL);
        if (count >= 0) {
            return succeed();
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == ECONNREFUSED && !refusedBefore) {
            refusedBefore = true;
            continue;
        }
        return fail(errno);
    }
}

void TUdpSocket::Close() {
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    FFamily = 0;
    FReceiveTimeoutMs = 0;
    FReceiveBufferSize = 0;
    succeed();
}

std::string TUdpSocket::LastErrorText() const {
    const int code = LastError();
    if (code == 0) {
        return {};
    }
    if (code == kTimeout) {
        return std::system_category().message(ETIMEDOUT);
    }
    if (code > kResolveErrorBase) {
        return ::gai_strerror(kResolveErrorBase - code);
    }
    return std::system_category().message(code);
}

uint16_t TUdpSocket::LocalPort() const {
    if (FHandle < 0) {
        return 0;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(FHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return 0;
}

bool TUdpSocket::succeed() {
    FLastError.store(0, std::memory_order_relaxed);
    return true;
}

bool TUdpSocket::fail(int code) {
    FLastError.store(code, std::memory_order_relaxed);
    return false;
}
