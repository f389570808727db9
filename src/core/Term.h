#pragma once

#include "core/Conversions.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One row of the terminal's command list: "12 | '#5F1;'" and the mark "x" or "".
struct TCommandRow {
    std::string Command;
    std::string Mark;
    bool operator==(const TCommandRow&) const = default;
};

// The terminal: a fixed page of 100 lines of 80 characters holding the raw characters of the
// terminal-source port, and the list of the commands framed from them. Receive threads add;
// the user-interface thread reads snapshots.
class TTerm {
public:
    static constexpr int32_t kLines = 100;
    static constexpr int32_t kColumns = 80;
    static constexpr size_t kMaxRows = 51;

    TTerm() { Clear(); }

    void AddChar(char ch);
    // Adds each character of the text, under one lock.
    void AddChars(std::string_view text);
    void AddCommand(std::string_view text, bool processed);
    // Lists a framed command the way the receive threads show it: between single quotes.
    void AddQuotedCommand(std::string_view command, bool processed);

    // When characters arrived since the last call: clears the mark, puts the page text into
    // `text` and returns true. Otherwise returns false and leaves `text` alone.
    bool Refresh(std::string& text);
    void Clear();

    void SetEnabled(bool enabled) { FEnabled.store(enabled, std::memory_order_release); }
    bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }
    TColor FrameColor(bool connected) const;

    std::vector<TCommandRow> CommandRows() const;
    int32_t CommandCount() const;
    // Counts changes to the command list, so that the view redraws only when needed.
    uint64_t CommandVersion() const { return FCommandVersion.load(std::memory_order_acquire); }

private:
    void addCharLocked(char ch);

    std::atomic<bool> FEnabled{false};

    mutable std::mutex FPageLock;
    std::array<std::array<char, kColumns>, kLines> FLines{};
    int32_t FCurLine = 0;
    int32_t FCurCol = 0;
    bool FDirty = false;

    mutable std::mutex FCommandLock;
    std::deque<TCommandRow> FRows;
    int32_t FCommandCount = 0;
    std::atomic<uint64_t> FCommandVersion{0};
};
