#include "ports/PortChannels.h"

#include "core/Terminal.h"
#include "ports/PortList.h"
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
    bool Sends;
};

TPortSetup receiver(TInputFormat format, int32_t first = 1, TNames names = {}) {
    return {format, first, std::move(names), false};
}
TPortSetup numbers(int32_t first = 1, TNames names = {}) {
    return receiver(TInputFormat::NumberLines, first, std::move(names));
}
TPortSetup sender() { return {TInputFormat::Commands, 1, {}, true}; }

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

TNames namesFrom(int32_t first, int32_t count) {
    TNames names;
    for (int32_t i = 0; i < count; ++i)
        names.emplace_back("n" + std::to_string(i), first + i);
    return names;
}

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
         {receiver(TInputFormat::NameValues), receiver(TInputFormat::JsonLines, 11)}, -1, 21},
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
        const TSGPort* except = c.Except >= 0 ? ports[c.Except] : nullptr;
        EXPECT_EQ(FirstFreeChannelBlock(ports, except), c.Expected);
    }
}

TEST(PortChannelsTest, NoBlockIsFreeWhenEveryOneIsUsed) {
    TTerminal terminal;
    TPortList ports(TPortContext{&terminal});
    // One port from 1 whose names reach every block but the last, and one port in the last.
    addPort(ports, numbers(1, namesFrom(1, 990)));
    EXPECT_EQ(FirstFreeChannelBlock(ports), 991);
    addPort(ports, numbers(995));
    EXPECT_EQ(FirstFreeChannelBlock(ports), -1);
}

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
        EXPECT_EQ(dynamic_cast<TReceivingPort&>(*port).Input.FirstChannel, c.FirstChannel);
    }
}

} // namespace
