#include "instruments/TimeChartBase.h"

#include "core/Conversions.h"
#include "core/TextScan.h"
#include "core/Trace.h"
#include "instruments/Colors.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <span>

// Tick marks that split the axis into exactly the configured count of divisions while the chart
// shows its live window, and readable round steps of about that count while the user has zoomed.
class TDivisionTicker final : public QCPAxisTicker {
public:
    void SetDivisions(int32_t divisions) {
        FDivisions = std::clamp<int32_t>(divisions, 1, TSGTimeChartBase::kMostDivisionsDrawn);
        setTickCount(FDivisions);
    }
    void SetExact(bool exact) { FExact = exact; }

protected:
    double getTickStep(const QCPRange& range) override {
        if (!FExact)
            return QCPAxisTicker::getTickStep(range);
        return range.size() / FDivisions;
    }
    int getSubTickCount(double) override { return 0; }
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override {
        if (!FExact)
            return QCPAxisTicker::createTickVector(tickStep, range);
        QVector<double> ticks;
        ticks.reserve(FDivisions + 1);
        for (int32_t i = 0; i < FDivisions; ++i)
            ticks.append(range.lower + i * tickStep);
        // The last mark lies on the upper end, not a rounding error beyond it.
        ticks.append(range.upper);
        return ticks;
    }

private:
    int32_t FDivisions = TSGTimeChartBase::kDefaultDivisions;
    bool FExact = true;
};

namespace {

constexpr int kMarkerSize = 2;
constexpr int kLabelPointSize = 10;
// One notch of the wheel shows this share of the time axis.
constexpr double kWheelZoomStep = 0.8;
constexpr double kWheelNotch = 120.0;
// A drag smaller than this in either direction is a click, not a rectangle.
constexpr int kMinZoomDrag = 4;

// The chart on the instrument. In run mode the mouse zooms it: the wheel zooms the time axis
// around the pointer, a rectangle dragged with the left button zooms into it, and a double-click
// returns to the live window. In edit mode the overlay lies above it and takes every click.
class TChartPlot final : public QCustomPlot {
public:
    TChartPlot(TSGTimeChartBase& owner, QWidget* parent)
        : QCustomPlot(parent), FOwner(owner), FBand(new QRubberBand(QRubberBand::Rectangle, this)) {
        FBand->hide();
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        const double notches = event->angleDelta().y() / kWheelNotch;
        if (notches == 0.0) {
            event->ignore();
            return;
        }
        FOwner.ZoomTime(std::pow(kWheelZoomStep, notches), xAxis->pixelToCoord(event->position().x()));
        event->accept();
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        FDragging = true;
        FDragStart = event->position().toPoint();
        FBand->setGeometry(QRect(FDragStart, QSize()));
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!FDragging)
            return;
        FBand->setGeometry(QRect(FDragStart, event->position().toPoint()).normalized());
        FBand->setVisible(isZoomRect(FBand->geometry()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!FDragging || event->button() != Qt::LeftButton)
            return;
        FDragging = false;
        FBand->hide();
        const QRect chosen = QRect(FDragStart, event->position().toPoint()).normalized();
        if (!isZoomRect(chosen))
            return;
        FOwner.ZoomTo(xAxis->pixelToCoord(chosen.left()), xAxis->pixelToCoord(chosen.right()),
                      yAxis->pixelToCoord(chosen.bottom()), yAxis->pixelToCoord(chosen.top()));
    }

    void paintEvent(QPaintEvent* event) override {
        // A picture taken before a queued redraw ran (the overlay's) shows the chart as it is.
        if (mReplotQueued)
            replot(rpQueuedRefresh);
        QCustomPlot::paintEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        FDragging = false;
        FBand->hide();
        FOwner.ShowLiveView();
    }

private:
    static bool isZoomRect(const QRect& rect) {
        return rect.width() >= kMinZoomDrag && rect.height() >= kMinZoomDrag;
    }

    TSGTimeChartBase& FOwner;
    QRubberBand* FBand;
    QPoint FDragStart;
    bool FDragging = false;
};

QLocale numberLocale() {
    QLocale locale = DecimalSeparator() == ',' ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

void setUpAxis(QCPAxis& axis, TDivisionTicker* ticker) {
    axis.setTicker(QSharedPointer<QCPAxisTicker>(ticker));
    axis.setTickLabelFont(QFont(QStringLiteral("Arial"), kLabelPointSize));
    axis.grid()->setPen(QPen(ToQColor(TSGTimeChartBase::kGridColor), 0, Qt::SolidLine));
    axis.grid()->setSubGridVisible(false);
    axis.grid()->setZeroLinePen(Qt::NoPen);
}

// Reals read from a file or typed are applied only when they are numbers.
bool usable(double value) {
    return std::isfinite(value);
}

} // namespace

TSGTimeChartBase::TSGTimeChartBase(TInstrumentHost& host, const TKindRecord& record, int curves,
                                   const TColor* colors)
    : TSGElement(host, record), FCurves(std::clamp(curves, 1, kMaxCurves)) {
    for (int i = 0; i < FCurves; ++i)
        FCurveColors[static_cast<size_t>(i)] = colors[i];

    FFrame = new TShape(this);
    FFrame->setGeometry(rect());
    FCaption = new QLabel(this);
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->hide();

    auto* chart = new TChartPlot(*this, this);
    FChart = chart;
    FChart->setLocale(numberLocale());
    FChart->setNotAntialiasedElements(QCP::aeAll);
    FChart->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    FTimeTicker = new TDivisionTicker;
    FValueTicker = new TDivisionTicker;
    setUpAxis(*FChart->xAxis, FTimeTicker);
    setUpAxis(*FChart->yAxis, FValueTicker);
    for (int i = 0; i < FCurves; ++i) {
        QCPGraph* series = FChart->addGraph(FChart->xAxis, FChart->yAxis);
        series->setLineStyle(QCPGraph::lsLine);
        FSeries[static_cast<size_t>(i)] = series;
    }
    applyColors();
    applyView();

    makeTimer(nullptr);
    layoutChildren();
    Redraw();
}

TSGTimeChartBase::~TSGTimeChartBase() {
    // No sample may be taken from a chart that is going.
    stopSampling();
}

void TSGTimeChartBase::BeforeDestroy() {
    stopSampling();
}

void TSGTimeChartBase::stopSampling() {
    FTimer.reset();
}

void TSGTimeChartBase::makeTimer(TTimerClock* clock) {
    FTimer.reset();
    FTimer = clock ? std::make_unique<TCompareTimer>(*clock) : std::make_unique<TCompareTimer>();
    FTimer->SetOnTimer([this](int64_t elapsedMs) { TakeSample(elapsedMs); });
    showSamplingFault();
}

void TSGTimeChartBase::showSamplingFault() {
    const std::string refused = FTimer->StartError();
    const QString fault =
        refused.empty() ? QString() : QStringLiteral("Abtastthread konnte nicht gestartet werden: ") +
                                          QString::fromStdString(refused);
    if (fault == FSamplingFault)
        return;
    if (!fault.isEmpty())
        Trace("Time chart " + FName + ": no sampling thread: " + refused);
    FSamplingFault = fault;
    FChart->setToolTip(fault);
}

void TSGTimeChartBase::UseTimerClock(TTimerClock& clock) {
    makeTimer(&clock);
}

void TSGTimeChartBase::TakeSample(int64_t elapsedMs) {
    TChartSample sample;
    sample.Time = static_cast<double>(elapsedMs) / 1000.0;
    // Each value is read whole; the curves are not guaranteed to come from one decode.
    for (int i = 0; i < FCurves; ++i) {
        const TSGElementBase* element = FSampled[static_cast<size_t>(i)];
        sample.Values[static_cast<size_t>(i)] = element ? element->Value() : 0.0;
    }
    FBuffer.Append(sample, FStep.load(std::memory_order_acquire));
}

void TSGTimeChartBase::UpdateDisplay() {
    const bool drained = FBuffer.Drain([this](std::span<const TChartSample> samples) {
        // Appended at the end of each curve: times only grow, so nothing is sorted or moved.
        for (int i = 0; i < FCurves; ++i) {
            const QSharedPointer<QCPGraphDataContainer> points = FSeries[static_cast<size_t>(i)]->data();
            for (const TChartSample& sample : samples)
                points->add(QCPGraphData(sample.Time, sample.Values[static_cast<size_t>(i)]));
        }
    });
    if (!drained)
        return;
    const double sampleTime = FBuffer.NominalTime();
    if (FZoomed) {
        // The view stays where the user put it; the pages it would have turned are counted.
        if (FExtent.XMax + FPendingShift < sampleTime)
            FPendingShift += FTimeRange;
        redrawSoon();
        return;
    }
    if (FPendingShift > 0.0) {
        FExtent.XMin += FPendingShift;
        FExtent.XMax += FPendingShift;
        FPendingShift = 0.0;
    }
    // One page per tick at most; a backlog is made up over the following ticks.
    if (sampleTime > FExtent.XMax) {
        FExtent.XMin += FTimeRange;
        FExtent.XMax += FTimeRange;
    }
    applyView();
    redrawSoon();
}

void TSGTimeChartBase::ResetValue() {
    FTimer->Reset();
    // What was buffered would be drawn and then removed at once: it is dropped instead.
    FBuffer.Clear();
    for (int i = 0; i < FCurves; ++i)
        FSeries[static_cast<size_t>(i)]->data()->set(QVector<QCPGraphData>(), true);
    FZoomed = false;
    FPendingShift = 0.0;
    FExtent = {FTimeMin, FTimeMax, FValueMin, FValueMax};
    applyView();
    Redraw();
}

void TSGTimeChartBase::StreamStart() {
    FStep.store(FPeriod, std::memory_order_release);
    FTimer->SetInterval(static_cast<int32_t>(std::nearbyint(FPeriod * 1000.0)));
    FTimer->SetEnabled(true);
    // The switch-on asks again for a sampling thread the system refused before.
    showSamplingFault();
}

void TSGTimeChartBase::StreamStop() {
    FTimer->SetEnabled(false);
}

void TSGTimeChartBase::UpdateCaption() {
    if (!CaptionShown()) {
        FCaptionHeight = 0;
        FCaption->hide();
        layoutChildren();
        return;
    }
    FCaption->setText(QString::fromStdString(CaptionText()));
    FCaptionHeight = TextHeightOf(FCaption->font());
    FCaption->show();
    layoutChildren();
}

void TSGTimeChartBase::SourceChanged() {
    UpdateCaption();
}

void TSGTimeChartBase::ZoomTime(double factor, double aroundTime) {
    const QCPRange shown = FChart->xAxis->range();
    FZoomed = true;
    FTimeTicker->SetExact(false);
    FValueTicker->SetExact(false);
    FChart->xAxis->setRange(aroundTime + (shown.lower - aroundTime) * factor,
                            aroundTime + (shown.upper - aroundTime) * factor);
    Redraw();
}

void TSGTimeChartBase::ZoomTo(double timeFrom, double timeTo, double valueFrom, double valueTo) {
    FZoomed = true;
    FTimeTicker->SetExact(false);
    FValueTicker->SetExact(false);
    FChart->xAxis->setRange(std::min(timeFrom, timeTo), std::max(timeFrom, timeTo));
    FChart->yAxis->setRange(std::min(valueFrom, valueTo), std::max(valueFrom, valueTo));
    Redraw();
}

void TSGTimeChartBase::ShowLiveView() {
    leaveZoom();
    Redraw();
}

void TSGTimeChartBase::leaveZoom() {
    FZoomed = false;
    if (FPendingShift > 0.0) {
        FExtent.XMin += FPendingShift;
        FExtent.XMax += FPendingShift;
        FPendingShift = 0.0;
    }
    applyView();
}

int TSGTimeChartBase::PointCount(int curve) const {
    if (curve < 0 || curve >= FCurves)
        return 0;
    return FSeries[static_cast<size_t>(curve)]->data()->size();
}

void TSGTimeChartBase::applyView() {
    if (FZoomed)
        return;
    FTimeTicker->SetExact(true);
    FValueTicker->SetExact(true);
    FChart->xAxis->setRange(FExtent.XMin, FExtent.XMax);
    FChart->yAxis->setRange(FExtent.YMin, FExtent.YMax);
}

void TSGTimeChartBase::applyColors() {
    FFrame->SetBrushColor(ToQColor(FBackColor));
    FFrame->SetPenColor(ToQColor(FFrameColor));
    FFrame->SetPenWidth(FFrameWidth);
    FChart->setBackground(QBrush(ToQColor(FBackColor)));
    FChart->axisRect()->setBackground(QBrush(ToQColor(FPlotColor)));
    for (int i = 0; i < FCurves; ++i) {
        const QColor color = ToQColor(FCurveColors[static_cast<size_t>(i)]);
        QCPGraph* series = FSeries[static_cast<size_t>(i)];
        series->setPen(QPen(color, 1));
        series->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::NoPen), QBrush(color),
                                                kMarkerSize));
    }
}

void TSGTimeChartBase::layoutChildren() {
    const int f = FFrameWidth;
    const int w = width();
    const int h = height();
    FCaption->setGeometry(f + 6, f + 3, std::max(0, w - 2 * f - 6), FCaptionHeight);
    if (FCaptionHeight > 0)
        FChart->setGeometry(f, f + FCaptionHeight + 5, std::max(0, w - 2 * f),
                            std::max(0, h - 2 * f - FCaptionHeight - 6));
    else
        FChart->setGeometry(f, f, std::max(0, w - 2 * f), std::max(0, h - 2 * f));
}

void TSGTimeChartBase::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    FFrame->setGeometry(rect());
    layoutChildren();
}

void TSGTimeChartBase::Redraw() {
    FChart->replot(QCustomPlot::rpQueuedRefresh);
}

void TSGTimeChartBase::redrawSoon() {
    // Every chart of one tick is drawn once, when the tick has handed them all their samples.
    FChart->replot(QCustomPlot::rpQueuedReplot);
}

void TSGTimeChartBase::SetCurveColor(int curve, TColor color) {
    if (curve < 0 || curve >= FCurves)
        return;
    FCurveColors[static_cast<size_t>(curve)] = color;
    applyColors();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetCurveVisible(int curve, bool visible) {
    if (curve < 0 || curve >= FCurves)
        return;
    FSeries[static_cast<size_t>(curve)]->setVisible(visible);
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetUnit(const std::string& value) {
    FUnit = CutToChars(value, kMaxUnitLength);
    UpdateCaption();
    SettingsChanged();
}

void TSGTimeChartBase::SetShowUnit(const bool& value) {
    FShowUnit = value;
    UpdateCaption();
    SettingsChanged();
}

void TSGTimeChartBase::SetPeriod(const double& value) {
    // Below the shortest period (or not a number) is the shortest, above the longest the longest.
    FPeriod = value >= kMinPeriod ? std::min(value, kMaxPeriod) : kMinPeriod;
    // A running timer keeps its period until the next start.
    if (!FTimer->Enabled())
        FStep.store(FPeriod, std::memory_order_release);
    SettingsChanged();
}

void TSGTimeChartBase::SetTimeMin(const double& value) {
    if (!usable(value))
        return;
    if (FTimeMax <= value)
        FTimeMax = value + FTimeRange;
    FTimeMin = value;
    FTimeRange = FTimeMax - FTimeMin;
    FExtent.XMax = FTimeMax;
    FExtent.XMin = FTimeMin;
    FPendingShift = 0.0;
    leaveZoom();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetTimeMax(const double& value) {
    if (!usable(value))
        return;
    if (FTimeMin >= value)
        FTimeMin = value - FTimeRange;
    FTimeMax = value;
    FTimeRange = FTimeMax - FTimeMin;
    FExtent.XMin = FTimeMin;
    FExtent.XMax = FTimeMax;
    FPendingShift = 0.0;
    leaveZoom();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetValueMin(const double& value) {
    if (!usable(value))
        return;
    if (FValueMax <= value)
        FValueMax = value + FValueRange;
    FValueMin = value;
    FValueRange = FValueMax - FValueMin;
    FExtent.YMax = FValueMax;
    FExtent.YMin = FValueMin;
    leaveZoom();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetValueMax(const double& value) {
    if (!usable(value))
        return;
    if (FValueMin >= value)
        FValueMin = value - FValueRange;
    FValueMax = value;
    FValueRange = FValueMax - FValueMin;
    FExtent.YMin = FValueMin;
    FExtent.YMax = FValueMax;
    leaveZoom();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetTimeDivisions(const int32_t& value) {
    FTimeDivisions = value;
    FTimeTicker->SetDivisions(value);
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetValueDivisions(const int32_t& value) {
    FValueDivisions = value;
    FValueTicker->SetDivisions(value);
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetBackColor(const TColor& value) {
    FBackColor = value;
    applyColors();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetPlotColor(const TColor& value) {
    FPlotColor = value;
    applyColors();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetFrameColor(const TColor& value) {
    FFrameColor = value;
    applyColors();
    SettingsChanged();
}

void TSGTimeChartBase::SetFrameWidth(const int32_t& value) {
    FFrameWidth = BoundedSetting(value, kFrameWidthBounds);
    applyColors();
    layoutChildren();
    SettingsChanged();
}

const TTimeChartSettings& TimeChartSettings() {
    static const TTimeChartSettings settings;
    return settings;
}

void AddSamplingRows(TSheetBuilder& sheet) {
    const TTimeChartSettings& s = TimeChartSettings();
    sheet.RealField(QStringLiteral("Abtastperiode/Sek"), s.Period);
    sheet.Line();
    sheet.RealPair(QStringLiteral("Zeitskala X"), QStringLiteral("Min"), QStringLiteral("Max"), s.TimeMin, s.TimeMax);
    sheet.RealPair(QStringLiteral("Werteskala Y"), QStringLiteral("Min"), QStringLiteral("Max"), s.ValueMin,
                   s.ValueMax);
    sheet.Line();
    sheet.IntPair(QStringLiteral("Skalenteilung"), QStringLiteral("Zeit X"), QStringLiteral("Wert Y"), s.Spacing.X,
                  s.Spacing.Y);
    sheet.Line();
}
