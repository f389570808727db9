#include "core/AutoScale.h"

#include <algorithm>
#include <array>
#include <cmath>

void TValueSpan::Add(double value) {
    if (!std::isfinite(value))
        return;
    if (Empty) {
        Min = Max = value;
        Empty = false;
        return;
    }
    Min = std::min(Min, value);
    Max = std::max(Max, value);
}

namespace {

// A count of steps of `mantissa` times 10^exponent, computed so that 0.1 steps give 0.3, not
// 0.30000000000000004: a negative power is divided by rather than multiplied with.
double stepsOf(double count, double mantissa, int exponent) {
    if (exponent >= 0)
        return count * mantissa * std::pow(10.0, exponent);
    return count * mantissa / std::pow(10.0, -exponent);
}

// The smallest range of `divisions` equal round steps that starts on a multiple of its step
// and holds low to high.
TAutoScale::TRange roundSteps(double low, double high, int32_t divisions) {
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(high - low) || high <= low)
        return {low, high};
    // The step that would fit exactly, rounded up to the next round one; a step that does not
    // reach because the start moved down to a multiple is followed by the next larger.
    constexpr std::array<double, 4> kMantissas{1.0, 2.0, 2.5, 5.0};
    int exponent = static_cast<int>(std::floor(std::log10((high - low) / divisions)));
    for (int tries = 0; tries < 64; ++exponent) {
        for (const double mantissa : kMantissas) {
            ++tries;
            const double first = std::floor(low / stepsOf(1.0, mantissa, exponent));
            const double start = stepsOf(first, mantissa, exponent);
            const double end = stepsOf(first + divisions, mantissa, exponent);
            if (end >= high && start <= low)
                return {start, end};
        }
    }
    return {low, high};
}

} // namespace

TAutoScale::TRange TAutoScale::RoundOut(double low, double high, int32_t divisions) {
    if (high < low)
        std::swap(low, high);
    const double span = high - low;
    if (span == 0.0) {
        const double spread = low == 0.0 ? 1.0 : std::abs(low) * 0.1;
        return roundSteps(low - spread / 2, high + spread / 2, std::max<int32_t>(divisions, 1));
    }
    return roundSteps(low - span * kMargin, high + span * kMargin, std::max<int32_t>(divisions, 1));
}

void TAutoScale::Reset(TRange initial) {
    FRange = initial;
    FFollowing = false;
    FNarrowing = false;
    FNarrowSpan = {};
}

void TAutoScale::SetDivisions(int32_t divisions) {
    FDivisions = std::max<int32_t>(divisions, 1);
}

TAutoScale::TRange TAutoScale::Follow(const TValueSpan& shown, double now, double holdTime) {
    if (shown.Empty)
        return FRange;
    if (!FFollowing) {
        // The first data sets the axis at once: there is no earlier range to keep still.
        FFollowing = true;
        FRange = RoundOut(shown.Min, shown.Max, FDivisions);
        return FRange;
    }
    if (shown.Min < FRange.Min || shown.Max > FRange.Max) {
        // Widened at once; the margin goes only to the end the data passed.
        const double margin = (std::max(shown.Max, FRange.Max) - std::min(shown.Min, FRange.Min)) * kMargin;
        FRange = roundSteps(shown.Min < FRange.Min ? shown.Min - margin : FRange.Min,
                            shown.Max > FRange.Max ? shown.Max + margin : FRange.Max, FDivisions);
        FNarrowing = false;
        return FRange;
    }
    TValueSpan span = FNarrowing ? FNarrowSpan : TValueSpan{};
    span.Add(shown.Min);
    span.Add(shown.Max);
    if (RoundOut(span.Min, span.Max, FDivisions) == FRange) {
        // The data fills the axis: nothing to narrow.
        FNarrowing = false;
        return FRange;
    }
    if (!FNarrowing) {
        FNarrowing = true;
        FNarrowSince = now;
    }
    FNarrowSpan = span;
    if (now - FNarrowSince >= holdTime) {
        FRange = RoundOut(span.Min, span.Max, FDivisions);
        FNarrowing = false;
    }
    return FRange;
}
