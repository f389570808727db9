#pragma once

#include <cstdint>

// The lowest and highest finite value of some values; NaN and infinities are passed over.
struct TValueSpan {
    double Min = 0.0;
    double Max = 0.0;
    bool Empty = true;

    void Add(double value);
};

// The value axis of a chart that follows its data: the data with a little margin, widened to
// round numbers that split into the axis' divisions. It widens as soon as a value leaves it and
// narrows only after the data has stayed inside a smaller range for a hold time (a page of the
// chart), so that the axis does not jitter with every tick.
class TAutoScale {
public:
    struct TRange {
        double Min = 0.0;
        double Max = 0.0;
        bool operator==(const TRange&) const = default;
    };

    // Share of the data's span added below and above it.
    static constexpr double kMargin = 0.05;

    TAutoScale() = default;
    explicit TAutoScale(TRange initial) : FRange(initial) {}

    // Forgets the data seen: the axis shows `initial` until data comes.
    void Reset(TRange initial);
    // The axis splits into this many divisions (1 or more), each a round step.
    void SetDivisions(int32_t divisions);
    // The values shown at time `now` (seconds) span `shown`; the data must stay inside a smaller
    // range for `holdTime` seconds before the axis narrows. Returns the range the axis shows.
    TRange Follow(const TValueSpan& shown, double now, double holdTime);
    TRange Range() const { return FRange; }

    // The smallest range of `divisions` equal round steps (1, 2, 2.5 or 5 times a power of ten)
    // that starts on a multiple of its step and holds low to high with the margin. A single value
    // gets a span of a tenth of itself (1 for zero).
    static TRange RoundOut(double low, double high, int32_t divisions);

private:
    TRange FRange;
    int32_t FDivisions = 5;
    bool FFollowing = false;
    // While the data stays inside a smaller range: since when, and the span it covered meanwhile.
    bool FNarrowing = false;
    double FNarrowSince = 0.0;
    TValueSpan FNarrowSpan;
};
