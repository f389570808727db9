#pragma once

#include "instruments/TimeChartBase.h"

#include <array>
#include <cstdint>
#include <string>

// The four-curve time chart: the time chart with four curves in one chart, each from a formula
// of its own, all sampled together by one timer. Curve 1 follows the chart's own formula; curves
// 2 to 4 follow the formulas of three companions, plain instruments that the chart makes and
// destroys with itself, so that their formulas are bound to their channels like any other.
class TSGMultiTimeChart : public TSGTimeChartBase {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 4,
        .TypeName = "SGMultiTimeChart",
        .SectionName = "SGMULTITIMECHART",
        .FormulaKind = kFormulaNumeric,
        .WantsTick = true,
        .WantsStream = true,
        .DefaultWidth = 300,
        .DefaultHeight = 200,
        .AddButton = "ButtonAddMultiTimeChart",
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static constexpr int kCompanions = 3;
    static constexpr std::array<TColor, kMaxCurves> kDefaultCurveColors{0x1C46F0, 0x926221, 0x0F8815, 0x4E34A7};

    // The kind: its settings, its section "SGMULTITIMECHART" and its sheet.
    static const TInstrumentKind& Kind();
    // A default chart on the host's worksheet; its companions follow once it is listed.
    explicit TSGMultiTimeChart(TInstrumentHost& host);

    // The companion behind curve 2, 3 or 4 (index 0 to 2), or null before it is made.
    TSGElement* Companion(int index) const { return FCompanions[static_cast<size_t>(index)]; }

    // The formulas of curves 2 to 4 are their companions' formulas.
    void GetSource2(std::string& value) const { companionSource(0, value); }
    void SetSource2(const std::string& value) { setCompanionSource(0, value); }
    void GetSource3(std::string& value) const { companionSource(1, value); }
    void SetSource3(const std::string& value) { setCompanionSource(1, value); }
    void GetSource4(std::string& value) const { companionSource(2, value); }
    void SetSource4(const std::string& value) { setCompanionSource(2, value); }

    // "Aktiv": whether a curve is shown; a hidden curve is still recorded.
    void GetSourceActive1(bool& value) const { value = FSourceActive[0]; }
    void SetSourceActive1(const bool& value) { setActive(0, value); }
    void GetSourceActive2(bool& value) const { value = FSourceActive[1]; }
    void SetSourceActive2(const bool& value) { setActive(1, value); }
    void GetSourceActive3(bool& value) const { value = FSourceActive[2]; }
    void SetSourceActive3(const bool& value) { setActive(2, value); }
    void GetSourceActive4(bool& value) const { value = FSourceActive[3]; }
    void SetSourceActive4(const bool& value) { setActive(3, value); }

    void GetCurve1Color(TColor& value) const { value = CurveColor(0); }
    void SetCurve1Color(const TColor& value) { SetCurveColor(0, value); }
    void GetCurve2Color(TColor& value) const { value = CurveColor(1); }
    void SetCurve2Color(const TColor& value) { SetCurveColor(1, value); }
    void GetCurve3Color(TColor& value) const { value = CurveColor(2); }
    void SetCurve3Color(const TColor& value) { SetCurveColor(2, value); }
    void GetCurve4Color(TColor& value) const { value = CurveColor(3); }
    void SetCurve4Color(const TColor& value) { SetCurveColor(3, value); }

    // "Legende": the names of the active curves in their colours inside the chart.
    void GetShowLegend(bool& value) const { value = FShowLegend; }
    void SetShowLegend(const bool& value);
    // A curve's name in the legend; empty for its formula.
    void GetCurve1Name(std::string& value) const { value = FCurveNames[0]; }
    void SetCurve1Name(const std::string& value) { setCurveName(0, value); }
    void GetCurve2Name(std::string& value) const { value = FCurveNames[1]; }
    void SetCurve2Name(const std::string& value) { setCurveName(1, value); }
    void GetCurve3Name(std::string& value) const { value = FCurveNames[2]; }
    void SetCurve3Name(const std::string& value) { setCurveName(2, value); }
    void GetCurve4Name(std::string& value) const { value = FCurveNames[3]; }
    void SetCurve4Name(const std::string& value) { setCurveName(3, value); }
    // What the legend calls a curve: its name, or its formula where it has none.
    std::string LegendName(int curve) const;

    // The caption and the legend follow names and formulas.
    void UpdateCaption() override;

    std::array<bool, kMaxCurves> FSourceActive{true, true, true, true};
    bool FShowLegend = true;
    std::array<std::string, kMaxCurves> FCurveNames;

protected:
    // Makes the three companions right after the chart in the instrument list.
    void Created() override;
    // Stops the sampling first, then destroys the companions.
    void BeforeDestroy() override;

    // Name and " in " with the unit; the formulas are never part of it.
    std::string CaptionText() const override;
    bool CaptionShown() const override { return FShowName || FShowUnit; }
    // The formula of the curve.
    std::string CurveTitle(int curve) const override;

private:
    void companionSource(int index, std::string& value) const;
    void setCompanionSource(int index, const std::string& value);
    void setActive(int curve, bool active);
    void setCurveName(int curve, const std::string& name);
    void updateLegend();

    std::array<TSGElement*, kCompanions> FCompanions{};
};
