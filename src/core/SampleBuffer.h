#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

// The hand-over of samples from a sampling thread to the display tick: two halves, one being
// filled while the other is drained. The sampler appends under a short lock; the tick retires the
// half being filled under the same lock and then reads it without one, because the sampler only
// ever touches the other half until the next tick. It also keeps the nominal time of the newest
// sample, which advances by one step per sample, also for a sample that found its half full.
// One sampling thread appends; one other thread (the user interface) drains and clears.
template <class T, size_t HalfCapacity = 100> class TSampleBuffer {
public:
    static constexpr size_t kHalfCapacity = HalfCapacity;

    // Sampling thread: advances the nominal time by `step` and keeps the sample, unless the half
    // being filled is full; then the sample is dropped and false returned.
    bool Append(const T& sample, double step) {
        std::lock_guard lock(FLock);
        ++FTaken;
        FNominalTime += step;
        THalf& half = FHalves[FWriteHalf];
        if (half.Count >= kHalfCapacity) {
            ++FDropped;
            return false;
        }
        half.Samples[half.Count++] = sample;
        return true;
    }

    // Display tick: hands the samples of the half being filled to `take`, in order, as one span,
    // while the sampler goes on in the other half. Returns false (and calls nothing) when that
    // half holds no sample.
    template <class F> bool Drain(F&& take) {
        THalf* retired = nullptr;
        {
            std::lock_guard lock(FLock);
            THalf& filling = FHalves[FWriteHalf];
            if (filling.Count == 0)
                return false;
            FWriteHalf ^= 1U;
            retired = &filling;
        }
        take(std::span<const T>(retired->Samples.data(), retired->Count));
        retired->Count = 0;
        return true;
    }

    // Forgets every sample held and restarts the nominal time at 0.
    void Clear() {
        std::lock_guard lock(FLock);
        for (THalf& half : FHalves)
            half.Count = 0;
        FNominalTime = 0.0;
    }

    double NominalTime() const {
        std::lock_guard lock(FLock);
        return FNominalTime;
    }
    // Samples offered since construction, and those of them dropped for a full half.
    uint64_t Taken() const {
        std::lock_guard lock(FLock);
        return FTaken;
    }
    uint64_t Dropped() const {
        std::lock_guard lock(FLock);
        return FDropped;
    }

private:
    struct THalf {
        std::array<T, kHalfCapacity> Samples{};
        size_t Count = 0;
    };

    mutable std::mutex FLock;
    std::array<THalf, 2> FHalves{};
    unsigned FWriteHalf = 0;
    double FNominalTime = 0.0;
    uint64_t FTaken = 0;
    uint64_t FDropped = 0;
};
