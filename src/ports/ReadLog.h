#pragma once

#include "core/InputFormat.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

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

// Counts what a receiving port reads. The port's receive threads write; any thread reads: the
// counts are atomics, and a record costs no allocation.
class TReadLog {
public:
    TReadLog() = default;
    TReadLog(const TReadLog&) = delete;
    TReadLog& operator=(const TReadLog&) = delete;

    // Counts one line, command or record as it arrived, with what reading it came to.
    void Record(std::string_view raw, const TReadVerdict& verdict);

    TReadStats Stats() const;
    // Something arrived and nothing of it could be used: every line was rejected.
    bool EveryRecordRejected() const;
    // Forgets the counts.
    void Reset();

private:
    // Taken by a record and a reset, so that a reset never falls between two counts of one record.
    std::mutex FLock;
    std::atomic<uint64_t> FValues{0};
    std::atomic<uint64_t> FRecords{0};
    std::atomic<uint64_t> FRejected{0};
    std::atomic<int64_t> FLastValueMs{-1};
};
