/*
 * Keeps a pause button and a scroll bar over a chart and maps between the chart's seconds and the
 * bar's integer positions. ShowHistory sets FFirst and FUnitsPerSecond and moves the bar silently;
 * a user's scroll goes back through the same mapping to the TScrolled callback, and a click goes
 * to TPauseClicked.
 */
#include "instruments/ChartControls.h"

#include "instruments/Texts.h"

#include <QRect>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kButtonMargin = 4;
// The scroll bar's range holds a week in milliseconds; longer histories count in coarser steps.
constexpr double kMostUnits = 1.0e9;

int units(double value) {
    // Rounds and clamps into 0..1e9, which fits an int, so negative or huge spans cannot overflow.
    return static_cast<int>(std::clamp(std::nearbyint(value), 0.0, kMostUnits));
}

} // namespace

TChartControls::TChartControls(QWidget* parent, TPauseClicked pauseClicked, TScrolled scrolled)
    : PauseButton(new QToolButton(parent)), ScrollBar(new QScrollBar(Qt::Horizontal, parent)),
      FScrolled(std::move(scrolled)) {
    PauseButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PauseButton->setAutoRaise(false);
    // The chart itself takes the space bar; the button is for the mouse.
    PauseButton->setFocusPolicy(Qt::NoFocus);
    ShowPaused(false);
    QObject::connect(PauseButton, &QToolButton::clicked, PauseButton, [pauseClicked] { pauseClicked(); });
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    ScrollBar->hide();
    QObject::connect(ScrollBar, &QScrollBar::valueChanged, ScrollBar,
                     [this](int value) { scrolledTo(value); });
}

void TChartControls::ShowPaused(bool paused) {
    PauseButton->setText(paused ? TTexts::tr("Weiter") : TTexts::tr("Anhalten"));
    PauseButton->adjustSize();
}

void TChartControls::ShowHistory(double first, double last, double from, double width) {
    const double span = std::max(last - first, width);
    // Input like this leaves the previous mapping and bar unchanged.
    if (!std::isfinite(span) || !std::isfinite(from) || width <= 0.0)
        return;
    FFirst = first;
    // At most 1000 units a second, fewer when the span would pass kMostUnits: an hour gets 1000,
    // thirty days (2,592,000 s) about 386.
    FUnitsPerSecond = span > 0.0 ? std::min(1000.0, kMostUnits / span) : 1000.0;
    // No valueChanged reaches scrolledTo while the bar is set up, so showing history never reports
    // a scroll.
    const QSignalBlocker quiet(ScrollBar);
    ScrollBar->setRange(0, units((span - width) * FUnitsPerSecond));
    ScrollBar->setPageStep(std::max(1, units(width * FUnitsPerSecond)));
    // An arrow step moves a tenth of the view, a page a whole view.
    ScrollBar->setSingleStep(std::max(1, units(width * FUnitsPerSecond / 10)));
    ScrollBar->setValue(units((from - first) * FUnitsPerSecond));
}

void TChartControls::Place(const QRect& chart) {
    PauseButton->move(chart.left() + std::max(0, chart.width() - PauseButton->width() - kButtonMargin),
                      chart.top() + kButtonMargin);
    PauseButton->raise();
    ScrollBar->setGeometry(chart.left(), chart.bottom() + 1, chart.width(), ScrollBarHeight());
}

void TChartControls::SetScrollBarShown(bool shown) {
    FScrollBarShown = shown;
    ScrollBar->setVisible(shown);
}

int TChartControls::ScrollBarHeight() const {
    return ScrollBar->sizeHint().height();
}

void TChartControls::scrolledTo(int value) {
    // Converts back: with FFirst 100 and 1000 units a second, value 2500 means a start at 102.5 s.
    if (FScrolled)
        FScrolled(FFirst + value / FUnitsPerSecond);
}
