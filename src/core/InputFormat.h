#pragma once

#include "core/LineFramer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TNameChannels;

// How a receiving port reads what its device sends. The numbers are kept in project files.
enum class TInputFormat : int32_t {
    Commands = 0,    // "#5F12,3;"
    NumberLines = 1, // "22.5,40.1"
    NameValues = 2,  // "Temp:22.5 Hum:40.1"
    JsonLines = 3,   // {"temp":22.5,"hum":40.1}
};
inline constexpr int32_t kInputFormatCount = 4;

// Whether a format puts its values on channels of its own (from the port's first channel, or by
// the names it reads); the command protocol names its channels in every command.
inline bool AssignsChannels(TInputFormat format) {
    return format != TInputFormat::Commands;
}

// Where the fields of a number line are split.
enum class TFieldSeparator : int32_t {
    Automatic = 0, // semicolons and tabs where a line has one (a comma is then a decimal comma), else commas and blanks
    Comma = 1,
    Semicolon = 2,
    Tab = 3,
    Blank = 4,
};
inline constexpr int32_t kFieldSeparatorCount = 5;

// Why a line or a command was not read whole. A line is rejected when it stores nothing or when
// one of its fields could not be read (the other fields are stored all the same); the first
// field that failed gives the reason.
enum class TReadFault : int32_t {
    None,
    NothingStored,        // the line holds no value at all
    FieldNotNumber,       // a field of a number line
    FieldPastLastChannel, // a field of a number line beyond channel 999
    NameWithoutValue,     // "Temp:" with nothing after it
    NeitherPairNorNumber, // a bare word in a name:value line
    NameTooLong,          // a name (or JSON path) longer than a name may be
    NoFreeChannel,        // a new name, with every channel taken
    JsonNotParsed,
    JsonNotObject,
    JsonTooDeep,
    LineTooLong,        // dropped whole by the framer
    CommandWithoutType, // no "F" or "S" after "#" and up to three digits
    CommandBadChannel,  // the channel is not a number
    CommandNotNumber,   // an "F" command whose value is no number
    CommandTooLong,     // no ";" within 255 characters
    NoCommand,          // a datagram or message without "#...;"
};

// What reading one line or command came to.
struct TReadVerdict {
    TReadFault Fault = TReadFault::None;
    // The 1-based field of a number line that failed; 0 where the format has no fields.
    int32_t Field = 0;
    // What could not be read (a field, a name, a path); valid until the next line is read.
    std::string_view Culprit;
    // Values and texts stored.
    int32_t Stored = 0;

    bool Rejected() const { return Fault != TReadFault::None; }
};

// Takes what a format read, exactly as a command would store it. The channel table implements it
// (the caller holds the decoder lock); tests record.
class TValueSink {
public:
    virtual ~TValueSink() = default;
    // Whether the value reached a receiver.
    virtual bool StoreNumber(int32_t channel, double value) = 0;
    virtual bool StoreText(int32_t channel, std::string_view text) = 0;
};

// Reads the lines of one receiving port in its input format (not the command protocol, which
// frames by "#" and ";"). Lives on the port's receive thread; allocates nothing per line once it
// has seen its names.
class TLineDecoder {
public:
    static constexpr int32_t kLastChannel = 999;
    // JSON nested deeper is not read.
    static constexpr size_t kMaxJsonDepth = 32;

    // `names` keeps the name-to-channel assignment of the port (for NameValues and JsonLines)
    // and must outlive the decoder.
    TLineDecoder(TInputFormat format, TFieldSeparator separator, int32_t firstChannel, TNameChannels& names);
    ~TLineDecoder();
    TLineDecoder(const TLineDecoder&) = delete;
    TLineDecoder& operator=(const TLineDecoder&) = delete;

    // Decodes one line (without its end); returns how many values and texts it stored. Verdict
    // then says whether the line was read whole, and if not why.
    int32_t DecodeLine(std::string_view line, TValueSink& sink);
    const TReadVerdict& Verdict() const { return FVerdict; }

    // Frames `bytes` into lines and decodes each; `endOfRecord` (a datagram's or a message's
    // end) also ends the last line.
    template <typename OnLine>
    void Feed(std::string_view bytes, bool endOfRecord, TValueSink& sink, OnLine&& onLine) {
        auto decode = [&](std::string_view line) { onLine(line, DecodeLine(line, sink)); };
        FFramer.Feed(bytes, decode);
        if (endOfRecord)
            FFramer.EndRecord(decode);
    }
    void Feed(std::string_view bytes, bool endOfRecord, TValueSink& sink) {
        Feed(bytes, endOfRecord, sink, [](std::string_view, int32_t) {});
    }

    TLineFramer& Framer() { return FFramer; }
    TInputFormat Format() const { return FFormat; }

private:
    int32_t decodeNumbers(std::string_view line, TValueSink& sink);
    int32_t decodeNameValues(std::string_view line, TValueSink& sink);
    int32_t decodeJson(std::string_view line, TValueSink& sink);
    // Stores a field read from a name or a position: a number as a number, else as text.
    int32_t storeNamed(std::string_view name, std::string_view value, TValueSink& sink);
    // Keeps the first fault of the line.
    void fail(TReadFault fault, std::string_view culprit, int32_t field = 0);

    TInputFormat FFormat;
    TFieldSeparator FSeparator;
    int32_t FFirstChannel;
    TNameChannels& FNames;
    TLineFramer FFramer;
    TReadVerdict FVerdict;
    // The JSON reader and its buffers, made once (only for JsonLines).
    struct TJson;
    std::unique_ptr<TJson> FJson;
};

// The format's name as the interface sheet shows it ("Signalo-Befehle", "Zahlenzeilen", ...).
const char* InputFormatCaption(TInputFormat format);
// "automatisch", "Komma", "Semikolon", "Tabulator", "Leerzeichen"
const char* FieldSeparatorCaption(TFieldSeparator separator);
