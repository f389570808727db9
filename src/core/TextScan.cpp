/*
 * Scans and copies text using 1-based positions, where 0 means not found and a range from..to
 * includes both ends. Each function clamps from to at least 1 and to at most the length, so
 * out-of-range bounds shrink the search instead of failing. The shorter overloads search from
 * position 1 or to the end. CutToChars counts UTF-8 characters rather than bytes.
 */
#include "core/TextScan.h"

#include <algorithm>

namespace {

int32_t length(std::string_view text) { return static_cast<int32_t>(text.size()); }

// pos is 1-based: position 1 is text[0].
char at(std::string_view text, int32_t pos) { return text[static_cast<size_t>(pos - 1)]; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool inSet(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

} // namespace

int32_t FindFirstOf(std::string_view text, std::string_view set, int32_t from, int32_t to) {
    // FindFirstOf("a,b", ",", 1, 9) clamps 9 to 3 and returns 2. With no match, or with from past
    // the end, it returns 0.
    const int32_t last = std::min(to, length(text));
    for (int32_t pos = std::max(from, 1); pos <= last; ++pos)
        if (inSet(set, at(text, pos)))
            return pos;
    return 0;
}

int32_t FindFirstOf(std::string_view text, std::string_view set, int32_t from) {
    return FindFirstOf(text, set, from, length(text));
}

int32_t FindFirstOf(std::string_view text, std::string_view set) { return FindFirstOf(text, set, 1); }

int32_t FindFirstNotOf(std::string_view text, std::string_view set, int32_t from, int32_t to) {
    const int32_t last = std::min(to, length(text));
    for (int32_t pos = std::max(from, 1); pos <= last; ++pos)
        if (!inSet(set, at(text, pos)))
            return pos;
    return 0;
}

int32_t FindFirstNotOf(std::string_view text, std::string_view set, int32_t from) {
    return FindFirstNotOf(text, set, from, length(text));
}

int32_t FindFirstNotOf(std::string_view text, std::string_view set) { return FindFirstNotOf(text, set, 1); }

int32_t FindText(std::string_view text, std::string_view sub, int32_t from, int32_t to) {
    // This is the last start at which sub still fits: for "abcabc" and sub "ca" it is 6 - 2 + 1 =
    // 5, and the search returns 3. An empty sub matches at max(from, 1) whenever that is at most
    // the length plus 1.
    const int32_t last = std::min(to, length(text)) - length(sub) + 1;
    for (int32_t pos = std::max(from, 1); pos <= last; ++pos)
        if (text.substr(static_cast<size_t>(pos - 1), sub.size()) == sub)
            return pos;
    return 0;
}

int32_t FindText(std::string_view text, std::string_view sub, int32_t from) {
    return FindText(text, sub, from, length(text));
}

int32_t SkipBlanks(std::string_view text, int32_t from) {
    const int32_t start = std::max(from, 1);
    // Only space and tab count as blanks. A from past the end comes back unchanged, and an
    // all-blank rest gives length + 1; "  x" from 1 gives 3.
    if (start > length(text))
        return from > length(text) ? from : length(text) + 1;
    for (int32_t pos = start; pos <= length(text); ++pos)
        if (!isBlank(at(text, pos)))
            return pos;
    return length(text) + 1;
}

int32_t LastNonBlank(std::string_view text, int32_t from) {
    for (int32_t pos = length(text); pos >= std::max(from, 1); --pos)
        if (!isBlank(at(text, pos)))
            return pos;
    // Searches back from the end down to from. With only blanks there, or an empty text, it
    // returns from - 1, so "ab  " from 1 gives 2 and "   " gives 0.
    return from - 1;
}

// Both ends are included and clamped: CopyRange("hello", 2, 4) is "ell", and (0, 9) gives the
// whole text. An empty range gives an empty string.
std::string CopyRange(std::string_view text, int32_t from, int32_t to) {
    const int32_t first = std::max(from, 1);
    const int32_t last = std::min(to, length(text));
    if (last < first)
        return {};
    return std::string(text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

std::string CopyFrom(std::string_view text, int32_t from) { return CopyRange(text, from, length(text)); }

bool MatchAt(std::string_view text, std::string_view word, int32_t pos) {
    // False when word would run past the end, so MatchAt("abc", "bc", 2) is true but
    // MatchAt("abc", "bcd", 2) is false.
    if (pos < 1 || pos - 1 + length(word) > length(text))
        return false;
    return text.substr(static_cast<size_t>(pos - 1), word.size()) == word;
}

std::string CutToChars(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80)
            continue; // continuation byte of the character already counted
        // The cut falls before the lead byte of character maxChars + 1, so the continuation bytes
        // of the last kept character stay. "aéb" cut to 2 keeps "aé" with both bytes of é.
        if (chars == maxChars)
            return std::string(text.substr(0, i));
        ++chars;
    }
    return std::string(text);
}
