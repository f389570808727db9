#pragma once

#include "ports/ConnectingThread.h"
#include "ports/Port.h"

#include <memory>
#include <string>
#include <string_view>

// A port whose thread makes the connection (a TCP connection, a broker's session) and keeps it:
// connects without the window waiting, reports a connection that went as lost, and queues what
// is sent for its thread. What arrives goes through the port's input format. Its kinds say how
// to make the thread.
class TConnectingPort : public TReceivingPort {
public:
    using TReceivingPort::TReceivingPort;
    ~TConnectingPort() override;

    // Starts connecting on the port's thread and returns at once.
    void BeginConnect(bool again) override;
    bool ConnectReady() const override;
    // Connects (adopting a connect BeginConnect started), waiting for it if need be.
    void Connect() override;
    void Disconnect() override;
    bool StartReceiving() override;
    bool IsLost() const override;
    std::string LostReason() const override;
    // Queues the text for the port's thread.
    void Send(std::string_view text) override;

protected:
    // The thread for a new connection, not yet started, with its input; none with `error`
    // saying why the settings cannot work (a name, a port text).
    virtual std::unique_ptr<TConnectingThread> makeThread(std::string& error) = 0;
    // The port's name for the reports: "TCP-Verbindung host:port".
    virtual std::string name() const = 0;

    std::unique_ptr<TConnectingThread> FThread;

private:
    // A connect was begun and its result not taken yet (window thread only).
    bool FPending = false;
    // Why the connect could not even begin; empty when it began.
    std::string FBeginError;
};
