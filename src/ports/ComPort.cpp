#include "ports/ComPort.h"

#include "core/Connection.h"
#include "core/Term.h"
#include "core/Terminal.h"

#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kFrameSize = TTerminal::kMaxCommandLength;

char blankControl(uint8_t byte) { return byte < 32 ? ' ' : static_cast<char>(byte); }


} // namespace

void TComThread::Write(std::string_view text) {
    if (StopRequested() || !Serial)
        return;
    // Tell the reader to leave the line to us, and end its current read.
    FWriterWaiting.store(true, std::memory_order_release);
    Serial->Wake();
    std::lock_guard lock(FLineLock);
    FWriterWaiting.store(false, std::memory_order_release);
    Serial->Write(text);
}

bool TComThread::readChar(char& ch) {
    while (!StopRequested()) {
        if (FWriterWaiting.load(std::memory_order_acquire)) {
            std::this_thread::yield();
            continue;
        }
        std::optional<uint8_t> byte;
        int error = 0;
        {
            std::lock_guard lock(FLineLock);
            byte = Serial->ReadByte(kReadTimeoutMs);
            error = Serial->LastError();
        }
        if (byte) {
            ch = blankControl(*byte);
            if (Port.TerminalSource() && Port.Term())
                Port.Term()->AddChar(ch);
            return true;
        }
        if (error == TSerialLine::kTimeout)
            continue;
        reportError(error);
    }
    return false;
}

// Shows "LastError:<code>" and waits until the user closed the box or the thread is asked to
// stop, whichever comes first, so that a disconnect never waits for the user.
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
    view->ShowMessage("LastError:" + std::to_string(code), [waiter] {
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
        Serial->Wake();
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
    if (!Thread) {
        Thread = std::make_unique<TComThread>(*this);
        Thread->Serial = std::make_unique<TSerialLine>();
    }
    TSerialLine& line = *Thread->Serial;
    const bool ok = line.Open(PortName) && line.Configure(BaudRate, DataBits, Parity, StopBits);
    if (ok && SettleTimeMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(SettleTimeMs));
    const int error = line.LastError();
    ConnectFailure = ok && error == 0 ? std::string() : std::system_category().message(error);
    Connected.store(ok && error == 0, std::memory_order_release);
}

void TComPort::StartReceiving() {
    if (Thread && IsConnected())
        Thread->Start();
}

void TComPort::Disconnect() {
    if (!Thread)
        return;
    Thread->StopAndJoin();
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

void TComPort::Send(std::string_view text) {
    if (IsConnected() && Thread)
        Thread->Write(text);
}

void TComPort::SetParity(const std::string& value) {
    if (!value.empty())
        Parity = value[0];
}
