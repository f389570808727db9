/*
 * Runs the UDP ports. TUDPRecv binds a socket to IP and Port and lets a background thread feed
 * each datagram whole into a fresh input; TUDPSend connects a socket to one remote and sends each
 * text as one datagram. A failed Connect leaves Connected false with ConnectError set, and
 * StartReceiving then starts nothing. Disconnect joins the thread before it closes the socket.
 */
#include "ports/UdpPort.h"

#include "core/Term.h"
#include "core/Terminal.h"
#include "core/UiText.h"
#include "ports/NameLookup.h"
#include "ports/PortAddress.h"
#include "ports/SocketApi.h"
#include "ports/TcpSocket.h"

#include <algorithm>

namespace {

// A count with the German thousands separator: 11582 as 11.582.
std::string groupedCount(uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A dot goes before each digit that has a multiple of three digits after it: in "11582"
        // that is before the "5", which gives 11.582.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += '.';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

void TUDPRecvThread::Execute() {
    while (!StopRequested()) {
        const std::string_view datagram = Socket->Receive(ReceiveTimeoutMs);
        // A Wake sent to end the wait also shows up here as a time-out, so the loop comes back to
        // StopRequested.
        if (Socket->LastError() != 0)
            continue; // time-outs and errors: keep listening
        // The view points into the socket's own buffer and is only valid until the next Receive,
        // so Feed must be done with it before the loop repeats.
        Input->Feed(datagram, true);
    }
}

void TUDPRecvThread::WakeUp() {
    if (Socket)
        Socket->Wake();
}

TUDPRecv::~TUDPRecv() {
    Disconnect();
}

void TUDPRecv::Connect() {
    if (IsConnected())
        return;
    // After a failed Connect the thread and socket stay and are reused on the next attempt; Bind
    // closes any earlier handle first.
    if (!Thread) {
        Thread = std::make_unique<TUDPRecvThread>(*this);
        Thread->Socket = std::make_unique<TUdpSocket>(SocketsOf(FContext));
    }
    // A fresh input per connection: nothing half-read survives a reconnect, the names do.
    Thread->Input = MakeInput(TPortInput::TFraming::Record);
    TResolvedEndpoint endpoint;
    std::string reason = ResolveEndpoint(FContext, IP, Port, endpoint);
    bool ok = reason.empty();
    if (ok) {
        ok = Thread->Socket->Bind(endpoint.Addresses, endpoint.Number);
        reason = Thread->Socket->LastErrorText();
    }
    ConnectError =
        ok ? std::string() : UiText(SG_TEXT("Signalo", "UDP-Empfangsport %1/%2: %3"), {IP, Port, reason});
    // The count starts again with every connect.
    FDroppedBefore = 0;
    Connected.store(ok, std::memory_order_release);
}

bool TUDPRecv::StartReceiving() {
    if (!Thread || !IsConnected())
        return true;
    return startReceiveThread(*Thread, UiText(SG_TEXT("Signalo", "UDP-Empfangsport %1/%2"), {IP, Port}));
}

void TUDPRecv::Disconnect() {
    if (!Thread)
        return;
    // The thread must have stopped before the socket it reads from is closed.
    Thread->StopAndJoin();
    if (IsConnected())
        Thread->Socket->Close();
    // Kept, so that what the last connection lost stays known until the next connect.
    FDroppedBefore = Thread->Socket->DroppedBySystem();
    Connected.store(false, std::memory_order_release);
    Thread.reset();
}

// While a thread exists, the live socket counts from its last bind; after Disconnect the saved
// count is shown.
uint64_t TUDPRecv::DroppedBySystem() const {
    if (Thread && Thread->Socket)
        return Thread->Socket->DroppedBySystem();
    return FDroppedBefore;
}

std::string TUDPRecv::Title() const {
    return "UDP " + EndpointText(IP, Port);
}

std::string TUDPRecv::DropReport() const {
    const uint64_t dropped = DroppedBySystem();
    if (dropped == 0)
        return {};
    return UiText(SG_TEXT("Signalo", "%1/%2: %3 Datagramme vom System verworfen"),
                  {IP, Port, groupedCount(dropped)});
}

int TUDPRecv::ReceiveBufferSize() const {
    if (!Thread || !Thread->Socket)
        return 0;
    return Thread->Socket->ReceiveBufferSize();
}

std::string TUDPSend::Title() const {
    return UiText(SG_TEXT("Signalo", "UDP-Senden %1"), {EndpointText(IP, Port)});
}

TUDPSend::~TUDPSend() {
    Disconnect();
}

void TUDPSend::Connect() {
    if (IsConnected())
        return;
    Socket = std::make_unique<TUdpSocket>(SocketsOf(FContext));
    TResolvedEndpoint endpoint;
    std::string reason = ResolveEndpoint(FContext, IP, Port, endpoint);
    if (reason.empty()) {
        if (Socket->SetRemote(endpoint.Addresses, endpoint.Number)) {
            ConnectError.clear();
            Connected.store(true, std::memory_order_release);
            return;
        }
        reason = Socket->LastErrorText();
    }
    ConnectError = UiText(SG_TEXT("Signalo", "UDP-Sendeport %1/%2: %3"), {IP, Port, reason});
    Connected.store(false, std::memory_order_release);
    // Without a socket, Send does nothing until a later Connect succeeds.
    Socket.reset();
}

void TUDPSend::Disconnect() {
    if (!Socket)
        return;
    if (IsConnected())
        Socket->Close();
    Connected.store(false, std::memory_order_release);
    Socket.reset();
}

void TUDPSend::Send(std::string_view text) {
    if (Socket)
        Socket->Send(text);
}
