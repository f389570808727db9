#pragma once

#include "core/Lexer.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The arithmetic of the formula language, shared by the interpreter and by constant folding
// in the evaluation sequence, so that both give bit-identical results.

inline constexpr double kFormulaPi = 3.141592653589793;

// Exponentiation by squaring: the repeated-multiplication result without 2^31 iterations.
inline double IntegerPower(double base, int64_t exponent) {
    uint64_t remaining = static_cast<uint64_t>(exponent < 0 ? -exponent : exponent);
    double result = 1.0;
    while (remaining != 0) {
        if (remaining & 1U)
            result *= base;
        remaining >>= 1U;
        if (remaining != 0)
            base *= base;
    }
    return exponent < 0 ? 1.0 / result : result;
}

// Integral exponents multiply, so negative bases work; a negative base with a fractional
// exponent gives NaN and zero to a negative power +infinity.
inline double FormulaPower(double base, double exponent) {
    constexpr double kLargestIntExponent = 2147483647.0;
    if (exponent == 0.0)
        return 1.0;
    if (base == 0.0) {
        if (exponent > 0.0)
            return 0.0;
        if (exponent < 0.0)
            return std::numeric_limits<double>::infinity();
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::fabs(exponent) <= kLargestIntExponent) {
        const auto whole = static_cast<int64_t>(exponent);
        if (static_cast<double>(whole) == exponent)
            return IntegerPower(base, whole);
    }
    if (base > 0.0)
        return std::exp(exponent * std::log(base));
    return std::numeric_limits<double>::quiet_NaN();
}

// The operators the interpreter evaluates; the others only structure the text.
inline constexpr bool IsArithmetic(int32_t operatorId) {
    return operatorId == kOpEqual || (operatorId >= kOpNotEqual && operatorId <= kOpPower);
}

// One arithmetic operator; comparisons give 1 or 0. Division by zero gives NaN here; the
// interpreter reports it before calling.
inline double ApplyOperator(int32_t operatorId, double a, double b) {
    switch (operatorId) {
    case kOpPlus:
        return a + b;
    case kOpMinus:
        return a - b;
    case kOpTimes:
        return a * b;
    case kOpDivide:
        return b == 0.0 ? std::numeric_limits<double>::quiet_NaN() : a / b;
    case kOpPower:
        return FormulaPower(a, b);
    case kOpEqual:
        return a == b ? 1.0 : 0.0;
    case kOpNotEqual:
        return a != b ? 1.0 : 0.0;
    case kOpLess:
        return a < b ? 1.0 : 0.0;
    case kOpLessEqual:
        return a <= b ? 1.0 : 0.0;
    case kOpGreater:
        return a > b ? 1.0 : 0.0;
    case kOpGreaterEq:
        return a >= b ? 1.0 : 0.0;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}
