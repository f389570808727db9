/*
 * Keeps the name-to-channel table behind one mutex. FByName maps each name to its channel and
 * kind, FOrder keeps the names in the order they first appeared, and FTaken marks the channels in
 * use so that ChannelOf can find a free one. Every change that can free a channel rebuilds FTaken
 * through markTaken, while ChannelOf sets only the one bit it takes. Names go out to text through
 * appendEscaped and come back through FromText and FromHandText, which undo the backslash escapes.
 */
#include "core/NameChannels.h"

#include "core/Conversions.h"

#include <algorithm>

namespace {

// Puts a backslash before each '=', ';' and '\' so that the name can sit in the "name=channel;..."
// form; for example a=b;c becomes a\=b\;c.
void appendEscaped(std::string& text, std::string_view name) {
    for (const char ch : name) {
        if (ch == '=' || ch == ';' || ch == '\\')
            text += '\\';
        text += ch;
    }
}

} // namespace

int32_t TNameChannels::ChannelOf(std::string_view name) {
    std::lock_guard lock(FLock);
    // The map's transparent comparator lets a string_view be looked up without building a
    // std::string, so a known name costs no allocation.
    if (const auto found = FByName.find(name); found != FByName.end())
        return found->second.Channel;
    if (name.empty() || name.size() > kMaxNameLength)
        return -1;
    const int32_t channel = nextFree();
    if (channel < 0)
        return -1;
    FByName.emplace(std::string(name), TEntry{channel, false});
    FOrder.emplace_back(name);
    // Only this one channel has become taken, so its bit is set directly instead of rebuilding
    // FTaken.
    FTaken[static_cast<size_t>(channel)] = true;
    return channel;
}

void TNameChannels::SetFirstChannel(int32_t first) {
    std::lock_guard lock(FLock);
    FFirst = std::clamp(first, 1, kLastChannel);
}

int32_t TNameChannels::FirstChannel() const {
    std::lock_guard lock(FLock);
    return FFirst;
}

void TNameChannels::MoveFirstChannel(int32_t first) {
    std::lock_guard lock(FLock);
    first = std::clamp(first, 1, kLastChannel);
    // FFirst is stored even when the offset is zero. Example: moving from 1 to 5 gives offset 4,
    // so an automatic name on 3 moves to 7, and one on 997 would land on 1001 and is forgotten.
    const int32_t offset = first - FFirst;
    FFirst = first;
    if (offset == 0)
        return;
    for (auto entry = FByName.begin(); entry != FByName.end();) {
        TEntry& assignment = entry->second;
        if (assignment.ByHand) {
            ++entry;
            continue;
        }
        assignment.Channel += offset;
        if (assignment.Channel >= 1 && assignment.Channel <= kLastChannel) {
            ++entry;
            continue;
        }
        // The name is erased from FOrder before the map entry, because entry->first is the name
        // searched for and erasing the entry frees it.
        FOrder.erase(std::find(FOrder.begin(), FOrder.end(), entry->first));
        entry = FByName.erase(entry);
    }
    // FTaken is rebuilt rather than patched, because a name set by hand may share a channel with
    // one that moved.
    markTaken();
}

bool TNameChannels::SetChannel(std::string_view name, int32_t channel) {
    // Checked before locking, since the check touches no shared state.
    if (name.empty() || name.size() > kMaxNameLength || channel < 1 || channel > kLastChannel)
        return false;
    std::lock_guard lock(FLock);
    if (const auto found = FByName.find(name); found != FByName.end()) {
        // An existing name keeps its place in FOrder. Its old channel may now be free, and
        // markTaken finds that out.
        found->second = TEntry{channel, true};
    } else {
        FByName.emplace(std::string(name), TEntry{channel, true});
        FOrder.emplace_back(name);
    }
    markTaken();
    return true;
}

bool TNameChannels::ByHand(std::string_view name) const {
    std::lock_guard lock(FLock);
    const auto found = FByName.find(name);
    return found != FByName.end() && found->second.ByHand;
}

void TNameChannels::Remove(std::string_view name) {
    std::lock_guard lock(FLock);
    const auto found = FByName.find(name);
    if (found == FByName.end())
        return;
    FByName.erase(found);
    FOrder.erase(std::find(FOrder.begin(), FOrder.end(), name));
    // The channel stays marked when another name shares it, so a full rebuild is needed rather
    // than clearing one bit.
    markTaken();
}

void TNameChannels::Clear() {
    std::lock_guard lock(FLock);
    FByName.clear();
    FOrder.clear();
    std::fill(FTaken.begin(), FTaken.end(), false);
}

std::vector<TNameChannels::TAssignment> TNameChannels::Assignments() const {
    std::lock_guard lock(FLock);
    std::vector<TAssignment> result;
    result.reserve(FOrder.size());
    // Every name in FOrder is also a key of FByName, so find never returns end here.
    for (const std::string& name : FOrder)
        result.emplace_back(name, FByName.find(name)->second.Channel);
    return result;
}

std::string TNameChannels::Describe() const {
    std::string text;
    // Describe and ToText take no lock of their own: Assignments locks, and std::mutex is not
    // recursive.
    for (const auto& [name, channel] : Assignments()) {
        if (!text.empty())
            text += ", ";
        text += name + " \u2192 #" + std::to_string(channel);
    }
    return text;
}

std::string TNameChannels::ToText() const {
    std::string text;
    for (const auto& [name, channel] : Assignments()) {
        if (!text.empty())
            text += ';';
        appendEscaped(text, name);
        text += '=' + std::to_string(channel);
    }
    return text;
}

bool TNameChannels::FromText(std::string_view text) {
    std::vector<TAssignment> read;
    std::string name;
    size_t i = 0;
    // The whole text is parsed into read before the lock is taken, so a malformed text returns
    // false with nothing changed. An empty text parses to no assignments and so clears the table.
    while (i < text.size()) {
        name.clear();
        while (i < text.size() && text[i] != '=') {
            // An unescaped ';' before the '=' means a pair that has no channel.
            if (text[i] == ';')
                return false;
            // A backslash makes the next character part of the name, whatever that character is.
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            name += text[i++];
        }
        if (i == text.size() || name.empty() || name.size() > kMaxNameLength)
            return false;
        const size_t start = ++i;
        while (i < text.size() && text[i] != ';')
            ++i;
        bool ok = false;
        const int32_t channel = TextToInt(text.substr(start, i - start), ok);
        if (!ok || channel < 1 || channel > kLastChannel)
            return false;
        read.emplace_back(name, channel);
        if (i < text.size())
            ++i; // the ";"
    }
    std::lock_guard lock(FLock);
    // Moving the map out keeps the old kinds for comparison; clear then puts the moved-from map in
    // a known empty state.
    std::map<std::string, TEntry, std::less<>> before = std::move(FByName);
    FByName.clear();
    FOrder.clear();
    // A name given twice keeps its first channel. Example: with Temp automatic on 1 and Hum
    // automatic on 2, the text Temp=1;Hum=3 keeps Temp automatic and makes Hum by hand.
    for (auto& [known, channel] : read) {
        if (FByName.contains(known))
            continue;
        const auto old = before.find(known);
        const bool byHand = old == before.end() || old->second.Channel != channel || old->second.ByHand;
        FByName.emplace(known, TEntry{channel, byHand});
        FOrder.push_back(std::move(known));
    }
    markTaken();
    return true;
}

std::string TNameChannels::HandText() const {
    std::lock_guard lock(FLock);
    std::string text;
    for (const std::string& name : FOrder) {
        if (!FByName.find(name)->second.ByHand)
            continue;
        if (!text.empty())
            text += ';';
        appendEscaped(text, name);
    }
    return text;
}

void TNameChannels::FromHandText(std::string_view text) {
    std::lock_guard lock(FLock);
    // Every name starts as automatic, so a name left out of the list loses its by-hand mark.
    for (auto& [name, assignment] : FByName)
        assignment.ByHand = false;
    std::string name;
    size_t i = 0;
    // Running on to i == size lets the end of the text close the last name, as a ';' does. An
    // empty or unknown name finds no entry and is skipped. No channel changes here, so FTaken
    // needs no rebuild.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == ';') {
            if (const auto found = FByName.find(name); found != FByName.end())
                found->second.ByHand = true;
            name.clear();
            ++i;
            continue;
        }
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        name += text[i++];
    }
}

int32_t TNameChannels::nextFree() const {
    // Searches only from FFirst upward, so channels below it are never handed out automatically.
    for (int32_t channel = FFirst; channel <= kLastChannel; ++channel) {
        if (!FTaken[static_cast<size_t>(channel)])
            return channel;
    }
    return -1;
}

void TNameChannels::markTaken() {
    // Two names may share a channel when the user wants it so; a channel counts as taken while
    // any name points at it.
    std::fill(FTaken.begin(), FTaken.end(), false);
    for (const auto& [name, assignment] : FByName)
        FTaken[static_cast<size_t>(assignment.Channel)] = true;
}
