#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The channel each name a device sends goes to. A new name takes the next free channel from
// the first channel on, in the order names first appear; the user may move a name to another
// channel. Shared between the port's receive thread (which assigns) and the window (which shows
// and edits), so every operation takes a short lock. Looking up a known name allocates nothing.
class TNameChannels {
public:
    using TAssignment = std::pair<std::string, int32_t>;
    static constexpr int32_t kLastChannel = 999;
    // Longer names are not assigned (a dotted JSON path can be long, but not without end).
    static constexpr size_t kMaxNameLength = 255;

    // The channel of `name`, assigning the next free one to a new name; -1 when the name is too
    // long or no channel is free.
    int32_t ChannelOf(std::string_view name);

    // Where new names start; assignments already made stay.
    void SetFirstChannel(int32_t first);
    int32_t FirstChannel() const;

    // Moves a name to a channel (assigning it when new). False for an empty or too long name or
    // a channel outside 1..999.
    bool SetChannel(std::string_view name, int32_t channel);
    // Forgets one name, or all.
    void Remove(std::string_view name);
    void Clear();

    // The assignments in the order the names first appeared.
    std::vector<TAssignment> Assignments() const;
    // "Temp → #1, Hum → #2"
    std::string Describe() const;

    // The form kept in a project file: "Temp=1;Hum=2" (names with "=", ";" or "\" escaped by
    // "\"). Reading replaces every assignment; false (and nothing changed) for a malformed text.
    std::string ToText() const;
    bool FromText(std::string_view text);

private:
    int32_t nextFree() const;

    mutable std::mutex FLock;
    int32_t FFirst = 1;
    std::map<std::string, int32_t, std::less<>> FByName;
    std::vector<std::string> FOrder;
    std::vector<bool> FTaken = std::vector<bool>(kLastChannel + 1, false);
};
