#include "ports/ComPort.h"

#include "core/Connection.h"
#include "core/SystemError.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/Trace.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kFrameSize = TTerminal::kMaxCommandLength;

char blankControl(uint8_t byte) { return byte < 32 ? ' ' : static_cast<char>(byte); }

// Why the line failed, in German: what the line itself refuses, else the system's reason.
std::string lineErrorText(int code) {
    switch (code) {
    case TSerialLine::kUnsupported:
        return "1,5 Stoppbit werden nicht unterstützt";
    case TSerialLine::kInvalid:
        return "Baudrate, Datenbit, Parität oder Stoppbit werden nicht unterstützt";
    case ENOTTY:
        return "Das Gerät ist keine serielle Schnittstelle";
    default:
        return SystemErrorText(code);
    }
}

std::string serialFailure(const std::string& name, int code) {
    return "Serielle Schnittstelle " + name + ": " + lineErrorText(code);
}

// A read that fails because the device went names the line as lost.
std::string readFailure(const std::string& name, int code) {
    if (code == TSerialLine::kLineGone)
        return "Verbindung zu " + name + " verloren: " + SystemErrorText(code);
    return serialFailure(name, code);
}

} // namespace

bool TComThread::Write(std::string_view text) {
    if (StopRequested() || !Serial)
        return false;
    {
        std::unique_lock lock(FSendLock);
        if (FSendQueue.size() >= kSendQueueTexts || FQueuedBytes + text.size() > kSendQueueBytes) {
            lock.unlock();
            FDropped.fetch_add(1, std::memory_order_acq_rel);
            Trace("Serial port " + Name + ": send queue full, dropped 1 text of " +
                  std::to_string(text.size()) + " bytes");
            return false;
        }
        FSendQueue.emplace_back(text);
        FQueuedBytes += text.size();
        FSendPending.store(true, std::memory_order_release);
    }
    // Ends the thread's waiting read, so the text goes out now.
    Serial->Wake();
    return true;
}

std::size_t TComThread::Pending() const {
    std::lock_guard lock(FSendLock);
    return FSendQueue.size() + (FWriting ? 1 : 0);
}

void TComThread::DiscardQueued() {
    std::lock_guard lock(FSendLock);
    FSendQueue.clear();
    FQueuedBytes = 0;
    FSendPending.store(false, std::memory_order_release);
}

void TComThread::writeQueued() {
    for (;;) {
        std::string text;
        {
            std::lock_guard lock(FSendLock);
            if (FSendQueue.empty()) {
                FSendPending.store(false, std::memory_order_release);
                return;
            }
            text = std::move(FSendQueue.front());
            FSendQueue.pop_front();
            FQueuedBytes -= text.size();
            FWriting = true;
        }
        const bool written = Serial->Write(text);
        {
            std::lock_guard lock(FSendLock);
            FWriting = false;
        }
        if (written)
            continue;
        if (StopRequested())
            return;
        // A line that does not take one text will not take the ones behind it either; they go
        // too, so the thread returns to reading at once.
        const int error = Serial->LastError();
        const std::string reason = error == TSerialLine::kTimeout
                                       ? "the line did not take a text of " + std::to_string(text.size()) +
                                             " bytes within its time limit"
                                       : "writing failed (" + std::to_string(error) + ")";
        dropQueued(reason, text.size());
        return;
    }
}

void TComThread::dropQueued(const std::string& reason, std::size_t failedBytes) {
    std::size_t texts = 1;
    std::size_t bytes = failedBytes;
    {
        std::lock_guard lock(FSendLock);
        texts += FSendQueue.size();
        bytes += FQueuedBytes;
        FSendQueue.clear();
        FQueuedBytes = 0;
        FSendPending.store(false, std::memory_order_release);
    }
    FDropped.fetch_add(texts, std::memory_order_acq_rel);
    Trace("Serial port " + Name + ": " + reason + ", dropped " + std::to_string(texts) + " text(s) of " +
          std::to_string(bytes) + " bytes");
}

bool TComThread::readChar(char& ch) {
    while (!StopRequested()) {
        if (FSendPending.load(std::memory_order_acquire)) {
            writeQueued();
            continue;
        }
        const std::optional<uint8_t> byte = Serial->ReadByte(kReadTimeoutMs);
        if (byte) {
            ch = blankControl(*byte);
            if (Port.TerminalSource() && Port.Term())
                Port.Term()->AddChar(ch);
            return true;
        }
        const int error = Serial->LastError();
        if (error == TSerialLine::kTimeout)
            continue;
        if (error == TSerialLine::kLineGone && Port.Terminal() && Port.Terminal()->AutoReconnect()) {
            // The program waits for the device to come back: no box, the connection pass
            // closes the line within one pass.
            std::this_thread::sleep_for(std::chrono::milliseconds(kMessageCheckMs));
            continue;
        }
        reportError(error);
    }
    return false;
}

// Shows the line's name and why it failed, and waits until the user closed the box or the
// thread is asked to stop, whichever comes first, so that a disconnect never waits for the user.
void TComThread::reportError(int code) {
    struct Waiter {
        std::mutex Lock;
        std::condition_variable Closed;
        bool IsClosed = false;
    };
    auto waiter = std::make_shared<Waiter>();
    TConnectionView* view = Port.View();
    if (!view) {
        // Nobody to tell: pause like a read time-out so that a failing line does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(kMessageCheckMs));
        return;
    }
    view->ShowMessage(readFailure(Name, code), [waiter] {
        std::lock_guard lock(waiter->Lock);
        waiter->IsClosed = true;
        waiter->Closed.notify_all();
    });
    std::unique_lock lock(waiter->Lock);
    while (!waiter->IsClosed && !StopRequested())
        waiter->Closed.wait_for(lock, std::chrono::milliseconds(kMessageCheckMs));
}

void TComThread::WakeUp() {
    if (Serial)
        Serial->Abort();
}

void TComThread::Execute() {
    char frame[kFrameSize];
    char ch = 0;
    while (readChar(ch)) {
        if (ch != '#')
            continue;
        size_t length = 0;
        frame[length++] = '#';
        while (ch != ';' && length < kFrameSize) {
            if (!readChar(ch))
                return;
            frame[length++] = ch;
        }
        if (frame[length - 1] != ';')
            continue; // 255 characters without ";": dropped
        const std::string_view command(frame, length);
        bool processed = false;
        TTerminal* terminal = Port.Terminal();
        if (terminal) {
            TDecoderLock lock(*terminal, this);
            terminal->Decoder(command, processed);
        }
        if (Port.TerminalSource() && Port.Term())
            Port.Term()->AddQuotedCommand(command, processed);
    }
}

TComPort::~TComPort() { Disconnect(); }

void TComPort::Connect() {
    if (IsConnected())
        return;
    open(PortName);
}

void TComPort::Reconnect() {
    if (IsConnected())
        return;
    std::error_code ignored;
    if (!FIdentity || std::filesystem::exists(PortName, ignored)) {
        open(PortName);
        return;
    }
    const std::optional<std::string> other = ChooseReconnectDevice(FIdentity, Devices->List());
    open(other ? *other : PortName);
}

void TComPort::open(const std::string& deviceName) {
    if (!Thread) {
        Thread = std::make_unique<TComThread>(*this);
        Thread->Serial = std::make_unique<TSerialLine>();
    }
    Thread->Name = deviceName;
    TSerialLine& line = *Thread->Serial;
    const bool ok = line.Open(deviceName) && line.Configure(BaudRate, DataBits, Parity, StopBits);
    if (ok && SettleTimeMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(SettleTimeMs));
    const int error = line.LastError();
    const bool connected = ok && error == 0;
    ConnectError = connected ? std::string() : serialFailure(deviceName, error);
    if (connected) {
        FDeviceName = deviceName;
        FIdentity = Devices ? Devices->IdentityOf(deviceName) : std::nullopt;
        if (FIdentity && deviceName != PortName)
            Trace("Serial port " + PortName + " found again as " + deviceName);
    }
    Connected.store(connected, std::memory_order_release);
}

bool TComPort::StartReceiving() {
    if (!Thread || !IsConnected())
        return true;
    return startReceiveThread(*Thread, "Serielle Schnittstelle " + Thread->Name);
}

void TComPort::Disconnect() {
    if (!Thread)
        return;
    Thread->StopAndJoin();
    Thread->DiscardQueued();
    if (IsConnected())
        Thread->Serial->Close();
    Connected.store(false, std::memory_order_release);
    Thread.reset();
}

bool TComPort::IsLost() const {
    if (!Thread || !Thread->Serial || !FContext.Terminal || !FContext.Terminal->IsConnected())
        return false;
    return Thread->Serial->LastError() == TSerialLine::kLineGone;
}

std::string TComPort::LostReason() const {
    if (!IsLost())
        return {};
    return readFailure(Thread->Name, TSerialLine::kLineGone);
}

void TComPort::Send(std::string_view text) {
    if (IsConnected() && Thread)
        Thread->Write(text);
}

void TComPort::SetParity(const std::string& value) {
    if (!value.empty())
        Parity = value[0];
}
