/*
 * Tests the UDP ports. TUDPRecv binds a receive socket, takes at most one command from each
 * datagram and hands it to the terminal; TUDPSend sends each command as one datagram. The fixture
 * compiles channel 5, 6 and 7 test instruments into the terminal and sends a channel-7 sentinel
 * last, so its decode covers everything before it. Further tests cover two receive ports sharing a
 * terminal, bind errors, waking a blocked receive, and system drop counts. Socket call order and
 * multicast joins are checked through TRecordingSockets, which only logs calls.
 */
#include "ports/UdpPort.h"

#include "core/Formula.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/TestInstrument.h"
#include "ports/DropCountingSockets.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/SocketApi.h"
#include "ports/UdpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

// Notices two decodes running at the same time.
class TOverlapInstrument : public TTestInstrument {
public:
    // inside and overlapped are held by reference, so several instruments can share them, and they
    // must outlive every instrument built on them.
    TOverlapInstrument(std::string source, std::atomic<int>& inside, std::atomic<bool>& overlapped)
        : TTestInstrument(std::move(source)), FInside(inside), FOverlapped(overlapped) {}
    void SetValue(double value) override {
        // fetch_add returns the count before this call. A nonzero count means another SetValue
        // sharing the counter, on this or another instrument, is still running.
        if (FInside.fetch_add(1) != 0)
            FOverlapped = true;
        TTestInstrument::SetValue(value);
        // The count drops only after the base SetValue returned, so the whole decode lies inside
        // the watched window.
        FInside.fetch_sub(1);
    }

private:
    std::atomic<int>& FInside;
    std::atomic<bool>& FOverlapped;
};

// The sentinel command for channel 7. Its decode tells the tests that every datagram sent before
// it was decoded.
constexpr const char* kSentinel = "#7F0;";

class UdpPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        instruments.Add(&channel5);
        instruments.Add(&channel6);
        instruments.Add(&channel7);
        CompileAll(terminal, instruments, tickList);
        port.IP = "127.0.0.1";
        port.Port = freeUdpPort();
    }

    void connectAndReceive() {
        // Set here so every test using this helper also gets rows and page text on the terminal; a
        // test that wants it off clears it afterwards.
        port.IsTerminalSource = true;
        port.Connect();
        ASSERT_TRUE(port.IsConnected()) << port.Thread->Socket->LastErrorText();
        port.StartReceiving();
        // The sender is aimed at the port's own number so its plain Send reaches the port.
        ASSERT_TRUE(sender.SetRemote("127.0.0.1", port.Port)) << sender.LastErrorText();
    }

    // Sends the datagram and then the sentinel, and waits until the sentinel was decoded, so
    // that the datagram before it was decoded too.
    void sendAndDecode(const std::string& datagram) {
        const int before = channel7.SetValueCalls.load();
        ASSERT_TRUE(sender.Send(datagram)) << sender.LastErrorText();
        ASSERT_TRUE(sender.Send(kSentinel)) << sender.LastErrorText();
        // Calls are counted, not the value, because the sentinel always sets channel 7 to 0.
        ASSERT_TRUE(WaitUntil([&] { return channel7.SetValueCalls.load() > before; }));
    }

    // Sends the datagram and then the sentinel, and waits until the terminal listed the
    // sentinel's row and shows it on the page. The row comes after the decode, so waiting for
    // the decode alone can leave the row to arrive after the check.
    void sendAndShow(const std::string& datagram, TermSeen& seen) {
        ASSERT_TRUE(sender.Send(datagram)) << sender.LastErrorText();
        ASSERT_TRUE(sender.Send(kSentinel)) << sender.LastErrorText();
        // The wait looks for the sentinel with a backslash on each side, as the page follows each
        // datagram with one.
        ASSERT_TRUE(WaitForCommandRow(term, kSentinel, std::string("\\") + kSentinel + "\\", seen))
            << "rows " << seen.rows.size() << ", page '" << seen.page << "'";
    }

    TTerminal terminal;
    TTerm term;
    TTestInstrument channel5{"#5"};
    TTestInstrument channel6{"#6"};
    TTestInstrument channel7{"#7"};
    TInstrumentList instruments;
    TInstrumentList tickList;
    TUdpSocket sender;
    // Declared after terminal and term, so the port is destroyed before the objects it works on.
    TUDPRecv port{TPortContext{&terminal, &term, nullptr}};
};

struct DatagramCase {
    const char* name;
    std::string datagram;
    std::vector<TCommandRow> rows; // without running numbers
    std::string page;              // what the terminal page shows before the end mark
    int decodes;                   // values handed to the channel-5 instrument
    double value;
};

TEST_F(UdpPortTest, TakesOneCommandPerDatagram) {
    const std::string run250(250, 'a');
    const std::string run251(251, 'a');
    // run250 plus '#5F4;' is 255 characters with the ';' last, so it decodes. run251 plus '#5F5'
    // already fills 255 characters, which pushes the ';' to character 256, so the row holds those
    // 255 characters and nothing decodes. In the control-character case, \r, \n and \t each become
    // one blank on the page, and the row keeps only '#5F3;'.
    const DatagramCase cases[] = {
        {"only the first of two commands", "xx#5F1;#6F2;", {{"'#5F1;'", "x"}}, "xx#5F1;#6F2;", 1, 1.0},
        {"no hash: listed whole without mark", "hello", {{"'hello'", ""}}, "hello", 0, 0.0},
        {"no semicolon: listed whole without mark", "#5F1", {{"'#5F1'", ""}}, "#5F1", 0, 0.0},
        {"control characters become blanks", "ab\r\n#5F3;\t", {{"'#5F3;'", "x"}}, "ab  #5F3; ", 1, 3.0},
        {"a rejected command keeps its quotes but no mark", "#5X1;", {{"'#5X1;'", ""}}, "#5X1;", 0, 0.0},
        {"an empty datagram is listed as an empty text", "", {{"''", ""}}, "", 0, 0.0},
        {"a command ending on the 255th character counts",
         run250 + "#5F4;" + std::string(45, 'b'),
         {{"'#5F4;'", "x"}},
         run250 + "#5F4;",
         1,
         4.0},
        {"characters after the 255th are not looked at",
         run251 + "#5F5;" + std::string(44, 'b'),
         {{"'" + run251 + "#5F5'", ""}},
         run251 + "#5F5",
         0,
         0.0},
    };
    connectAndReceive();
    for (const DatagramCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty terminal, so the expected running numbers start again.
        term.Clear();
        const int before = channel5.SetValueCalls.load();
        TermSeen seen;
        ASSERT_NO_FATAL_FAILURE(sendAndShow(c.datagram, seen));
        std::vector<TCommandRow> expected = c.rows;
        // The sentinel's row is expected after the case's rows, marked x.
        expected.push_back({std::string("'") + kSentinel + "'", "x"});
        EXPECT_EQ(seen.rows, numbered(expected));
        EXPECT_EQ(seen.page, c.page + "\\" + kSentinel + "\\");
        EXPECT_EQ(channel5.SetValueCalls.load() - before, c.decodes);
        // Without a decode the value is left unchecked, since it still holds an earlier case's
        // value.
        if (c.decodes > 0) {
            EXPECT_EQ(channel5.Value(), c.value);
        }
    }
    EXPECT_EQ(channel6.SetValueCalls.load(), 0) << "a second command in a datagram is never taken";
}

TEST_F(UdpPortTest, WithoutTheTerminalSourceFlagOnlyDecodes) {
    connectAndReceive();
    // The flag is cleared after Connect and still takes effect, so the port reads it while
    // receiving.
    port.IsTerminalSource = false;
    ASSERT_NO_FATAL_FAILURE(sendAndDecode("#5F1;"));
    EXPECT_EQ(channel5.SetValueCalls.load(), 1);
    std::string page;
    // Refresh returning false and a zero command count show nothing was listed on the terminal.
    EXPECT_FALSE(term.Refresh(page));
    EXPECT_EQ(term.CommandCount(), 0);
}

TEST_F(UdpPortTest, TwoReceivePortsBothDecodeAndNeverAtTheSameTime) {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    TOverlapInstrument onFive("#5", inside, overlapped);
    TOverlapInstrument onSix("#6", inside, overlapped);
    TInstrumentList both;
    both.Add(&onFive);
    both.Add(&onSix);
    // Both ports share terminal and term, so both decode into these two instruments.
    CompileAll(terminal, both, tickList);

    TUDPRecv second{TPortContext{&terminal, &term, nullptr}};
    second.IP = "127.0.0.1";
    second.Port = freeUdpPort();
    // connectAndReceive sets up the fixture's port and its sender; the second port and its sender
    // are set up by hand.
    connectAndReceive();
    second.Connect();
    ASSERT_TRUE(second.IsConnected());
    second.StartReceiving();
    TUdpSocket toSecond;
    ASSERT_TRUE(toSecond.SetRemote("127.0.0.1", second.Port));

    constexpr int kRounds = 20;
    constexpr int kBurst = 50;
    for (int round = 1; round <= kRounds; ++round) {
        for (int i = 0; i < kBurst; ++i) {
            sender.Send("#5F" + std::to_string(i) + ";");
            toSecond.Send("#6F" + std::to_string(i) + ";");
        }
        // Waiting per burst keeps the receive buffers from overflowing.
        ASSERT_TRUE(WaitUntil([&] {
            // Each round adds exactly kBurst calls on each instrument: 50 per round, 1000 in all
            // after 20 rounds.
            return onFive.SetValueCalls.load() == round * kBurst &&
                   onSix.SetValueCalls.load() == round * kBurst;
        })) << "round "
            << round << ": " << onFive.SetValueCalls.load() << " and " << onSix.SetValueCalls.load();
    }
    // Any moment with both ports' decodes inside SetValue at once would have set overlapped.
    EXPECT_FALSE(overlapped);
    // The instruments of this test go before the fixture's port would.
    second.Disconnect();
    port.Disconnect();
}

TEST_F(UdpPortTest, DisconnectClosesTheSocketAndReconnectReceivesAgain) {
    connectAndReceive();
    ASSERT_NO_FATAL_FAILURE(sendAndDecode("#5F1;"));
    port.Disconnect();
    EXPECT_FALSE(port.IsConnected());
    // Disconnect drops the receive thread, not only the socket.
    EXPECT_EQ(port.Thread, nullptr);
    {
        // Binding the same address shows the port released it. The block closes rebind again
        // before the port rebinds that number.
        TUdpSocket rebind;
        EXPECT_TRUE(rebind.Bind("127.0.0.1", port.Port))
            << "the port kept its socket: " << rebind.LastErrorText();
    }
    connectAndReceive();
    ASSERT_NO_FATAL_FAILURE(sendAndDecode("#5F2;"));
    EXPECT_EQ(channel5.Value(), 2.0);
}

TEST_F(UdpPortTest, ABindThatFailsLeavesThePortDisconnectedWithItsReason) {
    TUdpSocket holder;
    // Port 0 lets the system pick a free port, read back with LocalPort. holder keeps it bound, so
    // the port's bind there fails.
    ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
    const std::string inUse = std::to_string(holder.LocalPort());
    struct BindCase {
        const char* name;
        std::string portText;
        std::string reason;
    };
    // Leading blanks do not save an out-of-range number: ' 70000' and '\t65536' fail the range
    // check like '70000' would. The message quotes the text as given, blanks included.
    const BindCase cases[] = {
        {"port already in use", inUse,
         "UDP-Empfangsport 127.0.0.1/" + inUse + ": Die Adresse wird bereits verwendet"},
        {"port text that names no service", "nope",
         "UDP-Empfangsport 127.0.0.1/nope: Port \"nope\" ist keine Zahl von 1 bis 65535"},
        {"port number beyond 65535", "70000",
         "UDP-Empfangsport 127.0.0.1/70000: Port \"70000\" ist keine Zahl von 1 bis 65535"},
        {"a leading blank before a port beyond 65535", " 70000",
         "UDP-Empfangsport 127.0.0.1/ 70000: Port \" 70000\" ist keine Zahl von 1 bis 65535"},
        {"a leading tab before a port just beyond 65535", "\t65536",
         "UDP-Empfangsport 127.0.0.1/\t65536: Port \"\t65536\" ist keine Zahl von 1 bis 65535"},
        {"port zero", "0", "UDP-Empfangsport 127.0.0.1/0: Port \"0\" ist keine Zahl von 1 bis 65535"},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        port.Port = c.portText;
        port.Connect();
        EXPECT_FALSE(port.IsConnected());
        EXPECT_EQ(port.ConnectError, c.reason);
        ASSERT_NE(port.Thread, nullptr) << "the thread stays until Disconnect";
        EXPECT_FALSE(port.Thread->Socket->IsOpen()) << "no socket is bound to some other port";
        // StartReceiving after a failed Connect does not start the thread.
        port.StartReceiving();
        EXPECT_FALSE(port.Thread->Started());
        port.Disconnect();
        // Only Disconnect removes the thread, so the next case connects from scratch.
        EXPECT_EQ(port.Thread, nullptr);
    }
}

TEST_F(UdpPortTest, APortTextWithBlanksAroundIsThatPort) {
    const std::string plain = port.Port;
    // The blanks around the number are trimmed before binding, as the check on LocalPort shows.
    port.Port = " " + plain + "\t";
    connectAndReceive();
    EXPECT_EQ(std::to_string(port.Thread->Socket->LocalPort()), plain);
    // The sender is aimed again at the plain number before sending.
    ASSERT_TRUE(sender.SetRemote("127.0.0.1", plain));
    sendAndDecode("#5F1;");
    EXPECT_EQ(channel5.Value(), 1.0);
}

TEST_F(UdpPortTest, AStopRequestWakesTheWaitingReceiveAtOnce) {
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    // The receive waits without a limit while nothing arrives: only a wake ends it.
    EXPECT_EQ(port.Thread->ReceiveTimeoutMs, TUdpSocket::kWaitUntilWoken);
    port.StartReceiving();
    ASSERT_TRUE(sender.SetRemote("127.0.0.1", port.Port));
    sendAndDecode("#5F2;");
    // Disconnect runs on another thread so the test can bound the wait to five seconds and report
    // a receive that was not woken.
    auto disconnected = std::async(std::launch::async, [this] { port.Disconnect(); });
    EXPECT_EQ(disconnected.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the receive thread was not woken";
    disconnected.get();
    EXPECT_EQ(port.Thread, nullptr);
}

TEST_F(UdpPortTest, DatagramsTheSystemDroppedAreCountedFromTheConnectOnAndReported) {
    TDropCountingSockets sockets;
    // Built on TDropCountingSockets, which records whether the drop counter was asked for and
    // hands out the counter value set in Mark.
    TUDPRecv counted{TPortContext{&terminal, &term, nullptr, nullptr, &sockets}};
    counted.IP = "127.0.0.1";
    counted.Port = freeUdpPort();
    counted.Connect();
    ASSERT_TRUE(counted.IsConnected()) << counted.ConnectError;
    EXPECT_TRUE(sockets.AskedForDrops) << "the socket did not ask for the system's drop counter";
    counted.StartReceiving();
    ASSERT_TRUE(sender.SetRemote("127.0.0.1", counted.Port));
    const std::string where = "127.0.0.1/" + counted.Port + ": ";

    struct DropCase {
        const char* name;
        uint32_t mark; // the system's counter the datagram brings
        uint64_t dropped;
        std::string report;
    };
    // Drops are counted as steps of the 32-bit counter since connect. 0xFFFFFFF0 is 4294967280.
    // The next mark, 0x10, lies 0x20 further on after the wrap, so the 64-bit total becomes
    // 4294967280 + 32 = 4294967312. A repeated counter adds nothing. The report groups digits with
    // dots, so 11582 shows as '11.582', and it is empty while nothing was dropped.
    const DropCase cases[] = {
        {"nothing dropped", 0, 0, ""},
        {"the first drops", 7, 7, where + "7 Datagramme vom System verworfen"},
        {"thousands", 11582, 11582, where + "11.582 Datagramme vom System verworfen"},
        {"the same counter again", 11582, 11582, where + "11.582 Datagramme vom System verworfen"},
        {"just before the counter wraps", 0xFFFFFFF0u, 4294967280u,
         where + "4.294.967.280 Datagramme vom System verworfen"},
        {"after it wrapped", 0x10u, 4294967312u, where + "4.294.967.312 Datagramme vom System verworfen"},
    };
    int decoded = 0;
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        sockets.Mark = c.mark;
        // ++decoded numbers the datagrams, and the wait below matches that number against channel
        // 7's call count.
        ASSERT_TRUE(sender.Send("#7F" + std::to_string(++decoded) + ";"));
        // The count is taken as the datagram is received, before it is decoded.
        ASSERT_TRUE(WaitUntil([&] { return channel7.SetValueCalls.load() == decoded; }));
        EXPECT_EQ(counted.DroppedBySystem(), c.dropped);
        EXPECT_EQ(counted.DropReport(), c.report);
    }

    counted.Disconnect();
    EXPECT_EQ(counted.DropReport(), where + "4.294.967.312 Datagramme vom System verworfen")
        << "what the last connection lost stays known until the next connect";
    // The next connect counts again from the counter then in force, here 0, and clears the report.
    sockets.Mark = 0;
    counted.Connect();
    ASSERT_TRUE(counted.IsConnected()) << counted.ConnectError;
    EXPECT_EQ(counted.DroppedBySystem(), 0u);
    EXPECT_EQ(counted.DropReport(), "");
    counted.Disconnect();
}

TEST(UdpSendTest, SendsExactlyTheCommandAsOneDatagram) {
    TUdpSocket receiver;
    ASSERT_TRUE(receiver.Bind("127.0.0.1", "0"));
    TUDPSend port{TPortContext{}};
    port.IP = "127.0.0.1";
    port.Port = std::to_string(receiver.LocalPort());

    port.Send("#1F1;"); // not connected: no socket, nothing sent
    port.Connect();
    ASSERT_TRUE(port.IsConnected());
    port.Send("#25STest;");
    // Receive waits up to 2000 ms, and the datagram must hold the command exactly, with nothing
    // added.
    EXPECT_EQ(receiver.Receive(2000), "#25STest;");
    port.Disconnect();
    // Disconnect drops the socket, so the later Send has nowhere to go.
    EXPECT_EQ(port.Socket, nullptr);
    port.Send("#2F2;");
    EXPECT_EQ(receiver.Receive(20), "");
    EXPECT_EQ(receiver.LastError(), TUdpSocket::kTimeout) << "nothing else arrived, no line end either";
}

TEST(UdpSendTest, OnlyAPlainPortNumberFromOneTo65535Connects) {
    struct PortCase {
        const char* name;
        std::string portText;
        bool connects;
    };
    // Blanks and a tab around a number are trimmed. A number outside 1 to 65535, or a text that is
    // no number, fails with the text quoted as given.
    const PortCase cases[] = {
        {"highest port", "65535", true},
        {"blanks around", " 15005\t", true},
        {"a leading blank before a port beyond 65535", " 70000", false},
        {"a leading tab before a port just beyond 65535", "\t65536", false},
        {"port zero", "0", false},
        {"a service name", "nope", false},
    };
    for (const PortCase& c : cases) {
        // A fresh port for each case, so no case starts with another case's socket.
        TUDPSend port{TPortContext{}};
        port.IP = "127.0.0.1";
        port.Port = c.portText;
        port.Connect();
        EXPECT_EQ(port.IsConnected(), c.connects) << c.name;
        if (c.connects) {
            EXPECT_EQ(port.ConnectError, "") << c.name;
            continue;
        }
        EXPECT_EQ(port.Socket, nullptr) << c.name;
        EXPECT_EQ(port.ConnectError, "UDP-Sendeport 127.0.0.1/" + c.portText + ": Port \"" + c.portText +
                                         "\" ist keine Zahl von 1 bis 65535")
            << c.name;
    }
}

TEST(UdpSendTest, TheSendSocketMaySendToABroadcastAddress) {
    // Aimed at the loopback address and sending nothing: only the permission is read back.
    TUDPSend port{TPortContext{}};
    port.IP = "127.0.0.1";
    port.Port = "15005";
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    int allowed = 0;
    socklen_t length = sizeof allowed;
    // getsockopt returns 0 on success and writes the SO_BROADCAST setting into allowed; 1 means
    // broadcasting is permitted.
    ASSERT_EQ(::getsockopt(port.Socket->Handle(), SOL_SOCKET, SO_BROADCAST, &allowed, &length), 0);
    EXPECT_EQ(allowed, 1);
}

// Socket calls that are only recorded: no socket is made, so nothing reaches the network.
class TRecordingSockets : public TSocketApi {
public:
    // One recorded setsockopt call, with the raw bytes of its value.
    struct TOption {
        int Level;
        int Name;
        std::string Value;
    };

    int Socket(int family, int, int) override {
        Log.push_back("socket " + std::to_string(family));
        // Handles count up from 1000, so the first socket made is 1000, which the multicast test
        // expects to see closed.
        return FNextHandle++;
    }
    int SetOption(int, int level, int name, const void* value, socklen_t length) override {
        // The value bytes are copied into the string, so Find can read them after Connect
        // returned.
        Options.push_back({level, name, std::string(static_cast<const char*>(value), length)});
        Log.push_back("option " + std::to_string(level) + "/" + std::to_string(name));
        return 0;
    }
    int GetOption(int, int, int, void* value, socklen_t* length) override {
        // Every option read back is zero over the whole length the caller gave.
        std::memset(value, 0, *length);
        return 0;
    }
    int Bind(int, const sockaddr* address, socklen_t) override {
        Log.push_back("bind " + text(address));
        return 0;
    }
    int Connect(int, const sockaddr* address, socklen_t) override {
        Log.push_back("connect " + text(address));
        return 0;
    }
    int Close(int handle) override {
        Log.push_back("close " + std::to_string(handle));
        return 0;
    }

    // The value of the first option set with that level and name.
    const TOption* Find(int level, int name) const {
        for (const TOption& option : Options)
            if (option.Level == level && option.Name == name)
                return &option;
        return nullptr;
    }

    std::vector<std::string> Log;
    std::vector<TOption> Options;

private:
    // Formats an IPv4 address as host:port and any other family as [host]:port, with the port
    // turned to host byte order.
    static std::string text(const sockaddr* address) {
        char host[INET6_ADDRSTRLEN] = {};
        if (address->sa_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
            ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
            return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
        }
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }

    int FNextHandle = 1000;
};

TEST(UdpSendTest, TheBroadcastPermissionIsGivenBeforeTheSocketIsAimed) {
    TRecordingSockets sockets;
    TUDPSend port{TPortContext{nullptr, nullptr, nullptr, nullptr, &sockets}};
    port.IP = "255.255.255.255";
    port.Port = "15005";
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    // The whole log is compared, so the broadcast option must come after the socket and before the
    // connect, and no bind may appear.
    const std::vector<std::string> expected = {"socket " + std::to_string(AF_INET),
                                               "option " + std::to_string(SOL_SOCKET) + "/" +
                                                   std::to_string(SO_BROADCAST),
                                               "connect 255.255.255.255:15005"};
    EXPECT_EQ(sockets.Log, expected);
    const TRecordingSockets::TOption* broadcast = sockets.Find(SOL_SOCKET, SO_BROADCAST);
    ASSERT_NE(broadcast, nullptr);
    int value = 0;
    // The option's value is an int, and 1 turns broadcasting on.
    std::memcpy(&value, broadcast->Value.data(), sizeof value);
    EXPECT_EQ(value, 1);
    port.Disconnect();
}

TEST(UdpRecvGroupTest, AReceivePortOnAMulticastAddressJoinsTheGroup) {
    TRecordingSockets sockets;
    TUDPRecv port{TPortContext{nullptr, nullptr, nullptr, nullptr, &sockets}};
    port.IP = "239.1.2.3";
    port.Port = "15005";
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    // In the third entry, the socket and exactly one option call come before the bind, which uses
    // the group address itself.
    EXPECT_EQ(sockets.Log.at(2), "bind 239.1.2.3:15005");
    const TRecordingSockets::TOption* join = sockets.Find(IPPROTO_IP, IP_ADD_MEMBERSHIP);
    ASSERT_NE(join, nullptr) << "the group was not joined";
    ASSERT_EQ(join->Value.size(), sizeof(ip_mreq));
    ip_mreq request{};
    std::memcpy(&request, join->Value.data(), sizeof request);
    EXPECT_EQ(ntohl(request.imr_multiaddr.s_addr), 0xEF010203u);
    EXPECT_EQ(request.imr_interface.s_addr, htonl(INADDR_ANY)) << "the system's default interface";
    port.Disconnect();
    // The last call closes the handle the socket call returned.
    EXPECT_EQ(sockets.Log.back(), "close 1000");
}

TEST(UdpRecvGroupTest, AnIpv6GroupIsJoinedAndAPlainAddressJoinsNothing) {
    {
        TRecordingSockets sockets;
        TUDPRecv port{TPortContext{nullptr, nullptr, nullptr, nullptr, &sockets}};
        port.IP = "ff15::1234";
        port.Port = "15005";
        port.Connect();
        ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
        const TRecordingSockets::TOption* join = sockets.Find(IPPROTO_IPV6, IPV6_JOIN_GROUP);
        ASSERT_NE(join, nullptr);
        ipv6_mreq request{};
        std::memcpy(&request, join->Value.data(), sizeof request);
        // These are the first and last bytes of ff15::1234, 0xFF and 0x34; interface 0 leaves the
        // choice of interface to the system.
        EXPECT_EQ(request.ipv6mr_multiaddr.s6_addr[0], 0xFF);
        EXPECT_EQ(request.ipv6mr_multiaddr.s6_addr[15], 0x34);
        EXPECT_EQ(request.ipv6mr_interface, 0u);
    }
    TRecordingSockets sockets;
    TUDPRecv port{TPortContext{nullptr, nullptr, nullptr, nullptr, &sockets}};
    port.IP = "127.0.0.1";
    port.Port = "15005";
    port.Connect();
    ASSERT_TRUE(port.IsConnected()) << port.ConnectError;
    // A unicast address binds without joining any group.
    EXPECT_EQ(sockets.Find(IPPROTO_IP, IP_ADD_MEMBERSHIP), nullptr);
    EXPECT_EQ(sockets.Find(IPPROTO_IPV6, IPV6_JOIN_GROUP), nullptr);
}

} // namespace
