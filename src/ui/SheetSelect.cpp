#include "ui/SheetSelect.h"

#include "core/ElementBase.h"
#include "core/Formula.h"
#include "core/Terminal.h"
#include "instruments/SGElement.h"
#include "ui/ConsoleSheet.h"
#include "ui/InterfaceSheet.h"
#include "ui/MainForm.h"
#include "ui/QuickViewSheet.h"
#include "ui/RunSheet.h"
#include "ui/TabBar.h"
#include "ui/TerminalSheet.h"

#include <QScrollArea>
#include <QStackedWidget>

namespace {

// An instrument is a widget and an engine element at once; this is where one reaches the other.
QWidget* widgetOf(TSGElementBase* element) {
    return dynamic_cast<QWidget*>(element);
}

} // namespace

void TSheetSelect::TabClick(TTabBar* sender) {
    const int32_t current = sender->Current;
    const int32_t previous = Links.MainForm ? Links.MainForm->Notebook1->currentIndex() : -1;
    const int32_t page = ToolPageOf(current);
    if (Links.MainForm && current >= 0 && page < Links.MainForm->Notebook1->count())
        Links.MainForm->Notebook1->setCurrentIndex(page);
    // Waiting for a lost device lasts only while the run page's tools are shown (the worksheet
    // or the quick view), and so does a connect begun there that is still opening its ports.
    if (page != kTabRun && Links.Terminal) {
        Links.Terminal->StopWaiting();
        if (previous == kTabRun)
            Links.Terminal->StopConnecting();
    }
    switch (current) {
    case kTabRun:
        hidePanel();
        showOnly(Links.RunSheet);
        Links.RunSheet->SetColor(TRunSheet::kRunColor);
        if (SetEditMode)
            SetEditMode(false);
        SetRunVisibility(false);
        compileAll();
        return;
    case kTabQuickView:
        hidePanel();
        if (SetEditMode)
            SetEditMode(false);
        SetRunVisibility(false);
        compileAll();
        showOnly(Links.QuickViewSheet);
        return;
    case kTabEdit:
        // Ports connected all or none are disconnected for editing; otherwise values keep
        // arriving while the user edits.
        if (Links.Terminal && Links.Terminal->AllOrNone())
            Links.Terminal->Disconnect();
        showOnly(Links.RunSheet);
        SetRunVisibility(true);
        // The property panel tells about a formula that does not compile in edit mode.
        if (Links.InstrumentList)
            ShowFormulaFaults(*Links.InstrumentList, false);
        Links.RunSheet->ScrollBox1->setFocus();
        if (RefreshAllOverlays)
            RefreshAllOverlays();
        Links.RunSheet->SetColor(TRunSheet::kEditColor);
        if (SetEditMode)
            SetEditMode(true);
        return;
    case kTabConsole:
        hidePanel();
        showOnly(Links.ConsoleSheet);
        Links.ConsoleSheet->ScrollToEnd();
        compileAll();
        return;
    case kTabTerminal:
        hidePanel();
        showOnly(Links.TerminalSheet);
        compileAll();
        return;
    case kTabInterface:
        hidePanel();
        showOnly(nullptr);
        Links.InterfaceSheet->UpdateView();
        Links.InterfaceSheet->show();
        Links.InterfaceSheet->UpdatePorts();
        return;
    default:
        return;
    }
}

void TSheetSelect::SetRunVisibility(bool visible) {
    if (!Links.InstrumentList)
        return;
    for (TSGElementBase* element : *Links.InstrumentList) {
        if (!element->FHiddenInRun || element->FIsSubElement)
            continue;
        if (QWidget* widget = widgetOf(element))
            widget->setVisible(visible);
    }
}

void TSheetSelect::hidePanel() {
    if (HidePropertyPanel)
        HidePropertyPanel();
}

void TSheetSelect::compileAll() {
    if (!Links.Terminal || !Links.InstrumentList || !Links.TickList)
        return;
    CompileAll(*Links.Terminal, *Links.InstrumentList, *Links.TickList);
    // An instrument whose formula does not compile would keep its last value as if it were live.
    ShowFormulaFaults(*Links.InstrumentList, true);
}

void TSheetSelect::showOnly(QWidget* sheet) {
    QWidget* const sheets[] = {Links.RunSheet, Links.InterfaceSheet, Links.TerminalSheet, Links.ConsoleSheet,
                               Links.QuickViewSheet};
    for (QWidget* other : sheets)
        if (other && other != sheet)
            other->hide();
    if (sheet)
        sheet->show();
}
