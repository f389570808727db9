#pragma once

#include "core/Terminal.h"

#include <cstddef>
#include <string_view>

class TTerm;

// Frames the commands of one byte stream from "#" to ";" and decodes each under the decoder
// lock, as a serial line does: control characters count as blanks, a frame of 255 characters
// without ";" is dropped. A network port keeps one per stream (one per connection of a server)
// so that two devices never complete each other's commands.
class TCommandFramer {
public:
    // `terminal` gets the decoded commands, `term` (none: nobody watches) the characters and the
    // command rows; `owner` stands for the thread in the decoder lock.
    // With `endOfRecord` the bytes were one whole record (an MQTT message): an unfinished
    // frame ends with it, and the terminal page shows the record's end mark.
    void Feed(std::string_view bytes, bool endOfRecord, TTerminal* terminal, TTerm* term, const void* owner);
    // Forgets a frame begun (a new connection starts afresh).
    void Clear() { FLength = 0; }
    // Commands decoded since the framer was made.
    std::size_t Decoded() const { return FDecoded; }

private:
    void decode(TTerminal* terminal, TTerm* term, const void* owner);

    char FFrame[TTerminal::kMaxCommandLength];
    // Characters of the frame under way; 0 while waiting for "#".
    std::size_t FLength = 0;
    std::size_t FDecoded = 0;
};
