#pragma once

#include "core/Settings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TConnectionView;
class TFLSet;
class TTerm;
class TTerminal;

inline constexpr int32_t kPortCom = 1;
inline constexpr int32_t kPortUdpRecv = 2;
inline constexpr int32_t kPortUdpSend = 3;

// What every port works with: the channel table it decodes into, the terminal page it feeds
// when it is the terminal source, and the main window for message boxes.
struct TPortContext {
    TTerminal* Terminal = nullptr;
    TTerm* Term = nullptr;
    TConnectionView* View = nullptr;
};

// The port's box on the interface sheet, seen from the port.
class TPortBoxLink {
public:
    virtual ~TPortBoxLink() = default;
    // Shows the port's current settings.
    virtual void UpdateView() = 0;
};

// One configured communication endpoint: a serial line, a UDP receiver or a UDP sender.
class TSGPort : public TConfigurable {
public:
    explicit TSGPort(const TPortContext& context) : FContext(context) {}
    TSGPort(const TSGPort&) = delete;
    TSGPort& operator=(const TSGPort&) = delete;
    ~TSGPort() override = default;

    virtual int32_t Kind() const = 0;
    virtual void Connect() {}
    virtual void Disconnect() {}
    virtual void StartReceiving() {}
    virtual bool IsLost() const { return false; }
    virtual void Send(std::string_view) {}

    // What the port is, for a message: "Serielle Schnittstelle COM5".
    virtual std::string Describe() const { return {}; }

    bool IsConnected() const { return Connected.load(std::memory_order_acquire); }
    bool TerminalSource() const { return IsTerminalSource.load(std::memory_order_acquire); }

    std::atomic<bool> Connected{false};
    std::atomic<bool> IsTerminalSource{false};
    // Why the last Connect failed, in the system's words; empty after one that succeeded.
    std::string ConnectFailure;
    const TFLSet* FileSet = nullptr;
    std::unique_ptr<TPortBoxLink> Box;

protected:
    TPortContext FContext;
};
