#include "instruments/TimeChartBase.h"

#include "core/Conversions.h"
#include "core/SystemError.h"
#include "core/TextScan.h"
#include "core/Trace.h"
#include "instruments/ChartControls.h"
#include "instruments/ChartExport.h"
#include "instruments/Colors.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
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
constexpr int kLegendPointSize = 8;
constexpr int kLegendAlpha = 200;
// One notch of the wheel shows this share of the time axis.
constexpr double kWheelZoomStep = 0.8;
constexpr double kWheelNotch = 120.0;
// A drag smaller than this in either direction is a click, not a rectangle.
constexpr int kMinZoomDrag = 4;

// The chart on the instrument. In run mode the mouse zooms it: the wheel zooms the time axis
// around the pointer, a rectangle dragged with the left button zooms into it, and a double-click
// returns to the live window. While the view is held, the left button drags the time axis
// instead; the space bar holds and releases it, the right button opens the chart's menu. In edit
// mode the overlay lies above it and takes every click.
class TChartPlot final : public QCustomPlot {
public:
    TChartPlot(TSGTimeChartBase& owner, QWidget* parent)
        : QCustomPlot(parent), FOwner(owner), FBand(new QRubberBand(QRubberBand::Rectangle, this)) {
        FBand->hide();
        // The readout follows the pointer without a button pressed.
        setMouseTracking(true);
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
        if (FOwner.Paused()) {
            // The time under the pointer stays under it while it moves.
            FPanning = true;
            FPanStartX = event->position().x();
            FPanFrom = xAxis->range().lower;
            FSecondsPerPixel = xAxis->range().size() / std::max(1, axisRect()->width());
            event->accept();
            return;
        }
        FDragging = true;
        FDragStart = event->position().toPoint();
        FBand->setGeometry(QRect(FDragStart, QSize()));
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (FPanning) {
            FOwner.PanTo(FPanFrom - (event->position().x() - FPanStartX) * FSecondsPerPixel);
            return;
        }
        if (!FDragging) {
            FOwner.ShowReadout(event->position());
            return;
        }
        FBand->setGeometry(QRect(FDragStart, event->position().toPoint()).normalized());
        FBand->setVisible(isZoomRect(FBand->geometry()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            FPanning = false;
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

    void leaveEvent(QEvent* event) override {
        FOwner.HideReadout();
        QCustomPlot::leaveEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        FDragging = false;
        FPanning = false;
        FBand->hide();
        FOwner.ShowLiveView();
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
            QCustomPlot::keyPressEvent(event);
            return;
        }
        if (!event->isAutoRepeat())
            FOwner.TogglePause();
        event->accept();
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        FOwner.FillContextMenu(menu);
        if (!menu.isEmpty())
            menu.exec(event->globalPos());
        event->accept();
    }

private:
    static bool isZoomRect(const QRect& rect) {
        return rect.width() >= kMinZoomDrag && rect.height() >= kMinZoomDrag;
    }

    TSGTimeChartBase& FOwner;
    QRubberBand* FBand;
    QPoint FDragStart;
    bool FDragging = false;
    bool FPanning = false;
    double FPanStartX = 0.0;
    double FPanFrom = 0.0;
    double FSecondsPerPixel = 0.0;
};

// A curve of the chart. While its points are the extremes of pixel columns (a view thinned to
// about two points a column), the line is drawn as the band those columns span, filled, which
// covers the same pixels as the zigzag from each column's low to its high but fills rows
// instead of stepping a pen pixel by pixel: a zoomed-out day costs about as much as one page.
class TChartGraph final : public QCPGraph {
public:
    TChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}
    void SetThinned(bool thinned) { FThinned = thinned; }

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        if (!FThinned || mLineStyle != lsLine) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
            return;
        const QRect clip = clipRect();
        const QColor color = painter->pen().color();
        painter->save();
        painter->setAntialiasing(false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        // A gap in the data (NaN) ends a band, as it breaks a line.
        FColumns.clear();
        for (const QPointF& point : lines) {
            if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
                drawBand(painter);
                continue;
            }
            // Points far outside are drawn at the edge's next column: the band leaves the view
            // towards them as the line would, without numbers too large for a pixel.
            const int x = static_cast<int>(std::floor(std::clamp<double>(point.x(), clip.left() - 2, clip.right() + 2)));
            const int y = static_cast<int>(std::floor(std::clamp<double>(point.y(), clip.top() - 2, clip.bottom() + 2)));
            if (!FColumns.empty() && FColumns.back().X == x) {
                FColumns.back().Top = std::min(FColumns.back().Top, y);
                FColumns.back().Bottom = std::max(FColumns.back().Bottom, y);
                continue;
            }
            FColumns.push_back({x, y, y});
        }
        drawBand(painter);
        painter->restore();
    }

    // The points of a thinned view are the extremes of columns, not samples at their times: they
    // get no sample markers (which would also thicken the band by a pixel at either edge).
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override {
        if (FThinned)
            return;
        QCPGraph::drawScatterPlot(painter, scatters, style);
    }

private:
    struct TColumn {
        int X;
        int Top;
        int Bottom;
    };

    // Fills the columns gathered so far, each from its top row to its bottom row, every one
    // reaching to its neighbour so that the band stays joined where the curve jumps.
    void drawBand(QCPPainter* painter) const {
        if (FColumns.empty())
            return;
        for (size_t i = 1; i < FColumns.size(); ++i) {
            const TColumn& before = FColumns[i - 1];
            TColumn& column = FColumns[i];
            if (column.Top > before.Bottom)
                column.Top = before.Bottom;
            else if (column.Bottom < before.Top)
                column.Bottom = before.Top;
        }
        FBand.clear();
        FBand.reserve(static_cast<qsizetype>(FColumns.size() * 4));
        for (const TColumn& column : FColumns) {
            FBand.append(QPointF(column.X, column.Top));
            FBand.append(QPointF(column.X + 1, column.Top));
        }
        for (auto column = FColumns.rbegin(); column != FColumns.rend(); ++column) {
            FBand.append(QPointF(column->X + 1, column->Bottom + 1));
            FBand.append(QPointF(column->X, column->Bottom + 1));
        }
        painter->drawPolygon(FBand);
        FColumns.clear();
    }

    bool FThinned = false;
    // Kept between redraws so that a tick allocates nothing.
    mutable std::vector<TColumn> FColumns;
    mutable QPolygonF FBand;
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

constexpr double kSecondsPerHour = 3600.0;
const QColor kLostColor(200, 0, 0);
const QColor kCrossColor(96, 96, 96);

QString numberText(double value) {
    bool ok = false;
    return QString::fromStdString(FloatToText(value, ok));
}

QCPItemStraightLine* makeCrossLine(QCustomPlot& plot) {
    auto* line = new QCPItemStraightLine(&plot);
    line->setPen(QPen(kCrossColor, 0, Qt::DashLine));
    line->setSelectable(false);
    line->setVisible(false);
    return line;
}

} // namespace

TSGTimeChartBase::TSGTimeChartBase(TInstrumentHost& host, const TKindRecord& record, int curves,
                                   const TColor* colors)
    : TSGElement(host, record), FCurves(std::clamp(curves, 1, kMaxCurves)), FHistory(FCurves) {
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
        // The graph belongs to the plot from here on.
        QCPGraph* series = new TChartGraph(FChart->xAxis, FChart->yAxis);
        series->setLineStyle(QCPGraph::lsLine);
        FSeries[static_cast<size_t>(i)] = series;
    }
    // Clicking the chart gives it the keyboard, so that the space bar holds it.
    FChart->setFocusPolicy(Qt::ClickFocus);
    FChart->legend->setVisible(false);
    FChart->legend->setFont(QFont(QStringLiteral("Arial"), kLegendPointSize));
    FChart->legend->setBrush(QBrush(QColor(255, 255, 255, kLegendAlpha)));
    FChart->legend->setBorderPen(QPen(ToQColor(kGridColor)));
    FChart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    FControls = std::make_unique<TChartControls>(
        this, [this] { TogglePause(); }, [this](double from) { PanTo(from); });
    FValueScale.Reset({FValueMin, FValueMax});
    FValueScale.SetDivisions(FValueDivisions);
    FHistory.SetKeepSeconds(FHistoryHours * kSecondsPerHour);
    FLostLabel = new QCPItemText(FChart);
    FLostLabel->position->setType(QCPItemPosition::ptAxisRectRatio);
    FLostLabel->position->setCoords(1.0, 0.0);
    FLostLabel->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    FLostLabel->setColor(kLostColor);
    FLostLabel->setPadding(QMargins(2, 2, 4, 2));
    FLostLabel->setVisible(false);
    FCrossTime = makeCrossLine(*FChart);
    FCrossValue = makeCrossLine(*FChart);
    FReadout = new QCPItemText(FChart);
    FReadout->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    FReadout->setTextAlignment(Qt::AlignLeft);
    FReadout->setPadding(QMargins(3, 2, 3, 2));
    FReadout->setBrush(QBrush(QColor(255, 255, 255, 220)));
    FReadout->setPen(QPen(kCrossColor));
    FReadout->setVisible(false);
    // However the shown time range changes (a tick, a zoom, a drag), the points drawn are those
    // of the range, made just before the chart draws.
    connect(FChart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { FPointsStale = true; });
    connect(FChart, &QCustomPlot::beforeReplot, this, [this] {
        if (FPointsStale || FPointsColumns != FChart->axisRect()->width())
            RefreshPoints();
    });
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
    const QString fault = refused.empty() ? QString()
                                          : TTexts::tr("Abtastthread konnte nicht gestartet werden: ") +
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
    (void)elapsedMs;
    const double step = FStep.load(std::memory_order_acquire);
    if (FRecordEvery.load(std::memory_order_acquire)) {
        // Values are recorded as they arrive; the period only lets the time axis go on.
        FBuffer.AdvanceTime(step);
        return;
    }
    TChartSample sample;
    sample.Step = step;
    // Each value is read whole; the curves are not guaranteed to come from one decode.
    for (int i = 0; i < FCurves; ++i) {
        const TSGElementBase* element = FSampled[static_cast<size_t>(i)];
        sample.Values[static_cast<size_t>(i)] = element ? element->Value() : 0.0;
    }
    // A sample's time is its nominal time: the samples taken so far times the period.
    FBuffer.AppendStamped(sample, step, [](TChartSample& taken, double nominal) { taken.Time = nominal; });
}

void TSGTimeChartBase::SetValue(double value) {
    TSGElement::SetValue(value);
    RecordArrival(0, value);
}

void TSGTimeChartBase::RecordArrival(int curve, double value) {
    if (!FRecordEvery.load(std::memory_order_acquire) || curve < 0 || curve >= FCurves)
        return;
    TChartSample sample;
    sample.Time = static_cast<double>(FTimer->ElapsedUs()) / 1e6;
    sample.Curve = curve;
    sample.Values[static_cast<size_t>(curve)] = value;
    FBuffer.Append(sample, 0.0);
}

double TSGTimeChartBase::pagesOwed(double shownUntil, double sampleTime) const {
    if (!(sampleTime > shownUntil) || !(FTimeRange > 0.0))
        return 0.0;
    return std::ceil((sampleTime - shownUntil) / FTimeRange);
}

void TSGTimeChartBase::UpdateDisplay() {
    const bool drained = FBuffer.Drain([this](std::span<const TChartSample> samples) {
        for (const TChartSample& sample : samples) {
            if (sample.Curve < 0)
                FHistory.AppendSampled(sample.Time, sample.Step,
                                       std::span<const double>(sample.Values.data(), static_cast<size_t>(FCurves)));
            else
                FHistory.AppendAt(sample.Curve, sample.Time, sample.Values[static_cast<size_t>(sample.Curve)]);
        }
    });
    const double sampleTime = FBuffer.NominalTime();
    // Nothing new and no time gone by: nothing to draw, no page to turn.
    if (!drained && sampleTime == FTickTime)
        return;
    FTickTime = sampleTime;
    if (drained) {
        FHistory.Trim();
        // A held view stays as it was; the samples are drawn when it moves or goes live.
        if (!FPaused)
            FPointsStale = true;
    }
    showLost();
    if (FZoomed || FPaused) {
        // The view stays where the user put it; the pages it would have turned are counted.
        FPendingShift += pagesOwed(FExtent.XMax + FPendingShift, sampleTime) * FTimeRange;
        showHistory();
        redrawSoon();
        return;
    }
    if (FPendingShift > 0.0) {
        FExtent.XMin += FPendingShift;
        FExtent.XMax += FPendingShift;
        FPendingShift = 0.0;
    }
    // However many pages are owed (a window shorter than the tick, a stalled window thread),
    // the view jumps to the page that shows the newest sample.
    const double pages = pagesOwed(FExtent.XMax, sampleTime);
    FExtent.XMin += pages * FTimeRange;
    FExtent.XMax += pages * FTimeRange;
    applyView();
    if (FPointsStale)
        RefreshPoints();
    redrawSoon();
}

uint64_t TSGTimeChartBase::Lost() const {
    return FBuffer.Dropped() - FLostBefore;
}

QString TSGTimeChartBase::LostNotice() const {
    return FLostLabel->visible() ? FLostLabel->text() : QString();
}

void TSGTimeChartBase::showLost() {
    const uint64_t lost = Lost();
    if (lost == 0) {
        FLostLabel->setVisible(false);
        return;
    }
    FLostLabel->setText(TTexts::tr("%1 Werte verloren").arg(lost));
    FLostLabel->setVisible(true);
}

void TSGTimeChartBase::RefreshPoints() {
    FPointsStale = false;
    FPointsColumns = FChart->axisRect()->width();
    const int columns = FPointsColumns > 0 ? FPointsColumns : std::max(1, FChart->width());
    const QCPRange shown = FChart->xAxis->range();
    // A tick whose samples all lie beyond the view's last drawn sample changes nothing drawn:
    // a zoomed-out or held view is not made again at every tick.
    TPointsKey key{shown.lower, shown.upper, columns, {}};
    for (int i = 0; i < FCurves; ++i)
        if (FSeries[static_cast<size_t>(i)]->visible())
            key.Spans[static_cast<size_t>(i)] = FHistory.Curve(i).PointsSpan(shown.lower, shown.upper);
    if (key == FPointsKey)
        return;
    FPointsKey = key;
    for (int i = 0; i < FCurves; ++i) {
        QCPGraph* series = FSeries[static_cast<size_t>(i)];
        FPointsScratch.clear();
        // A hidden curve is drawn again when it is shown.
        const bool thinned =
            series->visible() && FHistory.Curve(i).Points(shown.lower, shown.upper, columns, FPointsScratch);
        static_cast<TChartGraph*>(series)->SetThinned(thinned);
        QVector<QCPGraphData> points;
        points.reserve(static_cast<qsizetype>(FPointsScratch.size()));
        for (const auto& [time, value] : FPointsScratch)
            points.append(QCPGraphData(time, value));
        series->data()->set(points, true);
    }
}

void TSGTimeChartBase::ShowReadout(const QPointF& at) {
    const double pointed = FChart->xAxis->pixelToCoord(at.x());
    QStringList lines;
    double shownTime = pointed;
    bool timeFound = false;
    for (int i = 0; i < FCurves; ++i) {
        if (!FSeries[static_cast<size_t>(i)]->visible())
            continue;
        double time = 0.0;
        double value = 0.0;
        if (!FHistory.Curve(i).Nearest(pointed, time, value))
            continue;
        if (!timeFound) {
            shownTime = time;
            timeFound = true;
        }
        lines.append(FCurves > 1 ? TTexts::tr("Kurve %1: %2").arg(i + 1).arg(numberText(value))
                                 : numberText(value));
    }
    if (!timeFound) {
        HideReadout();
        return;
    }
    lines.prepend(numberText(shownTime) + QStringLiteral(" s"));
    const double valueAt = FChart->yAxis->pixelToCoord(at.y());
    FCrossTime->point1->setCoords(shownTime, 0.0);
    FCrossTime->point2->setCoords(shownTime, 1.0);
    FCrossValue->point1->setCoords(0.0, valueAt);
    FCrossValue->point2->setCoords(1.0, valueAt);
    FReadout->setText(lines.join(QLatin1Char('\n')));
    // Beside the pointer, on the side where it fits.
    const QRect plotArea = FChart->axisRect()->rect();
    const bool right = at.x() < plotArea.center().x();
    FReadout->setPositionAlignment((right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
    FReadout->position->setType(QCPItemPosition::ptAbsolute);
    FReadout->position->setCoords(at.x() + (right ? 8 : -8), at.y() + 8);
    FCrossTime->setVisible(true);
    FCrossValue->setVisible(true);
    FReadout->setVisible(true);
    Redraw();
}

void TSGTimeChartBase::HideReadout() {
    if (!FReadout->visible())
        return;
    FCrossTime->setVisible(false);
    FCrossValue->setVisible(false);
    FReadout->setVisible(false);
    Redraw();
}

QString TSGTimeChartBase::ReadoutText() const {
    return FReadout->visible() ? FReadout->text() : QString();
}

bool TSGTimeChartBase::SaveData(const std::string& fileName, bool all, std::string& error) const {
    std::vector<std::string> titles;
    for (int i = 0; i < FCurves; ++i)
        titles.push_back(CurveTitle(i));
    const QCPRange shown = FChart->xAxis->range();
    const double from = all ? -std::numeric_limits<double>::infinity() : shown.lower;
    const double to = all ? std::numeric_limits<double>::infinity() : shown.upper;
    return WriteChartData(FHistory, titles, from, to, fileName, error);
}

void TSGTimeChartBase::ResetValue() {
    FTimer->Reset();
    // What was buffered would be drawn and then removed at once: it is dropped instead.
    FBuffer.Clear();
    FHistory.Clear();
    // The samples are numbered from the start again: nothing drawn before can be kept.
    FPointsKey = TPointsKey{};
    FTickTime = 0.0;
    FLostBefore = FBuffer.Dropped();
    showLost();
    HideReadout();
    for (int i = 0; i < FCurves; ++i)
        FSeries[static_cast<size_t>(i)]->data()->set(QVector<QCPGraphData>(), true);
    FPendingShift = 0.0;
    FExtent = {FTimeMin, FTimeMax, FValueMin, FValueMax};
    // The curves were emptied: the values of the page are looked at afresh.
    resetValueScale();
    leaveZoom();
    Redraw();
}

void TSGTimeChartBase::StreamStart() {
    FStep.store(FPeriod, std::memory_order_release);
    FTimer->SetInterval(static_cast<int32_t>(std::nearbyint(FPeriod * 1000.0)));
    FRecordEvery.store(FEveryValue, std::memory_order_release);
    FTimer->SetEnabled(true);
    // The switch-on asks again for a sampling thread the system refused before.
    showSamplingFault();
}

void TSGTimeChartBase::StreamStop() {
    FRecordEvery.store(false, std::memory_order_release);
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
    showHeld();
    Redraw();
}

void TSGTimeChartBase::ZoomTo(double timeFrom, double timeTo, double valueFrom, double valueTo) {
    FZoomed = true;
    FTimeTicker->SetExact(false);
    FValueTicker->SetExact(false);
    FChart->xAxis->setRange(std::min(timeFrom, timeTo), std::max(timeFrom, timeTo));
    FChart->yAxis->setRange(std::min(valueFrom, valueTo), std::max(valueFrom, valueTo));
    showHeld();
    Redraw();
}

void TSGTimeChartBase::ShowLiveView() {
    leaveZoom();
    Redraw();
}

void TSGTimeChartBase::leaveZoom() {
    FZoomed = false;
    FPaused = false;
    FControls->ShowPaused(false);
    // A held view left samples undrawn; the live window is drawn afresh.
    FPointsStale = true;
    if (FPendingShift > 0.0) {
        FExtent.XMin += FPendingShift;
        FExtent.XMax += FPendingShift;
        FPendingShift = 0.0;
    }
    applyView();
    showHeld();
}

void TSGTimeChartBase::Pause() {
    if (FPaused)
        return;
    FPaused = true;
    FControls->ShowPaused(true);
    showHeld();
}

void TSGTimeChartBase::TogglePause() {
    if (FPaused) {
        ShowLiveView();
        return;
    }
    Pause();
}

TSGTimeChartBase::TPanRange TSGTimeChartBase::PanRange() const {
    const QCPRange shown = FChart->xAxis->range();
    TPanRange range{std::min(FExtent.XMin, shown.lower), std::max(FExtent.XMax + FPendingShift, shown.upper)};
    if (!FHistory.Empty()) {
        range.First = std::min(FHistory.FirstTime(), shown.lower);
        range.Last = std::max(range.Last, FHistory.LastTime());
    }
    return range;
}

void TSGTimeChartBase::PanTo(double from) {
    if ((!FZoomed && !FPaused) || !usable(from))
        return;
    const double width = FChart->xAxis->range().size();
    const TPanRange history = PanRange();
    from = std::clamp(from, history.First, std::max(history.First, history.Last - width));
    // A window moved off the page grid gets round marks.
    FTimeTicker->SetExact(false);
    FChart->xAxis->setRange(from, from + width);
    if (FAutoScale && !FZoomed) {
        const TValueSpan values = shownValues(from, from + width);
        const TAutoScale::TRange range = TAutoScale::RoundOut(
            values.Min, values.Max, std::clamp<int32_t>(FValueDivisions, 1, kMostDivisionsDrawn));
        if (!values.Empty && std::isfinite(range.Min) && std::isfinite(range.Max) && range.Min < range.Max)
            FChart->yAxis->setRange(range.Min, range.Max);
    }
    showHistory();
    Redraw();
}

void TSGTimeChartBase::showHeld() {
    const bool held = FZoomed || FPaused;
    if (held != FControls->ScrollBarShown()) {
        FControls->SetScrollBarShown(held);
        layoutChildren();
    }
    showHistory();
}

void TSGTimeChartBase::showHistory() {
    if (!FControls->ScrollBarShown())
        return;
    const TPanRange history = PanRange();
    const QCPRange shown = FChart->xAxis->range();
    FControls->ShowHistory(history.First, history.Last, shown.lower, shown.size());
}

TValueSpan TSGTimeChartBase::shownValues(double from, double to) const {
    // Every kept sample counts, read from the history's block extremes where a block lies wholly
    // inside, so that the cost does not grow with the shown span.
    TValueSpan values;
    for (int i = 0; i < FCurves; ++i) {
        if (!FSeries[static_cast<size_t>(i)]->visible())
            continue;
        const TCurveHistory& curve = FHistory.Curve(i);
        const TMinMax range = curve.MinMax(curve.IndexAtOrAfter(from), curve.IndexAfter(to));
        if (!range.Valid())
            continue;
        values.Add(range.Min);
        values.Add(range.Max);
    }
    return values;
}

void TSGTimeChartBase::resetValueScale() {
    FValueScale.SetDivisions(std::clamp<int32_t>(FValueDivisions, 1, kMostDivisionsDrawn));
    FValueScale.Reset({FValueMin, FValueMax});
}

TAutoScale::TRange TSGTimeChartBase::valueRange() {
    const TAutoScale::TRange fixed{FExtent.YMin, FExtent.YMax};
    if (!FAutoScale)
        return fixed;
    // The hold before narrowing is a page of the chart, measured in the recording's time.
    const TAutoScale::TRange range = FValueScale.Follow(shownValues(FExtent.XMin, FExtent.XMax), FBuffer.NominalTime(), FTimeRange);
    if (!std::isfinite(range.Min) || !std::isfinite(range.Max) || range.Min >= range.Max)
        return fixed;
    return range;
}

int TSGTimeChartBase::PointCount(int curve) const {
    if (curve < 0 || curve >= FCurves)
        return 0;
    return static_cast<int>(FHistory.Curve(curve).Count());
}

void TSGTimeChartBase::applyView() {
    if (FZoomed || FPaused)
        return;
    FTimeTicker->SetExact(true);
    FValueTicker->SetExact(true);
    FChart->xAxis->setRange(FExtent.XMin, FExtent.XMax);
    const TAutoScale::TRange values = valueRange();
    FChart->yAxis->setRange(values.Min, values.Max);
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
        if (QCPAbstractLegendItem* item = FChart->legend->itemWithPlottable(series))
            item->setTextColor(color);
    }
}

void TSGTimeChartBase::layoutChildren() {
    const int f = FFrameWidth;
    const int w = width();
    const int h = height();
    FCaption->setGeometry(f + 6, f + 3, std::max(0, w - 2 * f - 6), FCaptionHeight);
    QRect chart = FCaptionHeight > 0 ? QRect(f, f + FCaptionHeight + 5, std::max(0, w - 2 * f),
                                             std::max(0, h - 2 * f - FCaptionHeight - 6))
                                     : QRect(f, f, std::max(0, w - 2 * f), std::max(0, h - 2 * f));
    // The scroll bar, while shown, takes its height from the chart's lower edge.
    if (FControls && FControls->ScrollBarShown())
        chart.setHeight(std::max(0, chart.height() - FControls->ScrollBarHeight()));
    FChart->setGeometry(chart);
    if (FControls)
        FControls->Place(chart);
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
    QCPGraph* series = FSeries[static_cast<size_t>(curve)];
    series->setVisible(visible);
    FPointsStale = true;
    // The legend names the shown curves only.
    if (visible)
        series->addToLegend();
    else
        series->removeFromLegend();
    applyColors();
    applyView();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::ShowLegend(bool shown) {
    FChart->legend->setVisible(shown);
    Redraw();
}

void TSGTimeChartBase::SetLegendName(int curve, const std::string& name) {
    if (curve < 0 || curve >= FCurves)
        return;
    FSeries[static_cast<size_t>(curve)]->setName(QString::fromStdString(name));
    Redraw();
}

void TSGTimeChartBase::FillContextMenu(QMenu& menu) {
    menu.addAction(TTexts::tr("Bild speichern…"), this, [this] { SavePictureAs(); });
    const auto save = [this](bool all) {
        const QString name =
            ChooseDataFile ? ChooseDataFile()
                           : QFileDialog::getSaveFileName(this, TTexts::tr("Daten speichern"),
                                                          QString::fromStdString(Host().ProjectFolder()),
                                                          TTexts::tr("CSV-Dateien (*.csv)"));
        if (name.isEmpty())
            return;
        std::string error;
        if (!SaveData(name.toStdString(), all, error))
            QMessageBox::warning(this, TTexts::tr("Daten speichern"),
                                 TTexts::tr("Die Datei „%1“ kann nicht gespeichert werden: %2")
                                     .arg(name, QString::fromStdString(error)));
    };
    menu.addAction(TTexts::tr("Daten speichern…"), this, [save] { save(false); });
    menu.addAction(TTexts::tr("Alle Daten speichern…"), this, [save] { save(true); });
}

void TSGTimeChartBase::SavePictureAs() {
    QString fileName;
    if (ChoosePictureFile) {
        fileName = ChoosePictureFile();
    } else {
        const QString png = TTexts::tr("PNG-Bild (*.png)");
        QString filter = png;
        fileName = QFileDialog::getSaveFileName(this, TTexts::tr("Bild speichern"),
                                                QString::fromStdString(Host().ProjectFolder()),
                                                png + TTexts::tr(";;PDF-Dokument (*.pdf)"), &filter);
        if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
            fileName += filter == png ? QStringLiteral(".png") : QStringLiteral(".pdf");
    }
    if (fileName.isEmpty())
        return;
    QString error;
    if (!SavePicture(fileName, error))
        QMessageBox::warning(this, TTexts::tr("Bild speichern"), error);
}

bool TSGTimeChartBase::SavePicture(const QString& fileName, QString& error) {
    const auto failed = [&](int reason) {
        error = TTexts::tr("Die Datei „%1“ kann nicht gespeichert werden: %2")
                    .arg(fileName, QString::fromStdString(SystemErrorText(reason)));
        return false;
    };
    // QCustomPlot says only whether it wrote the file; opening it first gives the reason.
    const QByteArray path = QFile::encodeName(fileName);
    const bool existed = QFileInfo::exists(fileName);
    const int probe = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (probe < 0)
        return failed(errno);
    ::close(probe);
    FChart->replot(QCustomPlot::rpImmediateRefresh);
    const bool pdf = QFileInfo(fileName).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
    if (pdf ? FChart->savePdf(fileName) : FChart->savePng(fileName))
        return true;
    if (!existed)
        QFile::remove(fileName);
    return failed(EIO);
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
    // A recording chart takes the new period at once: the samples kept so far stay.
    FStep.store(FPeriod, std::memory_order_release);
    if (FTimer->Enabled())
        FTimer->SetInterval(static_cast<int32_t>(std::nearbyint(FPeriod * 1000.0)));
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
    resetValueScale();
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
    resetValueScale();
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
    resetValueScale();
    applyView();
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

void TSGTimeChartBase::SetAutoScale(const bool& value) {
    FAutoScale = value;
    resetValueScale();
    applyView();
    Redraw();
    SettingsChanged();
}

void TSGTimeChartBase::SetEveryValue(const bool& value) {
    FEveryValue = value;
    // A recording chart switches at once; the samples kept so far stay.
    if (FTimer->Enabled())
        FRecordEvery.store(value, std::memory_order_release);
    SettingsChanged();
}

void TSGTimeChartBase::SetHistoryHours(const double& value) {
    if (!usable(value))
        return;
    FHistoryHours = std::clamp(value, kHistoryBounds.Low, kHistoryBounds.High);
    FHistory.SetKeepSeconds(FHistoryHours * kSecondsPerHour);
    // A shorter span removes the older samples at the next tick that brings samples.
    SettingsChanged();
}

const TTimeChartSettings& TimeChartSettings() {
    static const TTimeChartSettings settings;
    return settings;
}

void AddSamplingRows(TSheetBuilder& sheet) {
    const TTimeChartSettings& s = TimeChartSettings();
    sheet.RealField(TTexts::tr("Abtastperiode/Sek"), s.Period);
    sheet.Check(TTexts::tr("Abtastung"), TTexts::tr("Jeden Wert"), s.EveryValue);
    sheet.RealField(TTexts::tr("Verlauf/Std"), s.HistoryHours);
    sheet.Line();
    sheet.RealPair(TTexts::tr("Zeitskala X"), TTexts::tr("Min"), TTexts::tr("Max"), s.TimeMin, s.TimeMax);
    sheet.RealPair(TTexts::tr("Werteskala Y"), TTexts::tr("Min"), TTexts::tr("Max"), s.ValueMin, s.ValueMax);
    sheet.Check(TTexts::tr("Werteskala"), TTexts::tr("Y automatisch"), s.AutoScale);
    sheet.Line();
    sheet.IntPair(TTexts::tr("Skalenteilung"), TTexts::tr("Zeit X"), TTexts::tr("Wert Y"), s.Spacing.X,
                  s.Spacing.Y);
    sheet.Line();
}
