#pragma once

#include "core/StoppableThread.h"
#include "ports/PortInput.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class TConnectionView;

// The thread of a network port: it opens the connection (which may take a while: a connect, a
// broker's answer), so that the window never waits for the network; then, once every port of
// the connect is open, it receives until it is asked to stop or the connection is lost.
class TConnectingThread : public TStoppableThread {
public:
    // Starts the thread; false, with OpenError saying why, when the system refuses it.
    bool BeginOpen(const std::string& portName);
    // The opening has its result (or the thread was never asked to open).
    bool OpenDone() const { return FOpenDone.load(std::memory_order_acquire); }
    // Blocks until the opening has its result; empty when the connection is open, else why not.
    std::string WaitOpened();
    // Lets an opened connection be read; the thread ends instead if it is asked to stop first.
    void BeginReceiving();
    // Queues a whole text for sending and returns at once; false when it was dropped.
    virtual bool Write(std::string_view text) = 0;

    // The connection went while receiving.
    bool Lost() const { return FLost.load(std::memory_order_acquire); }
    // "Verbindung zu host:port verloren: reason"; empty while not lost.
    std::string LostReason() const;

    // Where a lost connection is shown when the program does not wait for the device to come
    // back: nowhere when none.
    TConnectionView* View = nullptr;
    // Whether a lost connection is left to the connection pass without a box (the program waits
    // for the device, or the port's box shows the loss); asked when the connection goes.
    std::function<bool()> QuietLoss;
    // What the connection brings goes here: a fresh input per connection, made with the thread,
    // so nothing half-read survives a reconnect.
    std::unique_ptr<TPortInput> Input;

protected:
    // Opens the connection on the thread; empty when open, else the reason for the user.
    virtual std::string Open() = 0;
    // Receives until a stop request or a lost connection.
    virtual void Receive() = 0;
    void Execute() final;
    // Ends the waits of this class; a kind that waits elsewhere adds its own wake.
    void WakeUp() override;

    // The connection went: marks the port lost and, unless the program waits for the device,
    // tells the user.
    void Lose(const std::string& reason);

private:
    void finishOpen(std::string reason);
    bool waitForReceiving();

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::string FOpenError;
    std::string FLostReason;
    bool FMayReceive = false;
    std::atomic<bool> FOpenDone{true};
    std::atomic<bool> FLost{false};
};
