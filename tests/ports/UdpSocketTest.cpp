/*
 * Exercises TUdpSocket over loopback: binding to a system-chosen port, aiming a sender at a remote
 * given as text, receiving exactly one whole datagram per call within a time limit, ending a
 * blocked receive with Wake, counting datagrams the system dropped, and reporting failures as a
 * code plus a text. Most tests use a fixture whose receiver binds port 0 first, so the sender can
 * then be aimed at whatever port the system granted. Error checks compare both the numeric code
 * (an errno value or the class's own kTimeout and kBadAddress) and the exact message text.
 */
#include "ports/UdpSocket.h"

#include "WaitUntil.h"
#include "core/SystemError.h"
#include "ports/SocketApi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>

namespace {

// Numeric loopback address; Bind refuses host names such as localhost, so addresses are always
// given in digits.
constexpr const char* kLoopback = "127.0.0.1";

// Gives the granted port in the text form Bind and SetRemote take; only meaningful after a
// successful Bind, since a closed socket reports port 0.
std::string portText(const TUdpSocket& socket) {
    return std::to_string(socket.LocalPort());
}

// A receiver on a fresh loopback port and a sender aimed at it.
class UdpSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port "0" lets the system pick any free port; the ASSERT ends SetUp so no test runs with
        // an unbound receiver.
        ASSERT_TRUE(receiver.Bind(kLoopback, "0")) << receiver.LastErrorText();
        // Must follow Bind: before it portText would give "0", which SetRemote refuses.
        ASSERT_TRUE(sender.SetRemote(kLoopback, portText(receiver))) << sender.LastErrorText();
    }

    TUdpSocket receiver;
    TUdpSocket sender;
};

TEST_F(UdpSocketTest, BindingToPortZeroReportsThePortAndBufferGranted) {
    EXPECT_TRUE(receiver.IsOpen());
    // A non-zero port shows LocalPort reads back the port the system picked rather than the
    // requested 0.
    EXPECT_NE(receiver.LocalPort(), 0);
    EXPECT_EQ(receiver.LastError(), 0);
    EXPECT_EQ(receiver.LastErrorText(), "");
    EXPECT_GT(receiver.ReceiveBufferSize(), 0);
}

// The system's calls, except that the socket gets the smallest receive buffer the system
// allows, so that a burst nobody reads overflows it.
class TSmallBufferSockets : public TSocketApi {
public:
    // Passes every option through unchanged except the receive-buffer size, for which it hands the
    // real call a value of 1 instead of the requested one.
    int SetOption(int handle, int level, int name, const void* value, socklen_t length) override {
        if (level != SOL_SOCKET || name != SO_RCVBUF)
            return TSocketApi::SetOption(handle, level, name, value, length);
        const int smallest = 1; // raised to the system's minimum
        return TSocketApi::SetOption(handle, level, name, &smallest, sizeof smallest);
    }
};

TEST(UdpSocketDropTest, WhatTheSystemDropsForAFullBufferIsCounted) {
    TSmallBufferSockets sockets;
    // Only this receiver gets the substitute calls and the tiny buffer; the sender below uses the
    // default calls.
    TUdpSocket receiver(sockets);
    ASSERT_TRUE(receiver.Bind(kLoopback, "0")) << receiver.LastErrorText();
    TUdpSocket sender;
    ASSERT_TRUE(sender.SetRemote(kLoopback, portText(receiver))) << sender.LastErrorText();
    EXPECT_EQ(receiver.DroppedBySystem(), 0u);

    // 200 datagrams of 200 bytes, 40000 bytes in all, sent with nobody reading; the test expects
    // this to overflow the smallest buffer so the system discards some.
    constexpr int kBurst = 200;
    const std::string datagram(200, 'x');
    int sent = 0;
    for (; sent < kBurst; ++sent)
        ASSERT_TRUE(sender.Send(datagram)) << sender.LastErrorText();
    // The system reports its count with the next datagram it queues, so one more follows
    // until every datagram is either received or counted as dropped.
    int received = 0;
    ASSERT_TRUE(WaitUntil([&] {
        // Each poll sends one more short datagram, so the system has a fresh arrival to attach its
        // drop count to; sent grows only when Send succeeds.
        if (sender.Send("#1F1;"))
            ++sent;
        // Waits up to 100 ms for the first datagram, then drains the queue with a limit of 0,
        // stopping at the first call whose LastError is non-zero (the time-out).
        for (receiver.Receive(100); receiver.LastError() == 0; receiver.Receive(0))
            ++received;
        // Done when every datagram sent is accounted for, e.g. 150 received plus 51 dropped equals
        // 201 sent.
        return received + static_cast<int>(receiver.DroppedBySystem()) == sent;
    })) << "received "
        << received << ", dropped " << receiver.DroppedBySystem() << " of " << sent;
    EXPECT_GT(receiver.DroppedBySystem(), 0u) << "the small buffer took the whole burst";
    // Some of the burst must be missing, otherwise the buffer was not small enough to prove
    // anything.
    EXPECT_LT(received, kBurst);
}

struct DatagramCase {
    const char* name;
    std::string payload;
};

TEST_F(UdpSocketTest, DatagramsArriveWholeWithoutTerminator) {
    std::string allBytes;
    for (int value = 0; value < 256; ++value) {
        allBytes.push_back(static_cast<char>(value));
    }
    // Covers a zero-length datagram, all 256 byte values including NUL, and 65507 bytes, the
    // largest UDP payload over IPv4 (65535 minus 20 bytes of IP header and 8 of UDP header).
    const DatagramCase cases[] = {
        {"command", "#25STest;"},
        {"empty datagram", ""},
        {"300 characters", std::string(150, 'a') + std::string(150, 'b')},
        {"every byte value", allBytes},
        {"largest IPv4 datagram", std::string(65507, 'x')},
    };
    for (const DatagramCase& c : cases) {
        ASSERT_TRUE(sender.Send(c.payload)) << c.name << ": " << sender.LastErrorText();
        EXPECT_EQ(sender.LastError(), 0) << c.name;
        // An empty datagram returns an empty view with LastError 0, which only the error code
        // tells apart from a time-out.
        const std::string_view received = receiver.Receive(2000);
        EXPECT_EQ(receiver.LastError(), 0) << c.name << ": " << receiver.LastErrorText();
        EXPECT_EQ(received.size(), c.payload.size()) << c.name;
        // Compares the bytes themselves, so embedded NUL bytes count.
        EXPECT_TRUE(received == c.payload) << c.name;
    }
}

// Two datagrams queued before any read come back one per call and in order, never merged into one
// result.
TEST_F(UdpSocketTest, EachReceiveTakesOneDatagram) {
    ASSERT_TRUE(sender.Send("#1F1;"));
    ASSERT_TRUE(sender.Send("#2F2;"));
    EXPECT_EQ(receiver.Receive(2000), "#1F1;");
    EXPECT_EQ(receiver.Receive(2000), "#2F2;");
}

TEST_F(UdpSocketTest, ReceiveTimesOutWhenNothingArrives) {
    // A limit of 0 only looks, even on a socket that never had a time-out set.
    EXPECT_EQ(receiver.Receive(0), "");
    EXPECT_EQ(receiver.LastError(), TUdpSocket::kTimeout);

    EXPECT_EQ(receiver.Receive(20), "");
    EXPECT_EQ(receiver.LastError(), TUdpSocket::kTimeout);
    EXPECT_EQ(receiver.LastErrorText(), "Die Wartezeit für die Verbindung ist abgelaufen");

    // A datagram after time-outs with other limits still arrives, and clears the code.
    ASSERT_TRUE(sender.Send("#3F3;"));
    EXPECT_EQ(receiver.Receive(2000), "#3F3;");
    EXPECT_EQ(receiver.LastError(), 0);
}

// Runs a blocking Receive on another thread and ends it with Wake, once with a one-minute limit
// and once with no limit, then checks that the next Receive still gets data.
TEST_F(UdpSocketTest, WakeEndsAWaitingReceiveLikeATimeOutAndADatagramEndsAnUnlimitedWait) {
    struct TCase {
        const char* Name;
        int Limit;
    };
    const TCase cases[] = {
        {"a minute", 60000},
        {"no limit", TUdpSocket::kWaitUntilWoken},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        // The view is copied into a string so the future's result owns its bytes once the thread
        // has finished.
        auto received = std::async(std::launch::async, [&] { return std::string(receiver.Receive(row.Limit)); });
        // A wake made before the wait starts ends it too, so the order of the two does not matter.
        receiver.Wake();
        // The 5-second bound keeps a wake that fails from hanging the test; with a 60000 ms limit,
        // finishing in time shows the wake, not the limit, ended the wait.
        ASSERT_EQ(received.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(received.get(), "");
        // A woken receive reports the same kTimeout code as an expired limit.
        EXPECT_EQ(receiver.LastError(), TUdpSocket::kTimeout);

        // The wake is used up: the next datagram ends the wait as usual.
        auto next = std::async(std::launch::async, [&] { return std::string(receiver.Receive(row.Limit)); });
        ASSERT_TRUE(sender.Send("#4F4;"));
        ASSERT_EQ(next.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(next.get(), "#4F4;");
        EXPECT_EQ(receiver.LastError(), 0);
    }
}

// A datagram sent before anyone listened leaves a refusal behind in the sender; the next
// datagram must still go out once a listener is there.
TEST(UdpSocketRefusalTest, AnEarlierRefusalDoesNotSwallowTheNextDatagram) {
    // Binding port 0 in a block and closing at its end yields a port that was free a moment ago
    // and now has no listener.
    std::string freePort;
    {
        TUdpSocket probe;
        ASSERT_TRUE(probe.Bind(kLoopback, "0")) << probe.LastErrorText();
        freePort = portText(probe);
    }
    TUdpSocket sender;
    ASSERT_TRUE(sender.SetRemote(kLoopback, freePort)) << sender.LastErrorText();
    // This Send succeeds although nobody listens; the refusal it provokes shows up only
    // afterwards.
    ASSERT_TRUE(sender.Send("#1F1;")) << sender.LastErrorText();

    TUdpSocket receiver;
    ASSERT_TRUE(receiver.Bind(kLoopback, freePort)) << receiver.LastErrorText();
    // The refusal left from the first datagram must neither fail this Send nor cost the datagram;
    // LastError 0 shows it did not leak into the result.
    EXPECT_TRUE(sender.Send("#2F2;")) << sender.LastErrorText();
    EXPECT_EQ(sender.LastError(), 0);
    EXPECT_EQ(receiver.Receive(2000), "#2F2;");
}

TEST(UdpSocketIpv6Test, DatagramsTravelOverIpv6Loopback) {
    TUdpSocket receiver;
    // Hosts without an IPv6 loopback skip the test rather than fail it.
    if (!receiver.Bind("::1", "0")) {
        GTEST_SKIP() << "::1 cannot be bound: " << receiver.LastErrorText();
    }
    EXPECT_NE(receiver.LocalPort(), 0);
    TUdpSocket sender;
    ASSERT_TRUE(sender.SetRemote("::1", portText(receiver))) << sender.LastErrorText();
    ASSERT_TRUE(sender.Send("#5F1;"));
    EXPECT_EQ(receiver.Receive(2000), "#5F1;");
}

struct AddressErrorCase {
    const char* name;
    const char* ip;
    const char* port;
    int error;
    const char* text;
};

const int kBadAddress = TUdpSocket::kBadAddress;

// A non-local address fails in the system's bind with EADDRNOTAVAIL, while bad port texts and host
// names are refused by the class itself with kBadAddress; Bind accepts ports 0 to 65535, and a
// leading blank does not let an out-of-range number through.
TEST(UdpSocketErrorTest, BindReportsWhyItFailed) {
    const AddressErrorCase cases[] = {
        {"address not local", "203.0.113.1", "0", EADDRNOTAVAIL,
         "Die angeforderte Adresse kann nicht zugewiesen werden"},
        {"port not a number", kLoopback, "abc", kBadAddress, "Port \"abc\" ist keine Zahl von 0 bis 65535"},
        {"port beyond 65535", kLoopback, "70000", kBadAddress,
         "Port \"70000\" ist keine Zahl von 0 bis 65535"},
        {"blank before a port beyond 65535", kLoopback, " 70000", kBadAddress,
         "Port \" 70000\" ist keine Zahl von 0 bis 65535"},
        {"negative port", kLoopback, "-1", kBadAddress, "Port \"-1\" ist keine Zahl von 0 bis 65535"},
        {"a name", "localhost", "0", kBadAddress,
         "Adresse \"localhost\" ist keine numerische IPv4- oder IPv6-Adresse"},
    };
    for (const AddressErrorCase& c : cases) {
        TUdpSocket socket;
        EXPECT_FALSE(socket.Bind(c.ip, c.port)) << c.name;
        EXPECT_EQ(socket.LastError(), c.error) << c.name;
        EXPECT_EQ(socket.LastErrorText(), c.text) << c.name;
        // A failed Bind leaves no socket open behind it.
        EXPECT_FALSE(socket.IsOpen()) << c.name;
    }
}

TEST(UdpSocketErrorTest, BindingAPortInUseFails) {
    TUdpSocket first;
    ASSERT_TRUE(first.Bind(kLoopback, "0")) << first.LastErrorText();
    TUdpSocket second;
    // The second Bind on a port the first socket still holds fails with EADDRINUSE and leaves the
    // second socket closed.
    EXPECT_FALSE(second.Bind(kLoopback, portText(first)));
    EXPECT_EQ(second.LastError(), EADDRINUSE);
    EXPECT_EQ(second.LastErrorText(), "Die Adresse wird bereits verwendet");
    EXPECT_FALSE(second.IsOpen());
}

// SetRemote needs a real destination, so its port range starts at 1 where Bind's starts at 0; a
// leading tab does not let 65536 through either.
TEST(UdpSocketErrorTest, SetRemoteReportsWhyItFailed) {
    const AddressErrorCase cases[] = {
        {"port not a number", kLoopback, "abc", kBadAddress, "Port \"abc\" ist keine Zahl von 1 bis 65535"},
        {"port beyond 65535", kLoopback, "65536", kBadAddress,
         "Port \"65536\" ist keine Zahl von 1 bis 65535"},
        {"tab before a port beyond 65535", kLoopback, "\t65536", kBadAddress,
         "Port \"\t65536\" ist keine Zahl von 1 bis 65535"},
        {"port zero", kLoopback, "0", kBadAddress, "Port \"0\" ist keine Zahl von 1 bis 65535"},
    };
    for (const AddressErrorCase& c : cases) {
        TUdpSocket socket;
        EXPECT_FALSE(socket.SetRemote(c.ip, c.port)) << c.name;
        EXPECT_EQ(socket.LastError(), c.error) << c.name;
        EXPECT_EQ(socket.LastErrorText(), c.text) << c.name;
        EXPECT_FALSE(socket.IsOpen()) << c.name;
    }
}

// Close may be called twice and resets the error code and the port; afterwards Send and Receive
// fail with EBADF, and the same object can Bind again.
TEST(UdpSocketErrorTest, AClosedSocketRefusesWorkAndClosesTwice) {
    TUdpSocket socket;
    ASSERT_TRUE(socket.Bind(kLoopback, "0")) << socket.LastErrorText();
    socket.Close();
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(socket.LastError(), 0);
    EXPECT_EQ(socket.LocalPort(), 0);

    EXPECT_FALSE(socket.Send("#1F1;"));
    EXPECT_EQ(socket.LastError(), EBADF);
    EXPECT_EQ(socket.LastErrorText(), SystemErrorText(EBADF));
    EXPECT_EQ(socket.Receive(10), "");
    EXPECT_EQ(socket.LastError(), EBADF);

    ASSERT_TRUE(socket.Bind(kLoopback, "0")) << socket.LastErrorText();
    EXPECT_NE(socket.LocalPort(), 0);
}

// A bound socket without SetRemote has no destination, which Send reports as EDESTADDRREQ.
TEST(UdpSocketErrorTest, SendingWithoutARemoteFails) {
    TUdpSocket socket;
    ASSERT_TRUE(socket.Bind(kLoopback, "0")) << socket.LastErrorText();
    EXPECT_FALSE(socket.Send("#1F1;"));
    EXPECT_EQ(socket.LastError(), EDESTADDRREQ);
    EXPECT_EQ(socket.LastErrorText(), SystemErrorText(EDESTADDRREQ));
}

} // namespace
