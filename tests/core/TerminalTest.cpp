/*
 * Tests TTerminal, the channel table. It decodes number frames like "#5F12,3;" and text frames
 * like "#25STest;", stores the value in the channel and hands it to subscribed instruments through
 * their formulas. Instruments are subscribed by compiling them with CompileAll. Decoding runs
 * under a TDecoderLock that names an owner and optionally the port that wrote, so the table can
 * remember up to two writers per channel and report clashes. Channel 0 goes to the console, and
 * Send forwards commands only while Connected is set.
 */
#include "core/Terminal.h"

#include "TestInstrument.h"
#include "core/Console.h"
#include "core/Conversions.h"
#include "core/Formula.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands for the port list: records what the channel table sends out.
class TRecordingSink : public TPortControl {
public:
    // Every port operation succeeds, so only what the table sends is under test.
    bool ConnectAll() override { return true; }
    void DisconnectAll() override {}
    bool StartAll() override { return true; }
    bool AnyLost() override { return false; }
    void SendAll(std::string_view command) override { Sent.emplace_back(command); }
    std::vector<std::string> Sent;
};

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The console prints numbers with this separator, as the channel-0 test shows with "12,3".
        SetDecimalSeparator(',');
        terminal.SetConsole(&console);
        terminal.SetPortList(&sink);
    }

    // The fixture owns each instrument through unique_ptr, so the raw pointers in the list stay
    // valid as owned grows.
    TTestInstrument& add(std::string source, int32_t kind = kFormulaNumeric) {
        owned.push_back(std::make_unique<TTestInstrument>(std::move(source), kind));
        instruments.Add(owned.back().get());
        return *owned.back();
    }

    void compile() { CompileAll(terminal, instruments, tickList); }

    // processed starts true, so a false result shows Decoder cleared it. It reports whether any
    // subscriber was called.
    bool decode(std::string_view command) {
        bool processed = true;
        TDecoderLock lock(terminal, this);
        terminal.Decoder(command, processed);
        return processed;
    }

    TTerminal terminal;
    TCons console;
    TRecordingSink sink;
    std::vector<std::unique_ptr<TTestInstrument>> owned;
    TInstrumentList instruments;
    TInstrumentList tickList;
};

struct NumberCase {
    const char* command;
    int32_t channel;
    double value;
};

TEST_F(TerminalTest, NumberCommandsAreStoredInTheirChannel) {
    // Comma or point, an exponent, spaces around the number and leading zeros in the channel are
    // all accepted; 999 is a valid channel.
    const NumberCase cases[] = {
        {"#5F12,3;", 5, 12.3}, {"#5F12.3;", 5, 12.3}, {"#5F1e3;", 5, 1000.0}, {"#5F -2 ;", 5, -2.0},
        {"#005F7;", 5, 7.0},   {"#05F8;", 5, 8.0},    {"#999F9;", 999, 9.0},   {"#12F-0,5;", 12, -0.5},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decode(c.command)) << c.command << ": no subscriber, so not processed";
        EXPECT_DOUBLE_EQ(terminal.Channel(c.channel).Value, c.value) << c.command;
    }
}

TEST_F(TerminalTest, MalformedCommandsAreDroppedAndKeepTheOldValue) {
    TTestInstrument& display = add("#5");
    compile();
    ASSERT_TRUE(decode("#5F3;"));
    const char* dropped[] = {
        "",       "#",        ";",         "5F1;",      "#5F1",     "#1000F1;", "#AF1;",    "#-1F1;",
        "# 5F1;", "#5f1;",    "#5F;",      "#5Fabc;",   "#5F1.234,5;", "#5X1;", "#12#5F1;", "#5F1;;x",
        "#F1;",   "#5F1e;",
    };
    for (const char* command : dropped) {
        EXPECT_FALSE(decode(command)) << '"' << command << '"';
        // Every dropped frame leaves channel 5 at the 3 stored by the valid one.
        EXPECT_DOUBLE_EQ(terminal.Channel(5).Value, 3.0) << '"' << command << '"';
    }
    // Only the valid frame reached the subscriber.
    EXPECT_EQ(display.SetValueCalls.load(), 1);
}

TEST_F(TerminalTest, NumberReachesEverySubscriberThroughItsFormula) {
    TTestInstrument& sum = add("#3+#4");
    TTestInstrument& twice = add("#3*2+1");
    TTestInstrument& other = add("#4");
    compile();
    // With channel 4 still 0, sum gives 5 + 0 = 5 and twice gives 5 × 2 + 1 = 11.
    EXPECT_TRUE(decode("#3F5;"));
    EXPECT_DOUBLE_EQ(sum.Value(), 5.0);
    EXPECT_DOUBLE_EQ(twice.Value(), 11.0);
    EXPECT_EQ(other.SetValueCalls.load(), 0);
    EXPECT_TRUE(decode("#4F2;"));
    // Once channel 4 holds 2, sum gives 5 + 2 = 7.
    EXPECT_DOUBLE_EQ(sum.Value(), 7.0);
    EXPECT_DOUBLE_EQ(other.Value(), 2.0);
    EXPECT_TRUE(sum.ValueIsNumber());
    // TakeNewValue reports a new value once and then clears it.
    EXPECT_TRUE(sum.TakeNewValue());
    EXPECT_FALSE(sum.TakeNewValue());
}

TEST_F(TerminalTest, ChannelNamedTwiceIsSubscribedOnce) {
    TTestInstrument& square = add("#3*#3");
    compile();
    // A formula naming channel 3 twice adds one subscription, so each store calls SetValue once.
    EXPECT_EQ(terminal.Channel(3).Subscribers.Count(), 1);
    decode("#3F4;");
    EXPECT_EQ(square.SetValueCalls.load(), 1);
    EXPECT_DOUBLE_EQ(square.Value(), 16.0);
}

TEST_F(TerminalTest, TextCommandsReachTextInstrumentsOnly) {
    TTestInstrument& label = add("#25", kFormulaText);
    TTestInstrument& numeric = add("#25");
    compile();
    EXPECT_TRUE(decode("#25STest;"));
    EXPECT_EQ(terminal.Channel(25).Text, "Test");
    EXPECT_EQ(label.Text(), "Test");
    EXPECT_FALSE(label.ValueIsNumber());
    EXPECT_EQ(numeric.SetValueCalls.load(), 0);
    // A text frame neither calls a numeric instrument nor marks a new value on it.
    EXPECT_FALSE(numeric.HasNewValue());
    EXPECT_TRUE(decode("#25S;"));
    EXPECT_EQ(label.Text(), "");
    EXPECT_TRUE(decode("#25F4;")) << "a subscriber was called, even if it ignores numbers";
    EXPECT_EQ(label.Text(), "");
    EXPECT_FALSE(label.ValueIsNumber());
}

TEST_F(TerminalTest, TextMayHoldTheFrameEnd) {
    // The text runs to the frame's last ';', so an inner ';' stays in it.
    decode("#7SA;B;");
    EXPECT_EQ(terminal.Channel(7).Text, "A;B");
}

TEST_F(TerminalTest, ChannelZeroGoesToTheConsoleWhenEnabled) {
    EXPECT_FALSE(decode("#0F12,3;"));
    // While the console is disabled, nothing is printed and the frame counts as unprocessed.
    EXPECT_EQ(console.Lines(), std::vector<std::string>{""});
    console.SetEnabled(true);
    EXPECT_TRUE(decode("#0F12,3;"));
    // "#000" is still channel 0, and the backslash-n pair in the text ends the console line.
    EXPECT_TRUE(decode("#000SEins\\n;"));
    // The number is printed with the comma separator, and the text follows on the same line.
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"12,3Eins", ""}));
    EXPECT_DOUBLE_EQ(terminal.Channel(0).Value, 0.0) << "channel 0 stores nothing";
}

TEST_F(TerminalTest, InvalidFormulasNeverReceiveValues) {
    TTestInstrument& broken = add("#5+");
    TTestInstrument& labelWithoutChannel = add("5", kFormulaText);
    TTestInstrument& labelWithTwo = add("#5+#6", kFormulaText);
    compile();
    // A trailing operator, a text formula without a channel and one with two channels all fail to
    // compile.
    EXPECT_FALSE(broken.FFormulaValid);
    EXPECT_FALSE(labelWithoutChannel.FFormulaValid);
    EXPECT_FALSE(labelWithTwo.FFormulaValid);
    // The invalid formulas got no subscription, so both frames go unprocessed.
    EXPECT_FALSE(decode("#5F1;"));
    EXPECT_FALSE(decode("#5SEins;"));
    EXPECT_FALSE(broken.HasNewValue());
    EXPECT_FALSE(labelWithTwo.HasNewValue());
}

TEST_F(TerminalTest, UnsubscribeRemovesTheInstrumentEverywhere) {
    TTestInstrument& gone = add("#1+#2");
    compile();
    terminal.Unsubscribe(&gone);
    EXPECT_FALSE(decode("#1F1;"));
    EXPECT_FALSE(decode("#2F1;"));
    EXPECT_EQ(gone.SetValueCalls.load(), 0);
    // Each decode's lock has been released, so no owner remains.
    EXPECT_EQ(terminal.DecoderOwner(), nullptr);
}

TEST_F(TerminalTest, SendGoesOutOnlyWhileConnected) {
    // Connected is still false here, so nothing reaches the sink.
    terminal.Send("#13F1;");
    EXPECT_TRUE(sink.Sent.empty());
    terminal.Connected = true;
    terminal.Send("#13F1;");
    terminal.Send("#25STest;");
    EXPECT_EQ(sink.Sent, (std::vector<std::string>{"#13F1;", "#25STest;"}));
}

TEST_F(TerminalTest, ResetChannelsClearsValuesAndSubscribers) {
    add("#5");
    compile();
    decode("#5F9;");
    terminal.ResetChannels();
    EXPECT_DOUBLE_EQ(terminal.Channel(5).Value, 0.0);
    EXPECT_EQ(terminal.Channel(5).Subscribers.Count(), 0);
}

// Ports (here three stand-ins and the window, -1) storing into channels, and which channels
// the table then says two ports wrote: the last writer first.
TEST_F(TerminalTest, TheTableRemembersWhichPortsWroteAChannel) {
    // Writer is an index into ports, or -1 for the window.
    struct TStore {
        int Writer;
        int32_t Channel;
        bool Text;
    };
    // Channel, the last writer and the other writer, matching the fields of TWriterClash.
    struct TClash {
        int32_t Channel;
        int Writer;
        int Other;
        bool operator==(const TClash&) const = default;
    };
    const struct {
        const char* Name;
        std::vector<TStore> Stores;
        std::vector<TClash> Expected;
    } cases[] = {
        {"one port", {{0, 1, false}, {0, 1, true}, {0, 2, false}}, {}},
        {"two ports, one channel", {{0, 1, false}, {1, 1, false}}, {{1, 1, 0}}},
        {"a text counts as a number", {{0, 1, true}, {1, 1, false}}, {{1, 1, 0}}},
        {"back and forth keeps the pair", {{0, 1, false}, {1, 1, false}, {0, 1, false}}, {{1, 0, 1}}},
        {"a third port takes the place of the first",
         {{0, 1, false}, {1, 1, false}, {2, 1, false}},
         {{1, 2, 1}}},
        {"the window writes as nobody", {{0, 3, false}, {-1, 3, false}, {0, 3, false}}, {}},
        {"in channel order",
         {{0, 9, false}, {1, 9, false}, {1, 2, false}, {2, 2, true}},
         {{2, 2, 1}, {9, 1, 0}}},
    };
    const char ports[3] = {};
    // Each index maps to the address of its element of ports, which serves as the writer's
    // identity; -1 maps to nullptr, a writer the table does not record.
    const auto writerOf = [&ports](int index) -> const void* { return index < 0 ? nullptr : &ports[index]; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty writer record.
        terminal.ForgetWriters();
        for (const TStore& store : c.Stores) {
            TDecoderLock lock(terminal, &terminal, writerOf(store.Writer));
            if (store.Text)
                terminal.StoreText(store.Channel, "x");
            else
                terminal.StoreNumber(store.Channel, 1.0);
        }
        std::vector<TWriterClash> expected;
        for (const TClash& clash : c.Expected)
            expected.push_back({clash.Channel, writerOf(clash.Writer), writerOf(clash.Other)});
        // Clashes come in channel order: channel 2 (last written by 2, before it by 1) precedes
        // channel 9.
        EXPECT_EQ(terminal.WriterClashes(), expected);
    }
}

TEST_F(TerminalTest, APortForgottenLeavesNoRecord) {
    // Two distinct objects, so their addresses differ and identify two ports.
    const char first = 0;
    const char second = 0;
    for (const void* writer : std::vector<const void*>{&first, &second, &first}) {
        TDecoderLock lock(terminal, &terminal, writer);
        terminal.StoreNumber(4, 1.0);
        terminal.StoreNumber(5, 1.0);
    }
    // After first, second, first, channels 4 and 5 each name first as last writer and second as
    // the other.
    ASSERT_EQ(terminal.WriterClashes().size(), 2u);
    terminal.ForgetWriter(&first);
    EXPECT_TRUE(terminal.WriterClashes().empty());
    // Forgetting first leaves second as the only writer of channel 4, so no clash remains.
    EXPECT_EQ(terminal.Channel(4).Writer, &second);
    // The port that stays clashes again once another writes its channel.
    {
        TDecoderLock lock(terminal, &terminal, &first);
        terminal.StoreNumber(4, 2.0);
    }
    EXPECT_EQ(terminal.WriterClashes(), (std::vector<TWriterClash>{{4, &first, &second}}));
    terminal.ForgetWriter(&second);
    EXPECT_EQ(terminal.Channel(4).Writer, &first);
    // Channel 5 was written only by first and second, and with both forgotten it has no writer.
    EXPECT_EQ(terminal.Channel(5).Writer, nullptr);
    EXPECT_EQ(terminal.Channel(5).OtherWriter, nullptr);
    {
        TDecoderLock lock(terminal, &terminal, &second);
        terminal.StoreNumber(4, 3.0);
    }
    terminal.ResetChannels();
    // ResetChannels also drops the writer record.
    EXPECT_TRUE(terminal.WriterClashes().empty());
    EXPECT_EQ(terminal.Channel(4).Writer, nullptr);
}

// An instrument that notices when two decodes overlap inside it.
class TOverlapProbe : public TTestInstrument {
public:
    using TTestInstrument::TTestInstrument;
    void SetValue(double value) override {
        // exchange returns the previous flag, so a true result means another call is already
        // inside.
        if (Inside.exchange(true))
            Overlaps.fetch_add(1);
        TTestInstrument::SetValue(value);
        // Stay inside a little, so that an overlap would be seen.
        for (int i = 0; i < 50; ++i)
            Spin.fetch_add(1, std::memory_order_relaxed);
        Inside.store(false);
    }
    std::atomic<bool> Inside{false};
    std::atomic<int> Overlaps{0};
    std::atomic<int> Spin{0};
};

TEST_F(TerminalTest, DecodesFromTwoThreadsNeverInterleave) {
    TOverlapProbe probe("#1+#2");
    instruments.Add(&probe);
    compile();
    constexpr int kPerThread = 20000;
    // Each thread passes its own local flag's address as owner, so the two threads hold locks with
    // different owners.
    auto worker = [this](const char* command) {
        for (int i = 0; i < kPerThread; ++i) {
            bool processed = false;
            TDecoderLock lock(terminal, &processed);
            terminal.Decoder(command, processed);
        }
    };
    std::thread first(worker, "#1F1;");
    std::thread second(worker, "#2F2;");
    first.join();
    second.join();
    // Zero overlaps means the lock kept the two decodes from running SetValue at the same time.
    EXPECT_EQ(probe.Overlaps.load(), 0);
    EXPECT_EQ(probe.SetValueCalls.load(), 2 * kPerThread);
    // Whatever the order, the channels end at 1 and 2, so #1+#2 gives 3.
    EXPECT_DOUBLE_EQ(probe.Value(), 3.0);
    EXPECT_EQ(terminal.DecoderOwner(), nullptr);
}

} // namespace
