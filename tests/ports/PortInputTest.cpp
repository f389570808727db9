/*
 * Checks that a receiving port turns what a device sends into channel values and texts. It does so
 * over a pseudo-terminal serial line and over UDP on loopback alike. The parameterised fixture
 * builds one TDevice for the chosen transport. Each test sets the port's input options, calls
 * connect(), writes bytes as the device, then polls the terminal's channel table under the decoder
 * lock until the expected values appear. Further tests cover the terminal page, names and read
 * counts that outlive a reconnect, datagram and overlong-line framing, and TPortInput fed directly
 * on the test thread.
 */
#include "ports/PortInput.h"

#include "core/Term.h"
#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TValues = std::vector<std::pair<int32_t, double>>;
using TTexts = std::vector<std::pair<int32_t, std::string>>;

// What a device sends in one input format, and where its values must land.
struct TFormatCase {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* Name;
    TInputFormat Format;
    TFieldSeparator Separator;
    // Channel that takes the first field; later fields count up from it.
    int32_t FirstChannel;
    // Sent to the port in one write.
    std::string Bytes;
    TValues Values;
    TTexts Texts;
};

// Each case pairs raw bytes with the channels they must fill. With the tab separator, "1.5\t2
// 3\t-4" gives the fields "1.5", "2 3" and "-4", and the last lands on channel 5, so a field keeps
// its position from channel 3 even though the middle one stores nothing. With decimal commas,
// "22,5;40,1" splits at the semicolon and yields 22.5 and 40.1. In the JSON case the nested string
// "7" arrives as a number on channel 31, while "hi" stays a text on channel 32.
const TFormatCase kFormatCases[] = {
    {"commands", TInputFormat::Commands, TFieldSeparator::Automatic, 1, "#4F22.5;", {{4, 22.5}}, {}},
    {"number lines", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "22.5,40.1\n",
     {{1, 22.5}, {2, 40.1}}, {}},
    {"number columns with decimal commas", TInputFormat::NumberLines, TFieldSeparator::Automatic, 10,
     "22,5;40,1\r\n", {{10, 22.5}, {11, 40.1}}, {}},
    {"number lines split at tabs only", TInputFormat::NumberLines, TFieldSeparator::Tab, 3, "1.5\t2 3\t-4\n",
     {{3, 1.5}, {5, -4}}, {}},
    {"name:value lines", TInputFormat::NameValues, TFieldSeparator::Automatic, 20, "Temp:22.5 Hum=40.1\n",
     {{20, 22.5}, {21, 40.1}}, {}},
    {"JSON lines", TInputFormat::JsonLines, TFieldSeparator::Automatic, 30,
     "{\"temp\":22.5,\"a\":{\"b\":\"7\"},\"s\":\"hi\"}\n", {{30, 22.5}, {31, 7}}, {{32, "hi"}}},
};

// The channel table with a receiving port of one transport; the test plays the device.
class TDevice {
public:
    virtual ~TDevice() = default;
    // Returns the port so a test can set its input options before connecting.
    virtual TReceivingPort& Port() = 0;
    // Connects the port and starts its thread; false with the reason in `why`.
    virtual bool Connect(std::string& why) = 0;
    // Writes the bytes as the device would; false when the write fails.
    virtual bool Send(const std::string& bytes) = 0;
};

// Plays the device on the master side of a pseudo-terminal whose slave path the port opens.
class TSerialDevice final : public TDevice {
public:
    explicit TSerialDevice(const TPortContext& context) : FPort(context) {
        FPort.PortName = FPty.path;
        FPort.SettleTimeMs = 0;
    }
    TReceivingPort& Port() override { return FPort; }
    bool Connect(std::string& why) override {
        FPort.Connect();
        why = FPort.ConnectError;
        // Connect runs even when the pseudo-terminal failed, so `why` still gets the port's
        // reason; StartReceiving is reached only for a connected port.
        return FPty.ok() && FPort.IsConnected() && FPort.StartReceiving();
    }
    bool Send(const std::string& bytes) override { return FPty.writeMaster(bytes); }

private:
    PtyPair FPty;
    TComPort FPort;
};

// The port binds a loopback port number that was free when probed, and FSender aims its datagrams
// at that number.
class TUdpDevice final : public TDevice {
public:
    explicit TUdpDevice(const TPortContext& context) : FPort(context) {
        FPort.IP = "127.0.0.1";
        FPort.Port = freeUdpPort();
    }
    TReceivingPort& Port() override { return FPort; }
    bool Connect(std::string& why) override {
        FPort.Connect();
        why = FPort.ConnectError;
        // The sender's remote is set only once the port is bound and receiving.
        return FPort.IsConnected() && FPort.StartReceiving() && FSender.SetRemote("127.0.0.1", FPort.Port);
    }
    bool Send(const std::string& bytes) override { return FSender.Send(bytes); }

private:
    TUDPRecv FPort;
    TUdpSocket FSender;
};

enum class TTransport { Serial, Udp };

// Each test runs once per transport; the constructor picks the device from the test parameter.
class PortInputTest : public ::testing::TestWithParam<TTransport> {
protected:
    PortInputTest() {
        // The context points at this fixture's channel table and page, so the port writes into
        // them.
        const TPortContext context{&terminal, &term, nullptr};
        if (GetParam() == TTransport::Serial)
            device = std::make_unique<TSerialDevice>(context);
        else
            device = std::make_unique<TUdpDevice>(context);
    }

    void connect() {
        std::string why;
        // On failure the port's connect error is printed.
        ASSERT_TRUE(device->Connect(why)) << why;
    }

    // Waits until every value and text is in the channel table, read under the decoder lock.
    bool arrived(const TValues& values, const TTexts& texts = {}) {
        // The lock is taken anew on each poll, so the receive thread can update the table between
        // polls; values must match exactly.
        return WaitUntil([&] {
            TDecoderLock lock(terminal, &kUserInterfaceOwner);
            for (const auto& [channel, value] : values)
                if (terminal.Channel(channel).Value != value)
                    return false;
            for (const auto& [channel, text] : texts)
                if (terminal.Channel(channel).Text != text)
                    return false;
            return true;
        });
    }

    double valueOf(int32_t channel) {
        // Read under the decoder lock, as the receive thread may still be writing the table.
        TDecoderLock lock(terminal, &kUserInterfaceOwner);
        return terminal.Channel(channel).Value;
    }

    // Declared before device, so the table and page are built first and outlive the port that
    // writes into them.
    TTerminal terminal;
    TTerm term;
    std::unique_ptr<TDevice> device;
};

// One device serves every case: each case reconfigures the port, connects, sends, and disconnects
// at the end so the next case connects afresh.
TEST_P(PortInputTest, EveryFormatStoresItsValuesAsACommandWould) {
    for (const TFormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.Name);
        TTerminal reference;
        TReceivingPort& port = device->Port();
        port.SetInputFormat(static_cast<int32_t>(c.Format));
        port.SetSeparator(static_cast<int32_t>(c.Separator));
        port.SetFirstChannel(c.FirstChannel);
        // Names learned in an earlier case outlive its disconnect, so they are cleared before this
        // case connects.
        port.Names.Clear();
        connect();
        ASSERT_TRUE(device->Send(c.Bytes));
        EXPECT_TRUE(arrived(c.Values, c.Texts));
        // The same values sent as commands land exactly the same.
        for (const auto& [channel, value] : c.Values) {
            bool processed = false;
            // A fresh reference terminal decodes the equivalent command; std::to_string writes six
            // decimals, so 22.5 goes out as "#4F22.500000;", and both tables must hold the same
            // double.
            reference.Decoder("#" + std::to_string(channel) + "F" + std::to_string(value) + ";", processed);
            EXPECT_EQ(valueOf(channel), reference.Channel(channel).Value) << channel;
        }
        port.Disconnect();
    }
}

TEST_P(PortInputTest, TheTerminalPageShowsTheLinesAsTheyCame) {
    TReceivingPort& port = device->Port();
    port.SetInputFormat(static_cast<int32_t>(TInputFormat::NumberLines));
    // Only a terminal-source port writes its lines to the page and the command list.
    port.IsTerminalSource = true;
    connect();
    ASSERT_TRUE(device->Send("1.5,2\r\n"));
    std::vector<TCommandRow> rows;
    EXPECT_TRUE(WaitUntil([&] {
        rows = term.CommandRows();
        return !rows.empty();
    }));
    ASSERT_EQ(rows.size(), 1u);
    // The row holds the line without its CR LF, quoted after the running number.
    EXPECT_TRUE(rows[0].Command.ends_with(" | '1.5,2'")) << rows[0].Command;
    // pageText removes the page's line breaks; the line must open the page, followed by two
    // blanks.
    EXPECT_EQ(pageText(term).substr(0, 7), "1.5,2  ");
}

TEST_P(PortInputTest, TheNameAssignmentOutlivesTheConnection) {
    TReceivingPort& port = device->Port();
    port.SetInputFormat(static_cast<int32_t>(TInputFormat::NameValues));
    connect();
    ASSERT_TRUE(device->Send("Temp:1 Hum:2\n"));
    // Names get channels in the order first seen, from channel 1: Temp on 1, Hum on 2.
    ASSERT_TRUE(arrived({{1, 1}, {2, 2}}));
    port.Disconnect();
    // The user moves a name while disconnected; the next connection keeps both names.
    ASSERT_TRUE(port.Names.SetChannel("Hum", 7));
    connect();
    ASSERT_TRUE(device->Send("Hum:5 Temp:6\n"));
    // Hum now lands on 7 though it comes first in the line, Temp keeps 1, and channel 2 keeps its
    // old value 2.
    EXPECT_TRUE(arrived({{1, 6}, {7, 5}}));
    EXPECT_EQ(valueOf(2), 2);
    EXPECT_EQ(port.Names.Describe(), "Temp → #1, Hum → #7");
}

TEST_P(PortInputTest, TheReadCountsOutliveTheConnection) {
    TReceivingPort& port = device->Port();
    port.SetInputFormat(static_cast<int32_t>(TInputFormat::NumberLines));
    connect();
    // "1,2" is one record with two values and "x" a rejected record; after the reconnect "3"
    // brings three records, three values and one rejection.
    ASSERT_TRUE(device->Send("1,2\nx\n"));
    ASSERT_TRUE(WaitUntil([&] { return port.ReadStats().Records == 2; }));
    port.Disconnect();
    connect();
    ASSERT_TRUE(device->Send("3\n"));
    ASSERT_TRUE(WaitUntil([&] { return port.ReadStats().Records == 3; }));
    const TReadStats stats = port.ReadStats();
    EXPECT_EQ(stats.Values, 3u);
    EXPECT_EQ(stats.Rejected, 1u);
    // The raw-line log keeps each line without its newline, whether it was read, and a rejected
    // line's reason, across the reconnect.
    EXPECT_EQ(port.RawLines(),
              (std::vector<TRawLine>{{"1,2", true, ""},
                                     {"x", false, "Zeile nicht lesbar: Feld 1 „x“ ist keine Zahl"},
                                     {"3", true, ""}}));
}

// Names the instances Serial and Udp rather than by index.
INSTANTIATE_TEST_SUITE_P(Transports, PortInputTest, ::testing::Values(TTransport::Serial, TTransport::Udp),
                         [](const ::testing::TestParamInfo<TTransport>& info) {
                             return info.param == TTransport::Serial ? "Serial" : "Udp";
                         });

// A datagram ends its last line, and holds as many lines as it likes.
TEST(PortInputUdpTest, ADatagramEndsItsLastLine) {
    TTerminal terminal;
    TUdpDevice device(TPortContext{&terminal, nullptr, nullptr});
    device.Port().SetInputFormat(static_cast<int32_t>(TInputFormat::NumberLines));
    std::string why;
    ASSERT_TRUE(device.Connect(why)) << why;
    // "3,4" has no newline; the end of the datagram closes it, so channels 1 and 2 end at 3 and 4.
    ASSERT_TRUE(device.Send("1,2\n3,4"));
    EXPECT_TRUE(WaitUntil([&] {
        TDecoderLock lock(terminal, &kUserInterfaceOwner);
        return terminal.Channel(1).Value == 3 && terminal.Channel(2).Value == 4;
    }));
}

// A line longer than 64 KiB is dropped whole and counted; the lines around it still count.
TEST(PortInputSerialTest, AnOverlongLineIsDroppedAndCounted) {
    TTerminal terminal;
    TSerialDevice device(TPortContext{&terminal, nullptr, nullptr});
    // Cast to the concrete port to reach its receive thread's input unit.
    auto& port = static_cast<TComPort&>(device.Port());
    port.SetInputFormat(static_cast<int32_t>(TInputFormat::NumberLines));
    std::string why;
    ASSERT_TRUE(device.Connect(why)) << why;
    // The kMaxLine+1 sevens form one line too long; "5" sets channel 1 first, and seeing 6 and 8
    // proves the line after the long one was still read.
    ASSERT_TRUE(device.Send("5\n" + std::string(TLineFramer::kMaxLine + 1, '7') + "\n6,8\n"));
    ASSERT_TRUE(WaitUntil([&] {
        TDecoderLock lock(terminal, &kUserInterfaceOwner);
        return terminal.Channel(1).Value == 6 && terminal.Channel(2).Value == 8;
    }));
    // Held while the dropped-line count is read.
    TDecoderLock lock(terminal, &kUserInterfaceOwner);
    EXPECT_EQ(port.Thread->Input->DroppedLines(), 1u);
}

// The unit itself, fed as a stream and as records, frames commands as the ports always did.
TEST(PortInputUnitTest, CommandsAreFramedPerStreamOrPerRecord) {
    struct TCase {
        const char* Name;
        TPortInput::TFraming Framing;
        std::vector<std::string> Pieces;
        TValues Values;
    };
    // "xx" before the first '#' is skipped, and a command split over three reads is still
    // assembled. "#4F1" plus 260 zeros reaches no ';' within 255 characters, so channel 4 stays 0
    // while "#5F6;" after it still decodes. In a record only the first command counts, so channel
    // 2 stays 0. 251 spaces plus "#3F9;" make 256 characters, so the cut at 255 loses the ';' and
    // channel 3 stays 0.
    const TCase cases[] = {
        {"stream across reads", TPortInput::TFraming::Stream, {"xx#1F", "2.5;#2", "F3;"}, {{1, 2.5}, {2, 3}}},
        {"stream frame of 255 without end dropped", TPortInput::TFraming::Stream,
         {"#4F1" + std::string(260, '0') + ";#5F6;"}, {{4, 0}, {5, 6}}},
        {"record: first command only", TPortInput::TFraming::Record, {"a#1F7;#2F8;"}, {{1, 7}, {2, 0}}},
        {"record: cut at 255 characters", TPortInput::TFraming::Record, {std::string(251, ' ') + "#3F9;"},
         {{3, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTerminal terminal;
        TUDPRecv port(TPortContext{&terminal, nullptr, nullptr});
        // Built on the port's own names with default settings; Feed runs on the test thread, so
        // the table is read without a lock.
        TPortInput input(port, TInputSettings{}, port.Names, c.Framing);
        for (const std::string& piece : c.Pieces)
            input.Feed(piece, c.Framing == TPortInput::TFraming::Record);
        for (const auto& [channel, value] : c.Values)
            EXPECT_EQ(terminal.Channel(channel).Value, value) << channel;
    }
}

} // namespace
