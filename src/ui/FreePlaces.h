#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// Where `count` new instruments of `size` go on the worksheet: cells of a grid laid from its top
// left, as many to a row as fit into `areaWidth` (at least one), taking only cells that touch
// none of the instruments already `taken`. The gap between cells is kept around them too.
std::vector<QRect> FreePlaces(const std::vector<QRect>& taken, QSize size, int count, int areaWidth);
