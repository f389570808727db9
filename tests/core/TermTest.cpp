#include "core/Term.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
    ASSERT_EQ(text.size(), 80u + 1u + 1u);
    EXPECT_EQ(text[80], '\n');
    EXPECT_EQ(text.substr(0, 3), "abc");
    EXPECT_EQ(text.back(), static_cast<char>('a' + 80 % 26));
}

TEST(TermTest, PageStartsAgainAtTheTopAfterHundredLines) {
    TTerm term;
    const std::string text = feed(term, 8001);
    EXPECT_EQ(text, std::string(1, static_cast<char>('a' + 8000 % 26)));
    term.AddChar('Z');
    std::string next;
    ASSERT_TRUE(term.Refresh(next));
    EXPECT_EQ(next.substr(1), "Z");
}

TEST(TermTest, RefreshOnlyWhenSomethingArrived) {
    TTerm term;
    std::string text = "unchanged";
    EXPECT_FALSE(term.Refresh(text));
    EXPECT_EQ(text, "unchanged");
    term.AddChars("xx#5F1;yy");
    ASSERT_TRUE(term.Refresh(text));
    EXPECT_EQ(text, "xx#5F1;yy");
    EXPECT_FALSE(term.Refresh(text));
}

TEST(TermTest, CommandListKeepsTheNewest51Rows) {
    TTerm term;
    for (int i = 1; i <= 60; ++i)
        term.AddCommand("'#" + std::to_string(i) + "F1;'", i % 2 == 0);
    const std::vector<TCommandRow> rows = term.CommandRows();
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows.front(), (TCommandRow{"10 | '#10F1;'", "x"}));
    EXPECT_EQ(rows.back(), (TCommandRow{"60 | '#60F1;'", "x"}));
    EXPECT_EQ(rows[1].Mark, "");
    EXPECT_EQ(term.CommandCount(), 60);
}

TEST(TermTest, EmptyCommandIsIgnored) {
    TTerm term;
    const uint64_t version = term.CommandVersion();
    term.AddCommand("", true);
    EXPECT_TRUE(term.CommandRows().empty());
    EXPECT_EQ(term.CommandCount(), 0);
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
    EXPECT_EQ(term.CommandRows().front().Command, "1 | '#2F1;'");
    term.AddChar('q');
    ASSERT_TRUE(term.Refresh(text));
    EXPECT_EQ(text, "q");
}

} // namespace
