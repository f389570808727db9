/*
 * Checks the read log a receiving UDP port keeps while text reaches it through its input: the
 * counts of values, records and rejections, the time of the last value, and the kept raw lines
 * with the reason each was not used. Each test builds a TFedPort, which holds a terminal, a
 * TUDPRecv set to an input format and first channel, and an input made by that port. It pushes
 * bytes in as a stream or as datagrams, then asks the port for ReadStats, RawLines or
 * EveryLineRejected. Table-driven tests loop over named cases under SCOPED_TRACE, so a failure
 * names its case. The last test feeds from a second thread while the first thread keeps asking.
 */
#include "ports/ReadLog.h"

#include "core/Terminal.h"
#include "ports/PortInput.h"
#include "ports/UdpPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Milliseconds of the steady clock, the same scale LastValueMs is checked against; it is read
// before and after feeding to bracket that time stamp.
int64_t steadyNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A receiving port with its channel table, fed by hand through an input of its own settings.
struct TFedPort {
    // The terminal member is declared before the port, so it is already built when the port gets
    // its address; swapping the two declarations would hand the port an object that is not yet
    // constructed.
    TFedPort(TInputFormat format, int32_t firstChannel, TPortInput::TFraming framing) : port({&terminal}) {
        port.SetInputFormat(static_cast<int32_t>(format));
        port.SetFirstChannel(firstChannel);
        // The format and first channel are set before MakeInput, so the input is made with them.
        input = port.MakeInput(framing);
    }
    // Each piece as one record (a datagram) or as the next bytes of a stream.
    void Feed(const std::vector<std::string>& pieces, TPortInput::TFraming framing) {
        // With Record framing each piece goes in as one datagram. With Stream framing the pieces
        // are successive bytes, so a command may start in one piece and end in the next.
        for (const std::string& piece : pieces)
            input->Feed(piece, framing == TPortInput::TFraming::Record);
    }

    // Owned here only so it outlives the port that points to it.
    TTerminal terminal;
    TUDPRecv port;
    std::unique_ptr<TPortInput> input;
};

// Short names that keep the case tables below on few lines.
constexpr auto kStream = TPortInput::TFraming::Stream;
constexpr auto kRecord = TPortInput::TFraming::Record;

// The expected counts after feeding Pieces in Format and Framing; a Values of 0 also means
// LastValueMs must still be -1.
struct TCountCase {
    const char* Name;
    TInputFormat Format;
    TPortInput::TFraming Framing;
    std::vector<std::string> Pieces;
    uint64_t Values;
    uint64_t Records;
    uint64_t Rejected;
};

// Worked case "a bad field rejects its line, the others still count": "1,x,3\n4\n" gives two
// records. The first is rejected for its "x", yet its 1 and 3 still count as values, and the
// second adds 4, so Values is 3 and Rejected is 1.
const TCountCase kCountCases[] = {
    {"commands and a console line", TInputFormat::Commands, kStream, {"#1F2;x#2Shi", ";#0Shallo;"}, 2, 3, 0},
    {"bytes outside commands are no record", TInputFormat::Commands, kStream, {"noise\r\n"}, 0, 0, 0},
    {"a datagram is one record", TInputFormat::Commands, kRecord, {"#1F2;", "#2F3;#3F4;", "none"}, 2, 3, 1},
    {"a bad command", TInputFormat::Commands, kStream, {"#1Fx;#2F1;"}, 1, 2, 1},
    {"number lines", TInputFormat::NumberLines, kStream, {"1,2,3\n4\n"}, 4, 2, 0},
    {"a bad field rejects its line, the others still count",
     TInputFormat::NumberLines,
     kStream,
     {"1,x,3\n4\n"},
     3,
     2,
     1},
    {"empty lines are no lines", TInputFormat::NumberLines, kStream, {"\n\r\n\n"}, 0, 0, 0},
    {"a text value is used", TInputFormat::NameValues, kRecord, {"State:Heizen"}, 1, 1, 0},
    {"JSON lines per datagram",
     TInputFormat::JsonLines,
     kRecord,
     {"{\"a\":1,\"b\":\"x\"}\n{\"c\":2}"},
     3,
     2,
     0},
    {"broken JSON", TInputFormat::JsonLines, kRecord, {"{\"a\":"}, 0, 1, 1},
};

// Each case gets a fresh port, so no count carries over from the case before it.
TEST(ReadLogTest, CountsValuesRecordsAndRejections) {
    for (const TCountCase& c : kCountCases) {
        SCOPED_TRACE(c.Name);
        TFedPort fed(c.Format, 1, c.Framing);
        const int64_t before = steadyNow();
        fed.Feed(c.Pieces, c.Framing);
        // The whole read log is asked for only after every piece has been fed.
        const TReadStats stats = fed.port.ReadStats();
        EXPECT_EQ(stats.Values, c.Values);
        EXPECT_EQ(stats.Records, c.Records);
        EXPECT_EQ(stats.Rejected, c.Rejected);
        // -1 stands for "no value yet"; otherwise the stamp must fall between the clock readings
        // taken around the feed.
        if (c.Values == 0) {
            EXPECT_EQ(stats.LastValueMs, -1);
            continue;
        }
        EXPECT_GE(stats.LastValueMs, before);
        EXPECT_LE(stats.LastValueMs, steadyNow());
    }
}

// What the raw data view says about each kind of line that cannot be read whole.
struct TRejectCase {
    const char* Name;
    TInputFormat Format;
    TPortInput::TFraming Framing;
    int32_t FirstChannel;
    std::string Bytes;
    std::string Shown;
    std::string Reason;
};

// Builds depth nested objects around a 1; for example, depth 2 gives {"a":{"a":1}}.
std::string nestedJson(int depth) {
    std::string json;
    for (int i = 0; i < depth; ++i)
        json += "{\"a\":";
    json += "1";
    json += std::string(static_cast<size_t>(depth), '}');
    return json;
}

// Both are built once at start-up; kTooDeep has 34 levels, two past the 32 the reason names.
const std::string kLongName(300, 'n');
const std::string kTooDeep = nestedJson(34);
// The path at the 32nd level, cut as a reason's part is: "a.a.a…", 40 bytes and "…".
const std::string kDeepPath = "a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.\u2026";

// The shown text is cut at 200 bytes and marked with "…", while a quoted part inside a reason is
// cut at 40. A control byte such as \x01 is shown as a space. With first channel 999, a second
// field or a second name has no channel left to go to.
const TRejectCase kRejectCases[] = {
    {"number field", TInputFormat::NumberLines, kStream, 1, "1,2,abc\n", "1,2,abc",
     "Zeile nicht lesbar: Feld 3 „abc“ ist keine Zahl"},
    {"number line without a value", TInputFormat::NumberLines, kStream, 1, ", ,\n", ", ,",
     "Zeile enthält keinen Wert"},
    {"number field past channel 999", TInputFormat::NumberLines, kStream, 999, "1;2\n", "1;2",
     "Zeile nicht lesbar: Feld 2 „2“ fiele hinter den letzten Kanal 999"},
    {"name without a value", TInputFormat::NameValues, kStream, 1, "Hum:1 Temp:\n",
     "Hum:1 Temp:", "Zeile nicht lesbar: „Temp“ hat keinen Wert"},
    {"bare word", TInputFormat::NameValues, kStream, 1, "hello Temp:1\n", "hello Temp:1",
     "Zeile nicht lesbar: „hello“ ist weder Name:Wert noch eine Zahl"},
    {"name too long", TInputFormat::NameValues, kRecord, 1, kLongName + ":1",
     std::string(200, 'n') + "\u2026",
     "Zeile nicht lesbar: der Name „" + std::string(40, 'n') + "\u2026“ ist länger als 255 Zeichen"},
    {"no channel left", TInputFormat::NameValues, kRecord, 999, "a:1 b:2", "a:1 b:2",
     "Zeile nicht lesbar: für „b“ ist kein Kanal mehr frei"},
    {"broken JSON", TInputFormat::JsonLines, kRecord, 1, "{\"a\":1,", "{\"a\":1,",
     "Zeile ist kein gültiges JSON"},
    {"JSON array", TInputFormat::JsonLines, kRecord, 1, "[1,2]", "[1,2]", "JSON-Zeile ist kein Objekt „{…}“"},
    {"empty JSON object", TInputFormat::JsonLines, kRecord, 1, "{\"a\":null}", "{\"a\":null}",
     "Zeile enthält keinen Wert"},
    {"JSON too deep", TInputFormat::JsonLines, kRecord, 1, kTooDeep, kTooDeep.substr(0, 200) + "\u2026",
     "JSON-Zeile nicht lesbar: „" + kDeepPath + "“ ist tiefer als 32 Ebenen verschachtelt"},
    {"line too long", TInputFormat::NumberLines, kStream, 1,
     std::string(TLineFramer::kMaxLine + 1, '7') + "\n", std::string(200, '7') + "\u2026",
     "Zeile länger als 65536 Bytes, verworfen"},
    {"command without type", TInputFormat::Commands, kStream, 1, "#12X3;", "#12X3;",
     "Befehl nicht lesbar: nach „#“ und der Kanalnummer fehlt „F“ oder „S“"},
    {"command channel", TInputFormat::Commands, kStream, 1, "#a1F3;", "#a1F3;",
     "Befehl nicht lesbar: Kanal „a1“ ist keine Zahl"},
    {"command value", TInputFormat::Commands, kStream, 1, "#5Fabc;", "#5Fabc;",
     "Befehl nicht lesbar: „abc“ ist keine Zahl"},
    {"command too long", TInputFormat::Commands, kStream, 1, "#1F" + std::string(300, '1'),
     "#1F" + std::string(197, '1') + "\u2026", "Befehl ohne „;“ nach 255 Zeichen, verworfen"},
    {"datagram without command", TInputFormat::Commands, kRecord, 1, "hello\x01world", "hello world",
     "Kein Befehl „#…;“ gefunden"},
};

// Each input must leave exactly one kept line, marked unused, with its shown text and reason, and
// must count as one rejection.
TEST(ReadLogTest, ARejectedLineSaysWhy) {
    for (const TRejectCase& c : kRejectCases) {
        SCOPED_TRACE(c.Name);
        TFedPort fed(c.Format, c.FirstChannel, c.Framing);
        fed.Feed({c.Bytes}, c.Framing);
        const std::vector<TRawLine> lines = fed.port.RawLines();
        // ASSERT rather than EXPECT, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Text, c.Shown);
        EXPECT_FALSE(lines[0].Used);
        EXPECT_EQ(lines[0].Reason, c.Reason);
        EXPECT_EQ(fed.port.ReadStats().Rejected, 1u);
    }
}

TEST(ReadLogTest, KeepsTheLastLinesAsTheyCame) {
    // 60 lines in which every even one has a bad second field, then two more lines, so 62 lines
    // meet a log that keeps fewer.
    TFedPort fed(TInputFormat::NumberLines, 1, kStream);
    for (int i = 1; i <= 60; ++i)
        fed.Feed({std::to_string(i) + (i % 2 == 0 ? ",x" : "") + "\n"}, kStream);
    // A line with control characters and one cut inside a two-byte character.
    fed.Feed({"1\t2\n", std::string(199, '1') + "\u00e4\n"}, kStream);
    const std::vector<TRawLine> lines = fed.port.RawLines();
    ASSERT_EQ(lines.size(), TReadLog::kKeptLines);
    EXPECT_EQ(lines[0], (TRawLine{"13", true, ""}));
    EXPECT_EQ(lines[1], (TRawLine{"14,x", false, "Zeile nicht lesbar: Feld 2 „x“ ist keine Zahl"}));
    EXPECT_EQ(lines[47], (TRawLine{"60,x", false, "Zeile nicht lesbar: Feld 2 „x“ ist keine Zahl"}));
    EXPECT_EQ(lines[48], (TRawLine{"1 2", true, ""}));
    // The last line is 199 ones and a two-byte "ä". Cutting at 200 bytes would split the "ä", so
    // the shown text ends after the ones. Its bad field is quoted cut to 40 bytes.
    const std::string cutField = std::string(40, '1') + "\u2026";
    EXPECT_EQ(lines[49], (TRawLine{std::string(199, '1') + "\u2026", false,
                                   "Zeile nicht lesbar: Feld 1 „" + cutField + "“ ist keine Zahl"}));
    // Records count every line fed, not only the kept ones: 62, of which 30 even lines and the "ä"
    // line make 31 rejections.
    const TReadStats stats = fed.port.ReadStats();
    EXPECT_EQ(stats.Records, 62u);
    EXPECT_EQ(stats.Rejected, 31u);
}

// After a reset the log reads as if new, down to LastValueMs, and goes on logging with no trace of
// what came before it.
TEST(ReadLogTest, ResetForgetsCountsAndLines) {
    TFedPort fed(TInputFormat::NumberLines, 1, kStream);
    fed.Feed({"1,2\nx\n"}, kStream);
    ASSERT_EQ(fed.port.ReadStats().Records, 2u);
    fed.port.ResetReadLog();
    const TReadStats stats = fed.port.ReadStats();
    EXPECT_EQ(stats.Values, 0u);
    EXPECT_EQ(stats.Records, 0u);
    EXPECT_EQ(stats.Rejected, 0u);
    EXPECT_EQ(stats.LastValueMs, -1);
    EXPECT_TRUE(fed.port.RawLines().empty());
    fed.Feed({"3\n"}, kStream);
    EXPECT_EQ(fed.port.RawLines(), (std::vector<TRawLine>{{"3", true, ""}}));
}

// True only when something arrived and no record gave a value. An empty input is false, and so is
// a line rejected for one field but with another field used.
TEST(ReadLogTest, EveryLineRejectedOnlyWhenNothingWasUsed) {
    const struct {
        const char* Name;
        TInputFormat Format;
        std::string Bytes;
        bool Expected;
    } cases[] = {
        {"nothing arrived", TInputFormat::NumberLines, "", false},
        {"words only", TInputFormat::NumberLines, "a,b\nc\n", true},
        {"one line used", TInputFormat::NumberLines, "a,b\n1\n", false},
        {"a line half read still stored", TInputFormat::NumberLines, "1,b\n", false},
        {"commands sent to number lines", TInputFormat::NumberLines, "#1F2;\n", true},
        {"only console lines", TInputFormat::Commands, "#0Shallo;", false},
    };
    // Every case is fed as a stream with first channel 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFedPort fed(c.Format, 1, kStream);
        fed.Feed({c.Bytes}, kStream);
        EXPECT_EQ(fed.port.EveryLineRejected(), c.Expected);
    }
}

// A receive thread reads while the window thread asks for the counts and the lines: every
// answer is whole (no torn line, no more rejections than records), and the counts only grow.
TEST(ReadLogTest, TheWindowReadsWhileTheReceiveThreadWrites) {
    // NumberLines with two values a good line; every third line, starting with the first, is the
    // word "bad".
    TFedPort fed(TInputFormat::NumberLines, 1, kStream);
    constexpr int kLines = 20000;
    std::atomic<bool> done{false};
    // Feeds the input directly from this thread, as a receive thread would, while the loop below
    // reads the port.
    std::thread receiver([&] {
        for (int i = 0; i < kLines; ++i)
            fed.input->Feed(i % 3 == 0 ? "bad\n" : "1.5,2.5\n", false);
        done.store(true, std::memory_order_release);
    });
    TReadStats last;
    bool whole = true;
    // Each snapshot is checked against the one before: no count may fall, and there may never be
    // more rejections than records. Each kept line must match one of the two fed lines in full.
    while (!done.load(std::memory_order_acquire)) {
        const TReadStats stats = fed.port.ReadStats();
        whole = whole && stats.Records >= last.Records && stats.Values >= last.Values &&
                stats.Rejected >= last.Rejected && stats.Rejected <= stats.Records;
        last = stats;
        for (const TRawLine& line : fed.port.RawLines())
            whole = whole && ((line.Text == "bad" && !line.Used &&
                               line.Reason == "Zeile nicht lesbar: Feld 1 „bad“ ist keine Zahl") ||
                              (line.Text == "1.5,2.5" && line.Used && line.Reason.empty()));
    }
    // Joined before the final counts are read, so every feed has finished.
    receiver.join();
    EXPECT_TRUE(whole);
    const TReadStats stats = fed.port.ReadStats();
    // Of 20000 lines, those with i divisible by 3 number (20000 + 2) / 3 = 6667. The remaining
    // 13333 good lines give two values each: 26666.
    EXPECT_EQ(stats.Records, static_cast<uint64_t>(kLines));
    EXPECT_EQ(stats.Rejected, static_cast<uint64_t>((kLines + 2) / 3));
    EXPECT_EQ(stats.Values, 2u * (kLines - (kLines + 2) / 3));
}

} // namespace
