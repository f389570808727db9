/*
 * Splits a byte stream into commands from "#" to ";". It echoes every byte to the terminal page in
 * batched runs and hands each complete command to the terminal's decoder under the decoder lock.
 * The frame lives in FFrame and FLength between calls, so a command split across two reads still
 * completes.
 */
#include "ports/CommandFramer.h"

#include "core/Term.h"

namespace {

// Any byte below 32 (newline, tab, NUL) becomes a blank, so such bytes neither start nor end a
// frame.
char blankControl(char ch) {
    return static_cast<unsigned char>(ch) < 32 ? ' ' : ch;
}

// The terminal takes the shown characters in runs; the run buffer bounds the copies.
constexpr std::size_t kShowRun = 512;

} // namespace

void TCommandFramer::Feed(std::string_view bytes, bool endOfRecord, TTerminal* terminal, TTerm* term,
                          const void* owner) {
    char shown[kShowRun];
    std::size_t shownLength = 0;
    const auto flushShown = [&] {
        if (term && shownLength > 0)
            term->AddChars(std::string_view(shown, shownLength));
        shownLength = 0;
    };
    for (const char byte : bytes) {
        const char ch = blankControl(byte);
        if (term) {
            shown[shownLength++] = ch;
            if (shownLength == kShowRun)
                flushShown();
        }
        // While waiting, every byte but "#" is skipped, yet a "#" inside a frame is simply stored:
        // "a#b#c;" decodes "#b#c;".
        if (FLength == 0) {
            if (ch == '#')
                FFrame[FLength++] = ch;
            continue;
        }
        FFrame[FLength++] = ch;
        if (ch == ';') {
            // The page shows the command's characters before its row.
            flushShown();
            decode(terminal, term, owner);
            continue;
        }
        if (FLength == TTerminal::kMaxCommandLength)
            FLength = 0; // 255 characters without ";": dropped
    }
    flushShown();
    if (!endOfRecord)
        return;
    // A record's end drops any unfinished frame, so the next record starts by waiting for "#".
    FLength = 0;
    if (term)
        term->AddChar('\\'); // end mark of the record
}

void TCommandFramer::decode(TTerminal* terminal, TTerm* term, const void* owner) {
    const std::string_view command(FFrame, FLength);
    FLength = 0;
    bool processed = false;
    if (terminal) {
        TDecoderLock lock(*terminal, owner);
        terminal->Decoder(command, processed);
    }
    ++FDecoded;
    if (term)
        term->AddQuotedCommand(command, processed);
}
