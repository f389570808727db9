#pragma once

#include "core/Channel.h"
#include "core/Rpn.h"

#include <cstdint>

// The value stack every evaluation runs on; one exists per channel table and is reused.
class TUPNStack {
public:
    static constexpr int32_t kCapacity = 1000;

    void Clear() { Count = 0; }
    void Push(double value);
    double Pop();

    double Items[kCapacity] = {};
    int32_t Count = 0;
};

// Evaluates evaluation sequences over the current channel values.
class TInterpreter {
public:
    // `channels` points at kChannelCount channel records.
    TInterpreter(TUPNStack& stack, const TKanal* channels) : FStack(stack), FChannels(channels) {}

    double Interpret(const TRpn& rpn);

    // The instruction of an operation code (operation * 9 + kind of A * 3 + kind of B) and the
    // one that ends every run, for the sequence to place in its instructions.
    static TRpn::TRun RunOf(int32_t code);
    static TRpn::TRun FinishRun();

private:
    double interpretSteps(const TRpn& rpn);

    TUPNStack& FStack;
    const TKanal* FChannels;
};
