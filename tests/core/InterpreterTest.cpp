/*
 * Tests the interpreter that evaluates parsed formula sequences over an array of channels, using a
 * bounded stack and sending runtime problems to a trace hook. The fixture sends every report into
 * a global vector, compiles sources through Tokenise and then Parse, and builds sequences by hand
 * to reach steps the parser never writes. A TCompiled keeps its tokens alive together with the
 * sequence that points at them, and handBuilt owns hand-made steps for the fixture's lifetime.
 * Several tests compare two routes to one result, constant operands against channel operands and a
 * plain sequence against the same steps walked with checks. They compare with same, which treats
 * NaN as equal and tells -0.0 from 0.0.
 */
#include "core/Interpreter.h"

#include "core/Lexer.h"
#include "core/Parser.h"
#include "core/Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Global because the trace hook is a plain function with no context argument. SetUp clears it and
// installs the hook, and TearDown removes the hook.
std::vector<std::string> reports;

void captureReport(std::string_view message, std::string_view, std::string_view) {
    reports.emplace_back(message);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kDivideByZero = "Runtime error: Divide by zero";
constexpr const char* kEmpty = "Cant perform pop operation from empty UPNstack!";
constexpr const char* kOverflow = "Overflow of UPNStack, max 1000 Items";

// A compiled formula: the sequence refers to the tokens, so both live together.
struct TCompiled {
    TTokenList tokens;
    TIntList channels;
    TRpn rpn;
};

class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        SetTraceHook(&captureReport);
    }
    void TearDown() override { SetTraceHook(nullptr); }

    // Returns the result even when compiling failed, so the test carries on and the failure shows
    // through EXPECT_TRUE. The unique_ptr keeps the tokens at a fixed address, so the sequence's
    // pointers into them stay valid.
    std::unique_ptr<TCompiled> compile(const std::string& source) {
        auto compiled = std::make_unique<TCompiled>();
        const bool ok =
            Tokenise(source, compiled->tokens, compiled->channels) && Parse(compiled->tokens, compiled->rpn);
        EXPECT_TRUE(ok) << source;
        return compiled;
    }

    // The compiled object is a temporary that lives until the end of the full expression, so it
    // outlasts Interpret.
    double evaluate(const std::string& source) { return interpreter.Interpret(compile(source)->rpn); }

    // Hand-built sequences reach steps the parser never writes.
    template <class T, class... Args> void addStep(TRpn& rpn, Args... args) {
        // handBuilt owns the step, so the raw pointer added to the sequence stays valid until the
        // fixture is destroyed.
        handBuilt.push_back(std::make_unique<T>(args...));
        rpn.Add(handBuilt.back().get());
    }
    // Copies only the pointers; the steps stay owned by the list they came from.
    void addSteps(TRpn& rpn, const TRpn& from) {
        for (int32_t i = 0; i < from.Count(); ++i)
            rpn.Add(from[i]);
    }

    // One TKanal per channel. Channels a test does not set read as 0.
    std::vector<TKanal> channels = std::vector<TKanal>(kChannelCount);
    TUPNStack stack;
    TInterpreter interpreter{stack, channels.data()};
    TTokenList handBuilt;
};

// Equal values, with NaN equal to NaN and the sign of zero and infinity respected.
bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // signbit tells 0.0 from -0.0, which == treats as equal. The min and max cases depend on this.
    return a == b && std::signbit(a) == std::signbit(b);
}

struct EvalCase {
    const char* source;
    double expected;
};

// Channels 1 to 5 are set by the test, and #6 stays 0. Worked: "-2^2" gives 4, so the sign binds
// tighter than ^, and "2^3^2" gives 64, so ^ groups from the left. Division by zero gives NaN
// rather than infinity. An exponent past the int range is taken as real, so (-1)^(2147483647+1) is
// NaN. min and max skip a NaN first argument but return a NaN from a later one. Every comparison
// with NaN gives 0 except /=. A non-integer exponent must equal exp(b·log a) exactly.
const EvalCase kEvalCases[] = {
    {"#5", 12.3},
    {"#6", 0.0},
    {"7/2", 3.5},
    {"8-3-2", 3.0},
    {"2^3^2", 64.0},
    {"-2^2", 4.0},
    {"2*(-3)", -6.0},
    {"-#3*2", -8.0},
    {"(#3-#4)/2", 0.75},
    {"#5*2+1", 12.3 * 2 + 1},
    {"1+2*3", 7.0},
    {"1/0", kNaN},
    {"1/0+5", kNaN},
    {"#6/#6", kNaN},
    {"0^0", 1.0},
    {"#6^0", 1.0},
    {"2^(-1)", 0.5},
    {"(-2)^3", -8.0},
    {"(-2)^(-2)", 0.25},
    {"0^3", 0.0},
    {"(-8)^(1/3)", kNaN},
    {"0^(-1)", kInf},
    {"(-1*0)^(-3)", kInf},
    {"0^(-0.5)", kInf},
    {"10^400", kInf},
    {"(-10)^401", -kInf},
    {"2^2147483647", kInf},
    {"0.5^2147483647", 0.0},
    {"(-1)^2147483647", -1.0},
    {"(-1)^(2147483647+1)", kNaN},
    {"2^(2147483647+1)", kInf},
    {"(-1)^(-2147483647)", -1.0},
    {"4^0.5", std::exp(0.5 * std::log(4.0))},
    {"2^0.5", std::exp(0.5 * std::log(2.0))},
    {"1.5^2", 2.25},
    {"min(3;#1;7)", 3.0},
    {"max(3;#1;7)", 7.0},
    {"min(#1)", 5.0},
    {"min(#2;#1)", -1.5},
    {"min(1/0;2)", 2.0},
    {"min(2;1/0)", kNaN},
    {"max(1/0;2)", 2.0},
    {"max(2;1/0)", kNaN},
    {"min(#6;-1*#6)", -0.0},
    {"min(-1*#6;#6)", 0.0},
    {"max(-1*#6;#6)", 0.0},
    {"max(#6;-1*#6)", -0.0},
    {"min(1;2)+max(1;2)*min(4;-max(2;3))", -5.0},
    {"pi()*2", 6.283185307179586},
    {"pi()", 3.141592653589793},
    {"2==2", 1.0},
    {"2==3", 0.0},
    {"2/=2", 0.0},
    {"2/=3", 1.0},
    {"1<2", 1.0},
    {"2<1", 0.0},
    {"2<=2", 1.0},
    {"3<=2", 0.0},
    {"3>2", 1.0},
    {"2>3", 0.0},
    {"2>=2", 1.0},
    {"2>=3", 0.0},
    {"1+1==2", 1.0},
    {"(#1>#2)*10", 10.0},
    {"(1/0)==(1/0)", 0.0},
    {"(1/0)/=(1/0)", 1.0},
    {"(1/0)<1", 0.0},
    {"(1/0)>=1", 0.0},
};

TEST_F(InterpreterTest, EvaluatesFormulasOverTheChannels) {
    channels[1].Value = 5.0;
    channels[2].Value = -1.5;
    channels[3].Value = 4.0;
    channels[4].Value = 2.5;
    channels[5].Value = 12.3;
    for (const auto& c : kEvalCases) {
        const double value = evaluate(c.source);
        EXPECT_TRUE(same(value, c.expected)) << c.source << " gave " << value << ", expected " << c.expected;
    }
}

// Operations on two numbers are worked out once when the sequence is built; they must give
// what the same operation gives at evaluation time over channels.
TEST_F(InterpreterTest, NumbersAndChannelsGiveIdenticalResults) {
    // Signed zeros, infinities, NaN, values near overflow and a subnormal are where a result
    // worked out in advance and one computed over channels most easily differ.
    const double values[] = {0.0, -0.0, 1.0, -2.0, 0.5, 2.5, 3.0, -1e308, 1e308, kNaN, kInf, -kInf, 1e-310};
    const struct {
        const char* name;
        int32_t id;
    } operators[] = {
        {"+", kOpPlus},       {"-", kOpMinus},   {"*", kOpTimes},      {"/", kOpDivide},
        {"^", kOpPower},      {"==", kOpEqual},  {"/=", kOpNotEqual},  {"<", kOpLess},
        {"<=", kOpLessEqual}, {">", kOpGreater}, {">=", kOpGreaterEq},
    };
    for (const auto& op : operators) {
        const auto overChannels = compile(std::string("#1") + op.name + "#2");
        for (double a : values) {
            for (double b : values) {
                channels[1].Value = a;
                channels[2].Value = b;
                // A fresh sequence for each pair; handBuilt keeps every step alive as it grows.
                TRpn overNumbers;
                addStep<TRealToken>(overNumbers, a);
                addStep<TRealToken>(overNumbers, b);
                addStep<TOperatorToken>(overNumbers, op.id);
                const double expected = interpreter.Interpret(overChannels->rpn);
                const double value = interpreter.Interpret(overNumbers);
                EXPECT_TRUE(same(value, expected)) << a << op.name << b << " gave " << value
                                                   << " over numbers, " << expected << " over channels";
            }
        }
    }
    const auto minOverChannels = compile("min(#1;#2;#3)+max(#1;#2;#3)");
    for (double a : values) {
        for (double b : values) {
            channels[1].Value = a;
            channels[2].Value = b;
            channels[3].Value = 1.0;
            TRpn overNumbers;
            for (int32_t id : {kFnMin, kFnMax}) {
                addStep<TRealToken>(overNumbers, a);
                addStep<TRealToken>(overNumbers, b);
                addStep<TRealToken>(overNumbers, 1.0);
                handBuilt.push_back(std::make_unique<TFunctionToken>(id));
                // ArgCount is set by hand to 3, as the parser would write it for three arguments.
                static_cast<TFunctionToken&>(*handBuilt.back()).ArgCount = 3;
                overNumbers.Add(handBuilt.back().get());
            }
            addStep<TOperatorToken>(overNumbers, kOpPlus);
            EXPECT_TRUE(same(interpreter.Interpret(overNumbers), interpreter.Interpret(minOverChannels->rpn)))
                << a << ", " << b;
        }
    }
}

TEST_F(InterpreterTest, DivisionByZeroIsReportedAtEveryEvaluation) {
    const auto compiled = compile("1/0+2/#1");
    // 1/0 still reports on every evaluation, and with #1 at 0 the second division reports too, so
    // two evaluations give four reports.
    EXPECT_TRUE(std::isnan(interpreter.Interpret(compiled->rpn)));
    EXPECT_TRUE(std::isnan(interpreter.Interpret(compiled->rpn)));
    EXPECT_EQ(reports,
              (std::vector<std::string>{kDivideByZero, kDivideByZero, kDivideByZero, kDivideByZero}));
}

TEST_F(InterpreterTest, WellFormedFormulasReportNothing) {
    channels[1].Value = 2.0;
    for (const auto& c : kEvalCases) {
        const std::string source = c.source;
        // Sources that divide by 0 or by #6, which stays 0, are skipped because they report as
        // intended.
        if (source.find("/0") != std::string::npos || source.find("/#6") != std::string::npos)
            continue;
        evaluate(source);
    }
    // gtest builds the message only when the check fails, so front() is read only when reports is
    // not empty.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(InterpreterTest, FollowsTheChannelsBetweenEvaluations) {
    const auto compiled = compile("#7*2+#8");
    channels[7].Value = 1.0;
    EXPECT_EQ(interpreter.Interpret(compiled->rpn), 2.0);
    channels[7].Value = 3.0;
    channels[8].Value = 0.5;
    EXPECT_EQ(interpreter.Interpret(compiled->rpn), 6.5);
    // Channels 0 and 999 are the two ends of the array.
    EXPECT_EQ(evaluate("#999+#0"), 0.0);
    channels[999].Value = 4.0;
    channels[0].Value = 1.0;
    EXPECT_EQ(evaluate("#999+#0"), 5.0);
}

TEST_F(InterpreterTest, LargeIntegerPowersMatchRepeatedMultiplication) {
    const struct {
        double base;
        int exponent;
    } cases[] = {{1.0001, 10000}, {0.999, 5000}, {-1.01, 501}, {3.0, 40}, {1.5, -30}, {-0.7, -25}};
    for (const auto& c : cases) {
        double repeated = 1.0;
        for (int i = 0; i < std::abs(c.exponent); ++i)
            repeated *= c.base;
        if (c.exponent < 0)
            repeated = 1.0 / repeated;
        channels[1].Value = c.base;
        channels[2].Value = c.exponent;
        // The tolerance is relative, 1e-10 of the result. The cases include negative bases and
        // negative exponents.
        EXPECT_NEAR(evaluate("#1^#2"), repeated, std::fabs(repeated) * 1e-10) << c.base << "^" << c.exponent;
    }
}

TEST_F(InterpreterTest, StackPushAndPopReportAtTheirLimits) {
    TUPNStack own;
    // Pop on an empty stack gives 0 along with the empty-stack report.
    EXPECT_EQ(own.Pop(), 0.0);
    for (int i = 0; i < TUPNStack::kCapacity; ++i)
        own.Push(i);
    // Filling the stack to exactly kCapacity adds no report, so the only one so far comes from the
    // first Pop.
    EXPECT_TRUE(reports.size() == 1U && reports[0] == kEmpty);
    // One push past the capacity is refused with the overflow report. Count stays at kCapacity and
    // the top keeps kCapacity - 1.
    own.Push(-1.0);
    EXPECT_EQ(own.Count, TUPNStack::kCapacity);
    EXPECT_EQ(reports, (std::vector<std::string>{kEmpty, kOverflow}));
    EXPECT_EQ(own.Pop(), TUPNStack::kCapacity - 1.0);
    own.Clear();
    EXPECT_EQ(own.Count, 0);
}

TEST_F(InterpreterTest, AnEmptySequenceYieldsZeroWithTheEmptyStackReport) {
    TRpn empty;
    // Nothing was pushed, so taking the result pops an empty stack and gives 0 with one report.
    EXPECT_EQ(interpreter.Interpret(empty), 0.0);
    EXPECT_EQ(reports, (std::vector<std::string>{kEmpty}));
}

TEST_F(InterpreterTest, OverflowDropsValuesBeyondTheCapacity) {
    TRpn rpn;
    for (int i = 1; i <= TUPNStack::kCapacity + 2; ++i)
        addStep<TIntToken>(rpn, i);
    // The pushes of kCapacity + 1 and kCapacity + 2 are dropped with one report each, so the top
    // holds kCapacity.
    EXPECT_EQ(interpreter.Interpret(rpn), TUPNStack::kCapacity);
    EXPECT_EQ(reports, (std::vector<std::string>{kOverflow, kOverflow}));
}

TEST_F(InterpreterTest, MissingOperandsArePoppedAsZero) {
    TRpn rpn;
    addStep<TIntToken>(rpn, 5);
    addStep<TOperatorToken>(rpn, kOpMinus);
    // Minus pops 5 as its right operand and finds no left one, which reads as 0, so 0 - 5 gives -5
    // with one report.
    EXPECT_EQ(interpreter.Interpret(rpn), -5.0);
    EXPECT_EQ(reports, (std::vector<std::string>{kEmpty}));
}

TEST_F(InterpreterTest, NonArithmeticOperatorsLeaveTheStackUntouched) {
    TRpn rpn;
    addStep<TIntToken>(rpn, 1);
    addStep<TIntToken>(rpn, 2);
    addStep<TOperatorToken>(rpn, kOpOpen);
    // The open bracket is reported by name and changes nothing, so the result is the top value, 2.
    EXPECT_EQ(interpreter.Interpret(rpn), 2.0);
    EXPECT_EQ(reports, (std::vector<std::string>{"Unknown Operator ("}));
}

// A sequence that starts by lacking operands is walked step by step with every check; it
// must compute what the well-formed sequence computes.
TEST_F(InterpreterTest, TheCheckedWalkComputesLikeTheRegularOne) {
    channels[1].Value = 5.0;
    channels[2].Value = -1.5;
    channels[3].Value = 4.0;
    channels[4].Value = 2.5;
    channels[5].Value = 12.3;
    for (const auto& c : kEvalCases) {
        const auto compiled = compile(c.source);
        TRpn checked;
        addStep<TOperatorToken>(checked, kOpPlus); // pops two missing operands, pushes 0
        addSteps(checked, compiled->rpn);
        addStep<TOperatorToken>(checked, kOpPlus);
        reports.clear();
        const double value = interpreter.Interpret(checked);
        // 0.0 + expected turns an expected -0.0 into +0.0, which is what the final plus computes.
        EXPECT_TRUE(same(value, 0.0 + c.expected)) << c.source << " gave " << value;
        ASSERT_GE(reports.size(), 2U) << c.source;
        EXPECT_EQ(reports[0], kEmpty) << c.source;
    }
}

// A formula text from a small grammar: numbers, channels, brackets, min, max and pi joined by
// every operator, with a sign in front at times, nested at most `depth` deep.
std::string randomFormula(std::mt19937& random, int depth) {
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    static const char* const kOperators[] = {"+", "-", "*", "/", "^", "==", "/=", "<", "<=", ">", ">="};
    static const char* const kNumbers[] = {"0", "1", "2", "0.5", "3", "10", "123456789", "0.001"};
    const auto term = [&](int left) -> std::string {
        // At depth 0 only numbers and channels are picked, which ends the recursion. Deeper levels
        // add brackets, min or max, and pi(). Channels #0 to #11 match the twelve values the test
        // sets.
        switch (left > 0 ? pick(6) : pick(2)) {
        case 0:
            return kNumbers[pick(static_cast<int>(std::size(kNumbers)))];
        case 1:
            return "#" + std::to_string(pick(12));
        case 2:
            return "(" + randomFormula(random, left - 1) + ")";
        case 3:
        case 4: {
            std::string call = pick(2) == 0 ? "min(" : "max(";
            // One to four arguments, each a whole formula one level shallower.
            const int arguments = 1 + pick(4);
            for (int i = 0; i < arguments; ++i)
                call += (i > 0 ? ";" : "") + randomFormula(random, left - 1);
            return call + ")";
        }
        default:
            return "pi()";
        }
    };
    // A leading sign one time in four, then zero to three more operator and term pairs.
    std::string text = (pick(4) == 0 ? "-" : "") + term(depth);
    for (int more = pick(4); more > 0; --more)
        text += std::string(kOperators[pick(static_cast<int>(std::size(kOperators)))]) + term(depth);
    return text;
}

// The instructions a well-formed sequence runs must compute exactly what the checked step walk
// computes from the same steps, with the same reports: over the formula table and over many
// random formulas on channels holding zeros, signs, infinities and NaN. An operator that is no
// arithmetic sends the copy to the walk without changing its value.
TEST_F(InterpreterTest, TheInstructionsComputeWhatTheStepWalkComputes) {
    const double values[] = {0.0, -0.0, 1.0, -2.5, 3.0, 1e308, kNaN, kInf, -kInf, 0.5, 1e-310, 7.0};
    for (size_t i = 0; i < std::size(values); ++i)
        channels[i].Value = values[i];
    std::vector<std::string> sources;
    for (const auto& c : kEvalCases)
        sources.emplace_back(c.source);
    // A fixed seed gives the same 3000 formulas on every run.
    std::mt19937 random(28);
    for (int i = 0; i < 3000; ++i)
        sources.push_back(randomFormula(random, 3));
    int compiledSources = 0;
    for (const std::string& source : sources) {
        TCompiled compiled;
        // Formulas the parser refuses are skipped. The count check at the end keeps that from
        // hiding a grammar the parser rejects.
        if (!Tokenise(source, compiled.tokens, compiled.channels) || !Parse(compiled.tokens, compiled.rpn))
            continue;
        TRpn walked;
        addSteps(walked, compiled.rpn);
        addStep<TOperatorToken>(walked, kOpOpen);
        reports.clear();
        const double value = interpreter.Interpret(compiled.rpn);
        // The walk must give the regular run's reports in the same order, plus one for the open
        // bracket step added at the end.
        std::vector<std::string> expectedReports = reports;
        expectedReports.push_back("Unknown Operator (");
        reports.clear();
        const double expected = interpreter.Interpret(walked);
        EXPECT_TRUE(same(value, expected)) << source << " gave " << value << ", the walk " << expected;
        EXPECT_EQ(reports, expectedReports) << source;
        ++compiledSources;
    }
    // The grammar writes formulas the parser takes.
    EXPECT_GT(compiledSources, 2500);
}

TEST_F(InterpreterTest, LongChainsOfOperationsAreEvaluated) {
    channels[1].Value = 0.5;
    // Each plus consumes both values on the stack, so the depth never exceeds two and even 3000
    // steps fit. 0.5 times the length is exact in binary, so EXPECT_EQ holds.
    for (int length : {10, 499, 500, 501, 3000}) {
        TRpn rpn;
        addStep<TChannelToken>(rpn, 1);
        for (int i = 1; i < length; ++i) {
            addStep<TChannelToken>(rpn, 1);
            addStep<TOperatorToken>(rpn, kOpPlus);
        }
        EXPECT_EQ(interpreter.Interpret(rpn), 0.5 * length) << length;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(InterpreterTest, TheStackIsEmptiedForEveryEvaluation) {
    TRpn leftover;
    addStep<TIntToken>(leftover, 1);
    addStep<TIntToken>(leftover, 2);
    EXPECT_EQ(interpreter.Interpret(leftover), 2.0);
    TRpn lacking;
    addStep<TIntToken>(lacking, 3);
    addStep<TOperatorToken>(lacking, kOpPlus);
    // Interpret empties the stack first, so the missing left operand reads as 0 and the sum is 3.
    EXPECT_EQ(interpreter.Interpret(lacking), 3.0); // the 1 left before is not picked up
    EXPECT_EQ(reports, (std::vector<std::string>{kEmpty}));
}

} // namespace
