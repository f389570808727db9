/*
 * Checks Tokenise, which cuts formula text into a token list and collects the channel numbers it
 * meets, and the operator and function tables the tokens refer to. Each case tokenises into fresh
 * lists and compares a one-line rendering of the tokens, and the channels, with the expected ones.
 * Error cases require a false result and exactly one captured report, whose before and after parts
 * together rebuild the source. They also require the tokens cut before the failure to stay in the
 * list. A final test reads the tables before and after filling them twice.
 */
#include "core/Lexer.h"

#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The fixture supplies reports(), the messages captured during a call, which each test reads and
// clears.
class LexerTest : public TTraceCaptureTest {};

// One token per word: "int:7", "real:1.25", "str:ab", "op:+", "fn:min/0", "ch:5".
std::string render(const TTokenList& tokens) {
    // Words are separated only between tokens, so an empty list renders as "" and no blank leads
    // or trails.
    std::string text;
    for (const auto& token : tokens) {
        if (!text.empty())
            text += ' ';
        switch (token->Kind) {
        case kIntToken:
            text += "int:" + std::to_string(static_cast<const TIntToken&>(*token).Value);
            break;
        case kRealToken: {
            char buffer[32];
            // %.17g gives enough digits to tell any two doubles apart and drops a bare point, so
            // 1.25 prints as "1.25" and 12.0 as "12", matching "real:12" for "12.".
            std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<const TRealToken&>(*token).Value);
            text += std::string("real:") + buffer;
            break;
        }
        case kStringToken:
            text += "str:" + static_cast<const TStringToken&>(*token).Text;
            break;
        case kOperatorToken:
            // The name is looked up through OperatorDef by id, so every rendering also exercises
            // the operator table.
            text += "op:" + OperatorDef(static_cast<const TOperatorToken&>(*token).OperatorId).Name;
            break;
        case kFunctionToken: {
            const auto& function = static_cast<const TFunctionToken&>(*token);
            // Every lexer case expects "/0": the argument count is filled in only when the parser
            // counts the arguments, as the parser tests show with "min[2]".
            text += "fn:" + FunctionDef(function.FunctionId).Name + "/" + std::to_string(function.ArgCount);
            break;
        }
        case kChannelToken:
            text += "ch:" + std::to_string(static_cast<const TChannelToken&>(*token).Channel);
            break;
        // An unknown kind renders as "?" so the mismatch shows up in the string comparison.
        default:
            text += "?";
        }
    }
    return text;
}

// The list is copied into a std::vector so that EXPECT_EQ can compare it with the expected
// channels and print both.
std::vector<int32_t> toVector(const TIntList& list) {
    return {list.begin(), list.end()};
}

// The tokens field holds the expected rendering. The channels field lists channels in source
// order, keeping duplicates, as "#5*#5" giving {5, 5} shows.
struct LexCase {
    const char* name;
    std::string source;
    std::string tokens;
    std::vector<int32_t> channels;
};

TEST_F(LexerTest, CutsValidFormulasIntoTokens) {
    const LexCase cases[] = {
        {"channel plus integer", "#5+1", "ch:5 op:+ int:1", {5}},
        {"duplicate channels kept", "#5*#5", "ch:5 op:* ch:5", {5, 5}},
        {"channels in order", "#3+#1-#3", "ch:3 op:+ ch:1 op:- ch:3", {3, 1, 3}},
        {"blanks and tabs around", " \t #12 \t ", "ch:12", {12}},
        {"tabs between tokens", "#1\t+\t2", "ch:1 op:+ int:2", {1}},
        {"trailing control characters", "#1\r\n\x01", "ch:1", {1}},
        {"highest channel", "#999", "ch:999", {999}},
        {"channel zero", "#0", "ch:0", {0}},
        {"leading zeros in channel", "#007", "ch:7", {7}},
        {"real", "1.25", "real:1.25", {}},
        {"integer", "7", "int:7", {}},
        {"integer with leading zeros", "007", "int:7", {}},
        {"largest integer", "2147483647", "int:2147483647", {}},
        {"point at the end", "12.", "real:12", {}},
        {"double equals before equals", "2==3", "int:2 op:== int:3", {}},
        {"single equals", "1=2", "int:1 op:= int:2", {}},
        {"not equal before divide", "1/=2", "int:1 op:/= int:2", {}},
        {"less or equal", "1<=2", "int:1 op:<= int:2", {}},
        {"greater or equal", "1>=2", "int:1 op:>= int:2", {}},
        {"all single operators", "<>+-*/^(),;", "op:< op:> op:+ op:- op:* op:/ op:^ op:( op:) op:, op:;", {}},
        {"function call", "min(#1;#2)", "fn:min/0 op:( ch:1 op:; ch:2 op:)", {1, 2}},
        {"functions", "max pi", "fn:max/0 fn:pi/0", {}},
        {"escaped quote", "'ab/'c'", "str:ab'c", {}},
        {"closed by the other quote", "'ab\"", "str:ab", {}},
        {"double quoted", "\"x y\"", "str:x y", {}},
        {"empty text", "''", "str:", {}},
        {"escape at the start", "'/'a'", "str:'a", {}},
        {"slash not before a quote", "'a/b'", "str:a/b", {}},
        {"number directly after channel", "#1 2", "ch:1 int:2", {1}},
    };
    for (const auto& c : cases) {
        // The fixture keeps reports across cases, so they are cleared per case; otherwise one
        // case's report would fail the next one's empty check.
        reports().clear();
        TTokenList tokens;
        TIntList channels;
        EXPECT_TRUE(Tokenise(c.source, tokens, channels)) << c.name;
        EXPECT_EQ(render(tokens), c.tokens) << c.name;
        EXPECT_EQ(toVector(channels), c.channels) << c.name;
        // A successful tokenisation must report nothing at all, not even a warning.
        EXPECT_TRUE(reports().empty()) << c.name;
    }
}

// The report's after part is not stored here, because it is checked by rebuilding the source from
// before plus after.
struct LexErrorCase {
    const char* name;
    std::string source;
    const char* message;
    const char* before; // the source up to the reported position
    std::string tokensKept;
};

TEST_F(LexerTest, RefusesInvalidFormulasWithOneExactReport) {
    // kIncomplete starts with the same text as kUnclassifiable. kTooHigh has no trailing ", ",
    // unlike the other three messages.
    constexpr const char* kUnclassifiable = "Lexer: Unclassifiable statement, ";
    constexpr const char* kIncomplete = "Lexer: Unclassifiable statement, Incomplete Source identifier, ";
    constexpr const char* kTooHigh = "Lexer: Highest allowed Channel number #999";
    constexpr const char* kNotEnded = "Lexer: Character string started but not ended, ";
    // Take "1+#99999999999999999999": the long digit run is refused as too high rather than
    // overflowing, and the report falls at the '#' with "1+" before it. In the same way "minx"
    // keeps the min token and fails at "x".
    const LexErrorCase cases[] = {
        {"channel 1000", "#1000", kTooHigh, "", ""},
        {"huge channel run", "1+#99999999999999999999", kTooHigh, "1+", "int:1 op:+"},
        {"blank after hash", "# 5", kIncomplete, "", ""},
        {"lone trailing hash", "1+#", kIncomplete, "1+", "int:1 op:+"},
        {"letter after hash", "#a", kIncomplete, "", ""},
        {"point first", ".5", kUnclassifiable, "", ""},
        {"second point", "1+1.2.3", kUnclassifiable, "1+", "int:1 op:+"},
        {"integer beyond 32 bits", "2147483648", kUnclassifiable, "", ""},
        {"unclosed text", "'abc", kNotEnded, "", ""},
        {"only escaped quote", "1+'ab/'", kNotEnded, "1+", "int:1 op:+"},
        {"name without boundary", "minx", kUnclassifiable, "min", "fn:min/0"},
        {"upper case function", "MIN(1)", kUnclassifiable, "", ""},
        {"capital pi", "Pi()", kUnclassifiable, "", ""},
        {"line break inside", "1\n+2", kUnclassifiable, "1", "int:1"},
        {"letter after channel", "#5$", kUnclassifiable, "#5", "ch:5"},
        {"non-ASCII character", "1+\xc3\xa4", kUnclassifiable, "1+", "int:1 op:+"},
    };
    for (const auto& c : cases) {
        reports().clear();
        TTokenList tokens;
        TIntList channels;
        EXPECT_FALSE(Tokenise(c.source, tokens, channels)) << c.name;
        // ASSERT rather than EXPECT, so the reports()[0] reads below never index an empty list.
        ASSERT_EQ(reports().size(), 1U) << c.name;
        EXPECT_EQ(reports()[0].message, c.message) << c.name;
        EXPECT_EQ(reports()[0].before, c.before) << c.name;
        // The report splits the source at the failure position without dropping or adding any
        // character.
        EXPECT_EQ(reports()[0].before + reports()[0].after, c.source) << c.name;
        EXPECT_EQ(render(tokens), c.tokensKept) << c.name;
    }
}

TEST_F(LexerTest, EmptyOrBlankTextFailsSilently) {
    // Each literal is copied into a std::string so that Tokenise and the failure message receive
    // the same text.
    for (const std::string source : {"", " ", " \t ", "\r\n"}) {
        TTokenList tokens;
        TIntList channels;
        // Blank input returns false but, unlike the error cases, reports nothing and leaves both
        // lists empty.
        EXPECT_FALSE(Tokenise(source, tokens, channels)) << '"' << source << '"';
        EXPECT_TRUE(tokens.empty());
        EXPECT_EQ(channels.Count(), 0);
    }
    // Checked once after the loop: nothing clears reports in between, so a report from any of the
    // four sources would show here.
    EXPECT_TRUE(reports().empty());
}

TEST_F(LexerTest, ChannelsAreCollectedOnlyUpToTheFailure) {
    TTokenList tokens;
    TIntList channels;
    // The #4 channel is collected, #2000 fails as too high, and #5 is never reached, so channels
    // holds only {4}.
    EXPECT_FALSE(Tokenise("#4+#2000+#5", tokens, channels));
    EXPECT_EQ(toVector(channels), std::vector<int32_t>{4});
}

// A plain TEST without the fixture: the tables must already be readable before any Init call, and
// calling each Init twice must leave them unchanged.
TEST(LexerTables, AreFilledBeforeAnyStartUpAndRefillIdempotently) {
    struct OperatorRow {
        const char* name;
        int32_t priority;
        bool infix;
    };
    // Rows are in id order, so operator id n is described by operators[n - 1].
    const OperatorRow operators[] = {
        {"==", 6, true}, {"=", 4, false}, {"(", 3, false}, {")", 3, false}, {",", 3, false}, {";", 3, false},
        {"/=", 6, true}, {"<=", 6, true}, {"<", 6, true},  {">=", 6, true}, {">", 6, true},  {"+", 8, true},
        {"-", 8, true},  {"*", 9, true},  {"/", 9, true},  {"^", 10, true},
    };
    const auto check = [&] {
        for (int32_t id = 1; id <= 16; ++id) {
            const OperatorRow& row = operators[id - 1];
            EXPECT_EQ(OperatorDef(id).Id, id);
            EXPECT_EQ(OperatorDef(id).Name, row.name) << id;
            EXPECT_EQ(OperatorDef(id).Priority, row.priority) << id;
            EXPECT_EQ(OperatorDef(id).IsInfix, row.infix) << id;
        }
        // The entry after the sixteenth operator has Id 0.
        EXPECT_EQ(OperatorTable[16].Id, 0);
        EXPECT_EQ(FunctionDef(kFnMin).Name, "min");
        EXPECT_TRUE(FunctionDef(kFnMin).VariableArgs);
        EXPECT_EQ(FunctionDef(kFnMin).MinArgs, 1);
        EXPECT_EQ(FunctionDef(kFnMax).Name, "max");
        EXPECT_EQ(FunctionDef(kFnMax).MaxArgs, 0);
        EXPECT_EQ(FunctionDef(kFnPi).Name, "pi");
        EXPECT_FALSE(FunctionDef(kFnPi).VariableArgs);
        EXPECT_EQ(FunctionDef(kFnPi).MinArgs, 0);
        // Likewise, the entry after the three functions has Id 0.
        EXPECT_EQ(FunctionTable[3].Id, 0);
    };
    check();
    InitOperatorTable();
    InitFunctionTable();
    InitOperatorTable();
    InitFunctionTable();
    // This second check passes only if refilling reproduces the same rows rather than appending to
    // the tables or altering them.
    check();
}

} // namespace
