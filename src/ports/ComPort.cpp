/*
 * Runs a serial connection on a thread of its own. TComPort builds a TComThread with a line and an
 * input, hands it an open request and waits for the result. The thread opens and configures the
 * line, optionally lets it settle, then waits for the go to receive before reading bytes one at a
 * time into the input. Texts from other threads go into a bounded queue under FSendLock and are
 * written by the reading thread between reads. FOpenLock and FOpenChanged carry the request, the
 * result and the go between the threads, and WakeUp ends every one of those waits when a stop is
 * asked for.
 */
#include "ports/ComPort.h"

#include "core/Connection.h"
#include "core/SystemError.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/Trace.h"
#include "core/UiText.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

// Why the line failed, in German: what the line itself refuses, else the system's reason.
std::string lineErrorText(int code) {
    // The line's own codes are checked first, then ENOTTY; any other code gets the system's text
    // for it.
    switch (code) {
    case TSerialLine::kUnsupported:
        return UiText(SG_TEXT("Signalo", "1,5 Stoppbit werden nicht unterstützt"));
    case TSerialLine::kInvalid:
        return UiText(
            SG_TEXT("Signalo", "Baudrate, Datenbit, Parität oder Stoppbit werden nicht unterstützt"));
    case ENOTTY:
        return UiText(SG_TEXT("Signalo", "Das Gerät ist keine serielle Schnittstelle"));
    default:
        return SystemErrorText(code);
    }
}

std::string serialFailure(const std::string& name, int code) {
    return UiText(SG_TEXT("Signalo", "Serielle Schnittstelle %1: %2"), {name, lineErrorText(code)});
}

// A read that fails because the device went names the line as lost.
std::string readFailure(const std::string& name, int code) {
    // Only kLineGone is worded as a lost connection; every other code gets the plain serial
    // failure text.
    if (code == TSerialLine::kLineGone)
        return UiText(SG_TEXT("Signalo", "Verbindung zu %1 verloren: %2"), {name, SystemErrorText(code)});
    return serialFailure(name, code);
}

} // namespace

bool TComThread::Write(std::string_view text) {
    // Once a stop is asked for, or before a line exists, nothing is queued, since no thread would
    // send it.
    if (StopRequested() || !Serial)
        return false;
    {
        std::unique_lock lock(FSendLock);
        // Either limit refuses the text: the count of queued texts, or the byte total with this
        // text added. With a byte limit of 1000 and 900 bytes queued, a 200-byte text is dropped
        // even if the count would allow it.
        if (FSendQueue.size() >= kSendQueueTexts || FQueuedBytes + text.size() > kSendQueueBytes) {
            // The lock is released before counting and tracing, so the trace does not hold up
            // other senders or the reading thread.
            lock.unlock();
            FDropped.fetch_add(1, std::memory_order_acq_rel);
            Trace("Serial port " + Name + ": send queue full, dropped 1 text of " +
                  std::to_string(text.size()) + " bytes");
            return false;
        }
        FSendQueue.emplace_back(text);
        FQueuedBytes += text.size();
        // The flag is set under the lock together with the push, so a reader that sees the flag
        // also finds the text in the queue.
        FSendPending.store(true, std::memory_order_release);
    }
    // Ends the thread's waiting read, so the text goes out now.
    Serial->Wake();
    return true;
}

std::size_t TComThread::Pending() const {
    std::lock_guard lock(FSendLock);
    // A text already taken off the queue but still being written still counts, so Pending reaches
    // 0 only after the last write has returned.
    return FSendQueue.size() + (FWriting ? 1 : 0);
}

void TComThread::DiscardQueued() {
    std::lock_guard lock(FSendLock);
    FSendQueue.clear();
    FQueuedBytes = 0;
    FSendPending.store(false, std::memory_order_release);
}

// Runs on the reading thread. Each text is taken under the lock, but the write itself runs without
// it, so a slow line does not block callers of Write.
void TComThread::writeQueued() {
    for (;;) {
        std::string text;
        {
            std::lock_guard lock(FSendLock);
            if (FSendQueue.empty()) {
                // The flag is cleared only under the lock while the queue is seen empty, so a text
                // pushed in the meantime keeps it set.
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
        // During a stop the texts still queued are left for DiscardQueued and are not counted as
        // dropped.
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
    // The failed text was already taken off the queue, so it counts as one. A failed 40-byte text
    // with 2 texts of 100 bytes still queued gives 3 texts and 140 bytes.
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

bool TComThread::readByte(char& ch) {
    while (!StopRequested()) {
        // Queued texts go out before the next read; Write also wakes a waiting read, so a text
        // need not wait out the read time-out.
        if (FSendPending.load(std::memory_order_acquire)) {
            writeQueued();
            continue;
        }
        const std::optional<uint8_t> byte = Serial->ReadByte(kReadTimeoutMs);
        if (byte) {
            ch = static_cast<char>(*byte);
            return true;
        }
        const int error = Serial->LastError();
        // A time-out only loops, so the stop request and the send flag are checked again.
        if (error == TSerialLine::kTimeout)
            continue;
        if (error == TSerialLine::kLineGone && Port.Terminal() && Port.Terminal()->QuietLoss()) {
            // The program waits for the device to come back, or the port's box shows the loss:
            // no message box, the connection pass closes the line within one pass.
            std::this_thread::sleep_for(std::chrono::milliseconds(kMessageCheckMs));
            continue;
        }
        // Blocks until the box is closed or a stop is asked for; the loop then tries to read
        // again.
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
    // Shared, so the close callback can still reach the waiter after this method has returned on a
    // stop.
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
    // Waits in short slices, because a stop request does not notify this condition; StopRequested
    // is checked after each slice.
    while (!waiter->IsClosed && !StopRequested())
        waiter->Closed.wait_for(lock, std::chrono::milliseconds(kMessageCheckMs));
}

void TComThread::WakeUp() {
    if (Serial)
        Serial->Abort();
    // Ends the settle time and the wait for the go to read; the lock makes sure a waiter that
    // has just looked at the stop request is already waiting.
    { std::lock_guard lock(FOpenLock); }
    FOpenChanged.notify_all();
}

void TComThread::BeginOpen(TSerialOpenRequest request) {
    {
        std::lock_guard lock(FOpenLock);
        FRequest = std::move(request);
        FResult = {};
        FMayReceive = false;
        FOpenDone.store(false, std::memory_order_release);
    }
    // If the thread cannot start, the result is built here and finished, so WaitOpened still
    // returns; its Error is EAGAIN.
    if (Start())
        return;
    TSerialOpenResult refused;
    refused.Error = EAGAIN;
    refused.DeviceName = FRequest.PortName;
    refused.ThreadRefused = StartError();
    finishOpen(std::move(refused));
}

TSerialOpenResult TComThread::WaitOpened() {
    std::unique_lock lock(FOpenLock);
    FOpenChanged.wait(lock, [this] { return FOpenDone.load(std::memory_order_acquire); });
    return FResult;
}

void TComThread::BeginReceiving() {
    {
        std::lock_guard lock(FOpenLock);
        FMayReceive = true;
    }
    FOpenChanged.notify_all();
}

void TComThread::finishOpen(TSerialOpenResult result) {
    {
        std::lock_guard lock(FOpenLock);
        FResult = std::move(result);
        FOpenDone.store(true, std::memory_order_release);
    }
    FOpenChanged.notify_all();
}

bool TComThread::openLine() {
    TSerialOpenRequest request;
    {
        std::lock_guard lock(FOpenLock);
        request = FRequest;
    }
    TSerialOpenResult result;
    result.DeviceName = request.PortName;
    // A device that came back under another name is found by the lost line's USB identity; the
    // configured name wins while it is there.
    std::error_code ignored;
    // Only a reconnect that has both a lost identity and a device list, and whose configured path
    // no longer exists, looks for the device under another name.
    if (request.Again && request.LostIdentity && request.Devices &&
        !std::filesystem::exists(request.PortName, ignored)) {
        const std::optional<std::string> other =
            ChooseReconnectDevice(request.LostIdentity, request.Devices->List());
        if (other)
            result.DeviceName = *other;
    }
    Name = result.DeviceName;
    TSerialLine& line = *Serial;
    // Configure runs only when Open succeeded.
    const bool ok = line.Open(result.DeviceName) &&
                    line.Configure(request.BaudRate, request.DataBits, request.Parity, request.StopBits);
    // The settle time ends early when a stop is asked for, through the notify in WakeUp.
    if (ok && request.SettleTimeMs > 0) {
        std::unique_lock lock(FOpenLock);
        FOpenChanged.wait_for(lock, std::chrono::milliseconds(request.SettleTimeMs),
                              [this] { return StopRequested(); });
    }
    // A stop during opening or settling is reported as ECANCELED instead of the line's own error.
    result.Error = StopRequested() ? ECANCELED : line.LastError();
    if (ok && result.Error == 0 && request.Devices)
        result.Identity = request.Devices->IdentityOf(result.DeviceName);
    const bool opened = ok && result.Error == 0;
    finishOpen(std::move(result));
    return opened;
}

bool TComThread::waitForReceiving() {
    std::unique_lock lock(FOpenLock);
    FOpenChanged.wait(lock, [this] { return FMayReceive || StopRequested(); });
    return !StopRequested();
}

void TComThread::Execute() {
    // The thread ends without reading when opening fails or a stop comes before the go to receive.
    if (!openLine() || !waitForReceiving())
        return;
    FReceiving.store(true, std::memory_order_release);
    receive();
}

void TComThread::receive() {
    char ch = 0;
    // Each byte is fed on its own; the loop ends only when readByte returns false on a stop.
    while (readByte(ch))
        Input->Feed(std::string_view(&ch, 1), false);
}

std::string TComPort::Title() const {
    return UiText(SG_TEXT("Signalo", "Seriell %1"), {PortName});
}

TComPort::~TComPort() { Disconnect(); }

void TComPort::BeginConnect(bool again) {
    // Does nothing while connected, or while a begun connect has not been finished.
    if (IsConnected() || FPending)
        return;
    // What a failed connect left behind goes before the new try.
    Thread.reset();
    Thread = std::make_unique<TComThread>(*this);
    Thread->Serial = std::make_unique<TSerialLine>();
    Thread->Input = MakeInput(TPortInput::TFraming::Stream);
    TSerialOpenRequest request;
    request.PortName = PortName;
    request.Again = again;
    // Only a reconnect carries the identity of the lost device, so that it can be found under
    // another name.
    if (again)
        request.LostIdentity = FIdentity;
    request.BaudRate = BaudRate;
    request.DataBits = DataBits;
    request.Parity = Parity;
    request.StopBits = StopBits;
    request.SettleTimeMs = SettleTimeMs;
    request.Devices = Devices;
    Thread->BeginOpen(std::move(request));
    // Stays set until finishConnect; ConnectReady tells when the result is in, so that
    // finishConnect will not block.
    FPending = true;
}

bool TComPort::ConnectReady() const {
    // True when there is no pending connect, no thread, or the thread has finished its open
    // attempt.
    return !FPending || !Thread || Thread->OpenDone();
}

void TComPort::Connect() {
    if (IsConnected())
        return;
    BeginConnect(false);
    finishConnect();
}

void TComPort::Reconnect() {
    if (IsConnected())
        return;
    BeginConnect(true);
    finishConnect();
}

void TComPort::finishConnect() {
    // WaitOpened blocks until the thread has finished its open attempt.
    FPending = false;
    const TSerialOpenResult result = Thread->WaitOpened();
    const bool connected = result.Error == 0;
    // A refused thread is reported first; its Error (EAGAIN) is not shown as a line failure.
    if (!result.ThreadRefused.empty())
        ConnectError = UiText(SG_TEXT("Signalo", "Empfangsthread konnte nicht gestartet werden: %1"),
                              {UiText(SG_TEXT("Signalo", "Serielle Schnittstelle %1: %2"),
                                      {result.DeviceName, result.ThreadRefused})});
    else
        ConnectError = connected ? std::string() : serialFailure(result.DeviceName, result.Error);
    if (connected) {
        FDeviceName = result.DeviceName;
        FIdentity = result.Identity;
        // A trace is written only when the device was found again under a name other than the
        // configured one.
        if (FIdentity && FDeviceName != PortName)
            Trace("Serial port " + PortName + " found again as " + FDeviceName);
    }
    Connected.store(connected, std::memory_order_release);
}

bool TComPort::StartReceiving() {
    if (Thread && IsConnected())
        Thread->BeginReceiving();
    return true;
}

void TComPort::Disconnect() {
    FPending = false;
    if (!Thread)
        return;
    // The thread is joined before the queue is emptied, so no write is under way and no new text
    // can be queued, because Write refuses after a stop.
    Thread->StopAndJoin();
    Thread->DiscardQueued();
    if (IsConnected())
        Thread->Serial->Close();
    Connected.store(false, std::memory_order_release);
    Thread.reset();
}

bool TComPort::IsLost() const {
    // A port counts as lost only while its terminal is connected and the line's last error is
    // kLineGone.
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
    // Only the first character is kept; an empty value leaves Parity as it was.
    if (!value.empty())
        Parity = value[0];
}
