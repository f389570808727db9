// Ports that connect, fail, are lost and come back each on their own, against real components on
// 127.0.0.1: a pseudo-terminal for a serial device, UDP sockets and a mosquitto broker.

#include "ports/PortList.h"

#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/Mosquitto.h"
#include "ports/MqttPort.h"
#include "ports/NetworkPortFixture.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

bool sendTo(const std::string& port, const std::string& datagram) {
    TUdpSocket sender;
    return sender.SetRemote("127.0.0.1", port) && sender.Send(datagram);
}

// Three devices at once: a serial line on channel 5, a UDP sender on channel 6 and an MQTT
// publisher on channel 7, each read by a port of its own.
class LivePortsTest : public ::testing::Test, public NetworkPortFixture {
protected:
    // Starts the broker, the pseudo-terminal and the publisher before any port refers to them,
    // then adds the three ports to the list the terminal uses.
    void SetUp() override {
        ASSERT_TRUE(broker.start()) << "mosquitto did not start";
        // Made after the broker started, so that its process holds no copy of the device's end.
        pty.emplace();
        ASSERT_TRUE(pty->ok()) << "no pseudo-terminal available";
        publisher.emplace(broker.port);
        ASSERT_TRUE(publisher->connected);
        terminal.SetView(&view);
        terminal.SetPortList(&ports);
        terminal.SetInstrumentLists(&instruments, &tickList);
        serial = ports.Add<TComPort>();
        serial->PortName = pty->path;
        serial->SettleTimeMs = 0;
        udp = ports.Add<TUDPRecv>();
        udp->IP = "127.0.0.1";
        udp->Port = freeUdpPort();
        mqtt = ports.Add<TMqttPort>();
        mqtt->Host = "127.0.0.1";
        mqtt->Port = broker.portText();
        mqtt->ClientId = "signalo-live-test";
        // The multi-level filter takes lab/x, the topic eachDelivers publishes on.
        mqtt->Topic = "lab/#";
    }
    // Ends the terminal's connection after each test, whatever state its ports were left in.
    void TearDown() override { terminal.Disconnect(); }

    // Runs the connection passes, as the window's timer does, until the condition holds.
    bool passUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
        // Each poll runs one connection pass before testing, so the ports' states change between
        // polls as they would under the timer; false once timeoutMs runs out.
        return WaitUntil(
            [&] {
                terminal.ConnectionPass();
                return condition();
            },
            timeoutMs);
    }
    bool allConnected() {
        return ports.StateOf(*serial) == TPortState::Connected &&
               ports.StateOf(*udp) == TPortState::Connected && ports.StateOf(*mqtt) == TPortState::Connected;
    }
    // One value from each device that is meant to run, and a wait until each arrived.
    bool eachDelivers(bool viaSerial, bool viaUdp, bool viaMqtt) {
        // Counts are taken before sending, so values delivered earlier cannot satisfy the wait:
        // channel 6 at 4 calls needs a fifth.
        const int before5 = channel5.SetValueCalls.load();
        const int before6 = channel6.SetValueCalls.load();
        const int before7 = channel7.SetValueCalls.load();
        // A failed send ends the check at once with false, without waiting.
        if (viaSerial && !pty->writeMaster("#5F1;"))
            return false;
        if (viaUdp && !sendTo(udp->Port, "#6F2;"))
            return false;
        if (viaMqtt && !publisher->publish("lab/x", "#7F3;"))
            return false;
        return passUntil([&] {
            // Devices not asked for are not checked, so a port left failed does not hold up the
            // wait.
            return (!viaSerial || channel5.SetValueCalls.load() > before5) &&
                   (!viaUdp || channel6.SetValueCalls.load() > before6) &&
                   (!viaMqtt || channel7.SetValueCalls.load() > before7);
        });
    }

    // Optional so SetUp can make it only after the broker started.
    std::optional<PtyPair> pty;
    TestMosquitto broker;
    // Optional so it can be made again once a stopped broker is back.
    std::optional<TestMqttClient> publisher;
    TPortList ports{context()};
    TComPort* serial = nullptr;
    TUDPRecv* udp = nullptr;
    TMqttPort* mqtt = nullptr;
    // A broker that asks for a login, for the case that needs one.
    std::optional<TestMosquitto> secured;
};

TEST_F(LivePortsTest, ThreeDevicesStreamAtOnce) {
    terminal.Connect();
    ASSERT_TRUE(terminal.IsConnected());
    ASSERT_TRUE(passUntil([&] { return allConnected(); }));
    EXPECT_EQ(view.Status(), "Verbunden");
    // Three rounds in a row, each needing a new value on channels 5, 6 and 7.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(eachDelivers(true, true, true)) << round;
    EXPECT_TRUE(view.Messages().empty());
}

TEST_F(LivePortsTest, APortThatCannotOpenFailsAloneWithItsReasonAndTheOthersRun) {
    TUdpSocket holder;
    // Port 0 lets the system choose a free port; holding it bound puts the UDP case's port already
    // in use.
    ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
    struct Case {
        const char* name;
        TSGPort* broken;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        std::string reasonStart;
    };
    // The working settings, kept so each case's mendIt can put them back.
    const std::string goodUdp = udp->Port;
    const std::string goodLine = pty->path;
    const Case cases[] = {
        {"serial line missing", serial, [&] { serial->PortName = "/dev/signalo-no-such-line"; },
         [&] { serial->PortName = goodLine; }, "Serielle Schnittstelle /dev/signalo-no-such-line"},
        {"UDP port in use", udp, [&] { udp->Port = std::to_string(holder.LocalPort()); },
         [&] { udp->Port = goodUdp; }, "UDP"},
        {"MQTT password wrong", mqtt,
         [&] {
             mqtt->User = "someone";
             mqtt->Password = "wrong";
             // A broker that asks for a login.
             broker.stop();
             // A second broker that refuses anonymous clients; the first one is stopped, so the
             // publisher cannot deliver while this case runs.
             secured.emplace("allow_anonymous false\n");
             ASSERT_TRUE(secured->start());
             mqtt->Port = secured->portText();
         },
         [&] {
             mqtt->User.clear();
             mqtt->Password.clear();
             mqtt->Port = broker.portText();
         },
         "MQTT 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        terminal.Connect();
        ASSERT_TRUE(terminal.IsConnected());
        ASSERT_TRUE(passUntil([&] {
            // The broken port must fail while both others connect.
            return ports.StateOf(*c.broken) == TPortState::Failed && ports.Summary().Connected == 2;
        }));
        // rfind from position 0 tests only whether the reason begins with the expected text.
        EXPECT_EQ(c.broken->Live.Reason.rfind(c.reasonStart, 0), 0u) << c.broken->Live.Reason;
        EXPECT_EQ(view.Status(), "Verbunden");
        EXPECT_EQ(view.ConnectError(), c.broken->Live.Reason);
        // The MQTT publisher is left out while the secured broker runs, since its own broker is
        // stopped.
        EXPECT_TRUE(eachDelivers(c.broken != serial, c.broken != udp, c.broken != mqtt && !secured));
        EXPECT_TRUE(view.Messages().empty()) << "no box blocks the window for one port";
        terminal.Disconnect();
        EXPECT_FALSE(serial->IsConnected() || udp->IsConnected() || mqtt->IsConnected());
        c.mendIt();
        // Only the MQTT case sets secured: the refusing broker goes, the first broker starts again
        // and a new publisher replaces the one whose broker was stopped.
        if (secured) {
            secured.reset();
            ASSERT_TRUE(broker.start());
            publisher.emplace(broker.port);
            ASSERT_TRUE(publisher->connected);
        }
    }
}

TEST_F(LivePortsTest, ALostSerialLineIsShownOnItsPortWhileTheOthersKeepTheirRate) {
    terminal.Connect();
    ASSERT_TRUE(passUntil([&] { return allConnected(); }));
    // Closing the master side takes the device away; the serial port is expected to fail with a
    // lost-connection reason naming the line.
    pty->closeMaster();
    ASSERT_TRUE(passUntil([&] { return ports.StateOf(*serial) == TPortState::Failed; }));
    EXPECT_EQ(serial->Live.Reason, "Verbindung zu " + pty->path + " verloren: Eingabe-/Ausgabefehler");
    EXPECT_FALSE(serial->IsConnected());
    // The terminal stays connected and the two other ports keep delivering.
    EXPECT_TRUE(terminal.IsConnected());
    EXPECT_EQ(view.Status(), "Verbunden");
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(eachDelivers(false, true, true)) << round;
    EXPECT_TRUE(view.Messages().empty()) << "no box blocks the window for a lost port";
}

TEST_F(LivePortsTest, WithAutomaticReconnectTheFailedPortAloneComesBackOnceItsBrokerIsThere) {
    terminal.SetAutoReconnect(true);
    // Stopped before Connect, so the MQTT port cannot connect and is left waiting for the next
    // try.
    broker.stop();
    terminal.Connect();
    ASSERT_TRUE(passUntil([&] {
        return ports.StateOf(*mqtt) == TPortState::Waiting &&
               ports.StateOf(*serial) == TPortState::Connected &&
               ports.StateOf(*udp) == TPortState::Connected;
    }));
    // The others run undisturbed while the broken one is tried again and again.
    const TComThread* serialThread = serial->Thread.get();
    ASSERT_TRUE(eachDelivers(true, true, false));
    ASSERT_TRUE(broker.start());
    publisher.emplace(broker.port);
    ASSERT_TRUE(publisher->connected);
    // Ten seconds, since the MQTT port comes back only on a later retry.
    ASSERT_TRUE(passUntil([&] { return allConnected(); }, 10000));
    // The same thread object shows that the serial line was not closed and reopened while MQTT
    // came back.
    EXPECT_EQ(serial->Thread.get(), serialThread) << "the serial line was reopened";
    EXPECT_TRUE(eachDelivers(true, true, true));
    EXPECT_EQ(view.Status(), "Verbunden");
    // With every port connected, no connect error is left to show.
    EXPECT_EQ(view.ConnectError(), "");
}

TEST_F(LivePortsTest, AllOrNoneKeepsTheWholeConnectionTogether) {
    // This line cannot open, so the two cases differ only in what its failure does to the others.
    serial->PortName = "/dev/signalo-no-such-line";
    struct Case {
        bool allOrNone;
        bool connected;
        bool othersOpen;
    };
    // All or none: the failed serial line leaves the terminal unconnected and the other two
    // closed. Each on its own: the terminal connects and the others stay open.
    for (const Case c : {Case{true, false, false}, Case{false, true, true}}) {
        SCOPED_TRACE(c.allOrNone ? "all or none" : "each on its own");
        ports.SetAllOrNone(c.allOrNone);
        terminal.Connect();
        // The result is not asserted; the expectations below read the outcome once connecting has
        // ended or the wait ran out.
        passUntil([&] { return !terminal.IsConnecting(); });
        EXPECT_EQ(terminal.IsConnected(), c.connected);
        EXPECT_EQ(udp->IsConnected(), c.othersOpen);
        EXPECT_EQ(mqtt->IsConnected(), c.othersOpen);
        EXPECT_EQ(view.Status(), c.connected ? "Verbunden" : "Getrennt");
        terminal.Disconnect();
    }
}

TEST_F(LivePortsTest, APortChangedAddedOrSwitchedOffWhileConnectedChangesThatPortAlone) {
    terminal.Connect();
    ASSERT_TRUE(passUntil([&] { return allConnected(); }));
    const TComThread* serialThread = serial->Thread.get();

    // New settings: the port is opened again with them.
    const std::string oldPort = udp->Port;
    // A new free port number; SettingsChanged reopens this port alone.
    udp->Port = freeUdpPort();
    ports.SettingsChanged(udp);
    ASSERT_TRUE(passUntil([&] { return ports.StateOf(*udp) == TPortState::Connected; }));
    TUdpSocket rebind;
    // Binding the old number succeeds only if the UDP port let go of its old socket.
    EXPECT_TRUE(rebind.Bind("127.0.0.1", oldPort)) << "the old socket was kept";
    EXPECT_TRUE(eachDelivers(true, true, true));

    // A port added is opened at once.
    TUDPRecv* added = ports.Add<TUDPRecv>();
    added->IP = "127.0.0.1";
    added->Port = freeUdpPort();
    ports.SettingsChanged(added);
    ASSERT_TRUE(passUntil([&] { return ports.StateOf(*added) == TPortState::Connected; }));
    const int before = channel5.SetValueCalls.load();
    // A channel 5 command sent to the added UDP port must reach channel 5 as well.
    ASSERT_TRUE(sendTo(added->Port, "#5F9;"));
    EXPECT_TRUE(passUntil([&] { return channel5.SetValueCalls.load() > before; }));

    // Switched off on its box, then on again.
    terminal.DisconnectPort(ports.IndexOf(udp));
    EXPECT_EQ(ports.StateOf(*udp), TPortState::Closed);
    EXPECT_FALSE(udp->IsConnected());
    EXPECT_TRUE(terminal.IsConnected());
    terminal.ConnectPort(ports.IndexOf(udp));
    ASSERT_TRUE(passUntil([&] { return ports.StateOf(*udp) == TPortState::Connected; }));

    ports.Remove(added);
    EXPECT_TRUE(eachDelivers(true, true, true));
    // The serial line keeps its thread through all of the other ports' changes.
    EXPECT_EQ(serial->Thread.get(), serialThread) << "the serial line was reopened";
}

TEST_F(LivePortsTest, ABoxSwitchConnectsItsPortAloneAndTheLastSwitchedOffEndsTheConnection) {
    // From disconnected, switching one port on connects the terminal with that port alone; the
    // other two stay closed.
    terminal.ConnectPort(ports.IndexOf(udp));
    ASSERT_TRUE(terminal.IsConnected());
    ASSERT_TRUE(passUntil([&] { return ports.StateOf(*udp) == TPortState::Connected; }));
    EXPECT_EQ(ports.StateOf(*serial), TPortState::Closed);
    EXPECT_EQ(ports.StateOf(*mqtt), TPortState::Closed);
    EXPECT_TRUE(eachDelivers(false, true, false));

    // Switching off the last open port ends the whole connection.
    terminal.DisconnectPort(ports.IndexOf(udp));
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_EQ(view.Status(), "Getrennt");
}

} // namespace
