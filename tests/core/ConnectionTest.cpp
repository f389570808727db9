#include "core/Terminal.h"

#include "TestInstrument.h"
#include "core/Term.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records every call the channel table makes on the main window, as one log of texts.
class TRecordingView : public TConnectionView {
public:
    void ShowStatus(TColor color, const std::string& text) override {
        Log.push_back("status " + ColorToText(color) + " " + text);
    }
    void ShowAlive(bool visible) override { Log.push_back(visible ? "alive shown" : "alive hidden"); }
    void SetAliveColor(TColor color) override { Log.push_back("alive " + ColorToText(color)); }
    void ProcessEvents() override { Log.push_back("events"); }
    void SetTickTimer(bool running) override { Log.push_back(running ? "timer on" : "timer off"); }
    void SetConnectionPass(bool running) override { Log.push_back(running ? "pass on" : "pass off"); }
    void UpdateFrames() override { Log.push_back("frames"); }
    void RefreshTerminal() override { Log.push_back("terminal"); }
    void ShowMessage(const std::string& text, TMessageClosed) override { Log.push_back("message " + text); }
    std::vector<std::string> Log;
};

// Port list stand-in whose connect result and lost state the test sets.
class TScriptedPorts : public TPortControl {
public:
    bool ConnectAll() override {
        Log.push_back("connect all");
        return Succeeds;
    }
    void DisconnectAll() override { Log.push_back("disconnect all"); }
    void StartAll() override { Log.push_back("start all"); }
    bool AnyLost() override { return Lost; }
    void SendAll(std::string_view) override {}
    bool Succeeds = true;
    bool Lost = false;
    std::vector<std::string>& Log;
    explicit TScriptedPorts(std::vector<std::string>& log) : Log(log) {}
};

// An instrument that records a stream, like a chart or the recorder.
class TStreamingInstrument : public TTestInstrument {
public:
    TStreamingInstrument() : TTestInstrument("#1") { FWantsStream = true; }
    void StreamStart() override { ++Starts; }
    void StreamStop() override { ++Stops; }
    int Starts = 0;
    int Stops = 0;
};

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal.SetView(&view);
        terminal.SetPortList(&ports);
        terminal.SetTerm(&term);
        instruments.Add(&display);
        instruments.Add(&recorder);
        CompileAll(terminal, instruments, tickList);
        terminal.SetInstrumentLists(&instruments, &tickList);
    }

    TTerminal terminal;
    TRecordingView view;
    TScriptedPorts ports{view.Log};
    TTerm term;
    TTestInstrument display{"#5"};
    TStreamingInstrument recorder;
    TInstrumentList instruments;
    TInstrumentList tickList;
};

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
    const bool aliveBefore = terminal.AliveOn;
    terminal.Disconnect();
    EXPECT_FALSE(terminal.IsConnected());
    const std::vector<std::string> expected = {
        "pass off", "disconnect all", "timer off", aliveBefore ? "alive $00000000" : "alive $00FFFFFF",
        "status $00C0C0C0 Getrennt", "alive hidden", "frames"};
    EXPECT_EQ(view.Log, expected);
    EXPECT_EQ(display.UpdateDisplayCalls, 1);
    EXPECT_EQ(recorder.Stops, 1);
}

TEST_F(ConnectionTest, TickRedrawsTheTickListAndBlinks) {
    terminal.Tick();
    terminal.Tick();
    EXPECT_EQ(display.UpdateDisplayCalls, 2);
    EXPECT_EQ(recorder.UpdateDisplayCalls, 2);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"alive $00FFFFFF", "alive $00000000"}));
}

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

} // namespace
