/*
 * Holds the building blocks of the stream ports: an eventfd that ends a poll, a locked queue of
 * whole texts written to a socket as far as it takes them, and helpers that open a connected or a
 * listening TCP socket. Both helpers use firstStreamSocket, which walks the addresses and hands
 * each new non-blocking socket to a lambda that connects or binds it. The connecting lambda waits
 * in finishConnect, whose poll also watches the caller's wake event.
 */
#include "ports/TcpSocket.h"

#include "ports/SocketApi.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

TWakeEvent::TWakeEvent() : FHandle(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TWakeEvent::~TWakeEvent() {
    if (FHandle >= 0)
        ::close(FHandle);
}

// Signals add up in the eventfd counter, so several signals before a poll are all taken by the one
// read in Drain.
void TWakeEvent::Signal() {
    if (FHandle < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FHandle, &one, sizeof one);
}

void TWakeEvent::Drain() {
    if (FHandle < 0)
        return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(FHandle, &count, sizeof count);
}

bool TSendQueue::Push(std::string_view text) {
    std::lock_guard lock(FLock);
    // Both bounds count what is still queued. With 4 MiB already waiting, even a 1-byte text is
    // dropped, and the drop count grows by one.
    if (FTexts.size() >= kMaxTexts || FBytes + text.size() > kMaxBytes) {
        FDropped.fetch_add(1, std::memory_order_acq_rel);
        return false;
    }
    FTexts.emplace_back(text);
    FBytes += text.size();
    FPending.store(true, std::memory_order_release);
    return true;
}

bool TSendQueue::WriteTo(int handle, int& error) {
    std::lock_guard lock(FLock);
    while (!FTexts.empty()) {
        const std::string& text = FTexts.front();
        // FOffset resumes a text that an earlier call wrote only in part. MSG_NOSIGNAL turns a
        // closed peer into an error instead of a signal.
        const ssize_t count =
            ::send(handle, text.data() + FOffset, text.size() - FOffset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true; // the rest goes when the socket has room
            error = errno;
            return false;
        }
        // A short write loops to send the rest. Only a whole text is removed, and only then do its
        // bytes leave the byte count.
        FOffset += static_cast<std::size_t>(count);
        if (FOffset < text.size())
            continue;
        FBytes -= text.size();
        FOffset = 0;
        FTexts.pop_front();
    }
    // Pending clears only once the queue has run empty, so the poll stops asking for room to
    // write.
    FPending.store(false, std::memory_order_release);
    return true;
}

void TSendQueue::Clear() {
    std::lock_guard lock(FLock);
    FTexts.clear();
    FOffset = 0;
    FBytes = 0;
    FPending.store(false, std::memory_order_release);
}

namespace {

// Waits for a non-blocking connect to finish; 0 once connected, else the reason.
int finishConnect(int handle, TWakeEvent& wake, int timeoutMs, const std::function<bool()>& stop) {
    // One deadline covers the whole wait, so EINTR and wakes do not extend it. ceil turns a
    // remaining 0.4 ms into 1 rather than a zero time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stop && stop())
            return ECANCELED;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd waits[2] = {{handle, POLLOUT, 0}, {wake.Handle(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return errno;
        if (ready <= 0)
            continue;
        // A wake is drained and the stop check runs again. A stop request therefore ends the wait,
        // while other wakes do not abandon the connect.
        if (waits[1].revents != 0) {
            wake.Drain();
            continue;
        }
        int result = 0;
        socklen_t length = sizeof result;
        // Once the socket is writable, SO_ERROR holds the outcome of the connect: 0, or the errno
        // it failed with.
        if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &result, &length) != 0)
            return errno;
        return result;
    }
}

} // namespace

namespace {

// Tries a new non-blocking stream socket at each address in turn with `prepare` (0 once the
// socket is what the caller wants, else the reason) until one works; the handle, or -1 with
// `error` set. A reason of ECANCELED ends the tries at once.
template <class Prepare>
int firstStreamSocket(TSocketApi& api, const std::vector<TSocketAddress>& addresses, uint16_t port,
                      int& error, Prepare prepare) {
    // This is the error reported when the address list is empty.
    error = EADDRNOTAVAIL;
    for (const TSocketAddress& found : addresses) {
        const TSocketAddress address = found.WithPort(port);
        const int handle =
            api.Socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (handle < 0) {
            error = errno;
            continue;
        }
        error = prepare(handle, address);
        if (error == 0)
            return handle;
        api.Close(handle);
        // A cancel stops at once instead of trying the remaining addresses.
        if (error == ECANCELED)
            return -1;
    }
    return -1;
}

} // namespace

int OpenTcpConnection(TSocketApi& api, const std::vector<TSocketAddress>& addresses, uint16_t port,
                      TWakeEvent& wake, int timeoutMs, const std::function<bool()>& stop, int& error) {
    return firstStreamSocket(api, addresses, port, error, [&](int handle, const TSocketAddress& address) {
        // Commands are short: each goes out at once instead of waiting for more to join it.
        const int noDelay = 1;
        api.SetOption(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        if (api.Connect(handle, address.Address(), address.Length) == 0)
            return 0;
        // Any errno other than EINPROGRESS fails this address, and the next one is tried.
        return errno == EINPROGRESS ? finishConnect(handle, wake, timeoutMs, stop) : errno;
    });
}

int OpenTcpListener(TSocketApi& api, const std::vector<TSocketAddress>& addresses, uint16_t port,
                    int& error) {
    return firstStreamSocket(api, addresses, port, error, [&](int handle, const TSocketAddress& address) {
        // A server started again right after it stopped gets its port back.
        const int reuse = 1;
        api.SetOption(handle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        if (api.Bind(handle, address.Address(), address.Length) != 0 || ::listen(handle, SOMAXCONN) != 0)
            return errno;
        return 0;
    });
}

std::string EndpointText(const std::string& host, const std::string& port) {
    return host + ":" + port;
}
