/*
 * Stores each chart curve as append-only samples addressed by an index that keeps counting after
 * trimming. Values, and the arrival times of timed runs, go into TChunkedDoubles, which packs each
 * full chunk of bit patterns into fixed-width distances from the smallest; runs (TSegment) map an
 * index to a time, computed from start and step or read from stored times. Per-block min/max
 * summaries let MinMax and Points reduce long spans to a few points per column, and Points caches
 * whole columns between calls. TChartHistory passes appends, trimming and time queries to all
 * curves.
 */
#include "instruments/ChartHistory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

void TChunkedDoubles::Push(double value) {
    // The open chunk's buffer is made once and reused: after a pack the offset wraps to 0 and
    // later pushes overwrite it in place.
    if (!FOpen)
        FOpen = std::make_unique_for_overwrite<uint64_t[]>(kChunk);
    // FBase moves only by whole chunks, so this is the slot within the open chunk; filling the
    // last slot packs it.
    const uint64_t offset = (FEnd - FBase) % kChunk;
    FOpen[offset] = std::bit_cast<uint64_t>(value);
    ++FEnd;
    if (offset + 1 == kChunk)
        pack();
}

void TChunkedDoubles::pack() {
    const std::span<const uint64_t> values(FOpen.get(), kChunk);
    // Bit patterns are compared as unsigned integers, not as numbers; the encoding only needs each
    // value to be Smallest plus a non-negative distance, which this gives exactly.
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    TPacked chunk;
    chunk.Smallest = *smallest;
    uint64_t distances = 0;
    for (const uint64_t value : values)
        distances |= value - chunk.Smallest;
    // Low bits that are 0 in every distance (integral values) need not be kept.
    chunk.Shift = static_cast<uint8_t>(distances == 0 ? 0 : std::countr_zero(distances));
    // Example: 1.0 and 2.0 have bit patterns 0x3FF0000000000000 and 0x4000000000000000, a distance
    // of 2^52, so Shift is 52 and each value takes Width 1 bit.
    const unsigned width = static_cast<unsigned>(std::bit_width((*largest - chunk.Smallest) >> chunk.Shift));
    // Distances too wide to gain from packing keep the raw 64-bit patterns.
    if (width > kMostPackedBits) {
        chunk.Shift = 0;
        chunk.Width = 64;
        chunk.Words = std::make_unique_for_overwrite<uint64_t[]>(kChunk);
        std::copy(values.begin(), values.end(), chunk.Words.get());
    } else {
        chunk.Width = static_cast<uint8_t>(width);
        const size_t words = TPacked::WordCount(width);
        // A chunk of equal values keeps no bits at all.
        chunk.Words = words > 0 ? std::make_unique<uint64_t[]>(words) : nullptr;
        // make_unique zero-fills the words, which the |= below relies on; for width 0 the loop
        // does nothing.
        for (uint64_t i = 0; width > 0 && i < kChunk; ++i) {
            const uint64_t distance = (values[i] - chunk.Smallest) >> chunk.Shift;
            const uint64_t bit = i * width;
            const unsigned offset = bit % 64;
            // A distance crossing a word boundary is split: Width 20 and i 3 start at bit 60, so 4
            // bits go in this word and the upper 16 into the next.
            chunk.Words[bit / 64] |= distance << offset;
            if (offset + width > 64)
                chunk.Words[bit / 64 + 1] |= distance >> (64 - offset);
        }
    }
    FChunks.push_back(std::move(chunk));
}

void TChunkedDoubles::DropBefore(uint64_t index) {
    // Only packed chunks lying wholly before the index are freed; the open chunk is never dropped
    // here.
    while (!FChunks.empty() && FBase + kChunk <= index) {
        FChunks.pop_front();
        FBase += kChunk;
    }
}

size_t TChunkedDoubles::Bytes() const {
    // The open chunk counts in full even when only partly written.
    size_t bytes = FOpen ? kChunk * sizeof(uint64_t) : 0;
    for (const TPacked& chunk : FChunks)
        bytes += sizeof(TPacked) + TPacked::WordCount(chunk.Width) * sizeof(uint64_t);
    return bytes;
}

void TCurveHistory::push(double value) {
    const uint64_t index = FValues.End();
    // Blocks of kBucket consecutive indices each keep a running min/max; FBucketBase is the block
    // number of FBuckets.front().
    const uint64_t bucket = index / kBucket;
    if (FBuckets.empty())
        FBucketBase = bucket;
    // Indices arrive in order, so a push adds at most one new block.
    if (bucket >= FBucketBase + FBuckets.size())
        FBuckets.emplace_back();
    FBuckets.back().Fold(value);
    FValues.Push(value);
}

void TCurveHistory::AppendSampled(double time, double step, double value) {
    const uint64_t end = End();
    bool continues = false;
    // A sampled value joins the last run only if that run is sampled with the same step and the
    // time lies within half a step of where the run expects it; its time is then the computed one.
    // Example: a run from 10 s with step 0.1 expects its sixth sample at 10.5 s, so 10.53 s
    // continues it (kept as 10.5) and 10.7 s starts a new run.
    if (!FSegments.empty() && !FSegments.back().Timed && FSegments.back().Step == step) {
        const TSegment& run = FSegments.back();
        const double expected = run.Start + static_cast<double>(end - run.First) * run.Step;
        continues = std::abs(time - expected) <= step / 2;
    }
    if (!continues)
        FSegments.push_back({end, std::max(time, FLastTime), step, false, 0});
    push(value);
    FLastTime = TimeAt(end);
}

void TCurveHistory::AppendAt(double time, double value) {
    const uint64_t end = End();
    // Consecutive timed values share one run whose TimeBase is where its times begin in FTimes.
    if (FSegments.empty() || !FSegments.back().Timed)
        FSegments.push_back({end, 0.0, 0.0, true, FTimes.End()});
    // An arrival earlier than the last time is stored as the last time.
    FLastTime = std::max(time, FLastTime);
    FTimes.Push(FLastTime);
    push(value);
}

const TCurveHistory::TSegment& TCurveHistory::segmentOf(uint64_t index) const {
    // The last run that begins at or before the index.
    const auto after = std::upper_bound(FSegments.begin(), FSegments.end(), index,
                                        [](uint64_t i, const TSegment& run) { return i < run.First; });
    // Needs an index at or after the first run's First; DropBefore keeps the run holding FFirst at
    // the front.
    return *std::prev(after);
}

double TCurveHistory::TimeAt(uint64_t index) const {
    const TSegment& run = segmentOf(index);
    if (run.Timed)
        return FTimes.At(run.TimeBase + (index - run.First));
    return run.Start + static_cast<double>(index - run.First) * run.Step;
}

template <class Before> uint64_t TCurveHistory::firstNotBefore(Before before) const {
    // Binary search over the kept indices; `before` must hold for a prefix of them, which
    // non-decreasing times give.
    uint64_t low = FFirst;
    uint64_t high = End();
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (before(TimeAt(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

uint64_t TCurveHistory::IndexAtOrAfter(double time) const {
    // With times 1, 2, 2, 3, IndexAtOrAfter(2) gives the index of the first 2 and IndexAfter(2)
    // that of the 3; a time past the last gives End().
    return firstNotBefore([time](double at) { return at < time; });
}

uint64_t TCurveHistory::IndexAfter(double time) const {
    return firstNotBefore([time](double at) { return at <= time; });
}

bool TCurveHistory::Nearest(double time, double& sampleTime, double& value) const {
    if (Count() == 0)
        return false;
    uint64_t index = IndexAtOrAfter(time);
    // Steps back when past the end or when the earlier sample is at least as close, so ties go to
    // the earlier one: samples at 1 s and 3 s and a time of 2 s give the one at 1 s.
    if (index == End() || (index > FFirst && time - TimeAt(index - 1) <= TimeAt(index) - time))
        --index;
    sampleTime = TimeAt(index);
    value = ValueAt(index);
    return true;
}

void TCurveHistory::DropBefore(double time) {
    const uint64_t first = IndexAtOrAfter(time);
    // FFirst never moves backwards.
    if (first <= FFirst)
        return;
    FFirst = first;
    // The stores free only whole chunks before `first`, so some older data may stay in memory.
    FValues.DropBefore(first);
    // Keeps the run that contains `first` at the front, as segmentOf needs.
    while (FSegments.size() > 1 && FSegments[1].First <= first)
        FSegments.pop_front();
    // Arrival times are needed from the first kept sample of a timed run on.
    uint64_t timesNeeded = FTimes.End();
    for (const TSegment& run : FSegments)
        if (run.Timed) {
            // For the first timed run left: if it holds `first`, only times from first's own on
            // are kept; if it starts later, all from its TimeBase on.
            timesNeeded = run.TimeBase + (std::max(run.First, first) - run.First);
            break;
        }
    FTimes.DropBefore(timesNeeded);
    // A block goes only once all of it lies before `first`; a partly trimmed block keeps a summary
    // that still covers dropped values.
    while (!FBuckets.empty() && (FBucketBase + 1) * kBucket <= first) {
        FBuckets.pop_front();
        ++FBucketBase;
    }
}

TMinMax TCurveHistory::MinMax(uint64_t from, uint64_t to) const {
    TMinMax range;
    const uint64_t end = End();
    while (from < to) {
        const uint64_t bucket = from / kBucket;
        const uint64_t bucketStart = bucket * kBucket;
        // The last block may be unfinished; its summary covers what was pushed so far, so its end
        // is clamped to End().
        const uint64_t bucketEnd = std::min(bucketStart + kBucket, end);
        // A block's summary holds when the run covers all of it and nothing of it was dropped.
        if (from == bucketStart && bucketStart >= FFirst && bucketEnd <= to) {
            // A summary is used only for a block that starts at `from`, lost nothing to trimming
            // and ends by `to`; otherwise values are folded one by one up to the block's end or
            // `to`.
            range.Fold(FBuckets[bucket - FBucketBase]);
            from = bucketEnd;
            continue;
        }
        const uint64_t stop = std::min(bucketEnd, to);
        for (; from < stop; ++from)
            range.Fold(ValueAt(from));
    }
    return range;
}

TMinMax TCurveHistory::columnRange(uint64_t from, uint64_t to, uint64_t width) const {
    // A column cut by the view's ends or by trimming, or still growing, is read afresh.
    if (from % width != 0 || to - from != width)
        return MinMax(from, to);
    // Only whole, aligned columns are cached, indexed from FColumnBase; values are only appended,
    // so a complete column's range does not change once known.
    TColumnRange& column = FColumnRanges[from / width - FColumnBase];
    if (!column.Known)
        column = {MinMax(from, to), true};
    return column.Range;
}

// An empty curve, or from and to out of order or NaN, gives the empty span {End(), End()}.
std::pair<uint64_t, uint64_t> TCurveHistory::PointsSpan(double from, double to) const {
    if (Count() == 0 || !(from <= to))
        return {End(), End()};
    // One sample beyond each end is added where there is one, so the line runs on to the view's
    // edges.
    uint64_t first = IndexAtOrAfter(from);
    uint64_t end = IndexAfter(to);
    if (first > FFirst)
        --first;
    if (end < End())
        ++end;
    return {first, end};
}

bool TCurveHistory::Points(double from, double to, int columns,
                           std::vector<std::pair<double, double>>& out) const {
    const auto [first, end] = PointsSpan(from, to);
    if (first >= end)
        return false;
    const uint64_t count = end - first;
    const auto wide = static_cast<uint64_t>(std::max(columns, 1));
    // False: the points are the samples themselves; the paths below return true for columns of
    // extremes.
    if (count <= 2 * wide) {
        for (uint64_t i = first; i < end; ++i)
            out.emplace_back(TimeAt(i), ValueAt(i));
        return false;
    }
    // Ceiling division: 10000 samples over 400 columns give 25 a column.
    const uint64_t perColumn = (count + wide - 1) / wide;
    if (perColumn >= kBucket) {
        // Columns made of whole blocks: each is read from the blocks' summaries.
        const uint64_t group = (perColumn + kBucket - 1) / kBucket * kBucket;
        // Only the columns of this view are remembered.
        const uint64_t firstColumn = first / group;
        // Group is perColumn rounded up to whole blocks, and columns are multiples of it counted
        // from index 0, not from `first`, so the same columns recur as the view scrolls and cached
        // ranges are reused; the first and last may be cut short.
        const uint64_t endColumn = (end - 1) / group + 1;
        // The cache restarts when the column width changes or the view begins outside the
        // remembered columns; otherwise earlier columns are dropped and the deque is sized to
        // reach the view's last column.
        if (group != FColumnWidth || firstColumn < FColumnBase || firstColumn >= FColumnBase + FColumnRanges.size()) {
            FColumnRanges.clear();
            FColumnBase = firstColumn;
            FColumnWidth = group;
        }
        for (; FColumnBase < firstColumn; ++FColumnBase)
            FColumnRanges.pop_front();
        FColumnRanges.resize(endColumn - FColumnBase);
        for (uint64_t a = first; a < end;) {
            const uint64_t b = std::min(end, (a / group + 1) * group);
            const TMinMax range = columnRange(a, b, group);
            // Each column adds two points at its first sample's time, minimum then maximum,
            // drawing a vertical stroke; a range that is not Valid adds none.
            if (range.Valid()) {
                const double time = TimeAt(a);
                out.emplace_back(time, range.Min);
                out.emplace_back(time, range.Max);
            }
            a = b;
        }
        return true;
    }
    // Fewer samples a column than a block: each column is read sample by sample, and its two
    // extremes drawn in the order they came.
    for (uint64_t a = first; a < end;) {
        const uint64_t b = std::min(end, a + perColumn);
        uint64_t low = a;
        uint64_t high = a;
        for (uint64_t i = a; i < b; ++i) {
            // A NaN extreme is replaced by the next sample and a NaN sample never wins a
            // comparison, so after the first number NaNs are passed over.
            const double value = ValueAt(i);
            if (value < ValueAt(low) || std::isnan(ValueAt(low)))
                low = i;
            if (value > ValueAt(high) || std::isnan(ValueAt(high)))
                high = i;
        }
        // Extremes go out in time order to keep the line's shape: values 5, 1, 9 in one column
        // give the 1, then the 9.
        const uint64_t earlier = std::min(low, high);
        const uint64_t later = std::max(low, high);
        out.emplace_back(TimeAt(earlier), ValueAt(earlier));
        if (later != earlier)
            out.emplace_back(TimeAt(later), ValueAt(later));
        a = b;
    }
    return true;
}

size_t TCurveHistory::Bytes() const {
    return FValues.Bytes() + FTimes.Bytes() + FBuckets.size() * sizeof(TMinMax) + FSegments.size() * sizeof(TSegment);
}

void TChartHistory::AppendSampled(double time, double step, std::span<const double> values) {
    // Values beyond the curves, or curves beyond the values, are ignored.
    const size_t curves = std::min(values.size(), FCurves.size());
    for (size_t i = 0; i < curves; ++i)
        FCurves[i].AppendSampled(time, step, values[i]);
}

void TChartHistory::AppendAt(int curve, double time, double value) {
    if (curve < 0 || curve >= Curves())
        return;
    FCurves[static_cast<size_t>(curve)].AppendAt(time, value);
}

void TChartHistory::Trim() {
    if (Empty())
        return;
    // The cut is measured from the latest sample of any curve, so a curve that stopped long before
    // may lose everything it kept.
    const double cut = LastTime() - FKeepSeconds;
    for (TCurveHistory& curve : FCurves)
        curve.DropBefore(cut);
}

void TChartHistory::Clear() {
    for (TCurveHistory& curve : FCurves)
        curve.Clear();
}

bool TChartHistory::Empty() const {
    return std::all_of(FCurves.begin(), FCurves.end(), [](const TCurveHistory& c) { return c.Count() == 0; });
}

double TChartHistory::FirstTime() const {
    double first = std::numeric_limits<double>::infinity();
    for (const TCurveHistory& curve : FCurves)
        if (curve.Count() > 0)
            first = std::min(first, curve.TimeAt(curve.First()));
    // With no samples, both FirstTime and LastTime report 0.
    return std::isinf(first) ? 0.0 : first;
}

double TChartHistory::LastTime() const {
    double last = -std::numeric_limits<double>::infinity();
    for (const TCurveHistory& curve : FCurves)
        if (curve.Count() > 0)
            last = std::max(last, curve.TimeAt(curve.End() - 1));
    return std::isinf(last) ? 0.0 : last;
}

size_t TChartHistory::Bytes() const {
    size_t bytes = 0;
    for (const TCurveHistory& curve : FCurves)
        bytes += curve.Bytes();
    return bytes;
}
