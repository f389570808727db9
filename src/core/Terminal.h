#pragma once

#include "core/Channel.h"
#include "core/Connection.h"
#include "core/Formula.h"
#include "core/InputFormat.h"
#include "core/Interpreter.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCons;
class TTerm;
class TSGElementBase;

// A channel that two ports wrote: the one that wrote it last, and the other.
struct TWriterClash {
    int32_t Channel = 0;
    const void* Writer = nullptr;
    const void* Other = nullptr;
    bool operator==(const TWriterClash&) const = default;
};

// The channel table: the last number and text of every channel, the command decoder that
// fills it, the way out to the ports, and the connection of all ports with its tick.
class TTerminal final : public TValueSink {
public:
    static constexpr size_t kMaxCommandLength = 255;
    // How often a lost connection is tried again while the program waits for the device.
    static constexpr int kRetryIntervalMs = 500;

    TTerminal();
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    void SetConsole(TCons* console) { FConsole = console; }
    void SetTerm(TTerm* term) { FTerm = term; }
    void SetPortList(TPortControl* ports) {
        FPorts = ports;
        FSharedPorts.store(ports, std::memory_order_release);
    }
    void SetView(TConnectionView* view) { FView = view; }
    // While the ports run each on their own, the channel table compiles an instrument whose
    // formula changed, or that is new, at the next tick, so that it follows its channels at once.
    void SetInstrumentLists(const TInstrumentList* instruments, TInstrumentList* tickList) {
        FInstruments = instruments;
        FTickList = tickList;
    }

    // The decoder lock: waits (spinning) until free, then takes it for `owner`. Taken once per
    // command, so the free case stays inline.
    void LockDecoder(const void* owner) {
        const void* expected = nullptr;
        if (FDecoderOwner.compare_exchange_strong(expected, owner, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
            return;
        waitForDecoder(owner);
    }
    void UnlockDecoder() { FDecoderOwner.store(nullptr, std::memory_order_release); }
    const void* DecoderOwner() const { return FDecoderOwner.load(std::memory_order_acquire); }
    // Which port the stores under the decoder lock come from (none: the window's own); the
    // holder of the lock sets it. Each channel remembers the last two ports that wrote it.
    void SetWriter(const void* writer) { FWriter = writer; }

    // The channels two ports wrote since the table was reset or the writers forgotten, in
    // channel order. Takes the decoder lock.
    std::vector<TWriterClash> WriterClashes();
    // Takes a port out of every channel's writers (it goes, or its channels changed), so that
    // no record points at it. Takes the decoder lock.
    void ForgetWriter(const void* writer);
    // Forgets which ports wrote the channels (a new connection begins). Takes the decoder lock.
    void ForgetWriters();

    // Decodes one command into the table; the caller holds the decoder lock. `processed`
    // tells whether the command reached a receiver (the console or a subscribed instrument);
    // the verdict whether it was well formed (a console line stores no value but is read whole).
    TReadVerdict Decoder(std::string_view instruction, bool& processed);
    // Store a number or a text in a channel as a command does, for the ports that read other
    // formats; the caller holds the decoder lock. True when it reached a receiver.
    bool StoreNumber(int32_t channel, double value) override;
    bool StoreText(int32_t channel, std::string_view text) override;

    // Hands a complete command to every port while connected; otherwise does nothing.
    void Send(std::string_view command);

    void Subscribe(int32_t channel, TSGElementBase* instrument);
    void ClearSubscriptions();
    // Takes an instrument out of every subscriber list, so that no decode can reach it.
    void Unsubscribe(const TSGElementBase* instrument);
    void ResetChannels();

    // Connects the ports. Each on its own (the default): the connection is on at once, the
    // tick, the streams and the connection pass start, and every port that is not open begins
    // opening; a port that fails or is lost changes that port alone, and the connection ends only
    // when every port has failed for good. While connected it opens again the ports that failed.
    // All or none (the project's choice): connects all ports, all or none; on success starts
    // receiving, the tick and the connection pass; does nothing while connected or connecting.
    // When host names must be looked up or serial lines open and settle first, it returns at
    // once with the status "Verbinden..." and the connection pass finishes the connect.
    void Connect();
    // Disconnects all ports, stops the tick and streams, and shows the last values once.
    // While a connect is under way, gives it up as a failed connect.
    void Disconnect();
    // Each on its own: connects or closes the port at `index` (0-based) alone, from its box. A
    // port connected while the connection is off turns it on with that port alone; closing the
    // last open port turns it off.
    void ConnectPort(int32_t index);
    void DisconnectPort(int32_t index);
    // Each on its own: a port was added or given new settings while connected; it begins
    // opening now and the connection pass keeps its quick pace until it is open.
    void PortsChanged();
    // Whether the project connects its ports all or none (see TPortControl::AllOrNone).
    bool AllOrNone() const {
        const TPortControl* ports = FSharedPorts.load(std::memory_order_acquire);
        return !ports || ports->AllOrNone();
    }
    // Whether a lost port is left to the connection pass without a message box: the program
    // waits for the device, or the ports run each on their own and the port's box shows the loss.
    bool QuietLoss() const { return AutoReconnect() || !AllOrNone(); }
    // Gives up a connect under way as a failed connect, closing what it opened; otherwise does
    // nothing (the user leaves the run page).
    void StopConnecting();
    // Every 10 ms while connected: shows the terminal page, ends the connection when a
    // port was lost. While connecting or retrying: finishes once the ports are ready.
    void ConnectionPass();
    // Every kRetryIntervalMs while waiting for a lost device: starts connecting again,
    // silently, and on success goes on as after any connect. The opening runs on the ports'
    // threads; the connection pass takes its result.
    void RetryConnect();
    // Whether a lost line makes the program wait for its device instead of showing the error
    // and staying disconnected. Turning it off while waiting stops the waiting.
    void SetAutoReconnect(bool on);
    bool AutoReconnect() const { return FAutoReconnect.load(std::memory_order_acquire); }
    // Waiting for a lost device: disconnected, with the retries running.
    bool IsWaiting() const { return FWaiting; }
    // Gives up waiting for a lost device (the user edits the ports or leaves the run page);
    // otherwise does nothing.
    void StopWaiting();
    // Every 400 ms while connected: redraws the instruments and blinks the indicator.
    void Tick();
    void StartStream();
    void StopStream();

    TKanal& Channel(int32_t number) { return Channels[static_cast<size_t>(number)]; }
    const TKanal& Channel(int32_t number) const { return Channels[static_cast<size_t>(number)]; }
    TInterpreter& Interpreter() { return FInterpreter; }

    bool IsConnected() const { return Connected.load(std::memory_order_acquire); }
    // A connect under way, or, each on its own, a port opening or waiting for its device.
    bool IsConnecting() const;

    std::vector<TKanal> Channels;
    std::atomic<bool> Connected{false};
    bool AliveOn = false;

private:
    void waitForDecoder(const void* owner);
    // Each port on its own: the connection goes on, opening every port (`index` -1) or the port
    // at `index` alone.
    void startLive(int32_t index);
    // Each port on its own: shows how the ports stand, and ends the connection once every
    // port has failed for good or is switched off.
    void showLiveState();
    // The connection ends: ports closed, tick and streams stopped, last values shown; `reason`
    // replaces what the line beside the status says (none: it stays).
    void endConnection(const std::optional<std::string>& reason);
    // The channel was stored into by the writer of the lock holder.
    void noteWriter(TKanal& channel) const;
    void finishConnect();
    // Takes the result of a retry once its ports are ready.
    void finishRetry();
    // Stops the connection pass that was started only to finish a connect or a retry.
    void stopPassForConnect();
    void failConnect(const std::string& reason);
    // The ports are connected: receiving, the streams, the indicators and the pass start.
    void startConnected(bool passRunning);
    // A port was lost while the automatic reconnect is on.
    void beginWaiting();
    // Shows and traces the datagrams the system dropped, when the counts changed.
    void reportDrops();

    // Between the press of "Verbinden" and the connect's result (user-interface thread only).
    bool FConnecting = false;
    // The connection pass was started to finish a connect or a retry.
    bool FPassForConnect = false;
    std::atomic<bool> FAutoReconnect{false};
    // Waiting for a lost device (user-interface thread only).
    bool FWaiting = false;
    // A retry has started looking up the host names it needs.
    bool FRetryPrepared = false;
    std::atomic<const void*> FDecoderOwner{nullptr};
    // The port storing now; guarded by the decoder lock.
    const void* FWriter = nullptr;
    TCons* FConsole = nullptr;
    TPortControl* FPorts = nullptr;
    // The same for the receive threads, which ask how a lost port is reported.
    std::atomic<const TPortControl*> FSharedPorts{nullptr};
    TConnectionView* FView = nullptr;
    const TInstrumentList* FInstruments = nullptr;
    TInstrumentList* FTickList = nullptr;
    TTerm* FTerm = nullptr;
    // What the status shows while the ports run each on their own (user-interface thread only).
    TPortsSummary FShownSummary;
    bool FSummaryShown = false;
    // The drop counts last shown (user-interface thread only).
    std::vector<std::string> FDropReports;
    TUPNStack FStack;
    TInterpreter FInterpreter;
};

// Holds the decoder lock for one scope, whatever happens inside; the stores made in it come from
// `writer` (a port; none for the window).
class TDecoderLock {
public:
    TDecoderLock(TTerminal& terminal, const void* owner, const void* writer = nullptr) : FTerminal(terminal) {
        FTerminal.LockDecoder(owner);
        FTerminal.SetWriter(writer);
    }
    ~TDecoderLock() {
        FTerminal.SetWriter(nullptr);
        FTerminal.UnlockDecoder();
    }
    TDecoderLock(const TDecoderLock&) = delete;
    TDecoderLock& operator=(const TDecoderLock&) = delete;

private:
    TTerminal& FTerminal;
};

// The lock owner that stands for the user-interface thread.
extern const char kUserInterfaceOwner;
