#include "core/Conversions.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::atomic<char> decimalSeparator{','};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// from_chars reads exactly our syntax (digits with one point, optional exponent) except that it
// also takes a leading "-" after our sign, and "inf" and "nan": the number proper must start
// with a digit or the point.
bool startsLikeNumber(std::string_view s) { return !s.empty() && (isDigit(s[0]) || s[0] == '.'); }

} // namespace

void SetDecimalSeparator(char separator) { decimalSeparator.store(separator, std::memory_order_relaxed); }

char DecimalSeparator() { return decimalSeparator.load(std::memory_order_relaxed); }

int32_t ParseChannelNumber(std::string_view text, bool& ok) {
    ok = false;
    if (text.empty())
        return 0;
    int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return 0;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return 0;
    }
    ok = true;
    return static_cast<int32_t>(value);
}

namespace {

// Plain decimals ("12,3", "-370.5", "42") in one pass: when the digits without the separator
// fit 2^53 and at most 22 follow the separator, the digits and the power of ten are both exact
// doubles, so the one division rounds exactly as from_chars does. Anything else (exponents,
// more digits, a lone separator) is left to from_chars; false then.
bool readPlainDecimal(std::string_view number, double& value) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr size_t kMaxDigits = 19; // 19 decimal digits always fit 64 bits
    constexpr uint64_t kExactLimit = uint64_t{1} << 53;
    const char* at = number.data();
    const char* const end = at + number.size();
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    uint64_t digits = 0;
    const char* const integerStart = at;
    while (at != end && isDigit(*at))
        digits = digits * 10 + static_cast<uint64_t>(*at++ - '0');
    size_t count = static_cast<size_t>(at - integerStart);
    size_t decimals = 0;
    if (at != end) {
        if (count == 0 || (*at != '.' && *at != ','))
            return false;
        const char* const fractionStart = ++at;
        while (at != end && isDigit(*at) && count + decimals < kMaxDigits) {
            digits = digits * 10 + static_cast<uint64_t>(*at++ - '0');
            ++decimals;
        }
        if (at != end || decimals == 0 || at == fractionStart)
            return false;
    }
    count += decimals;
    if (count == 0 || count > kMaxDigits || digits > kExactLimit ||
        decimals >= sizeof kPowersOfTen / sizeof kPowersOfTen[0])
        return false;
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

double TextToFloat(std::string_view text, bool& ok) {
    ok = false;
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    std::string_view number = text.substr(first, last - first);
    double plain = 0.0;
    if (readPlainDecimal(number, plain)) {
        ok = true;
        return plain;
    }
    // A comma is a decimal point too: parse a copy with points then. Longer texts than a
    // command payload (255 characters) are never numbers we accept.
    constexpr size_t kMax = 512;
    char buffer[kMax];
    if (number.find(',') != std::string_view::npos) {
        if (number.size() > kMax)
            return 0.0;
        for (size_t i = 0; i < number.size(); ++i)
            buffer[i] = number[i] == ',' ? '.' : number[i];
        number = std::string_view(buffer, number.size());
    }
    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    if (!startsLikeNumber(number))
        return 0.0;
    double value = 0.0;
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end)
        return 0.0;
    ok = true;
    return negative ? -value : value;
}

std::string FloatToText(double value, bool& ok) {
    ok = true;
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Inf" : "-Inf";
    if (value == 0.0)
        value = 0.0; // -0 reads as a negative number that is not there
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%.15G", value);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
        ok = false;
        return {};
    }
    std::string_view raw(buffer, static_cast<size_t>(n));
    std::string result;
    const size_t e = raw.find('E');
    std::string_view mantissa = raw.substr(0, e);
    for (char c : mantissa)
        result += (c == '.' || c == ',') ? DecimalSeparator() : c;
    if (e == std::string_view::npos)
        return result;
    // The exponent without "+" and without leading zeros: 1,5E20 and 1E-7.
    result += 'E';
    std::string_view exponent = raw.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-')
            result += '-';
        exponent.remove_prefix(1);
    }
    while (exponent.size() > 1 && exponent[0] == '0')
        exponent.remove_prefix(1);
    result += exponent;
    return result;
}

int32_t TextToInt(std::string_view text, bool& ok) {
    ok = false;
    if (text.empty())
        return 0;
    if (text[0] == '$') {
        std::string_view digits = text.substr(1);
        if (digits.empty() || digits.size() > 8)
            return 0;
        uint32_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (error != std::errc() || end != digits.data() + digits.size())
            return 0;
        ok = true;
        return static_cast<int32_t>(value);
    }
    bool negative = false;
    size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return 0;
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return 0;
    ok = true;
    return static_cast<int32_t>(value);
}

bool TextToBool(std::string_view text, bool& ok) {
    ok = true;
    if (text.starts_with("true"))
        return true;
    if (text.starts_with("false"))
        return false;
    ok = false;
    return false;
}

std::string BoolToText(bool value) { return value ? "true" : "false"; }

std::string ColorToText(TColor color) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<unsigned>(color));
    return buffer;
}

std::string FormatDecimals(std::string_view text, int32_t decimals, bool fixed) {
    // Only numbers have decimals: "NaN" and "Inf" are shown as they are.
    if (text.find_first_of("0123456789") == std::string_view::npos)
        return std::string(text);
    decimals = std::clamp(decimals, int32_t{0}, kMaxDecimals);
    // In exponent form the decimals belong to the mantissa; the exponent keeps the magnitude.
    const size_t exponentAt = text.find_first_of("Ee");
    const std::string_view exponent =
        exponentAt == std::string_view::npos ? std::string_view{} : text.substr(exponentAt);
    std::string result(text.substr(0, exponentAt));
    const size_t point = result.find_first_of(",.");
    if (point == std::string::npos) {
        if (fixed && decimals > 0) {
            result += DecimalSeparator();
            result.append(static_cast<size_t>(decimals), '0');
        }
    } else {
        const int64_t have = static_cast<int64_t>(result.size() - point - 1);
        if (have > decimals)
            result.resize(point + (decimals > 0 ? 1 + static_cast<size_t>(decimals) : 0));
        else if (fixed)
            result.append(static_cast<size_t>(decimals - have), '0');
    }
    // Cutting -0,001 to "-0,00" would show a negative zero.
    if (result.starts_with('-') && result.find_first_of("123456789") == std::string::npos)
        result.erase(0, 1);
    result += exponent;
    return result;
}
