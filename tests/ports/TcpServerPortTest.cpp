/*
 * Tests the TCP server port, which listens on a free loopback port and reads each connected device
 * as its own stream in the configured input format. SetUp listens before every test. listen
 * disconnects first, so a test can call it again after changing Input. connectDevice waits until
 * the server has counted the new connection, so later sends and checks do not race the accept.
 */
#include "ports/TcpServerPort.h"

#include "core/SystemError.h"
#include "ports/NetworkPortFixture.h"
#include "ports/NetworkTestSupport.h"
#include "ports/PortTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

class TcpServerPortTest : public ::testing::Test, public NetworkPortFixture {
protected:
    void SetUp() override {
        port.IP = "127.0.0.1";
        port.Port = std::to_string(freeTcpPort());
        listen();
    }

    // (Re)starts listening with the port's settings as they are now.
    void listen() {
        // Disconnecting first lets listen run again with settings a test changed after SetUp.
        port.Disconnect();
        port.Connect();
        ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
        ASSERT_TRUE(port.StartReceiving()) << port.ConnectError;
    }

    // Two devices, connected and counted.
    void connectDevices(TestTcpClient& first, TestTcpClient& second) {
        connectDevice(first);
        connectDevice(second);
    }

    // The port text parsed back to a number, as set from freeTcpPort in SetUp.
    uint16_t number() const { return static_cast<uint16_t>(std::stoi(port.Port)); }

    // Connects a device and waits until the server counts it.
    void connectDevice(TestTcpClient& device) {
        const int before = port.ConnectionCount();
        ASSERT_TRUE(device.connect(number()));
        // Waiting for the count makes sure the server accepted the connection before the test
        // sends or checks anything.
        ASSERT_TRUE(WaitUntil([&] { return port.ConnectionCount() == before + 1; }));
    }

    TTcpServerPort port{context()};
};

TEST_F(TcpServerPortTest, ReadsEveryDeviceAsItsOwnStream) {
    TestTcpClient first;
    TestTcpClient second;
    connectDevices(first, second);
    // Each device's half command waits for its own rest: the other's bytes do not complete it.
    ASSERT_TRUE(first.send("#5F1"));
    ASSERT_TRUE(second.send("#6F2"));
    const int sentinels = channel7.SetValueCalls.load();
    // This ';' completes only the second device's '#6F2;', giving 2. Had the streams been mixed,
    // it would have finished '#5F1;' instead.
    ASSERT_TRUE(second.send(";"));
    // This completes the first device's '#5F12;', read as 12, with the sentinel after it.
    ASSERT_TRUE(first.send(std::string("2;") + kSentinel));
    ASSERT_TRUE(waitForSentinel(sentinels));
    // The sentinel came on the first device's stream, so it does not order the second's decode;
    // channel 6 gets its own wait.
    ASSERT_TRUE(WaitUntil([&] { return channel6.SetValueCalls.load() == 1; }));
    EXPECT_DOUBLE_EQ(channel5.Value(), 12.0);
    EXPECT_DOUBLE_EQ(channel6.Value(), 2.0);
    // One call shows '#5F1' was not ended early by the other device's ';'.
    EXPECT_EQ(channel5.SetValueCalls.load(), 1);
}

TEST_F(TcpServerPortTest, EveryDeviceHasItsOwnLinesInThePortsInputFormat) {
    port.Input.Format = TInputFormat::NumberLines;
    port.Input.FirstChannel = 5;
    listen();
    TestTcpClient first;
    TestTcpClient second;
    connectDevices(first, second);
    // The first device's line is half written when the second sends a whole one.
    ASSERT_TRUE(first.send("1"));
    // The whole line '2,3' fills channels 5 and 6 from FirstChannel on, while the first device's
    // '1' stays pending.
    ASSERT_TRUE(second.send("2,3\n"));
    ASSERT_TRUE(WaitUntil([&] { return channel6.Value() == 3.0; }));
    EXPECT_DOUBLE_EQ(channel5.Value(), 2.0);
    // This completes the first device's line as '10,4,9', so channels 5, 6 and 7 take 10, 4 and 9.
    ASSERT_TRUE(first.send("0,4,9\n"));
    ASSERT_TRUE(WaitUntil([&] { return channel7.Value() == 9.0; }));
    EXPECT_DOUBLE_EQ(channel5.Value(), 10.0);
    EXPECT_DOUBLE_EQ(channel6.Value(), 4.0);
}

TEST_F(TcpServerPortTest, SendsGoToAllDevicesAndADeviceLeavingIsNoLostPort) {
    TestTcpClient first;
    TestTcpClient second;
    connectDevices(first, second);
    EXPECT_EQ(port.ConnectionCount(), 2);
    port.Send("#1F1;");
    EXPECT_EQ(first.receive(5), "#1F1;");
    EXPECT_EQ(second.receive(5), "#1F1;");

    first.close();
    // A device leaving only lowers the count: the port stays connected and reports nothing.
    ASSERT_TRUE(WaitUntil([&] { return port.ConnectionCount() == 1; }));
    EXPECT_FALSE(port.IsLost());
    EXPECT_TRUE(port.IsConnected());
    EXPECT_TRUE(view.Messages().empty());
    port.Send("#2F2;");
    EXPECT_EQ(second.receive(5), "#2F2;");
    const int sentinels = channel7.SetValueCalls.load();
    ASSERT_TRUE(second.send(std::string("#5F3;") + kSentinel));
    ASSERT_TRUE(waitForSentinel(sentinels));
    EXPECT_DOUBLE_EQ(channel5.Value(), 3.0);

    // A device that comes back is read again.
    connectDevice(first);
    EXPECT_EQ(port.ConnectionCount(), 2);
}

TEST_F(TcpServerPortTest, DisconnectClosesEveryConnectionAndTwiceIsHarmless) {
    TestTcpClient device;
    connectDevice(device);
    port.Disconnect();
    port.Disconnect();
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(port.ConnectionCount(), 0);
    // An empty receive shows the server closed the device's connection.
    EXPECT_EQ(device.receive(1), "");
    // A fresh client cannot connect, so the listening socket is closed too.
    EXPECT_FALSE(TestTcpClient().connect(number()));
}

TEST_F(TcpServerPortTest, AServerThatCannotListenSaysWhy) {
    // The second server tries the port the fixture's server still listens on.
    TTcpServerPort second{context()};
    second.IP = "127.0.0.1";
    second.Port = port.Port;
    const struct {
        const char* name;
        std::string port;
        std::string error;
    } cases[] = {
        {"the port is taken", port.Port,
         "TCP-Server 127.0.0.1:" + port.Port + ": " + SystemErrorText(EADDRINUSE)},
        {"a port text that is no number", "x1",
         "TCP-Server 127.0.0.1:x1: Port \"x1\" ist keine Zahl von 1 bis 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        second.Port = c.port;
        second.Connect();
        EXPECT_FALSE(second.IsConnected());
        EXPECT_EQ(second.ConnectError, c.error);
        // A server that failed to listen has no connections.
        EXPECT_EQ(second.ConnectionCount(), 0);
    }
}

} // namespace
