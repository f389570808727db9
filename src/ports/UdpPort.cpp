#include "ports/UdpPort.h"

#include "core/Term.h"
#include "core/Terminal.h"
#include "core/UiText.h"
#include "ports/NameLookup.h"
#include "ports/SocketApi.h"

#include <algorithm>

namespace {

TSocketApi& socketsOf(const TPortContext& context) {
    return context.Sockets ? *context.Sockets : TSocketApi::System();
}

// The port's address and port number, or why the texts give none. The host names were looked
// up before the connect; a port outside a port list looks its name up itself.
bool findAddress(const TPortContext& context, const std::string& ipText, const std::string& portText,
                 TLookupResult& host, uint16_t& port, std::string& reason) {
    if (!ParsePortText(portText, port, reason))
        return false;
    if (context.Names) {
        host = context.Names->Find(ipText);
    } else {
        TNameLookup lookup;
        lookup.Begin({ipText});
        lookup.Wait();
        host = lookup.Find(ipText);
    }
    reason = host.Error;
    return reason.empty();
}

// A count with the German thousands separator: 11582 as 11.582.
std::string groupedCount(uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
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
        if (Socket->LastError() != 0)
            continue; // time-outs and errors: keep listening
        Input->Feed(datagram, true);
    }
}

void TUDPRecvThread::WakeUp() {
    if (Socket)
        Socket->Wake();
}

TUDPRecv::~TUDPRecv() { Disconnect(); }

void TUDPRecv::Connect() {
    if (IsConnected())
        return;
    if (!Thread) {
        Thread = std::make_unique<TUDPRecvThread>(*this);
        Thread->Socket = std::make_unique<TUdpSocket>(socketsOf(FContext));
    }
    // A fresh input per connection: nothing half-read survives a reconnect, the names do.
    Thread->Input = MakeInput(TPortInput::TFraming::Record);
    TLookupResult host;
    uint16_t port = 0;
    std::string reason;
    bool ok = findAddress(FContext, IP, Port, host, port, reason);
    if (ok) {
        ok = Thread->Socket->Bind(host.Addresses, port);
        reason = Thread->Socket->LastErrorText();
    }
    ConnectError = ok ? std::string() : "UDP-Empfangsport " + IP + "/" + Port + ": " + reason;
    // The count starts again with every connect.
    FDroppedBefore = 0;
    Connected.store(ok, std::memory_order_release);
}

bool TUDPRecv::StartReceiving() {
    if (!Thread || !IsConnected())
        return true;
    return startReceiveThread(*Thread, "UDP-Empfangsport " + IP + "/" + Port);
}

void TUDPRecv::Disconnect() {
    if (!Thread)
        return;
    Thread->StopAndJoin();
    if (IsConnected())
        Thread->Socket->Close();
    // Kept, so that what the last connection lost stays known until the next connect.
    FDroppedBefore = Thread->Socket->DroppedBySystem();
    Connected.store(false, std::memory_order_release);
    Thread.reset();
}

uint64_t TUDPRecv::DroppedBySystem() const {
    if (Thread && Thread->Socket)
        return Thread->Socket->DroppedBySystem();
    return FDroppedBefore;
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

TUDPSend::~TUDPSend() { Disconnect(); }

void TUDPSend::Connect() {
    if (IsConnected())
        return;
    Socket = std::make_unique<TUdpSocket>(socketsOf(FContext));
    TLookupResult host;
    uint16_t port = 0;
    std::string reason;
    if (findAddress(FContext, IP, Port, host, port, reason)) {
        if (Socket->SetRemote(host.Addresses, port)) {
            ConnectError.clear();
            Connected.store(true, std::memory_order_release);
            return;
        }
        reason = Socket->LastErrorText();
    }
    ConnectError = "UDP-Sendeport " + IP + "/" + Port + ": " + reason;
    Connected.store(false, std::memory_order_release);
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
