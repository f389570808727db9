#include "core/Terminal.h"

#include "TestInstrument.h"
#include "core/Term.h"
#include "core/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Records every call the channel table makes on the main window, as one log of texts.
class TRecordingView : public TConnectionView {
public:
    // Colours go through ColorToText, so entries read as "status", then the colour as "$" and
    // eight hex digits, then the text.
    void ShowStatus(TColor color, const std::string& text) override {
        Log.push_back("status " + ColorToText(color) + " " + text);
    }
    void ShowAlive(bool visible) override { Log.push_back(visible ? "alive shown" : "alive hidden"); }
    void SetAliveColor(TColor color) override { Log.push_back("alive " + ColorToText(color)); }
    void ProcessEvents() override { Log.push_back("events"); }
    void SetTickTimer(bool running) override { Log.push_back(running ? "timer on" : "timer off"); }
    void SetConnectionPass(bool running) override { Log.push_back(running ? "pass on" : "pass off"); }
    void SetRetryTimer(bool running) override { Log.push_back(running ? "retry on" : "retry off"); }
    void UpdateFrames() override { Log.push_back("frames"); }
    void RefreshTerminal() override { Log.push_back("terminal"); }
    void ShowMessage(const std::string& text, TMessageClosed) override { Log.push_back("message " + text); }
    // ConnectError starts as "never shown", so a test can tell a call with an empty reason from no
    // call at all; a later test expects "" and so checks that a successful connect still called
    // this with an empty reason.
    void ShowConnectError(const std::string& reason) override { ConnectError = reason; }
    void ShowDropReports(const std::vector<std::string>& reports) override {
        DropReports = reports;
        // DropShows counts calls, because DropReports alone looks the same whether an unchanged
        // list was shown again or not.
        ++DropShows;
    }
    std::vector<std::string> Log;
    std::string ConnectError = "never shown";
    std::vector<std::string> DropReports;
    int DropShows = 0;
};

// Processing events runs what the test queued, once: a click that waited behind "Verbinden".
class TQueuedClickView : public TRecordingView {
public:
    void ProcessEvents() override {
        TRecordingView::ProcessEvents();
        if (Queued) {
            // The callback is taken out and the member nulled before it runs, so a callback that
            // itself reaches ProcessEvents (Connect does) cannot run it a second time; nulling
            // also avoids relying on the state of a moved-from std::function.
            auto click = std::move(Queued);
            Queued = nullptr;
            click();
        }
    }
    std::function<void()> Queued;
};

// Port list stand-in whose connect result and lost state the test sets.
class TScriptedPorts : public TPortControl {
public:
    void PrepareConnect() override { ++Prepares; }
    // Prepared set to false keeps the connect waiting for names, so Connect or RetryConnect
    // returns and a later ConnectionPass has to finish it.
    bool ConnectPrepared() override { return Prepared; }
    void CancelConnect() override { Log.push_back("cancel"); }
    bool ConnectAll() override {
        Log.push_back("connect all");
        return Succeeds;
    }
    // A reason is returned only when ConnectAll or StartAll fails; after both succeed it is empty,
    // which is what the view then shows.
    std::string ConnectError() const override { return Succeeds && Starts ? std::string() : Error; }
    void DisconnectAll() override { Log.push_back("disconnect all"); }
    bool StartAll() override {
        Log.push_back("start all");
        return Starts;
    }
    bool AnyLost() override { return Lost; }
    std::vector<std::string> DropReports() const override { return Drops; }
    void SendAll(std::string_view) override {}
    bool Succeeds = true;
    bool Starts = true;
    bool Lost = false;
    bool Prepared = true;
    int Prepares = 0;
    std::string Error;
    std::vector<std::string> Drops;
    // Log refers to the view's log, so port calls land in the same sequence as view calls.
    std::vector<std::string>& Log;
    explicit TScriptedPorts(std::vector<std::string>& log) : Log(log) {}
};

// An instrument that records a stream, like a chart or the recorder.
class TStreamingInstrument : public TTestInstrument {
public:
    // FWantsStream makes the terminal's connect and disconnect reach StreamStart and StreamStop,
    // which are counted here; a failed connect still counts one stop with no start.
    TStreamingInstrument() : TTestInstrument("#1") { FWantsStream = true; }
    void StreamStart() override { ++Starts; }
    void StreamStop() override { ++Stops; }
    int Starts = 0;
    int Stops = 0;
};

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // View, ports and term are set before any Connect, since even the first connect step
        // writes to the view and calls the ports.
        terminal.SetView(&view);
        terminal.SetPortList(&ports);
        terminal.SetTerm(&term);
        instruments.Add(&display);
        instruments.Add(&recorder);
        // CompileAll runs before the lists are handed over; the tick test shows both instruments
        // end up in tickList, since each is redrawn once per tick.
        CompileAll(terminal, instruments, tickList);
        terminal.SetInstrumentLists(&instruments, &tickList);
    }

    TTerminal terminal;
    TQueuedClickView view;
    // ports binds to view.Log while it is being constructed, which works because view is declared
    // before ports and so is built first.
    TScriptedPorts ports{view.Log};
    TTerm term;
    TTestInstrument display{"#5"};
    TStreamingInstrument recorder;
    TInstrumentList instruments;
    TInstrumentList tickList;
};

// "events" comes before "connect all", so presses queued behind "Verbinden..." run before any port
// opens; "pass on" comes last, after the status shows the connection.
TEST_F(ConnectionTest, SuccessfulConnectStartsEverythingInOrder) {
    terminal.Connect();
    EXPECT_TRUE(terminal.IsConnected());
    const std::vector<std::string> expected = {
        "status $0000FFFF Verbinden...", "events", "connect all", "frames", "start all", "timer on",
        "status $0000FF00 Verbunden", "alive shown", "pass on"};
    EXPECT_EQ(view.Log, expected);
    EXPECT_EQ(recorder.Starts, 1);
    EXPECT_EQ(recorder.Stops, 0);
}

// Without ConnectAll success there is no "start all" and no "pass on", yet the streaming
// instrument is stopped once although it never started.
TEST_F(ConnectionTest, FailedConnectStopsStreamsAndShowsDisconnected) {
    ports.Succeeds = false;
    terminal.Connect();
    EXPECT_FALSE(terminal.IsConnected());
    const std::vector<std::string> expected = {"status $0000FFFF Verbinden...", "events", "connect all", "frames",
                                               "timer off", "status $00C0C0C0 Getrennt", "alive hidden"};
    EXPECT_EQ(view.Log, expected);
    EXPECT_EQ(recorder.Starts, 0);
    EXPECT_EQ(recorder.Stops, 1);
}

// When StartAll fails, the ports already opened are closed again and the frames are redrawn a
// second time before the disconnected status; the port's reason reaches ShowConnectError
// unchanged.
TEST_F(ConnectionTest, AReceiveThreadTheSystemRefusesClosesThePortsAndFailsTheConnectWithTheReason) {
    ports.Starts = false;
    ports.Error = "Empfangsthread konnte nicht gestartet werden: Serielle Schnittstelle /dev/pts/7: "
                  "Die Ressource ist zur Zeit nicht verfügbar";
    terminal.Connect();
    EXPECT_FALSE(terminal.IsConnected());
    const std::vector<std::string> expected = {
        "status $0000FFFF Verbinden...", "events", "connect all", "frames", "start all", "disconnect all",
        "frames", "timer off", "status $00C0C0C0 Getrennt", "alive hidden"};
    EXPECT_EQ(view.Log, expected);
    EXPECT_EQ(view.ConnectError, ports.Error);
    EXPECT_EQ(recorder.Starts, 0);
    EXPECT_EQ(recorder.Stops, 1);
}

// A Disconnect while disconnected writes nothing, and a second Connect while connected writes
// nothing and does not start the streams again.
TEST_F(ConnectionTest, ConnectWhileConnectedAndDisconnectWhileDisconnectedDoNothing) {
    terminal.Disconnect();
    EXPECT_TRUE(view.Log.empty());
    terminal.Connect();
    view.Log.clear();
    terminal.Connect();
    EXPECT_TRUE(view.Log.empty());
    EXPECT_EQ(recorder.Starts, 1);
}

TEST_F(ConnectionTest, DisconnectShowsLastValuesOnceAndHidesTheIndicator) {
    terminal.Connect();
    view.Log.clear();
    // The colour written during disconnect depends on the blink state at that moment: with AliveOn
    // true the test expects $00000000, otherwise $00FFFFFF.
    const bool aliveBefore = terminal.AliveOn;
    terminal.Disconnect();
    EXPECT_FALSE(terminal.IsConnected());
    const std::vector<std::string> expected = {
        "pass off", "disconnect all", "timer off", aliveBefore ? "alive $00000000" : "alive $00FFFFFF",
        "status $00C0C0C0 Getrennt", "alive hidden", "frames"};
    EXPECT_EQ(view.Log, expected);
    // The disconnect runs one last display update, so the instrument shows its final values
    // exactly once.
    EXPECT_EQ(display.UpdateDisplayCalls, 1);
    EXPECT_EQ(recorder.Stops, 1);
}

// Tick needs no connection; the two ticks write alternating colours, $00FFFFFF first, and redraw
// every instrument of the tick list each time.
TEST_F(ConnectionTest, TickRedrawsTheTickListAndBlinks) {
    terminal.Tick();
    terminal.Tick();
    EXPECT_EQ(display.UpdateDisplayCalls, 2);
    EXPECT_EQ(recorder.UpdateDisplayCalls, 2);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"alive $00FFFFFF", "alive $00000000"}));
}

// A function-local static lets traceLine, a plain function with no captures as SetTraceHook needs,
// reach the collected lines.
std::vector<std::string>& tracedLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Only the message is kept; the other two arguments are ignored.
void traceLine(std::string_view message, std::string_view, std::string_view) {
    tracedLines().emplace_back(message);
}

// Each report text is traced once when it first appears: first is traced once despite two ticks,
// and the tick with more and other adds both, giving the three expected lines.
TEST_F(ConnectionTest, TheTickShowsAndTracesWhatTheSystemDroppedUntilTheNextConnect) {
    tracedLines().clear();
    SetTraceHook(&traceLine);
    const std::string first = "127.0.0.1/15005: 11.582 Datagramme vom System verworfen";
    const std::string more = "127.0.0.1/15005: 12.001 Datagramme vom System verworfen";
    const std::string other = "127.0.0.1/15006: 3 Datagramme vom System verworfen";
    terminal.Connect();
    ASSERT_TRUE(terminal.IsConnected());
    EXPECT_TRUE(view.DropReports.empty());

    ports.Drops = {first};
    terminal.Tick();
    EXPECT_EQ(view.DropReports, ports.Drops);
    const int shows = view.DropShows;
    terminal.Tick();
    EXPECT_EQ(view.DropShows, shows) << "unchanged counts are not shown again";

    ports.Drops = {more, other};
    terminal.Tick();
    EXPECT_EQ(view.DropReports, ports.Drops);

    // The last counts stay after the disconnect's final tick and go with the next connect.
    terminal.Disconnect();
    EXPECT_EQ(view.DropReports, ports.Drops);
    ports.Drops.clear();
    terminal.Connect();
    EXPECT_TRUE(view.DropReports.empty());
    // The hook is removed before comparing, so traces from later tests do not reach this static
    // list.
    SetTraceHook(nullptr);
    EXPECT_EQ(tracedLines(), (std::vector<std::string>{first, more, other}));
}

// Without SetTerm enabled the pass writes nothing; once enabled it refreshes the terminal; with a
// lost port and no automatic reconnect it disconnects.
TEST_F(ConnectionTest, ConnectionPassRefreshesTheEnabledTerminalAndNoticesLostPorts) {
    terminal.Connect();
    view.Log.clear();
    terminal.ConnectionPass();
    EXPECT_TRUE(view.Log.empty()) << "terminal view disabled";
    term.SetEnabled(true);
    terminal.ConnectionPass();
    EXPECT_EQ(view.Log, std::vector<std::string>{"terminal"});
    ports.Lost = true;
    terminal.ConnectionPass();
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_NE(std::find(view.Log.begin(), view.Log.end(), "disconnect all"), view.Log.end());
}

// ---- Connecting while names are looked up, and presses during a connect

TEST_F(ConnectionTest, APressQueuedBehindVerbindenIsIgnored) {
    // The queued press calls Connect from inside the first Connect's ProcessEvents; the expected
    // log equals a single plain connect, so the nested call changed nothing.
    view.Queued = [this] { terminal.Connect(); };
    terminal.Connect();
    EXPECT_EQ(view.Queued, nullptr) << "the queued press ran";
    EXPECT_TRUE(terminal.IsConnected());
    EXPECT_EQ(recorder.Starts, 1);
    const std::vector<std::string> expected = {
        "status $0000FFFF Verbinden...", "events", "connect all", "frames", "start all", "timer on",
        "status $0000FF00 Verbunden", "alive shown", "pass on"};
    EXPECT_EQ(view.Log, expected) << "the queued press connected on its own";
    terminal.Disconnect();
    EXPECT_EQ(recorder.Stops, 1);
}

// With names pending, Connect stops after "events", turns the pass on and reports IsConnecting;
// the remaining connect steps follow only in the pass that finds the ports prepared.
TEST_F(ConnectionTest, AConnectWaitingForNamesReturnsAndThePassFinishesIt) {
    ports.Prepared = false;
    terminal.Connect();
    EXPECT_TRUE(terminal.IsConnecting());
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_EQ(ports.Prepares, 1);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"status $0000FFFF Verbinden...", "events", "pass on"}));

    terminal.Connect();
    terminal.ConnectionPass();
    // A second press while connecting does not call PrepareConnect again.
    EXPECT_EQ(ports.Prepares, 1) << "a press while connecting is ignored";
    EXPECT_EQ(view.Log.size(), 3u) << "nothing happens until the names are there";

    ports.Prepared = true;
    terminal.ConnectionPass();
    EXPECT_FALSE(terminal.IsConnecting());
    EXPECT_TRUE(terminal.IsConnected());
    const std::vector<std::string> expected = {"status $0000FFFF Verbinden...",
                                               "events",
                                               "pass on",
                                               "connect all",
                                               "frames",
                                               "start all",
                                               "timer on",
                                               "status $0000FF00 Verbunden",
                                               "alive shown"};
    EXPECT_EQ(view.Log, expected) << "the pass already runs: it is not started twice";
    EXPECT_EQ(recorder.Starts, 1);
    EXPECT_EQ(view.ConnectError, "");
}

// A connect that fails after the names turns the pass off before the tick timer and status, and
// shows the port's reason.
TEST_F(ConnectionTest, AFailedConnectAfterTheNamesShowsItsReasonAndStopsThePass) {
    ports.Prepared = false;
    ports.Succeeds = false;
    ports.Error = "UDP-Empfangsport device.test/15005: Name \"device.test\" kann nicht aufgelöst werden: "
                  "keine Antwort innerhalb von 5000 ms";
    terminal.Connect();
    ports.Prepared = true;
    terminal.ConnectionPass();
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_FALSE(terminal.IsConnecting());
    const std::vector<std::string> expected = {"status $0000FFFF Verbinden...",
                                               "events",
                                               "pass on",
                                               "connect all",
                                               "frames",
                                               "pass off",
                                               "timer off",
                                               "status $00C0C0C0 Getrennt",
                                               "alive hidden"};
    EXPECT_EQ(view.Log, expected);
    EXPECT_EQ(view.ConnectError, ports.Error);
    EXPECT_EQ(recorder.Starts, 0);
    EXPECT_EQ(recorder.Stops, 1);
}

// Disconnect during the lookup cancels it before anything else, and a later pass that finds the
// ports prepared does nothing.
TEST_F(ConnectionTest, TrennenWhileNamesAreLookedUpGivesTheConnectUp) {
    ports.Prepared = false;
    terminal.Connect();
    view.Log.clear();
    terminal.Disconnect();
    EXPECT_FALSE(terminal.IsConnecting());
    EXPECT_FALSE(terminal.IsConnected());
    const std::vector<std::string> expected = {
        "cancel", "frames", "pass off", "timer off", "status $00C0C0C0 Getrennt", "alive hidden"};
    EXPECT_EQ(view.Log, expected);
    EXPECT_EQ(recorder.Stops, 1);

    ports.Prepared = true;
    view.Log.clear();
    terminal.ConnectionPass();
    EXPECT_TRUE(view.Log.empty()) << "a late answer connects nothing";
    EXPECT_FALSE(terminal.IsConnected());
}

// A Disconnect run from the first Connect's ProcessEvents ends the connect before PrepareConnect,
// so no port is opened and the log ends with the indicator hidden.
TEST_F(ConnectionTest, TrennenFromTheEventsOfVerbindenGivesTheConnectUpBeforeItStarts) {
    view.Queued = [this] { terminal.Disconnect(); };
    terminal.Connect();
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_FALSE(terminal.IsConnecting());
    EXPECT_EQ(ports.Prepares, 0);
    EXPECT_EQ(std::count(view.Log.begin(), view.Log.end(), "connect all"), 0);
    EXPECT_EQ(view.Log.back(), "alive hidden");
}

// ---- Retrying after a lost port while the ports open on their own threads

class RetryTest : public ConnectionTest {
protected:
    // Connected, then the port is lost with the automatic reconnect on: the program waits.
    void SetUp() override {
        // One pass with a lost port and automatic reconnect on leaves the terminal waiting; Lost
        // is then reset so later passes do not see the loss again. The ASSERT aborts SetUp, and
        // gtest then skips the test body.
        ConnectionTest::SetUp();
        terminal.SetAutoReconnect(true);
        terminal.Connect();
        ports.Lost = true;
        terminal.ConnectionPass();
        ports.Lost = false;
        ASSERT_TRUE(terminal.IsWaiting());
        view.Log.clear();
    }
};

// A retry writes no "Verbinden..." status and no "events"; with ports still opening only the pass
// is turned on, and the retry timer is turned off only once the ports are connected.
TEST_F(RetryTest, ARetryWhosePortsAreStillOpeningIsFinishedByTheConnectionPass) {
    ports.Prepared = false;
    terminal.RetryConnect();
    EXPECT_TRUE(terminal.IsWaiting());
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_EQ(view.Log, std::vector<std::string>{"pass on"});

    terminal.RetryConnect();
    terminal.ConnectionPass();
    EXPECT_EQ(view.Log, std::vector<std::string>{"pass on"}) << "nothing happens until the ports are ready";

    ports.Prepared = true;
    terminal.ConnectionPass();
    EXPECT_FALSE(terminal.IsWaiting());
    EXPECT_TRUE(terminal.IsConnected());
    const std::vector<std::string> expected = {"pass on",   "connect all", "retry off", "frames",
                                               "start all", "timer on",    "status $0000FF00 Verbunden",
                                               "alive shown"};
    EXPECT_EQ(view.Log, expected) << "the pass already runs: it is not started twice";
}

// A failed retry turns the pass off but leaves the terminal waiting, with no "retry off" in the
// log.
TEST_F(RetryTest, AFailedRetryStopsThePassAndKeepsWaiting) {
    ports.Prepared = false;
    terminal.RetryConnect();
    ports.Prepared = true;
    ports.Succeeds = false;
    terminal.ConnectionPass();
    EXPECT_TRUE(terminal.IsWaiting());
    EXPECT_EQ(view.Log, (std::vector<std::string>{"pass on", "connect all", "pass off"}));
}

// StopWaiting cancels the pending open, stops the pass and the retry timer, then shows the
// disconnected status; a port that opens later connects nothing.
TEST_F(RetryTest, GivingUpTheWaitingCancelsARetryUnderWay) {
    ports.Prepared = false;
    terminal.RetryConnect();
    view.Log.clear();
    terminal.StopWaiting();
    EXPECT_FALSE(terminal.IsWaiting());
    const std::vector<std::string> expected = {"cancel", "pass off", "retry off", "status $00C0C0C0 Getrennt",
                                               "frames"};
    EXPECT_EQ(view.Log, expected);

    ports.Prepared = true;
    view.Log.clear();
    terminal.ConnectionPass();
    EXPECT_TRUE(view.Log.empty()) << "a line that opens late connects nothing";
    EXPECT_FALSE(terminal.IsConnected());
}

} // namespace
