/*
 * Decodes received bytes as UTF-8 one at a time into a fixed page of char32_t cells, and encodes
 * the page back to UTF-8 when Refresh is called. It also keeps a short numbered list of commands.
 * Page, cursor and decoder state are shared under FPageLock, and the command list is shared under
 * FCommandLock. Every byte goes through addByteLocked, which holds partial sequences and passes
 * finished characters or replacements to putLocked.
 */
#include "core/Term.h"

#include "core/Console.h"

namespace {

// The first byte of a sequence: how many bytes follow and the range of the second.
struct TLead {
    // Following is the number of continuation bytes still to come. Bits holds the payload of the
    // lead byte, and Low and High bound the first continuation byte only.
    int Following;
    char32_t Bits;
    uint8_t Low;
    uint8_t High;
};

// Lead bytes as the Unicode standard lists the well-formed sequences (table 3-7); C0, C1 and
// F5 to FF never start one.
bool leadOf(uint8_t byte, TLead& lead) {
    // C0 and C1 could only begin overlong forms. For example, C3 gives the bits 0x03 and expects
    // one more byte.
    if (byte >= 0xC2 && byte <= 0xDF) {
        lead = {1, char32_t(byte & 0x1F), 0x80, 0xBF};
        return true;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 requires at least A0 next, which rules out overlong three-byte forms. ED stops at 9F,
        // which keeps the surrogates D800 to DFFF out.
        const uint8_t low = byte == 0xE0 ? 0xA0 : 0x80;
        const uint8_t high = byte == 0xED ? 0x9F : 0xBF;
        lead = {2, char32_t(byte & 0x0F), low, high};
        return true;
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        // F0 requires at least 90 next, which rules out overlong forms. F4 stops at 8F, which caps
        // code points at U+10FFFF.
        const uint8_t low = byte == 0xF0 ? 0x90 : 0x80;
        const uint8_t high = byte == 0xF4 ? 0x8F : 0xBF;
        lead = {3, char32_t(byte & 0x07), low, high};
        return true;
    }
    return false;
}

void appendUtf8(std::string& text, char32_t ch) {
    // Encodes by range. For example, U+00E4 gives 0xC0|(0xE4>>6) = C3, then 0x80|0x24 = A4.
    if (ch < 0x80) {
        text += static_cast<char>(ch);
        return;
    }
    if (ch < 0x800) {
        text += static_cast<char>(0xC0 | (ch >> 6));
        text += static_cast<char>(0x80 | (ch & 0x3F));
        return;
    }
    if (ch < 0x10000) {
        text += static_cast<char>(0xE0 | (ch >> 12));
        text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (ch & 0x3F));
        return;
    }
    // The decoder never produces anything above U+10FFFF, so four bytes always suffice.
    text += static_cast<char>(0xF0 | (ch >> 18));
    text += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (ch & 0x3F));
}

} // namespace

// Each byte of a broken sequence shows as one replacement character, as Qt's decoder shows it
// on the labels and the console; the byte that broke it starts afresh.
void TTerm::addByteLocked(uint8_t byte) {
    if (FPendingLeft > 0) {
        if (byte >= FNextLow && byte <= FNextHigh) {
            // Each continuation byte shifts in 6 bits, and later bytes only need the plain 80 to
            // BF range. For example, E2 82 AC gives 0x02, then 0x82, then 0x20AC.
            FPending = (FPending << 6) | (byte & 0x3F);
            FNextLow = 0x80;
            FNextHigh = 0xBF;
            ++FPendingTaken;
            if (--FPendingLeft == 0)
                putLocked(FPending);
            return;
        }
        // The lead byte and each continuation already taken show as one replacement each. The
        // breaking byte then falls through and is decoded afresh, so E2 82 41 shows two U+FFFD and
        // then 'A'.
        FPendingLeft = 0;
        for (int i = 0; i < FPendingTaken; ++i)
            putLocked(kReplacement);
    }
    if (byte < 0x80) {
        putLocked(byte);
        return;
    }
    TLead lead{};
    // A stray continuation byte or a lead byte that is never valid leaves no pending state.
    if (!leadOf(byte, lead)) {
        putLocked(kReplacement);
        return;
    }
    FPending = lead.Bits;
    FPendingLeft = lead.Following;
    FPendingTaken = 1;
    FNextLow = lead.Low;
    FNextHigh = lead.High;
}

void TTerm::putLocked(char32_t ch) {
    int32_t column = FCurCol + 1;
    int32_t line = FCurLine;
    if (column > kColumns) {
        column = 1;
        line = line + 1 == kLines ? 0 : line + 1;
    }
    FLines[static_cast<size_t>(line)][static_cast<size_t>(column - 1)] = ch;
    FCurCol = column;
    FCurLine = line;
    FDirty = true;
}

void TTerm::AddChar(char ch) {
    std::lock_guard lock(FPageLock);
    addByteLocked(static_cast<uint8_t>(ch));
}

void TTerm::AddChars(std::string_view text) {
    std::lock_guard lock(FPageLock);
    for (char ch : text)
        addByteLocked(static_cast<uint8_t>(ch));
}

void TTerm::AddCommand(std::string_view text, bool processed) {
    // Empty text is ignored and takes no number.
    if (text.empty())
        return;
    std::lock_guard lock(FCommandLock);
    ++FCommandCount;
    // Only the newest 51 rows are kept, while FCommandCount goes on counting, so the row numbers
    // continue past 51.
    if (FRows.size() >= kMaxRows)
        FRows.pop_front();
    // For example, the 12th command "'#5F1;'", when processed, becomes "12 | '#5F1;'" with the
    // mark "x".
    FRows.push_back({std::to_string(FCommandCount) + " | " + std::string(text), processed ? "x" : ""});
    FCommandVersion.fetch_add(1, std::memory_order_acq_rel);
}

void TTerm::AddQuotedCommand(std::string_view command, bool processed) {
    std::string text;
    text.reserve(command.size() + 2);
    text += '\'';
    text += command;
    text += '\'';
    AddCommand(text, processed);
}

bool TTerm::Refresh(std::string& text) {
    std::lock_guard lock(FPageLock);
    if (!FDirty)
        return false;
    FDirty = false;
    text.clear();
    // Each full line takes 80 characters plus a newline.
    text.reserve(static_cast<size_t>(FCurLine + 1) * (kColumns + 1));
    for (int32_t line = 0; line <= FCurLine; ++line) {
        const auto& cells = FLines[static_cast<size_t>(line)];
        // Earlier lines are shown whole, but the cursor line only up to FCurCol, and no newline
        // follows it.
        const int32_t columns = line < FCurLine ? kColumns : FCurCol;
        for (int32_t column = 0; column < columns; ++column)
            appendUtf8(text, cells[static_cast<size_t>(column)]);
        if (line < FCurLine)
            text += '\n';
    }
    return true;
}

void TTerm::Clear() {
    {
        std::lock_guard lock(FPageLock);
        // Old cells are not erased. Refresh reads only up to the cursor and putLocked writes over
        // them, so stale content does not show. Resetting FPendingLeft drops any half-read
        // sequence.
        FCurLine = 0;
        FCurCol = 0;
        FPendingLeft = 0;
        // The view is emptied by Clear's caller; nothing is pending afterwards.
        FDirty = false;
    }
    // The two locks are taken one after the other, never together.
    std::lock_guard lock(FCommandLock);
    FRows.clear();
    FCommandCount = 0;
    FCommandVersion.fetch_add(1, std::memory_order_acq_rel);
}

TColor TTerm::FrameColor(bool connected) const { return MonitorFrameColor(Enabled(), connected); }

std::vector<TCommandRow> TTerm::CommandRows() const {
    std::lock_guard lock(FCommandLock);
    // The rows are copied under the lock, so the caller reads them without holding it.
    return {FRows.begin(), FRows.end()};
}

int32_t TTerm::CommandCount() const {
    std::lock_guard lock(FCommandLock);
    return FCommandCount;
}
