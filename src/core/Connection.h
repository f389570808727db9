#pragma once

#include "core/Conversions.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr TColor kStatusYellow = 0x00FFFF; // 255, 255, 0
inline constexpr TColor kStatusGreen = 0x00FF00;  // 0, 255, 0
inline constexpr TColor kStatusSilver = 0xC0C0C0; // 192, 192, 192
inline constexpr TColor kAliveWhite = 0xFFFFFF;
inline constexpr TColor kAliveBlack = 0x000000;

// How the ports stand while each runs on its own: how many are in each state, and why the
// failed, lost and waiting ones are not connected.
struct TPortsSummary {
    int Total = 0;
    int Connected = 0;
    int Connecting = 0;
    int Waiting = 0;
    int Failed = 0;
    int Closed = 0;
    std::vector<std::string> Reasons;
    bool operator==(const TPortsSummary&) const = default;
};

// What the channel table needs of the configured ports as a whole.
class TPortControl {
public:
    virtual ~TPortControl() = default;
    // Whether the ports are connected all or none, a lost one ending the connection of all (the
    // project's choice). Otherwise each port connects, fails and is tried again on its own, and
    // the channel table uses the operations below. May be asked from any thread.
    virtual bool AllOrNone() const { return true; }
    // Each on its own: asks every port that is not open to connect, those switched off on their
    // boxes too; returns at once, the passes finish the opening.
    virtual void OpenAll() {}
    // Each on its own: connects or closes the port at `index` (0-based) alone.
    virtual void OpenPort(int32_t /*index*/) {}
    virtual void ClosePort(int32_t /*index*/) {}
    // Each on its own, every connection pass: takes the ports whose opening is done, closes lost
    // ones and tries waiting ones again; true when a port's state changed since the last pass.
    virtual bool PortsPass() { return false; }
    virtual TPortsSummary Summary() const { return {}; }
    // Each on its own: whether a port is opening or waiting to be tried again (asked every pass).
    virtual bool AnyOpening() const { return false; }
    // Starts what ConnectAll needs done first and may take long (looking up host names,
    // opening serial lines, on worker threads); returns at once.
    virtual void PrepareConnect() {}
    // PrepareConnect for ReconnectAll.
    virtual void PrepareReconnect() { PrepareConnect(); }
    // True once ConnectAll would not wait: everything prepared, failed or out of time.
    virtual bool ConnectPrepared() { return true; }
    // Drops a preparation whose connect was given up.
    virtual void CancelConnect() {}
    // Connects every port in order; all or none.
    virtual bool ConnectAll() = 0;
    // ConnectAll run to get the connection back after a port was lost.
    virtual bool ReconnectAll() { return ConnectAll(); }
    // The lost port's name and why it was lost; empty when none was.
    virtual std::string LostReason() const { return {}; }
    // Why the last ConnectAll failed; empty when it did not.
    virtual std::string ConnectError() const { return {}; }
    // One line per port whose datagrams the system dropped since the last connect, with the
    // count; empty when none did.
    virtual std::vector<std::string> DropReports() const { return {}; }
    virtual void DisconnectAll() = 0;
    // Starts the receive threads; false when one could not be started (ConnectError says why).
    virtual bool StartAll() = 0;
    virtual bool AnyLost() = 0;
    virtual void SendAll(std::string_view command) = 0;
};

// A message box the user closes; `closed` runs on the user-interface thread afterwards.
using TMessageClosed = std::function<void()>;

// What the engine needs of the main window: the connection indicators, the timers that
// drive the tick and the connection pass, the monitor views and message boxes.
class TConnectionView {
public:
    virtual ~TConnectionView() = default;
    // The shape behind the status text and the text itself.
    virtual void ShowStatus(TColor color, const std::string& text) = 0;
    virtual void ShowAlive(bool visible) = 0;
    virtual void SetAliveColor(TColor color) = 0;
    // Lets the window repaint once before a connect that may take a while.
    virtual void ProcessEvents() = 0;
    // Starts or stops the 400 ms timer that calls Tick.
    virtual void SetTickTimer(bool running) = 0;
    // Starts or stops the 10 ms timer that calls ConnectionPass.
    virtual void SetConnectionPass(bool running) = 0;
    // Starts or stops the timer that calls RetryConnect every TTerminal::kRetryIntervalMs.
    virtual void SetRetryTimer(bool) {}
    // Recolours the frames of the terminal and console check boxes.
    virtual void UpdateFrames() = 0;
    // Shows the terminal's page if it changed.
    virtual void RefreshTerminal() = 0;
    // Shows a message box; may be called from any thread and returns at once.
    virtual void ShowMessage(const std::string& text, TMessageClosed closed) = 0;
    // Why the last connect failed, beside the status; empty after one that worked.
    virtual void ShowConnectError(const std::string&) {}
    // What the system dropped since the connect, as lines of the status's tooltip; empty
    // takes them away.
    virtual void ShowDropReports(const std::vector<std::string>&) {}
};
