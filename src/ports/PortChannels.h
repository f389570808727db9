#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TPortList;
class TSGPort;

// The channels are handed out to ports in blocks of ten: 1, 11, 21, ...
inline constexpr int32_t kChannelBlock = 10;

// The first channel of the first block of ten that no receiving port of the list uses, not
// counting `except`; -1 when every block is in use. A port whose input format assigns channels
// uses the ten from its first channel on and every channel one of its names is assigned to (so a
// port whose names reach beyond its ten uses more); a port of the command protocol uses none, as
// its device names the channels itself.
int32_t FirstFreeChannelBlock(const TPortList& ports, const TSGPort* except = nullptr);

// Moves a receiving port whose input format assigns channels to the first free block when the
// channels it uses meet those of another port of the list; true when it moved. For a port just
// added, or just switched from the command protocol to an assigning format; ports loaded from a
// project keep the first channel saved.
bool MoveToFreeChannelBlock(const TPortList& ports, TSGPort& port);

// A channel two ports of a list wrote: the one that wrote it last, and the other.
struct TChannelClash {
    int32_t Channel = 0;
    const TSGPort* Port = nullptr;
    const TSGPort* Other = nullptr;
    bool operator==(const TChannelClash&) const = default;
};

// The channels two ports of the list wrote, in channel order, since the channel table forgot
// its writers (at a connect, and for one port when its channels change or it goes). Window
// thread; takes the decoder lock.
std::vector<TChannelClash> ChannelClashes(const TPortList& ports);
// What the box of `port` says about them: "Kanal 1 auch von MQTT lab/# beschrieben" for each
// other port, at the first channel they share, joined by "; "; empty when no other port wrote
// a channel of this one.
std::string ClashText(const std::vector<TChannelClash>& clashes, const TSGPort& port);
// For the quick view: per channel two ports wrote, "von MQTT lab/# und UDP 127.0.0.1:15005
// beschrieben" with the channel.
void ClashNotes(const TPortList& ports, std::vector<std::pair<std::string, int32_t>>& notes);
