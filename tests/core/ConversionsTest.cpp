/*
 * Tests number and text conversions. TextToFloat accepts either decimal separator, while
 * FloatToText and FormatDecimals write the separator set by SetDecimalSeparator.
 * ParseChannelNumber takes digits only, and TextToInt reads decimal or "$" hex into int32. The
 * text scanning helpers use one-based positions. SetUp sets ',' before every test, so a test that
 * changes it cannot affect the next one.
 */
#include "core/Conversions.h"
#include "core/TextScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

class ConversionsTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(','); }
};

struct FloatCase {
    const char* text;
    bool ok;
    double value;
};

TEST_F(ConversionsTest, TextToFloatReadsBothSeparatorsAndRejectsTheRest) {
    const FloatCase cases[] = {
        {"12,3", true, 12.3},   {"12.3", true, 12.3},     {"1e3", true, 1000.0},  {" -2 ", true, -2.0},
        {"\t7\t", true, 7.0},   {"+4", true, 4.0},        {"1E-2", true, 0.01},   {"5.", true, 5.0},
        {",5", true, 0.5},      {"-0", true, 0.0},        {"1,5e+2", true, 150.0}, {"abc", false, 0.0},
        {"", false, 0.0},       {"   ", false, 0.0},      {"1.234,5", false, 0.0}, {"1e", false, 0.0},
        {"1e+", false, 0.0},    {"inf", false, 0.0},      {"nan", false, 0.0},    {"0x10", false, 0.0},
        {"1 000", false, 0.0},  {"--1", false, 0.0},      {".", false, 0.0},      {"1e400", false, 0.0},
        {"12a", false, 0.0},    {"- 1", false, 0.0},
    };
    for (const auto& c : cases) {
        // ok starts as the opposite of the expected result, so each case proves the function
        // writes ok both ways.
        bool ok = !c.ok;
        const double value = TextToFloat(c.text, ok);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        // A rejected text must also give exactly 0.0.
        EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
    }
}

// Plain decimals take a shorter way than from_chars; every one must give the same bits.
TEST_F(ConversionsTest, TextToFloatGivesFromCharsBitsForGeneratedDecimals) {
    // A fixed seed makes the 200000 generated texts the same on every run.
    std::mt19937_64 random(20261217);
    const char* signs[] = {"", "-", "+"};
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        const int integerDigits = static_cast<int>(random() % 21);
        const int fractionDigits = static_cast<int>(random() % 26);
        std::string digits;
        for (int k = 0; k < integerDigits + fractionDigits; ++k)
            digits += static_cast<char>('0' + (k == 0 && random() % 4 != 0 ? 1 + random() % 9 : random() % 10));
        std::string pointText = digits.substr(0, static_cast<size_t>(integerDigits));
        if (fractionDigits > 0)
            pointText += "." + digits.substr(static_cast<size_t>(integerDigits));
        // Texts with no integer digits, such as ".123" from zero integer digits and three fraction
        // digits, are skipped.
        if (pointText.empty() || pointText.front() == '.')
            continue;
        double expected = 0.0;
        const auto [end, error] = std::from_chars(pointText.data(), pointText.data() + pointText.size(), expected);
        ASSERT_EQ(error, std::errc()) << pointText;
        ASSERT_EQ(end, pointText.data() + pointText.size()) << pointText;
        const std::string sign = signs[random() % 3];
        // The unsigned text is parsed and then negated, so "-0" expects negative zero.
        if (sign == "-")
            expected = -expected;
        std::string commaText = pointText;
        std::replace(commaText.begin(), commaText.end(), '.', ',');
        for (const std::string& text : {sign + pointText, sign + commaText}) {
            bool ok = false;
            const double value = TextToFloat(text, ok);
            ASSERT_TRUE(ok) << text;
            // Comparing bits makes the test fail on the smallest rounding difference and on a
            // wrong sign of zero.
            ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
            ++checked;
        }
    }
    // Only texts with no integer digits are skipped, about 1 in 21, so roughly 380000 texts are
    // checked; the bound catches a generator that skips far more.
    EXPECT_GT(checked, 300000);
}

TEST_F(ConversionsTest, TextToFloatIgnoresTheShownSeparator) {
    SetDecimalSeparator('.');
    bool ok = false;
    EXPECT_DOUBLE_EQ(TextToFloat("12,3", ok), 12.3);
    EXPECT_TRUE(ok);
}

struct ChannelCase {
    const char* text;
    bool ok;
    int32_t value;
};

TEST_F(ConversionsTest, ParseChannelNumberTakesDigitsOnly) {
    // 2147483647 is the int32 maximum; one more is rejected, as are signs and blanks.
    const ChannelCase cases[] = {
        {"007", true, 7},   {"0", true, 0},       {"999", true, 999},         {"2147483647", true, 2147483647},
        {"", false, 0},     {" 5", false, 0},     {"-1", false, 0},           {"5a", false, 0},
        {"+5", false, 0},   {"2147483648", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(ParseChannelNumber(c.text, ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
}

struct TextCase {
    double value;
    const char* text;
};

TEST_F(ConversionsTest, FloatToTextUsesShortestFormAndTheSeparator) {
    const TextCase cases[] = {
        {12.3, "12,3"},   {2.0, "2"},           {-0.5, "-0,5"},      {1.5e20, "1,5E20"},
        {1e-7, "1E-7"},   {0.1 + 0.2, "0,3"},   {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},   {0.0001, "0,0001"},    {-0.0, "0"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(FloatToText(c.value, ok), c.text);
        EXPECT_TRUE(ok);
    }
    // For NaN and the infinities only the text is checked; ok is not.
    bool ok = false;
    EXPECT_EQ(FloatToText(std::numeric_limits<double>::quiet_NaN(), ok), "NaN");
    EXPECT_EQ(FloatToText(std::numeric_limits<double>::infinity(), ok), "Inf");
    EXPECT_EQ(FloatToText(-std::numeric_limits<double>::infinity(), ok), "-Inf");
}

TEST_F(ConversionsTest, FloatToTextRoundTripsThroughTextToFloat) {
    for (double v : {12.3, -1e-7, 3.141592653589793, 1e300, 42.0}) {
        bool ok = false;
        const std::string text = FloatToText(v, ok);
        const double back = TextToFloat(text, ok);
        EXPECT_TRUE(ok) << text;
        // The round trip may differ by a relative 1e-14 and need not be exact.
        EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << text;
    }
}

struct IntCase {
    const char* text;
    bool ok;
    int32_t value;
};

TEST_F(ConversionsTest, TextToIntTakesDecimalAndDollarHex) {
    const IntCase cases[] = {
        {"42", true, 42},        {"-42", true, -42},           {"+7", true, 7},
        {"$FF", true, 255},      {"$00FF8000", true, 0xFF8000}, {"$ffffffff", true, -1},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"2147483648", false, 0}, {"", false, 0},  {"$", false, 0},  {"$123456789", false, 0},
        {"1.0", false, 0},        {" 1", false, 0}, {"-", false, 0}, {"$G1", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(TextToInt(c.text, ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
}

TEST_F(ConversionsTest, TextToBoolLooksAtTheStartOnly) {
    bool ok = false;
    EXPECT_TRUE(TextToBool("trueish", ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(TextToBool("false", ok));
    EXPECT_TRUE(ok);
    // The match is case-sensitive: "True" fails and sets ok to false.
    EXPECT_FALSE(TextToBool("True", ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(TextToBool("", ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
}

TEST_F(ConversionsTest, ColorToTextGivesEightUpperCaseDigits) {
    EXPECT_EQ(ColorToText(0x00FFFFFF), "$00FFFFFF");
    EXPECT_EQ(ColorToText(0xFF8000), "$00FF8000");
    EXPECT_EQ(ColorToText(0), "$00000000");
}

struct DecimalsCase {
    const char* text;
    int32_t decimals;
    bool fixed;
    const char* result;
};

TEST_F(ConversionsTest, FormatDecimalsCutsAndPads) {
    const DecimalsCase cases[] = {
        {"12,345", 2, false, "12,34"}, {"12,5", 2, true, "12,50"}, {"12", 2, true, "12,00"},
        {"12,5", 0, false, "12"},      {"12,5", 0, true, "12"},    {"12", 0, true, "12"},
        {"12,5", 3, false, "12,5"},    {"2,999", 2, false, "2,99"}, {"12", 2, false, "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimals(c.text, c.decimals, c.fixed), c.result)
            << c.text << " " << c.decimals << " " << c.fixed;
}

TEST_F(ConversionsTest, FormatDecimalsKeepsTheExponentAndShowsNoNegativeZero) {
    const DecimalsCase cases[] = {
        // The decimals apply to the mantissa; the exponent keeps the magnitude.
        {"1,234E-7", 2, false, "1,23E-7"},
        {"1,5E20", 2, false, "1,5E20"},
        {"1,5E20", 2, true, "1,50E20"},
        {"1E-7", 2, true, "1,00E-7"},
        {"-1,2345E15", 0, false, "-1E15"},
        // Zero carries no sign, also when cutting leaves only zeros.
        {"-0", 2, false, "0"},
        {"-0", 2, true, "0,00"},
        {"-0,001", 2, false, "0,00"},
        {"-0,5", 2, false, "-0,5"},
        // What is not a number stays as it is.
        {"NaN", 2, true, "NaN"},
        {"-Inf", 2, true, "-Inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimals(c.text, c.decimals, c.fixed), c.result)
            << c.text << " " << c.decimals << " " << c.fixed;
}

TEST_F(ConversionsTest, FormatDecimalsShowsAtMostWhatADoubleHolds) {
    // 2147483647 fixed decimals once made a text of two thousand million zeros.
    const std::string padded = FormatDecimals("1", std::numeric_limits<int32_t>::max(), true);
    // Fixed padding stops at kMaxDecimals, and negative decimals act as zero.
    EXPECT_EQ(padded, "1," + std::string(static_cast<size_t>(kMaxDecimals), '0'));
    EXPECT_EQ(FormatDecimals("1,5", -3, true), "1");
}

TEST_F(ConversionsTest, TextScanningUsesOneBasedRanges) {
    // Positions count from 1 and 0 means not found; the third argument is the start and the fourth
    // the last position searched, so ";" within positions 4 to 5 ("cd") gives 0.
    EXPECT_EQ(FindFirstOf("ab;cd;", ";"), 3);
    EXPECT_EQ(FindFirstOf("ab;cd;", ";", 4), 6);
    EXPECT_EQ(FindFirstOf("ab;cd;", ";", 4, 5), 0);
    EXPECT_EQ(FindFirstNotOf("  x", " "), 3);
    EXPECT_EQ(FindFirstNotOf("   ", " "), 0);
    EXPECT_EQ(FindText("abcabc", "ca", 1), 3);
    EXPECT_EQ(FindText("abcabc", "abc", 2), 4);
    EXPECT_EQ(FindText("abcabc", "abc", 2, 5), 0);
    EXPECT_EQ(SkipBlanks(" \t x", 1), 4);
    // SkipBlanks returns one past the end when only blanks follow; "x  " from 2 gives 4.
    EXPECT_EQ(SkipBlanks("x  ", 2), 4);
    EXPECT_EQ(SkipBlanks("x", 5), 5);
    EXPECT_EQ(LastNonBlank("ab \t", 1), 2);
    EXPECT_EQ(LastNonBlank("   ", 2), 1);
    EXPECT_EQ(CopyRange("abcdef", 2, 4), "bcd");
    // An end before the start gives an empty copy.
    EXPECT_EQ(CopyRange("abcdef", 4, 2), "");
    EXPECT_EQ(CopyFrom("abcdef", 5), "ef");
    EXPECT_TRUE(MatchAt("min(", "min", 1));
    EXPECT_FALSE(MatchAt("mi", "min", 1));
    // From position 3 of "xmin" only "in" is left, so "min" cannot match.
    EXPECT_FALSE(MatchAt("xmin", "min", 3));
}

} // namespace
