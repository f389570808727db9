#pragma once

#include "core/ElementBase.h"

#include <atomic>
#include <string>

// A small instrument for engine tests: records what the channel table hands it.
class TTestInstrument : public TSGElementBase {
public:
    explicit TTestInstrument(std::string source, int32_t formulaKind = kFormulaNumeric, bool wantsTick = true) {
        FSource = std::move(source);
        FFormulaKind = formulaKind;
        FWantsTick = wantsTick;
    }

    void SetValue(double value) override {
        TSGElementBase::SetValue(value);
        // Release: a test that sees the count also sees everything the decode did before.
        SetValueCalls.fetch_add(1, std::memory_order_release);
    }
    void UpdateDisplay() override { ++UpdateDisplayCalls; }

    std::atomic<int> SetValueCalls{0};
    int UpdateDisplayCalls = 0;
};
