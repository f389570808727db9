/*
 * Shows each channel the quick view model has received as one row of a scrolling table: channel,
 * name, latest value, values per second and a curve of its recent history. TQuickViewSheet owns
 * the model, a scroll area holding a TQuickRows canvas, and one shared row menu; TQuickRows reads
 * the model's rows through the sheet and paints only the rows inside the repaint area. The sheet
 * advances the model in Tick, ConnectionChanged and showEvent, each followed by refresh, which
 * resizes the canvas when the row count has changed and repaints it. Double clicks and the row
 * menu turn rows into placements handed to OnPlace.
 */
#include "ui/QuickViewSheet.h"

#include "core/Conversions.h"
#include "instruments/Texts.h"
#include "ui/Fonts.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int kTextPixelSize = 12;
constexpr int kPadding = 6;
// The columns: channel, name, value, rate, then the curve takes the rest.
constexpr int kChannelWidth = 70;
constexpr int kNameWidth = 170;
constexpr int kValueWidth = 170;
constexpr int kRateWidth = 90;
constexpr int kMinCurveWidth = 160;
// The curve column starts after the four fixed columns, at 70 + 170 + 170 + 90 = 500 pixels from
// the left.
constexpr int kCurveLeft = kChannelWidth + kNameWidth + kValueWidth + kRateWidth;

const QColor kHeaderColor{230, 230, 230};
const QColor kStripeColor{245, 247, 250};
const QColor kGridColor{210, 210, 210};
const QColor kCurveColor{30, 90, 200};
const QColor kHintColor{110, 110, 110};
// A channel two ports write.
const QColor kClashColor{190, 30, 30};

// Monotonic milliseconds, so the model's timestamps do not jump when the wall clock is set; this
// is what Now returns unless it is replaced.
int64_t steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The conversion's success flag is not consulted; whatever text FloatToText gives back is shown.
QString number(double value) {
    bool ok = false;
    const std::string text = FloatToText(value, ok);
    return QString::fromStdString(text);
}

// For example 12.4 shows as 12, while 3.46 becomes round(34.6) / 10 = 3.5.
QString rateText(double rate) {
    // Whole numbers from ten a second on, one decimal below.
    const double shown = rate >= 10.0 ? std::round(rate) : std::round(rate * 10.0) / 10.0;
    return number(shown);
}

} // namespace

// The rows, painted as they are shown: only the rows in view cost anything.
class TQuickRows : public QWidget {
public:
    explicit TQuickRows(TQuickViewSheet& sheet) : QWidget(nullptr), FSheet(sheet) {
        setFont(UiFont(kTextPixelSize));
        setMouseTracking(false);
        setObjectName(QStringLiteral("QuickRows"));
    }

    // The canvas is as high as the header plus one row per model row, with room for one row (the
    // hint) when there are none; it widens to the viewport but never below the fixed columns plus
    // the shortest curve.
    void Resize() {
        const int rows = static_cast<int>(FSheet.FModel.Rows().size());
        const int height = kQuickHeader + std::max(rows, 1) * TQuickViewSheet::kRowHeight;
        const int width = kCurveLeft + kMinCurveWidth;
        setMinimumSize(width, height);
        resize(std::max(width, parentWidget() ? parentWidget()->width() : width), height);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        const std::vector<TQuickRow>& rows = FSheet.FModel.Rows();
        // The curve takes whatever width is left after the fixed columns and the right padding,
        // but never less than kMinCurveWidth.
        const int curveWidth = std::max(kMinCurveWidth, width() - kCurveLeft - kPadding);
        painter.fillRect(0, 0, width(), kQuickHeader, kHeaderColor);
        painter.setPen(Qt::black);
        const struct {
            int Left;
            int Width;
            const char* Caption;
        } columns[] = {
            {0, kChannelWidth, QT_TRANSLATE_NOOP("Signalo", "Kanal")},
            {kChannelWidth, kNameWidth, QT_TRANSLATE_NOOP("Signalo", "Name")},
            {kChannelWidth + kNameWidth, kValueWidth, QT_TRANSLATE_NOOP("Signalo", "Wert")},
            {kChannelWidth + kNameWidth + kValueWidth, kRateWidth, QT_TRANSLATE_NOOP("Signalo", "Werte/s")},
            {kCurveLeft, curveWidth, QT_TRANSLATE_NOOP("Signalo", "Letzte 60 s")}};
        for (const auto& column : columns)
            painter.drawText(QRect(column.Left + kPadding, 0, column.Width - 2 * kPadding, kQuickHeader),
                             Qt::AlignLeft | Qt::AlignVCenter, EngineText(column.Caption));
        // With no rows only the header and a hint are painted, and the hint's text depends on
        // whether the sheet is connected.
        if (rows.empty()) {
            painter.setPen(kHintColor);
            painter.drawText(QRect(kPadding, kQuickHeader, width() - 2 * kPadding, TQuickViewSheet::kRowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, FSheet.EmptyText());
            return;
        }
        // Only rows crossing the repaint rectangle are drawn: if the header were 20 and rows 24
        // pixels high, a rectangle from y 68 to 140 gives (68-20)/24 = 2 to (140-20)/24 = 5; first
        // is clamped to 0 for a rectangle starting in the header, last to the final row.
        const int first = std::max(0, (event->rect().top() - kQuickHeader) / TQuickViewSheet::kRowHeight);
        const int last = std::min(static_cast<int>(rows.size()) - 1,
                                  (event->rect().bottom() - kQuickHeader) / TQuickViewSheet::kRowHeight);
        const QFontMetrics metrics(font());
        for (int index = first; index <= last; ++index) {
            const TQuickRow& row = rows[static_cast<size_t>(index)];
            const int top = kQuickHeader + index * TQuickViewSheet::kRowHeight;
            if (index % 2 == 1)
                painter.fillRect(0, top, width(), TQuickViewSheet::kRowHeight, kStripeColor);
            painter.setPen(Qt::black);
            // Each text is cut with an ellipsis so that it fits its column between the paddings.
            const auto cell = [&](int left, int cellWidth, const QString& text) {
                const QString shown = metrics.elidedText(text, Qt::ElideRight, cellWidth - 2 * kPadding);
                painter.drawText(QRect(left + kPadding, top, cellWidth - 2 * kPadding, TQuickViewSheet::kRowHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter, shown);
            };
            cell(0, kChannelWidth, QStringLiteral("#%1").arg(row.Channel));
            // Only the name cell of a row with a clash turns red; the pen goes back to black
            // before the value is drawn.
            if (!row.Clash.empty())
                painter.setPen(kClashColor);
            cell(kChannelWidth, kNameWidth, FSheet.NameText(index));
            painter.setPen(Qt::black);
            cell(kChannelWidth + kNameWidth, kValueWidth,
                 row.IsText ? QString::fromStdString(row.Text) : number(row.Value));
            cell(kChannelWidth + kNameWidth + kValueWidth, kRateWidth, rateText(row.Rate));
            // The curve box keeps 3 pixels clear above and below inside the row.
            paintCurve(painter, row, QRect(kCurveLeft + kPadding, top + 3, curveWidth - kPadding,
                                           TQuickViewSheet::kRowHeight - 6));
        }
    }

    // Text channels become a display and numeric ones a time chart; a double click on the header
    // or below the last row does nothing.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const int row = FSheet.RowAt(event->position().toPoint());
        if (row < 0)
            return;
        const bool text = FSheet.FModel.Rows()[static_cast<size_t>(row)].IsText;
        FSheet.place(text ? TQuickInstrument::Display : TQuickInstrument::TimeChart, row);
    }

    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        // The whole name column, which may be cut in the row.
        const auto* help = static_cast<QHelpEvent*>(event);
        // Over the header or below the rows there is no text, so any tooltip is hidden and the
        // event ignored.
        const int row = FSheet.RowAt(help->pos());
        const QString text = row < 0 ? QString() : FSheet.NameText(row);
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }

    // The shared menu is rebuilt for this row before it pops up.
    void contextMenuEvent(QContextMenuEvent* event) override {
        const int row = FSheet.RowAt(event->pos());
        if (row < 0)
            return;
        FSheet.RowMenu(row)->popup(event->globalPos());
    }

private:
    static constexpr int kQuickHeader = TQuickViewSheet::kHeaderHeight;

    // The minute as a line: time from the right edge (now) back, values scaled to the row.
    void paintCurve(QPainter& painter, const TQuickRow& row, const QRect& area) const {
        painter.setPen(kGridColor);
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        if (row.PointCount() == 0)
            return;
        // First pass: the bounds over the finite values, and the time of the last point visited,
        // which the x axis counts back from; a non-finite point is left out of the bounds but
        // still sets that time.
        double low = 0.0;
        double high = 0.0;
        int64_t newest = 0;
        bool first = true;
        row.ForEachPoint([&](const TQuickPoint& point) {
            newest = point.TimeMs;
            if (!std::isfinite(point.Value))
                return;
            low = first ? point.Value : std::min(low, point.Value);
            high = first ? point.Value : std::max(high, point.Value);
            first = false;
        });
        // Only non-finite points: the baseline alone is drawn.
        if (first)
            return;
        // A flat series, high equal to low, is drawn across the middle of the box instead of
        // dividing by a zero span.
        const double span = high > low ? high - low : 1.0;
        const double middle = high > low ? 0.0 : 0.5;
        QPainterPath path;
        bool started = false;
        int64_t previous = 0;
        row.ForEachPoint([&](const TQuickPoint& point) {
            // A non-finite value breaks the line, so the next finite point starts a new piece.
            if (!std::isfinite(point.Value)) {
                started = false;
                return;
            }
            // The newest point lands on the right edge; older points move left in proportion to
            // their age over kHistoryMs.
            const double x = area.right() - static_cast<double>(newest - point.TimeMs) * area.width() /
                                                static_cast<double>(TQuickView::kHistoryMs);
            // For example low 2, high 6 and value 5 give (5-2)/4 = 0.75, three quarters of the way
            // up from the bottom.
            const double y = area.bottom() - ((high > low ? (point.Value - low) / span : middle) * area.height());
            // A gap of more than two ticks (the view was not ticked) stays a gap.
            if (started && point.TimeMs - previous <= 1000)
                path.lineTo(x, y);
            else
                path.moveTo(x, y);
            started = true;
            previous = point.TimeMs;
        });
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(kCurveColor, 1.5));
        painter.drawPath(path);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    TQuickViewSheet& FSheet;
};

// Now is a replaceable function, read at every start and tick. The scroll area stretches the
// canvas to the viewport, while the canvas's minimum size brings scroll bars once the rows no
// longer fit.
TQuickViewSheet::TQuickViewSheet(TTerminal& terminal, QWidget* parent) : QWidget(parent), FModel(terminal) {
    setObjectName(QStringLiteral("QuickViewSheet"));
    Now = steadyMilliseconds;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("QuickScroll"));
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    FRows = new TQuickRows(*this);
    FScroll->setWidget(FRows);
    layout->addWidget(FScroll);
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("QuickRowMenu"));
    FRows->Resize();
}

// A repeated report of the same state is ignored, so Start and Stop each run once per change.
void TQuickViewSheet::ConnectionChanged(bool connected) {
    if (connected == FConnected)
        return;
    if (connected) {
        FModel.Start(Now());
    } else {
        // The last values, as the instruments show them once at the end.
        if (isVisible())
            FModel.Tick(Now());
        FModel.Stop();
    }
    FConnected = connected;
    refresh();
}

// Ticks while hidden or not running are skipped; showEvent catches up on what arrived in the
// meantime.
void TQuickViewSheet::Tick() {
    if (!isVisible() || !FModel.Running())
        return;
    FModel.Tick(Now());
    refresh();
}

void TQuickViewSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What arrived while another sheet was shown appears at once.
    if (FModel.Running())
        FModel.Tick(Now());
    refresh();
}

// The canvas's minimum height stands for the row count, so it is resized only when rows were added
// or removed; this formula must stay in step with the one in TQuickRows::Resize.
void TQuickViewSheet::refresh() {
    if (FRows->minimumHeight() != kHeaderHeight + std::max<int>(static_cast<int>(FModel.Rows().size()), 1) * kRowHeight)
        FRows->Resize();
    FRows->update();
}

// For example y = kHeaderHeight + 2.5 * kRowHeight gives row 2; points in the header or below the
// last row give -1, which every caller here takes as no row.
int TQuickViewSheet::RowAt(QPoint point) const {
    if (point.y() < kHeaderHeight)
        return -1;
    const int row = (point.y() - kHeaderHeight) / kRowHeight;
    return row < static_cast<int>(FModel.Rows().size()) ? row : -1;
}

QWidget* TQuickViewSheet::RowsWidget() const {
    return FRows;
}

QString TQuickViewSheet::EmptyText() const {
    return FConnected
               ? TTexts::tr("Verbunden – noch kein Wert empfangen.")
               : TTexts::tr("Nach dem Verbinden erscheint hier jeder Kanal, sobald er einen Wert erhält.");
}

// A row out of range gives an empty text. With a clash, the name is followed by a warning sign and
// the clash text, or is only that when the name is empty.
QString TQuickViewSheet::NameText(int row) const {
    const std::vector<TQuickRow>& rows = FModel.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    const TQuickRow& shown = rows[static_cast<size_t>(row)];
    const QString name = QString::fromStdString(shown.Name);
    if (shown.Clash.empty())
        return name;
    const QString clash = QStringLiteral("\u26A0 ") + QString::fromStdString(shown.Clash);
    return name.isEmpty() ? clash : name + QLatin1Char(' ') + clash;
}

// The one menu is cleared and refilled at each call; every action keeps the row index, and place
// checks it again when triggered because the rows may have changed in between.
QMenu* TQuickViewSheet::RowMenu(int row) {
    FMenu->clear();
    const struct {
        const char* Caption;
        TQuickInstrument What;
    } entries[] = {{QT_TRANSLATE_NOOP("Signalo", "Als Zeitdiagramm"), TQuickInstrument::TimeChart},
                   {QT_TRANSLATE_NOOP("Signalo", "Als Anzeige"), TQuickInstrument::Display},
                   {QT_TRANSLATE_NOOP("Signalo", "Als LED"), TQuickInstrument::Led}};
    for (const auto& entry : entries) {
        QAction* action = FMenu->addAction(EngineText(entry.Caption));
        connect(action, &QAction::triggered, this, [this, what = entry.What, row] { place(what, row); });
    }
    FMenu->addSeparator();
    QAction* all = FMenu->addAction(TTexts::tr("Alle als Zeitdiagramme"));
    connect(all, &QAction::triggered, this, [this] { placeAll(); });
    return FMenu;
}

// Does nothing for a row out of range or while OnPlace is unset; otherwise hands over one
// placement with the row's channel, name and text flag.
void TQuickViewSheet::place(TQuickInstrument what, int row) {
    const std::vector<TQuickRow>& rows = FModel.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()) || !OnPlace)
        return;
    const TQuickRow& chosen = rows[static_cast<size_t>(row)];
    OnPlace({{what, chosen.Channel, chosen.Name, chosen.IsText}});
}

// Every row becomes a time chart placement, text rows included, each keeping its IsText flag; with
// no rows OnPlace is not called.
void TQuickViewSheet::placeAll() {
    if (!OnPlace)
        return;
    std::vector<TQuickPlacement> placements;
    for (const TQuickRow& row : FModel.Rows())
        placements.push_back({TQuickInstrument::TimeChart, row.Channel, row.Name, row.IsText});
    if (!placements.empty())
        OnPlace(placements);
}
