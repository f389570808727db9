#pragma once

#include "core/LineFramer.h"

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

// Where the fields of a number line are split.
enum class TFieldSeparator : int32_t {
    Automatic = 0, // semicolons and tabs where a line has one (a comma is then a decimal comma), else commas and blanks
    Comma = 1,
    Semicolon = 2,
    Tab = 3,
    Blank = 4,
};
inline constexpr int32_t kFieldSeparatorCount = 5;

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

    // `names` keeps the name-to-channel assignment of the port (for NameValues and JsonLines)
    // and must outlive the decoder.
    TLineDecoder(TInputFormat format, TFieldSeparator separator, int32_t firstChannel, TNameChannels& names);
    ~TLineDecoder();
    TLineDecoder(const TLineDecoder&) = delete;
    TLineDecoder& operator=(const TLineDecoder&) = delete;

    // Decodes one line (without its end); returns how many values and texts it stored.
    int32_t DecodeLine(std::string_view line, TValueSink& sink);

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

    TInputFormat FFormat;
    TFieldSeparator FSeparator;
    int32_t FFirstChannel;
    TNameChannels& FNames;
    TLineFramer FFramer;
    // The JSON reader and its buffers, made once (only for JsonLines).
    struct TJson;
    std::unique_ptr<TJson> FJson;
};

// The format's name as the interface sheet shows it ("Signalo-Befehle", "Zahlenzeilen", ...).
const char* InputFormatCaption(TInputFormat format);
// "automatisch", "Komma", "Semikolon", "Tabulator", "Leerzeichen"
const char* FieldSeparatorCaption(TFieldSeparator separator);
