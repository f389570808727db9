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
//
// The bytes are read as UTF-8, as the labels and the console read them: a character of several
// bytes takes one place on the page, even when its bytes come in separate reads, and every
// byte that is not part of a valid sequence is shown as the replacement character U+FFFD.
class TTerm {
public:
    static constexpr int32_t kLines = 100;
    static constexpr int32_t kColumns = 80;
    static constexpr size_t kMaxRows = 51;

    TTerm() { Clear(); }

    // Adds one received byte.
    void AddChar(char ch);
    // Adds each byte of the text, under one lock.
    void AddChars(std::string_view text);
    void AddCommand(std::string_view text, bool processed);
    // Lists a framed command the way the receive threads show it: between single quotes.
    void AddQuotedCommand(std::string_view command, bool processed);

    // When characters arrived since the last call: clears the mark, puts the page text into
    // `text` (UTF-8) and returns true. Otherwise returns false and leaves `text` alone. The bytes
    // of a character still incomplete are shown once it is complete (or known to be invalid).
    bool Refresh(std::string& text);
    void Clear();

    void SetEnabled(bool enabled) { FEnabled.store(enabled, std::memory_order_release); }
    bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }
    TColor FrameColor(bool connected) const;

    std::vector<TCommandRow> CommandRows() const;
    int32_t CommandCount() const;
    // Counts changes to the command list, so that the view redraws only when needed.
    uint64_t CommandVersion() const { return FCommandVersion.load(std::memory_order_acquire); }

    static constexpr char32_t kReplacement = 0xFFFD;

private:
    void addByteLocked(uint8_t byte);
    void putLocked(char32_t ch);

    std::atomic<bool> FEnabled{false};

    mutable std::mutex FPageLock;
    std::array<std::array<char32_t, kColumns>, kLines> FLines{};
    int32_t FCurLine = 0;
    int32_t FCurCol = 0;
    bool FDirty = false;
    // The UTF-8 sequence being read: its code point so far, the bytes taken and still to come,
    // and the range the next byte must lie in (narrower after some lead bytes: no overlong
    // forms, no surrogates, nothing beyond U+10FFFF).
    char32_t FPending = 0;
    int FPendingTaken = 0;
    int FPendingLeft = 0;
    uint8_t FNextLow = 0x80;
    uint8_t FNextHigh = 0xBF;

    mutable std::mutex FCommandLock;
    std::deque<TCommandRow> FRows;
    int32_t FCommandCount = 0;
    std::atomic<uint64_t> FCommandVersion{0};
};
