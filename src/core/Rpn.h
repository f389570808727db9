#pragma once

#include "core/Token.h"

#include <cstdint>
#include <vector>

struct TKanal;

// An evaluation sequence: references to tokens of a token list in reverse Polish order.
// Alongside the references it keeps a compact copy of each step, and the same sequence as a
// list of instructions that the interpreter runs without a value stack of its own.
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

    // The instruction form, built by Add and run by the interpreter whenever the sequence is
    // well formed. Each instruction is one two-operand operation with its numbers and channels
    // inside it; operations on numbers are folded, and min and max become chains of
    // two-operand steps. An operand that is no number or channel is the value the
    // instructions before computed: the last one, or for the second of two computed operands
    // the one before it, which a step on two numbers or channels set aside.
    static constexpr uint32_t kOperandConstant = 0;
    static constexpr uint32_t kOperandChannel = 1;
    static constexpr uint32_t kOperandComputed = 2;
    static constexpr int32_t kOperandKinds = 3;
    static constexpr int32_t kCodeMinStep = 17; // after the operator ids
    static constexpr int32_t kCodeMaxStep = 18;
    static constexpr int32_t kOperations = 19;
    // Longer runs take the checked walk: the instructions hand over to each other by calls that
    // an unoptimised build makes one stack frame each.
    static constexpr int32_t kMaxInstructions = 4096;

    struct TOperand {
        double Constant = 0.0;
        uint32_t Index = 0; // channel, or where the instructions computing it begin
        uint32_t Kind = kOperandConstant;
    };
    struct TInstruction;
    // One instruction: works out its operation and passes the result on to the next, which the
    // last one returns. `setAside` is where values computed earlier wait for their use.
    using TRun = double (*)(const TInstruction* at, const TKanal* channels, double* setAside, double last);
    struct TInstruction {
        TRun Run = nullptr;
        TOperand A;
        TOperand B;
    };

private:
    friend class TInterpreter;

    void compileStep(const TStep& step);
    TOperand combine(int32_t operation, const TOperand& a, const TOperand& b);
    void pushPending(const TOperand& operand);

    std::vector<TToken*> FTokens;
    std::vector<TStep> FSteps;

    // Always ends with the instruction that returns the last result.
    std::vector<TInstruction> FCode;
    std::vector<TOperand> FPending; // the stack as it stands after the steps so far
    int32_t FMaxDepth = 0;
    bool FRegular = true;   // every step found its operands, is known and the code is short
    bool FRunnable = false; // regular, with a result and within the stack's capacity
    TOperand FResult;
};
