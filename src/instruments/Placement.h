#pragma once

#include <algorithm>
#include <cstdint>

// Positions and sizes reckoned from settings (a frame width read from a project file may be
// anything) stay within what a widget can take.
inline constexpr int64_t kMaxPlacement = 1 << 24;

inline int ToCoordinate(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, -kMaxPlacement, kMaxPlacement));
}

inline int ToExtent(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, kMaxPlacement));
}
