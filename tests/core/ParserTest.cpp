/*
 * Checks Parse, which turns a token list from Tokenise into a reverse Polish sequence (TRpn) and
 * rewrites unary minus in that list. Each case tokenises, parses, and compares a space-separated
 * rendering in which a function shows the argument count the parser found. Further tests check
 * that the sequence points at the list's own tokens and that Steps mirrors it entry for entry.
 * They also check that each malformed formula gives one exact report, and that a TParser object
 * still works after a failed parse.
 */
#include "core/Parser.h"

#include "core/Lexer.h"
#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ParserTest : public TTraceCaptureTest {};

// The sequence in token texts; a function shows its argument count: "#1 #2 min[2]".
std::string render(const TRpn& rpn) {
    std::string text;
    for (int32_t i = 0; i < rpn.Count(); ++i) {
        const TToken* token = rpn[i];
        if (!text.empty())
            text += ' ';
        switch (token->Kind) {
        case kIntToken:
            text += std::to_string(static_cast<const TIntToken*>(token)->Value);
            break;
        case kRealToken: {
            char buffer[32];
            // %g prints 1.5 as "1.5" and drops a bare fractional part.
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<const TRealToken*>(token)->Value);
            text += buffer;
            break;
        }
        case kOperatorToken:
            text += OperatorDef(static_cast<const TOperatorToken*>(token)->OperatorId).Name;
            break;
        case kFunctionToken: {
            const auto* function = static_cast<const TFunctionToken*>(token);
            text += FunctionDef(function->FunctionId).Name;
            text += '[';
            text += std::to_string(function->ArgCount);
            text += ']';
            break;
        }
        case kChannelToken:
            text += '#';
            text += std::to_string(static_cast<const TChannelToken*>(token)->Channel);
            break;
        default:
            text += "?";
        }
    }
    return text;
}

struct ParseCase {
    const char* source;
    const char* rpn;
};

TEST_F(ParserTest, WritesWellFormedFormulasInReversePolishOrder) {
    // Equal priorities group from the left, even for ^: "2^3^2" gives "2 3 ^ 2 ^". A stray ")" or
    // a ";" ends the formula early, so "1+2)" parses as "1 2 +" and "1;2" as just "1". Unary minus
    // becomes -1 times its operand, binding tighter than ^ in "-2^2", which gives "-1 2 * 2 ^".
    const ParseCase cases[] = {
        {"#5", "#5"},
        {"(#5)", "#5"},
        {"((1))", "1"},
        {"1+2)", "1 2 +"},
        {"1;2", "1"},
        {"1+2*3", "1 2 3 * +"},
        {"1*2+3", "1 2 * 3 +"},
        {"8-3-2", "8 3 - 2 -"},
        {"8/4*2", "8 4 / 2 *"},
        {"2^3^2", "2 3 ^ 2 ^"},
        {"2*3^2", "2 3 2 ^ *"},
        {"(1+2)*3", "1 2 + 3 *"},
        {"1<2*3+4", "1 2 3 * 4 + <"},
        {"1+2*3^4-5", "1 2 3 4 ^ * + 5 -"},
        {"1==2+3", "1 2 3 + =="},
        {"1/=2", "1 2 /="},
        {"#1>#2", "#1 #2 >"},
        {"1<=2", "1 2 <="},
        {"1>=2", "1 2 >="},
        {"1<2<3", "1 2 < 3 <"},
        {"1.5*#3", "1.5 #3 *"},
        {"min(#1;#2+1)", "#1 #2 1 + min[2]"},
        {"pi()", "pi[0]"},
        {"pi()*2", "pi[0] 2 *"},
        {"min(7)", "7 min[1]"},
        {"max(1;2;3;4)", "1 2 3 4 max[4]"},
        {"max(min(1;2);(3))", "1 2 min[2] 3 max[2]"},
        {"-#3*2", "-1 #3 * 2 *"},
        {"-2^2", "-1 2 * 2 ^"},
        {"-(1+2)", "-1 1 2 + *"},
        {"2*(-3)", "2 -1 3 * *"},
        {"min(-1;-#2)", "-1 1 * -1 #2 * min[2]"},
        {"-min(1)", "-1 1 min[1] *"},
    };
    for (const auto& c : cases) {
        reports().clear();
        TTokenList tokens;
        TIntList channels;
        TRpn rpn;
        ASSERT_TRUE(Tokenise(c.source, tokens, channels)) << c.source;
        EXPECT_TRUE(Parse(tokens, rpn)) << c.source;
        EXPECT_EQ(render(rpn), c.rpn) << c.source;
        EXPECT_TRUE(reports().empty()) << c.source;
        // Steps must hold one entry per token of the sequence.
        ASSERT_EQ(rpn.Steps().size(), static_cast<size_t>(rpn.Count())) << c.source;
    }
}

// Parse changes the token list itself: "-#3" comes in as two tokens and leaves as three, with -1
// inserted and the minus turned into times.
TEST_F(ParserTest, UnaryMinusInsertsMinusOneAndTurnsTheMinusIntoTimes) {
    TTokenList tokens;
    TIntList channels;
    TRpn rpn;
    ASSERT_TRUE(Tokenise("-#3", tokens, channels));
    ASSERT_EQ(tokens.size(), 2U);
    ASSERT_TRUE(Parse(tokens, rpn));
    ASSERT_EQ(tokens.size(), 3U);
    ASSERT_EQ(tokens[0]->Kind, kIntToken);
    EXPECT_EQ(static_cast<const TIntToken&>(*tokens[0]).Value, -1);
    ASSERT_EQ(tokens[1]->Kind, kOperatorToken);
    EXPECT_EQ(static_cast<const TOperatorToken&>(*tokens[1]).OperatorId, kOpTimes);
    EXPECT_EQ(tokens[2]->Kind, kChannelToken);
    // The sequence refers to the tokens of the list, not to copies.
    EXPECT_EQ(rpn[0], tokens[0].get());
    // rpn reads "-1 #3 *", so its third entry is the former minus token at tokens[1].
    EXPECT_EQ(rpn[2], tokens[1].get());
}

TEST_F(ParserTest, StepsMirrorTheSequence) {
    TTokenList tokens;
    TIntList channels;
    TRpn rpn;
    ASSERT_TRUE(Tokenise("max(#7;2.5)/3", tokens, channels));
    ASSERT_TRUE(Parse(tokens, rpn));
    // Each step copies the token's kind, its id (channel, function or operator) and its number.
    // The integer 3 is stored as Number 3.0, just as the real 2.5 is.
    const auto& steps = rpn.Steps();
    ASSERT_EQ(steps.size(), 5U);
    EXPECT_EQ(steps[0].Kind, kChannelToken);
    EXPECT_EQ(steps[0].Id, 7);
    EXPECT_EQ(steps[1].Kind, kRealToken);
    EXPECT_EQ(steps[1].Number, 2.5);
    EXPECT_EQ(steps[2].Kind, kFunctionToken);
    EXPECT_EQ(steps[2].Id, kFnMax);
    EXPECT_EQ(steps[2].ArgCount, 2);
    EXPECT_EQ(steps[3].Kind, kIntToken);
    EXPECT_EQ(steps[3].Number, 3.0);
    EXPECT_EQ(steps[4].Kind, kOperatorToken);
    EXPECT_EQ(steps[4].Id, kOpDivide);
    // Clear empties both the sequence and its steps.
    rpn.Clear();
    EXPECT_EQ(rpn.Count(), 0);
    EXPECT_TRUE(rpn.Steps().empty());
}

struct ParseErrorCase {
    const char* source;
    const char* message;
};

// Every case lexes cleanly but fails to parse. The report always has before "" and after "-", so
// it does not point into the source. Note "2*-3": a minus straight after another operator is
// refused as a missing operand, while "2*(-3)" parses.
TEST_F(ParserTest, RefusesMalformedFormulasWithOneExactReport) {
    constexpr const char* kIncomplete = "Parser: Statement incomplete";
    constexpr const char* kWrongOperator = "Unclassifiable statement, missing or wrong operator";
    constexpr const char* kExpectedOperator = "Unclassifiable statement, expected operator";
    constexpr const char* kExpectedOperand = "Unclassifiable statement, expected operand";
    constexpr const char* kClosingBracket = "Closing bracket expected";
    constexpr const char* kExpectedOpen = "Parser: Expected '(' ";
    constexpr const char* kArguments = "Parser: Wrong number of arguments!";
    const ParseErrorCase cases[] = {
        {"(1+2", kClosingBracket},
        {"((1)", kClosingBracket},
        {"(1;2)", kClosingBracket},
        {"1+", kIncomplete},
        {"-", kIncomplete},
        {"(", kIncomplete},
        {"pi", kIncomplete},
        {"min(1", kIncomplete},
        {"min(1;", kIncomplete},
        {"pi+1", kExpectedOpen},
        {"min 1", kExpectedOpen},
        {"min()", kArguments},
        {"max()", kArguments},
        {"pi(1)", kArguments},
        {"1=2", kWrongOperator},
        {"1,2", kWrongOperator},
        {"1+2=3", kWrongOperator},
        {"2 3", kExpectedOperator},
        {"#1#2", kExpectedOperator},
        {"1+2 3", kExpectedOperator},
        {"(1)2", kExpectedOperator},
        {"'abc'", kExpectedOperand},
        {"1+'a'", kExpectedOperand},
        {"2*-3", kExpectedOperand},
        {"--1", kExpectedOperand},
        {"+1", kExpectedOperand},
        {")", kExpectedOperand},
        {"()", kExpectedOperand},
        {"min(1;)", kExpectedOperand},
        {"min(;1)", kExpectedOperand},
    };
    for (const auto& c : cases) {
        reports().clear();
        TTokenList tokens;
        TIntList channels;
        TRpn rpn;
        ASSERT_TRUE(Tokenise(c.source, tokens, channels)) << c.source;
        EXPECT_FALSE(Parse(tokens, rpn)) << c.source;
        ASSERT_EQ(reports().size(), 1U) << c.source;
        EXPECT_EQ(reports()[0].message, c.message) << c.source;
        EXPECT_EQ(reports()[0].before, "") << c.source;
        EXPECT_EQ(reports()[0].after, "-") << c.source;
    }
}

// An empty token list is reported as incomplete, whereas Tokenise fails silently on blank text.
TEST_F(ParserTest, AnEmptyTokenListIsIncomplete) {
    TTokenList tokens;
    TRpn rpn;
    EXPECT_FALSE(Parse(tokens, rpn));
    ASSERT_EQ(reports().size(), 1U);
    EXPECT_EQ(reports()[0].message, "Parser: Statement incomplete");
}

// A failed parse must leave nothing in the object that spoils the next call on it.
TEST_F(ParserTest, AParserObjectCanBeReusedAfterAFailure) {
    TParser parser;
    TTokenList bad;
    TTokenList good;
    TIntList channels;
    TRpn badRpn;
    TRpn goodRpn;
    ASSERT_TRUE(Tokenise("1+", bad, channels));
    ASSERT_TRUE(Tokenise("1+2", good, channels));
    EXPECT_FALSE(parser.Parse(bad, badRpn));
    EXPECT_TRUE(parser.Parse(good, goodRpn));
    EXPECT_EQ(render(goodRpn), "1 2 +");
}

} // namespace
