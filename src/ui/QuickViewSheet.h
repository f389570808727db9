#pragma once

#include "core/QuickView.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QScrollArea;
class TQuickRows;

// What the quick view puts on the worksheet for a channel.
enum class TQuickInstrument {
    TimeChart, // "Als Zeitdiagramm"
    Display,   // "Als Anzeige": a numeric display, or a text display for a channel that sent text
    Led,       // "Als LED"
};

// One instrument asked for from the quick view.
struct TQuickPlacement {
    TQuickInstrument What = TQuickInstrument::TimeChart;
    int32_t Channel = 0;
    // The channel's name from its port's input format; empty where it has none.
    std::string Name;
    bool IsText = false;
};

// The "Schnellansicht" sheet: one row per channel that received a value or a text since the
// connection began, with its name, its last value, its rate and its last minute as a small
// curve; a row's menu turns channels into instruments on the worksheet.
class TQuickViewSheet : public QWidget {
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kHeaderHeight = 24;

    TQuickViewSheet(TTerminal& terminal, QWidget* parent = nullptr);

    // The connection began (true) or ended: rows start over at a beginning and stay at an end.
    void ConnectionChanged(bool connected);
    // The display tick; does nothing while the sheet is hidden.
    void Tick();

    TQuickView& Model() { return FModel; }
    // The clock in milliseconds; tests give their own.
    std::function<int64_t()> Now;
    // Puts the instruments asked for on the worksheet.
    std::function<void(const std::vector<TQuickPlacement>&)> OnPlace;

    // The row under a point of the rows' area (its own coordinates); -1: none.
    int RowAt(QPoint point) const;
    // The menu of a row, as a right click shows it (built anew for the row).
    QMenu* RowMenu(int row);
    QWidget* RowsWidget() const;
    // What the sheet says while it has no rows.
    QString EmptyText() const;
    // The name column of a row: the channel's name, and when two ports wrote the channel, which
    // ("Temp ⚠ von MQTT lab/# und UDP :15005 beschrieben"). Also the row's tool tip.
    QString NameText(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TQuickRows;
    void place(TQuickInstrument what, int row);
    void placeAll();
    void refresh();

    TQuickView FModel;
    QScrollArea* FScroll = nullptr;
    TQuickRows* FRows = nullptr;
    QMenu* FMenu = nullptr;
    bool FConnected = false;
};
