#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// Doubles addressed by an index that only grows, kept in chunks: appending never moves what is
// stored, and dropping from the front frees whole chunks. A full chunk is packed without loss:
// the bit patterns of its values lie between the smallest and the largest of them, so each is
// kept as its distance from the smallest in as many bits as the widest distance needs (values
// of one sign and a few binary orders of magnitude need 52 to 54 bits instead of 64; integral
// values far fewer). A chunk whose values would need more than kMostPackedBits stays as it came.
// Every value reads back bit for bit as it was pushed.
class TChunkedDoubles {
public:
    static constexpr uint64_t kChunk = 4096;
    static constexpr unsigned kMostPackedBits = 56;

    void Push(double value);
    double At(uint64_t index) const {
        const uint64_t offset = index - FBase;
        const uint64_t chunk = offset / kChunk;
        if (chunk == FChunks.size())
            return std::bit_cast<double>(FOpen[offset % kChunk]);
        return FChunks[chunk].At(offset % kChunk);
    }
    uint64_t End() const { return FEnd; }
    // Frees the chunks that hold only values before `index`.
    void DropBefore(uint64_t index);
    size_t Bytes() const;

private:
    // A full chunk: value i is Smallest + (bits i of Words, Width bits from i * Width) << Shift,
    // as bit patterns; Width 64 keeps the patterns themselves.
    struct TPacked {
        uint64_t Smallest = 0;
        uint8_t Shift = 0;
        uint8_t Width = 0;
        std::unique_ptr<uint64_t[]> Words;

        static size_t WordCount(unsigned width) { return (kChunk * width + 63) / 64; }
        double At(uint64_t i) const {
            if (Width == 64)
                return std::bit_cast<double>(Words[i]);
            if (Width == 0)
                return std::bit_cast<double>(Smallest);
            const uint64_t bit = i * Width;
            const uint64_t word = bit / 64;
            const unsigned offset = bit % 64;
            uint64_t distance = Words[word] >> offset;
            if (offset + Width > 64)
                distance |= Words[word + 1] << (64 - offset);
            distance &= (uint64_t{1} << Width) - 1;
            return std::bit_cast<double>(Smallest + (distance << Shift));
        }
    };
    void pack();

    // The full chunks, then the chunk being filled (its values as they came).
    std::deque<TPacked> FChunks;
    std::unique_ptr<uint64_t[]> FOpen;
    // The index of the first value of the first chunk.
    uint64_t FBase = 0;
    uint64_t FEnd = 0;
};

// The smallest and the largest number of a run of values; NaN counts as neither.
struct TMinMax {
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
    void Fold(double value) {
        if (value < Min)
            Min = value;
        if (value > Max)
            Max = value;
    }
    void Fold(const TMinMax& other) {
        Fold(other.Min);
        Fold(other.Max);
    }
    bool Valid() const { return Min <= Max; }
};

// What one curve of a chart has recorded, oldest first, exactly as taken. A sampled run keeps
// only its values: the time of each follows from the run's start and period. A value recorded at
// its arrival keeps its time beside it. The smallest and largest value of every block of
// kBucket samples are kept as they arrive, so that a view of any length is drawn from about two
// points per pixel column at a cost that does not grow with the history.
class TCurveHistory {
public:
    static constexpr uint64_t kBucket = 1024;

    // A sample of a run taken every `step` seconds; `time` is its nominal time.
    void AppendSampled(double time, double step, double value);
    // A value at the time it arrived.
    void AppendAt(double time, double value);
    // Removes every sample older than `time`.
    void DropBefore(double time);
    void Clear() { *this = TCurveHistory(); }

    // Samples are numbered from First (the oldest kept) to End (one past the newest).
    uint64_t First() const { return FFirst; }
    uint64_t End() const { return FValues.End(); }
    uint64_t Count() const { return End() - FFirst; }
    double TimeAt(uint64_t index) const;
    double ValueAt(uint64_t index) const { return FValues.At(index); }
    // The first sample at or after `time`, and the first after it; End when there is none.
    uint64_t IndexAtOrAfter(double time) const;
    uint64_t IndexAfter(double time) const;
    // The sample nearest to `time` (the earlier of two as near); false when none is kept.
    bool Nearest(double time, double& sampleTime, double& value) const;
    // Range of values of the samples First <= from < to <= End.
    TMinMax MinMax(uint64_t from, uint64_t to) const;

    // Calls visit(time, value) for every kept sample from `from` to `to` seconds, in order.
    template <class F> void Visit(double from, double to, F&& visit) const {
        for (uint64_t i = IndexAtOrAfter(from); i < End(); ++i) {
            const double time = TimeAt(i);
            if (time > to)
                break;
            visit(time, ValueAt(i));
        }
    }

    // The points that draw the view from `from` to `to` seconds over `columns` pixel columns:
    // every sample when there are at most two a column, otherwise the smallest and largest value
    // of each column (of about a column's width), so never more than two points a column.
    // One sample beyond each end is included so that the line leaves the view at its edges.
    // True when the points are the columns' extremes rather than every sample.
    bool Points(double from, double to, int columns, std::vector<std::pair<double, double>>& out) const;
    // The samples Points reads for that view, first to one past the last. Kept samples never
    // change, so the same span gives the same points.
    std::pair<uint64_t, uint64_t> PointsSpan(double from, double to) const;

    // The memory the samples take.
    size_t Bytes() const;

private:
    // A run of samples from index First on: sampled every Step seconds from Start on, or at
    // times kept in FTimes from TimeBase on.
    struct TSegment {
        uint64_t First = 0;
        double Start = 0.0;
        double Step = 0.0;
        bool Timed = false;
        uint64_t TimeBase = 0;
    };

    void push(double value);
    // The first kept sample whose time is not `before` (times only grow).
    template <class Before> uint64_t firstNotBefore(Before before) const;
    const TSegment& segmentOf(uint64_t index) const;

    // The extremes of whole columns of the last zoomed-out view, by column number (sample index
    // over column width), kept while the width stays: a tick recomputes only the columns its
    // samples or the trimming touched. Kept samples never change, so a whole column's extremes
    // never do.
    struct TColumnRange {
        TMinMax Range;
        bool Known = false;
    };
    TMinMax columnRange(uint64_t from, uint64_t to, uint64_t width) const;
    mutable std::deque<TColumnRange> FColumnRanges;
    mutable uint64_t FColumnBase = 0;
    mutable uint64_t FColumnWidth = 0;

    TChunkedDoubles FValues;
    TChunkedDoubles FTimes;
    std::deque<TSegment> FSegments;
    std::deque<TMinMax> FBuckets;
    uint64_t FBucketBase = 0;
    uint64_t FFirst = 0;
    // The newest sample's time: times never go back, also after everything was dropped.
    double FLastTime = -std::numeric_limits<double>::infinity();
};

// The history of all curves of a chart, trimmed to the span the user keeps ("Verlauf"): a
// sample older than that span before the newest one is removed.
class TChartHistory {
public:
    explicit TChartHistory(int curves) : FCurves(static_cast<size_t>(curves)) {}

    void SetKeepSeconds(double seconds) { FKeepSeconds = seconds; }
    double KeepSeconds() const { return FKeepSeconds; }

    // One sample of every curve, taken together at the nominal `time`.
    void AppendSampled(double time, double step, std::span<const double> values);
    // A value that arrived for one curve.
    void AppendAt(int curve, double time, double value);
    // Drops what lies more than the kept span before the newest sample.
    void Trim();
    void Clear();

    int Curves() const { return static_cast<int>(FCurves.size()); }
    const TCurveHistory& Curve(int curve) const { return FCurves[static_cast<size_t>(curve)]; }
    bool Empty() const;
    // The time of the oldest and of the newest sample kept of any curve (0 when empty).
    double FirstTime() const;
    double LastTime() const;
    // Every kept sample of one curve from `from` to `to` seconds, as visit(time, value).
    template <class F> void Visit(int curve, double from, double to, F&& visit) const {
        Curve(curve).Visit(from, to, visit);
    }
    size_t Bytes() const;

private:
    std::vector<TCurveHistory> FCurves;
    double FKeepSeconds = 24.0 * 3600.0;
};
