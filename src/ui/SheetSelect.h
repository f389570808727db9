#pragma once

#include "core/ElementBase.h"

#include <cstdint>
#include <functional>

class QWidget;
class TConsoleSheet;
class TInterfaceSheet;
class TMainForm;
class TQuickViewSheet;
class TRunSheet;
class TTabBar;
class TTerminal;
class TTerminalSheet;

// Tab index to mode.
inline constexpr int32_t kTabRun = 0;
// The quick view runs beside the worksheet: it shares the run page's tools and connection.
inline constexpr int32_t kTabQuickView = 1;
inline constexpr int32_t kTabEdit = 2;
inline constexpr int32_t kTabConsole = 3;
inline constexpr int32_t kTabTerminal = 4;
inline constexpr int32_t kTabInterface = 5;
inline constexpr int32_t kTabCount = 6;

// The tool page of the main window a tab shows.
inline constexpr int32_t ToolPageOf(int32_t tab) {
    return tab == kTabQuickView ? kTabRun : tab > kTabQuickView ? tab - 1 : tab;
}

// What the sheet switch works on.
struct TSheetSelectLinks {
    TMainForm* MainForm = nullptr;
    TRunSheet* RunSheet = nullptr;
    TInterfaceSheet* InterfaceSheet = nullptr;
    TTerminalSheet* TerminalSheet = nullptr;
    TConsoleSheet* ConsoleSheet = nullptr;
    TTerminal* Terminal = nullptr;
    const TInstrumentList* InstrumentList = nullptr;
    TInstrumentList* TickList = nullptr;
    TQuickViewSheet* QuickViewSheet = nullptr;
};

// Switches the tool page and the sheet when a tab is selected, and runs the mode change that
// belongs to the tab: leaving or entering edit mode, disconnecting, recompiling the formulas.
class TSheetSelect {
public:
    // The tab bar's change event.
    void TabClick(TTabBar* sender);
    // Shows or hides the instruments that exist only in edit mode.
    void SetRunVisibility(bool visible);

    TSheetSelectLinks Links;

    // The property panel and the edit layer fill these in; until then they are skipped.
    std::function<void()> HidePropertyPanel;
    std::function<void(bool)> SetEditMode;
    std::function<void()> RefreshAllOverlays;

private:
    void hidePanel();
    void compileAll();
    void showOnly(QWidget* sheet);
};
