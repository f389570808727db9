#include "core/Interpreter.h"

#include "core/FormulaMath.h"
#include "core/Lexer.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr const char* kOverflow = "Overflow of UPNStack, max 1000 Items";
constexpr const char* kEmpty = "Cant perform pop operation from empty UPNstack!";
constexpr const char* kDivideByZero = "Runtime error: Divide by zero";

// Reports live off the hot path; they are rare and may allocate.
[[gnu::noinline, gnu::cold]] void report(const char* message) {
    ReportError("-", message, 1);
}

[[gnu::noinline, gnu::cold]] void reportUnknown(const char* what, const std::string& name) {
    ReportError("-", std::string(what) + name, 1);
}

[[gnu::noinline, gnu::cold]] double divideByZero() {
    report(kDivideByZero);
    return kNaN;
}

using TInstruction = TRpn::TInstruction;
using TOperand = TRpn::TOperand;

template <uint32_t Kind> double operand(const TOperand& from, const TKanal* channels, double last) {
    if constexpr (Kind == TRpn::kOperandConstant)
        return from.Constant;
    else if constexpr (Kind == TRpn::kOperandChannel)
        return channels[from.Index].Value;
    else
        return last;
}

// One instruction per operation and kind of operand, so that an instruction reads its
// operands without asking what they are. The result goes straight on to the next
// instruction, in the call that ends this one, so the values stay in registers and no loop
// asks what comes next. Evaluating has no effect beyond the divide-by-zero report, whose
// order among several does not show.
template <int32_t Operation, uint32_t KindA, uint32_t KindB>
double run(const TInstruction* at, const TKanal* channels, double* setAside, double last) {
    constexpr uint32_t kComputed = TRpn::kOperandComputed;
    double a;
    double b;
    if constexpr (KindA == kComputed && KindB == kComputed) {
        a = *--setAside;
        b = last;
    } else {
        a = operand<KindA>(at->A, channels, last);
        b = operand<KindB>(at->B, channels, last);
        // The value computed so far waits for the operation that takes it with this one.
        if constexpr (KindA != kComputed && KindB != kComputed)
            *setAside++ = last;
    }
    double result;
    if constexpr (Operation == kOpDivide)
        result = b == 0.0 ? divideByZero() : a / b;
    else if constexpr (Operation == TRpn::kCodeMinStep)
        result = a < b ? a : b;
    else if constexpr (Operation == TRpn::kCodeMaxStep)
        result = a > b ? a : b;
    else
        result = ApplyOperator(Operation, a, b);
    const TInstruction* next = at + 1;
    return next->Run(next, channels, setAside, result);
}

double finish(const TInstruction*, const TKanal*, double*, double last) {
    return last;
}

constexpr int32_t kKindPairs = TRpn::kOperandKinds * TRpn::kOperandKinds;

template <size_t... Codes>
constexpr std::array<TRpn::TRun, sizeof...(Codes)> makeRuns(std::index_sequence<Codes...>) {
    return {&run<static_cast<int32_t>(Codes / kKindPairs),
                 static_cast<uint32_t>(Codes / TRpn::kOperandKinds % TRpn::kOperandKinds),
                 static_cast<uint32_t>(Codes % TRpn::kOperandKinds)>...};
}

constexpr auto kRuns = makeRuns(std::make_index_sequence<TRpn::kOperations * kKindPairs>{});

} // namespace

void TUPNStack::Push(double value) {
    if (Count >= kCapacity) {
        report(kOverflow);
        return;
    }
    Items[Count++] = value;
}

double TUPNStack::Pop() {
    if (Count == 0) {
        report(kEmpty);
        return 0.0;
    }
    return Items[--Count];
}

TRpn::TRun TInterpreter::RunOf(int32_t code) {
    return kRuns[static_cast<size_t>(code)];
}

TRpn::TRun TInterpreter::FinishRun() {
    return &finish;
}

// A well-formed sequence runs its instructions, which set values aside on the stack without
// checks: the sequence knows it never holds more than its capacity. Any other sequence is
// walked step by step with every report the steps demand.
double TInterpreter::Interpret(const TRpn& rpn) {
    if (!rpn.FRunnable)
        return interpretSteps(rpn);
    const TOperand& result = rpn.FResult;
    switch (result.Kind) {
    case TRpn::kOperandConstant:
        return result.Constant;
    case TRpn::kOperandChannel:
        return FChannels[result.Index].Value;
    default: {
        const TInstruction* first = rpn.FCode.data() + result.Index;
        return first->Run(first, FChannels, FStack.Items, 0.0);
    }
    }
}

// The plain stack walk over the steps, checking every push and pop; used for sequences
// that lack operands, overflow the stack or hold steps the interpreter does not know.
double TInterpreter::interpretSteps(const TRpn& rpn) {
    FStack.Clear();
    for (const TRpn::TStep& step : rpn.Steps()) {
        switch (step.Kind) {
        case kIntToken:
        case kRealToken:
            FStack.Push(step.Number);
            break;
        case kChannelToken:
            FStack.Push(FChannels[step.Id].Value);
            break;
        case kOperatorToken: {
            if (!IsArithmetic(step.Id)) {
                // Brackets and separators never reach a sequence; should one, the stack stays.
                reportUnknown("Unknown Operator ", OperatorDef(step.Id).Name);
                break;
            }
            const double b = FStack.Pop();
            const double a = FStack.Pop();
            FStack.Push(step.Id == kOpDivide && b == 0.0 ? divideByZero() : ApplyOperator(step.Id, a, b));
            break;
        }
        case kFunctionToken:
            if (step.Id == kFnPi) {
                FStack.Push(kFormulaPi);
                break;
            }
            if (step.Id != kFnMin && step.Id != kFnMax) {
                reportUnknown("Unknown Function ", FunctionDef(step.Id).Name);
                break;
            }
            {
                double result = FStack.Pop();
                for (int32_t i = 1; i < step.ArgCount; ++i) {
                    const double value = FStack.Pop();
                    if (step.Id == kFnMin ? value < result : value > result)
                        result = value;
                }
                FStack.Push(result);
            }
            break;
        default:
            break;
        }
    }
    return FStack.Pop();
}
