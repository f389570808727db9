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

int64_t steadyNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A receiving port with its channel table, fed by hand through an input of its own settings.
struct TFedPort {
    TFedPort(TInputFormat format, int32_t firstChannel, TPortInput::TFraming framing) : port({&terminal}) {
        port.SetInputFormat(static_cast<int32_t>(format));
        port.SetFirstChannel(firstChannel);
        input = port.MakeInput(framing);
    }
    // Each piece as one record (a datagram) or as the next bytes of a stream.
    void Feed(const std::vector<std::string>& pieces, TPortInput::TFraming framing) {
        for (const std::string& piece : pieces)
            input->Feed(piece, framing == TPortInput::TFraming::Record);
    }

    TTerminal terminal;
    TUDPRecv port;
    std::unique_ptr<TPortInput> input;
};

constexpr auto kStream = TPortInput::TFraming::Stream;
constexpr auto kRecord = TPortInput::TFraming::Record;

struct TCountCase {
    const char* Name;
    TInputFormat Format;
    TPortInput::TFraming Framing;
    std::vector<std::string> Pieces;
    uint64_t Values;
    uint64_t Records;
    uint64_t Rejected;
};

const TCountCase kCountCases[] = {
    {"commands and a console line", TInputFormat::Commands, kStream, {"#1F2;x#2Shi", ";#0Shallo;"}, 2, 3, 0},
    {"bytes outside commands are no record", TInputFormat::Commands, kStream, {"noise\r\n"}, 0, 0, 0},
    {"a datagram is one record", TInputFormat::Commands, kRecord, {"#1F2;", "#2F3;#3F4;", "none"}, 2, 3, 1},
    {"a bad command", TInputFormat::Commands, kStream, {"#1Fx;#2F1;"}, 1, 2, 1},
    {"number lines", TInputFormat::NumberLines, kStream, {"1,2,3\n4\n"}, 4, 2, 0},
    {"a bad field rejects its line, the others still count", TInputFormat::NumberLines, kStream,
     {"1,x,3\n4\n"}, 3, 2, 1},
    {"empty lines are no lines", TInputFormat::NumberLines, kStream, {"\n\r\n\n"}, 0, 0, 0},
    {"a text value is used", TInputFormat::NameValues, kRecord, {"State:Heizen"}, 1, 1, 0},
    {"JSON lines per datagram", TInputFormat::JsonLines, kRecord, {"{\"a\":1,\"b\":\"x\"}\n{\"c\":2}"}, 3, 2,
     0},
    {"broken JSON", TInputFormat::JsonLines, kRecord, {"{\"a\":"}, 0, 1, 1},
};

TEST(ReadLogTest, CountsValuesRecordsAndRejections) {
    for (const TCountCase& c : kCountCases) {
        SCOPED_TRACE(c.Name);
        TFedPort fed(c.Format, 1, c.Framing);
        const int64_t before = steadyNow();
        fed.Feed(c.Pieces, c.Framing);
        const TReadStats stats = fed.port.ReadStats();
        EXPECT_EQ(stats.Values, c.Values);
        EXPECT_EQ(stats.Records, c.Records);
        EXPECT_EQ(stats.Rejected, c.Rejected);
        if (c.Values == 0) {
            EXPECT_EQ(stats.LastValueMs, -1);
            continue;
        }
        EXPECT_GE(stats.LastValueMs, before);
        EXPECT_LE(stats.LastValueMs, steadyNow());
    }
}

TEST(ReadLogTest, ResetForgetsTheCounts) {
    TFedPort fed(TInputFormat::NumberLines, 1, kStream);
    fed.Feed({"1,2\nx\n"}, kStream);
    ASSERT_EQ(fed.port.ReadStats().Records, 2u);
    fed.port.ResetReadLog();
    const TReadStats stats = fed.port.ReadStats();
    EXPECT_EQ(stats.Values, 0u);
    EXPECT_EQ(stats.Records, 0u);
    EXPECT_EQ(stats.Rejected, 0u);
    EXPECT_EQ(stats.LastValueMs, -1);
    fed.Feed({"3\n"}, kStream);
    EXPECT_EQ(fed.port.ReadStats().Records, 1u);
}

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFedPort fed(c.Format, 1, kStream);
        fed.Feed({c.Bytes}, kStream);
        EXPECT_EQ(fed.port.EveryLineRejected(), c.Expected);
    }
}

// A receive thread reads while the window thread asks for the counts: no answer has more
// rejections than records, and the counts only grow.
TEST(ReadLogTest, TheWindowReadsWhileTheReceiveThreadWrites) {
    TFedPort fed(TInputFormat::NumberLines, 1, kStream);
    constexpr int kLines = 20000;
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 0; i < kLines; ++i)
            fed.input->Feed(i % 3 == 0 ? "bad\n" : "1.5,2.5\n", false);
        done.store(true, std::memory_order_release);
    });
    TReadStats last;
    bool whole = true;
    while (!done.load(std::memory_order_acquire)) {
        const TReadStats stats = fed.port.ReadStats();
        whole = whole && stats.Records >= last.Records && stats.Values >= last.Values &&
                stats.Rejected >= last.Rejected && stats.Rejected <= stats.Records;
        last = stats;
    }
    receiver.join();
    EXPECT_TRUE(whole);
    const TReadStats stats = fed.port.ReadStats();
    EXPECT_EQ(stats.Records, static_cast<uint64_t>(kLines));
    EXPECT_EQ(stats.Rejected, static_cast<uint64_t>((kLines + 2) / 3));
    EXPECT_EQ(stats.Values, 2u * (kLines - (kLines + 2) / 3));
}

} // namespace
