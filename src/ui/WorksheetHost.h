#pragma once

#include "core/ElementBase.h"
#include "instruments/SGElement.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class TEditPanel;
class TPropertyForm;
class TRunSheet;
class TTerminal;

// The program around the instruments: the worksheet they lie on, their lists, the edit layer
// that gives them overlays, and the clean-up that makes a destroyed instrument unreachable.
class TWorksheetHost : public TInstrumentHost {
public:
    TWorksheetHost(TRunSheet& sheet, TInstrumentList& instruments, TInstrumentList& tickList,
                   TTerminal& terminal);

    QWidget* Surface() override;
    TInstrumentList& Instruments() override;
    std::unique_ptr<TOverlayLink> CreateOverlay(TSGElement& element) override;
    void UpdateMarkFrames() override;
    void InstrumentCreated(TSGElement& element) override;
    void ElementChanged(TSGElement& element) override;
    void InstrumentDestroyed(TSGElement& element) override;
    void Send(const std::string& command) override;
    bool IsConnected() const override;
    std::string ProjectFolder() const override;

    // Destroys every instrument from the last to the first (companions go with their owner)
    // and empties the instrument list.
    void DestroyInstruments();

    // Filled in once they exist; until then instruments get no overlay.
    QPointer<TEditPanel> EditPanel;
    QPointer<TPropertyForm> PropertyForm;
    // The folder relative recorder files lie in (from the project file handling, made later).
    std::function<std::string()> ProjectPath;
    // Told whenever an instrument was made, changed or destroyed.
    std::function<void()> ProjectChanged;

private:
    TRunSheet& FSheet;
    TInstrumentList& FInstruments;
    TInstrumentList& FTickList;
    TTerminal& FTerminal;
};
