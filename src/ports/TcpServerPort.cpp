/*
 * Runs a TCP server on one thread that owns the listening socket and every accepted connection.
 * Each pass builds the poll list in a fixed order: wake event at 0, listener at 1, connection i at
 * i+2. It then moves the outbox into the connections, serves each connection, and accepts new
 * ones. Texts from Send pass through a locked outbox, and only the server thread copies them into
 * the per-connection queues. Connect resolves and binds, then hands the listener to the thread;
 * Disconnect destroys the thread, which stops it and closes every socket.
 */
#include "ports/TcpServerPort.h"

#include "core/SystemError.h"
#include "core/Trace.h"
#include "core/UiText.h"
#include "ports/PortAddress.h"
#include "ports/SocketApi.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

TTcpServerThread::TTcpServerThread(TTcpServerPort& port, TSocketApi& api, int listener,
                                   const TInputSettings& settings)
    : FPort(port), FApi(api), FListener(listener), FInput(settings), FBuffer(kReadSize) {}

TTcpServerThread::~TTcpServerThread() {
    // The thread is joined first so that the loop no longer uses the connections while they are
    // closed.
    StopAndJoin();
    while (!FConnections.empty())
        close(FConnections.size() - 1);
    if (FListener >= 0)
        FApi.Close(FListener);
}

void TTcpServerThread::Write(std::string_view text) {
    if (StopRequested())
        return;
    {
        std::lock_guard lock(FOutboxLock);
        // Bounded like a connection's own queue: a stalled thread cannot gather without end.
        if (FOutbox.size() >= TSendQueue::kMaxTexts)
            return;
        FOutbox.emplace_back(text);
    }
    FWake.Signal();
}

void TTcpServerThread::Execute() {
    std::vector<pollfd> waits;
    while (!StopRequested()) {
        waits.clear();
        waits.push_back({FWake.Handle(), POLLIN, 0});
        waits.push_back({FListener, POLLIN, 0});
        for (const auto& connection : FConnections)
            waits.push_back({connection->Handle,
                             static_cast<short>(POLLIN | (connection->Queue.Pending() ? POLLOUT : 0)), 0});
        // No time limit: a device, its data, room to write, a queued text and a stop request all
        // end the wait.
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            Trace("TCP server: waiting failed: " + SystemErrorText(errno));
            return;
        }
        if (waits[0].revents != 0) {
            FWake.Drain();
            takeOutbox();
        }
        // From the last, so that closing one leaves the indices of those before it.
        for (std::size_t i = FConnections.size(); i-- > 0;) {
            TServerConnection& connection = *FConnections[i];
            // i+2 matches the order the poll list was built in. This is why accept runs only after
            // this loop: new connections are not in the list yet.
            const short events = waits[i + 2].revents;
            int error = 0;
            // A queue with nothing pending counts as written. A failed write, or a read showing
            // the device has gone, closes that connection only.
            const bool written =
                !connection.Queue.Pending() || connection.Queue.WriteTo(connection.Handle, error);
            if (!written || ((events & (POLLIN | POLLHUP | POLLERR)) != 0 && !read(connection)))
                close(i);
        }
        if ((waits[1].revents & POLLIN) != 0)
            accept();
    }
}

void TTcpServerThread::accept() {
    for (;;) {
        // Loops until accept fails, so one readiness report takes every waiting device. Because
        // the listener is non-blocking, the last try fails instead of blocking.
        const int handle = ::accept4(FListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle < 0)
            return; // EAGAIN: all taken; anything else: the device is gone already
        // A device beyond the limit is accepted and closed at once, which empties the backlog
        // instead of leaving it to end every poll.
        if (FConnections.size() >= kMaxConnections) {
            FApi.Close(handle);
            continue;
        }
        auto connection = std::make_unique<TServerConnection>();
        connection->Handle = handle;
        // The names are the port's, shared by all its devices; the framing is each device's own.
        connection->Input =
            std::make_unique<TPortInput>(FPort, FInput, FPort.Names, TPortInput::TFraming::Stream);
        FConnections.push_back(std::move(connection));
        FCount.store(static_cast<int>(FConnections.size()), std::memory_order_release);
    }
}

bool TTcpServerThread::read(TServerConnection& connection) {
    const ssize_t count = ::recv(connection.Handle, FBuffer.data(), FBuffer.size(), MSG_DONTWAIT);
    if (count > 0) {
        connection.Input->Feed(std::string_view(FBuffer.data(), static_cast<std::size_t>(count)), false);
        return true;
    }
    // 0 means the device closed its end. A transient error keeps the connection; any other error
    // drops it.
    return count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
}

void TTcpServerThread::takeOutbox() {
    // Swapping under the lock keeps the lock short. Each text is pushed to every connection's
    // queue, so a full queue drops it for that device only.
    std::deque<std::string> texts;
    {
        std::lock_guard lock(FOutboxLock);
        texts.swap(FOutbox);
    }
    for (const std::string& text : texts)
        for (const auto& connection : FConnections)
            connection->Queue.Push(text);
}

void TTcpServerThread::close(std::size_t index) {
    FApi.Close(FConnections[index]->Handle);
    FConnections.erase(FConnections.begin() + static_cast<std::ptrdiff_t>(index));
    FCount.store(static_cast<int>(FConnections.size()), std::memory_order_release);
}

std::string TTcpServerPort::Title() const {
    const bool everyAddress = IP.empty() || IP == "0.0.0.0" || IP == "::";
    return UiText(SG_TEXT("Signalo", "TCP-Server %1"), {everyAddress ? ":" + Port : EndpointText(IP, Port)});
}

TTcpServerPort::~TTcpServerPort() {
    Disconnect();
}

void TTcpServerPort::Connect() {
    if (IsConnected())
        return;
    // The old thread is destroyed before the new bind, so its listener is closed first.
    Thread.reset();
    const std::string name = UiText(SG_TEXT("Signalo", "TCP-Server %1"), {EndpointText(IP, Port)});
    TResolvedEndpoint endpoint;
    std::string reason = ResolveEndpoint(FContext, IP, Port, endpoint);
    if (reason.empty()) {
        int error = 0;
        TSocketApi& api = SocketsOf(FContext);
        const int listener = OpenTcpListener(api, endpoint.Addresses, endpoint.Number, error);
        if (listener >= 0)
            Thread = std::make_unique<TTcpServerThread>(*this, api, listener, Input);
        else
            reason = SystemErrorText(error);
    }
    // Success empties ConnectError. A failed resolve or bind leaves the port disconnected with no
    // thread.
    ConnectError = reason.empty() ? std::string() : name + ": " + reason;
    Connected.store(reason.empty(), std::memory_order_release);
}

bool TTcpServerPort::StartReceiving() {
    if (!Thread || !IsConnected())
        return true;
    return startReceiveThread(*Thread, UiText(SG_TEXT("Signalo", "TCP-Server %1"), {EndpointText(IP, Port)}));
}

void TTcpServerPort::Disconnect() {
    Thread.reset();
    Connected.store(false, std::memory_order_release);
}

void TTcpServerPort::Send(std::string_view text) {
    if (IsConnected() && Thread)
        Thread->Write(text);
}
