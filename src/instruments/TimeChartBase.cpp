#include "instruments/TimeChartBase.h"

#include "core/Conversions.h"
#include "core/SystemError.h"
#include "core/TextScan.h"
#include "core/Trace.h"
#include "instruments/ChartControls.h"
#include "instruments/Colors.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"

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
        if (!FDragging)
            return;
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
        const std::unique_ptr<QMenu> menu(FOwner.MakeContextMenu(this));
        menu->exec(event->globalPos());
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
    if (FZoomed || FPaused) {
        // The view stays where the user put it; the pages it would have turned are counted.
        if (FExtent.XMax + FPendingShift < sampleTime)
            FPendingShift += FTimeRange;
        showHistory();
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

TSGTimeChartBase::THistory TSGTimeChartBase::History() const {
    const QCPRange shown = FChart->xAxis->range();
    THistory history{std::min(FExtent.XMin, shown.lower),
                     std::max(FExtent.XMax + FPendingShift, shown.upper)};
    bool any = false;
    for (int i = 0; i < FCurves; ++i) {
        const QSharedPointer<QCPGraphDataContainer> points = FSeries[static_cast<size_t>(i)]->data();
        if (points->isEmpty())
            continue;
        const double first = points->constBegin()->key;
        history.First = any ? std::min(history.First, first) : first;
        history.Last = std::max(history.Last, (points->constEnd() - 1)->key);
        any = true;
    }
    if (any)
        history.First = std::min(history.First, shown.lower);
    return history;
}

void TSGTimeChartBase::PanTo(double from) {
    if ((!FZoomed && !FPaused) || !usable(from))
        return;
    const double width = FChart->xAxis->range().size();
    const THistory history = History();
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
    const THistory history = History();
    const QCPRange shown = FChart->xAxis->range();
    FControls->ShowHistory(history.First, history.Last, shown.lower, shown.size());
}

TValueSpan TSGTimeChartBase::shownValues(double from, double to) const {
    TValueSpan values;
    for (int i = 0; i < FCurves; ++i) {
        const QCPGraph* series = FSeries[static_cast<size_t>(i)];
        if (!series->visible())
            continue;
        const QSharedPointer<QCPGraphDataContainer> points = series->data();
        const auto end = points->findEnd(to, false);
        for (auto point = points->findBegin(from, false); point != end; ++point)
            values.Add(point->value);
    }
    return values;
}

const TValueSpan& TSGTimeChartBase::pageValues() {
    TPageValues& page = FPageValues;
    if (!page.Valid || page.From != FExtent.XMin || page.To != FExtent.XMax) {
        page = {true, FExtent.XMin, FExtent.XMax, {}, {}};
        page.ScannedTo.fill(std::numeric_limits<double>::quiet_NaN());
    }
    for (int i = 0; i < FCurves; ++i) {
        const QCPGraph* series = FSeries[static_cast<size_t>(i)];
        if (!series->visible())
            continue;
        const QSharedPointer<QCPGraphDataContainer> points = series->data();
        double& scannedTo = page.ScannedTo[static_cast<size_t>(i)];
        auto point =
            std::isnan(scannedTo) ? points->findBegin(page.From, false) : points->findEnd(scannedTo, false);
        const auto end = points->findEnd(page.To, false);
        for (; point != end; ++point) {
            page.Span.Add(point->value);
            scannedTo = point->key;
        }
    }
    return page.Span;
}

void TSGTimeChartBase::resetValueScale() {
    FPageValues.Valid = false;
    FValueScale.SetDivisions(std::clamp<int32_t>(FValueDivisions, 1, kMostDivisionsDrawn));
    FValueScale.Reset({FValueMin, FValueMax});
}

TAutoScale::TRange TSGTimeChartBase::valueRange() {
    const TAutoScale::TRange fixed{FExtent.YMin, FExtent.YMax};
    if (!FAutoScale)
        return fixed;
    // The hold before narrowing is a page of the chart, measured in the recording's time.
    const TAutoScale::TRange range = FValueScale.Follow(pageValues(), FBuffer.NominalTime(), FTimeRange);
    if (!std::isfinite(range.Min) || !std::isfinite(range.Max) || range.Min >= range.Max)
        return fixed;
    return range;
}

int TSGTimeChartBase::PointCount(int curve) const {
    if (curve < 0 || curve >= FCurves)
        return 0;
    return FSeries[static_cast<size_t>(curve)]->data()->size();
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
    FPageValues.Valid = false;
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

QMenu* TSGTimeChartBase::MakeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* picture = menu->addAction(QStringLiteral("Bild speichern…"));
    QObject::connect(picture, &QAction::triggered, this, [this] { SavePictureAs(); });
    return menu;
}

void TSGTimeChartBase::SavePictureAs() {
    QString fileName;
    if (ChoosePictureFile) {
        fileName = ChoosePictureFile();
    } else {
        const QString png = QStringLiteral("PNG-Bild (*.png)");
        QString filter = png;
        fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Bild speichern"),
                                                QString::fromStdString(Host().ProjectFolder()),
                                                png + QStringLiteral(";;PDF-Dokument (*.pdf)"), &filter);
        if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
            fileName += filter == png ? QStringLiteral(".png") : QStringLiteral(".pdf");
    }
    if (fileName.isEmpty())
        return;
    QString error;
    if (!SavePicture(fileName, error))
        QMessageBox::warning(this, QStringLiteral("Bild speichern"), error);
}

bool TSGTimeChartBase::SavePicture(const QString& fileName, QString& error) {
    const auto failed = [&](int reason) {
        error = QString::fromUtf8("Die Datei „%1“ kann nicht gespeichert werden: %2")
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
    sheet.Check(QStringLiteral("Werteskala"), QStringLiteral("Y automatisch"), s.AutoScale);
    sheet.Line();
    sheet.IntPair(QStringLiteral("Skalenteilung"), QStringLiteral("Zeit X"), QStringLiteral("Wert Y"), s.Spacing.X,
                  s.Spacing.Y);
    sheet.Line();
}
