#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The channel each name a device sends goes to. A new name takes the next free channel from
// the first channel on, in the order names first appear (an automatic assignment); the user may
// put a name on a channel of his choice (an assignment by hand). Moving the first channel moves
// the automatic assignments with it; those by hand stay. Shared between the port's receive
// thread (which assigns) and the window (which shows and edits), so every operation takes a
// short lock. Looking up a known name allocates nothing.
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
    // Where new names start, with the automatic assignments moved by as many channels as the
    // first channel moves; one that would leave 1..999 is forgotten (it is assigned afresh when
    // its name comes again). Assignments by hand stay.
    void MoveFirstChannel(int32_t first);

    // Puts a name on a channel by hand (assigning it when new). False for an empty or too long
    // name or a channel outside 1..999.
    bool SetChannel(std::string_view name, int32_t channel);
    // Whether the name was put on its channel by hand; false for an unknown name.
    bool ByHand(std::string_view name) const;
    // Forgets one name, or all.
    void Remove(std::string_view name);
    void Clear();

    // The assignments in the order the names first appeared.
    std::vector<TAssignment> Assignments() const;
    // "Temp → #1, Hum → #2"
    std::string Describe() const;

    // The form kept in a project file: "Temp=1;Hum=2" (names with "=", ";" or "\" escaped by
    // "\"). Reading replaces every assignment; false (and nothing changed) for a malformed text.
    // A name read on the channel it has now keeps its kind; a name new or on another channel
    // (the user typed it) is by hand.
    std::string ToText() const;
    bool FromText(std::string_view text);
    // The names assigned by hand, kept beside that text as "Hum;Pres" (escaped as there), so
    // that the text itself reads as it always did; empty when every assignment is automatic.
    // Reading marks the names listed (that are known) as by hand and all others as automatic.
    std::string HandText() const;
    void FromHandText(std::string_view text);

private:
    struct TEntry {
        int32_t Channel = 0;
        bool ByHand = false;
    };

    int32_t nextFree() const;
    // FTaken from the assignments.
    void markTaken();

    mutable std::mutex FLock;
    int32_t FFirst = 1;
    std::map<std::string, TEntry, std::less<>> FByName;
    std::vector<std::string> FOrder;
    std::vector<bool> FTaken = std::vector<bool>(kLastChannel + 1, false);
};
