/*
 * Turns single settings of a TConfigurable into value text for the settings file and parses that
 * text back. Each entry type pairs WriteValue with ReadValue. ReadValue reports NotRead when the
 * text does not parse or the setter refuses; otherwise it reports whether the value was applied,
 * shortened or bounded. Strings are written in double quotes without escapes, fonts as name, size,
 * color and style items, and points as "x=… y=…".
 */
#include "project/FileEntries.h"

#include "core/Conversions.h"
#include "core/TextScan.h"
#include "core/UiText.h"

namespace {

TReadResult applied(bool set) {
    return set ? TReadResult::Applied : TReadResult::NotRead;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isControlOrBlank(char c) {
    // The unsigned cast keeps bytes from 128 up, such as parts of UTF-8 characters, from counting
    // as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

// The file's integer rule: one or more digits and nothing else, fitting 32 bits.
bool readCount(std::string_view text, int32_t& value) {
    bool ok = false;
    const int32_t parsed = ParseChannelNumber(text, ok);
    // On failure value is left as it was, so the caller's default stays.
    if (ok)
        value = parsed;
    return ok;
}

// The format has no escapes: a double quote would end the value early and a line break would
// split the line, so quotes are dropped and line breaks become blanks.
std::string lineSafe(std::string_view text) {
    // For the text a"b followed by a line break and c, the result is "ab c".
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '"')
            continue;
        result += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return result;
}

// The text from `from` up to the next blank; with no blank, the rest of the text when
// untilEnd, else nothing.
std::string_view itemAt(std::string_view text, std::size_t from, bool untilEnd) {
    // With from at 5 in "size=12 color=255", the item is "12".
    const std::size_t blank = text.find(' ', from);
    if (blank == std::string_view::npos)
        return untilEnd ? text.substr(from) : std::string_view{};
    return text.substr(from, blank - from);
}

TFontData readFont(std::string_view text) {
    TFontData font;
    constexpr std::string_view kName = "name=\"";
    // Only the first name=" in the text counts; a name with no closing quote, or an empty one,
    // leaves the default name.
    if (const std::size_t pos = text.find(kName); pos != std::string_view::npos) {
        const std::size_t start = pos + kName.size();
        const std::size_t close = text.find('"', start);
        if (close != std::string_view::npos && close > start)
            font.Name = CutToChars(text.substr(start, close - start), kMaxTextLength);
    }
    constexpr std::string_view kSize = "size=";
    if (const std::size_t pos = text.find(kSize); pos != std::string_view::npos) {
        // With no blank after it the item is empty and the size stays at its default.
        readCount(itemAt(text, pos + kSize.size(), false), font.Size);
    }
    constexpr std::string_view kColor = "color=";
    if (const std::size_t pos = text.find(kColor); pos != std::string_view::npos) {
        bool ok = false;
        // Color reads to the end of the text when no blank follows, since WriteValue puts color
        // last when there is no style.
        const int32_t color = TextToInt(itemAt(text, pos + kColor.size(), true), ok);
        if (ok)
            font.Color = static_cast<TColor>(color);
    }
    constexpr std::string_view kStyle = "style=";
    if (const std::size_t pos = text.find(kStyle); pos != std::string_view::npos) {
        // The words are searched for anywhere in the item, so their order and separators do not
        // matter.
        const std::string_view words = itemAt(text, pos + kStyle.size(), true);
        // The file has always called underline "strikeout" and strike-out "underline".
        if (words.find("bold") != std::string_view::npos)
            font.Style |= fsBold;
        if (words.find("italic") != std::string_view::npos)
            font.Style |= fsItalic;
        if (words.find("strikeout") != std::string_view::npos)
            font.Style |= fsUnderline;
        if (words.find("underline") != std::string_view::npos)
            font.Style |= fsStrikeOut;
    }
    return font;
}

} // namespace

TFLEintrag::TFLEintrag(std::string name) : FName(std::move(name)) {
    // Names longer than kFileKeyLength are cut to that length.
    if (FName.size() > kFileKeyLength)
        FName.resize(kFileKeyLength);
}

std::string TFLEString::WriteValue(const TConfigurable& object) const {
    std::string text = lineSafe(Get(object));
    // Because lineSafe turned line breaks into blanks, a trailing line break goes too: "abc"
    // followed by CR LF becomes "abc" again.
    while (!text.empty() && isControlOrBlank(text.back()))
        text.pop_back();
    return '"' + text + '"';
}

TReadResult TFLEString::ReadValue(TConfigurable& object, std::string_view valueText) const {
    // The value must start and end with a double quote; anything else leaves the setting
    // untouched.
    if (valueText.empty() || valueText.front() != '"' || valueText.back() != '"')
        return TReadResult::NotRead;
    // A lone double quote is both the opening and the closing one: an empty text.
    if (valueText.size() == 1)
        return applied(Set(object, std::string()));
    const std::string_view text = valueText.substr(1, valueText.size() - 2);
    std::string kept = CutToChars(text, FMaxLength);
    // Sizes are compared in bytes: when fewer bytes are kept than were read, CutToChars has cut
    // the text, and this is reported as Shortened once the shorter text is set.
    const bool shortened = kept.size() < text.size();
    if (!Set(object, kept))
        return TReadResult::NotRead;
    return shortened ? TReadResult::Shortened : TReadResult::Applied;
}

std::string TFLEInteger::WriteValue(const TConfigurable& object) const {
    return std::to_string(Get(object));
}

TReadResult TFLEInteger::ReadValue(TConfigurable& object, std::string_view valueText) const {
    int32_t value = 0;
    if (!readCount(valueText, value))
        return TReadResult::NotRead;
    return SetRead(object, value);
}

std::string TFLEReal::WriteValue(const TConfigurable& object) const {
    bool ok = false;
    return FloatToText(Get(object), ok);
}

TReadResult TFLEReal::ReadValue(TConfigurable& object, std::string_view valueText) const {
    bool ok = false;
    const double value = TextToFloat(valueText, ok);
    if (!ok)
        return TReadResult::NotRead;
    return SetRead(object, value);
}

std::string TFLEBool::WriteValue(const TConfigurable& object) const {
    return BoolToText(Get(object));
}

TReadResult TFLEBool::ReadValue(TConfigurable& object, std::string_view valueText) const {
    bool ok = false;
    const bool value = TextToBool(valueText, ok);
    if (!ok)
        return TReadResult::NotRead;
    return applied(Set(object, value));
}

std::string TFLEColor::WriteValue(const TConfigurable& object) const {
    return ColorToText(Get(object));
}

TReadResult TFLEColor::ReadValue(TConfigurable& object, std::string_view valueText) const {
    bool ok = false;
    const int32_t value = TextToInt(valueText, ok);
    if (!ok)
        return TReadResult::NotRead;
    return applied(Set(object, static_cast<TColor>(value)));
}

std::string TFLEFont::WriteValue(const TConfigurable& object) const {
    const TFontData font = Get(object);
    std::string text = "name=\"" + lineSafe(font.Name) + "\" size=" + std::to_string(font.Size) +
                       " color=" + ColorToText(font.Color);
    // These are the same swapped words that readFont looks for, so a saved style reads back as it
    // was.
    const std::pair<uint8_t, const char*> words[] = {
        {fsBold, "bold"}, {fsItalic, "italic"}, {fsUnderline, "strikeout"}, {fsStrikeOut, "underline"}};
    bool first = true;
    for (const auto& [bit, word] : words) {
        // Several styles are joined by commas after one style= item; with none, the item is left
        // out.
        if (!(font.Style & bit))
            continue;
        text += first ? " style=" : ",";
        text += word;
        first = false;
    }
    return text;
}

TReadResult TFLEFont::ReadValue(TConfigurable& object, std::string_view valueText) const {
    return applied(Set(object, readFont(valueText)));
}

TFLEIntXY::TFLEIntXY(std::string name, std::unique_ptr<TAccessor<int32_t>> x,
                     std::unique_ptr<TAccessor<int32_t>> y)
    : TFLEintrag(std::move(name)), FX(std::move(x)), FY(std::move(y)) {}

std::string TFLEIntXY::WriteValue(const TConfigurable& object) const {
    int32_t x = 0;
    int32_t y = 0;
    if (FX)
        FX->Get(object, x);
    if (FY)
        FY->Get(object, y);
    return "x=" + std::to_string(x) + " y=" + std::to_string(y);
}

// Read by position (0-based here): "x" at 0, anything at 1, X's digits from 2 up to a
// non-digit at p, anything at p, "y" at p + 1, anything at p + 2, Y's digits from p + 3.
TReadResult TFLEIntXY::ReadValue(TConfigurable& object, std::string_view valueText) const {
    const std::string_view t = valueText;
    // Example: "x=12 y=7" gives p = 4 at the blank, "y" at 5, and Y's digits from 7.
    if (t.size() < 3 || t[0] != 'x')
        return TReadResult::NotRead;
    std::size_t p = 2;
    while (p < t.size() && isDigit(t[p]))
        ++p;
    // p == 2 means X has no digits; p at the end means nothing follows them.
    if (p == 2 || p >= t.size())
        return TReadResult::NotRead;
    if (p + 1 >= t.size() || t[p + 1] != 'y')
        return TReadResult::NotRead;
    const std::size_t yStart = p + 3;
    std::size_t yEnd = yStart;
    while (yEnd < t.size() && isDigit(t[yEnd]))
        ++yEnd;
    if (yEnd == yStart)
        return TReadResult::NotRead;
    int32_t x = 0;
    int32_t y = 0;
    if (!readCount(t.substr(2, p - 2), x) || !readCount(t.substr(yStart, yEnd - yStart), y))
        return TReadResult::NotRead;
    if (!FX || !FY)
        return TReadResult::NotRead;
    // Both setters run before either result is checked, so one coordinate can be changed even when
    // the other is refused.
    const bool setX = FX->Set(object, x);
    const bool setY = FY->Set(object, y);
    if (!setX || !setY)
        return TReadResult::NotRead;
    const auto holds = [](const TAccessor<int32_t>& accessor, int32_t value) {
        const auto bounds = accessor.Bounds();
        return !bounds || bounds->Holds(value);
    };
    // A missing bounds counts as holding; a value outside its bounds that the setter still took
    // gives Bounded.
    return holds(*FX, x) && holds(*FY, y) ? TReadResult::Applied : TReadResult::Bounded;
}

std::string TFLEIntXY::AllowedRange() const {
    // Only X's bounds are shown; the Y bounds are not consulted.
    const auto bounds = FX ? FX->Bounds() : std::nullopt;
    return bounds ? RangeText(bounds->Low, bounds->High) : std::string();
}

void TFLEIntXY::ValueCopy(const TConfigurable& source, TConfigurable& dest) const {
    if (!FX || !FY)
        return;
    int32_t x = 0;
    int32_t y = 0;
    // dest is changed only when both values could be read from source.
    if (!FX->Get(source, x) || !FY->Get(source, y))
        return;
    FX->Set(dest, x);
    FY->Set(dest, y);
}

std::string RangeText(double low, double high) {
    bool ok = false;
    return UiText(SG_TEXT("Signalo", "%1 bis %2"), {FloatToText(low, ok), FloatToText(high, ok)});
}
