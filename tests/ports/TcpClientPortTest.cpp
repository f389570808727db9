/*
 * Tests the TCP client port against a local listener that plays the device. The areas covered are
 * stream framing, named-value input, the terminal page, ordered sends, loss and reconnect, connect
 * errors and a background connect. Most tests go through connectAndReceive, where the device must
 * accept before the port starts receiving. The device then writes bytes and ends with a sentinel
 * command for channel 7, so waiting for that decode covers everything sent before it. A last test
 * puts a real ser2net server and a pseudo-terminal between the port and the device.
 */
#include "ports/TcpClientPort.h"

#include "core/SystemError.h"
#include "ports/NetworkPortFixture.h"
#include "ports/NetworkTestSupport.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/Ser2net.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// The fixture base is built before the members, so its context() exists when port is made from it.
// device is declared before port, so the port is destroyed first.
class TcpClientPortTest : public ::testing::Test, public NetworkPortFixture {
protected:
    void SetUp() override {
        port.Host = "127.0.0.1";
        // The listener already holds its port, so the client port is aimed at that number on
        // loopback.
        port.Port = std::to_string(device.port);
    }

    // Connects the port to the test's device and starts receiving.
    void connectAndReceive() {
        port.Connect();
        ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
        // Connect succeeds once the listener has queued the connection. accept then hands the
        // device its end as peer, which the tests write to and close.
        ASSERT_TRUE(device.accept());
        port.StartReceiving();
    }

    TestTcpListener device;
    TTcpClientPort port{context()};
};

struct StreamCase {
    const char* name;
    std::vector<std::string> writes; // what the device writes, one write each
    // How many values channel 5 should take in this case, counted as a difference from before the
    // case.
    int channel5Decodes;
    double channel5;
};

TEST_F(TcpClientPortTest, FramesTheStreamLikeASerialLine) {
    // The comma is the decimal mark, so '12,3' reads as 12.3. In the fourth case, '#5F9' plus 251
    // zeros makes 255 characters with no ';'. Those are dropped, and only '#5F3;' decodes, once,
    // to 3.
    const StreamCase cases[] = {
        {"one command in one write", {"#5F12,3;"}, 1, 12.3},
        {"a command split over writes", {"#5F4", "5,", "5;"}, 1, 45.5},
        {"two commands in one write with noise", {"ab#5F1;cd#5F2;ef"}, 2, 2.0},
        {"255 characters without a semicolon are dropped", {"#5F9" + std::string(251, '0'), "#5F3;"}, 1, 3.0},
        {"control characters count as blanks", {"\r\n#5F\t7;"}, 1, 7.0},
    };
    // All cases share one connection, so each case's counts are taken as differences from the
    // counters before it.
    connectAndReceive();
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int decodesBefore = channel5.SetValueCalls.load();
        const int sentinels = channel7.SetValueCalls.load();
        for (const std::string& write : c.writes)
            ASSERT_TRUE(device.peer.send(write));
        ASSERT_TRUE(device.peer.send(kSentinel));
        // The stream is decoded in order, so once the sentinel has reached channel 7, every
        // earlier write of the case has been decoded too.
        ASSERT_TRUE(waitForSentinel(sentinels));
        EXPECT_EQ(channel5.SetValueCalls.load() - decodesBefore, c.channel5Decodes);
        EXPECT_DOUBLE_EQ(channel5.Value(), c.channel5);
    }
}

TEST_F(TcpClientPortTest, ReadsNamedValuesSplitOverWritesInThePortsInputFormat) {
    // The pieces join to 'Temp:25 Hum=40\r\nx:7\n'. The names take channels from FirstChannel on
    // in order of first appearance: Temp 5, Hum 6, x 7. Values are read whether written with ':'
    // or '='.
    port.Input.Format = TInputFormat::NameValues;
    port.Input.FirstChannel = 5;
    connectAndReceive();
    for (const char* write : {"Te", "mp:2", "5 Hum=", "4", "0\r\nx:7\n"})
        ASSERT_TRUE(device.peer.send(write));
    // x is the last value in the stream, so waiting for it means the two values before it are in.
    ASSERT_TRUE(WaitUntil([&] { return channel7.Value() == 7.0; }));
    EXPECT_DOUBLE_EQ(channel5.Value(), 25.0);
    EXPECT_DOUBLE_EQ(channel6.Value(), 40.0);
    EXPECT_EQ(port.Names.ToText(), "Temp=5;Hum=6;x=7");
}

TEST_F(TcpClientPortTest, TheTerminalPageShowsTheStreamWhenThePortIsItsSource) {
    port.IsTerminalSource = true;
    connectAndReceive();
    ASSERT_TRUE(device.peer.send("x#5F1;"));
    ASSERT_TRUE(device.peer.send(kSentinel));
    TermSeen seen;
    // The leading 'x' of the stream shows on the page but forms no row; the two rows are the
    // framed commands.
    ASSERT_TRUE(WaitForCommandRow(term, kSentinel, std::string("x#5F1;") + kSentinel, seen)) << seen.page;
    EXPECT_EQ(seen.rows, numbered({{"'#5F1;'", "x"}, {std::string("'") + kSentinel + "'", "x"}}));
}

TEST_F(TcpClientPortTest, SendsGoOutInOrder) {
    connectAndReceive();
    port.Send("#1F1;");
    port.Send("#2F2;");
    port.Send("#3F3;");
    // Three five-character commands make 15 bytes, expected in the order sent.
    EXPECT_EQ(device.peer.receive(15), "#1F1;#2F2;#3F3;");
}

TEST_F(TcpClientPortTest, ALostConnectionIsReportedWithItsNameAndReason) {
    connectAndReceive();
    device.peer.close();
    // The port notices the closed peer on its own thread, so the test polls instead of checking at
    // once.
    ASSERT_TRUE(WaitUntil([&] { return port.IsLost(); }));
    const std::string reason =
        "Verbindung zu 127.0.0.1:" + port.Port + " verloren: Die Gegenstelle hat die Verbindung beendet";
    EXPECT_EQ(port.LostReason(), reason);
    // The message reaches the view separately from the lost flag, hence its own wait.
    ASSERT_TRUE(WaitUntil([&] { return !view.Messages().empty(); }));
    EXPECT_EQ(view.Messages(), std::vector<std::string>{reason});
    // Disconnect clears the lost state as well as the connection.
    port.Disconnect();
    EXPECT_FALSE(port.IsLost());
    EXPECT_FALSE(port.IsConnected());
}

TEST_F(TcpClientPortTest, WaitingForTheDeviceShowsNoBoxAndReconnectGetsTheStreamBack) {
    // With auto-reconnect on, a lost connection raises no message, as the empty view below shows.
    terminal.SetAutoReconnect(true);
    connectAndReceive();
    device.peer.close();
    ASSERT_TRUE(WaitUntil([&] { return port.IsLost(); }));
    EXPECT_TRUE(view.Messages().empty());

    // The old peer is gone, so after Reconnect the device must accept again to get the new
    // connection as its peer.
    port.Disconnect();
    port.Reconnect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    ASSERT_TRUE(device.accept());
    port.StartReceiving();
    EXPECT_FALSE(port.IsLost());
    const int sentinels = channel7.SetValueCalls.load();
    ASSERT_TRUE(device.peer.send(std::string("#5F8;") + kSentinel));
    ASSERT_TRUE(waitForSentinel(sentinels));
    EXPECT_DOUBLE_EQ(channel5.Value(), 8.0);
}

TEST_F(TcpClientPortTest, ConnectAndDisconnectTwiceAreHarmless) {
    port.Connect();
    // A Connect on an already connected port must leave it connected.
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    ASSERT_TRUE(device.accept());
    port.StartReceiving();
    port.Disconnect();
    port.Disconnect();
    EXPECT_FALSE(port.IsConnected());
    // The device sees the connection end.
    EXPECT_EQ(device.peer.receive(1, 5000), "");
}

TEST_F(TcpClientPortTest, AConnectThatCannotBeMadeSaysWhyAndOpensNothing) {
    // freeTcpPort gives a port nobody listens on, so connecting there is refused.
    const std::string closedPort = std::to_string(freeTcpPort());
    const struct {
        const char* name;
        std::string port;
        std::string error;
    } cases[] = {
        {"nobody listens", closedPort,
         "TCP-Verbindung 127.0.0.1:" + closedPort + ": " + SystemErrorText(ECONNREFUSED)},
        {"a port text that is no number", "abc",
         "TCP-Verbindung 127.0.0.1:abc: Port \"abc\" ist keine Zahl von 1 bis 65535"},
        {"port 0", "0", "TCP-Verbindung 127.0.0.1:0: Port \"0\" ist keine Zahl von 1 bis 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same port object is reused after each failed connect.
        port.Port = c.port;
        port.Connect();
        EXPECT_FALSE(port.IsConnected());
        EXPECT_EQ(port.ConnectError, c.error);
        port.Send("#1F1;"); // nothing to send to: dropped quietly
        // A connect that failed is not a lost connection, and the dropped send does not make it
        // one.
        EXPECT_FALSE(port.IsLost());
    }
}

TEST_F(TcpClientPortTest, BeginConnectReturnsAndConnectTakesItsResult) {
    // BeginConnect returns at once. ConnectReady turns true when the attempt has finished, and the
    // Connect after it takes that result.
    port.BeginConnect(false);
    ASSERT_TRUE(WaitUntil([&] { return port.ConnectReady(); }));
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    ASSERT_TRUE(device.accept());
}

// A serial device behind a real network serial server: the port reads and writes the line
// through it.
TEST(TcpClientSer2netTest, ReadsAndWritesASerialLineThroughSer2net) {
    PtyPair line;
    ASSERT_TRUE(line.ok());
    TestSer2net server(line.path);
    ASSERT_TRUE(server.start()) << "ser2net did not start";
    NetworkPortFixture fixture;
    TTcpClientPort port{fixture.context()};
    port.Host = "127.0.0.1";
    // The server's listening port, handed over as text.
    port.Port = server.portText();
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    port.StartReceiving();

    // What the port sends comes out of the line; once it did, the server has the line open.
    port.Send("#1F1;");
    EXPECT_EQ(line.readMaster(5, 5000), "#1F1;");

    const int sentinels = fixture.channel7.SetValueCalls.load();
    // Both commands and the sentinel come from the device side of the line in one write; the
    // sentinel's decode shows both commands were decoded.
    ASSERT_TRUE(line.writeMaster(std::string("#5F12,3;#6F4;") + NetworkPortFixture::kSentinel));
    ASSERT_TRUE(fixture.waitForSentinel(sentinels));
    EXPECT_DOUBLE_EQ(fixture.channel5.Value(), 12.3);
    EXPECT_DOUBLE_EQ(fixture.channel6.Value(), 4.0);

    // The server going counts as a lost connection.
    server.stop();
    ASSERT_TRUE(WaitUntil([&] { return port.IsLost(); }));
    port.Disconnect();
}

} // namespace
