#include "ports/UdpPort.h"

#include "core/Term.h"
#include "core/Terminal.h"

#include <algorithm>

namespace {
constexpr size_t kDatagramLook = TTerminal::kMaxCommandLength;
}

void TUDPRecvThread::Execute() {
    while (!StopRequested()) {
        const std::string_view datagram = Socket->Receive(kReceiveTimeoutMs);
        if (Socket->LastError() != 0)
            continue; // time-outs and errors: keep listening
        handleDatagram(datagram);
    }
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
        Thread->Socket = std::make_unique<TUdpSocket>();
    }
    const bool ok = Thread->Socket->Bind(IP, Port) && Thread->Socket->LastError() == 0;
    ConnectFailure = ok ? std::string() : Thread->Socket->LastErrorText();
    Connected.store(ok, std::memory_order_release);
}

void TUDPRecv::StartReceiving() {
    if (Thread && IsConnected())
        Thread->Start();
}

void TUDPRecv::Disconnect() {
    if (!Thread)
        return;
    Thread->StopAndJoin();
    if (IsConnected())
        Thread->Socket->Close();
    Connected.store(false, std::memory_order_release);
    Thread.reset();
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
    Socket = std::make_unique<TUdpSocket>();
    if (Socket->SetRemote(IP, Port) && Socket->LastError() == 0) {
        ConnectFailure.clear();
        Connected.store(true, std::memory_order_release);
        return;
    }
    ConnectFailure = Socket->LastErrorText();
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
