/*
 * Finds channel blocks that no receiving port of a list uses, and reports channels that two ports
 * of a list both wrote. A set of used channels is a vector of flags indexed by channel number; it
 * is built by marking each port's ten-channel block and the channels its names are assigned to.
 * Clashes come from the terminal's writer records and are mapped back to ports through their
 * writer ids.
 */
#include "ports/PortChannels.h"

#include "core/NameChannels.h"
#include "core/Terminal.h"
#include "core/UiText.h"
#include "ports/Port.h"
#include "ports/PortList.h"

#include <algorithm>
#include <vector>

namespace {

using TChannelSet = std::vector<bool>;

constexpr int32_t kLastChannel = TNameChannels::kLastChannel;

// Marks the channels `port` uses; none for a port that does not assign channels.
void markUsed(const TSGPort& port, TChannelSet& used) {
    const auto* receiver = dynamic_cast<const TReceivingPort*>(&port);
    if (!receiver || !AssignsChannels(receiver->Input.Format))
        return;
    const int32_t first = receiver->Input.FirstChannel;
    // The loop stops at kLastChannel, so a block starting fewer than ten channels below it marks
    // only the channels up to kLastChannel.
    for (int32_t channel = first; channel < first + kChannelBlock && channel <= kLastChannel; ++channel)
        used[static_cast<size_t>(channel)] = true;
    for (const auto& [name, channel] : receiver->Names.Assignments())
        used[static_cast<size_t>(channel)] = true;
}

// The channels every port of the list but `except` uses.
TChannelSet usedByOthers(const TPortList& ports, const TSGPort* except) {
    // The size is kLastChannel + 1, so every channel number indexes the flags directly and index 0
    // is never marked by the block loop.
    TChannelSet used(static_cast<size_t>(kLastChannel) + 1, false);
    for (int32_t i = 0; i < ports.Count(); ++i)
        if (ports[i] != except)
            markUsed(*ports[i], used);
    return used;
}

} // namespace

int32_t FirstFreeChannelBlock(const TPortList& ports, const TSGPort* except) {
    const TChannelSet used = usedByOthers(ports, except);
    // Blocks start at 1, 11, 21 and so on; the last one is cut at kLastChannel, can be shorter
    // than ten, and counts as free when its few channels are.
    for (int32_t block = 1; block <= kLastChannel; block += kChannelBlock) {
        const auto begin = used.begin() + block;
        const auto end = used.begin() + std::min(block + kChannelBlock, kLastChannel + 1);
        if (std::none_of(begin, end, [](bool taken) { return taken; }))
            return block;
    }
    return -1;
}

bool MoveToFreeChannelBlock(const TPortList& ports, TSGPort& port) {
    auto* receiver = dynamic_cast<TReceivingPort*>(&port);
    if (!receiver || !AssignsChannels(receiver->Input.Format))
        return false;
    const TChannelSet others = usedByOthers(ports, &port);
    TChannelSet own(others.size(), false);
    markUsed(port, own);
    bool meets = false;
    // The port moves only when one of its own channels is also used by another port; a port
    // already clear of the others keeps its first channel.
    for (size_t channel = 0; channel < own.size(); ++channel)
        meets = meets || (own[channel] && others[channel]);
    if (!meets)
        return false;
    // The search leaves the port itself out, so its current channels do not keep it from a block.
    const int32_t block = FirstFreeChannelBlock(ports, &port);
    if (block < 0)
        return false;
    receiver->SetFirstChannel(block);
    return true;
}

std::vector<TChannelClash> ChannelClashes(const TPortList& ports) {
    // Without a terminal there are no writer records and so no clashes; the terminal is read from
    // the first port's context.
    if (ports.Count() == 0 || !ports[0]->Context().Terminal)
        return {};
    const auto portOf = [&ports](const void* writer) -> const TSGPort* {
        for (int32_t i = 0; i < ports.Count(); ++i)
            if (WriterId(*ports[i]) == writer)
                return ports[i];
        return nullptr;
    };
    std::vector<TChannelClash> clashes;
    for (const TWriterClash& clash : ports[0]->Context().Terminal->WriterClashes()) {
        const TSGPort* port = portOf(clash.Writer);
        const TSGPort* other = portOf(clash.Other);
        // A clash with a writer that maps to no port of this list is skipped.
        if (port && other)
            clashes.push_back({clash.Channel, port, other});
    }
    return clashes;
}

std::string ClashText(const std::vector<TChannelClash>& clashes, const TSGPort& port) {
    std::string text;
    std::vector<const TSGPort*> named;
    for (const TChannelClash& clash : clashes) {
        const TSGPort* other = nullptr;
        if (clash.Port == &port)
            other = clash.Other;
        else if (clash.Other == &port)
            other = clash.Port;
        // Each other port is named only once, at the first clash met for it.
        if (!other || std::find(named.begin(), named.end(), other) != named.end())
            continue;
        named.push_back(other);
        if (!text.empty())
            text += "; ";
        text += UiText(SG_TEXT("Signalo", "Kanal %1 auch von %2 beschrieben"),
                       {std::to_string(clash.Channel), other->Title()});
    }
    return text;
}

void ClashNotes(const TPortList& ports, std::vector<std::pair<std::string, int32_t>>& notes) {
    // Each clash gives one note, so a channel appears once for each clashing pair.
    for (const TChannelClash& clash : ChannelClashes(ports))
        notes.emplace_back(UiText(SG_TEXT("Signalo", "von %1 und %2 beschrieben"),
                                  {clash.Port->Title(), clash.Other->Title()}),
                           clash.Channel);
}
