#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text scanning with 1-based positions; a range runs from one position to another, both
// included. A position of 0 means "not found".

int32_t FindFirstOf(std::string_view text, std::string_view set, int32_t from, int32_t to);
int32_t FindFirstOf(std::string_view text, std::string_view set, int32_t from);
int32_t FindFirstOf(std::string_view text, std::string_view set);

int32_t FindFirstNotOf(std::string_view text, std::string_view set, int32_t from, int32_t to);
int32_t FindFirstNotOf(std::string_view text, std::string_view set, int32_t from);
int32_t FindFirstNotOf(std::string_view text, std::string_view set);

// First position at which sub stands entirely inside the range.
int32_t FindText(std::string_view text, std::string_view sub, int32_t from, int32_t to);
int32_t FindText(std::string_view text, std::string_view sub, int32_t from);

// First position from `from` that is neither blank nor tab; the position after the end when
// there is none (or `from` itself when it already lies past the end).
int32_t SkipBlanks(std::string_view text, int32_t from);

// Last position at or after `from` that is neither blank nor tab; from - 1 when there is none.
int32_t LastNonBlank(std::string_view text, int32_t from);

std::string CopyRange(std::string_view text, int32_t from, int32_t to);
std::string CopyFrom(std::string_view text, int32_t from);

// Whether word stands at pos, entirely inside text.
bool MatchAt(std::string_view text, std::string_view word, int32_t pos);

// The text cut to at most maxChars characters, never splitting a UTF-8 sequence.
std::string CutToChars(std::string_view text, size_t maxChars);
