/*
 * Tests how single lines of numbers, name:value pairs or JSON objects are turned into channel
 * values, and how names are bound to channels. A TLineDecoder is built from a format, a separator,
 * a first channel and a TNameChannels that the test keeps and can change between lines. DecodeLine
 * stores each value through a TValueSink and returns the count, Verdict reports the first field
 * that failed, and Feed cuts a stream into lines through its framer before decoding each one.
 * TRecordingSink logs every store as text, so the result of a whole line compares as one string.
 * The TNameChannels tests cover its text form, which names were set by hand, moving the first
 * channel and running out of channels.
 */
#include "core/InputFormat.h"

#include "core/NameChannels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What a format stored, channel by channel, in the order it came.
class TRecordingSink final : public TValueSink {
public:
    // Logs "#channel=value" for a number and "#channel'text'" for text. Both methods return true
    // for every store.
    bool StoreNumber(int32_t channel, double value) override {
        Stored.push_back("#" + std::to_string(channel) + "=" + format(value));
        return true;
    }
    bool StoreText(int32_t channel, std::string_view text) override {
        Stored.push_back("#" + std::to_string(channel) + "'" + std::string(text) + "'");
        return true;
    }
    // Entries are joined with single blanks, and nothing stored gives "", which matches the empty
    // Expected.
    std::string Joined() const {
        std::string all;
        for (const std::string& one : Stored)
            all += (all.empty() ? "" : " ") + one;
        return all;
    }
    std::vector<std::string> Stored;

private:
    // %g prints the shortest form, so 22.5 stays 22.5 and 1e3 becomes 1000.
    static std::string format(double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
};

struct TLineCase {
    const char* Name;
    TInputFormat Format;
    TFieldSeparator Separator;
    int32_t First;
    const char* Line;
    const char* Expected; // the stored values in order, "" for nothing
};

// In Automatic mode a comma counts as a decimal comma when semicolons or tabs split the fields. An
// empty or unreadable field still uses up its channel, and fields past 999 are dropped. With a
// fixed Tab, two tabs leave an empty field (#2 skipped), while a fixed Blank treats a run of
// blanks as one separator. For name:value lines and JSON, each new name takes the next channel
// from First. Bare numbers after a pair take channels by their place. JSON flattens nested
// objects, stores array elements one channel each, reads true as 1, false as 0 and a number inside
// a string as a number, and skips null.
const TLineCase kLines[] = {
    // Number lines, separators found by themselves.
    {"CommaPair", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "22.5,40.1", "#1=22.5 #2=40.1"},
    {"CommaWithBlanks", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "1, 2 ,3", "#1=1 #2=2 #3=3"},
    {"RunOfBlanks", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "1 2   3", "#1=1 #2=2 #3=3"},
    {"SemicolonDecimalComma", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "22,5;40,1", "#1=22.5 #2=40.1"},
    {"TabDecimalComma", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "22,5\t40,1", "#1=22.5 #2=40.1"},
    {"EmptyFieldKeepsItsChannel", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "1,,3", "#1=1 #3=3"},
    {"BadFieldSkippedOthersCount", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "1,x,3", "#1=1 #3=3"},
    {"FirstChannel", TInputFormat::NumberLines, TFieldSeparator::Automatic, 10, "5 6", "#10=5 #11=6"},
    {"BeyondChannel999Dropped", TInputFormat::NumberLines, TFieldSeparator::Automatic, 998, "1,2,3,4", "#998=1 #999=2"},
    {"SignsAndExponent", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "-1.5 +2 1e3", "#1=-1.5 #2=2 #3=1000"},
    {"LeadingAndTrailingBlanks", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "  7 8  ", "#1=7 #2=8"},
    {"NothingInALine", TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, "hello", ""},
    {"FixedComma", TInputFormat::NumberLines, TFieldSeparator::Comma, 1, "1 , 2", "#1=1 #2=2"},
    {"FixedSemicolon", TInputFormat::NumberLines, TFieldSeparator::Semicolon, 1, "1,5;2", "#1=1.5 #2=2"},
    {"FixedTab", TInputFormat::NumberLines, TFieldSeparator::Tab, 1, "1,5\t\t2", "#1=1.5 #3=2"},
    {"FixedBlank", TInputFormat::NumberLines, TFieldSeparator::Blank, 1, "1,5  2", "#1=1.5 #2=2"},
    // Name:value pairs.
    {"ColonPairs", TInputFormat::NameValues, TFieldSeparator::Automatic, 1, "Temp:22.5 Hum:40.1", "#1=22.5 #2=40.1"},
    {"EqualsPairs", TInputFormat::NameValues, TFieldSeparator::Automatic, 1, "Temp=22.5,Hum=40.1", "#1=22.5 #2=40.1"},
    {"TabPairs", TInputFormat::NameValues, TFieldSeparator::Automatic, 5, "a:1\tb:2", "#5=1 #6=2"},
    {"BlankAfterColon", TInputFormat::NameValues, TFieldSeparator::Automatic, 1, "Temp: 22.5, Hum: 40", "#1=22.5 #2=40"},
    {"BareNumbersNamedByPlace", TInputFormat::NameValues, TFieldSeparator::Automatic, 1, "Temp:1 5 7", "#1=1 #2=5 #3=7"},
    {"TextValue", TInputFormat::NameValues, TFieldSeparator::Automatic, 1, "State:Heizen", "#1'Heizen'"},
    {"BareWordIsNoValue", TInputFormat::NameValues, TFieldSeparator::Automatic, 1, "hello", ""},
    // JSON lines.
    {"JsonNumbers", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, R"({"temp":22.5,"hum":40.1})", "#1=22.5 #2=40.1"},
    {"JsonNested", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, R"({"a":{"b":1,"c":{"d":2}}})", "#1=1 #2=2"},
    {"JsonNumberInString", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, R"({"v":"12,5"})", "#1=12.5"},
    {"JsonStringIsText", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, R"({"state":"Kühlen"})", "#1'Kühlen'"},
    {"JsonBoolAndNull", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, R"({"on":true,"x":null,"off":false})", "#1=1 #2=0"},
    {"JsonArray", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, R"({"v":[3,4]})", "#1=3 #2=4"},
    {"JsonNotAnObject", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, "[1,2]", ""},
    {"JsonBroken", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, R"({"a":1,"b":)", ""},
    {"JsonNotJson", TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, "22.5,40.1", ""},
};

class LineDecoderTest : public testing::TestWithParam<TLineCase> {};

TEST_P(LineDecoderTest, StoresWhatTheLineHolds) {
    const TLineCase& c = GetParam();
    TNameChannels names;
    names.SetFirstChannel(c.First);
    TLineDecoder decoder(c.Format, c.Separator, c.First, names);
    TRecordingSink sink;
    // The returned count must equal the number of stores the sink saw.
    const int32_t stored = decoder.DecodeLine(c.Line, sink);
    EXPECT_EQ(sink.Joined(), c.Expected);
    EXPECT_EQ(stored, static_cast<int32_t>(sink.Stored.size()));
}

// The lambda names each instance after its case, so a failing line shows by name.
INSTANTIATE_TEST_SUITE_P(Formats, LineDecoderTest, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<TLineCase>& info) { return info.param.Name; });

// What the decoder says about a line it could not read whole: the first field that failed.
TEST(LineDecoderTest, TheVerdictNamesTheFirstFieldThatFailed) {
    // Field counts from 1 for number lines: in "1,a,b" the first failure is the second field, "a".
    // For pairs and JSON, Field stays 0 and Culprit carries the name, with JSON paths joined by
    // dots and array indexes, as in "a.c.0". Stored still counts what got through before and after
    // the fault. A line that stores nothing without a more specific fault gives NothingStored.
    // Worked: with First 999, "a:1 b:2" binds a to 999 and finds no channel for b, so 1 value is
    // stored.
    const struct {
        const char* Name;
        TInputFormat Format;
        int32_t First;
        const char* Line;
        TReadFault Fault;
        int32_t Field;
        const char* Culprit;
        int32_t Stored;
    } cases[] = {
        {"whole number line", TInputFormat::NumberLines, 1, "1,2", TReadFault::None, 0, "", 2},
        {"two bad fields", TInputFormat::NumberLines, 1, "1,a,b", TReadFault::FieldNotNumber, 2, "a", 1},
        {"empty fields only", TInputFormat::NumberLines, 1, ",,", TReadFault::NothingStored, 0, "", 0},
        {"past channel 999", TInputFormat::NumberLines, 998, "1 2 3", TReadFault::FieldPastLastChannel, 3,
         "3", 2},
        {"text value is read", TInputFormat::NameValues, 1, "State:Heizen", TReadFault::None, 0, "", 1},
        {"pair without value", TInputFormat::NameValues, 1, "a:1 b=", TReadFault::NameWithoutValue, 0, "b",
         1},
        {"bare word", TInputFormat::NameValues, 1, "word", TReadFault::NeitherPairNorNumber, 0, "word", 0},
        {"no channel left", TInputFormat::NameValues, 999, "a:1 b:2", TReadFault::NoFreeChannel, 0, "b", 1},
        {"JSON broken", TInputFormat::JsonLines, 1, "{", TReadFault::JsonNotParsed, 0, "", 0},
        {"JSON array", TInputFormat::JsonLines, 1, "[1]", TReadFault::JsonNotObject, 0, "", 0},
        {"JSON nulls only", TInputFormat::JsonLines, 1, R"({"a":null})", TReadFault::NothingStored, 0, "", 0},
        {"JSON no channel left", TInputFormat::JsonLines, 999, R"({"a":{"b":1,"c":[2]}})",
         TReadFault::NoFreeChannel, 0, "a.c.0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNameChannels names;
        names.SetFirstChannel(c.First);
        TLineDecoder decoder(c.Format, TFieldSeparator::Automatic, c.First, names);
        TRecordingSink sink;
        EXPECT_EQ(decoder.DecodeLine(c.Line, sink), c.Stored);
        const TReadVerdict& verdict = decoder.Verdict();
        EXPECT_EQ(verdict.Fault, c.Fault);
        EXPECT_EQ(verdict.Field, c.Field);
        EXPECT_EQ(verdict.Culprit, c.Culprit);
        EXPECT_EQ(verdict.Stored, c.Stored);
    }
}

TEST(LineDecoderTest, NamesTakeChannelsInOrderOfFirstAppearance) {
    TNameChannels names;
    TLineDecoder decoder(TInputFormat::NameValues, TFieldSeparator::Automatic, 1, names);
    TRecordingSink sink;
    // The decoder and the names persist across lines: Hum takes channel 1 on the first line and
    // keeps it on the second, where Temp takes 2.
    decoder.DecodeLine("Hum:1", sink);
    decoder.DecodeLine("Temp:2 Hum:3", sink);
    EXPECT_EQ(sink.Joined(), "#1=1 #2=2 #1=3");
    // Describe lists the bindings in the order they were made.
    EXPECT_EQ(names.Describe(), "Hum \u2192 #1, Temp \u2192 #2");
}

TEST(LineDecoderTest, ARenamedAssignmentIsFollowed) {
    TNameChannels names;
    TLineDecoder decoder(TInputFormat::JsonLines, TFieldSeparator::Automatic, 1, names);
    TRecordingSink sink;
    decoder.DecodeLine(R"({"temp":1,"hum":2})", sink);
    // Changes made to names between lines are followed by the next DecodeLine.
    ASSERT_TRUE(names.SetChannel("temp", 40));
    decoder.DecodeLine(R"({"temp":3,"new":4})", sink);
    // The new name takes the first free channel, which "temp" left.
    EXPECT_EQ(sink.Joined(), "#1=1 #2=2 #40=3 #1=4");
}

TEST(LineDecoderTest, FramesLinesAcrossReadsWithEveryLineEnd) {
    TNameChannels names;
    TLineDecoder decoder(TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, names);
    TRecordingSink sink;
    std::vector<std::string> lines;
    auto seen = [&](std::string_view line, int32_t) { lines.emplace_back(line); };
    // "\r\n", a lone "\r" and "\n" each end a line. The incomplete "3," is held until "4" arrives,
    // and the empty line between "\n\n" reaches neither the sink nor the callback. "6" waits for a
    // line end, so it is stored only once the last Feed passes true.
    decoder.Feed("1,2\r\n3,", false, sink, seen);
    decoder.Feed("4\r5\n\n6", false, sink, seen);
    EXPECT_EQ(sink.Joined(), "#1=1 #2=2 #1=3 #2=4 #1=5");
    decoder.Feed("", true, sink, seen); // a datagram's end ends its last line
    EXPECT_EQ(sink.Joined(), "#1=1 #2=2 #1=3 #2=4 #1=5 #1=6");
    EXPECT_EQ(lines, (std::vector<std::string>{"1,2", "3,4", "5", "6"}));
}

TEST(LineDecoderTest, OverlongLinesAreDroppedAndCounted) {
    TNameChannels names;
    TLineDecoder decoder(TInputFormat::NumberLines, TFieldSeparator::Automatic, 1, names);
    TRecordingSink sink;
    const std::string longLine(TLineFramer::kMaxLine + 1, '7');
    // A line one byte over kMaxLine is dropped whole, and the "1" after it still decodes. Dropped
    // counts lines, not bytes.
    decoder.Feed(longLine + "\n1\n", false, sink);
    EXPECT_EQ(sink.Joined(), "#1=1");
    EXPECT_EQ(decoder.Framer().Dropped(), 1u);
    // A line of exactly the limit still counts.
    decoder.Feed(std::string(TLineFramer::kMaxLine, ' ') + "\n", false, sink);
    EXPECT_EQ(decoder.Framer().Dropped(), 1u);
}

TEST(NameChannelsTest, KeepsItsAssignmentAsText) {
    TNameChannels names;
    names.ChannelOf("Temp");
    names.ChannelOf("a=b;c\\d");
    ASSERT_TRUE(names.SetChannel("Hum", 7));
    const std::string text = names.ToText();
    // Pairs are written in order of binding and joined with ";", and "=", ";" and backslash inside
    // a name are escaped with a backslash. Read back, the next new name gets 3, the first free
    // channel from 1, because 1 and 2 are taken.
    EXPECT_EQ(text, "Temp=1;a\\=b\\;c\\\\d=2;Hum=7");
    TNameChannels read;
    ASSERT_TRUE(read.FromText(text));
    EXPECT_EQ(read.Assignments(), names.Assignments());
    EXPECT_EQ(read.ChannelOf("new"), 3);
}

TEST(NameChannelsTest, RefusesMalformedTextAndKeepsWhatItHad) {
    TNameChannels names;
    names.ChannelOf("Temp");
    // The refused texts are: no "=", an empty name, a non-number, channels 0 and 1000 out of
    // range, and an unescaped ";" that leaves "a" without a channel. A refused text keeps the old
    // binding, and the empty text is accepted and clears everything.
    for (const char* bad : {"Temp", "=3", "Temp=abc", "Temp=0", "Temp=1000", "a;b=1"})
        EXPECT_FALSE(names.FromText(bad)) << bad;
    EXPECT_EQ(names.Describe(), "Temp \u2192 #1");
    EXPECT_TRUE(names.FromText(""));
    EXPECT_TRUE(names.Assignments().empty());
}

// Moving the first channel takes the automatic assignments along and leaves those by hand.
TEST(NameChannelsTest, MovingTheFirstChannelMovesOnlyTheAutomaticNames) {
    // Worked, "a name by hand stays": Temp, Hum and Pres start at 1, 2 and 3, then Hum is put on
    // 40 by hand. Moving the first channel from 1 to 11 shifts only the automatic names by 10, to
    // 11 and 13, and a new name takes 12, the first free channel from 11. In "past 999", a, b and
    // c would go to 998, 999 and 1000, so c is dropped and no channel is left for a new name (-1).
    const struct {
        const char* Name;
        int32_t First;
        std::vector<std::string> Arriving;                   // assigned automatically, in order
        std::vector<std::pair<std::string, int32_t>> ByHand; // then put there by hand
        int32_t MovedTo;
        const char* Expected; // the assignment after the move
        int32_t NextNew;      // where a name new after the move goes
    } cases[] = {
        {"up by ten", 1, {"Temp", "Hum"}, {}, 11, "Temp=11;Hum=12", 13},
        {"down", 21, {"Temp", "Hum"}, {}, 1, "Temp=1;Hum=2", 3},
        {"a name by hand stays", 1, {"Temp", "Hum", "Pres"}, {{"Hum", 40}}, 11, "Temp=11;Hum=40;Pres=13", 12},
        {"a name new by hand stays", 1, {"Temp"}, {{"Pres", 5}}, 3, "Temp=3;Pres=5", 4},
        {"a name moved past 999 is forgotten", 1, {"a", "b", "c"}, {}, 998, "a=998;b=999", -1},
        {"not moved", 5, {"Temp"}, {{"Hum", 9}}, 5, "Temp=5;Hum=9", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNameChannels names;
        names.SetFirstChannel(c.First);
        for (const std::string& name : c.Arriving)
            names.ChannelOf(name);
        for (const auto& [name, channel] : c.ByHand)
            ASSERT_TRUE(names.SetChannel(name, channel));
        names.MoveFirstChannel(c.MovedTo);
        EXPECT_EQ(names.ToText(), c.Expected);
        EXPECT_EQ(names.FirstChannel(), c.MovedTo);
        const int32_t next = names.ChannelOf("new");
        EXPECT_EQ(next, c.NextNew);
    }
}

TEST(NameChannelsTest, ATypedAssignmentIsByHandWhereItChangedSomething) {
    TNameChannels names;
    names.ChannelOf("Temp");
    names.ChannelOf("Hum");
    names.ChannelOf("Pres");
    // The user moves Hum and adds Wind; Temp and Pres stay where they were put automatically.
    ASSERT_TRUE(names.FromText("Temp=1;Hum=7;Pres=3;Wind=9"));
    EXPECT_FALSE(names.ByHand("Temp"));
    EXPECT_TRUE(names.ByHand("Hum"));
    EXPECT_FALSE(names.ByHand("Pres"));
    EXPECT_TRUE(names.ByHand("Wind"));
    EXPECT_EQ(names.HandText(), "Hum;Wind");
    // Typed again unchanged, a name by hand stays by hand.
    ASSERT_TRUE(names.FromText("Temp=1;Hum=7;Pres=3;Wind=9"));
    EXPECT_EQ(names.HandText(), "Hum;Wind");
    names.MoveFirstChannel(11);
    // After the move by 10, Temp and Pres shift to 11 and 13, while Hum and Wind keep 7 and 9.
    EXPECT_EQ(names.ToText(), "Temp=11;Hum=7;Pres=13;Wind=9");
}

TEST(NameChannelsTest, KeepsWhichNamesAreByHandAsText) {
    TNameChannels names;
    names.ChannelOf("Temp");
    ASSERT_TRUE(names.SetChannel("a=b;c\\d", 7));
    ASSERT_TRUE(names.SetChannel("Hum", 8));
    // HandText joins the by-hand names with ";", escaped as in ToText.
    EXPECT_EQ(names.HandText(), "a\\=b\\;c\\\\d;Hum");
    TNameChannels read;
    ASSERT_TRUE(read.FromText(names.ToText()));
    read.FromHandText(names.HandText());
    EXPECT_FALSE(read.ByHand("Temp"));
    EXPECT_TRUE(read.ByHand("a=b;c\\d"));
    EXPECT_TRUE(read.ByHand("Hum"));
    // Read without the list, every name is automatic, as in a project from before it.
    read.FromHandText("");
    EXPECT_EQ(read.HandText(), "");
    // A name the list holds that is not assigned changes nothing.
    read.FromHandText("Hum;unknown");
    EXPECT_EQ(read.HandText(), "Hum");
}

TEST(NameChannelsTest, RunsOutOfChannelsWithoutGrowing) {
    TNameChannels names;
    names.SetFirstChannel(998);
    EXPECT_EQ(names.ChannelOf("a"), 998);
    EXPECT_EQ(names.ChannelOf("b"), 999);
    // With 999 taken, ChannelOf returns -1 and adds no entry. A name one character over
    // kMaxNameLength is refused the same way.
    EXPECT_EQ(names.ChannelOf("c"), -1);
    EXPECT_EQ(names.Assignments().size(), 2u);
    EXPECT_EQ(names.ChannelOf(std::string(TNameChannels::kMaxNameLength + 1, 'x')), -1);
}

} // namespace
