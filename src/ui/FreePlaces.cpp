/*
 * Lays `count` cells of `size` on a grid from the top left, row by row, and takes each cell that
 * meets none of the occupied rectangles until enough are placed. The taken rectangles and every
 * placed cell are grown by the gap less one pixel on each side, so any two instruments stay at
 * least kGap apart.
 */
#include "ui/FreePlaces.h"

#include <algorithm>

namespace {

constexpr int kGap = 8;

} // namespace

std::vector<QRect> FreePlaces(const std::vector<QRect>& taken, QSize size, int count, int areaWidth) {
    std::vector<QRect> placed;
    if (count <= 0)
        return placed;
    const int width = std::max(size.width(), 1);
    const int height = std::max(size.height(), 1);
    // For example, an area 400 wide and cells 120 wide give (400 - 8) / 128 = 3 columns.
    const int columns = std::max(1, (areaWidth - kGap) / (width + kGap));
    // Every instrument, old and new, keeps the gap around it free.
    std::vector<QRect> occupied;
    occupied.reserve(taken.size() + static_cast<size_t>(count));
    // An instrument of no width or height still stands where it is.
    for (const QRect& rect : taken)
        occupied.push_back(QRect(rect.topLeft(), rect.size().expandedTo(QSize(1, 1)))
                               .adjusted(-kGap + 1, -kGap + 1, kGap - 1, kGap - 1));
    for (long cell = 0; static_cast<int>(placed.size()) < count; ++cell) {
        const QRect candidate(kGap + static_cast<int>(cell % columns) * (width + kGap),
                              kGap + static_cast<int>(cell / columns) * (height + kGap), width, height);
        const bool free = std::none_of(occupied.begin(), occupied.end(),
                                       [&](const QRect& other) { return other.intersects(candidate); });
        if (!free)
            continue;
        placed.push_back(candidate);
        occupied.push_back(candidate.adjusted(-kGap + 1, -kGap + 1, kGap - 1, kGap - 1));
    }
    return placed;
}
