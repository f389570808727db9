#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

// The hand-over of samples from the threads that take them to the display tick: the takers
// append to one list under a short lock; the tick swaps it for the other (empty) list under the
// same lock and then reads what it took without one. The list grows as needed, so a window
// thread that stalls for seconds loses nothing; only beyond a bound of pending samples are
// further ones dropped and counted. It also keeps the nominal time of the newest sample, which
// advances by one step per sample, also for a sample that was dropped.
// Any thread may append; one other thread (the user interface) drains and clears.
template <class T> class TSampleBuffer {
public:
    // About 0.1 s at 100,000 values a second before the list first has to grow.
    static constexpr size_t kReserved = 8192;
    static constexpr size_t kDefaultMaxPending = size_t{1} << 20;

    explicit TSampleBuffer(size_t maxPending = kDefaultMaxPending) : FMaxPending(maxPending) {
        FFilling.reserve(std::min(kReserved, maxPending));
        FDraining.reserve(std::min(kReserved, maxPending));
    }

    // Advances the nominal time by `step` and keeps the sample, unless `MaxPending` samples wait
    // already; then the sample is dropped and false returned.
    bool Append(const T& sample, double step) {
        return AppendStamped(sample, step, [](T&, double) {});
    }

    // As Append, but `stamp(sample, nominalTime)` first writes the nominal time the sample was
    // taken at into it, under the same lock that orders the samples.
    template <class S> bool AppendStamped(T sample, double step, S&& stamp) {
        std::lock_guard lock(FLock);
        ++FTaken;
        FNominalTime += step;
        if (FFilling.size() >= FMaxPending) {
            ++FDropped;
            return false;
        }
        stamp(sample, FNominalTime);
        FFilling.push_back(sample);
        return true;
    }

    // Lets the nominal time go on by `step` without a sample.
    void AdvanceTime(double step) {
        std::lock_guard lock(FLock);
        FNominalTime += step;
    }

    // Display tick: hands the samples appended since the last drain to `take`, in order, as one
    // span, while the takers go on in the other list. Returns false (and calls nothing) when
    // there is none.
    template <class F> bool Drain(F&& take) {
        {
            std::lock_guard lock(FLock);
            if (FFilling.empty())
                return false;
            std::swap(FFilling, FDraining);
        }
        take(std::span<const T>(FDraining.data(), FDraining.size()));
        // A list that grew for a long stall gives its memory back once the stall is over.
        const bool oversized = FDraining.capacity() > 4 * kReserved && FDraining.size() < FDraining.capacity() / 8;
        FDraining.clear();
        if (oversized) {
            FDraining.shrink_to_fit();
            FDraining.reserve(std::min(kReserved, FMaxPending));
        }
        return true;
    }

    // Forgets every sample held and restarts the nominal time at 0; the counts stay.
    void Clear() {
        std::lock_guard lock(FLock);
        FFilling.clear();
        FNominalTime = 0.0;
    }

    double NominalTime() const {
        std::lock_guard lock(FLock);
        return FNominalTime;
    }
    // Samples offered since construction, and those of them dropped beyond the bound.
    uint64_t Taken() const {
        std::lock_guard lock(FLock);
        return FTaken;
    }
    uint64_t Dropped() const {
        std::lock_guard lock(FLock);
        return FDropped;
    }
    size_t MaxPending() const { return FMaxPending; }

private:
    const size_t FMaxPending;
    mutable std::mutex FLock;
    std::vector<T> FFilling;
    // Only the draining thread touches this one.
    std::vector<T> FDraining;
    double FNominalTime = 0.0;
    uint64_t FTaken = 0;
    uint64_t FDropped = 0;
};
