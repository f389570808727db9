#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Colour as 0x00BBGGRR (red in the lowest byte), or a toolkit colour constant.
using TColor = uint32_t;

// The separator numbers are shown with. The program sets it at start from the system
// locale; reading accepts "." and "," whatever it is.
void SetDecimalSeparator(char separator);
char DecimalSeparator();

// Digits only, not empty, fits 32 bits; otherwise 0 and ok false.
int32_t ParseChannelNumber(std::string_view text, bool& ok);

// A decimal number with "." or "," as separator, blanks around allowed, optional sign and
// exponent; nothing else. Independent of the process locale; never allocates.
double TextToFloat(std::string_view text, bool& ok);

// Shortest general form with at most 15 significant digits, shown with the decimal separator.
// Zero is "0" whatever its sign.
std::string FloatToText(double value, bool& ok);

// Decimal with optional sign, or hexadecimal after a leading "$" (up to 8 digits, taken as
// the 32-bit pattern); otherwise 0 and ok false.
int32_t TextToInt(std::string_view text, bool& ok);

// "true" or "false" at the start of the text (case-sensitive).
bool TextToBool(std::string_view text, bool& ok);
std::string BoolToText(bool value);

// "$" and exactly eight upper-case hexadecimal digits.
std::string ColorToText(TColor color);

// The most decimals a number is shown with: a double holds 15 significant decimal digits, so
// more decimals only show digits that were never there. Fewer than 0 count as 0.
inline constexpr int32_t kMaxDecimals = 15;

// Cuts (never rounds) or, when fixed, pads the decimals of a number text. In exponent form
// ("1,234E-7") the decimals apply to the mantissa and the exponent stays; a text that is not a
// number ("NaN", "Inf") stays as it is; a result that shows only zeros carries no minus sign.
std::string FormatDecimals(std::string_view text, int32_t decimals, bool fixed);
