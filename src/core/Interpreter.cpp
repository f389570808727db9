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

using TLeaf = TRpn::TLeaf;
using TNode = TRpn::TNode;

double evaluateNode(const TNode& node, const TNode* nodes, const TKanal* channels);

template <uint32_t Kind> double operand(const TLeaf& leaf, const TNode* nodes, const TKanal* channels) {
    if constexpr (Kind == TRpn::kLeafConstant)
        return leaf.Constant;
    else if constexpr (Kind == TRpn::kLeafChannel)
        return channels[leaf.Index].Value;
    else
        return evaluateNode(nodes[leaf.Index], nodes, channels);
}

// One evaluator per operation and kind of operand, so that a node reads its operands
// without asking what they are. A subtree is evaluated before a number or channel beside
// it, so that no value waits across the call; evaluating has no effect beyond the
// divide-by-zero report, so the order does not show.
template <int32_t Operation, uint32_t KindA, uint32_t KindB>
double evaluate(const TNode& node, const TNode* nodes, const TKanal* channels) {
    double a;
    double b;
    if constexpr (KindB == TRpn::kLeafNode && KindA != TRpn::kLeafNode) {
        b = operand<KindB>(node.B, nodes, channels);
        a = operand<KindA>(node.A, nodes, channels);
    } else {
        a = operand<KindA>(node.A, nodes, channels);
        b = operand<KindB>(node.B, nodes, channels);
    }
    if constexpr (Operation == kOpDivide)
        return b == 0.0 ? divideByZero() : a / b;
    else if constexpr (Operation == TRpn::kCodeMinStep)
        return a < b ? a : b;
    else if constexpr (Operation == TRpn::kCodeMaxStep)
        return a > b ? a : b;
    else
        return ApplyOperator(Operation, a, b);
}

using TEvaluator = double (*)(const TNode&, const TNode*, const TKanal*);
constexpr int32_t kKindPairs = TRpn::kLeafKinds * TRpn::kLeafKinds;

template <size_t... Codes>
constexpr std::array<TEvaluator, sizeof...(Codes)> makeEvaluators(std::index_sequence<Codes...>) {
    return {&evaluate<static_cast<int32_t>(Codes / kKindPairs),
                      static_cast<uint32_t>(Codes / TRpn::kLeafKinds % TRpn::kLeafKinds),
                      static_cast<uint32_t>(Codes % TRpn::kLeafKinds)>...};
}

constexpr auto kEvaluators = makeEvaluators(std::make_index_sequence<TRpn::kOperations * kKindPairs>{});

double evaluateNode(const TNode& node, const TNode* nodes, const TKanal* channels) {
    return kEvaluators[static_cast<size_t>(node.Code)](node, nodes, channels);
}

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

// A well-formed sequence is evaluated on its tree and needs no stack; any other is walked
// step by step with every report the steps demand.
double TInterpreter::Interpret(const TRpn& rpn) {
    if (!rpn.FRunnable)
        return interpretSteps(rpn);
    const TLeaf& result = rpn.FResult;
    switch (result.Kind) {
    case TRpn::kLeafConstant:
        return result.Constant;
    case TRpn::kLeafChannel:
        return FChannels[result.Index].Value;
    default:
        return evaluateNode(rpn.FNodes[result.Index], rpn.FNodes.data(), FChannels);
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
