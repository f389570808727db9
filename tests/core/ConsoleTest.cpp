/*
 * Tests TCons, the text console: each write is a payload whose first character is a type letter, S
 * or F in either case, followed by the text to show. Other leading letters are ignored. Line ends
 * split the text into lines, and the last line stays open for the next write. The tests also cover
 * the disabled state, the 201-line limit, Clear and the frame colour.
 */
#include "core/Console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct ConsoleCase {
    const char* name;
    std::vector<const char*> writes;
    Lines lines;
};

TEST(ConsoleTest, WriteSplitsLinesAtTheLineEnds) {
    // In this source "\\n" is the two characters backslash and n, which also ends a line; when it
    // occurs, an earlier CR stays inside the line text.
    const ConsoleCase cases[] = {
        {"backslash n ends the line", {"SEins\\n"}, {"Eins", ""}},
        {"next write continues below", {"SEins\\n", "SZwei"}, {"Eins", "Zwei"}},
        {"several line ends in one payload", {"SA\\nB\\nC"}, {"A", "B", "C"}},
        {"numbers are shown as text", {"F12,3", "F12,3"}, {"12,312,3"}},
        {"empty payload changes nothing", {"S"}, {""}},
        {"lower-case type letters count", {"fa", "sb"}, {"ab"}},
        {"other first characters are ignored", {"Xabc", ""}, {""}},
        {"CR LF is one line end", {"SA\r\nB"}, {"A", "B"}},
        {"LF CR drops the LF", {"SA\n\rB"}, {"A", "B"}},
        {"lone CR", {"SA\rB"}, {"A", "B"}},
        {"lone LF", {"SA\nB"}, {"A", "B"}},
        {"backslash n is preferred to an earlier CR", {"SA\rB\\nC"}, {"A\rB", "C"}},
        {"line end at the very start", {"S\\nA"}, {"", "A"}},
    };
    // A fresh console per case keeps lines from one case out of the next.
    for (const auto& c : cases) {
        TCons console;
        console.SetEnabled(true);
        for (const char* text : c.writes)
            console.Write(text);
        EXPECT_EQ(console.Lines(), c.lines) << c.name;
    }
}

TEST(ConsoleTest, DisabledConsoleShowsNothing) {
    TCons console;
    const uint64_t before = console.Version();
    console.Write("SEins");
    EXPECT_EQ(console.Lines(), Lines{""});
    // An ignored write must leave Version unchanged as well as the lines.
    EXPECT_EQ(console.Version(), before);
}

TEST(ConsoleTest, KeepsAtMost201Lines) {
    TCons console;
    console.SetEnabled(true);
    // 200 payloads each ending a line give 200 full lines plus the open empty one, 201 in all; one
    // more line pushes out "0".
    for (int i = 0; i < 200; ++i) {
        std::string payload = "S";
        payload += std::to_string(i);
        payload += "\\n";
        console.Write(payload);
    }
    Lines lines = console.Lines();
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines.front(), "0");
    console.Write("S200\\n");
    lines = console.Lines();
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines[199], "200");
    EXPECT_EQ(lines.back(), "");
    for (int i = 0; i < 1000; ++i)
        console.Write("Sx\\n");
    EXPECT_EQ(console.Lines().size(), 201u);
}

TEST(ConsoleTest, ClearLeavesOneEmptyLineAndKeepsTheSwitch) {
    TCons console;
    console.SetEnabled(true);
    console.Write("SA\\nB");
    console.Clear();
    EXPECT_EQ(console.Lines(), Lines{""});
    EXPECT_TRUE(console.Enabled());
}

TEST(ConsoleTest, FrameColourFollowsSwitchAndConnection) {
    TCons console;
    EXPECT_EQ(console.FrameColor(true), kFrameGrey);
    console.SetEnabled(true);
    EXPECT_EQ(console.FrameColor(false), kFrameYellow);
    EXPECT_EQ(console.FrameColor(true), kFrameGreen);
}

} // namespace
