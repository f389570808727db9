/*
 * Token types of a formula: each TToken subclass passes one of the k...Token constants to the base
 * in its constructor and adds its payload, so code that switches on the const Kind can downcast to
 * the matching subclass. A TTokenList owns its tokens through unique_ptr, and the virtual
 * destructor lets them be deleted through a TToken pointer.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int32_t kIntToken = 1;
inline constexpr int32_t kRealToken = 2;
inline constexpr int32_t kStringToken = 3;
inline constexpr int32_t kOperatorToken = 4;
inline constexpr int32_t kFunctionToken = 5;
inline constexpr int32_t kChannelToken = 7;

// One token of a formula; parser and interpreter switch on Kind.
class TToken {
public:
    explicit TToken(int32_t kind) : Kind(kind) {}
    virtual ~TToken() = default;
    const int32_t Kind;
};

class TIntToken final : public TToken {
public:
    explicit TIntToken(int32_t value) : TToken(kIntToken), Value(value) {}
    int32_t Value;
};

class TRealToken final : public TToken {
public:
    explicit TRealToken(double value) : TToken(kRealToken), Value(value) {}
    double Value;
};

class TStringToken final : public TToken {
public:
    explicit TStringToken(std::string text) : TToken(kStringToken), Text(std::move(text)) {}
    std::string Text;
};

class TOperatorToken final : public TToken {
public:
    explicit TOperatorToken(int32_t operatorId) : TToken(kOperatorToken), OperatorId(operatorId) {}
    int32_t OperatorId;
};

class TFunctionToken final : public TToken {
public:
    explicit TFunctionToken(int32_t functionId) : TToken(kFunctionToken), FunctionId(functionId) {}
    int32_t FunctionId;
    // Starts at 0; the constructor leaves it there, so it is set after construction.
    int32_t ArgCount = 0;
};

class TChannelToken final : public TToken {
public:
    explicit TChannelToken(int32_t channel) : TToken(kChannelToken), Channel(channel) {}
    int32_t Channel;
};

// The tokens of one formula, owned.
using TTokenList = std::vector<std::unique_ptr<TToken>>;
