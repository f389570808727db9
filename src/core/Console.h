#pragma once

#include "core/Conversions.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

inline constexpr TColor kFrameGrey = 0x828282;   // 130, 130, 130
inline constexpr TColor kFrameYellow = 0x00FFFF; // 255, 255, 0
inline constexpr TColor kFrameGreen = 0x00FF00;  // 0, 255, 0

// The frame colour of a monitor view's check box: grey while off, yellow while on but not
// connected, green while on and connected.
TColor MonitorFrameColor(bool enabled, bool connected);

// The console: running text of everything that arrives on channel 0. Holds its lines
// itself; the view on screen shows a snapshot. Write may run on any thread.
class TCons {
public:
    static constexpr size_t kMaxLines = 201;

    TCons();

    // Shows one channel-0 payload: the text from the type letter on.
    void Write(std::string_view text);
    void Clear();

    void SetEnabled(bool enabled) { FEnabled.store(enabled, std::memory_order_release); }
    bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }

    // A copy of the lines, the last one being the line being written.
    std::vector<std::string> Lines() const;
    // Counts changes, so that the view redraws only when something changed.
    uint64_t Version() const { return FVersion.load(std::memory_order_acquire); }

    TColor FrameColor(bool connected) const { return MonitorFrameColor(Enabled(), connected); }

private:
    void appendSegment(std::string_view segment);
    void newLine();

    std::atomic<bool> FEnabled{false};
    std::atomic<uint64_t> FVersion{0};
    mutable std::mutex FLock;
    std::deque<std::string> FLines;
};
