#pragma once

#include "core/Lists.h"
#include "core/Token.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kTableSlots = 100;

// Operator ids, the 1-based positions in the operator table.
inline constexpr int32_t kOpEqual = 1;      // ==
inline constexpr int32_t kOpAssign = 2;     // =
inline constexpr int32_t kOpOpen = 3;       // (
inline constexpr int32_t kOpClose = 4;      // )
inline constexpr int32_t kOpComma = 5;      // ,
inline constexpr int32_t kOpSemicolon = 6;  // ;
inline constexpr int32_t kOpNotEqual = 7;   // /=
inline constexpr int32_t kOpLessEqual = 8;  // <=
inline constexpr int32_t kOpLess = 9;       // <
inline constexpr int32_t kOpGreaterEq = 10; // >=
inline constexpr int32_t kOpGreater = 11;   // >
inline constexpr int32_t kOpPlus = 12;
inline constexpr int32_t kOpMinus = 13;
inline constexpr int32_t kOpTimes = 14;
inline constexpr int32_t kOpDivide = 15;
inline constexpr int32_t kOpPower = 16;

// Function ids, the 1-based positions in the function table.
inline constexpr int32_t kFnMin = 1;
inline constexpr int32_t kFnMax = 2;
inline constexpr int32_t kFnPi = 3;

struct TOperatorDef {
    int32_t Id = 0;
    std::string Name;
    int32_t Priority = 0;
    bool IsInfix = false;
};

struct TFunctionDef {
    int32_t Id = 0;
    std::string Name;
    bool VariableArgs = false;
    int32_t MinArgs = 0;
    int32_t MaxArgs = 0; // with VariableArgs: 0 means no upper limit
};

// The vocabulary of the formula language. Filled before main runs, so that an engine
// built in a test needs no start-up; the Init functions refill them and are idempotent.
extern std::array<TOperatorDef, kTableSlots> OperatorTable;
extern std::array<TFunctionDef, kTableSlots> FunctionTable;

void InitOperatorTable();
void InitFunctionTable();

// Looks a definition up by its 1-based id.
const TOperatorDef& OperatorDef(int32_t id);
const TFunctionDef& FunctionDef(int32_t id);

// Cuts a formula into tokens and collects the channel numbers it names, in order of
// appearance, duplicates included. On failure the tokens made so far stay in `tokens`.
bool Tokenise(std::string_view source, TTokenList& tokens, TIntList& channels);

// The common error report of lexer, parser and interpreter: hands the message, the source
// before `position` and the source from `position` on to the trace hook.
void ReportError(std::string_view source, std::string_view message, int32_t position);
