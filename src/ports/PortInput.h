#pragma once

#include "core/InputFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TNameChannels;
class TReadLog;
class TReceivingPort;

// How a receiving port reads its device: the input format and its options, kept with the port's
// settings and copied into a TPortInput at every connect.
struct TInputSettings {
    TInputFormat Format = TInputFormat::Commands;
    TFieldSeparator Separator = TFieldSeparator::Automatic;
    int32_t FirstChannel = 1;
    bool operator==(const TInputSettings&) const = default;
};

// Turns what one stream or one connection of a receiving port delivers into channel values and
// texts, and feeds the terminal page when the port is its source. Made on the window thread at
// connect (one per stream, so a server makes one per connected device), then used by exactly one
// receive thread. Decoding takes the channel table's decoder lock; nothing is allocated per
// command or per line.
//
// Commands ("#5F12,3;") are framed as the port always framed them:
//   - Stream (serial line, TCP): byte by byte, from "#" to ";" across reads, control characters
//     read as blanks, a frame of 255 characters without ";" dropped;
//   - Record (UDP datagram, MQTT message): only the record's first 255 characters count
//     (control characters as blanks), and the one command is from its first "#" to the first ";"
//     after it.
// The line formats read records and streams alike: LF, CR LF and a lone CR end a line, and so
// does the end of a record; a line over 64 KiB is dropped and counted (DroppedLines, the trace).
class TPortInput {
public:
    enum class TFraming { Stream, Record };

    // `port` is the receiving port (for its channel table, its terminal page, whether it is the
    // terminal source and its read log); `names` is its name assignment, shared by all its
    // connections.
    TPortInput(TReceivingPort& port, const TInputSettings& settings, TNameChannels& names, TFraming framing);
    ~TPortInput();
    TPortInput(const TPortInput&) = delete;
    TPortInput& operator=(const TPortInput&) = delete;

    // Reads what arrived; `endOfRecord` when it is a whole datagram or message (its end ends a
    // line). A stream passes false and its bytes in any pieces.
    void Feed(std::string_view bytes, bool endOfRecord);

    // Lines dropped for their length since the input was made.
    uint64_t DroppedLines() const;
    TInputFormat Format() const { return FSettings.Format; }

private:
    void feedStreamCommands(std::string_view bytes);
    void feedRecordCommand(std::string_view record);
    void feedLines(std::string_view bytes, bool endOfRecord);
    void decodeCommand(std::string_view command);
    bool terminalSource() const;
    // Who the channel table records as the writer of what this input stores: its port.
    const void* writer() const;

    TReceivingPort& FPort;
    TReadLog& FLog;
    TInputSettings FSettings;
    TFraming FFraming;
    // The command being framed from a stream; FInFrame once its "#" came.
    std::string FFrame;
    bool FInFrame = false;
    std::unique_ptr<TLineDecoder> FLines;
};
