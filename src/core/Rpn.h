#pragma once

#include "core/Token.h"

#include <cstdint>
#include <vector>

// An evaluation sequence: references to tokens of a token list in reverse Polish order.
// Alongside the references it keeps a compact copy of each step that the interpreter
// walks, so that an evaluation touches one contiguous array.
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

private:
    std::vector<TToken*> FTokens;
    std::vector<TStep> FSteps;
};
