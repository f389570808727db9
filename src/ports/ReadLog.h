#pragma once

#include "core/InputFormat.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// What a receiving port has read since it was made or its log was reset.
struct TReadStats {
    // Numbers and texts stored in channels.
    uint64_t Values = 0;
    // Lines, commands or records read, rejected ones included.
    uint64_t Records = 0;
    // Of those, the ones that stored nothing or had a field that could not be read.
    uint64_t Rejected = 0;
    // When the last value was stored, on the steady clock in milliseconds; -1 while none was.
    int64_t LastValueMs = -1;
};

// One line (a command, a record) as it arrived: cut to a readable length, control characters
// as blanks, and whether it was read whole or why not.
struct TRawLine {
    std::string Text;
    bool Used = true;
    // Empty for a line used.
    std::string Reason;

    bool operator==(const TRawLine&) const = default;
};

// Counts what a receiving port reads and keeps its last lines, so the user can see what a device
// sends and why a line was not taken. The port's receive threads write; any thread reads. The
// counts are atomics; the lines are a fixed ring of reused strings under a short lock, so a
// record costs no allocation once the ring has gone round.
class TReadLog {
public:
    static constexpr size_t kKeptLines = 50;
    // Longer lines are cut (at a character's start) and end with "…".
    static constexpr size_t kShownBytes = 200;
    // The same for what a reason names as not read.
    static constexpr size_t kShownCulpritBytes = 40;

    TReadLog();
    TReadLog(const TReadLog&) = delete;
    TReadLog& operator=(const TReadLog&) = delete;

    // Counts one line, command or record as it arrived, with what reading it came to.
    void Record(std::string_view raw, const TReadVerdict& verdict);

    TReadStats Stats() const;
    // Something arrived and nothing of it could be used: every line was rejected.
    bool EveryRecordRejected() const;
    // The last lines kept, oldest first, each rejected one with its reason.
    std::vector<TRawLine> Lines() const;
    // Forgets the counts and the lines.
    void Reset();

private:
    struct TSlot {
        std::string Text;
        TReadFault Fault = TReadFault::None;
        int32_t Field = 0;
        std::string Culprit;
    };

    mutable std::mutex FLock;
    std::vector<TSlot> FSlots;
    size_t FNext = 0;
    size_t FCount = 0;
    std::atomic<uint64_t> FValues{0};
    std::atomic<uint64_t> FRecords{0};
    std::atomic<uint64_t> FRejected{0};
    std::atomic<int64_t> FLastValueMs{-1};
};

// The reason a line was rejected, for the user ("Zeile nicht lesbar: Feld 3 „abc“ ist keine
// Zahl"); empty for TReadFault::None. `field` and `culprit` as the verdict gave them.
std::string ReadFaultText(TReadFault fault, int32_t field, std::string_view culprit);

// `text` as the user is shown it: at most `maxBytes` (cut at the start of a character, then
// "…"), control characters as blanks. Reuses the capacity of `shown`.
void ShownText(std::string_view text, size_t maxBytes, std::string& shown);
