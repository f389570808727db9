#pragma once

#include <functional>

class QRect;
class QScrollBar;
class QToolButton;
class QWidget;

// The controls a chart has in run mode: a button that holds the view and lets it go again
// ("Anhalten"/"Weiter"), and, while the view is held or zoomed, a scroll bar under the chart that
// moves the shown time through everything the chart keeps.
class TChartControls {
public:
    using TPauseClicked = std::function<void()>;
    // The user scrolled: the shown time should start at this time.
    using TScrolled = std::function<void(double from)>;

    TChartControls(QWidget* parent, TPauseClicked pauseClicked, TScrolled scrolled);

    // The button's text follows the state: "Anhalten" while live, "Weiter" while held.
    void ShowPaused(bool paused);
    // The kept history runs from `first` to `last` (seconds); the view shows `width` of it from
    // `from` on. The scroll bar's handle follows without reporting a scroll.
    void ShowHistory(double first, double last, double from, double width);
    // Places the button at the top right corner of the chart and the scroll bar right under it.
    void Place(const QRect& chart);
    void SetScrollBarShown(bool shown);
    bool ScrollBarShown() const { return FScrollBarShown; }
    int ScrollBarHeight() const;

    QToolButton* PauseButton = nullptr;
    QScrollBar* ScrollBar = nullptr;

private:
    void scrolledTo(int value);

    TScrolled FScrolled;
    bool FScrollBarShown = false;
    // The scroll bar counts in steps of 1 / FUnitsPerSecond seconds from FFirst on.
    double FFirst = 0.0;
    double FUnitsPerSecond = 1000.0;
};
