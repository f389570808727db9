/*
 * Turns one received line into channel values for the chosen input format. DecodeLine resets the
 * verdict and hands the line to the number, name-value or JSON decoder, each of which stores into
 * the TValueSink; the Commands format decodes nothing here. Names go to channels through
 * TNameChannels, and fail keeps only the first fault of a line in FVerdict. JSON lines are parsed
 * by simdjson into a buffer and parser that TJson allocates once, and TJsonWalk turns each value
 * into a dotted path name.
 */
#include "core/InputFormat.h"

#include "core/Conversions.h"
#include "core/NameChannels.h"
#include "core/UiText.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// Only the space counts as a blank when splitting; tabs are removed only at the ends of lines and
// fields by trimBlanks.
bool isBlank(char ch) { return ch == ' '; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The first place at or after `start` that holds one of the (one or two) characters of `set`,
// or npos. A plain loop: find_first_of asks memchr once per character of the line.
size_t findAnyOf(std::string_view line, std::string_view set, size_t start) {
    for (size_t i = start; i < line.size(); ++i)
        for (const char separator : set)
            if (line[i] == separator)
                return i;
    return std::string_view::npos;
}

// Splits a number line into its fields; calls onField(index, field) for each.
template <typename OnField>
void splitFields(std::string_view line, TFieldSeparator separator, OnField&& onField) {
    line = trimBlanks(line);
    if (line.empty())
        return;
    if (separator == TFieldSeparator::Automatic) {
        // In Automatic mode, any semicolon or tab makes this a column line split on both.
        // Otherwise commas and blanks split it, e.g. "1, 2  3" gives "1", "2", "3".
        const bool columns = findAnyOf(line, ";\t", 0) != std::string_view::npos;
        if (!columns) {
            // Commas and blanks: a comma with blanks around it, or a run of blanks, is one separator.
            int32_t index = 0;
            size_t start = 0;
            size_t i = 0;
            while (i < line.size()) {
                if (line[i] != ',' && !isBlank(line[i])) {
                    ++i;
                    continue;
                }
                // Two commas in a row give an empty field that still uses up an index, so "1,,2"
                // fills the first and third channels.
                onField(index++, line.substr(start, i - start));
                while (i < line.size() && isBlank(line[i]))
                    ++i;
                if (i < line.size() && line[i] == ',') {
                    ++i;
                    while (i < line.size() && isBlank(line[i]))
                        ++i;
                }
                start = i;
            }
            // The last field is always reported, and it is empty when the line ends in a comma.
            onField(index, line.substr(start));
            return;
        }
    }
    // One set of separator characters, each ending a field of its own.
    std::string_view set;
    switch (separator) {
    case TFieldSeparator::Automatic:
        // Automatic reaches here only when the line holds a semicolon or a tab.
        set = ";\t";
        break;
    case TFieldSeparator::Comma:
        set = ",";
        break;
    case TFieldSeparator::Semicolon:
        set = ";";
        break;
    case TFieldSeparator::Tab:
        set = "\t";
        break;
    // The line is already trimmed, so it never yields an empty first or last field. Tabs stay
    // inside the fields here.
    case TFieldSeparator::Blank: {
        // A run of blanks is one separator.
        int32_t index = 0;
        size_t i = 0;
        while (i < line.size()) {
            const size_t start = i;
            while (i < line.size() && !isBlank(line[i]))
                ++i;
            onField(index++, line.substr(start, i - start));
            while (i < line.size() && isBlank(line[i]))
                ++i;
        }
        return;
    }
    }
    int32_t index = 0;
    size_t start = 0;
    for (;;) {
        // Each separator character ends a field, so "1;;3" gives "1", "" and "3". Each field is
        // trimmed of spaces and tabs.
        const size_t end = findAnyOf(line, set, start);
        onField(index++, trimBlanks(line.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

bool isPairSeparator(char ch) { return ch == ',' || ch == ' ' || ch == '\t'; }

// Why a name got no channel.
TReadFault unassignedName(std::string_view name) {
    // A name longer than TNameChannels::kMaxNameLength is reported as too long; any other
    // unassigned name is reported as having no free channel.
    return name.size() > TNameChannels::kMaxNameLength ? TReadFault::NameTooLong : TReadFault::NoFreeChannel;
}

// "Wert" and a place in the line, in a buffer of the caller's (no allocation).
std::string_view placeName(std::array<char, 16>& buffer, int32_t place) {
    // For place 3 this gives "Wert3". Four letters plus the digits of a positive int32_t fit the
    // 16 bytes.
    std::memcpy(buffer.data(), "Wert", 4);
    const auto [end, error] = std::to_chars(buffer.data() + 4, buffer.data() + buffer.size(), place);
    (void)error;
    return std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

} // namespace

struct TLineDecoder::TJson {
    static constexpr size_t kMaxPath = 1024;

    TJson() {
        // The line is copied here and needs simdjson's padding after it; kMaxLine bytes are the
        // most a line may hold.
        Buffer.resize(TLineFramer::kMaxLine + simdjson::SIMDJSON_PADDING);
        // Taken once, so that reading a line never allocates; without it no line is read.
        Ready = Parser.allocate(TLineFramer::kMaxLine) == simdjson::SUCCESS;
        // Reserved past kMaxPath because append never lets the path exceed kMaxPath, so building a
        // path does not allocate.
        Path.reserve(kMaxPath + 64);
        FaultPath.reserve(kMaxPath + 64);
    }

    std::vector<char> Buffer;
    simdjson::dom::parser Parser;
    bool Ready = false;
    std::string Path;
    // The path of the line's first fault.
    std::string FaultPath;
};

TLineDecoder::TLineDecoder(TInputFormat format, TFieldSeparator separator, int32_t firstChannel,
                           TNameChannels& names)
    : FFormat(format), FSeparator(separator), FFirstChannel(firstChannel), FNames(names) {
    // Only the JSON format gets a parser; decodeJson rejects the line when FJson is null.
    if (FFormat == TInputFormat::JsonLines)
        FJson = std::make_unique<TJson>();
}

TLineDecoder::~TLineDecoder() = default;

int32_t TLineDecoder::DecodeLine(std::string_view line, TValueSink& sink) {
    // Each line starts with a clean verdict, so faults never carry over from the previous line.
    FVerdict = TReadVerdict{};
    int32_t stored = 0;
    switch (FFormat) {
    case TInputFormat::NumberLines:
        stored = decodeNumbers(line, sink);
        break;
    case TInputFormat::NameValues:
        stored = decodeNameValues(line, sink);
        break;
    case TInputFormat::JsonLines:
        stored = decodeJson(line, sink);
        break;
    case TInputFormat::Commands:
        break;
    }
    FVerdict.Stored = stored;
    // A line that stored nothing and has no fault of its own is marked NothingStored; a line that
    // stored something keeps whatever fault it had.
    if (stored == 0 && !FVerdict.Rejected())
        FVerdict.Fault = TReadFault::NothingStored;
    return stored;
}

void TLineDecoder::fail(TReadFault fault, std::string_view culprit, int32_t field) {
    // Only the first fault of a line is recorded; later calls change nothing once the verdict is
    // rejected.
    if (FVerdict.Rejected())
        return;
    FVerdict.Fault = fault;
    FVerdict.Culprit = culprit;
    FVerdict.Field = field;
}

int32_t TLineDecoder::decodeNumbers(std::string_view line, TValueSink& sink) {
    int32_t stored = 0;
    splitFields(line, FSeparator, [&](int32_t index, std::string_view field) {
        // Added in 64 bits so a large first channel plus the index cannot overflow before the
        // comparison with kLastChannel.
        const int64_t channel = int64_t{FFirstChannel} + index;
        // An empty field is neither a value nor a fault, but its index still counts, so later
        // fields keep their columns.
        if (field.empty())
            return;
        if (channel > kLastChannel) {
            // Fields are numbered from 1 in the verdict.
            fail(TReadFault::FieldPastLastChannel, field, index + 1);
            return;
        }
        bool ok = false;
        const double value = TextToFloat(field, ok);
        if (!ok) {
            fail(TReadFault::FieldNotNumber, field, index + 1);
            return;
        }
        sink.StoreNumber(static_cast<int32_t>(channel), value);
        ++stored;
    });
    return stored;
}

int32_t TLineDecoder::storeNamed(std::string_view name, std::string_view value, TValueSink& sink) {
    // A negative result means the name has no channel.
    const int32_t channel = FNames.ChannelOf(name);
    if (channel < 0) {
        fail(unassignedName(name), name);
        return 0;
    }
    bool ok = false;
    const double number = TextToFloat(value, ok);
    // A value that does not read as a number is stored as text on the same channel, and it counts
    // as stored as well.
    if (ok)
        sink.StoreNumber(channel, number);
    else
        sink.StoreText(channel, value);
    return 1;
}

int32_t TLineDecoder::decodeNameValues(std::string_view line, TValueSink& sink) {
    int32_t stored = 0;
    int32_t place = 0;
    std::array<char, 16> nameBuffer{};
    size_t i = 0;
    // Skips pair separators and returns the next run of other characters; it returns an empty view
    // only at the end of the line, which ends the loop.
    auto nextToken = [&]() -> std::string_view {
        while (i < line.size() && isPairSeparator(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !isPairSeparator(line[i]))
            ++i;
        return line.substr(start, i - start);
    };
    for (std::string_view token = nextToken(); !token.empty(); token = nextToken()) {
        // Each token counts as a place, even one that fails. A value that nextToken fetches after
        // "Temp:" does not count.
        ++place;
        // The first ':' or '=' splits name from value, so later ones stay in the value.
        const size_t mark = token.find_first_of(":=");
        if (mark == std::string_view::npos) {
            // A bare number is named after its place; a bare word is no value.
            bool ok = false;
            TextToFloat(token, ok);
            if (ok)
                stored += storeNamed(placeName(nameBuffer, place), token, sink);
            else
                fail(TReadFault::NeitherPairNorNumber, token);
            continue;
        }
        std::string_view name = token.substr(0, mark);
        std::string_view value = token.substr(mark + 1);
        if (value.empty())
            value = nextToken(); // "Temp: 22.5"
        if (value.empty()) {
            // A lone ":" has no name, so the whole token is reported.
            fail(TReadFault::NameWithoutValue, name.empty() ? token : name);
            continue;
        }
        // ":5" at place 2 is named "Wert2", as a bare number would be.
        if (name.empty())
            name = placeName(nameBuffer, place);
        stored += storeNamed(name, value, sink);
    }
    return stored;
}

namespace {

// Walks one JSON value, naming every number and text by its dotted path.
class TJsonWalk {
public:
    // The path of the first value that cannot be read is copied to `faultPath`, as the walk goes
    // on changing `path`.
    TJsonWalk(std::string& path, std::string& faultPath, TNameChannels& names, TValueSink& sink)
        : FPath(path), FFaultPath(faultPath), FNames(names), FSink(sink) {}

    int32_t Stored = 0;
    // The first value that could not be read, and why; its path is in the fault path.
    TReadFault Fault = TReadFault::None;

    // Depth starts at 0 for the root. For {"a":{"b":[5,6]}} the numbers are named "a.b.0" and
    // "a.b.1", since the array sits at depth 2.
    void Walk(simdjson::dom::element element, size_t depth) {
        using simdjson::dom::element_type;
        switch (element.type()) {
        case element_type::OBJECT: {
            // An object or array at kMaxDepth or deeper is a fault, and its contents are skipped.
            if (depth >= kMaxDepth) {
                failAt(TReadFault::JsonTooDeep);
                return;
            }
            for (const auto [key, value] : simdjson::dom::object(element)) {
                // The path is cut back to this mark after each member, so siblings do not inherit
                // each other's keys.
                const size_t mark = FPath.size();
                // A member whose path would grow too long is skipped with a NameTooLong fault.
                if (!append(key))
                    continue;
                Walk(value, depth + 1);
                FPath.resize(mark);
            }
            return;
        }
        case element_type::ARRAY: {
            if (depth >= kMaxDepth) {
                failAt(TReadFault::JsonTooDeep);
                return;
            }
            size_t index = 0;
            for (const simdjson::dom::element value : simdjson::dom::array(element)) {
                char digits[24];
                const auto [end, error] = std::to_chars(digits, digits + sizeof digits, index++);
                (void)error;
                const size_t mark = FPath.size();
                if (!append(std::string_view(digits, static_cast<size_t>(end - digits))))
                    continue;
                Walk(value, depth + 1);
                FPath.resize(mark);
            }
            return;
        }
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE: {
            double number = 0.0;
            // A zero error code means success, and 64-bit integers are read as doubles.
            if (!element.get_double().get(number))
                storeNumber(number);
            return;
        }
        case element_type::BOOL: {
            bool on = false;
            // true and false are stored as 1 and 0.
            if (!element.get_bool().get(on))
                storeNumber(on ? 1.0 : 0.0);
            return;
        }
        case element_type::STRING: {
            std::string_view text;
            if (element.get_string().get(text))
                return;
            bool ok = false;
            // A string that reads as a number is stored as a number; any other string is stored as
            // text. Both kinds count as stored.
            const double number = TextToFloat(text, ok);
            const int32_t channel = channel_();
            if (channel < 0)
                return;
            if (ok)
                FSink.StoreNumber(channel, number);
            else
                FSink.StoreText(channel, text);
            ++Stored;
            return;
        }
        case element_type::NULL_VALUE:
            // A null stores nothing and is not a fault.
            return;
        }
    }

private:
    static constexpr size_t kMaxDepth = TLineDecoder::kMaxJsonDepth;
    static constexpr size_t kMaxPath = 1024;

    bool append(std::string_view part) {
        // The separating dot counts towards kMaxPath.
        if (FPath.size() + 1 + part.size() > kMaxPath) {
            failAt(TReadFault::NameTooLong);
            return false;
        }
        if (!FPath.empty())
            FPath += '.';
        FPath += part;
        return true;
    }

    int32_t channel_() {
        // A top-level empty key leaves the path empty, so its value is skipped without a fault.
        if (FPath.empty())
            return -1;
        const int32_t channel = FNames.ChannelOf(FPath);
        if (channel < 0)
            failAt(unassignedName(FPath));
        return channel;
    }

    void failAt(TReadFault fault) {
        if (Fault != TReadFault::None)
            return;
        Fault = fault;
        // Copied because FPath keeps changing as the walk continues past the fault.
        FFaultPath.assign(FPath);
    }

    void storeNumber(double number) {
        const int32_t channel = channel_();
        if (channel < 0)
            return;
        FSink.StoreNumber(channel, number);
        ++Stored;
    }

    std::string& FPath;
    std::string& FFaultPath;
    TNameChannels& FNames;
    TValueSink& FSink;
};

} // namespace

int32_t TLineDecoder::decodeJson(std::string_view line, TValueSink& sink) {
    // No decoder, a failed allocation or a line over kMaxLine is reported as JsonNotParsed.
    if (!FJson || !FJson->Ready || line.size() > TLineFramer::kMaxLine) {
        fail(TReadFault::JsonNotParsed, {});
        return 0;
    }
    std::memcpy(FJson->Buffer.data(), line.data(), line.size());
    simdjson::dom::element root;
    // Passing false keeps simdjson from reallocating, so it parses straight from the padded buffer
    // with the memory allocated at construction.
    if (FJson->Parser.parse(FJson->Buffer.data(), line.size(), false).get(root)) {
        fail(TReadFault::JsonNotParsed, {});
        return 0;
    }
    // Arrays and plain values at the root are rejected, because names come from object keys.
    if (root.type() != simdjson::dom::element_type::OBJECT) {
        fail(TReadFault::JsonNotObject, {});
        return 0;
    }
    FJson->Path.clear();
    TJsonWalk walk(FJson->Path, FJson->FaultPath, FNames, sink);
    walk.Walk(root, 0);
    // Values stored before the fault still count; the fault's path becomes the culprit.
    if (walk.Fault != TReadFault::None)
        fail(walk.Fault, FJson->FaultPath);
    return walk.Stored;
}

const char* InputFormatCaption(TInputFormat format) {
    switch (format) {
    case TInputFormat::Commands:
        return SG_TEXT("Signalo", "Signalo-Befehle");
    case TInputFormat::NumberLines:
        return SG_TEXT("Signalo", "Zahlenzeilen");
    case TInputFormat::NameValues:
        return SG_TEXT("Signalo", "Name:Wert");
    case TInputFormat::JsonLines:
        return SG_TEXT("Signalo", "JSON-Zeilen");
    }
    // A value outside the listed cases gets an empty caption.
    return "";
}

const char* FieldSeparatorCaption(TFieldSeparator separator) {
    switch (separator) {
    case TFieldSeparator::Automatic:
        return SG_TEXT("Signalo", "automatisch");
    case TFieldSeparator::Comma:
        return SG_TEXT("Signalo", "Komma");
    case TFieldSeparator::Semicolon:
        return SG_TEXT("Signalo", "Semikolon");
    case TFieldSeparator::Tab:
        return SG_TEXT("Signalo", "Tabulator");
    case TFieldSeparator::Blank:
        return SG_TEXT("Signalo", "Leerzeichen");
    }
    return "";
}
