#pragma once

#include "core/ElementBase.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TCons;
class TConsoleSheet;
class TCopyPaste;
class TEditHistory;
class TEditPanel;
class TFileHandling;
class TFileLoad;
class TFLSet;
class TFormAbout;
class TSGElement;
struct TInstrumentKind;
class TInterfaceSheet;
class TMainForm;
class TPasswordStore;
class TPortList;
class TPropertyForm;
class TRecovery;
class TRunSheet;
class TSerialDevices;
class TSheetSelect;
class TTabBar;
class TTerm;
class TTerminal;
class TTerminalSheet;
class TQuickViewSheet;
struct TQuickPlacement;
class TWorksheetHost;

// The whole program: every long-lived object, made once by the start-up routine in a fixed
// order and freed together, so that a test can run a complete program in-process.
class TProgram {
public:
    // The main window (the main program's step before Init).
    TProgram();
    // Disconnects first, so that no receive thread outlives what it decodes into; then frees
    // the instruments while everything they tell about their end still exists.
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Builds and wires every object and leaves the program on the edit tab.
    void Init();
    // Lets the main window ask for the About window (the main program's step after Init).
    void CreateAbout();
    // The About window, hidden, made the first time it is asked for.
    TFormAbout* About();
    // Offers the recovery copy an earlier run left, then keeps one while the project has unsaved
    // changes (the main program's step before the event loop). folder: empty for the user's
    // data folder.
    void StartRecovery(const QString& folder = QString());
    // Ends the program on SIGTERM, SIGINT or SIGHUP, from the event loop: the unsaved project
    // goes to its recovery copy, the ports disconnect (the recorders' files flushed and closed),
    // and the event loop ends. Runs once however many signals come.
    void EndOnSignal();

    // A new default instrument of a registered kind, complete and listed (the add buttons and
    // the demonstration worksheet make theirs this way); nullptr for a kind not registered.
    TSGElement* AddInstrument(const TInstrumentKind& kind);
    // Puts instruments for channels of the quick view on the worksheet, in free places from its
    // top left, as one step to undo, and shows the worksheet.
    void PlaceFromQuickView(const std::vector<TQuickPlacement>& placements);
    // The project-file section of a registered kind, or nullptr.
    const TFLSet* SectionOf(const TInstrumentKind& kind) const;

    // How often SecondInit has run: once the event loop was idle, and never again.
    int SecondInitRuns() const { return FSecondInitRuns; }

    // Declared so that what a later object uses outlives it: the engine outlives the windows,
    // the windows outlive the ports, whose boxes lie on the interface sheet.
    std::unique_ptr<TCons> Cons;
    std::unique_ptr<TTerm> Term;
    std::unique_ptr<TTerminal> Terminal;
    // Outlives the port list, whose ports keep their passwords in it.
    std::unique_ptr<TPasswordStore> Passwords;
    std::unique_ptr<TInstrumentList> InstrumentList;
    std::unique_ptr<TInstrumentList> TickList;
    std::unique_ptr<TWorksheetHost> Host;
    std::unique_ptr<TCopyPaste> CopyPaste;
    // Declared before the window, so that it outlives the edit layer that records into it.
    std::unique_ptr<TEditHistory> History;
    std::unique_ptr<TMainForm> MainForm;
    std::unique_ptr<TSheetSelect> SheetSelect;
    std::unique_ptr<TPortList> PortList;
    std::unique_ptr<TFileLoad> FileLoad;
    std::unique_ptr<TFileHandling> FileHandling;
    std::unique_ptr<TRecovery> Recovery;

    // Owned by the main window.
    TRunSheet* RunSheet = nullptr;
    TTabBar* TabBar = nullptr;
    TInterfaceSheet* InterfaceSheet = nullptr;
    TTerminalSheet* TerminalSheet = nullptr;
    TConsoleSheet* ConsoleSheet = nullptr;
    TQuickViewSheet* QuickViewSheet = nullptr;
    TPropertyForm* PropertyForm = nullptr;
    TEditPanel* EditPanel = nullptr;
    TFormAbout* FormAbout = nullptr;

    // The serial devices present, asked for the start-up serial port's name; set before Init to
    // replace the system's (a test's fake). Empty: the system's.
    std::shared_ptr<TSerialDevices> SerialDevices;
    // Whether Init puts up what a new run starts with, the small demonstration worksheet and a
    // serial port; set before Init. Not when a project from the command line replaces both at
    // once.
    bool WithStartContent = true;

private:
    void buildDemoWorksheet();
    // Files the kind's sheet under its code, its section with its factory, and its add button.
    void registerKind(const TInstrumentKind& kind);
    // Opens the chart module on the first chart made: its kinds take over the chart sections.
    // Returns the module's kind for the chart kind given; null (and says why, once) when the
    // module cannot be opened.
    const TInstrumentKind* openCharts(const TInstrumentKind& kind);
    void SecondInit();

    std::map<const TInstrumentKind*, TFLSet*> FKindSections;

    int FSecondInitRuns = 0;
    bool FEnding = false;
    bool FChartsOpen = false;
    bool FChartsMissingTold = false;
};
