#pragma once

#include "core/Connection.h"
#include "ports/NameLookup.h"
#include "ports/Port.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TFLSet;

// All configured ports in creation order, which is also the order of connecting, of the boxes
// on the interface sheet and of the sections in project files. Each port connects, fails and is
// tried again on its own; the project may ask for all or none instead.
class TPortList final : public TPortControl, public TConfigurable {
public:
    // Makes the port's box on the interface sheet; set by the main window.
    using TBoxFactory = std::function<std::unique_ptr<TPortBoxLink>(TSGPort&)>;

    explicit TPortList(const TPortContext& context);
    ~TPortList() override;
    TPortList(const TPortList&) = delete;
    TPortList& operator=(const TPortList&) = delete;

    // Makes a port of one kind with its defaults.
    using TPortFactory = std::function<std::unique_ptr<TSGPort>(const TPortContext&)>;

    // A port of the kind with its defaults, appended, with its box.
    template <class Port> Port* Add() { return static_cast<Port*>(adopt(std::make_unique<Port>(FContext))); }
    // The same for a kind known by its code; nullptr for a kind that was not registered.
    TSGPort* Add(int32_t kindCode);
    // Tells the list how to make a port of a kind and which project-file section it has
    // (nullptr: none); the sections are given to every port of the kind made afterwards.
    void RegisterKind(int32_t kindCode, TPortFactory factory, const TFLSet* set);

    // Disconnects the port (its receive thread has ended before it goes) and frees it.
    void Remove(TSGPort* port);

    // The project's choice: all ports connected or none, a lost one ending the connection of all,
    // changes taking effect at the next connect. Off by default.
    bool AllOrNone() const override { return FAllOrNone.load(std::memory_order_acquire); }
    void SetAllOrNone(bool on) { FAllOrNone.store(on, std::memory_order_release); }
    // Accessor pair of the project file's entry.
    void GetAllOrNone(bool& value) const { value = AllOrNone(); }
    void SetAllOrNoneSetting(const bool& value) { SetAllOrNone(value); }

    // Each on its own (see TPortControl).
    void OpenAll() override;
    void OpenPort(int32_t index) override;
    void ClosePort(int32_t index) override;
    bool PortsPass() override;
    TPortsSummary Summary() const override;
    bool AnyOpening() const override;
    // Opens, switches off or reopens one port alone.
    void Open(TSGPort* port);
    void Close(TSGPort* port);
    // The port's settings changed: while the ports run each on their own and the connection is
    // on, the port is opened again with them (a port switched off on its box stays off).
    void SettingsChanged(TSGPort* port);
    // How the port stands: its own state while each runs on its own, else connected or closed.
    TPortState StateOf(const TSGPort& port) const;
    // The clock of the retries (steady milliseconds); tests set their own.
    void SetClock(std::function<int64_t()> now) { FNow = std::move(now); }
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

    // Where the ports' host names are looked up (tests give it a resolver that does not answer).
    TNameLookup& Names() { return FNames; }

private:
    // Appends the port, gives it its kind's section and its box.
    TSGPort* adopt(std::unique_ptr<TSGPort> port);
    void prepare(bool again);
    // Connects the ports from FNext on, in order, until one fails; without `mayWait` it stops
    // at the first port whose names or line are not ready yet.
    void advance(bool mayWait);
    bool connectAll(bool again);
    void applyTerminalSource();
    // Whether the connection is on while each port runs on its own.
    bool live() const;
    // Looks up the names of every port that is opening, from now on, if a port began opening.
    void beginNames();
    // Takes the result of one opening port, if it has one.
    void finishOpening(TSGPort& port, int64_t now);
    // The port failed or was lost: it waits for its device, or stays failed.
    void portDown(TSGPort& port, const std::string& reason, bool again, int64_t now);
    void setState(TSGPort& port, TPortState state, std::string reason = {});
    int64_t now() const;

    TNameLookup FNames;
    TPortContext FContext;
    // A connect is under way: the ports before FNext are connected, FFailed when one failed.
    bool FPrepared = false;
    std::atomic<bool> FAllOrNone{false};
    // A port began opening since the names were last asked for.
    bool FNamesWanted = false;
    // A port's state changed since the last pass.
    bool FStateChanged = false;
    std::function<int64_t()> FNow;
    bool FAgain = false;
    bool FFailed = false;
    size_t FNext = 0;
    std::string FConnectError;
    std::vector<std::unique_ptr<TSGPort>> FPorts;
    int32_t FTerminalSource = 0;
    TBoxFactory FBoxFactory;
    struct TKindEntry {
        TPortFactory Make;
        const TFLSet* FileSet = nullptr;
    };
    std::map<int32_t, TKindEntry> FKinds;
};
