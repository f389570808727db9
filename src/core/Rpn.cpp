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
    FNodes.clear();
    FPending.clear();
    FMaxDepth = 0;
    FRegular = true;
    FRunnable = false;
    FResult = {};
}

void TRpn::pushPending(const TLeaf& leaf) {
    FPending.push_back(leaf);
    FMaxDepth = std::max(FMaxDepth, static_cast<int32_t>(FPending.size()));
}

int32_t TRpn::depthOf(const TLeaf& leaf) const {
    return leaf.Kind == kLeafNode ? FNodes[leaf.Index].Depth : 0;
}

// One two-operand operation; on two numbers it is worked out now with the interpreter's
// arithmetic, except a division by zero, which every evaluation must report.
TRpn::TLeaf TRpn::combine(int32_t operation, const TLeaf& a, const TLeaf& b) {
    if (a.Kind == kLeafConstant && b.Kind == kLeafConstant &&
        !(operation == kOpDivide && b.Constant == 0.0)) {
        TLeaf folded;
        if (operation == kCodeMinStep)
            folded.Constant = a.Constant < b.Constant ? a.Constant : b.Constant;
        else if (operation == kCodeMaxStep)
            folded.Constant = a.Constant > b.Constant ? a.Constant : b.Constant;
        else
            folded.Constant = ApplyOperator(operation, a.Constant, b.Constant);
        return folded;
    }
    TNode node;
    node.Code = operation * kLeafKinds * kLeafKinds + static_cast<int32_t>(a.Kind) * kLeafKinds +
                static_cast<int32_t>(b.Kind);
    node.Depth = 1 + std::max(depthOf(a), depthOf(b));
    node.A = a;
    node.B = b;
    if (node.Depth > kMaxTreeDepth)
        FRegular = false;
    FNodes.push_back(node);
    TLeaf leaf;
    leaf.Kind = kLeafNode;
    leaf.Index = static_cast<uint32_t>(FNodes.size() - 1);
    return leaf;
}

// A step the tree cannot express leaves the sequence to the checked stack walk, which
// reports exactly as each step demands.
void TRpn::compileStep(const TStep& step) {
    switch (step.Kind) {
    case kIntToken:
    case kRealToken: {
        TLeaf leaf;
        leaf.Constant = step.Number;
        pushPending(leaf);
        return;
    }
    case kChannelToken: {
        if (step.Id < 0 || step.Id >= kChannelCount) {
            FRegular = false;
            return;
        }
        TLeaf leaf;
        leaf.Kind = kLeafChannel;
        leaf.Index = static_cast<uint32_t>(step.Id);
        pushPending(leaf);
        return;
    }
    case kOperatorToken: {
        if (!IsArithmetic(step.Id) || FPending.size() < 2) {
            FRegular = false;
            return;
        }
        const TLeaf b = FPending.back();
        FPending.pop_back();
        const TLeaf a = FPending.back();
        FPending.pop_back();
        pushPending(combine(step.Id, a, b));
        return;
    }
    case kFunctionToken: {
        if (step.Id == kFnPi) {
            TLeaf leaf;
            leaf.Constant = kFormulaPi;
            pushPending(leaf);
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
        TLeaf result = FPending.back();
        FPending.pop_back();
        for (size_t i = 1; i < count; ++i) {
            const TLeaf value = FPending.back();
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
