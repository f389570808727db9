/*
 * Feeds text chunks to a TCommandFramer, one sequence per case, and checks what lands in a cleared
 * TTerm: the command rows, the page text and the framer's decoded count. The cases cover frames
 * split across reads, noise between frames, control characters, over-long frames and records that
 * close an unfinished frame. A second test checks that Clear drops a frame already begun.
 */
#include "ports/CommandFramer.h"

#include "core/Term.h"
#include "ports/PortTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FramerCase {
    const char* name;
    std::vector<std::string> chunks; // fed one after the other
    bool records;                    // each chunk is a whole record
    std::vector<TCommandRow> rows;   // without running numbers
    std::string page;
};

TEST(CommandFramerTest, FramesCommandsAcrossChunksAndEndsThemWithTheRecord) {
    // 250 letters, the hash and four more make 255 characters before the semicolon in the next
    // chunk, so the frame is dropped while the page still shows every character.
    const std::string run(250, 'a');
    const FramerCase cases[] = {
        {"a command split over three reads", {"#5F", "12,", "5;"}, false, {{"'#5F12,5;'", ""}}, "#5F12,5;"},
        {"noise around and between commands",
         {"xx#5F1;yy#6F2;zz"},
         false,
         {{"'#5F1;'", ""}, {"'#6F2;'", ""}},
         "xx#5F1;yy#6F2;zz"},
        {"a hash inside a frame is part of it", {"#5#6F1;"}, false, {{"'#5#6F1;'", ""}}, "#5#6F1;"},
        {"control characters become blanks", {"\r\n#5F\t3;"}, false, {{"'#5F 3;'", ""}}, "  #5F 3;"},
        {"255 characters without a semicolon are dropped",
         {"#" + run + "bbbb", ";#6F1;"},
         false,
         {{"'#6F1;'", ""}},
         "#" + run + "bbbb;#6F1;"},
        {"a record ends an unfinished frame",
         {"#5F1", "2;#6F2;"},
         true,
         {{"'#6F2;'", ""}},
         "#5F1\\2;#6F2;\\"},
        {"every command of a record counts",
         {"#5F1;#6F2;"},
         true,
         {{"'#5F1;'", ""}, {"'#6F2;'", ""}},
         "#5F1;#6F2;\\"},
        {"an empty record shows only its end mark", {""}, true, {}, "\\"},
    };
    for (const FramerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTerm term;
        term.Clear();
        TCommandFramer framer;
        for (const std::string& chunk : c.chunks)
            framer.Feed(chunk, c.records, nullptr, &term, &framer);
        EXPECT_EQ(term.CommandRows(), numbered(c.rows));
        EXPECT_EQ(pageText(term), c.page);
        // Only framed commands count, so a dropped or cut-off frame adds nothing.
        EXPECT_EQ(framer.Decoded(), c.rows.size());
    }
}

TEST(CommandFramerTest, ClearForgetsAFrameBegun) {
    TTerm term;
    term.Clear();
    TCommandFramer framer;
    framer.Feed("#5F1", false, nullptr, &term, &framer);
    // Without this Clear, "#5F1" and "2;" would join into "#5F12;" and yield a second row.
    framer.Clear();
    framer.Feed("2;#6F2;", false, nullptr, &term, &framer);
    EXPECT_EQ(term.CommandRows(), numbered({{"'#6F2;'", ""}}));
}

} // namespace
