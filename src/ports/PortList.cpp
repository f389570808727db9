/*
 * Owns a list's ports and opens them in one of two ways. In all-or-none mode, prepare and advance
 * run one name lookup for all hosts and then connect the ports in list order; the first failure
 * stops the rest, and connectAll then disconnects them all. ConnectPrepared lets a caller step
 * through this without blocking. Otherwise each port opens on its own: Open marks it Connecting,
 * and PortsPass checks lost and waiting ports, starts a wanted lookup and finishes opening.
 * portDown sends a failed port to Waiting with a retry time, or to Failed; FStateChanged collects
 * state changes for PortsPass to report.
 */
#include "ports/PortList.h"

#include "core/Terminal.h"
#include "core/Trace.h"

#include <chrono>
#include <utility>

TPortList::TPortList(const TPortContext& context) : FContext(context) {
    // The list's own lookup becomes the context's, so ports made with this context resolve names
    // through it.
    FContext.Names = &FNames;
}

TPortList::~TPortList() { RemoveAll(); }

TSGPort* TPortList::adopt(std::unique_ptr<TSGPort> port) {
    TSGPort* result = port.get();
    // A port of a registered kind takes that kind's file set; a port of an unknown kind keeps its
    // own.
    if (const auto kind = FKinds.find(result->Kind()); kind != FKinds.end())
        result->FileSet = kind->second.FileSet;
    FPorts.push_back(std::move(port));
    // A port appended at the index chosen as terminal source becomes the source now.
    applyTerminalSource();
    if (FBoxFactory)
        result->Box = FBoxFactory(*result);
    // A port added while the ports run is opened at once; the others go on.
    if (live())
        Open(result);
    return result;
}

TSGPort* TPortList::Add(int32_t kindCode) {
    const auto kind = FKinds.find(kindCode);
    // An unregistered kind, or one without a factory, adds nothing and returns null.
    if (kind == FKinds.end() || !kind->second.Make)
        return nullptr;
    return adopt(kind->second.Make(FContext));
}

void TPortList::RegisterKind(int32_t kindCode, TPortFactory factory, const TFLSet* set) {
    FKinds[kindCode] = TKindEntry{std::move(factory), set};
}

void TPortList::Remove(TSGPort* port) {
    const int32_t index = IndexOf(port);
    if (index < 0)
        return;
    port->Disconnect();
    port->Box.reset();
    // Erasing shifts later ports down one place: with FNext at 3, removing index 1 makes FNext 2,
    // so the port that was at index 3 is still next.
    FPorts.erase(FPorts.begin() + index);
    // A connect under way goes on with the port that followed the removed one.
    if (FPrepared && static_cast<size_t>(index) < FNext)
        --FNext;
    applyTerminalSource();
}

void TPortList::RemoveAll() {
    while (!FPorts.empty())
        Remove(FPorts.back().get());
}

void TPortList::PrepareConnect() { prepare(false); }

void TPortList::PrepareReconnect() { prepare(true); }

void TPortList::prepare(bool again) {
    std::vector<std::string> hosts;
    for (const auto& port : FPorts)
        port->HostNames(hosts);
    FNames.Begin(hosts);
    FPrepared = true;
    FAgain = again;
    FFailed = false;
    FNext = 0;
    FConnectError.clear();
    // Without waiting, advance returns at once while names are still unanswered.
    advance(false);
}

bool TPortList::ConnectPrepared() {
    // Without a prepared connect there is nothing to step, so the connect counts as done.
    if (!FPrepared)
        return true;
    advance(false);
    // Done when a port has failed or every port is connected.
    return FFailed || FNext >= FPorts.size();
}

void TPortList::CancelConnect() {
    if (!FPrepared)
        return;
    FPrepared = false;
    DisconnectAll();
}

void TPortList::advance(bool mayWait) {
    // No port opens before every name has its answer.
    if (!FNames.Ready()) {
        // A caller that may not wait returns here and tries again at the next ConnectPrepared.
        if (!mayWait)
            return;
        FNames.Wait();
    }
    while (!FFailed && FNext < FPorts.size()) {
        TSGPort& port = *FPorts[FNext];
        // Without waiting, a port that is not ready ends this step and is tried again from the
        // same FNext next time.
        if (!mayWait) {
            port.BeginConnect(FAgain);
            if (!port.ConnectReady())
                return;
        }
        if (FAgain)
            port.Reconnect();
        else
            port.Connect();
        if (!port.IsConnected()) {
            // The ports after a failed one are not tried.
            FFailed = true;
            FConnectError = port.ConnectError;
            return;
        }
        ++FNext;
    }
}

bool TPortList::ConnectAll() { return connectAll(false); }

bool TPortList::ReconnectAll() { return connectAll(true); }

bool TPortList::connectAll(bool again) {
    if (!FPrepared)
        prepare(again);
    advance(true);
    // The connect is over either way, so a later ConnectPrepared returns true at once.
    FPrepared = false;
    if (FFailed) {
        DisconnectAll();
        return false;
    }
    return true;
}

void TPortList::DisconnectAll() {
    for (auto& port : FPorts) {
        port->Disconnect();
        port->Live.SwitchedOff = false;
        setState(*port, TPortState::Closed);
    }
}

bool TPortList::StartAll() {
    for (auto& port : FPorts) {
        // The first port that cannot start stops the loop; ports before it keep receiving, and the
        // failing port's error is kept.
        if (!port->StartReceiving()) {
            FConnectError = port->ConnectError;
            return false;
        }
    }
    return true;
}

bool TPortList::AnyLost() {
    for (auto& port : FPorts)
        if (port->IsLost())
            return true;
    return false;
}

std::string TPortList::LostReason() const {
    for (const auto& port : FPorts)
        if (port->IsLost())
            return port->LostReason();
    return {};
}

std::vector<std::string> TPortList::DropReports() const {
    std::vector<std::string> reports;
    for (const auto& port : FPorts)
        if (std::string report = port->DropReport(); !report.empty())
            reports.push_back(std::move(report));
    return reports;
}

void TPortList::SendAll(std::string_view command) {
    for (auto& port : FPorts)
        port->Send(command);
}

void TPortList::SetTerminalSource(int32_t index) {
    FTerminalSource = index;
    applyTerminalSource();
}

void TPortList::applyTerminalSource() {
    // FTerminalSource counts from 1, so 0 or an index past the list marks no port; release
    // ordering publishes the flag to other threads that read it.
    for (int32_t i = 0; i < Count(); ++i)
        FPorts[static_cast<size_t>(i)]->IsTerminalSource.store(i + 1 == FTerminalSource,
                                                                std::memory_order_release);
}

int32_t TPortList::IndexOf(const TSGPort* port) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (FPorts[static_cast<size_t>(i)].get() == port)
            return i;
    return -1;
}

// ---- Each port on its own

bool TPortList::live() const {
    // Ports open on their own only outside all-or-none mode and while the terminal is connected.
    return !AllOrNone() && FContext.Terminal && FContext.Terminal->IsConnected();
}

int64_t TPortList::now() const {
    if (FNow)
        return FNow();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TPortList::setState(TSGPort& port, TPortState state, std::string reason) {
    // An unchanged state and reason change nothing, so the box is not redrawn and PortsPass sees
    // no change.
    if (port.Live.State == state && port.Live.Reason == reason)
        return;
    port.Live.State = state;
    port.Live.Reason = std::move(reason);
    FStateChanged = true;
    if (port.Box)
        port.Box->UpdateView();
}

void TPortList::OpenAll() {
    for (auto& port : FPorts)
        Open(port.get());
}

void TPortList::OpenPort(int32_t index) {
    if (index >= 0 && index < Count())
        Open(FPorts[static_cast<size_t>(index)].get());
}

void TPortList::ClosePort(int32_t index) {
    if (index >= 0 && index < Count())
        Close(FPorts[static_cast<size_t>(index)].get());
}

void TPortList::Open(TSGPort* port) {
    if (!port || IndexOf(port) < 0)
        return;
    port->Live.SwitchedOff = false;
    // Open on a port that is connecting or connected only clears its switched-off mark.
    if (port->Live.State == TPortState::Connecting || port->Live.State == TPortState::Connected)
        return;
    // A waiting port keeps trying as a reconnect; any other starts afresh.
    if (port->Live.State != TPortState::Waiting)
        port->Live.Again = false;
    setState(*port, TPortState::Connecting);
    // The lookup starts at the next PortsPass and gathers the names of every port that is opening
    // then.
    FNamesWanted = true;
}

void TPortList::Close(TSGPort* port) {
    if (!port || IndexOf(port) < 0)
        return;
    port->Disconnect();
    // SwitchedOff keeps SettingsChanged from reopening a port that was closed by hand.
    port->Live.SwitchedOff = true;
    setState(*port, TPortState::Closed);
}

void TPortList::SettingsChanged(TSGPort* port) {
    // Nothing reopens in all-or-none mode, while the list is not live, or for a port that is
    // switched off.
    if (!port || !live() || port->Live.SwitchedOff || IndexOf(port) < 0)
        return;
    Trace("Port " + std::to_string(IndexOf(port) + 1) + " opened again with its new settings");
    port->Disconnect();
    // Closed lets Open proceed, since Open returns early for a connected port; Again set to false
    // makes it a fresh connect.
    port->Live.State = TPortState::Closed;
    port->Live.Again = false;
    Open(port);
}

void TPortList::beginNames() {
    if (!FNamesWanted)
        return;
    FNamesWanted = false;
    // One lookup for every port still opening: a name answered for one of them is asked again
    // rather than lost.
    std::vector<std::string> hosts;
    // A port that is already connected or not opening adds no names.
    for (const auto& port : FPorts)
        if (port->Live.State == TPortState::Connecting && !port->IsConnected())
            port->HostNames(hosts);
    FNames.Begin(hosts);
}

bool TPortList::PortsPass() {
    const int64_t time = now();
    const bool autoReconnect = FContext.Terminal && FContext.Terminal->AutoReconnect();
    for (size_t i = 0; i < FPorts.size(); ++i) {
        TSGPort& port = *FPorts[i];
        switch (port.Live.State) {
        case TPortState::Connected:
            if (port.IsLost()) {
                const std::string reason = port.LostReason();
                Trace(reason);
                port.Disconnect();
                portDown(port, reason, true, time);
            }
            break;
        case TPortState::Waiting:
            // With automatic reconnect off, a waiting port fails and keeps its reason.
            if (!autoReconnect) {
                setState(port, TPortState::Failed, port.Live.Reason);
                break;
            }
            if (time >= port.Live.RetryAtMs) {
                // The reason stays shown while the port tries again.
                port.Live.State = TPortState::Connecting;
                FStateChanged = true;
                FNamesWanted = true;
                if (port.Box)
                    port.Box->UpdateView();
            }
            break;
        default:
            break;
        }
    }
    // The lookup starts before any port finishes opening, so ports that turned Connecting in this
    // pass wait for it.
    beginNames();
    for (size_t i = 0; i < FPorts.size(); ++i)
        if (FPorts[i]->Live.State == TPortState::Connecting)
            finishOpening(*FPorts[i], time);
    return std::exchange(FStateChanged, false);
}

void TPortList::finishOpening(TSGPort& port, int64_t time) {
    // A port that needs names waits for their answers (at most the lookup's time limit).
    std::vector<std::string> hosts;
    port.HostNames(hosts);
    // A port without host names opens without waiting for the lookup.
    if (!hosts.empty() && !FNames.Ready())
        return;
    port.BeginConnect(port.Live.Again);
    if (!port.ConnectReady())
        return;
    if (port.Live.Again)
        port.Reconnect();
    else
        port.Connect();
    if (!port.IsConnected()) {
        // A failed connect retries as a reconnect only when this attempt was one.
        portDown(port, port.ConnectError, port.Live.Again, time);
        return;
    }
    if (!port.StartReceiving()) {
        const std::string reason = port.ConnectError;
        port.Disconnect();
        // A port that connected but could not start receiving is disconnected and retries as a
        // fresh connect.
        portDown(port, reason, false, time);
        return;
    }
    if (!port.Live.Reason.empty())
        Trace("Connected again: " + port.Live.Reason);
    setState(port, TPortState::Connected);
}

void TPortList::portDown(TSGPort& port, const std::string& reason, bool again, int64_t time) {
    if (FContext.Terminal && FContext.Terminal->AutoReconnect()) {
        port.Live.Again = again;
        // A port that goes down at time 10000 tries again at 10000 + kRetryIntervalMs.
        port.Live.RetryAtMs = time + TTerminal::kRetryIntervalMs;
        setState(port, TPortState::Waiting, reason);
        return;
    }
    setState(port, TPortState::Failed, reason);
}

TPortsSummary TPortList::Summary() const {
    TPortsSummary summary;
    for (const auto& port : FPorts) {
        ++summary.Total;
        switch (StateOf(*port)) {
        case TPortState::Closed:
            ++summary.Closed;
            break;
        case TPortState::Connecting:
            ++summary.Connecting;
            break;
        case TPortState::Connected:
            ++summary.Connected;
            break;
        case TPortState::Waiting:
            ++summary.Waiting;
            break;
        case TPortState::Failed:
            ++summary.Failed;
            break;
        }
        // Reasons are gathered only for ports that are connecting, waiting or failed.
        if (!port->Live.Reason.empty() && port->Live.State != TPortState::Connected &&
            port->Live.State != TPortState::Closed)
            summary.Reasons.push_back(port->Live.Reason);
    }
    return summary;
}

bool TPortList::AnyOpening() const {
    for (const auto& port : FPorts)
        if (port->Live.State == TPortState::Connecting || port->Live.State == TPortState::Waiting)
            return true;
    return false;
}

TPortState TPortList::StateOf(const TSGPort& port) const {
    if (!AllOrNone())
        return port.Live.State;
    // In all-or-none mode the state is read from the connection itself, so a port is only ever
    // Connected or Closed.
    return port.IsConnected() ? TPortState::Connected : TPortState::Closed;
}
