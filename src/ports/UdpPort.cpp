#include "ports/UdpPort.h"

#include "core/Term.h"
#include "core/Terminal.h"
#include "ports/NameLookup.h"
#include "ports/PortAddress.h"
#include "ports/SocketApi.h"

#include <algorithm>

namespace {

constexpr size_t kDatagramLook = TTerminal::kMaxCommandLength;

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
        handleDatagram(datagram);
    }
}

void TUDPRecvThread::WakeUp() {
    if (Socket)
        Socket->Wake();
}

void TUDPRecvThread::handleDatagram(std::string_view datagram) {
    // Only the first 255 characters count; control characters become blanks.
    char text[kDatagramLook];
    const size_t length = std::min(datagram.size(), kDatagramLook);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(datagram[i]);
        text[i] = byte < 32 ? ' ' : static_cast<char>(byte);
    }
    const std::string_view shown(text, length);
    // One command per datagram: from the first "#" to the first ";" after it.
    std::string_view command;
    if (const size_t hash = shown.find('#'); hash != std::string_view::npos) {
        if (const size_t end = shown.find(';', hash + 1); end != std::string_view::npos)
            command = shown.substr(hash, end - hash + 1);
    }
    const bool terminalSource = Port.TerminalSource() && Port.Term();
    if (terminalSource) {
        Port.Term()->AddChars(shown);
        Port.Term()->AddChar('\\'); // end mark of the datagram
    }
    bool processed = false;
    if (!command.empty() && Port.Terminal()) {
        TDecoderLock lock(*Port.Terminal(), this);
        Port.Terminal()->Decoder(command, processed);
    }
    if (terminalSource)
        Port.Term()->AddQuotedCommand(command.empty() ? shown : command, processed);
}

TUDPRecv::~TUDPRecv() { Disconnect(); }

void TUDPRecv::Connect() {
    if (IsConnected())
        return;
    if (!Thread) {
        Thread = std::make_unique<TUDPRecvThread>(*this);
        Thread->Socket = std::make_unique<TUdpSocket>(SocketsOf(FContext));
    }
    TResolvedEndpoint endpoint;
    std::string reason = ResolveEndpoint(FContext, IP, Port, endpoint);
    bool ok = reason.empty();
    if (ok) {
        ok = Thread->Socket->Bind(endpoint.Addresses, endpoint.Number);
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
    return IP + "/" + Port + ": " + groupedCount(dropped) + " Datagramme vom System verworfen";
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
