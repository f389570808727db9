#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TTerminal;

// One point of a channel's recent course: its number at a tick.
struct TQuickPoint {
    int64_t TimeMs = 0;
    double Value = 0.0;
};

// One channel that received something since the connection began.
struct TQuickRow {
    int32_t Channel = 0;
    // The name a port's input format gave the channel; empty where none did.
    std::string Name;
    // Which two ports wrote the channel ("von MQTT lab/# und UDP :15005 beschrieben"); empty
    // while one port (or none) writes it.
    std::string Clash;
    // The last thing received was a text (Text), else a number (Value).
    bool IsText = false;
    double Value = 0.0;
    std::string Text;
    // Numbers and texts received per second, over the last few ticks.
    double Rate = 0.0;

    // The numbers at the ticks of the last kHistoryMs, oldest first.
    template <typename F> void ForEachPoint(F&& visit) const {
        for (size_t i = 0; i < FCount; ++i)
            visit(FPoints[(FHead + i) % FPoints.size()]);
    }
    size_t PointCount() const { return FCount; }

private:
    friend class TQuickView;
    // What the channel's update count was at a tick.
    struct TMark {
        int64_t TimeMs = 0;
        uint64_t Updates = 0;
    };
    void addPoint(const TQuickPoint& point, int64_t oldestMs);

    uint64_t FUpdates = 0;
    std::vector<TQuickPoint> FPoints;
    size_t FHead = 0;
    size_t FCount = 0;
    std::vector<TMark> FMarks;
    size_t FMarkHead = 0;
    size_t FMarkCount = 0;
};

// Every channel that received a value or a text since the connection began, with its last
// value, its rate and the course of its last minute. Runs on the user-interface thread; reads
// the channel table under the decoder lock once a tick, so it costs nothing when not ticked.
class TQuickView {
public:
    static constexpr int64_t kHistoryMs = 60'000;
    // The rate counts what arrived over about this long.
    static constexpr int64_t kRateWindowMs = 2'000;
    // The tick is 400 ms; a few more points than a minute of ticks take up any jitter.
    static constexpr size_t kMaxPoints = 160;

    // Appends texts with their channels: the name-to-channel assignments of every port that
    // names its channels, or the channels two ports wrote with a note saying which.
    using TNameSource = std::function<void(std::vector<std::pair<std::string, int32_t>>&)>;

    explicit TQuickView(TTerminal& terminal) : FTerminal(terminal) {}

    // A connection began at `nowMs`: what the channels received before does not count.
    void Start(int64_t nowMs);
    // The connection ended: the rows stay as they are until the next Start.
    void Stop() { FRunning = false; }
    bool Running() const { return FRunning; }
    // Takes what arrived since the last tick (or the start).
    void Tick(int64_t nowMs);

    void SetNameSource(TNameSource source) { FNameSource = std::move(source); }
    void SetClashSource(TNameSource source) { FClashSource = std::move(source); }
    // In channel order.
    const std::vector<TQuickRow>& Rows() const { return FRows; }
    // The row of a channel; none when it received nothing since the start.
    const TQuickRow* RowOf(int32_t channel) const;

private:
    // Hands each row the text `source` gives its channel, in the row's field `field`.
    void updateTexts(const TNameSource& source, std::string TQuickRow::*field);

    TTerminal& FTerminal;
    TNameSource FNameSource;
    TNameSource FClashSource;
    bool FRunning = false;
    int64_t FStartMs = 0;
    // The update counts at the start, per channel.
    std::vector<uint64_t> FBaseline;
    std::vector<TQuickRow> FRows;
    // Kept between ticks so that reading the names allocates only when they change.
    std::vector<std::pair<std::string, int32_t>> FNames;
    // Per channel, its text's place in FNames while the texts are handed to the rows; -1: none.
    std::vector<int32_t> FNameOf;
};
