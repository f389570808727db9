#pragma once

#include "core/AutoScale.h"
#include "core/CompareTimer.h"
#include "core/SampleBuffer.h"
#include "core/Settings.h"
#include "instruments/ChartHistory.h"
#include "instruments/SGElement.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;
class QLabel;
class QMenu;
class TChartControls;
class TDivisionTicker;
class TShape;
class TSheetBuilder;

// One moment of a chart's recording on its way to the display tick: a sample of every curve at
// its nominal time, taken every Step seconds (Curve -1), or one value that arrived for one curve
// at the time given.
struct TChartSample {
    double Time = 0.0;
    double Step = 0.0;
    int Curve = -1;
    std::array<double, 4> Values{};
};

// The window the chart shows while the user has not zoomed in: time from XMin to XMax, values
// from YMin to YMax.
struct TChartExtent {
    double XMin = 0.0;
    double XMax = 0.0;
    double YMin = 0.0;
    double YMax = 0.0;
    bool operator==(const TChartExtent&) const = default;
};

// What the time chart and the four-curve chart share: a sampling timer that records the values
// of up to four curves at a fixed period into a two-half buffer, a chart with a fixed window that
// takes the recorded points in one batch per display tick and jumps to the page of the newest
// sample (or a value axis that follows the data), zooming, holding and scrolling back through the
// kept history with the mouse in run mode, saving its picture or its data, and the settings of
// scales, divisions, colours and frame. The samples of the kept span ("Verlauf") are kept exactly;
// drawing costs the same however long that history is, because a view is drawn from about two
// points per pixel column. Instead of sampling, a chart may record every value at the time it
// arrives ("Jeden Wert").
class TSGTimeChartBase : public TSGElement {
public:
    static constexpr int kMaxCurves = 4;
    static constexpr double kMinPeriod = 0.01;
    static constexpr double kMaxPeriod = 60.0;
    static constexpr TBounds<double> kPeriodBounds{kMinPeriod, kMaxPeriod};
    static constexpr double kDefaultPeriod = 0.2;
    static constexpr int32_t kDefaultDivisions = 5;
    static constexpr TColor kDefaultBackColor = 0xF0F0F0;
    static constexpr TColor kDefaultPlotColor = 0xFFFFFF;
    static constexpr TColor kDefaultFrameColor = 0xC0C0C0;
    static constexpr TColor kGridColor = 0x808080;
    static constexpr int32_t kDefaultFrameWidth = 6;
    // More divisions than this are drawn as this many; the setting keeps what was given.
    static constexpr int32_t kMostDivisionsDrawn = 500;
    static constexpr double kDefaultHistoryHours = 24.0;
    static constexpr TBounds<double> kHistoryBounds{0.01, 168.0};

    using TBuffer = TSampleBuffer<TChartSample>;

    // UpdateDisplay drains the samples taken since the last tick into the chart and scrolls it.
    void UpdateDisplay() override;
    // Empties every curve and starts the time again at 0, in the configured window.
    void ResetValue() override;
    // Recording runs between these two; the time goes on across a stop and a new start.
    void StreamStart() override;
    void StreamStop() override;
    void UpdateCaption() override;
    void SourceChanged() override;
    // Any thread: the new value of curve 1, recorded at once in "Jeden Wert".
    void SetValue(double value) override;

    // The sampling timer's callback (timer thread): records the values of all curves.
    void TakeSample(int64_t elapsedMs);
    // Any thread: a value that arrived for a curve; recorded at its arrival time while the chart
    // records every value.
    void RecordArrival(int curve, double value);
    // Lets the sampling timer measure against another clock (tests and benchmarks).
    void UseTimerClock(TTimerClock& clock);
    TCompareTimer& Timer() { return *FTimer; }
    // Why the chart takes no samples (the system refused the sampling thread); empty while it
    // can sample. Shown as the chart's tooltip.
    const QString& SamplingFault() const { return FSamplingFault; }
    const TBuffer& Buffer() const { return FBuffer; }
    // What the chart keeps, oldest first; the view is drawn from it.
    const TChartHistory& History() const { return FHistory; }
    // Samples lost since the last reset because the window thread fell too far behind; the
    // chart shows the count when there are any.
    uint64_t Lost() const;
    // What the chart says about them ("12 Werte verloren"); empty while none was lost.
    QString LostNotice() const;
    // Draws the kept samples of the time range now shown.
    void RefreshPoints();

    // The cross-hair at a point of the chart (pixels of the plot) with the time and each shown
    // curve's value of the sample nearest to it; hidden again when the pointer leaves.
    void ShowReadout(const QPointF& at);
    void HideReadout();
    QString ReadoutText() const;

    // The kept samples from `from` to `to` seconds (all of them: the whole kept range) as a file
    // in the recorder's spreadsheet form; false with the reason when it could not be written.
    bool SaveData(const std::string& fileName, bool all, std::string& error) const;
    // The chart's context menu in run mode: "Bild speichern…", "Daten speichern…" and
    // "Alle Daten speichern…".
    void FillContextMenu(QMenu& menu);
    // Asks the user for the data file's name (empty: none); a test puts in its own.
    std::function<QString()> ChooseDataFile;
    // Zooming as the mouse does it in run mode. The time axis by a factor around a time (below 1
    // zooms in); the view to the given time and value ranges; back to the live window, where the
    // pages owed meanwhile are made up at once.
    void ZoomTime(double factor, double aroundTime);
    void ZoomTo(double timeFrom, double timeTo, double valueFrom, double valueTo);
    void ShowLiveView();
    bool Zoomed() const { return FZoomed; }

    // Holding the view ("Anhalten", the space bar): it stays where it is while the recording goes
    // on; going live again ("Weiter", the space bar, a double-click) makes up the pages owed.
    void Pause();
    void TogglePause();
    bool Paused() const { return FPaused; }
    // While held or zoomed: shows the time from `from` on with the shown width, kept within the
    // history. Does nothing while live.
    void PanTo(double from);
    // The time the view can be moved through: from the oldest kept sample to the newest one or
    // the end of the live window, whichever is later.
    struct TPanRange {
        double First = 0.0;
        double Last = 0.0;
    };
    TPanRange PanRange() const;
    TChartControls& Controls() { return *FControls; }

    // Saves the chart as a picture: PDF for a name ending in ".pdf", PNG otherwise. False with the
    // message for the user when the file cannot be written.
    bool SavePicture(const QString& fileName, QString& error);
    // "Bild speichern…": asks for a file and saves the picture there; a failure is shown.
    void SavePictureAs();
    // Asks the user for the picture's file name (empty: none); a test puts in its own.
    std::function<QString()> ChoosePictureFile;

    // The live window, the time shift owed while zoomed, the nominal time of the newest sample.
    const TChartExtent& Extent() const { return FExtent; }
    double PendingShift() const { return FPendingShift; }
    double SampleTime() const { return FBuffer.NominalTime(); }
    int CaptionHeight() const { return FCaptionHeight; }
    // The kept samples of one curve.
    int PointCount(int curve) const;

    // Accessors of the settings both charts have.
    void GetUnit(std::string& value) const { value = FUnit; }
    void SetUnit(const std::string& value);
    void GetShowUnit(bool& value) const { value = FShowUnit; }
    void SetShowUnit(const bool& value);
    void GetPeriod(double& value) const { value = FPeriod; }
    void SetPeriod(const double& value);
    void GetTimeMin(double& value) const { value = FTimeMin; }
    void SetTimeMin(const double& value);
    void GetTimeMax(double& value) const { value = FTimeMax; }
    void SetTimeMax(const double& value);
    void GetValueMin(double& value) const { value = FValueMin; }
    void SetValueMin(const double& value);
    void GetValueMax(double& value) const { value = FValueMax; }
    void SetValueMax(const double& value);
    void GetTimeDivisions(int32_t& value) const { value = FTimeDivisions; }
    void SetTimeDivisions(const int32_t& value);
    void GetValueDivisions(int32_t& value) const { value = FValueDivisions; }
    void SetValueDivisions(const int32_t& value);
    void GetBackColor(TColor& value) const { value = FBackColor; }
    void SetBackColor(const TColor& value);
    void GetPlotColor(TColor& value) const { value = FPlotColor; }
    void SetPlotColor(const TColor& value);
    void GetFrameColor(TColor& value) const { value = FFrameColor; }
    void SetFrameColor(const TColor& value);
    void GetFrameWidth(int32_t& value) const { value = FFrameWidth; }
    void SetFrameWidth(const int32_t& value);
    // "Y automatisch": the value axis follows the data shown instead of the fixed scale.
    void GetAutoScale(bool& value) const { value = FAutoScale; }
    void SetAutoScale(const bool& value);
    // "Jeden Wert": every value at its arrival instead of one sample a period.
    void GetEveryValue(bool& value) const { value = FEveryValue; }
    void SetEveryValue(const bool& value);
    // "Verlauf": the hours of samples kept.
    void GetHistoryHours(double& value) const { value = FHistoryHours; }
    void SetHistoryHours(const double& value);

    TShape* FFrame = nullptr;
    QLabel* FCaption = nullptr;
    QCustomPlot* FChart = nullptr;
    std::array<QCPGraph*, kMaxCurves> FSeries{};

    std::string FUnit;
    bool FShowUnit = false;
    double FPeriod = kDefaultPeriod;
    double FTimeMin = 0.0;
    double FTimeMax = 20.0;
    double FTimeRange = 20.0;
    double FValueMin = 0.0;
    double FValueMax = 10.0;
    double FValueRange = 10.0;
    int32_t FTimeDivisions = kDefaultDivisions;
    int32_t FValueDivisions = kDefaultDivisions;
    TColor FBackColor = kDefaultBackColor;
    TColor FPlotColor = kDefaultPlotColor;
    TColor FFrameColor = kDefaultFrameColor;
    int32_t FFrameWidth = kDefaultFrameWidth;
    bool FAutoScale = false;
    bool FEveryValue = false;
    double FHistoryHours = kDefaultHistoryHours;

protected:
    // A chart of `curves` curves (1 to 4) in the given colours; it samples nothing until
    // SetSampled names the element behind each curve.
    TSGTimeChartBase(TInstrumentHost& host, const TKindRecord& record, int curves, const TColor* colors);
    ~TSGTimeChartBase() override;

    // Stops the sampling timer: no sample is taken from here on.
    void BeforeDestroy() override;
    void resizeEvent(QResizeEvent* event) override;

    // The caption line's text, and whether the line is shown at all.
    virtual std::string CaptionText() const = 0;
    virtual bool CaptionShown() const = 0;

    // The element whose value the curve records (set before recording starts).
    void SetSampled(int curve, const TSGElementBase* element) { FSampled[static_cast<size_t>(curve)] = element; }
    TColor CurveColor(int curve) const { return FCurveColors[static_cast<size_t>(curve)]; }
    void SetCurveColor(int curve, TColor color);
    void SetCurveVisible(int curve, bool visible);
    int Curves() const { return FCurves; }
    // The legend inside the chart: the names of the shown curves, each in its colour.
    void ShowLegend(bool shown);
    void SetLegendName(int curve, const std::string& name);
    // Redraws the chart now (the widget repaints at the next event pass).
    void Redraw();
    // The column title of a curve in a data file.
    virtual std::string CurveTitle(int curve) const = 0;

private:
    void stopSampling();
    void redrawSoon();
    void makeTimer(TTimerClock* clock);
    void showSamplingFault();
    void applyView();
    void applyColors();
    void layoutChildren();
    void leaveZoom();
    void showHeld();
    void showHistory();
    void resetValueScale();
    TAutoScale::TRange valueRange();
    TValueSpan shownValues(double from, double to) const;
    double pagesOwed(double shownUntil, double sampleTime) const;
    void showLost();

    int FCurves = 1;
    std::array<TColor, kMaxCurves> FCurveColors{};
    std::array<const TSGElementBase*, kMaxCurves> FSampled{};
    TDivisionTicker* FTimeTicker = nullptr;
    TDivisionTicker* FValueTicker = nullptr;

    TBuffer FBuffer;
    TChartHistory FHistory;
    // Whether values are recorded as they arrive: "Jeden Wert" while recording.
    std::atomic<bool> FRecordEvery{false};
    uint64_t FLostBefore = 0;
    QCPItemText* FLostLabel = nullptr;
    QCPItemStraightLine* FCrossTime = nullptr;
    QCPItemStraightLine* FCrossValue = nullptr;
    QCPItemText* FReadout = nullptr;
    // The drawn points no longer match the data or the view.
    bool FPointsStale = true;
    int FPointsColumns = 0;
    double FTickTime = 0.0;
    std::vector<std::pair<double, double>> FPointsScratch;
    // What the drawn points were made from: the view, its columns and each curve's samples
    // (first and end index; both 0 for a hidden curve). The same key draws the same points.
    struct TPointsKey {
        double From = 0.0;
        double To = -1.0;
        int Columns = 0;
        std::array<std::pair<uint64_t, uint64_t>, kMaxCurves> Spans{};
        bool operator==(const TPointsKey&) const = default;
    };
    TPointsKey FPointsKey;
    // The period the samples are counted with: the one the timer was started with.
    std::atomic<double> FStep{kDefaultPeriod};
    std::unique_ptr<TCompareTimer> FTimer;
    QString FSamplingFault;

    TChartExtent FExtent{0.0, 20.0, 0.0, 10.0};
    double FPendingShift = 0.0;
    bool FZoomed = false;
    bool FPaused = false;
    int FCaptionHeight = 0;
    TAutoScale FValueScale;
    std::unique_ptr<TChartControls> FControls;
};

// The settings both charts save under the same keys.
struct TTimeChartSettings {
    using C = TSGTimeChartBase;
    TSetting<std::string> Unit{"unit", &C::GetUnit, &C::SetUnit, kMaxUnitLength};
    TSetting<bool> ShowUnit{"showUnit", &C::GetShowUnit, &C::SetShowUnit};
    TSetting<double> Period{"dutycycle", &C::GetPeriod, &C::SetPeriod, C::kPeriodBounds};
    TSetting<double> TimeMin{"scaleTMin", &C::GetTimeMin, &C::SetTimeMin};
    TSetting<double> TimeMax{"scaleTMax", &C::GetTimeMax, &C::SetTimeMax};
    TSetting<double> ValueMin{"scaleYMin", &C::GetValueMin, &C::SetValueMin};
    TSetting<double> ValueMax{"scaleYMax", &C::GetValueMax, &C::SetValueMax};
    // x: divisions of the time axis, y: of the value axis.
    TIntXYSetting Spacing{"spacing", &C::GetTimeDivisions, &C::SetTimeDivisions, &C::GetValueDivisions,
                          &C::SetValueDivisions};
    TSetting<TColor> BackColor{"bckGndColor", &C::GetBackColor, &C::SetBackColor};
    TSetting<TColor> PlotColor{"curveBackColor", &C::GetPlotColor, &C::SetPlotColor};
    TSetting<TColor> FrameColor{"frameColor", &C::GetFrameColor, &C::SetFrameColor};
    TSetting<int32_t> FrameWidth{"framewidth", &C::GetFrameWidth, &C::SetFrameWidth, kFrameWidthBounds};
    TSetting<bool> AutoScale{"autoScaleY", &C::GetAutoScale, &C::SetAutoScale, TAddedLater<bool>{false}};
    TSetting<bool> EveryValue{"everyValue", &C::GetEveryValue, &C::SetEveryValue, TAddedLater<bool>{false}};
    TSetting<double> HistoryHours{"historyHours", &C::GetHistoryHours, &C::SetHistoryHours, C::kHistoryBounds,
                                  TAddedLater<double>{C::kDefaultHistoryHours}};
};
const TTimeChartSettings& TimeChartSettings();

// The rows both sheets show alike: "Abtastperiode/Sek" with "Jeden Wert" and "Verlauf/Std", the
// two scales with "Y automatisch" and "Skalenteilung", each group closed by a line.
void AddSamplingRows(TSheetBuilder& sheet);
