#include "ui/WorksheetHost.h"

#include "core/Formula.h"
#include "core/Terminal.h"
#include "ui/EditMode.h"
#include "ui/PropertyForm.h"
#include "ui/RunSheet.h"

#include <vector>

TWorksheetHost::TWorksheetHost(TRunSheet& sheet, TInstrumentList& instruments, TInstrumentList& tickList,
                               TTerminal& terminal)
    : FSheet(sheet), FInstruments(instruments), FTickList(tickList), FTerminal(terminal) {}

QWidget* TWorksheetHost::Surface() {
    return FSheet.Surface();
}

TInstrumentList& TWorksheetHost::Instruments() {
    return FInstruments;
}

std::unique_ptr<TOverlayLink> TWorksheetHost::CreateOverlay(TSGElement& element) {
    if (!EditPanel)
        return nullptr;
    return EditPanel->CreateOverlay(element);
}

void TWorksheetHost::UpdateMarkFrames() {
    if (EditPanel)
        EditPanel->UpdateMarkFrames();
}

void TWorksheetHost::InstrumentCreated(TSGElement& element) {
    // Ports connected all or none are disconnected while the worksheet is edited; otherwise a
    // chart or recorder placed while values arrive records from now on.
    if (!FTerminal.AllOrNone() && FTerminal.IsConnected() && element.FWantsStream)
        element.StreamStart();
}

void TWorksheetHost::ElementChanged(TSGElement& element) {
    // A new instrument, or one whose formula changed, follows its channels at once.
    if (!FTerminal.AllOrNone())
        CompileChanged(FTerminal, FInstruments, FTickList);
    if (PropertyForm)
        PropertyForm->ElementChanged(&element);
    if (ProjectChanged)
        ProjectChanged();
}

void TWorksheetHost::InstrumentDestroyed(TSGElement& element) {
    // Takes the decoder lock, so no decode is under way with the instrument afterwards.
    FTerminal.Unsubscribe(&element);
    FTickList.Remove(&element);
    if (EditPanel)
        EditPanel->ElementDestroyed(element);
    if (PropertyForm && PropertyForm->ShownObject == &element) {
        // Forgotten first, so that an edit still pending in the panel goes nowhere.
        PropertyForm->ShownObject = nullptr;
        PropertyForm->HidePanel();
    }
    if (ProjectChanged)
        ProjectChanged();
}

void TWorksheetHost::Send(const std::string& command) {
    FTerminal.Send(command);
}

bool TWorksheetHost::IsConnected() const {
    return FTerminal.IsConnected();
}

std::string TWorksheetHost::ProjectFolder() const {
    return ProjectPath ? ProjectPath() : std::string();
}

void TWorksheetHost::DestroyInstruments() {
    const std::vector<TSGElementBase*> instruments(FInstruments.begin(), FInstruments.end());
    for (auto it = instruments.rbegin(); it != instruments.rend(); ++it) {
        TSGElementBase* element = *it;
        // A companion goes with the instrument that owns it, which may have taken it already.
        if (element->FIsSubElement || !FInstruments.Contains(element))
            continue;
        if (TSGElement* widget = AsWidget(element))
            widget->Destroy();
    }
    FInstruments.Clear();
    // A companion that nobody freed is reached by no decode and no tick either.
    {
        TDecoderLock lock(FTerminal, &kUserInterfaceOwner);
        FTerminal.ClearSubscriptions();
    }
    FTickList.Clear();
}
