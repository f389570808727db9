/*
 * Hands the opening and the go to read between the window thread and the port's thread under one
 * lock and condition. BeginOpen resets the state and starts the thread, and Execute opens and
 * publishes the result for WaitOpened. BeginReceiving then releases the wait in waitForReceiving.
 */
#include "ports/ConnectingThread.h"

#include "core/Connection.h"
#include "core/Trace.h"
#include "core/UiText.h"

bool TConnectingThread::BeginOpen(const std::string& portName) {
    {
        // The state is reset before Start, so OpenDone reads false from here until the new thread
        // has its result.
        std::lock_guard lock(FLock);
        FOpenError.clear();
        FLostReason.clear();
        FMayReceive = false;
        FOpenDone.store(false, std::memory_order_release);
        FLost.store(false, std::memory_order_release);
    }
    if (Start())
        return true;
    // Publishing the refusal as the open result keeps WaitOpened from waiting for a thread that
    // never ran.
    finishOpen(UiText(SG_TEXT("Signalo", "Empfangsthread konnte nicht gestartet werden: %1"),
                      {portName + ": " + StartError()}));
    return false;
}

std::string TConnectingThread::WaitOpened() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FOpenDone.load(std::memory_order_acquire); });
    return FOpenError;
}

void TConnectingThread::BeginReceiving() {
    {
        std::lock_guard lock(FLock);
        FMayReceive = true;
    }
    FChanged.notify_all();
}

std::string TConnectingThread::LostReason() const {
    std::lock_guard lock(FLock);
    return FLostReason;
}

void TConnectingThread::Execute() {
    std::string reason = Open();
    const bool opened = reason.empty();
    finishOpen(std::move(reason));
    if (opened && waitForReceiving())
        Receive();
}

void TConnectingThread::WakeUp() {
    // The lock makes sure a waiter that has just looked at the stop request is already waiting.
    { std::lock_guard lock(FLock); }
    FChanged.notify_all();
}

void TConnectingThread::Lose(const std::string& reason) {
    {
        std::lock_guard lock(FLock);
        // The reason is stored before the flag is set, so whoever sees Lost also finds the reason.
        FLostReason = reason;
    }
    FLost.store(true, std::memory_order_release);
    Trace(reason);
    // Waiting for the device is the connection pass's job; it closes the port within one pass.
    if (View && !(QuietLoss && QuietLoss()))
        View->ShowMessage(reason, {});
}

void TConnectingThread::finishOpen(std::string reason) {
    {
        std::lock_guard lock(FLock);
        FOpenError = std::move(reason);
        FOpenDone.store(true, std::memory_order_release);
    }
    FChanged.notify_all();
}

bool TConnectingThread::waitForReceiving() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FMayReceive || StopRequested(); });
    // A stop request wins even when the go to read came as well.
    return !StopRequested();
}
