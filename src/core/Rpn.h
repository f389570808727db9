#pragma once

#include "core/Token.h"

#include <cstdint>
#include <vector>

// An evaluation sequence: references to tokens of a token list in reverse Polish order.
// Alongside the references it keeps a compact copy of each step, and the same sequence as
// an expression tree that the interpreter evaluates without a value stack.
class TRpn {
public:
    struct TStep {
        int32_t Kind = 0;     // token kind
        int32_t Id = 0;       // channel, operator id or function id
        int32_t ArgCount = 0; // functions only
        double Number = 0.0;  // int and real tokens
    };

    // The token must be complete (a function's ArgCount set) when it is added.
    void Add(TToken* token);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(FTokens.size()); }
    TToken* operator[](int32_t index) const { return FTokens[static_cast<size_t>(index)]; }
    const std::vector<TStep>& Steps() const { return FSteps; }

    // The tree form, built by Add and used by the interpreter whenever the sequence is well
    // formed. Numbers and channels sit in the node that consumes them, operations on
    // numbers are folded, and min and max become chains of two-operand steps.
    static constexpr uint32_t kLeafConstant = 0;
    static constexpr uint32_t kLeafChannel = 1;
    static constexpr uint32_t kLeafNode = 2;
    static constexpr int32_t kLeafKinds = 3;
    static constexpr int32_t kCodeMinStep = 17; // after the operator ids
    static constexpr int32_t kCodeMaxStep = 18;
    static constexpr int32_t kOperations = 19;
    static constexpr int32_t kMaxTreeDepth = 500; // deeper trees take the checked walk

    struct TLeaf {
        double Constant = 0.0;
        uint32_t Index = 0; // channel or node
        uint32_t Kind = kLeafConstant;
    };
    struct TNode {
        int32_t Code = 0; // (operator id or step) * 9 + A.Kind * 3 + B.Kind
        int32_t Depth = 0;
        TLeaf A;
        TLeaf B;
    };

private:
    friend class TInterpreter;

    void compileStep(const TStep& step);
    TLeaf combine(int32_t operation, const TLeaf& a, const TLeaf& b);
    void pushPending(const TLeaf& leaf);
    int32_t depthOf(const TLeaf& leaf) const;

    std::vector<TToken*> FTokens;
    std::vector<TStep> FSteps;

    std::vector<TNode> FNodes;
    std::vector<TLeaf> FPending; // the stack as it stands after the steps so far
    int32_t FMaxDepth = 0;
    bool FRegular = true;   // every step found its operands, is known and the tree is shallow
    bool FRunnable = false; // regular, with a result and within the stack's capacity
    TLeaf FResult;
};
