/*
 * Defines the single-curve time chart on top of TSGTimeChartBase. The constructor gives the base
 * one curve in the default curve colour. The caption and the curve title are built from the name,
 * the unit and the formula. Kind() ties the saved settings, the property sheet and a factory into
 * one static kind record.
 */
#include "instruments/SGTimeChart.h"

#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

TSGTimeChart::TSGTimeChart(TInstrumentHost& host) : TSGTimeChartBase(host, kRecord, 1, &kDefaultCurveColor) {
    // Curve 0 reads its samples from this chart's own value.
    SetSampled(0, this);
}

// With all three flags set, name "Tank", unit "l" and formula "#5" give "Tank in l =#5"; an empty
// unit is left out even when it is shown.
std::string TSGTimeChart::CaptionText() const {
    std::string caption;
    if (FShowName)
        caption = FName;
    if (FShowUnit && !FUnit.empty())
        caption += " in " + FUnit;
    if (FShowSource)
        caption += " =" + FSource;
    return caption;
}

std::string TSGTimeChart::CurveTitle(int) const {
    // An unnamed chart titles its curve in saved data by its formula.
    return FName.empty() ? FSource : FName;
}

namespace {

using Chart = TSGTimeChart;

// The sheet and the project file reach curve 0's colour through this one setting.
const TSetting<TColor> kCurveColor("curveColor", &Chart::GetCurveColor, &Chart::SetCurveColor);

constexpr int kHelpHeight = 180;

void buildSheet(TSheetBuilder& sheet) {
    const TTimeChartSettings& s = TimeChartSettings();
    sheet.Title(TTexts::tr("Zeitdiagramm"));
    sheet.Line();
    AddNameRow(sheet);
    AddFormulaRow(sheet);
    sheet.TextWithCheck(TTexts::tr("Einheit"), TTexts::tr("Zeigen"), s.Unit, s.ShowUnit);
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    AddSamplingRows(sheet);
    sheet.Color(TTexts::tr("Hintergrundfarbe"), s.BackColor);
    sheet.Color(TTexts::tr("Kurvenhintergrund"), s.PlotColor);
    sheet.Color(TTexts::tr("Farbe Messkurve"), kCurveColor);
    sheet.Color(TTexts::tr("Rahmenfarbe"), s.FrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), s.FrameWidth);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Zeichnet Zahlenwerte (\"F\") auf, die sich aus der in Eingang definierten "
                          "Berechnungsvorschrift bestimmen. Die Aufzeichnung erfolgt in Intervallen "
                          "definiert in \"Abtastperiode\" (in Sekunden) aus dem internen Speicher, es ist "
                          "keine Aktualisierung über den Eingang in gleichem Maße erforderlich.\n"
                          "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\""));
    sheet.Line();
}

} // namespace

const TInstrumentKind& TSGTimeChart::Kind() {
    const TTimeChartSettings& s = TimeChartSettings();
    // Built once, on the first call; every later call returns the same kind.
    static const TInstrumentKind kind{
        Chart::kRecord,
        {&NameSetting(), &SourceSetting(), &s.Unit, &PositionSetting(), &SizeSetting(), &ShowNameSetting(),
         &ShowSourceSetting(), &s.ShowUnit, &s.Period, &s.TimeMin, &s.TimeMax, &s.ValueMin, &s.ValueMax,
         &s.Spacing, &s.BackColor, &s.PlotColor, &kCurveColor, &s.FrameColor, &s.FrameWidth,
         // Added later: saved only away from their defaults.
         &s.AutoScale, &s.EveryValue, &s.HistoryHours},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGTimeChart(host); },
    };
    return kind;
}
