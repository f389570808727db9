#pragma once

#include "core/NameChannels.h"
#include "core/Settings.h"
#include "core/StoppableThread.h"
#include "core/UiText.h"
#include "ports/PortInput.h"
#include "ports/ReadLog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TConnectionView;
class TFLSet;
class TNameLookup;
class TSocketApi;
class TTerm;
class TTerminal;

// Where passwords are kept outside the project file: the user's own settings. Window thread only.
class TPasswordStore {
public:
    virtual ~TPasswordStore() = default;
    // The password kept under `key`; empty when none is.
    virtual std::string Find(const std::string& key) const = 0;
    // Keeps `password` under `key`; an empty one forgets it.
    virtual void Keep(const std::string& key, const std::string& password) = 0;
};

// What every port works with: the channel table it decodes into, the terminal page it feeds
// when it is the terminal source, the main window for message boxes, the host names looked up
// for the connect (none: a port looks its name up itself, waiting at most the lookup's time
// limit), the socket calls (none: the system's) and where passwords are kept (none: in memory
// only).
struct TPortContext {
    TTerminal* Terminal = nullptr;
    TTerm* Term = nullptr;
    TConnectionView* View = nullptr;
    const TNameLookup* Names = nullptr;
    TSocketApi* Sockets = nullptr;
    TPasswordStore* Passwords = nullptr;
};

// The port's box on the interface sheet, seen from the port.
class TPortBoxLink {
public:
    virtual ~TPortBoxLink() = default;
    // Shows the port's current settings and state.
    virtual void UpdateView() = 0;
};

// Where one port stands while the ports run each on their own.
enum class TPortState : int32_t {
    Closed,     // not asked to connect, or switched off on its box
    Connecting, // opening (names looked up, a line settling, a broker's answer)
    Connected,  // open and receiving
    Waiting,    // failed or lost; tried again every TTerminal::kRetryIntervalMs
    Failed,     // failed or lost; stays closed until the user connects it again
};

// A port's own connection, kept by the port list (window thread only).
struct TPortLive {
    TPortState State = TPortState::Closed;
    // Why it failed or was lost, with the port's name; empty otherwise.
    std::string Reason;
    // The user switched it off on its box: "Verbinden" of all still opens it.
    bool SwitchedOff = false;
    // The next try is a reconnect (a lost serial device may come back under another name).
    bool Again = false;
    // When a waiting port is tried again (steady clock, ms).
    int64_t RetryAtMs = 0;
};

// One configured communication endpoint of one port kind (a serial line, a UDP receiver, ...).
// Each kind's class names its kind code as kKindCode.
class TSGPort : public TConfigurable {
public:
    explicit TSGPort(const TPortContext& context) : FContext(context) {}
    TSGPort(const TSGPort&) = delete;
    TSGPort& operator=(const TSGPort&) = delete;
    ~TSGPort() override = default;

    virtual int32_t Kind() const = 0;
    // Starts what Connect (or Reconnect, when `again`) needs that may take a while, on the
    // port's own thread, and returns at once; Connect then finishes it.
    virtual void BeginConnect(bool /*again*/) {}
    // True once Connect would not wait for what BeginConnect started.
    virtual bool ConnectReady() const { return true; }
    virtual void Connect() {}
    virtual void Disconnect() {}
    // Starts the receive thread of a connected port; false, with ConnectError saying why, when
    // the system refuses the thread.
    virtual bool StartReceiving() { return true; }
    virtual bool IsLost() const { return false; }
    // A short title that tells the port from the others ("MQTT lab/#", "Seriell /dev/ttyUSB0").
    virtual std::string Title() const = 0;
    // The port's name and why it was lost, for the user; empty when it was not.
    virtual std::string LostReason() const { return {}; }
    // The port's name and how many datagrams the system dropped since the last connect, for the
    // user and the trace; empty when none were.
    virtual std::string DropReport() const { return {}; }
    // Connect, run to get the connection back after a port was lost.
    virtual void Reconnect() { Connect(); }
    virtual void Send(std::string_view) {}
    // Adds the host names Connect needs, so that they can be looked up before it runs.
    virtual void HostNames(std::vector<std::string>&) const {}

    // What the port works with; its input reads through it.
    const TPortContext& Context() const { return FContext; }

    bool IsConnected() const { return Connected.load(std::memory_order_acquire); }
    bool TerminalSource() const { return IsTerminalSource.load(std::memory_order_acquire); }

    std::atomic<bool> Connected{false};
    std::atomic<bool> IsTerminalSource{false};
    const TFLSet* FileSet = nullptr;
    std::unique_ptr<TPortBoxLink> Box;
    // Why the last Connect failed, for the user and the trace; empty after one that worked.
    std::string ConnectError;
    // Its own connection while the ports run each on their own.
    TPortLive Live;

protected:
    // Starts `thread`; when the system refuses it, ConnectError names the port and the reason.
    bool startReceiveThread(TStoppableThread& thread, const std::string& portName) {
        if (thread.Start())
            return true;
        ConnectError = UiText(SG_TEXT("Signalo", "Empfangsthread konnte nicht gestartet werden: %1"),
                              {portName + ": " + thread.StartError()});
        return false;
    }

    TPortContext FContext;
};

// How the channel table knows a port as the writer of a channel.
inline const void* WriterId(const TSGPort& port) {
    return static_cast<const void*>(&port);
}

// A port that reads from its device: it keeps the input format its data arrives in and the
// channels its names go to, which outlive every connection.
class TReceivingPort : public TSGPort {
public:
    using TSGPort::TSGPort;
    // Leaves no record of what it wrote in the channel table.
    ~TReceivingPort() override;

    // An input for one stream or connection, made from the settings as they are now.
    std::unique_ptr<TPortInput> MakeInput(TPortInput::TFraming framing) {
        return std::make_unique<TPortInput>(*this, Input, Names, framing);
    }

    // Accessor pairs of the input settings; a value outside its list is refused.
    void GetInputFormat(int32_t& value) const { value = static_cast<int32_t>(Input.Format); }
    void SetInputFormat(const int32_t& value);
    void GetSeparator(int32_t& value) const { value = static_cast<int32_t>(Input.Separator); }
    void SetSeparator(const int32_t& value);
    void GetFirstChannel(int32_t& value) const { value = Input.FirstChannel; }
    // Bounded to 1..999. The names assigned automatically move with it; those by hand stay.
    void SetFirstChannel(const int32_t& value);
    // The assignment as "Temp=1;Hum=2"; a malformed text leaves it as it was.
    void GetNames(std::string& value) const { value = Names.ToText(); }
    void SetNames(const std::string& value);
    // The names assigned by hand, as "Hum;Pres"; kept in the project beside the assignment, and
    // read after it.
    void GetHandNames(std::string& value) const { value = Names.HandText(); }
    void SetHandNames(const std::string& value) { Names.FromHandText(value); }

    // What the port has read, over all its connections since it was made or ResetReadLog; any
    // thread may ask while its receive thread reads.
    TReadStats ReadStats() const { return FReadLog.Stats(); }
    // The last lines (commands, records) as they arrived, oldest first.
    std::vector<TRawLine> RawLines() const { return FReadLog.Lines(); }
    // Something arrived and every line of it was rejected.
    bool EveryLineRejected() const { return FReadLog.EveryRecordRejected(); }
    void ResetReadLog() { FReadLog.Reset(); }
    // Where the port's inputs count what they read.
    TReadLog& ReadLog() { return FReadLog; }
    // A handle for what shows the port (a window): it leads to the port while the port is
    // there and to nothing once it is gone, so nothing is left pointing at a freed port. Window
    // thread only.
    std::weak_ptr<TReceivingPort> Handle() { return std::shared_ptr<TReceivingPort>(FAlive, this); }

    TInputSettings Input;
    TNameChannels Names;

private:
    // The channels it wrote say nothing about the channels it writes from now on.
    void forgetWrites();

    TReadLog FReadLog;
    // Lives as long as the port: the handles share it. Declared last, so it goes first.
    std::shared_ptr<const char> FAlive = std::make_shared<const char>('\0');
};
