/*
 * Tests how a TPortList connects, runs and releases several serial and UDP ports as one
 * all-or-none set. Serial ports open the slave of a pseudo-terminal pair, and UDP receive ports
 * bind loopback port numbers. The fixture compiles three test instruments for channels 5 to 7, so
 * received commands show up as SetValue calls. Failure tests check the reason text, that every
 * port opened is closed again, and that ports after the failing one stay untouched.
 * PortListNamesTest adds a fake resolver with a time limit and a status view, and drives connects
 * through the terminal's connection pass as the window's timer would.
 */
#include "ports/PortList.h"

#include "core/Formula.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/TestInstrument.h"
#include "core/Trace.h"
#include "ports/ComPort.h"
#include "ports/FakeResolver.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/SerialLine.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"

#include "RefusedThreads.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A pseudo-terminal's slave is cooked until a port opens it and puts it in raw mode, so the
// mode tells whether a port ever opened the line.
bool everOpened(const PtyPair& pty) {
    // ICANON is the termios canonical-mode flag; a cleared flag means raw mode.
    return (pty.slaveSettings().c_lflag & ICANON) == 0;
}

// Sends one datagram from a fresh socket to the given loopback port number.
bool sendTo(const std::string& port, const std::string& datagram) {
    TUdpSocket sender;
    return sender.SetRemote("127.0.0.1", port) && sender.Send(datagram);
}

class PortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test runs without both
        // pseudo-terminals.
        ASSERT_TRUE(first.ok() && second.ok()) << "no pseudo-terminal available";
        // These ports connect all or none, as the project may choose.
        ports.SetAllOrNone(true);
        // Instruments for #5, #6 and #7 are compiled so commands to those channels reach them and
        // count their SetValue calls.
        instruments.Add(&channel5);
        instruments.Add(&channel6);
        instruments.Add(&channel7);
        CompileAll(terminal, instruments, tickList);
    }

    // Adds a serial port on the given device with settle time zero, not yet connected.
    TComPort* addCom(const std::string& device) {
        TComPort* port = ports.Add<TComPort>();
        port->PortName = device;
        port->SettleTimeMs = 0;
        return port;
    }
    TUDPRecv* addRecv(const std::string& localPort) {
        TUDPRecv* port = ports.Add<TUDPRecv>();
        port->IP = "127.0.0.1";
        port->Port = localPort;
        return port;
    }

    TTerminal terminal;
    TTerm term;
    TTestInstrument channel5{"#5"};
    TTestInstrument channel6{"#6"};
    TTestInstrument channel7{"#7"};
    TInstrumentList instruments;
    TInstrumentList tickList;
    PtyPair first;
    PtyPair second;
    // Declared last so it is destroyed first, closing its ports while the pseudo-terminals and
    // terminal still exist.
    TPortList ports{TPortContext{&terminal, &term, nullptr}};
};

TEST_F(PortListTest, WhenTheSecondPortFailsTheFirstIsClosedAgainAndTheThirdNeverTried) {
    TComPort* opened = addCom(first.path);
    TComPort* missing = addCom("/dev/signalo-no-such-line");
    TComPort* untried = addCom(second.path);

    // With all-or-none set, the missing second line fails the whole connect.
    EXPECT_FALSE(ports.ConnectAll());

    for (const TComPort* port : {opened, missing, untried}) {
        EXPECT_FALSE(port->IsConnected());
        EXPECT_EQ(port->Thread, nullptr);
    }
    // The first line was put in raw mode and then released, so a new open succeeds; the second
    // pair stayed cooked, so the third port never opened it.
    EXPECT_TRUE(everOpened(first));
    TSerialLine again;
    EXPECT_TRUE(again.Open(first.path)) << "the first port still holds its line";
    EXPECT_FALSE(everOpened(second)) << "the port after the failed one was tried";
}

TEST_F(PortListTest, AUdpPortThatConnectedIsReleasedWhenALaterOneFails) {
    // holder keeps a loopback port busy, so the second receive port's bind fails.
    TUdpSocket holder;
    ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
    TUDPRecv* bound = addRecv(freeUdpPort());
    TUDPRecv* inUse = addRecv(std::to_string(holder.LocalPort()));
    addCom(second.path);

    EXPECT_FALSE(ports.ConnectAll());

    EXPECT_FALSE(bound->IsConnected());
    EXPECT_FALSE(inUse->IsConnected());
    EXPECT_EQ(bound->Thread, nullptr);
    EXPECT_EQ(inUse->Thread, nullptr);
    TUdpSocket rebind;
    // Binding the first port's number again succeeds only if the rollback closed its socket.
    EXPECT_TRUE(rebind.Bind("127.0.0.1", bound->Port)) << rebind.LastErrorText();
    EXPECT_FALSE(everOpened(second));
}

// A receive thread the system refuses fails the connect with the port's name and the reason,
// and every port opened is closed again, those whose threads had started included.
TEST_F(PortListTest, AReceiveThreadTheSystemRefusesFailsTheConnectAndClosesEveryPort) {
    // Allowed goes to TRefusedThreads; with 0 the serial port's thread is refused, with 1 the
    // serial port's thread runs and the UDP port's is refused.
    const struct {
        const char* Name;
        int Allowed;
        bool SerialRefused;
    } rows[] = {
        {"the serial port's thread", 0, true},
        {"the UDP port's thread, after the serial port's started", 1, false},
    };
    // Lets the terminal's connect and connection pass drive this list.
    terminal.SetPortList(&ports);
    for (const auto& row : rows) {
        TComPort* serial = addCom(first.path);
        TUDPRecv* udp = addRecv(freeUdpPort());
        // The message names the refused port by type and address, then the system's reason.
        const std::string expected = "Empfangsthread konnte nicht gestartet werden: " +
                                     (row.SerialRefused ? "Serielle Schnittstelle " + first.path
                                                        : "UDP-Empfangsport 127.0.0.1/" + udp->Port) +
                                     ": Die Ressource ist zur Zeit nicht verfügbar";
        {
            // The serial line opens on its own thread; the connection pass finishes the connect.
            TRefusedThreads limit(row.Allowed);
            terminal.Connect();
            // Repeated inside the block, so the thread limit holds until the connect has its
            // result.
            ASSERT_TRUE(WaitUntil([&] {
                terminal.ConnectionPass();
                return !terminal.IsConnecting();
            })) << row.Name;
        }

        EXPECT_FALSE(terminal.IsConnected()) << row.Name;
        EXPECT_EQ(ports.ConnectError(), expected) << row.Name;
        EXPECT_FALSE(serial->IsConnected()) << row.Name;
        EXPECT_FALSE(udp->IsConnected()) << row.Name;
        EXPECT_EQ(serial->Thread, nullptr) << row.Name;
        TUdpSocket rebind;
        // Rebinding the UDP number and reopening the serial line prove both were released, even
        // where the serial thread had started.
        EXPECT_TRUE(rebind.Bind("127.0.0.1", udp->Port)) << row.Name << ": the port kept its socket";
        TSerialLine again;
        EXPECT_TRUE(again.Open(first.path)) << row.Name << ": the serial port kept its line";
        again.Close();
        // Empties the list so the next row adds fresh ports.
        ports.RemoveAll();
    }
}

// An empty list has nothing to fail, so both ConnectAll and the terminal's connect succeed.
TEST_F(PortListTest, AnEmptyListConnects) {
    EXPECT_TRUE(ports.ConnectAll());
    terminal.SetPortList(&ports);
    terminal.Connect();
    EXPECT_TRUE(terminal.IsConnected());
    terminal.Disconnect();
    EXPECT_FALSE(terminal.IsConnected());
}

TEST_F(PortListTest, OnlyThePortSetAsTerminalSourceFeedsTheTerminal) {
    TUDPRecv* front = addRecv(freeUdpPort());
    TUDPRecv* back = addRecv(freeUdpPort());
    ASSERT_TRUE(ports.ConnectAll());
    ports.StartAll();

    // With 1 the port at the front of the list is the terminal source, with 0 none is.
    ports.SetTerminalSource(1);
    EXPECT_TRUE(front->TerminalSource());
    EXPECT_FALSE(back->TerminalSource());
    // The back port's command still reaches channel 6: every port decodes, but only the source
    // writes to the page.
    ASSERT_TRUE(sendTo(back->Port, "#6F1;"));
    ASSERT_TRUE(WaitUntil([&] { return channel6.SetValueCalls.load() == 1; }));
    ASSERT_TRUE(sendTo(front->Port, "#5F1;"));
    ASSERT_TRUE(WaitUntil([&] { return term.CommandCount() == 1; }));
    // The row holds running number 1 and the quoted command, marked "x".
    EXPECT_EQ(term.CommandRows(), (std::vector<TCommandRow>{{"1 | '#5F1;'", "x"}}));
    std::string page;
    ASSERT_TRUE(term.Refresh(page));
    EXPECT_EQ(page, "#5F1;\\");

    ports.SetTerminalSource(0);
    EXPECT_FALSE(front->TerminalSource());
    ASSERT_TRUE(sendTo(front->Port, "#5F2;"));
    // With no source, the front's next command is a second call on channel 5 but adds no row and
    // no page change.
    ASSERT_TRUE(WaitUntil([&] { return channel5.SetValueCalls.load() == 2; }));
    EXPECT_EQ(term.CommandCount(), 1);
    EXPECT_FALSE(term.Refresh(page));

    // The choice follows the list: a port added behind is not the source, one that moves to
    // the front is, and after the list was emptied the first new port is.
    ports.SetTerminalSource(1);
    // A port added behind the front is not the source.
    const TUDPSend* added = ports.Add<TUDPSend>();
    EXPECT_FALSE(added->TerminalSource());
    ports.Remove(front);
    // Removing the front moves back to index 0, and it becomes the source.
    EXPECT_EQ(ports[0], back);
    EXPECT_TRUE(back->TerminalSource());
    EXPECT_FALSE(added->TerminalSource());
    ports.RemoveAll();
    // The setting 1 still holds after RemoveAll, so the first new port is the source.
    const TUDPRecv* fresh = ports.Add<TUDPRecv>();
    EXPECT_TRUE(fresh->TerminalSource());
    ports.SetTerminalSource(0);
    EXPECT_FALSE(fresh->TerminalSource());
}

TEST_F(PortListTest, RemovingAConnectedPortStopsItWhileTheOthersStayConnected) {
    TComPort* serial = addCom(first.path);
    TUDPRecv* removed = addRecv(freeUdpPort());
    TUDPRecv* kept = addRecv(freeUdpPort());
    ASSERT_TRUE(ports.ConnectAll());
    ports.StartAll();
    // The number is kept before Remove so it can be rebound afterwards.
    const std::string removedPort = removed->Port;

    ports.Remove(removed);

    // The other two ports keep their order and their connections.
    ASSERT_EQ(ports.Count(), 2);
    EXPECT_EQ(ports.IndexOf(serial), 0);
    EXPECT_EQ(ports.IndexOf(kept), 1);
    EXPECT_TRUE(serial->IsConnected());
    EXPECT_TRUE(kept->IsConnected());
    TUdpSocket rebind;
    EXPECT_TRUE(rebind.Bind("127.0.0.1", removedPort)) << "the removed port kept its socket";
    ASSERT_TRUE(sendTo(kept->Port, "#5F1;"));
    // The serial line and the kept UDP port still deliver, to channels 6 and 5.
    ASSERT_TRUE(first.writeMaster("#6F1;"));
    EXPECT_TRUE(
        WaitUntil([&] { return channel5.SetValueCalls.load() == 1 && channel6.SetValueCalls.load() == 1; }));
}

TEST_F(PortListTest, ALostSerialLineEndsTheConnectionOfAllPorts) {
    TComPort* serial = addCom(first.path);
    TUDPRecv* udp = addRecv(freeUdpPort());
    ASSERT_TRUE(ports.ConnectAll());
    ports.StartAll();
    EXPECT_FALSE(ports.AnyLost());

    // Closing the master ends the slave's line, and the receive thread records kLineGone.
    first.closeMaster();
    ASSERT_TRUE(WaitUntil([&] { return serial->Thread->Serial->LastError() == TSerialLine::kLineGone; }));
    EXPECT_FALSE(serial->IsLost()) << "a line counts as lost only while the channel table is connected";

    terminal.SetPortList(&ports);
    // Connect finds the ports already connected; only now does the serial port count as lost.
    terminal.Connect();
    ASSERT_TRUE(terminal.IsConnected());
    EXPECT_TRUE(serial->IsLost());
    EXPECT_EQ(ports.LostReason(), "Verbindung zu " + first.path + " verloren: Eingabe-/Ausgabefehler");
    // A connection pass sees the lost line and disconnects every port.
    EXPECT_TRUE(WaitUntil([&] {
        terminal.ConnectionPass();
        return !terminal.IsConnected();
    }));
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_FALSE(udp->IsConnected());
    EXPECT_EQ(serial->Thread, nullptr);
    EXPECT_EQ(udp->Thread, nullptr);
}

TEST_F(PortListTest, SendReachesEverySendingPortOnlyWhileConnected) {
    TUdpSocket receiver;
    ASSERT_TRUE(receiver.Bind("127.0.0.1", "0"));
    addCom(first.path);
    addRecv(freeUdpPort());
    TUDPSend* out = ports.Add<TUDPSend>();
    out->IP = "127.0.0.1";
    out->Port = std::to_string(receiver.LocalPort());
    terminal.SetPortList(&ports);

    // Sent before any connect; the final reads check it never goes out.
    terminal.Send("#1F1;");
    terminal.Connect();
    // The serial line opens on its port's thread; the connection pass takes the result.
    ASSERT_TRUE(WaitUntil([&] {
        terminal.ConnectionPass();
        return !terminal.IsConnecting();
    }));
    ASSERT_TRUE(terminal.IsConnected());
    terminal.Send("#25STest;");

    // 9 is the length of "#25STest;", awaited for up to 2000 ms; the UDP receiver gets it as one
    // datagram.
    EXPECT_EQ(first.readMaster(9, 2000), "#25STest;");
    EXPECT_EQ(receiver.Receive(2000), "#25STest;");
    terminal.Disconnect();
    // Any byte within 20 ms would be the command sent before connecting or a repeat.
    EXPECT_EQ(first.readMaster(1, 20), "") << "the serial line got more than the one command";
    EXPECT_EQ(receiver.Receive(20), "") << "the UDP port sent more than the one command";
}

// ---- Connecting while host names are looked up

// The main window as the connect sees it: the status text and the reason of a failed connect.
class TStatusView : public TConnectionView {
public:
    void ShowStatus(TColor, const std::string& text) override { Status = text; }
    void ShowAlive(bool) override {}
    void SetAliveColor(TColor) override {}
    void ProcessEvents() override {}
    void SetTickTimer(bool) override {}
    void SetConnectionPass(bool running) override { PassRunning = running; }
    void UpdateFrames() override {}
    void RefreshTerminal() override {}
    void ShowMessage(const std::string&, TMessageClosed) override {}
    // Kept for comparison with ports.ConnectError().
    void ShowConnectError(const std::string& reason) override { ConnectError = reason; }

    std::string Status;
    std::string ConnectError;
    bool PassRunning = false;
};

// Static because the trace hook is a plain function with nowhere else to put state; SetUp clears
// it for each test.
std::vector<std::string>& traced() {
    static std::vector<std::string> messages;
    return messages;
}

// Only the message is kept; the other two parts are ignored.
void traceInto(std::string_view message, std::string_view, std::string_view) {
    traced().emplace_back(message);
}

class PortListNamesTest : public PortListTest {
protected:
    void SetUp() override {
        PortListTest::SetUp();
        // Lookups go through the fake resolver, which answers only after Release; 200 ms is the
        // limit the timeout reason quotes.
        ports.Names().SetResolver(resolver);
        ports.Names().SetTimeLimit(std::chrono::milliseconds(200));
        terminal.SetPortList(&ports);
        terminal.SetView(&view);
        traced().clear();
        SetTraceHook(&traceInto);
    }
    void TearDown() override {
        SetTraceHook(nullptr);
        terminal.Disconnect();
        // Release lets held lookups finish, and the wait keeps any lookup from outliving the
        // fixture.
        resolver->Release();
        ASSERT_TRUE(WaitUntil([&] { return ports.Names().Outstanding() == 0; }));
    }

    TUDPRecv* addNamedRecv(const std::string& host) {
        // Takes a free port number, then swaps the address for a host name to resolve.
        TUDPRecv* port = addRecv(freeUdpPort());
        port->IP = host;
        return port;
    }
    // Runs the connection pass as the window's timer would, until the connect has its result.
    bool passUntilConnected() {
        return WaitUntil([&] {
            terminal.ConnectionPass();
            return !terminal.IsConnecting();
        });
    }

    std::shared_ptr<TFakeResolver> resolver = std::make_shared<TFakeResolver>();
    TStatusView view;
};

TEST_F(PortListNamesTest, AConnectWhoseNameServerGivesNoAnswerFailsAtTheTimeLimitWithItsReason) {
    TComPort* serial = addCom(first.path);
    TUDPRecv* named = addNamedRecv("device.test");

    terminal.Connect();
    // Connect returns while the name is looked up, with the status set and the pass timer running.
    EXPECT_TRUE(terminal.IsConnecting()) << "Connect waited for the name server";
    EXPECT_EQ(view.Status, "Verbinden...");
    EXPECT_TRUE(view.PassRunning);
    ASSERT_TRUE(WaitUntil([&] { return resolver->Calls() == 1; }));
    // No port is opened until every name is resolved.
    EXPECT_FALSE(everOpened(first)) << "no port is opened before the names are there";

    // The resolver is never released, so the lookup runs out after 200 ms.
    ASSERT_TRUE(passUntilConnected());
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_EQ(view.Status, "Getrennt");
    EXPECT_FALSE(view.PassRunning);
    const std::string reason =
        "UDP-Empfangsport device.test/" + named->Port +
        ": Name \"device.test\" kann nicht aufgelöst werden: keine Antwort innerhalb von 200 ms";
    EXPECT_EQ(view.ConnectError, reason);
    EXPECT_EQ(ports.ConnectError(), reason);
    // Exactly one trace message, carrying the reason.
    EXPECT_EQ(traced(), std::vector<std::string>{"Connect failed: " + reason});
    EXPECT_FALSE(serial->IsConnected());
    EXPECT_EQ(serial->Thread, nullptr) << "the serial port that had connected was closed again";
}

TEST_F(PortListNamesTest, ANameThatCannotBeResolvedIsAFailedConnectWithItsReason) {
    TUDPRecv* named = addNamedRecv("unknown.test");
    // Released without an answer, the lookup fails with the system's text for an unknown name.
    resolver->Release();
    terminal.Connect();
    ASSERT_TRUE(passUntilConnected());
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_EQ(view.Status, "Getrennt");
    EXPECT_EQ(view.ConnectError, "UDP-Empfangsport unknown.test/" + named->Port +
                                     ": Name \"unknown.test\" kann nicht aufgelöst werden: Der Name oder der "
                                     "Dienst ist nicht bekannt");
}

TEST_F(PortListNamesTest, ANameAnsweredInTimeConnectsAndReceives) {
    // A long limit, so the result depends only on Release.
    ports.Names().SetTimeLimit(std::chrono::seconds(60));
    TUDPRecv* named = addNamedRecv("device.test");
    TUDPSend* out = ports.Add<TUDPSend>();
    out->IP = "device.test";
    out->Port = named->Port;
    resolver->Answer("device.test", "127.0.0.1");

    terminal.Connect();
    // A pass before Release cannot finish the connect.
    terminal.ConnectionPass();
    EXPECT_TRUE(terminal.IsConnecting());
    resolver->Release();
    ASSERT_TRUE(passUntilConnected());
    ASSERT_TRUE(terminal.IsConnected()) << view.ConnectError;
    EXPECT_EQ(view.Status, "Verbunden");
    EXPECT_EQ(view.ConnectError, "");
    // Both ports use "device.test", which is looked up once.
    EXPECT_EQ(resolver->Calls(), 1) << "one lookup for the name both ports use";

    // Goes out through the send port to the receive port on the resolved loopback address and
    // lands on channel 5.
    terminal.Send("#5F3;");
    ASSERT_TRUE(WaitUntil([&] { return channel5.SetValueCalls.load() == 1; }));
    EXPECT_EQ(channel5.Value(), 3.0);
}

TEST_F(PortListNamesTest, TrennenWhileTheNameIsLookedUpConnectsNothingLater) {
    addNamedRecv("device.test");
    resolver->Answer("device.test", "127.0.0.1");
    terminal.Connect();
    ASSERT_TRUE(terminal.IsConnecting());
    // Disconnecting while the lookup runs ends the connecting at once.
    terminal.Disconnect();
    EXPECT_FALSE(terminal.IsConnecting());
    EXPECT_EQ(view.Status, "Getrennt");
    resolver->Release();
    ASSERT_TRUE(WaitUntil([&] { return ports.Names().Outstanding() == 0; }));
    // The late answer must connect nothing.
    terminal.ConnectionPass();
    EXPECT_FALSE(terminal.IsConnected());
    EXPECT_EQ(ports[0]->IsConnected(), false);
}

TEST_F(PortListTest, DisconnectingTwoUdpReceivePortsDoesNotWaitForTheirReceives) {
    TUDPRecv* front = addRecv(freeUdpPort());
    TUDPRecv* back = addRecv(freeUdpPort());
    ASSERT_TRUE(ports.ConnectAll());
    // Each receive waits a minute: only a wake ends it in time.
    front->Thread->ReceiveTimeoutMs = 60000;
    back->Thread->ReceiveTimeoutMs = 60000;
    ports.StartAll();
    ASSERT_TRUE(sendTo(front->Port, "#5F1;"));
    ASSERT_TRUE(sendTo(back->Port, "#6F1;"));
    ASSERT_TRUE(
        WaitUntil([&] { return channel5.SetValueCalls.load() == 1 && channel6.SetValueCalls.load() == 1; }));

    // Run apart, so a disconnect that hangs fails the test after 5 s instead of hanging it.
    auto disconnected = std::async(std::launch::async, [this] { ports.DisconnectAll(); });
    ASSERT_EQ(disconnected.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "a receive thread was not woken";
    disconnected.get();
    EXPECT_EQ(front->Thread, nullptr);
    EXPECT_EQ(back->Thread, nullptr);
}

TEST_F(PortListTest, AFailedConnectTellsWhichPortFailedAndTheSystemsReason) {
    TUdpSocket holder;
    ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
    // Held bound for the case that expects an address in use.
    const std::string busy = std::to_string(holder.LocalPort());
    struct TCase {
        const char* name;
        std::function<void()> arrange;
        std::string failure;
    };
    // Two ports on first.path make the second find the line busy. The receive port with only its
    // IP changed shows the port number a fresh receive port has. Port "0" is outside 1 to 65535.
    const TCase cases[] = {
        {"a serial line that is not there", [&] { addCom("/dev/signalo-no-such-line"); },
         "Serielle Schnittstelle /dev/signalo-no-such-line: Datei oder Verzeichnis nicht gefunden"},
        {"a device that is no serial line", [&] { addCom("/dev/null"); },
         "Serielle Schnittstelle /dev/null: Das Gerät ist keine serielle Schnittstelle"},
        {"a serial line another port holds",
         [&] {
             addCom(first.path);
             addCom(first.path);
         },
         "Serielle Schnittstelle " + first.path + ": Das Gerät oder die Ressource ist belegt"},
        {"one and a half stop bits", [&] { addCom(first.path)->StopBits = TSerialLine::kStopBitsOneAndHalf; },
         "Serielle Schnittstelle " + first.path + ": 1,5 Stoppbit werden nicht unterstützt"},
        {"nine data bits", [&] { addCom(first.path)->DataBits = 9; },
         "Serielle Schnittstelle " + first.path +
             ": Baudrate, Datenbit, Parität oder Stoppbit werden nicht unterstützt"},
        {"a UDP port in use after one that opened",
         [&] {
             addCom(first.path);
             addRecv(busy);
         },
         "UDP-Empfangsport 127.0.0.1/" + busy + ": Die Adresse wird bereits verwendet"},
        {"a UDP address of another machine", [&] { ports.Add<TUDPRecv>()->IP = "203.0.113.1"; },
         "UDP-Empfangsport 203.0.113.1/15005: Die angeforderte Adresse kann nicht zugewiesen werden"},
        {"a UDP send port without a port number",
         [&] {
             TUDPSend* port = ports.Add<TUDPSend>();
             port->IP = "127.0.0.1";
             port->Port = "0";
         },
         "UDP-Sendeport 127.0.0.1/0: Port \"0\" ist keine Zahl von 1 bis 65535"},
    };
    for (const TCase& c : cases) {
        // Each case starts from an empty list.
        ports.RemoveAll();
        c.arrange();
        EXPECT_FALSE(ports.ConnectAll()) << c.name;
        EXPECT_EQ(ports.ConnectError(), c.failure) << c.name;
    }

    // A connect that succeeds tells of no failure any more.
    ports.RemoveAll();
    addRecv(freeUdpPort());
    ASSERT_TRUE(ports.ConnectAll());
    // A successful connect clears the earlier failure text.
    EXPECT_EQ(ports.ConnectError(), "");
    ports.DisconnectAll();
}

} // namespace
