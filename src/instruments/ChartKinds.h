#pragma once

#include "instruments/InstrumentKind.h"

#include <string>

class TSGElement;

// What the chart module hands the program once it is open.
struct TChartModule {
    const TInstrumentKind* TimeChart = nullptr;
    const TInstrumentKind* MultiTimeChart = nullptr;
    // Makes a chart's value axis follow the values (the quick view's charts).
    void (*FollowValues)(TSGElement& chart) = nullptr;
};

// The name of the function by which the module hands itself over.
inline constexpr const char* kChartModuleEntry = "SignaloChartModule";
using TChartModuleEntry = const TChartModule* (*)();

// The chart module, opened the first time it is asked for. Null when it cannot be opened; then
// error (when given) says why.
const TChartModule* ChartModule(std::string* error = nullptr);

// The two chart kinds as the program knows them before the module is open: their records, a
// property sheet and a factory that open the module and hand over to the module's kind. Their
// project-file settings are the module's (TChartModule), read when the first chart is made.
const TInstrumentKind& TimeChartKind();
const TInstrumentKind& MultiTimeChartKind();
// Whether the kind is one of the charts, as the program knows it or as the module does.
bool IsChartKind(const TInstrumentKind& kind);
// The module's kind behind the program's one (the kind itself when it is no chart); null when
// the module cannot be opened.
const TInstrumentKind* OpenChartKind(const TInstrumentKind& kind, std::string* error = nullptr);
