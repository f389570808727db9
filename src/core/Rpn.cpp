#include "core/Rpn.h"

#include "core/Channel.h"
#include "core/FormulaMath.h"
#include "core/Interpreter.h"
#include "core/Lexer.h"

#include <algorithm>

void TRpn::Add(TToken* token) {
    FTokens.push_back(token);
    TStep step;
    step.Kind = token->Kind;
    switch (token->Kind) {
    case kIntToken:
        step.Number = static_cast<TIntToken*>(token)->Value;
        break;
    case kRealToken:
        step.Number = static_cast<TRealToken*>(token)->Value;
        break;
    case kOperatorToken:
        step.Id = static_cast<TOperatorToken*>(token)->OperatorId;
        break;
    case kFunctionToken:
        step.Id = static_cast<TFunctionToken*>(token)->FunctionId;
        step.ArgCount = static_cast<TFunctionToken*>(token)->ArgCount;
        break;
    case kChannelToken:
        step.Id = static_cast<TChannelToken*>(token)->Channel;
        break;
    default:
        break;
    }
    FSteps.push_back(step);
    if (FRegular)
        compileStep(step);
    FRunnable = FRegular && !FPending.empty() && FMaxDepth <= TUPNStack::kCapacity;
    if (FRunnable)
        FResult = FPending.back();
}

void TRpn::Clear() {
    FTokens.clear();
    FSteps.clear();
    FCode.clear();
    FPending.clear();
    FMaxDepth = 0;
    FRegular = true;
    FRunnable = false;
    FResult = {};
}

void TRpn::pushPending(const TOperand& operand) {
    FPending.push_back(operand);
    FMaxDepth = std::max(FMaxDepth, static_cast<int32_t>(FPending.size()));
}

// One two-operand operation; on two numbers it is worked out now with the interpreter's
// arithmetic, except a division by zero, which every evaluation must report.
//
// The two operands are the top two of the pending stack, so the instructions computing them
// are the last ones: those of `a`, then those of `b`. The new instruction follows them, and
// all of them together compute the result.
TRpn::TOperand TRpn::combine(int32_t operation, const TOperand& a, const TOperand& b) {
    if (a.Kind == kOperandConstant && b.Kind == kOperandConstant &&
        !(operation == kOpDivide && b.Constant == 0.0)) {
        TOperand folded;
        if (operation == kCodeMinStep)
            folded.Constant = a.Constant < b.Constant ? a.Constant : b.Constant;
        else if (operation == kCodeMaxStep)
            folded.Constant = a.Constant > b.Constant ? a.Constant : b.Constant;
        else
            folded.Constant = ApplyOperator(operation, a.Constant, b.Constant);
        return folded;
    }
    if (FCode.empty())
        FCode.push_back({TInterpreter::FinishRun(), {}, {}});
    TOperand result;
    result.Kind = kOperandComputed;
    result.Index = a.Kind == kOperandComputed   ? a.Index
                   : b.Kind == kOperandComputed ? b.Index
                                                : static_cast<uint32_t>(FCode.size() - 1);
    // The new instruction takes the place of the finishing one, which moves behind it.
    TInstruction& made = FCode.back();
    made.Run = TInterpreter::RunOf(operation * kOperandKinds * kOperandKinds +
                                   static_cast<int32_t>(a.Kind) * kOperandKinds + static_cast<int32_t>(b.Kind));
    made.A = a;
    made.B = b;
    FCode.push_back({TInterpreter::FinishRun(), {}, {}});
    if (FCode.size() - 1 - result.Index > static_cast<size_t>(kMaxInstructions))
        FRegular = false;
    return result;
}

// A step the instructions cannot express leaves the sequence to the checked stack walk, which
// reports exactly as each step demands.
void TRpn::compileStep(const TStep& step) {
    switch (step.Kind) {
    case kIntToken:
    case kRealToken: {
        TOperand number;
        number.Constant = step.Number;
        pushPending(number);
        return;
    }
    case kChannelToken: {
        if (step.Id < 0 || step.Id >= kChannelCount) {
            FRegular = false;
            return;
        }
        TOperand channel;
        channel.Kind = kOperandChannel;
        channel.Index = static_cast<uint32_t>(step.Id);
        pushPending(channel);
        return;
    }
    case kOperatorToken: {
        if (!IsArithmetic(step.Id) || FPending.size() < 2) {
            FRegular = false;
            return;
        }
        const TOperand b = FPending.back();
        FPending.pop_back();
        const TOperand a = FPending.back();
        FPending.pop_back();
        pushPending(combine(step.Id, a, b));
        return;
    }
    case kFunctionToken: {
        if (step.Id == kFnPi) {
            TOperand pi;
            pi.Constant = kFormulaPi;
            pushPending(pi);
            return;
        }
        // min and max pop at least one value, even when called without arguments.
        const auto count = static_cast<size_t>(std::max(step.ArgCount, 1));
        if ((step.Id != kFnMin && step.Id != kFnMax) || FPending.size() < count) {
            FRegular = false;
            return;
        }
        // The last argument starts; each earlier one replaces it when smaller (greater).
        const int32_t operation = step.Id == kFnMin ? kCodeMinStep : kCodeMaxStep;
        TOperand result = FPending.back();
        FPending.pop_back();
        for (size_t i = 1; i < count; ++i) {
            const TOperand value = FPending.back();
            FPending.pop_back();
            result = combine(operation, value, result);
        }
        pushPending(result);
        return;
    }
    default:
        FRegular = false;
        return;
    }
}
