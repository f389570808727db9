// Tokenises, parses and evaluates arbitrary formula texts, and checks every evaluation
// against a plain stack walk over the sequence's steps.
#include "core/Channel.h"
#include "core/FormulaMath.h"
#include "core/Interpreter.h"
#include "core/Lexer.h"
#include "core/Parser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// Sources are cut to their first 255 bytes.
constexpr size_t kMaxSource = 255;

std::vector<TKanal> makeChannels() {
    std::vector<TKanal> channels(kChannelCount);
    // The twelve values repeat across the table: channel 4 gets 1e308 and channel 16 does too (16
    // % 12 = 4). Zero, minus zero, NaN, infinity and a subnormal are all among them.
    const double values[] = {0.0,
                             1.0,
                             -2.5,
                             3.0,
                             1e308,
                             -0.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             0.5,
                             7.0,
                             1e-310,
                             -1.0};
    for (int32_t i = 0; i < kChannelCount; ++i)
        channels[static_cast<size_t>(i)].Value = values[static_cast<size_t>(i) % std::size(values)];
    return channels;
}

// The evaluation rules written as directly as possible, over the steps.
double reference(const TRpn& rpn, const std::vector<TKanal>& channels) {
    std::vector<double> stack;
    // Like a full stack, push drops a value once kCapacity entries are held, and pop on an empty
    // stack yields 0.0.
    const auto push = [&](double value) {
        if (stack.size() < static_cast<size_t>(TUPNStack::kCapacity))
            stack.push_back(value);
    };
    const auto pop = [&] {
        if (stack.empty())
            return 0.0;
        const double value = stack.back();
        stack.pop_back();
        return value;
    };
    for (const TRpn::TStep& step : rpn.Steps()) {
        switch (step.Kind) {
        case kIntToken:
        case kRealToken:
            push(step.Number);
            break;
        case kChannelToken:
            push(channels[static_cast<size_t>(step.Id)].Value);
            break;
        case kOperatorToken: {
            // Other operators leave the stack as it is.
            if (!IsArithmetic(step.Id))
                break;
            // The right operand is on top: for #1-#2 the steps push 1.0 and then -2.5, so b is
            // -2.5 and a is 1.0.
            const double b = pop();
            const double a = pop();
            push(ApplyOperator(step.Id, a, b));
            break;
        }
        case kFunctionToken:
            // Functions other than pi, min and max change nothing here.
            if (step.Id == kFnPi) {
                push(kFormulaPi);
                break;
            }
            if (step.Id == kFnMin || step.Id == kFnMax) {
                // At least one value is popped even when ArgCount is 0. For min(#1;#2;#3) it pops
                // 3.0, then -2.5 replaces it, and 1.0 does not. The strict comparison never lets a
                // later NaN win.
                double result = pop();
                for (int32_t i = 1; i < step.ArgCount; ++i) {
                    const double value = pop();
                    if (step.Id == kFnMin ? value < result : value > result)
                        result = value;
                }
                push(result);
            }
            break;
        default:
            break;
        }
    }
    // The result is the top of the stack, or 0.0 if the stack is empty.
    return pop();
}

bool sameValue(double a, double b) {
    // Any NaN matches any NaN. Otherwise the bits must agree, so 0.0 and -0.0 differ.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The table, stack and interpreter are made once and shared by every input.
    static std::vector<TKanal> channels = makeChannels();
    static TUPNStack stack;
    static TInterpreter interpreter(stack, channels.data());

    const std::string_view source(reinterpret_cast<const char*>(data), std::min(size, kMaxSource));
    TTokenList tokens;
    TIntList channelList;
    if (!Tokenise(source, tokens, channelList))
        return 0;
    for (int32_t channel : channelList)
        if (channel < 0 || channel >= kChannelCount)
            std::abort();
    TRpn rpn;
    if (!Parse(tokens, rpn))
        return 0;
    // The step list and the count must agree.
    if (rpn.Steps().size() != static_cast<size_t>(rpn.Count()))
        std::abort();
    const double value = interpreter.Interpret(rpn);
    if (!sameValue(value, reference(rpn, channels)))
        std::abort();
    // A second run over the same steps must give the same bits, so nothing left in the shared
    // stack may change a result.
    if (!sameValue(value, interpreter.Interpret(rpn)))
        std::abort();
    return 0;
}
