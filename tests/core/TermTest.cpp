/*
 * Tests TTerm, which keeps an 80-column page of received characters and a list of sent commands.
 * AddChar and AddChars decode UTF-8 as the bytes come in: an incomplete character is held back and
 * invalid bytes show as replacement characters. Refresh copies the page into a string only when
 * something arrived since its last call. The page wraps at 80 columns and starts again from the
 * top after 100 lines, and Clear empties page, list and command numbering.
 */
#include "core/Term.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds count letters cycling through a to z and requires Refresh to report a change.
std::string feed(TTerm& term, size_t count) {
    for (size_t i = 0; i < count; ++i)
        term.AddChar(static_cast<char>('a' + i % 26));
    std::string text;
    EXPECT_TRUE(term.Refresh(text));
    return text;
}

TEST(TermTest, PageWrapsAtEightyColumns) {
    TTerm term;
    const std::string text = feed(term, 81);
    // The page holds 80 characters, the line break and the 81st character.
    ASSERT_EQ(text.size(), 80u + 1u + 1u);
    EXPECT_EQ(text[80], '\n');
    EXPECT_EQ(text.substr(0, 3), "abc");
    // The 81st character has index 80: 'a' + 80 % 26 = 'c'.
    EXPECT_EQ(text.back(), static_cast<char>('a' + 80 % 26));
}

TEST(TermTest, PageStartsAgainAtTheTopAfterHundredLines) {
    TTerm term;
    // 100 lines of 80 columns hold 8000 characters, so the 8001st starts a new page on its own.
    const std::string text = feed(term, 8001);
    EXPECT_EQ(text, std::string(1, static_cast<char>('a' + 8000 % 26)));
    term.AddChar('Z');
    std::string next;
    ASSERT_TRUE(term.Refresh(next));
    // The page keeps that first character and adds Z after it.
    EXPECT_EQ(next.substr(1), "Z");
}

TEST(TermTest, RefreshOnlyWhenSomethingArrived) {
    TTerm term;
    std::string text = "unchanged";
    // With nothing received, Refresh returns false and leaves the string alone.
    EXPECT_FALSE(term.Refresh(text));
    EXPECT_EQ(text, "unchanged");
    term.AddChars("xx#5F1;yy");
    ASSERT_TRUE(term.Refresh(text));
    // Command frames arriving as characters show unchanged on the page.
    EXPECT_EQ(text, "xx#5F1;yy");
    EXPECT_FALSE(term.Refresh(text));
}

TEST(TermTest, CommandListKeepsTheNewest51Rows) {
    TTerm term;
    for (int i = 1; i <= 60; ++i)
        term.AddCommand("'#" + std::to_string(i) + "F1;'", i % 2 == 0);
    const std::vector<TCommandRow> rows = term.CommandRows();
    ASSERT_EQ(rows.size(), 51u);
    // Of 60 commands the newest 51 are 10 to 60, and each row reads "number | command".
    EXPECT_EQ(rows.front(), (TCommandRow{"10 | '#10F1;'", "x"}));
    EXPECT_EQ(rows.back(), (TCommandRow{"60 | '#60F1;'", "x"}));
    EXPECT_EQ(rows[1].Mark, "");
    // The count keeps all 60 though the list holds only 51.
    EXPECT_EQ(term.CommandCount(), 60);
}

TEST(TermTest, EmptyCommandIsIgnored) {
    TTerm term;
    const uint64_t version = term.CommandVersion();
    term.AddCommand("", true);
    EXPECT_TRUE(term.CommandRows().empty());
    EXPECT_EQ(term.CommandCount(), 0);
    // An empty command does not bump the version either.
    EXPECT_EQ(term.CommandVersion(), version);
}

TEST(TermTest, ClearEmptiesPageAndListAndRestartsNumbering) {
    TTerm term;
    term.AddChars("abc");
    term.AddCommand("'#1F1;'", false);
    term.Clear();
    std::string text;
    EXPECT_FALSE(term.Refresh(text));
    EXPECT_TRUE(term.CommandRows().empty());
    term.AddCommand("'#2F1;'", false);
    // Numbering restarts at 1 after Clear.
    EXPECT_EQ(term.CommandRows().front().Command, "1 | '#2F1;'");
    term.AddChar('q');
    ASSERT_TRUE(term.Refresh(text));
    EXPECT_EQ(text, "q");
}

// U+FFFD as the page hands it out.
const std::string kBad = "\xEF\xBF\xBD";

// Each case's reads are fed in separate AddChars calls, so a character can be split across reads.
struct Utf8Case {
    const char* name;
    std::vector<std::string> reads; // the bytes as the port hands them over, read by read
    std::string page;
};

TEST(TermTest, ThePageReadsUtf8AndShowsBrokenBytesAsReplacementCharacters) {
    const Utf8Case cases[] = {
        {"two-byte characters", {"K\xC3\xBChlen 20\xC2\xB0\x43"}, "Kühlen 20°C"},
        {"three and four bytes", {"\xE2\x82\xAC \xF0\x9F\x94\xA5"}, "€ 🔥"},
        {"a character split across two reads", {"K\xC3", "\xBChlen"}, "Kühlen"},
        {"a four-byte character in single bytes", {"\xF0", "\x9F", "\x94", "\xA5"}, "🔥"},
        {"a byte that starts nothing", {"a\xFFz\x80q"}, "a" + kBad + "z" + kBad + "q"},
        {"Latin-1 as sent by an old device", {"K\xFChlen"}, "K" + kBad + "hlen"},
        {"a sequence cut short: one per byte taken", {"\xE2\x82Z"}, kBad + kBad + "Z"},
        {"a sequence cut short by the datagram's end mark", {"\xC3", "\\"}, kBad + "\\"},
        {"an overlong form", {"\xC0\xAF"}, kBad + kBad},
        {"an overlong three-byte form", {"\xE0\x80\xAF"}, kBad + kBad + kBad},
        {"a surrogate", {"\xED\xA0\x80"}, kBad + kBad + kBad},
        {"beyond U+10FFFF", {"\xF4\x90\x80\x80"}, kBad + kBad + kBad + kBad},
        {"the highest character", {"\xF4\x8F\xBF\xBF"}, "\xF4\x8F\xBF\xBF"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TTerm per case keeps a pending partial character from one case out of the next.
        TTerm term;
        for (const std::string& read : c.reads)
            term.AddChars(read);
        std::string text;
        ASSERT_TRUE(term.Refresh(text));
        EXPECT_EQ(text, c.page);
    }
}

TEST(TermTest, AnIncompleteCharacterWaitsForItsLastByte) {
    TTerm term;
    term.AddChars("K\xC3");
    std::string text;
    ASSERT_TRUE(term.Refresh(text));
    EXPECT_EQ(text, "K") << "half a character is not shown, neither as a replacement";
    term.AddChar('\xBC');
    ASSERT_TRUE(term.Refresh(text));
    // The last byte completes the held-back character.
    EXPECT_EQ(text, "Kü");
}

TEST(TermTest, ACharacterOfSeveralBytesTakesOneColumn) {
    TTerm term;
    std::string sent;
    for (int i = 0; i < 81; ++i)
        sent += "\xC3\xBC";
    term.AddChars(sent);
    std::string text;
    ASSERT_TRUE(term.Refresh(text));
    std::string line;
    for (int i = 0; i < 80; ++i)
        line += "ü";
    // 81 two-byte characters fill 80 columns and wrap one of them to the next line.
    EXPECT_EQ(text, line + "\nü");
}

TEST(TermTest, ClearForgetsAHalfReceivedCharacter) {
    TTerm term;
    term.AddChar('\xC3');
    term.Clear();
    term.AddChar('a');
    std::string text;
    ASSERT_TRUE(term.Refresh(text));
    // Without Clear, 'a' would cut the pending byte's sequence short and a replacement character
    // would show before it.
    EXPECT_EQ(text, "a");
}

} // namespace
