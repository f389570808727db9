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
};
