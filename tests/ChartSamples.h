#pragma once

#include "instruments/TimeChartBase.h"

#include <qcustomplot.h>

#include <limits>
#include <vector>

// Every sample a chart keeps of one curve, oldest first, as (time, value) points.
inline std::vector<QCPGraphData> KeptSamples(const TSGTimeChartBase& chart, int curve) {
    std::vector<QCPGraphData> samples;
    constexpr double kAll = std::numeric_limits<double>::infinity();
    chart.History().Visit(curve, -kAll, kAll,
                          [&](double time, double value) { samples.push_back(QCPGraphData(time, value)); });
    return samples;
}

// The points the chart draws of one curve.
inline std::vector<QCPGraphData> DrawnPoints(const TSGTimeChartBase& chart, int curve) {
    const QSharedPointer<QCPGraphDataContainer> data = chart.FSeries[static_cast<size_t>(curve)]->data();
    return std::vector<QCPGraphData>(data->constBegin(), data->constEnd());
}
