// How the chart module hands its kinds to the program that opens it.
#include "instruments/ChartKinds.h"
#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGTimeChart.h"

namespace {

void followValues(TSGElement& chart) {
    if (auto* base = dynamic_cast<TSGTimeChartBase*>(&chart))
        base->SetAutoScale(true);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const TChartModule* SignaloChartModule() {
    static const TChartModule module{&TSGTimeChart::Kind(), &TSGMultiTimeChart::Kind(), &followValues};
    return &module;
}
