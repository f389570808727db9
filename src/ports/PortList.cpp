#include "ports/PortList.h"

#include "ports/ComPort.h"
#include "ports/MqttPort.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "ports/UdpPort.h"

TPortList::TPortList(const TPortContext& context) : FContext(context) {
    FContext.Names = &FNames;
}

TPortList::~TPortList() { RemoveAll(); }

template <class Port>
Port* TPortList::add() {
    auto port = std::make_unique<Port>(FContext);
    Port* result = port.get();
    result->FileSet = FFileSets[static_cast<size_t>(result->Kind())];
    FPorts.push_back(std::move(port));
    applyTerminalSource();
    if (FBoxFactory)
        result->Box = FBoxFactory(*result);
    return result;
}

TComPort* TPortList::AddComPort() { return add<TComPort>(); }
TUDPRecv* TPortList::AddUDPRecv() { return add<TUDPRecv>(); }
TUDPSend* TPortList::AddUDPSend() { return add<TUDPSend>(); }
TTcpClientPort* TPortList::AddTcpClient() { return add<TTcpClientPort>(); }
TTcpServerPort* TPortList::AddTcpServer() { return add<TTcpServerPort>(); }
TMqttPort* TPortList::AddMqtt() { return add<TMqttPort>(); }

void TPortList::Remove(TSGPort* port) {
    const int32_t index = IndexOf(port);
    if (index < 0)
        return;
    port->Disconnect();
    port->Box.reset();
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
    advance(false);
}

bool TPortList::ConnectPrepared() {
    if (!FPrepared)
        return true;
    advance(false);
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
        if (!mayWait)
            return;
        FNames.Wait();
    }
    while (!FFailed && FNext < FPorts.size()) {
        TSGPort& port = *FPorts[FNext];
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
    FPrepared = false;
    if (FFailed) {
        DisconnectAll();
        return false;
    }
    return true;
}

void TPortList::DisconnectAll() {
    for (auto& port : FPorts)
        port->Disconnect();
}

bool TPortList::StartAll() {
    for (auto& port : FPorts) {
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

void TPortList::SetFileSet(int32_t kind, const TFLSet* set) {
    if (kind >= 0 && kind < static_cast<int32_t>(FFileSets.size()))
        FFileSets[static_cast<size_t>(kind)] = set;
}
