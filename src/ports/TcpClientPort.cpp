/*
 * Runs one TCP client connection on its own thread. Open tries the already resolved addresses in
 * turn. Receive then loops on one poll over the socket and the wake event: it flushes queued texts
 * first, then feeds the bytes it reads to Input as a stream. Write only queues a text and signals
 * the wake event. Any failure ends Receive through Lose, with the reason appended to a shared
 * message. The port side resolves the endpoint and builds this thread.
 */
#include "ports/TcpClientPort.h"

#include "core/SystemError.h"
#include "core/UiText.h"
#include "ports/PortAddress.h"
#include "ports/SocketApi.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

TTcpClientThread::TTcpClientThread(TSocketApi& api, std::vector<TSocketAddress> addresses, uint16_t number,
                                   std::string name)
    : FApi(api), FAddresses(std::move(addresses)), FNumber(number), FName(std::move(name)),
      FBuffer(kReadSize) {}

TTcpClientThread::~TTcpClientThread() {
    StopAndJoin();
    if (FHandle >= 0)
        FApi.Close(FHandle);
}

bool TTcpClientThread::Write(std::string_view text) {
    // After a stop request nothing is queued, since the loop would never send it. The signal after
    // a successful push ends the poll so that it asks for POLLOUT.
    if (StopRequested() || !FQueue.Push(text))
        return false;
    FWake.Signal();
    return true;
}

std::string TTcpClientThread::Open() {
    int error = 0;
    FHandle = OpenTcpConnection(
        FApi, FAddresses, FNumber, FWake, kConnectTimeoutMs, [this] { return StopRequested(); }, error);
    if (FHandle >= 0)
        return {};
    return UiText(SG_TEXT("Signalo", "TCP-Verbindung %1: %2"), {FName, SystemErrorText(error)});
}

void TTcpClientThread::Receive() {
    // The reason follows the template's end.
    const std::string lost = UiText(SG_TEXT("Signalo", "Verbindung zu %1 verloren: %2"), {FName, ""});
    while (!StopRequested()) {
        // POLLOUT is asked for only while something is queued. On an idle, writable socket it
        // would end every poll at once.
        const short wantWrite = FQueue.Pending() ? POLLOUT : 0;
        pollfd waits[2] = {{FHandle, static_cast<short>(POLLIN | wantWrite), 0}, {FWake.Handle(), POLLIN, 0}};
        // No time limit: data, room to write, a queued text and a stop request all end the wait.
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Lose(lost + SystemErrorText(errno));
            return;
        }
        if (waits[1].revents != 0)
            FWake.Drain();
        if (FQueue.Pending()) {
            int error = 0;
            if (!FQueue.WriteTo(FHandle, error)) {
                Lose(lost + SystemErrorText(error));
                return;
            }
        }
        // Flushing comes before this check, so a wake for a queued text is served even when
        // nothing arrived. recv runs only on a socket that is readable, hung up or failed.
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        const ssize_t count = ::recv(FHandle, FBuffer.data(), FBuffer.size(), MSG_DONTWAIT);
        if (count > 0) {
            Input->Feed(std::string_view(FBuffer.data(), static_cast<std::size_t>(count)), false);
            continue;
        }
        // recv returning 0 means the other end closed. A transient error after a readiness report
        // just waits again.
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        Lose(lost + (count == 0 ? UiText(SG_TEXT("Signalo", "Die Gegenstelle hat die Verbindung beendet"))
                                : SystemErrorText(errno)));
        return;
    }
}

void TTcpClientThread::WakeUp() {
    FWake.Signal();
    TConnectingThread::WakeUp();
}

TTcpClientPort::~TTcpClientPort() {
    Disconnect();
}

std::unique_ptr<TConnectingThread> TTcpClientPort::makeThread(std::string& error) {
    TResolvedEndpoint endpoint;
    error = ResolveEndpoint(FContext, Host, Port, endpoint);
    if (!error.empty())
        return nullptr;
    auto thread = std::make_unique<TTcpClientThread>(SocketsOf(FContext), std::move(endpoint.Addresses),
                                                     endpoint.Number, EndpointText(Host, Port));
    // The byte stream is framed like a serial line's.
    thread->Input = MakeInput(TPortInput::TFraming::Stream);
    return thread;
}
