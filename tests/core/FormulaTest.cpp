/*
 * Tests compiling formula sources into evaluation sequences and channel subscriptions, evaluating
 * them when number commands arrive, and reporting why a source does not compile. The fixture owns
 * the instruments, a terminal and two lists. add appends an instrument, compile runs CompileAll
 * over every instrument and fills the tick list, and decode feeds one command through the terminal
 * under a decoder lock. A changed source takes effect only when compile runs again, so tests call
 * compile after every add or SetSource that should count.
 */
#include "core/Formula.h"

#include "TestInstrument.h"
#include "core/Terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class FormulaTest : public ::testing::Test {
protected:
    // Instruments are held through unique_ptr, so the raw pointers kept in the instrument list
    // stay valid while the vector grows. By default an instrument is numeric and wants the tick.
    TTestInstrument& add(std::string source, int32_t kind = kFormulaNumeric, bool wantsTick = true) {
        owned.push_back(std::make_unique<TTestInstrument>(std::move(source), kind, wantsTick));
        instruments.Add(owned.back().get());
        return *owned.back();
    }
    void compile() { CompileAll(terminal, instruments, tickList); }
    void decode(std::string_view command) {
        bool processed = false;
        TDecoderLock lock(terminal, this);
        terminal.Decoder(command, processed);
    }

    TTerminal terminal;
    std::vector<std::unique_ptr<TTestInstrument>> owned;
    TInstrumentList instruments;
    TInstrumentList tickList;
};

TEST_F(FormulaTest, CompileSetsValidityAndSubscriptionsPerKind) {
    struct Case {
        const char* source;
        int32_t kind;
        bool valid;
        std::vector<int32_t> subscribed;
    };
    // By kind: a numeric source may be any expression, even one without channels, and subscribes
    // each channel once although #3 appears twice. A text source needs exactly one channel and may
    // have arithmetic around it. An output subscribes its channel even when the rest does not
    // parse, but it refuses channel 1000.
    const Case cases[] = {
        {"#5", kFormulaNumeric, true, {5}},          {"#3*#4+#3", kFormulaNumeric, true, {3, 4}},
        {"1+2", kFormulaNumeric, true, {}},          {"#5+", kFormulaNumeric, false, {}},
        {"", kFormulaNumeric, false, {}},            {"#5", kFormulaText, true, {5}},
        {"#5+1", kFormulaText, true, {5}},           {"5", kFormulaText, false, {}},
        {"#5+#5", kFormulaText, false, {}},          {"#13", kFormulaOutput, true, {13}},
        {"#13+", kFormulaOutput, true, {13}},        {"#1000", kFormulaOutput, false, {}},
    };
    for (const auto& c : cases) {
        // Both containers are cleared, so each compile sees a single instrument. The check over
        // every channel then proves that the previous case's subscriptions are gone.
        owned.clear();
        instruments.Clear();
        TTestInstrument& element = add(c.source, c.kind);
        compile();
        EXPECT_EQ(element.FFormulaValid, c.valid) << c.source;
        for (int32_t channel = 0; channel < kChannelCount; ++channel) {
            const bool expected = std::find(c.subscribed.begin(), c.subscribed.end(), channel) != c.subscribed.end();
            ASSERT_EQ(terminal.Channel(channel).Subscribers.Contains(&element), expected)
                << c.source << " channel " << channel;
        }
        // Only numeric formulas keep an evaluation sequence. For the other kinds it stays empty
        // even when the formula is valid.
        if (c.kind != kFormulaNumeric) {
            EXPECT_EQ(element.FRpn.Count(), 0) << c.source;
        }
    }
}

TEST_F(FormulaTest, RecompileReplacesOldSubscriptions) {
    TTestInstrument& element = add("#1");
    compile();
    element.SetSource("#2");
    decode("#1F5;");
    EXPECT_DOUBLE_EQ(element.Value(), 5.0) << "a changed formula takes effect only at the next compile";
    compile();
    EXPECT_FALSE(terminal.Channel(1).Subscribers.Contains(&element));
    decode("#2F7;");
    EXPECT_DOUBLE_EQ(element.Value(), 7.0);
}

TEST_F(FormulaTest, EvaluationUsesLatestValuesOfAllNamedChannels) {
    // Worked: after #3 gets 10, #4 is still 0, so (10-0)/2 gives 5. Setting #4 to 4 gives 3, and
    // setting it to 10 gives 0.
    TTestInstrument& element = add("(#3-#4)/2");
    compile();
    decode("#3F10;");
    EXPECT_DOUBLE_EQ(element.Value(), 5.0);
    decode("#4F4;");
    EXPECT_DOUBLE_EQ(element.Value(), 3.0);
    decode("#4F10;");
    EXPECT_DOUBLE_EQ(element.Value(), 0.0);
}

TEST_F(FormulaTest, DivisionByZeroHandsOverNaN) {
    // 1/0 gives NaN, and adding 5 keeps it NaN rather than giving 5.
    TTestInstrument& element = add("1/#9+5");
    compile();
    decode("#9F0;");
    EXPECT_TRUE(std::isnan(element.Value()));
}

TEST_F(FormulaTest, TickListKeepsInstrumentsThatWantTheTickInOrder) {
    TTestInstrument& first = add("#1");
    add("#2", kFormulaOutput, false);
    // Only instruments created wanting the tick enter the tick list, in the order they were added.
    // An invalid formula does not keep its instrument out.
    TTestInstrument& third = add("broken+", kFormulaNumeric, true);
    compile();
    ASSERT_EQ(tickList.Count(), 2);
    EXPECT_EQ(tickList[0], &first);
    EXPECT_EQ(tickList[1], &third);
}

TEST_F(FormulaTest, CalculateAndTakeTextIgnoreTheWrongKind) {
    TTestInstrument& output = add("#5", kFormulaOutput);
    compile();
    // On an output instrument neither Calculate nor TakeText sets a new value.
    Calculate(terminal.Interpreter(), output);
    TakeText(terminal, output);
    EXPECT_FALSE(output.HasNewValue());
}

TEST_F(FormulaTest, NameAndFormulaAreCut) {
    TTestInstrument& element = add("");
    // Names are cut to 32 and sources to 255. The last case keeps 31 letters plus one two-byte
    // character, 33 bytes, so the name limit counts characters rather than bytes and does not
    // split a character.
    element.SetName(std::string(40, 'n'));
    EXPECT_EQ(element.FName, std::string(32, 'n'));
    element.SetSource(std::string(300, '1'));
    EXPECT_EQ(element.FSource.size(), 255u);
    element.SetName(std::string(31, 'a') + "\xC3\xA4\xC3\xA4"); // two umlauts at the limit
    EXPECT_EQ(element.FName, std::string(31, 'a') + "\xC3\xA4");
}

TEST_F(FormulaTest, AFormulaThatDoesNotCompileIsReportedWithTheFirstReportOfLexerOrParser) {
    struct Case {
        const char* name;
        const char* source;
        int32_t kind;
        const char* report;
    };
    // Only the first failure is reported, prefixed with its stage. An empty report means the
    // formula compiles.
    const Case cases[] = {
        {"valid numeric", "#5+1", kFormulaNumeric, ""},
        {"valid text", "#7", kFormulaText, ""},
        {"valid output", "#9", kFormulaOutput, ""},
        {"operator where an operand belongs", "#5+*2)(", kFormulaNumeric,
         "Unclassifiable statement, expected operand"},
        {"character the lexer does not know", "#5+$x", kFormulaNumeric, "Lexer: Unclassifiable statement: $x"},
        {"channel above 999", "#1000", kFormulaNumeric, "Lexer: Highest allowed Channel number #999: #1000"},
        {"formula cut in the middle", "(#5+", kFormulaNumeric, "Parser: Statement incomplete"},
        {"text formula of two channels", "#1+#2", kFormulaText, "Binding: Exactly one channel expected"},
        {"output without a channel", "5", kFormulaOutput, "Binding: Exactly one channel expected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormulaReport(c.source, c.kind), c.report) << c.name;
}

TEST_F(FormulaTest, TheReportAgreesWithTheCompile) {
    TTestInstrument& broken = add("#5+*2)(");
    TTestInstrument& fine = add("#5*2");
    compile();
    EXPECT_FALSE(broken.FFormulaValid);
    EXPECT_TRUE(fine.FFormulaValid);
    // FormulaReport takes the stored source and kind, so its verdict can be checked against the
    // FFormulaValid that CompileAll set.
    EXPECT_FALSE(FormulaReport(broken.FSource, broken.FFormulaKind).empty());
    EXPECT_TRUE(FormulaReport(fine.FSource, fine.FFormulaKind).empty());
}

} // namespace
