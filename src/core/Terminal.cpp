/*
 * Keeps the channel table and drives the connection of the ports. Receive threads take the decoder
 * lock, set their port as writer and hand each command to Decoder, which parses
 * "#<channel><F|S><payload>;" and stores it through StoreNumber or StoreText; each store
 * recomputes or refreshes every subscribed instrument and records the last two ports that wrote
 * the channel. The user-interface thread runs the connection state. Connect, RetryConnect and the
 * periodic ConnectionPass and Tick move it between connecting, connected, waiting for a lost
 * device and disconnected. There are two modes, all ports all or none or each port on its own, and
 * the view is told of each state change.
 */
#include "core/Terminal.h"

#include "core/Console.h"
#include "core/Conversions.h"
#include "core/ElementBase.h"
#include "core/Formula.h"
#include "core/Term.h"
#include "core/Trace.h"
#include "core/UiText.h"

#include <algorithm>
#include <optional>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Only its address is used, as a non-null lock owner that differs from the address of every other
// object; the stored value plays no part.
const char kUserInterfaceOwner = 0;

namespace {

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    // A spin-wait hint to the processor; on other targets cpuRelax does nothing and the loop
    // simply spins.
    _mm_pause();
#endif
}

// Only these two letters mark a type; Decoder treats every command not of type F as text, so S is
// the text type.
bool isTypeLetter(char c) { return c == 'F' || c == 'S'; }

} // namespace

TTerminal::TTerminal() : Channels(kChannelCount), FInterpreter(FStack, Channels.data()) { ResetChannels(); }

void TTerminal::waitForDecoder(const void* owner) {
    // Decodes are short: spin, and after a while let the other thread run. Only a free lock
    // is tried, so that the waiting thread does not keep taking the line from the holder.
    unsigned spins = 0;
    for (;;) {
        const void* expected = nullptr;
        // Reads first and tries the exchange only when the lock looks free; compare_exchange_weak
        // may fail even then, which just costs one more turn of the loop.
        if (FDecoderOwner.load(std::memory_order_relaxed) == nullptr &&
            FDecoderOwner.compare_exchange_weak(expected, owner, std::memory_order_acquire,
                                                std::memory_order_relaxed))
            return;
        // The first 63 failed turns pause the core; after that each turn yields the time slice.
        if (++spins < 64) {
            cpuRelax();
            continue;
        }
        std::this_thread::yield();
    }
}

TReadVerdict TTerminal::Decoder(std::string_view instruction, bool& processed) {
    processed = false;
    TReadVerdict verdict;
    const size_t length = instruction.size();
    // Anything not framed by # and ; is no command at all, such as an empty line or one lacking
    // the closing ;.
    if (length == 0 || instruction.front() != '#' || instruction.back() != ';') {
        verdict.Fault = TReadFault::NoCommand;
        return verdict;
    }
    // The type letter stands at position 3, 4 or 5 (1-based), before the final ";".
    size_t digits = 0;
    // Tries 1, 2 and then 3 channel digits and takes the first length whose following character is
    // F or S, never the closing ; itself. For "#12F3.5;" (length 8), d = 1 looks at "2" and d = 2
    // at "F", so digits is 2.
    for (size_t d = 1; d <= 3; ++d) {
        const size_t typeIndex = d + 1;
        if (typeIndex < length - 1 && isTypeLetter(instruction[typeIndex])) {
            digits = d;
            break;
        }
    }
    if (digits == 0) {
        verdict.Fault = TReadFault::CommandWithoutType;
        return verdict;
    }
    bool ok = false;
    const int32_t channel = ParseChannelNumber(instruction.substr(1, digits), ok);
    // A readable channel counts as processed for now; the branches below replace this with what
    // actually happened to the command.
    processed = ok;
    if (!ok) {
        verdict.Fault = TReadFault::CommandBadChannel;
        verdict.Culprit = instruction.substr(1, digits);
        return verdict;
    }
    const char type = instruction[digits + 1];
    const size_t payloadStart = digits + 2;
    // The payload lies between the type letter and the final ;. For "#12F3.5;" it starts at index
    // 4 and has 8 - 1 - 4 = 3 characters, "3.5".
    const std::string_view payload = instruction.substr(payloadStart, length - 1 - payloadStart);
    // Channel 0 is the console, which gets the type letter and the payload together, so
    // "#0Shello;" writes "Shello". With no enabled console the command is still well formed, but
    // processed is false.
    if (channel == 0) {
        if (FConsole && FConsole->Enabled()) {
            FConsole->Write(instruction.substr(digits + 1, length - 1 - (digits + 1)));
            return verdict;
        }
        processed = false;
        return verdict;
    }
    // From here processed means only that a subscribed instrument received the value. Stored
    // counts the well-formed store even when the channel is out of range and nothing is stored.
    processed = false;
    if (type == 'F') {
        // A payload that is no number stores nothing and reports the payload as the culprit.
        const double value = TextToFloat(payload, ok);
        if (!ok) {
            verdict.Fault = TReadFault::CommandNotNumber;
            verdict.Culprit = payload;
            return verdict;
        }
        processed = StoreNumber(channel, value);
        verdict.Stored = 1;
        return verdict;
    }
    processed = StoreText(channel, payload);
    verdict.Stored = 1;
    return verdict;
}

void TTerminal::noteWriter(TKanal& channel) const {
    // The window's own commands (a simulated receive) belong to no port.
    if (!FWriter)
        return;
    // When a second port writes, the previous writer moves to OtherWriter. The same port writing
    // again changes nothing, so a clash stays recorded until ForgetWriter or ForgetWriters. A,
    // then B, then A leaves Writer A and OtherWriter B.
    if (channel.Writer && channel.Writer != FWriter)
        channel.OtherWriter = channel.Writer;
    channel.Writer = FWriter;
}

bool TTerminal::StoreNumber(int32_t channel, double value) {
    // Channel 0 belongs to the console and is never stored into; numbers at or beyond
    // kChannelCount are dropped.
    if (channel < 1 || channel >= kChannelCount)
        return false;
    TKanal& target = Channel(channel);
    // Updates counts every store, and LastIsText records which of Value and Text was written last;
    // the other one keeps its old content.
    target.Value = value;
    ++target.Updates;
    target.LastIsText = false;
    noteWriter(target);
    // Each subscriber is recomputed at once on the storing thread, all with the one shared
    // interpreter.
    for (TSGElementBase* subscriber : target.Subscribers)
        Calculate(FInterpreter, *subscriber);
    // The result says whether anyone listens, not whether the recomputation succeeded.
    return target.Subscribers.Count() > 0;
}

bool TTerminal::StoreText(int32_t channel, std::string_view text) {
    if (channel < 1 || channel >= kChannelCount)
        return false;
    TKanal& target = Channel(channel);
    target.Text.assign(text);
    ++target.Updates;
    target.LastIsText = true;
    noteWriter(target);
    // Text subscribers take the new text through TakeText rather than through a formula run.
    for (TSGElementBase* subscriber : target.Subscribers)
        TakeText(*this, *subscriber);
    return target.Subscribers.Count() > 0;
}

void TTerminal::Send(std::string_view command) {
    // Without a connection or a port list the command is dropped silently.
    if (!IsConnected() || !FPorts)
        return;
    FPorts->SendAll(command);
}

void TTerminal::Subscribe(int32_t channel, TSGElementBase* instrument) {
    // Unlike the stores, channel 0 is accepted here. An instrument that is listed already is not
    // added a second time, so it is recomputed once per store.
    if (channel < 0 || channel >= kChannelCount)
        return;
    TPtrList<TSGElementBase>& subscribers = Channel(channel).Subscribers;
    if (!subscribers.Contains(instrument))
        subscribers.Add(instrument);
}

void TTerminal::ClearSubscriptions() {
    for (TKanal& channel : Channels)
        channel.Subscribers.Clear();
}

void TTerminal::Unsubscribe(const TSGElementBase* instrument) {
    // Taking the decoder lock first waits out any decode in progress, so after the return no store
    // walks a list that still holds the instrument.
    TDecoderLock lock(*this, &kUserInterfaceOwner);
    for (TKanal& channel : Channels)
        channel.Subscribers.Remove(instrument);
}

void TTerminal::ResetChannels() {
    for (TKanal& channel : Channels) {
        // Text, Updates and LastIsText keep their contents; only the number, the subscribers and
        // the writer records start over.
        channel.Value = 0.0;
        channel.Subscribers.Clear();
        channel.Writer = nullptr;
        channel.OtherWriter = nullptr;
    }
}

std::vector<TWriterClash> TTerminal::WriterClashes() {
    std::vector<TWriterClash> clashes;
    TDecoderLock lock(*this, &kUserInterfaceOwner);
    // Starts at 1, because channel 0 is never stored into and so has no writers.
    for (int32_t number = 1; number < kChannelCount; ++number)
        if (const TKanal& channel = Channel(number); channel.OtherWriter)
            clashes.push_back({number, channel.Writer, channel.OtherWriter});
    return clashes;
}

void TTerminal::ForgetWriter(const void* writer) {
    TDecoderLock lock(*this, &kUserInterfaceOwner);
    for (TKanal& channel : Channels) {
        // The other port, if any, becomes the one that wrote last.
        if (channel.Writer == writer) {
            channel.Writer = channel.OtherWriter;
            channel.OtherWriter = nullptr;
        }
        if (channel.OtherWriter == writer)
            channel.OtherWriter = nullptr;
    }
}

void TTerminal::ForgetWriters() {
    TDecoderLock lock(*this, &kUserInterfaceOwner);
    for (TKanal& channel : Channels) {
        channel.Writer = nullptr;
        channel.OtherWriter = nullptr;
    }
}

void TTerminal::Connect() {
    // Each port on its own: a press while connected reopens the failed ports; otherwise the
    // connection goes live with every port opening.
    if (!AllOrNone()) {
        if (IsConnected()) {
            // Pressed again: the ports that failed are tried again.
            FPorts->OpenAll();
            FPorts->PortsPass();
            showLiveState();
            return;
        }
        startLive(-1);
        return;
    }
    // A press while a connect is under way (queued behind this one and run by the event
    // processing below, or made while names are looked up) is ignored.
    if (IsConnected() || FConnecting)
        return;
    if (FWaiting) {
        // Already trying again and again: try now.
        RetryConnect();
        return;
    }
    // Set before the events are processed, so that a press handled inside them sees a connect
    // under way, and a StopConnecting run inside them can clear it.
    FConnecting = true;
    if (FView) {
        FView->ShowConnectError({});
        FView->ShowStatus(kStatusYellow, UiText(SG_TEXT("Signalo", "Verbinden...")));
        FView->ProcessEvents();
    }
    if (!FConnecting)
        return; // given up from within the events just processed
    if (FPorts) {
        // PrepareConnect starts the lookups and openings, and ConnectPrepared tells whether they
        // have all finished already.
        FPorts->PrepareConnect();
        if (!FPorts->ConnectPrepared()) {
            // Host names are being looked up or serial lines open and settle on their ports'
            // threads: the connection pass finishes the connect once they are ready, and the
            // window goes on working meanwhile.
            FPassForConnect = true;
            if (FView)
                FView->SetConnectionPass(true);
            return;
        }
    }
    finishConnect();
}

void TTerminal::finishConnect() {
    FConnecting = false;
    const bool ok = FPorts ? FPorts->ConnectAll() : true;
    // The state is stored before UpdateFrames so that the frames draw it; a failed ConnectAll
    // leaves it false.
    Connected.store(ok, std::memory_order_release);
    if (FView)
        FView->UpdateFrames();
    if (!ok) {
        failConnect(FPorts ? FPorts->ConnectError() : std::string());
        return;
    }
    // Whether the pass already runs decides whether startConnected must start it. The flag is
    // cleared because the pass now serves the live connection.
    const bool passRunning = FPassForConnect;
    FPassForConnect = false;
    startConnected(passRunning);
}

void TTerminal::startConnected(bool passRunning) {
    if (FPorts && !FPorts->StartAll()) {
        // A receive thread the system refused: the ports opened are closed again, and the
        // connect fails with the reason.
        FPorts->DisconnectAll();
        Connected.store(false, std::memory_order_release);
        if (FView)
            FView->UpdateFrames();
        // Restoring the flag lets failConnect switch off the pass that was started for this
        // connect; when no pass ran, nothing is switched off.
        FPassForConnect = passRunning;
        failConnect(FPorts->ConnectError());
        return;
    }
    StartStream();
    // Drops are counted per connection.
    FDropReports.clear();
    if (!FView)
        return;
    FView->ShowDropReports({});
    FView->ShowStatus(kStatusGreen, UiText(SG_TEXT("Signalo", "Verbunden")));
    FView->ShowAlive(true);
    // A pass that was started for the connect keeps running and now serves the live connection.
    if (!passRunning)
        FView->SetConnectionPass(true);
}

void TTerminal::RetryConnect() {
    if (!FWaiting)
        return;
    // Lookups start once per round of retries; later timer ticks only check whether they have
    // finished, instead of starting them anew.
    if (FPorts && !FRetryPrepared) {
        FPorts->PrepareReconnect();
        FRetryPrepared = true;
    }
    finishRetry();
}

void TTerminal::finishRetry() {
    if (FPorts) {
        if (!FPorts->ConnectPrepared()) {
            // Names are looked up or a line settles: the connection pass looks again.
            if (!FPassForConnect && FView)
                FView->SetConnectionPass(true);
            FPassForConnect = true;
            return;
        }
        FRetryPrepared = false;
        // A failed try has closed what it opened; the status keeps saying what was lost.
        if (!FPorts->ReconnectAll()) {
            // FWaiting stays set and FRetryPrepared was cleared, so the next timer tick prepares a
            // fresh try.
            stopPassForConnect();
            return;
        }
    }
    // Success ends the waiting and stops the retry timer before the connection starts as after any
    // connect.
    FWaiting = false;
    Connected.store(true, std::memory_order_release);
    Trace("Connected again");
    if (FView) {
        FView->SetRetryTimer(false);
        FView->ShowConnectError({});
        FView->UpdateFrames();
    }
    const bool passRunning = FPassForConnect;
    FPassForConnect = false;
    startConnected(passRunning);
}

void TTerminal::stopPassForConnect() {
    if (FPassForConnect && FView)
        FView->SetConnectionPass(false);
    FPassForConnect = false;
}

void TTerminal::SetAutoReconnect(bool on) {
    FAutoReconnect.store(on, std::memory_order_release);
    if (!on)
        StopWaiting();
}

void TTerminal::StopWaiting() {
    if (!FWaiting)
        return;
    FWaiting = false;
    // Lookups are cancelled only when this round of retries started them.
    if (FRetryPrepared && FPorts)
        FPorts->CancelConnect();
    FRetryPrepared = false;
    stopPassForConnect();
    if (!FView)
        return;
    FView->SetRetryTimer(false);
    FView->ShowStatus(kStatusSilver, UiText(SG_TEXT("Signalo", "Getrennt")));
    FView->ShowConnectError({});
    FView->UpdateFrames();
}

void TTerminal::beginWaiting() {
    // The reason is read before Disconnect closes the ports and ends the connection; it is kept
    // for the trace and for the line beside the status.
    const std::string reason = FPorts ? FPorts->LostReason() : std::string();
    Disconnect();
    // Set only after Disconnect, which with FWaiting set would just stop the waiting instead of
    // ending the connection.
    FWaiting = true;
    FRetryPrepared = false;
    Trace("Waiting for the device: " + reason);
    if (!FView)
        return;
    FView->ShowStatus(kStatusYellow, UiText(SG_TEXT("Signalo", "Warte auf Gerät…")));
    FView->ShowConnectError(reason);
    FView->SetRetryTimer(true);
}

void TTerminal::failConnect(const std::string& reason) {
    stopPassForConnect();
    // Recording instruments hear a stop although nothing started: they close cleanly.
    StopStream();
    // An empty reason, as from StopConnecting, writes no trace but still clears the line beside
    // the status.
    if (!reason.empty())
        Trace("Connect failed: " + reason);
    if (FView) {
        FView->ShowStatus(kStatusSilver, UiText(SG_TEXT("Signalo", "Getrennt")));
        FView->ShowAlive(false);
        FView->ShowConnectError(reason);
    }
}

void TTerminal::startLive(int32_t index) {
    // The connection counts as on before any port is open.
    Connected.store(true, std::memory_order_release);
    // Forgetting the shown summary makes showLiveState draw the status afresh.
    FSummaryShown = false;
    FDropReports.clear();
    if (FView) {
        FView->ShowDropReports({});
        FView->ShowConnectError({});
    }
    if (index < 0)
        FPorts->OpenAll();
    else
        FPorts->OpenPort(index);
    // Changed instruments are compiled before the streams start.
    if (FInstruments && FTickList)
        CompileChanged(*this, *FInstruments, *FTickList);
    StartStream();
    if (FView) {
        FView->ShowAlive(true);
        FView->SetConnectionPass(true);
        FView->UpdateFrames();
    }
    FPorts->PortsPass();
    showLiveState();
}

void TTerminal::ConnectPort(int32_t index) {
    if (AllOrNone())
        return;
    // A port switched on while the connection is off turns the connection on with that port alone.
    if (!IsConnected()) {
        startLive(index);
        return;
    }
    FPorts->OpenPort(index);
    FPorts->PortsPass();
    showLiveState();
}

void TTerminal::DisconnectPort(int32_t index) {
    if (AllOrNone() || !IsConnected())
        return;
    // Closing the last open port ends the connection through showLiveState, once its summary shows
    // nothing active.
    FPorts->ClosePort(index);
    FPorts->PortsPass();
    showLiveState();
}

void TTerminal::PortsChanged() {
    if (AllOrNone() || !IsConnected())
        return;
    FPorts->PortsPass();
    showLiveState();
    // showLiveState may have ended the connection, hence the second check before the pass is
    // switched on.
    if (IsConnected() && FView)
        FView->SetConnectionPass(true);
}

void TTerminal::showLiveState() {
    if (!IsConnected())
        return;
    const TPortsSummary summary = FPorts->Summary();
    // Ports that are connected, opening or waiting for their device keep the connection alive.
    // With Total 0 there is nothing to lose, and the connection stays on.
    const bool active = summary.Connected + summary.Connecting + summary.Waiting > 0;
    // Every port failed for good or switched off: nothing can come in any more.
    if (summary.Total > 0 && !active) {
        std::string reason;
        for (const std::string& line : summary.Reasons)
            reason += (reason.empty() ? "" : "; ") + line;
        endConnection(reason);
        return;
    }
    // An unchanged summary is not drawn again, so repeated passes leave the view alone.
    if (FSummaryShown && summary == FShownSummary)
        return;
    FSummaryShown = true;
    FShownSummary = summary;
    if (!FView)
        return;
    std::string reasons;
    for (const std::string& line : summary.Reasons)
        reasons += (reasons.empty() ? "" : "; ") + line;
    // Any connected port, or no ports at all, shows green. Otherwise opening ports show the yellow
    // connecting status, and the rest show that they wait for the device.
    if (summary.Connected > 0 || summary.Total == 0)
        FView->ShowStatus(kStatusGreen, UiText(SG_TEXT("Signalo", "Verbunden")));
    else if (summary.Connecting > 0)
        FView->ShowStatus(kStatusYellow, UiText(SG_TEXT("Signalo", "Verbinden...")));
    else
        FView->ShowStatus(kStatusYellow, UiText(SG_TEXT("Signalo", "Warte auf Gerät…")));
    FView->ShowConnectError(reasons);
}

void TTerminal::endConnection(const std::optional<std::string>& reason) {
    if (FView)
        FView->SetConnectionPass(false);
    if (FPorts)
        FPorts->DisconnectAll();
    Connected.store(false, std::memory_order_release);
    FSummaryShown = false;
    StopStream();
    // StopStream halts the tick timer, so this one last Tick draws the final values, flips the
    // indicator and reports the drops.
    Tick();
    if (reason && !reason->empty())
        Trace("Connection ended: " + *reason);
    if (!FView)
        return;
    FView->ShowStatus(kStatusSilver, UiText(SG_TEXT("Signalo", "Getrennt")));
    FView->ShowAlive(false);
    // nullopt leaves the line beside the status as it was, while an empty string clears it.
    if (reason)
        FView->ShowConnectError(*reason);
    FView->UpdateFrames();
}

bool TTerminal::IsConnecting() const {
    if (FConnecting)
        return true;
    if (AllOrNone() || !IsConnected())
        return false;
    // Each on its own and connected: the connection counts as connecting while any port is still
    // opening.
    return FPorts->AnyOpening();
}

void TTerminal::Disconnect() {
    // The checks go in this order because a waiting or connecting terminal is not connected, and
    // each of the two states has its own way to stop.
    if (FWaiting) {
        StopWaiting();
        return;
    }
    if (FConnecting) {
        StopConnecting();
        return;
    }
    if (!IsConnected())
        return;
    // What a port failed with is no news once the user ended the connection; all or none keeps
    // showing why the last connect failed.
    endConnection(AllOrNone() ? std::nullopt : std::optional<std::string>(std::string()));
}

void TTerminal::StopConnecting() {
    if (!FConnecting)
        return;
    // Given up as a failed connect: what was opened so far is closed again.
    FConnecting = false;
    if (FPorts)
        FPorts->CancelConnect();
    if (FView)
        FView->UpdateFrames();
    failConnect({});
}

void TTerminal::ConnectionPass() {
    if (FConnecting) {
        // Polls the lookups that Connect started, and finishConnect takes the result once they are
        // ready. Without a port list there is nothing to wait for.
        if (!FPorts || FPorts->ConnectPrepared())
            finishConnect();
        return;
    }
    if (FWaiting) {
        // Only a prepared retry can be finished; the retry timer prepares the next one.
        if (FRetryPrepared)
            finishRetry();
        return;
    }
    if (!IsConnected())
        return;
    if (FTerm && FTerm->Enabled() && FView)
        FView->RefreshTerminal();
    if (!AllOrNone()) {
        FPorts->PortsPass();
        showLiveState();
        return;
    }
    // All or none: the pass acts only when a port was lost, and then either waits for the device
    // or ends the connection.
    if (!FPorts || !FPorts->AnyLost())
        return;
    if (AutoReconnect()) {
        beginWaiting();
        return;
    }
    Disconnect();
}

void TTerminal::Tick() {
    // Instruments made or changed while connected follow their channels from now on.
    if (!AllOrNone() && FInstruments && FTickList)
        CompileChanged(*this, *FInstruments, *FTickList);
    if (FTickList)
        for (TSGElementBase* element : *FTickList)
            element->UpdateDisplay();
    // Flips on every tick, so the indicator alternates between white and black while the tick
    // runs.
    AliveOn = !AliveOn;
    if (FView)
        FView->SetAliveColor(AliveOn ? kAliveWhite : kAliveBlack);
    reportDrops();
}

void TTerminal::reportDrops() {
    if (!FPorts)
        return;
    std::vector<std::string> reports = FPorts->DropReports();
    // Equal lists mean nothing is new. Otherwise only the lines not shown before are traced, and
    // the view gets the whole new list.
    if (reports == FDropReports)
        return;
    for (const std::string& report : reports)
        if (std::find(FDropReports.begin(), FDropReports.end(), report) == FDropReports.end())
            Trace(report);
    FDropReports = std::move(reports);
    if (FView)
        FView->ShowDropReports(FDropReports);
}

void TTerminal::StartStream() {
    // The tick timer runs even without an instrument list. Only instruments with FWantsStream hear
    // the start, and StopStream does the same for the stop.
    if (FView)
        FView->SetTickTimer(true);
    if (!FInstruments)
        return;
    for (TSGElementBase* element : *FInstruments)
        if (element->FWantsStream)
            element->StreamStart();
}

void TTerminal::StopStream() {
    if (FView)
        FView->SetTickTimer(false);
    if (!FInstruments)
        return;
    for (TSGElementBase* element : *FInstruments)
        if (element->FWantsStream)
            element->StreamStop();
}
