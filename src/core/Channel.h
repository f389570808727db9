#pragma once

#include "core/Lists.h"

#include <cstdint>
#include <string>

class TSGElementBase;

inline constexpr int32_t kChannelCount = 1000;

// One channel: the last number and text received, and the instruments whose formula names it.
struct TKanal {
    double Value = 0.0;
    std::string Text;
    TPtrList<TSGElementBase> Subscribers;
    // How many numbers and texts arrived since the program started, and which came last; the
    // quick view reads both under the decoder lock.
    uint64_t Updates = 0;
    bool LastIsText = false;
    // The port that stored into the channel last, and the one that did before it when that was
    // another port: both set means two ports write the channel. Opaque to the channel table;
    // kept under the decoder lock, and cleared of a port before it goes.
    const void* Writer = nullptr;
    const void* OtherWriter = nullptr;
};
