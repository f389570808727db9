/*
 * Builds the reverse Polish order by recursive descent over a shared cursor, FPos, into the token
 * list. Operands are appended as soon as they are read; each operator is appended only after its
 * right operand and any tighter operators behind it. FOk is the error flag: report clears it and
 * every step checks it before going on, so the first error ends the parse. Parse resets the cursor
 * and the flag, so one parser can be used again.
 */
#include "core/Parser.h"

#include "core/Lexer.h"

#include <string>

namespace {

bool isOperator(const TToken* token, int32_t id) {
    return token->Kind == kOperatorToken && static_cast<const TOperatorToken*>(token)->OperatorId == id;
}

const TOperatorDef& operatorOf(const TToken* token) {
    return OperatorDef(static_cast<const TOperatorToken*>(token)->OperatorId);
}

} // namespace

bool TParser::Parse(TTokenList& tokens, TRpn& rpn) {
    FTokens = &tokens;
    FRpn = &rpn;
    FPos = 0;
    FOk = true;
    parseExpression();
    return FOk;
}

// Every read goes through here, so that running off the end is reported in one place.
TToken* TParser::fetch() {
    if (FPos >= FTokens->size()) {
        report("Parser: Statement incomplete");
        return nullptr;
    }
    return (*FTokens)[FPos].get();
}

void TParser::report(std::string_view message) {
    // Clearing FOk here is what makes every caller stop; the parser keeps no source text to point
    // into.
    ReportError("-", message, 1);
    FOk = false;
}

// Expression: [ "-" ] Operand { InfixOperator Operand }, ended by the tokens' end or an
// unconsumed ")" or ";".
void TParser::parseExpression() {
    const TToken* token = fetch();
    if (!FOk)
        return;
    if (isOperator(token, kOpMinus))
        parseUnaryMinus();
    else
        parseOperand();
    // Example: 1-2-3 first gives 1 2 - from parseOperator, which stops at the second '-' because
    // its priority is equal; this loop then reads 3, ending with 1 2 - 3 -, so operators of equal
    // priority group from the left.
    while (FOk && FPos < FTokens->size()) {
        token = fetch();
        if (token->Kind != kOperatorToken) {
            report("Unclassifiable statement, expected operator");
            return;
        }
        // The ')' or ';' is left for parseOperand or parseFunctionCall, which check it and consume
        // it.
        if (isOperator(token, kOpClose) || isOperator(token, kOpSemicolon))
            return;
        parseOperator();
    }
}

// InfixOperator Operand { TighterOperator Operand }: a tighter operator takes the operand
// just read as its left side; an equal or looser one is left for the caller.
void TParser::parseOperator() {
    // Read without fetch, because the caller has just fetched this token.
    TToken* op = (*FTokens)[FPos].get();
    const TOperatorDef& def = operatorOf(op);
    if (!def.IsInfix) {
        report("Unclassifiable statement, missing or wrong operator");
        return;
    }
    ++FPos;
    parseOperand();
    while (FOk && FPos < FTokens->size()) {
        const TToken* next = fetch();
        if (next->Kind != kOperatorToken) {
            report("Unclassifiable statement, expected operator");
            return;
        }
        // Breaking on equal priority is what makes operators of the same priority group from the
        // left.
        if (operatorOf(next).Priority <= def.Priority)
            break;
        parseOperator();
    }
    if (FOk)
        FRpn->Add(op);
}

// Operand: integer | real | channel | "(" Expression ")" | FunctionCall.
void TParser::parseOperand() {
    TToken* token = fetch();
    if (!FOk)
        return;
    switch (token->Kind) {
    case kIntToken:
    case kRealToken:
    case kChannelToken:
        FRpn->Add(token);
        ++FPos;
        return;
    case kFunctionToken:
        parseFunctionCall();
        return;
    default:
        break;
    }
    if (!isOperator(token, kOpOpen)) {
        report("Unclassifiable statement, expected operand");
        return;
    }
    ++FPos;
    parseExpression();
    if (!FOk)
        return;
    // Checked without fetch, so a formula that ends before its ')' reports a missing bracket
    // rather than an incomplete statement.
    if (FPos < FTokens->size() && isOperator((*FTokens)[FPos].get(), kOpClose)) {
        ++FPos;
        return;
    }
    report("Closing bracket expected");
}

// FunctionCall: name "(" [ Expression { ";" Expression } ] ")".
void TParser::parseFunctionCall() {
    // The cast holds because parseOperand calls this only for a kFunctionToken.
    auto* function = static_cast<TFunctionToken*>((*FTokens)[FPos].get());
    const TFunctionDef& def = FunctionDef(function->FunctionId);
    ++FPos;
    const TToken* token = fetch();
    if (!FOk)
        return;
    if (!isOperator(token, kOpOpen)) {
        report("Parser: Expected '(' ");
        return;
    }
    ++FPos;
    token = fetch();
    if (!FOk)
        return;
    int32_t count = 0;
    if (!isOperator(token, kOpClose)) {
        count = 1;
        parseExpression();
        for (;;) {
            if (!FOk)
                return;
            token = fetch();
            if (!FOk)
                return;
            if (isOperator(token, kOpClose))
                break;
            if (isOperator(token, kOpSemicolon)) {
                ++FPos;
                parseExpression();
                ++count;
                continue;
            }
            if (token->Kind == kOperatorToken) {
                report(std::string("Parser: expected ')' or ';' found ") + operatorOf(token).Name);
                return;
            }
            report("Parser: Expected ')' or ';' found ");
            return;
        }
    }
    // Consumes the ')'. With VariableArgs, a MaxArgs of 0 sets no upper bound; otherwise the count
    // must equal MinArgs exactly, so with MinArgs 2 a call with one argument is refused. Empty
    // brackets count as 0 arguments.
    ++FPos;
    const bool countOk = def.VariableArgs ? count >= def.MinArgs && (def.MaxArgs == 0 || count <= def.MaxArgs)
                                          : count == def.MinArgs;
    if (!countOk) {
        report("Parser: Wrong number of arguments!");
        return;
    }
    // The count is stored on the token itself, which the RPN holds by pointer.
    function->ArgCount = count;
    FRpn->Add(function);
}

// A leading "-" becomes "-1 *" applied to the one operand that follows.
void TParser::parseUnaryMinus() {
    // Example: the tokens - 3 + 4 become -1 * 3 + 4, and the RPN becomes -1 3 * 4 +, so the minus
    // covers only the next operand. Inserting moves the unique_ptrs, not the tokens they own, so
    // times and the pointers already in the RPN stay valid.
    auto* times = static_cast<TOperatorToken*>((*FTokens)[FPos].get());
    times->OperatorId = kOpTimes;
    FTokens->insert(FTokens->begin() + static_cast<std::ptrdiff_t>(FPos), std::make_unique<TIntToken>(-1));
    FRpn->Add((*FTokens)[FPos].get());
    // Skips the -1 and the '*', which now stands after it.
    FPos += 2;
    parseOperand();
    if (FOk)
        FRpn->Add(times);
}

// A fresh parser is made for each call, so no state carries over from one call to the next.
bool Parse(TTokenList& tokens, TRpn& rpn) {
    TParser parser;
    return parser.Parse(tokens, rpn);
}
