/*
 * Checks how ports of a TPortList share channels: finding and moving to a free block of ten, short
 * titles per port kind, and clash reports. Helpers build UDP ports: senders, or receivers with a
 * given input format, first channel and named channels. Tables of port layouts are run through
 * FirstFreeChannelBlock and MoveToFreeChannelBlock. PortClashTest feeds three ports' inputs by
 * hand and reads ChannelClashes, ClashText and ClashNotes. It then moves one port and removes
 * another, checking that their writes are forgotten.
 */
#include "ports/PortChannels.h"

#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/MqttPort.h"
#include "ports/PortList.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "ports/UdpPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TNames = std::vector<std::pair<std::string, int32_t>>;

// A port of a list as a case sets it up.
struct TPortSetup {
    TInputFormat Format;
    int32_t FirstChannel;
    // Names with the channels they are assigned to.
    TNames Names;
    // When true, addPort builds a TUDPSend and ignores the other fields.
    bool Sends;
};

TPortSetup receiver(TInputFormat format, int32_t first = 1, TNames names = {}) {
    return {format, first, std::move(names), false};
}
TPortSetup numbers(int32_t first = 1, TNames names = {}) {
    return receiver(TInputFormat::NumberLines, first, std::move(names));
}
TPortSetup sender() {
    return {TInputFormat::Commands, 1, {}, true};
}

// A sender gets no format or channels. A receiver gets its format, then its first channel, then
// each name's channel.
TSGPort* addPort(TPortList& ports, const TPortSetup& setup) {
    if (setup.Sends)
        return ports.Add<TUDPSend>();
    TUDPRecv* port = ports.Add<TUDPRecv>();
    port->SetInputFormat(static_cast<int32_t>(setup.Format));
    port->SetFirstChannel(setup.FirstChannel);
    for (const auto& [name, channel] : setup.Names)
        port->Names.SetChannel(name, channel);
    return port;
}

// Names "n0" onward on consecutive channels from first. For example, namesFrom(1, 12) covers
// channels 1 to 12, reaching into the block from 11.
TNames namesFrom(int32_t first, int32_t count) {
    TNames names;
    for (int32_t i = 0; i < count; ++i)
        names.emplace_back("n" + std::to_string(i), first + i);
    return names;
}

// Blocks start at 1, 11, 21 and so on. A block counts as used when any receiving port's block or
// named channel touches it. A port at 5 touches the blocks at 1 and 11, so the first free one is
// 21. Command and sending ports are skipped. A port at 991 leaves block 1 free.
TEST(PortChannelsTest, TheFirstFreeBlockIsTheFirstNoOtherPortUses) {
    const struct {
        const char* Name;
        std::vector<TPortSetup> Ports;
        // The port that does not count; -1: none.
        int Except;
        int32_t Expected;
    } cases[] = {
        {"empty list", {}, -1, 1},
        {"one number-line port at 1", {numbers()}, -1, 11},
        {"a command port does not count", {receiver(TInputFormat::Commands)}, -1, 1},
        {"a sending port does not count", {sender()}, -1, 1},
        {"every assigning format counts",
         {receiver(TInputFormat::NameValues), receiver(TInputFormat::JsonLines, 11)},
         -1,
         21},
        {"a gap between two ports", {numbers(), numbers(21)}, -1, 11},
        {"a block begun in the middle counts whole", {numbers(5)}, -1, 21},
        {"names beyond the block push further", {numbers(1, namesFrom(1, 12))}, -1, 21},
        {"a name far away takes its block", {numbers(11, {{"far", 1}})}, -1, 21},
        {"the port asked for does not count", {numbers(), numbers(11)}, 1, 11},
        {"the last block is shorter", {numbers(991)}, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTerminal terminal;
        TPortList ports(TPortContext{&terminal});
        for (const TPortSetup& setup : c.Ports)
            addPort(ports, setup);
        // Except picks a port by its position in the list; -1 gives nullptr, so every port counts.
        const TSGPort* except = c.Except >= 0 ? ports[c.Except] : nullptr;
        EXPECT_EQ(FirstFreeChannelBlock(ports, except), c.Expected);
    }
}

// Names on 1 to 990 fill every block up to 981, so 991 is still free. A port at 995 then fills
// that last block too, and -1 means none is free.
TEST(PortChannelsTest, NoBlockIsFreeWhenEveryOneIsUsed) {
    TTerminal terminal;
    TPortList ports(TPortContext{&terminal});
    // One port from 1 whose names reach every block but the last, and one port in the last.
    addPort(ports, numbers(1, namesFrom(1, 990)));
    EXPECT_EQ(FirstFreeChannelBlock(ports), 991);
    addPort(ports, numbers(995));
    EXPECT_EQ(FirstFreeChannelBlock(ports), -1);
}

// A port moves, and MoveToFreeChannelBlock returns true, only when its block meets another's. For
// example, another port at 5 reaches into 11 to 14, so a port at 11 moves to 21. A command port
// neither moves nor blocks; with no free block the port stays where it is.
TEST(PortChannelsTest, APortMeetingAnotherMovesToTheFirstFreeBlock) {
    const struct {
        const char* Name;
        std::vector<TPortSetup> Others;
        TPortSetup Port;
        bool Moves;
        int32_t FirstChannel;
    } cases[] = {
        {"alone", {}, numbers(), false, 1},
        {"beside a port at 1", {numbers()}, numbers(), true, 11},
        {"beside a port at 5", {numbers(5)}, numbers(11), true, 21},
        {"on a name of another port", {numbers(21, {{"far", 4}})}, numbers(), true, 11},
        {"clear of the others", {numbers(), numbers(21)}, numbers(11), false, 11},
        {"beside a command port", {receiver(TInputFormat::Commands)}, numbers(), false, 1},
        {"itself a command port", {numbers()}, receiver(TInputFormat::Commands), false, 1},
        {"no block free", {numbers(1, namesFrom(1, 999))}, numbers(), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTerminal terminal;
        TPortList ports(TPortContext{&terminal});
        for (const TPortSetup& setup : c.Others)
            addPort(ports, setup);
        TSGPort* port = addPort(ports, c.Port);
        EXPECT_EQ(MoveToFreeChannelBlock(ports, *port), c.Moves);
        // Every case's port is a TUDPRecv, so the cast to a reference succeeds.
        EXPECT_EQ(dynamic_cast<TReceivingPort&>(*port).Input.FirstChannel, c.FirstChannel);
    }
}

TEST(PortChannelsTest, EveryKindHasAShortTitle) {
    TTerminal terminal;
    const TPortContext context{&terminal};
    const auto serial = [&] {
        auto port = std::make_unique<TComPort>(context);
        port->PortName = "/dev/ttyUSB0";
        return port;
    };
    const auto receiver = [&] {
        auto port = std::make_unique<TUDPRecv>(context);
        port->IP = "127.0.0.1";
        return port;
    };
    const auto client = [&] {
        auto port = std::make_unique<TTcpClientPort>(context);
        port->Host = "localhost";
        port->Port = "5000";
        return port;
    };
    const auto server = [&](std::string ip) {
        auto port = std::make_unique<TTcpServerPort>(context);
        port->IP = std::move(ip);
        port->Port = "5000";
        return port;
    };
    const auto mqtt = [&] {
        auto port = std::make_unique<TMqttPort>(context);
        port->Topic = "lab/#";
        return port;
    };
    const struct {
        std::unique_ptr<TSGPort> Port;
        const char* Title;
    } cases[] = {
        {serial(), "Seriell /dev/ttyUSB0"},
        {receiver(), "UDP 127.0.0.1:15005"},
        {std::make_unique<TUDPSend>(context), "UDP-Senden 192.168.2.7:15005"},
        {client(), "TCP localhost:5000"},
        {server("0.0.0.0"), "TCP-Server :5000"},
        {server("::"), "TCP-Server :5000"},
        {server("127.0.0.1"), "TCP-Server 127.0.0.1:5000"},
        {mqtt(), "MQTT lab/#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Port->Title(), c.Title);
}

// Three ports of a list whose inputs are fed by hand: number lines from 1 over UDP, JSON lines
// whose names start at 1 over MQTT, name:value lines over TCP with a name moved to channel 2.
class PortClashTest : public ::testing::Test {
protected:
    // UDP and MQTT both start at 1 and so share channel 1. TCP starts at 21, but its name Hum is
    // moved onto channel 2, which UDP also writes. TCP uses stream framing, so its lines need a
    // newline.
    PortClashTest() {
        udp = ports.Add<TUDPRecv>();
        udp->IP = "127.0.0.1";
        udp->SetInputFormat(static_cast<int32_t>(TInputFormat::NumberLines));
        mqtt = ports.Add<TMqttPort>();
        mqtt->Topic = "lab/#";
        mqtt->SetInputFormat(static_cast<int32_t>(TInputFormat::JsonLines));
        tcp = ports.Add<TTcpClientPort>();
        tcp->Host = "localhost";
        tcp->Port = "5000";
        tcp->SetInputFormat(static_cast<int32_t>(TInputFormat::NameValues));
        tcp->SetFirstChannel(21);
        tcp->Names.SetChannel("Hum", 2);
        udpInput = udp->MakeInput(TPortInput::TFraming::Record);
        mqttInput = mqtt->MakeInput(TPortInput::TFraming::Record);
        tcpInput = tcp->MakeInput(TPortInput::TFraming::Stream);
    }

    std::vector<TChannelClash> clashes() const { return ChannelClashes(ports); }
    std::vector<std::pair<std::string, int32_t>> notes() const {
        std::vector<std::pair<std::string, int32_t>> all;
        ClashNotes(ports, all);
        return all;
    }

    TTerminal terminal;
    TPortList ports{TPortContext{&terminal}};
    TUDPRecv* udp = nullptr;
    TMqttPort* mqtt = nullptr;
    TTcpClientPort* tcp = nullptr;
    std::unique_ptr<TPortInput> udpInput;
    std::unique_ptr<TPortInput> mqttInput;
    std::unique_ptr<TPortInput> tcpInput;
};

TEST_F(PortClashTest, EachPortSaysWhichOtherWroteItsChannels) {
    udpInput->Feed("1,2,3", true);
    mqttInput->Feed("{\"temp\":5}", true);
    // A clash lists the channel, then the port that wrote last, then the other. Here MQTT wrote
    // channel 1 after UDP.
    EXPECT_EQ(clashes(), (std::vector<TChannelClash>{{1, mqtt, udp}}));
    EXPECT_EQ(ClashText(clashes(), *udp), "Kanal 1 auch von MQTT lab/# beschrieben");
    EXPECT_EQ(ClashText(clashes(), *mqtt), "Kanal 1 auch von UDP 127.0.0.1:15005 beschrieben");
    // TCP has written nothing yet, so its text is empty.
    EXPECT_EQ(ClashText(clashes(), *tcp), "");

    tcpInput->Feed("Hum:40\n", false);
    udpInput->Feed("4,5,6", true);
    // UDP wrote last on both channels, so it now comes first in both entries, and channels 1 and 2
    // each give one entry.
    EXPECT_EQ(clashes(), (std::vector<TChannelClash>{{1, udp, mqtt}, {2, udp, tcp}}));
    // A port with several clashes gets them joined with "; " in channel order.
    EXPECT_EQ(ClashText(clashes(), *udp),
              "Kanal 1 auch von MQTT lab/# beschrieben; Kanal 2 auch von TCP localhost:5000 beschrieben");
    // ClashNotes gives one note per clashed channel, naming both writers, paired with the channel
    // number.
    EXPECT_EQ(notes(), (std::vector<std::pair<std::string, int32_t>>{
                           {"von UDP 127.0.0.1:15005 und MQTT lab/# beschrieben", 1},
                           {"von UDP 127.0.0.1:15005 und TCP localhost:5000 beschrieben", 2}}));
}

TEST_F(PortClashTest, APortThatGoesOrMovesLeavesNoClash) {
    udpInput->Feed("1,2", true);
    mqttInput->Feed("{\"temp\":5}", true);
    tcpInput->Feed("Hum:40\n", false);
    ASSERT_EQ(clashes().size(), 2u);
    // The port moves its channels: what it wrote there is forgotten.
    tcp->SetFirstChannel(31);
    EXPECT_EQ(clashes(), (std::vector<TChannelClash>{{1, mqtt, udp}}));
    // The port goes: the channel table keeps nothing of it.
    mqttInput.reset();
    // The id is read while mqtt is still in the list, so the loop below can look for it without
    // touching the removed port.
    const void* gone = WriterId(*mqtt);
    ports.Remove(mqtt);
    EXPECT_TRUE(clashes().empty());
    // Checks both writer slots of every channel from 1 up to, but not including, kChannelCount.
    for (int32_t channel = 1; channel < kChannelCount; ++channel) {
        EXPECT_NE(terminal.Channel(channel).Writer, gone) << channel;
        EXPECT_NE(terminal.Channel(channel).OtherWriter, gone) << channel;
    }
    // UDP's own write on channel 1 survives the removal of the port it clashed with.
    EXPECT_EQ(terminal.Channel(1).Writer, WriterId(*udp));
}

} // namespace
