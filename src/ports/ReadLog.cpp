#include "ports/ReadLog.h"

#include <algorithm>
#include <chrono>

namespace {

int64_t steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void TReadLog::Record(std::string_view /*raw*/, const TReadVerdict& verdict) {
    const int64_t now = verdict.Stored > 0 ? steadyMilliseconds() : 0;
    std::lock_guard lock(FLock);
    // The record itself is counted last: a reader that sees it also sees its values and rejection.
    if (verdict.Stored > 0) {
        FValues.fetch_add(static_cast<uint64_t>(verdict.Stored), std::memory_order_relaxed);
        FLastValueMs.store(now, std::memory_order_relaxed);
    }
    if (verdict.Rejected())
        FRejected.fetch_add(1, std::memory_order_relaxed);
    FRecords.fetch_add(1, std::memory_order_release);
}

TReadStats TReadLog::Stats() const {
    TReadStats stats;
    stats.Records = FRecords.load(std::memory_order_acquire);
    stats.Values = FValues.load(std::memory_order_relaxed);
    // A record being counted may have its rejection counted already.
    stats.Rejected = std::min(FRejected.load(std::memory_order_relaxed), stats.Records);
    stats.LastValueMs = FLastValueMs.load(std::memory_order_relaxed);
    return stats;
}

bool TReadLog::EveryRecordRejected() const {
    const TReadStats stats = Stats();
    return stats.Records > 0 && stats.Values == 0 && stats.Rejected == stats.Records;
}

void TReadLog::Reset() {
    std::lock_guard lock(FLock);
    FValues.store(0, std::memory_order_relaxed);
    FRejected.store(0, std::memory_order_relaxed);
    FLastValueMs.store(-1, std::memory_order_relaxed);
    FRecords.store(0, std::memory_order_release);
}
