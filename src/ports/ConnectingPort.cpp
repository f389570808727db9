/*
 * Drives a network port's connect from the window thread in steps: BeginConnect makes and starts
 * the kind's thread, Connect takes its result, and StartReceiving lets it read. FPending marks a
 * begun connect whose result has not been taken.
 */
#include "ports/ConnectingPort.h"

#include "core/Terminal.h"

TConnectingPort::~TConnectingPort() {
    // The thread delivers into this object: it ends before the object goes.
    FThread.reset();
}

void TConnectingPort::BeginConnect(bool /*again*/) {
    if (IsConnected() || FPending)
        return;
    FThread.reset();
    FPending = true;
    FBeginError.clear();
    FThread = makeThread(FBeginError);
    // Without a thread FPending stays set and ConnectReady answers true, so Connect reports
    // FBeginError at once instead of waiting.
    if (!FThread) {
        FBeginError = name() + ": " + FBeginError;
        return;
    }
    FThread->View = FContext.View;
    FThread->QuietLoss = [terminal = FContext.Terminal] { return terminal && terminal->QuietLoss(); };
    FThread->BeginOpen(name());
}

bool TConnectingPort::ConnectReady() const {
    return !FPending || !FThread || FThread->OpenDone();
}

void TConnectingPort::Connect() {
    if (IsConnected())
        return;
    // A no-op while a connect is pending, so Connect adopts the one BeginConnect began rather than
    // starting a second.
    BeginConnect(false);
    FPending = false;
    ConnectError = FThread ? FThread->WaitOpened() : FBeginError;
    if (!ConnectError.empty())
        FThread.reset();
    Connected.store(ConnectError.empty(), std::memory_order_release);
}

bool TConnectingPort::StartReceiving() {
    if (FThread && IsConnected())
        FThread->BeginReceiving();
    return true;
}

void TConnectingPort::Disconnect() {
    FPending = false;
    FThread.reset();
    Connected.store(false, std::memory_order_release);
}

bool TConnectingPort::IsLost() const {
    return IsConnected() && FThread && FThread->Lost();
}

std::string TConnectingPort::LostReason() const {
    return IsLost() ? FThread->LostReason() : std::string();
}

void TConnectingPort::Send(std::string_view text) {
    if (IsConnected() && FThread)
        FThread->Write(text);
}
