/*
 * Start records each channel's update count as a baseline. Each Tick reads the channel table once
 * under the decoder lock, creates a row for every channel whose count has moved past its baseline,
 * and copies the latest value or text into the rows that changed. After the lock is released, it
 * adds a history point to each numeric row, works out the rate from a small ring of per-tick
 * marks, and hands out names and clash notes from the two sources. FRows stays sorted by channel,
 * which RowOf's binary search needs.
 */
#include "core/QuickView.h"

#include "core/Channel.h"
#include "core/Terminal.h"

#include <algorithm>

namespace {

// Enough marks to reach back over the rate's window at the 400 ms tick, and some to spare.
constexpr size_t kMaxMarks = 8;

} // namespace

void TQuickRow::addPoint(const TQuickPoint& point, int64_t oldestMs) {
    // The ring is sized on first use, so a row that only ever receives texts takes no point
    // storage.
    if (FPoints.empty())
        FPoints.resize(TQuickView::kMaxPoints);
    // Points older than the minute shown go first; a full ring drops its oldest.
    while (FCount > 0 && FPoints[FHead].TimeMs < oldestMs) {
        FHead = (FHead + 1) % FPoints.size();
        --FCount;
    }
    // Example: with 160 slots, head 5 and count 160, the oldest point is dropped (head 6, count
    // 159), and the new point goes to slot (6 + 159) % 160 = 5.
    if (FCount == FPoints.size()) {
        FHead = (FHead + 1) % FPoints.size();
        --FCount;
    }
    FPoints[(FHead + FCount) % FPoints.size()] = point;
    ++FCount;
}

void TQuickView::Start(int64_t nowMs) {
    FRows.clear();
    FBaseline.assign(kChannelCount, 0);
    {
        TDecoderLock lock(FTerminal, &kUserInterfaceOwner);
        for (int32_t channel = 1; channel < kChannelCount; ++channel)
            FBaseline[static_cast<size_t>(channel)] = FTerminal.Channel(channel).Updates;
    }
    FStartMs = nowMs;
    FRunning = true;
}

const TQuickRow* TQuickView::RowOf(int32_t channel) const {
    const auto found = std::lower_bound(FRows.begin(), FRows.end(), channel,
                                        [](const TQuickRow& row, int32_t wanted) { return row.Channel < wanted; });
    return found != FRows.end() && found->Channel == channel ? &*found : nullptr;
}

void TQuickView::Tick(int64_t nowMs) {
    if (!FRunning)
        return;
    // Rows at or past firstNew are the ones created during this tick.
    size_t firstNew = FRows.size();
    {
        TDecoderLock lock(FTerminal, &kUserInterfaceOwner);
        size_t next = 0;
        for (int32_t channel = 1; channel < kChannelCount; ++channel) {
            const TKanal& source = FTerminal.Channel(channel);
            TQuickRow* row = nullptr;
            // The old rows are in channel order, as is this loop, so next walks them in step and
            // each channel is matched without a search.
            if (next < firstNew && FRows[next].Channel == channel) {
                // The pointer is used only within this iteration, before any emplace_back could
                // move the rows.
                row = &FRows[next++];
                if (source.Updates == row->FUpdates)
                    continue;
            } else {
                if (source.Updates == FBaseline[static_cast<size_t>(channel)])
                    continue;
                // A channel heard from for the first time since the start; its rate counts from there.
                row = &FRows.emplace_back();
                row->Channel = channel;
                row->FMarks.resize(kMaxMarks);
                // A first mark at the start time with the baseline count makes the first rate
                // cover every update since Start.
                row->FMarks[0] = {FStartMs, FBaseline[static_cast<size_t>(channel)]};
                row->FMarkCount = 1;
            }
            row->FUpdates = source.Updates;
            row->IsText = source.LastIsText;
            row->Value = source.Value;
            if (row->IsText)
                row->Text.assign(source.Text);
        }
    }
    // Both halves are sorted by channel, so merging them restores the order that RowOf relies on.
    if (firstNew < FRows.size())
        std::inplace_merge(FRows.begin(), FRows.begin() + static_cast<std::ptrdiff_t>(firstNew), FRows.end(),
                           [](const TQuickRow& a, const TQuickRow& b) { return a.Channel < b.Channel; });

    for (TQuickRow& row : FRows) {
        if (!row.IsText)
            row.addPoint({nowMs, row.Value}, nowMs - kHistoryMs);
        // The rate reaches back to the newest mark at least a window old, or the oldest kept.
        size_t from = 0;
        // Example: at now 10000 with marks at 7200, 7600, 8000 and 8400, the mark at 8000 is the
        // newest one at least 2000 ms old, and 30 updates since then give a rate of 15 per second.
        // When every mark is younger than that, the oldest one (from 0) is used.
        for (size_t i = 0; i < row.FMarkCount; ++i) {
            if (row.FMarks[(row.FMarkHead + i) % kMaxMarks].TimeMs > nowMs - kRateWindowMs)
                break;
            from = i;
        }
        const TQuickRow::TMark& mark = row.FMarks[(row.FMarkHead + from) % kMaxMarks];
        const int64_t spanMs = nowMs - mark.TimeMs;
        // When the chosen mark is not older than now, as for a row whose start mark has this same
        // millisecond, the rate is 0.
        row.Rate = spanMs > 0 ? static_cast<double>(row.FUpdates - mark.Updates) * 1000.0 / static_cast<double>(spanMs)
                              : 0.0;
        // The current count becomes a mark for later ticks, dropping the oldest when all kMaxMarks
        // slots are full.
        if (row.FMarkCount == kMaxMarks) {
            row.FMarkHead = (row.FMarkHead + 1) % kMaxMarks;
            --row.FMarkCount;
        }
        row.FMarks[(row.FMarkHead + row.FMarkCount) % kMaxMarks] = {nowMs, row.FUpdates};
        ++row.FMarkCount;
    }
    updateTexts(FNameSource, &TQuickRow::Name);
    updateTexts(FClashSource, &TQuickRow::Clash);
}

void TQuickView::updateTexts(const TNameSource& source, std::string TQuickRow::*field) {
    if (!source)
        return;
    // FNames keeps its capacity between ticks.
    FNames.clear();
    source(FNames);
    if (FNameOf.empty())
        FNameOf.assign(kChannelCount, -1);
    // Where a channel appears twice, the later entry wins; channels outside 1..kChannelCount-1 are
    // ignored.
    for (size_t i = 0; i < FNames.size(); ++i)
        if (const int32_t channel = FNames[i].second; channel > 0 && channel < kChannelCount)
            FNameOf[static_cast<size_t>(channel)] = static_cast<int32_t>(i);
    for (TQuickRow& row : FRows) {
        std::string& text = row.*field;
        // A row whose channel the source did not mention gets its text cleared; an unchanged text
        // is not copied again.
        const int32_t index = FNameOf[static_cast<size_t>(row.Channel)];
        if (index < 0)
            text.clear();
        else if (const std::string& given = FNames[static_cast<size_t>(index)].first; text != given)
            text = given;
    }
    // Only the entries just set are reset to -1, so the table is clean for the next call without
    // refilling it whole.
    for (const auto& [name, channel] : FNames)
        if (channel > 0 && channel < kChannelCount)
            FNameOf[static_cast<size_t>(channel)] = -1;
}
