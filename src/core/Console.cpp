/*
 * Collects channel-0 text as console lines and tracks a change counter for the view. Write checks
 * the type letter, then splits the payload into segments at line ends: each segment is appended to
 * the last line, and each line end starts a new one. newLine keeps at most kMaxLines lines by
 * dropping the oldest. FLock guards FLines for Write, Clear and Lines, while FEnabled and FVersion
 * are atomics read without it.
 */
#include "core/Console.h"

TColor MonitorFrameColor(bool enabled, bool connected) {
    if (!enabled)
        return kFrameGrey;
    return connected ? kFrameGreen : kFrameYellow;
}

// FLines starts with one empty line, so FLines.back() in appendSegment always has a line to
// extend; Clear restores this.
TCons::TCons() { FLines.emplace_back(); }

void TCons::Write(std::string_view text) {
    if (!Enabled() || text.empty())
        return;
    // Index 0 is the type letter and is not shown, which is why splitting starts at pos 1.
    const char type = text[0];
    if (type != 'F' && type != 'S' && type != 'f' && type != 's')
        return;
    std::lock_guard lock(FLock);
    size_t pos = 1;
    while (pos < text.size()) {
        std::string_view rest = text.substr(pos);
        // Line ends by preference, not by position: "\n" first, then CR, then LF.
        if (size_t mark = rest.find("\\n"); mark != std::string_view::npos) {
            appendSegment(rest.substr(0, mark));
            newLine();
            pos += mark + 2;
            continue;
        }
        if (size_t cr = rest.find('\r'); cr != std::string_view::npos) {
            size_t segmentEnd = cr;
            size_t next = cr + 1;
            // A CR joined to an LF on either side counts as one line end. For "Sab\r\ncd", cr is 2
            // and rest[3] is LF, so "ab" is written and pos moves to 5, leaving "cd".
            if (cr > 0 && rest[cr - 1] == '\n') {
                segmentEnd = cr - 1;
            } else if (cr + 1 < rest.size() && rest[cr + 1] == '\n') {
                next = cr + 2;
            }
            appendSegment(rest.substr(0, segmentEnd));
            newLine();
            pos += next;
            continue;
        }
        if (size_t lf = rest.find('\n'); lf != std::string_view::npos) {
            appendSegment(rest.substr(0, lf));
            newLine();
            pos += lf + 1;
            continue;
        }
        appendSegment(rest);
        break;
    }
    // Bumped once per accepted payload, even one with only the type letter.
    FVersion.fetch_add(1, std::memory_order_acq_rel);
}

void TCons::appendSegment(std::string_view segment) {
    if (!segment.empty())
        FLines.back() += segment;
}

void TCons::newLine() {
    // Checked before the push, so the deque grows to kMaxLines and then stays there, with the
    // oldest line dropped.
    const bool full = FLines.size() >= kMaxLines;
    FLines.emplace_back();
    if (full)
        FLines.pop_front();
}

void TCons::Clear() {
    std::lock_guard lock(FLock);
    FLines.clear();
    FLines.emplace_back();
    FVersion.fetch_add(1, std::memory_order_acq_rel);
}

std::vector<std::string> TCons::Lines() const {
    std::lock_guard lock(FLock);
    return {FLines.begin(), FLines.end()};
}
