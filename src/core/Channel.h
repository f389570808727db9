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
};
