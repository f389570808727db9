/*
 * Draws one chart with several curves. Curve 0 is the chart's own formula, and each further curve
 * comes from a hidden companion instrument with a formula of its own. The companions are made in
 * Created and torn down in BeforeDestroy. While attached, each value a companion receives is
 * handed straight to the chart under its curve number. A curve's legend entry is its given name
 * or, failing that, its formula, and it is rebuilt whenever a caption, formula or name changes.
 * The settings table and the property sheet at the end describe how the chart is saved and edited.
 */
#include "instruments/SGMultiTimeChart.h"

#include "core/TextScan.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <atomic>

namespace {

// A curve's formula: an instrument that is never seen and has no section of its own; its value
// is what the chart records for the curve, and each value it gets is handed to the chart at once
// for a chart that records every value.
class TChartCompanion final : public TSGElement {
public:
    // A sub-element; the kind record passed in supplies its type name and numeric formula kind.
    TChartCompanion(TInstrumentHost& host, const TKindRecord& record) : TSGElement(host, record) {
        FIsSubElement = true;
    }

    // May run on whichever thread delivers the value. The acquire load pairs with the release
    // store in BelongTo, so a chart seen here comes with FCurve already written. A null chart,
    // before Created attaches it or after BeforeDestroy detaches it, means the value is only
    // stored.
    void SetValue(double value) override {
        TSGElement::SetValue(value);
        if (TSGTimeChartBase* chart = FChart.load(std::memory_order_acquire))
            chart->RecordArrival(FCurve, value);
    }
    // FCurve is written before the chart pointer is published, so a delivering thread never pairs
    // a new chart with an old curve number; passing nullptr stops the forwarding.
    void BelongTo(TSGTimeChartBase* chart, int curve) {
        FCurve = curve;
        FChart.store(chart, std::memory_order_release);
    }

private:
    std::atomic<TSGTimeChartBase*> FChart{nullptr};
    int FCurve = 0;
};

// A companion's kind: kind code 0, a type name and a numeric formula, with no section name, size
// or sheet.
constexpr TKindRecord companionRecord(const char* typeName) {
    return TKindRecord{
        .KindCode = 0,
        .TypeName = typeName,
        .FormulaKind = kFormulaNumeric,
    };
}

// One record per companion in curve order: index i serves curve i + 1.
constexpr std::array<TKindRecord, TSGMultiTimeChart::kCompanions> kCompanionRecords{
    companionRecord("SGMulTimeChrtCH2"), companionRecord("SGMulTimeChrtCH3"), companionRecord("SGMulTimeChrtCH4")};

// Default formulas given to the companions in Created; index i belongs to curve i + 1.
constexpr std::array<const char*, TSGMultiTimeChart::kCompanions> kCompanionFormulas{"#5+2", "#5+4", "#5+6"};

// A separate factory per index, because a kind's factory receives only the host yet must still
// pick the right record.
template <size_t Index> TSGElement* makeCompanion(TInstrumentHost& host) {
    return new TChartCompanion(host, kCompanionRecords[Index]);
}

// Built on the first call; index is used unchecked, so it must lie between 0 and kCompanions - 1.
const TInstrumentKind& companionKind(int index) {
    static const std::array<TInstrumentKind, TSGMultiTimeChart::kCompanions> kinds{
        TInstrumentKind{kCompanionRecords[0], {}, nullptr, &makeCompanion<0>},
        TInstrumentKind{kCompanionRecords[1], {}, nullptr, &makeCompanion<1>},
        TInstrumentKind{kCompanionRecords[2], {}, nullptr, &makeCompanion<2>},
    };
    return kinds[static_cast<size_t>(index)];
}

} // namespace

// The chart itself feeds curve 0 from FSource. The companion slots are still empty here, so
// unnamed companion curves get an empty legend entry until Created runs.
TSGMultiTimeChart::TSGMultiTimeChart(TInstrumentHost& host)
    : TSGTimeChartBase(host, kRecord, kMaxCurves, kDefaultCurveColors.data()) {
    FSource = "#5";
    SetSampled(0, this);
    updateLegend();
}

// Runs once the chart is complete: each companion is made through the ordinary Create path, then
// placed inside the chart with no size and given its default formula.
void TSGMultiTimeChart::Created() {
    for (int i = 0; i < kCompanions; ++i) {
        TSGElement* companion = TSGElement::Create(companionKind(i), Host(), nullptr);
        // Never seen, so it has no overlay either; it lies inside its chart.
        companion->FEditComp.reset();
        companion->setParent(this);
        companion->setGeometry(0, 0, 0, 0);
        companion->SetSource(kCompanionFormulas[static_cast<size_t>(i)]);
        FCompanions[static_cast<size_t>(i)] = companion;
        // Curve numbers start at 1 because curve 0 is the chart's own; the companion is attached
        // before its curve is sampled.
        static_cast<TChartCompanion*>(companion)->BelongTo(this, i + 1);
        SetSampled(i + 1, companion);
    }
    // Rebuilt now that the companions' formulas exist.
    updateLegend();
}

// Each companion is unhooked from sampling and detached from the chart before it is destroyed, so
// no value reaches the chart afterwards. Empty slots, as when Created never ran, are skipped, and
// every slot ends null.
void TSGMultiTimeChart::BeforeDestroy() {
    TSGTimeChartBase::BeforeDestroy();
    for (int i = 0; i < kCompanions; ++i) {
        TSGElement*& companion = FCompanions[static_cast<size_t>(i)];
        SetSampled(i + 1, nullptr);
        if (companion) {
            static_cast<TChartCompanion*>(companion)->BelongTo(nullptr, i + 1);
            companion->Destroy();
        }
        companion = nullptr;
    }
}

// With both flags on, a name "Druck" and unit "bar" give "Druck in bar"; an empty unit adds
// nothing.
std::string TSGMultiTimeChart::CaptionText() const {
    std::string caption;
    if (FShowName)
        caption = FName;
    if (FShowUnit && !FUnit.empty())
        caption += " in " + FUnit;
    return caption;
}

// Curve 0 is titled by the chart's formula, the others by their companion's; the title is empty
// when that companion does not exist.
std::string TSGMultiTimeChart::CurveTitle(int curve) const {
    if (curve == 0)
        return FSource;
    std::string formula;
    companionSource(curve - 1, formula);
    return formula;
}

// index counts companions from 0, so curve c reads index c - 1.
void TSGMultiTimeChart::companionSource(int index, std::string& value) const {
    const TSGElement* companion = FCompanions[static_cast<size_t>(index)];
    value = companion ? companion->FSource : std::string();
}

// UpdateCaption also rebuilds the legend, so an unnamed curve shows its new formula at once.
void TSGMultiTimeChart::setCompanionSource(int index, const std::string& value) {
    if (TSGElement* companion = FCompanions[static_cast<size_t>(index)])
        companion->SetSource(value);
    UpdateCaption();
    SettingsChanged();
}

// Keeps the saved flag and the curve's visibility in step; curve counts from 0.
void TSGMultiTimeChart::setActive(int curve, bool active) {
    FSourceActive[static_cast<size_t>(curve)] = active;
    SetCurveVisible(curve, active);
}

void TSGMultiTimeChart::UpdateCaption() {
    TSGTimeChartBase::UpdateCaption();
    updateLegend();
}

// A given name wins; otherwise the formula, so an unnamed curve 1 shows "#5+2" by default.
std::string TSGMultiTimeChart::LegendName(int curve) const {
    const std::string& name = FCurveNames[static_cast<size_t>(curve)];
    if (!name.empty())
        return name;
    if (curve == 0)
        return FSource;
    std::string formula;
    companionSource(curve - 1, formula);
    return formula;
}

// Stored, applied to the chart at once, and reported as a settings change.
void TSGMultiTimeChart::SetShowLegend(const bool& value) {
    FShowLegend = value;
    ShowLegend(value);
    SettingsChanged();
}

// The name is cut to kMaxNameLength characters, the same limit its setting carries.
void TSGMultiTimeChart::setCurveName(int curve, const std::string& name) {
    FCurveNames[static_cast<size_t>(curve)] = CutToChars(name, kMaxNameLength);
    updateLegend();
    SettingsChanged();
}

// Asks every curve slot for its legend name, then reapplies the show flag.
void TSGMultiTimeChart::updateLegend() {
    for (int i = 0; i < kMaxCurves; ++i)
        SetLegendName(i, LegendName(i));
    ShowLegend(FShowLegend);
}

namespace {

using Chart = TSGMultiTimeChart;

// Channel 1 is the chart's own formula, so it uses the base element's accessors.
const TSetting<std::string> kSource1("source1", &TSGElementBase::GetSource, &TSGElementBase::SetSource);
const TSetting<std::string> kSource2("source2", &Chart::GetSource2, &Chart::SetSource2);
const TSetting<std::string> kSource3("source3", &Chart::GetSource3, &Chart::SetSource3);
const TSetting<std::string> kSource4("source4", &Chart::GetSource4, &Chart::SetSource4);
const TSetting<bool> kActive1("source1Active", &Chart::GetSourceActive1, &Chart::SetSourceActive1);
const TSetting<bool> kActive2("source2Active", &Chart::GetSourceActive2, &Chart::SetSourceActive2);
const TSetting<bool> kActive3("source3Active", &Chart::GetSourceActive3, &Chart::SetSourceActive3);
const TSetting<bool> kActive4("source4Active", &Chart::GetSourceActive4, &Chart::SetSourceActive4);
const TSetting<TColor> kCurve1Color("curve1Color", &Chart::GetCurve1Color, &Chart::SetCurve1Color);
const TSetting<TColor> kCurve2Color("curve2Color", &Chart::GetCurve2Color, &Chart::SetCurve2Color);
const TSetting<TColor> kCurve3Color("curve3Color", &Chart::GetCurve3Color, &Chart::SetCurve3Color);
const TSetting<TColor> kCurve4Color("curve4Color", &Chart::GetCurve4Color, &Chart::SetCurve4Color);
// A project without this entry loads with the legend shown.
const TSetting<bool> kShowLegend("showLegend", &Chart::GetShowLegend, &Chart::SetShowLegend,
                                 TAddedLater<bool>{true});
const TSetting<std::string> kCurve1Name("curve1Name", &Chart::GetCurve1Name, &Chart::SetCurve1Name,
                                        TAddedLater<std::string>{}, kMaxNameLength);
const TSetting<std::string> kCurve2Name("curve2Name", &Chart::GetCurve2Name, &Chart::SetCurve2Name,
                                        TAddedLater<std::string>{}, kMaxNameLength);
const TSetting<std::string> kCurve3Name("curve3Name", &Chart::GetCurve3Name, &Chart::SetCurve3Name,
                                        TAddedLater<std::string>{}, kMaxNameLength);
const TSetting<std::string> kCurve4Name("curve4Name", &Chart::GetCurve4Name, &Chart::SetCurve4Name,
                                        TAddedLater<std::string>{}, kMaxNameLength);

// Height reserved for the help text at the foot of the sheet.
constexpr int kHelpHeight = 140;

// The rows appear in this order on the property sheet, which differs from the order of the
// settings list in Kind.
void buildSheet(TSheetBuilder& sheet) {
    const TTimeChartSettings& s = TimeChartSettings();
    sheet.Title(TTexts::tr("Mehrfach-Zeitdiagramm"));
    sheet.Line();
    AddNameRow(sheet);
    const QString active = TTexts::tr("Aktiv");
    sheet.CaptionedFormulaWithCheck(TTexts::tr("Eingang Kanal 1"), active, kSource1, kActive1);
    sheet.CaptionedFormulaWithCheck(TTexts::tr("Eingang Kanal 2"), active, kSource2, kActive2);
    sheet.CaptionedFormulaWithCheck(TTexts::tr("Eingang Kanal 3"), active, kSource3, kActive3);
    sheet.CaptionedFormulaWithCheck(TTexts::tr("Eingang Kanal 4"), active, kSource4, kActive4);
    sheet.TextWithCheck(TTexts::tr("Einheit"), TTexts::tr("Zeigen"), s.Unit, s.ShowUnit);
    sheet.Line();
    sheet.Text(TTexts::tr("Name Kanal 1"), kCurve1Name);
    sheet.Text(TTexts::tr("Name Kanal 2"), kCurve2Name);
    sheet.Text(TTexts::tr("Name Kanal 3"), kCurve3Name);
    sheet.Text(TTexts::tr("Name Kanal 4"), kCurve4Name);
    sheet.Check(TTexts::tr("Legende"), TTexts::tr("Zeigen"), kShowLegend);
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    AddSamplingRows(sheet);
    sheet.Color(TTexts::tr("Hintergrundfarbe"), s.BackColor);
    sheet.Color(TTexts::tr("Kurvenhintergrund"), s.PlotColor);
    sheet.Color(TTexts::tr("Farbe Messkurve 1"), kCurve1Color);
    sheet.Color(TTexts::tr("Farbe Messkurve 2"), kCurve2Color);
    sheet.Color(TTexts::tr("Farbe Messkurve 3"), kCurve3Color);
    sheet.Color(TTexts::tr("Farbe Messkurve 4"), kCurve4Color);
    sheet.Color(TTexts::tr("Rahmenfarbe"), s.FrameColor);
    sheet.IntField(TTexts::tr("Rahmenbreite"), s.FrameWidth);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Aufzeichnung in gleicher Weise wie Zeitdiagramm, jedoch mit vier Kurven, die sich "
                          "aus der jeweiligen Formel bestimmen. Die Aufzeichnung erfolgt in Intervallen "
                          "definiert in \"Abtastperiode\" (in Sekunden).\n"
                          "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\""));
    sheet.Line();
}

} // namespace

// Built on the first call and shared by every chart; its factory only constructs the chart, and
// the companions are added later in Created.
const TInstrumentKind& TSGMultiTimeChart::Kind() {
    const TTimeChartSettings& s = TimeChartSettings();
    static const TInstrumentKind kind{
        Chart::kRecord,
        {&NameSetting(), &kSource1, &kSource2, &kSource3, &kSource4, &s.Unit, &PositionSetting(), &SizeSetting(),
         &ShowNameSetting(), &s.ShowUnit, &kActive1, &kActive2, &kActive3, &kActive4, &s.Period, &s.TimeMin,
         &s.TimeMax, &s.ValueMin, &s.ValueMax, &s.Spacing, &s.BackColor, &s.PlotColor, &kCurve1Color,
         &kCurve2Color, &kCurve3Color, &kCurve4Color, &s.FrameColor, &s.FrameWidth,
         // Added later: saved only away from their defaults.
         &s.AutoScale, &kShowLegend, &kCurve1Name, &kCurve2Name, &kCurve3Name, &kCurve4Name, &s.EveryValue,
         &s.HistoryHours},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGMultiTimeChart(host); },
    };
    return kind;
}
