#pragma once

#include "core/Rpn.h"
#include "core/Token.h"

#include <cstddef>
#include <string_view>

// Turns a formula's tokens into reverse Polish order (recursive descent with precedence
// climbing over the operator priorities). Checks and reorders only; computes nothing.
class TParser {
public:
    // `rpn` must be empty. Unary minus inserts a -1 token into `tokens`.
    bool Parse(TTokenList& tokens, TRpn& rpn);

private:
    void parseExpression();
    void parseOperator();
    void parseOperand();
    void parseFunctionCall();
    void parseUnaryMinus();
    TToken* fetch();
    void report(std::string_view message);

    TTokenList* FTokens = nullptr;
    TRpn* FRpn = nullptr;
    size_t FPos = 0;
    bool FOk = true;
};

// Convenience for callers that keep no parser object.
bool Parse(TTokenList& tokens, TRpn& rpn);
