#pragma once

#include "instruments/TimeChartBase.h"

#include <cstdint>
#include <string>

// The time chart: the value of its formula sampled at a fixed period and drawn over time as one
// curve, page by page, with an optional caption of name, unit and formula.
class TSGTimeChart : public TSGTimeChartBase {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 3,
        .TypeName = "SGTimeChart",
        .SectionName = "SGTIMECHART",
        .FormulaKind = kFormulaNumeric,
        .WantsTick = true,
        .WantsStream = true,
        .DefaultWidth = 300,
        .DefaultHeight = 200,
        .AddButton = "ButtonAddTimeChart",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr TColor kDefaultCurveColor = 0x1C46F0;

    // The kind: its settings, its section "SGTIMECHART" and its sheet.
    static const TInstrumentKind& Kind();
    // A default chart on the host's worksheet (made complete by TSGElement::Create).
    explicit TSGTimeChart(TInstrumentHost& host);

    void GetCurveColor(TColor& value) const { value = CurveColor(0); }
    void SetCurveColor(const TColor& value) { TSGTimeChartBase::SetCurveColor(0, value); }

protected:
    // Name, " in " and the unit, " =" and the formula, as the show flags ask.
    std::string CaptionText() const override;
    bool CaptionShown() const override { return FShowName || FShowUnit || FShowSource; }
    // The chart's name, or its formula while it has none.
    std::string CurveTitle(int curve) const override;
};
