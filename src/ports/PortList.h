#pragma once

#include "core/Connection.h"
#include "ports/NameLookup.h"
#include "ports/Port.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TComPort;
class TMqttPort;
class TTcpClientPort;
class TTcpServerPort;
class TUDPRecv;
class TUDPSend;

// All configured ports in creation order, which is also the order of connecting, of the boxes
// on the interface sheet and of the sections in project files. Connected all or none.
class TPortList final : public TPortControl {
public:
    // Makes the port's box on the interface sheet; set by the main window.
    using TBoxFactory = std::function<std::unique_ptr<TPortBoxLink>(TSGPort&)>;

    explicit TPortList(const TPortContext& context);
    ~TPortList() override;
    TPortList(const TPortList&) = delete;
    TPortList& operator=(const TPortList&) = delete;

    // Factories: a port of the kind with its defaults, appended, with its box.
    TComPort* AddComPort();
    TUDPRecv* AddUDPRecv();
    TUDPSend* AddUDPSend();
    TTcpClientPort* AddTcpClient();
    TTcpServerPort* AddTcpServer();
    TMqttPort* AddMqtt();

    // Disconnects the port (its receive thread has ended before it goes) and frees it.
    void Remove(TSGPort* port);
    // Frees every port, the last first.
    void RemoveAll();

    // Looks up the host names of the UDP ports on worker threads and connects the ports in
    // order as far as that goes without waiting: a serial line opens on its port's thread.
    void PrepareConnect() override;
    void PrepareReconnect() override;
    // Connects further ports whose names or lines are ready; true once none is left to wait for
    // (all connected, or one failed and the ports after it are not tried).
    bool ConnectPrepared() override;
    // Closes what the prepared connect opened so far.
    void CancelConnect() override;
    // Finishes the prepared connect, or does a whole one, waiting for names (at most the
    // lookup's time limit) and lines as it goes.
    bool ConnectAll() override;
    // ConnectAll after a port was lost: a serial device may come back under another name.
    bool ReconnectAll() override;
    std::string LostReason() const override;
    std::string ConnectError() const override { return FConnectError; }
    std::vector<std::string> DropReports() const override;
    void DisconnectAll() override;
    // Starts the receive threads in list order; false at the first the system refuses, with
    // ConnectError saying which (the caller disconnects all).
    bool StartAll() override;
    bool AnyLost() override;
    void SendAll(std::string_view command) override;
    // Makes the port at 1-based position `index` the terminal source and clears the others;
    // 0 clears all. The choice holds for the ports the list has later too: after every change of
    // the list the port at that position is the source.
    void SetTerminalSource(int32_t index);

    int32_t Count() const { return static_cast<int32_t>(FPorts.size()); }
    TSGPort* operator[](int32_t index) const { return FPorts[static_cast<size_t>(index)].get(); }
    int32_t IndexOf(const TSGPort* port) const;

    void SetBoxFactory(TBoxFactory factory) { FBoxFactory = std::move(factory); }
    // The socket calls of the ports made afterwards (none: the system's); tests give a fake.
    void SetSockets(TSocketApi* sockets) { FContext.Sockets = sockets; }
    // The project-file section of each kind, given to every port made afterwards.
    void SetFileSet(int32_t kind, const TFLSet* set);

    // Where the ports' host names are looked up (tests give it a resolver that does not answer).
    TNameLookup& Names() { return FNames; }

private:
    template <class Port>
    Port* add();
    void prepare(bool again);
    // Connects the ports from FNext on, in order, until one fails; without `mayWait` it stops
    // at the first port whose names or line are not ready yet.
    void advance(bool mayWait);
    bool connectAll(bool again);
    void applyTerminalSource();

    TNameLookup FNames;
    TPortContext FContext;
    // A connect is under way: the ports before FNext are connected, FFailed when one failed.
    bool FPrepared = false;
    bool FAgain = false;
    bool FFailed = false;
    size_t FNext = 0;
    std::string FConnectError;
    std::vector<std::unique_ptr<TSGPort>> FPorts;
    int32_t FTerminalSource = 0;
    TBoxFactory FBoxFactory;
    std::array<const TFLSet*, kPortMqtt + 1> FFileSets{};
};
