#include "ports/UdpPort.h"

#include "core/Formula.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/TestInstrument.h"
#include "ports/Pty.h"
#include "ports/PortTestSupport.h"
#include "ports/UdpSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Notices two decodes running at the same time.
class TOverlapInstrument : public TTestInstrument {
public:
    TOverlapInstrument(std::string source, std::atomic<int>& inside, std::atomic<bool>& overlapped)
        : TTestInstrument(std::move(source)), FInside(inside), FOverlapped(overlapped) {}
    void SetValue(double value) override {
        if (FInside.fetch_add(1) != 0)
            FOverlapped = true;
        TTestInstrument::SetValue(value);
        FInside.fetch_sub(1);
    }

private:
    std::atomic<int>& FInside;
    std::atomic<bool>& FOverlapped;
};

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
        port.IsTerminalSource = true;
        port.Connect();
        ASSERT_TRUE(port.IsConnected()) << port.Thread->Socket->LastErrorText();
        port.StartReceiving();
        ASSERT_TRUE(sender.SetRemote("127.0.0.1", port.Port)) << sender.LastErrorText();
    }

    // Sends the datagram and then the sentinel, and waits until the sentinel was decoded, so
    // that the datagram before it was decoded too.
    void sendAndDecode(const std::string& datagram) {
        const int before = channel7.SetValueCalls.load();
        ASSERT_TRUE(sender.Send(datagram)) << sender.LastErrorText();
        ASSERT_TRUE(sender.Send(kSentinel)) << sender.LastErrorText();
        ASSERT_TRUE(WaitUntil([&] { return channel7.SetValueCalls.load() > before; }));
    }

    // Sends the datagram and then the sentinel, and waits until the terminal listed the
    // sentinel's row and shows it on the page. The row comes after the decode, so waiting for
    // the decode alone can leave the row to arrive after the check.
    void sendAndShow(const std::string& datagram, TermSeen& seen) {
        ASSERT_TRUE(sender.Send(datagram)) << sender.LastErrorText();
        ASSERT_TRUE(sender.Send(kSentinel)) << sender.LastErrorText();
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
        term.Clear();
        const int before = channel5.SetValueCalls.load();
        TermSeen seen;
        ASSERT_NO_FATAL_FAILURE(sendAndShow(c.datagram, seen));
        std::vector<TCommandRow> expected = c.rows;
        expected.push_back({std::string("'") + kSentinel + "'", "x"});
        EXPECT_EQ(seen.rows, numbered(expected));
        EXPECT_EQ(seen.page, c.page + "\\" + kSentinel + "\\");
        EXPECT_EQ(channel5.SetValueCalls.load() - before, c.decodes);
        if (c.decodes > 0) {
            EXPECT_EQ(channel5.Value(), c.value);
        }
    }
    EXPECT_EQ(channel6.SetValueCalls.load(), 0) << "a second command in a datagram is never taken";
}

TEST_F(UdpPortTest, WithoutTheTerminalSourceFlagOnlyDecodes) {
    connectAndReceive();
    port.IsTerminalSource = false;
    ASSERT_NO_FATAL_FAILURE(sendAndDecode("#5F1;"));
    EXPECT_EQ(channel5.SetValueCalls.load(), 1);
    std::string page;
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
    CompileAll(terminal, both, tickList);

    TUDPRecv second{TPortContext{&terminal, &term, nullptr}};
    second.IP = "127.0.0.1";
    second.Port = freeUdpPort();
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
            return onFive.SetValueCalls.load() == round * kBurst &&
                   onSix.SetValueCalls.load() == round * kBurst;
        })) << "round "
            << round << ": " << onFive.SetValueCalls.load() << " and " << onSix.SetValueCalls.load();
    }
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
    EXPECT_EQ(port.Thread, nullptr);
    {
        TUdpSocket rebind;
        EXPECT_TRUE(rebind.Bind("127.0.0.1", port.Port))
            << "the port kept its socket: " << rebind.LastErrorText();
    }
    connectAndReceive();
    ASSERT_NO_FATAL_FAILURE(sendAndDecode("#5F2;"));
    EXPECT_EQ(channel5.Value(), 2.0);
}

TEST_F(UdpPortTest, ABindThatFailsLeavesThePortDisconnected) {
    TUdpSocket holder;
    ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
    struct BindCase {
        const char* name;
        std::string portText;
    };
    const BindCase cases[] = {
        {"port already in use", std::to_string(holder.LocalPort())},
        {"port text that names no service", "nope"},
        {"port number beyond 65535", "70000"},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        port.Port = c.portText;
        port.Connect();
        EXPECT_FALSE(port.IsConnected());
        ASSERT_NE(port.Thread, nullptr) << "the thread stays until Disconnect";
        port.StartReceiving();
        EXPECT_FALSE(port.Thread->Started());
        port.Disconnect();
        EXPECT_EQ(port.Thread, nullptr);
    }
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
    EXPECT_EQ(receiver.Receive(2000), "#25STest;");
    port.Disconnect();
    EXPECT_EQ(port.Socket, nullptr);
    port.Send("#2F2;");
    EXPECT_EQ(receiver.Receive(20), "");
    EXPECT_EQ(receiver.LastError(), TUdpSocket::kTimeout) << "nothing else arrived, no line end either";
}

TEST(UdpSendTest, AnUnresolvablePortLeavesItDisconnectedWithoutSocket) {
    TUDPSend port{TPortContext{}};
    port.IP = "127.0.0.1";
    port.Port = "nope";
    port.Connect();
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(port.Socket, nullptr);
}

} // namespace
