#include "app/Startup.h"

#include "core/Console.h"
#include "core/ElementBase.h"
#include "core/Lexer.h"
#include "core/SystemError.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "instruments/ChartKinds.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGButton.h"
#include "instruments/SGFileRec.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGRemoteLabel.h"
#include "instruments/SGStringSend.h"
#include "instruments/SGled.h"
#include "instruments/Texts.h"
#include "ports/ComPort.h"
#include "ports/PortChannels.h"
#include "ports/PortList.h"
#include "ports/SerialDevices.h"
#include "project/FileLoad.h"
#include "project/PortSections.h"
#include "ui/About.h"
#include "ui/ConsoleSheet.h"
#include "ui/CopyPaste.h"
#include "ui/EditHistory.h"
#include "ui/EditMode.h"
#include "ui/FileHandling.h"
#include "ui/FreePlaces.h"
#include "ui/InterfaceSheet.h"
#include "ui/MainForm.h"
#include "ui/PropertyForm.h"
#include "ui/QuickViewSheet.h"
#include "ui/Recovery.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"
#include "ui/TerminalSheet.h"
#include "ui/UserPasswords.h"
#include "ui/WorksheetHost.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Every instrument kind, one line each, in the class order the project format keeps: analog
// gauge, numeric display, time chart, four-curve chart, remote label, string sender, push
// button, LED, file recorder.
const TInstrumentKind& (*const kInstrumentKinds[])() = {
    &TSGAnalogDisp::Kind, &TSGNumericDisp::Kind, &TimeChartKind, &MultiTimeChartKind, &TSGRemoteLabel::Kind,
    &TSGStringSend::Kind, &TSGButton::Kind,      &TSGled::Kind,  &TSGFileRec::Kind,
};

constexpr int kDemoDisplayLeft = 50;

} // namespace

TProgram::TProgram() : MainForm(std::make_unique<TMainForm>()) {}

TProgram::~TProgram() {
    // What it still has to do on disk is done before anything it watches goes.
    Recovery.reset();
    if (Terminal)
        Terminal->Disconnect();
    if (Host)
        Host->DestroyInstruments();
    if (PortList)
        PortList->RemoveAll();
}

void TProgram::Init() {
    // A recorder file reaching the file size limit must fail its write, not end the program.
    IgnoreFileSizeSignal();

    // Numbers are shown with the system's separator; reading takes either.
    const QString point = QLocale::system().decimalPoint();
    SetDecimalSeparator(point == QStringLiteral(",") ? ',' : '.');

    // 1. The worksheet.
    // The sheets are made on the window's sheet area, so each of their widgets takes the
    // window's font once rather than again when it moves there.
    RunSheet = new TRunSheet(MainForm->Panel1);
    MainForm->PlaceSheet(RunSheet);
    RunSheet->show();

    // 2. Copy and paste, which resolves what it pastes against the instrument list; so the
    // instrument lists are made here already.
    InstrumentList = std::make_unique<TInstrumentList>();
    TickList = std::make_unique<TInstrumentList>();
    CopyPaste = std::make_unique<TCopyPaste>(*InstrumentList);

    // 3. The sheet switch.
    SheetSelect = std::make_unique<TSheetSelect>();

    // 4. The tab bar, stretching with the window.
    TabBar = new TTabBar(MainForm.get(), kTabCount);
    TabBar->setObjectName(QStringLiteral("TabBar"));
    TabBar->setGeometry(120, 0, MainForm->width() - 255, TMainForm::kStripHeight);
    const char* const captions[] = {
        QT_TRANSLATE_NOOP("Signalo", "Ausführen"),  QT_TRANSLATE_NOOP("Signalo", "Schnellansicht"),
        QT_TRANSLATE_NOOP("Signalo", "Bearbeiten"), QT_TRANSLATE_NOOP("Signalo", "Konsole"),
        QT_TRANSLATE_NOOP("Signalo", "Terminal"),   QT_TRANSLATE_NOOP("Signalo", "Schnittstelle")};
    // Each tab as wide as its caption needs, so that all six fit beside the status at the
    // window's smallest width.
    for (size_t i = 0; i < static_cast<size_t>(kTabCount); ++i) {
        TabBar->Captions[i] = EngineText(captions[i]);
        TabBar->Widths[i] = TTabBar::FittingWidth(TabBar->Captions[i]);
    }
    MainForm->AnchorRight(TabBar, true);
    TabBar->SelectTab(0);
    QPalette colours = TabBar->palette();
    colours.setColor(QPalette::Window, TMainForm::kSilver);
    TabBar->setPalette(colours);
    TabBar->Layout();
    TabBar->OnChange = [this](TTabBar* sender) { SheetSelect->TabClick(sender); };
    TabBar->show();

    // 5. The property panel, hidden until an instrument is shown on it. The project folder it
    // offers the file recorder comes from the file handling made later.
    PropertyForm = new TPropertyForm(MainForm->PanelProperties, MainForm->PanelProperties);
    MainForm->PanelProperties->layout()->addWidget(PropertyForm);
    PropertyForm->show();
    PropertyForm->HidePanel();
    PropertyForm->ProjectPath = [this] { return FileHandling ? FileHandling->ProjectPath() : std::string(); };
    SheetSelect->HidePropertyPanel = [form = PropertyForm] { form->HidePanel(); };

    // 6. The interface sheet needs the port list it shows, made here with the channel table
    // every port is given at creation.
    Terminal = std::make_unique<TTerminal>();
    Term = std::make_unique<TTerm>();
    // A port's password (MQTT) is kept in the user's settings.
    Passwords = std::make_unique<TUserPasswords>();
    PortList = std::make_unique<TPortList>(
        TPortContext{Terminal.get(), Term.get(), MainForm.get(), nullptr, nullptr, Passwords.get()});
    InterfaceSheet = new TInterfaceSheet(*PortList, MainForm->Panel1);
    MainForm->PlaceSheet(InterfaceSheet);
    InterfaceSheet->hide();

    // 7. The terminal sheet and its store.
    TerminalSheet = new TTerminalSheet(MainForm->Panel1);
    MainForm->PlaceSheet(TerminalSheet);
    TerminalSheet->hide();
    Term->Clear();
    TerminalSheet->Clear();

    // 8. The console sheet and its store.
    ConsoleSheet = new TConsoleSheet(MainForm->Panel1);
    MainForm->PlaceSheet(ConsoleSheet);
    ConsoleSheet->hide();
    Cons = std::make_unique<TCons>();
    Cons->Clear();
    ConsoleSheet->Clear();

    // The quick view of every channel heard from, beside the worksheet.
    QuickViewSheet = new TQuickViewSheet(*Terminal, MainForm->Panel1);
    MainForm->PlaceSheet(QuickViewSheet);
    QuickViewSheet->hide();
    QuickViewSheet->OnPlace = [this](const std::vector<TQuickPlacement>& placements) {
        PlaceFromQuickView(placements);
    };
    MainForm->TickTimerChanged = [sheet = QuickViewSheet, terminal = Terminal.get()](bool running) {
        // A connection begins without clashes: which ports wrote a channel before says nothing
        // about the channels they write now.
        if (running)
            terminal->ForgetWriters();
        sheet->ConnectionChanged(running);
    };
    MainForm->Ticked = [sheet = QuickViewSheet] { sheet->Tick(); };
    // Names come from the receiving ports' input formats ("Temp → #1").
    QuickViewSheet->Model().SetNameSource([this](std::vector<std::pair<std::string, int32_t>>& names) {
        for (int32_t i = 0; i < PortList->Count(); ++i)
            if (const auto* port = dynamic_cast<const TReceivingPort*>((*PortList)[i]))
                for (auto& assignment : port->Names.Assignments())
                    names.push_back(std::move(assignment));
    });
    // A channel two ports write says which.
    QuickViewSheet->Model().SetClashSource(
        [this](std::vector<std::pair<std::string, int32_t>>& notes) { ClashNotes(*PortList, notes); });

    // 9. The port kinds: their project-file sections and how the port list makes each.
    FileLoad = std::make_unique<TFileLoad>();
    RegisterPortSections(*FileLoad, *PortList);

    // 10. One serial port with its defaults, with its box on the interface sheet.
    PortList->SetBoxFactory([sheet = InterfaceSheet](TSGPort& port) { return sheet->MakeBox(port); });
    // Its line is the first serial device present; the old default only when there is none.
    // Not when a project replaces it at once.
    if (auto* serial = WithStartContent ? PortList->Add<TComPort>() : nullptr) {
        if (SerialDevices)
            serial->Devices = SerialDevices;
        if (serial->Devices)
            if (const std::vector<TSerialDevice> present = serial->Devices->List(); !present.empty())
                serial->PortName = present.front().Name;
    }
    InterfaceSheet->UpdateView();
    InterfaceSheet->HideSettings();

    // 11. The instrument lists (made with copy and paste) and the instruments' view of the program.
    Host = std::make_unique<TWorksheetHost>(*RunSheet, *InstrumentList, *TickList, *Terminal);
    Host->PropertyForm = PropertyForm;
    Host->ProjectPath = [this] { return FileHandling ? FileHandling->RecordingFolder() : DocumentsFolder(); };

    // 12. The formula vocabulary; the interpreter's stack belongs to the channel table.
    InitOperatorTable();
    InitFunctionTable();

    // 13. The instrument kinds: property sheets, project-file sections and add buttons.
    for (const auto kind : kInstrumentKinds)
        registerKind(kind());

    // 14. The edit layer over the instruments, bound to the property panel and copy and paste.
    EditPanel = new TEditPanel(*RunSheet, *InstrumentList);
    EditPanel->InitEditPanel();
    EditPanel->ShowObject = [form = PropertyForm](TSGElementBase* element) { form->ShowObject(element); };
    EditPanel->HidePanel = [form = PropertyForm] { form->HidePanel(); };
    EditPanel->CopyPaste = CopyPaste.get();
    Host->EditPanel = EditPanel;
    SheetSelect->SetEditMode = [panel = EditPanel](bool on) { panel->SetEditMode(on); };
    SheetSelect->RefreshAllOverlays = [panel = EditPanel] { panel->RefreshAllOverlays(); };
    MainForm->DeleteMarked = [panel = EditPanel] { panel->DeleteMarked(); };

    // Undo and redo of the worksheet's changes: the edit layer records moves, deletions, pastes
    // and stacking, the property panel every value a row applies, the add buttons new instruments.
    History = std::make_unique<TEditHistory>(*InstrumentList);
    History->EditPanel = EditPanel;
    EditPanel->History = History.get();
    PropertyForm->RecordChange = [history = History.get()](TSGElementBase& element,
                                                           const std::function<void()>& apply) {
        if (TSGElement* widget = AsWidget(&element))
            history->Change(*widget, apply);
        else
            apply();
    };
    // What is typed in a field but not confirmed becomes a step of its own first.
    MainForm->Undo = [this] {
        PropertyForm->ApplyPendingEdit();
        History->Undo();
    };
    MainForm->Redo = [this] {
        PropertyForm->ApplyPendingEdit();
        History->Redo();
    };
    QObject::connect(&History->Stack(), &QUndoStack::canUndoChanged, MainForm->ButtonUndo,
                     &QWidget::setEnabled);
    QObject::connect(&History->Stack(), &QUndoStack::canRedoChanged, MainForm->ButtonRedo,
                     &QWidget::setEnabled);

    // 15. The channel table's wiring.
    Terminal->SetConsole(Cons.get());
    Terminal->SetTerm(Term.get());
    Terminal->SetPortList(PortList.get());
    Terminal->SetView(MainForm.get());
    Terminal->SetInstrumentLists(InstrumentList.get(), TickList.get());

    MainForm->Links.Terminal = Terminal.get();
    MainForm->Links.Term = Term.get();
    MainForm->Links.Cons = Cons.get();
    MainForm->Links.PortList = PortList.get();
    MainForm->Links.InstrumentList = InstrumentList.get();
    MainForm->Links.TerminalSheet = TerminalSheet;
    MainForm->Links.ConsoleSheet = ConsoleSheet;
    MainForm->Links.InterfaceSheet = InterfaceSheet;
    MainForm->UpdateFrames();
    Terminal->SetAutoReconnect(TMainForm::AutoReconnectChosen());

    SheetSelect->Links = {MainForm.get(),       RunSheet,       InterfaceSheet,
                          TerminalSheet,        ConsoleSheet,   Terminal.get(),
                          InstrumentList.get(), TickList.get(), QuickViewSheet};

    FileLoad->SetProjectObjects([this] {
        std::vector<TProjectItem> items;
        // The ports' own settings, only while they differ from the default.
        if (PortList->AllOrNone())
            items.push_back({PortList.get(), PortListSection(*FileLoad), false});
        for (int32_t i = 0; i < PortList->Count(); ++i) {
            const TSGPort* port = (*PortList)[i];
            items.push_back({port, port->FileSet, false});
        }
        for (const TSGElementBase* element : *InstrumentList) {
            const auto* instrument = dynamic_cast<const TSGElement*>(element);
            items.push_back({element, instrument ? instrument->FFileSet : nullptr, element->FIsSubElement});
        }
        return items;
    });
    FileLoad->SetMessageHandler(
        [form = MainForm.get()](const std::string& text) { form->ShowMessage(text, {}); });
    FileLoad->SetBeforeLoad([form = PropertyForm] { form->HidePanel(); });
    FileLoad->SetInstrumentCount([list = InstrumentList.get()] {
        return static_cast<std::size_t>(
            std::count_if(list->begin(), list->end(),
                          [](const TSGElementBase* element) { return !element->FIsSubElement; }));
    });

    // 16. The project commands; they keep the window title and ask before changes are lost.
    TProjectHooks hooks;
    hooks.ApplyPendingEdits = [this] {
        PropertyForm->ApplyPendingEdit();
        InterfaceSheet->ApplyPendingEdit();
    };
    hooks.ClearPropertyPanel = [form = PropertyForm] { form->HidePanel(); };
    // While hidden, the edit layer also waits with what it would do for every instrument.
    hooks.HideWorksheet = [this] {
        RunSheet->hide();
        EditPanel->SetSuspended(true);
    };
    hooks.ShowWorksheet = [this] {
        EditPanel->SetSuspended(false);
        RunSheet->show();
        // Showing asks every widget on the worksheet for a repaint of its own, each of which the
        // toolkit weighs against all its siblings; one repaint of every window does the same work
        // in one pass.
        QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->update();
    };
    // Another project's ports are not opened by the connection of this one.
    hooks.RemoveAllPorts = [this] {
        Terminal->Disconnect();
        InterfaceSheet->RemoveAll();
        PortList->SetAllOrNone(false);
        MainForm->ShowAllOrNone(false);
    };
    hooks.DestroyInstruments = [host = Host.get()] { host->DestroyInstruments(); };
    hooks.ClearHistory = [history = History.get()] { history->Clear(); };
    hooks.SelectEditTab = [this] {
        // A project just opened shows how its ports connect.
        MainForm->ShowAllOrNone(PortList->AllOrNone());
        TabBar->SelectTab(kTabEdit);
    };
    hooks.ProjectFolderChanged = [this] { NotifyProjectFolderChanged(*InstrumentList); };
    FileHandling = std::make_unique<TFileHandling>(MainForm.get(), *FileLoad, std::move(hooks));
    FileHandling->ShowTitle = [form = MainForm.get()](const QString& title) { form->setWindowTitle(title); };
    MainForm->Links.FileHandling = FileHandling.get();
    const auto projectChanged = [this] {
        if (FileHandling)
            FileHandling->ProjectChanged();
    };
    Host->ProjectChanged = projectChanged;
    // An undone stacking step changes no setting, only the order of the file.
    QObject::connect(&History->Stack(), &QUndoStack::indexChanged, MainForm.get(), projectChanged);
    InterfaceSheet->Changed = projectChanged;
    MainForm->AllOrNoneChanged = projectChanged;

    // The hint for a user who never connected, until the first connect.
    RunSheet->SetStartHintVisible(!TMainForm::ConnectedBefore());
    MainForm->FirstConnected = [sheet = RunSheet] { sheet->SetStartHintVisible(false); };

    // 17. The demonstration worksheet, made by the kinds' factories, each formula set directly;
    // not when a project replaces it at once.
    if (WithStartContent)
        buildDemoWorksheet();

    // The demonstration worksheet is where a new program run starts: nothing unsaved yet.
    FileHandling->MarkSaved();

    // 18. Start in edit mode on the worksheet.
    TabBar->SelectTab(kTabEdit);

    // 19.
    if (SheetSelect->RefreshAllOverlays)
        SheetSelect->RefreshAllOverlays();
    RunSheet->ScrollBox1->setFocus();

    // 20. Once the event loop is idle for the first time.
    QTimer::singleShot(0, MainForm.get(), [this] { SecondInit(); });
}

void TProgram::buildDemoWorksheet() {
    if (auto* button = AddInstrument(TSGButton::Kind())) {
        button->SetLeft(50);
        button->SetTop(110);
        button->SetWidth(100);
        button->SetHeight(80);
        // Set directly, without renewing the caption: the button keeps showing "Start".
        button->FSource = "#13";
    }
    if (auto* gauge = static_cast<TSGAnalogDisp*>(AddInstrument(TSGAnalogDisp::Kind()))) {
        gauge->setGeometry(50, 50, 100, 40);
        gauge->SetSource("#5");
        gauge->SetSpacing(3);
        gauge->SetSubSpacing(2);
        gauge->SetThickness(3.0);
        gauge->FScale->SetValue(30.0);
    }
    if (auto* display = AddInstrument(TSGNumericDisp::Kind())) {
        display->SetLeft(kDemoDisplayLeft);
        display->SetTop(0);
        display->SetSource("#5");
    }
    if (auto* label = AddInstrument(TSGRemoteLabel::Kind())) {
        label->setGeometry(200, 50, 200, 40);
        label->SetSource("#7");
    }
    if (auto* sender = AddInstrument(TSGStringSend::Kind())) {
        sender->SetLeft(270);
        sender->SetTop(5);
        sender->SetWidth(130);
        sender->SetHeight(40);
        sender->SetSource("#9");
    }
}

void TProgram::registerKind(const TInstrumentKind& kind) {
    PropertyForm->BuildSheet(kind.Record.KindCode, kind.BuildSheet);
    TFLSet& section = FileLoad->AddSet(kind.Record.SectionName,
                                       [this, &kind]() -> TConfigurable* { return AddInstrument(kind); });
    section.SetCountsAsInstrument(true);
    for (const TSettingBase* setting : kind.Section)
        section.Add(setting->MakeEntry());
    FKindSections[&kind] = &section;
    MainForm->RegisterInstrumentKind(QString::fromLatin1(kind.Record.AddButton), [this, &kind] {
        if (TSGElement* element = AddInstrument(kind); element && History)
            History->Added({element});
    });
}

TSGElement* TProgram::AddInstrument(const TInstrumentKind& kind) {
    const TInstrumentKind* made = IsChartKind(kind) ? openCharts(kind) : &kind;
    if (!made)
        return nullptr;
    const TFLSet* section = SectionOf(*made);
    if (!section)
        return nullptr;
    return TSGElement::Create(*made, *Host, section);
}

const TInstrumentKind* TProgram::openCharts(const TInstrumentKind& kind) {
    std::string error;
    const TChartModule* module = ChartModule(&error);
    if (!module) {
        // Said once; the other instruments of a project still load.
        if (!std::exchange(FChartsMissingTold, true))
            MainForm->ShowMessage(TTexts::tr("Die Diagramme können nicht geladen werden (%1).")
                                      .arg(QString::fromStdString(error))
                                      .toStdString(),
                                  {});
        return nullptr;
    }
    if (!std::exchange(FChartsOpen, true)) {
        // The module's chart kinds take over the sections registered for the charts, with the
        // settings they read and write.
        const std::pair<const TInstrumentKind*, const TInstrumentKind*> kinds[] = {
            {&TimeChartKind(), module->TimeChart}, {&MultiTimeChartKind(), module->MultiTimeChart}};
        for (const auto& [known, opened] : kinds) {
            const auto found = FKindSections.find(known);
            if (found == FKindSections.end())
                continue;
            for (const TSettingBase* setting : opened->Section)
                found->second->Add(setting->MakeEntry());
            FKindSections[opened] = found->second;
        }
    }
    return OpenChartKind(kind);
}

void TProgram::PlaceFromQuickView(const std::vector<TQuickPlacement>& placements) {
    if (placements.empty())
        return;
    std::vector<QRect> taken;
    for (TSGElementBase* element : *InstrumentList)
        if (const auto* widget = dynamic_cast<const QWidget*>(element))
            taken.push_back(widget->geometry());
    const int areaWidth = std::max(RunSheet->ScrollBox1->viewport()->width(), 1);
    std::vector<TSGElement*> made;
    for (const TQuickPlacement& placement : placements) {
        const TInstrumentKind& kind = placement.What == TQuickInstrument::TimeChart ? TimeChartKind()
                                      : placement.What == TQuickInstrument::Led     ? TSGled::Kind()
                                      : placement.IsText                            ? TSGRemoteLabel::Kind()
                                                                                    : TSGNumericDisp::Kind();
        TSGElement* element = AddInstrument(kind);
        if (!element)
            continue;
        // Appended rather than "#" + ...: GCC 12 at -O3 warns (-Wrestrict) about the inserting form.
        std::string channel = "#";
        channel += std::to_string(placement.Channel);
        element->SetSource(channel);
        element->SetName(placement.Name.empty() ? channel : placement.Name);
        element->SetShowName(true);
        // A channel's range is not known beforehand: its chart follows the values.
        if (IsChartKind(kind))
            if (const TChartModule* charts = ChartModule())
                charts->FollowValues(*element);
        const QRect place = FreePlaces(taken, element->size(), 1, areaWidth).front();
        element->SetLeft(place.x());
        element->SetTop(place.y());
        taken.push_back(place);
        made.push_back(element);
    }
    if (made.empty())
        return;
    if (History)
        History->Added(made);
    FileHandling->ProjectChanged();
    // On the worksheet the new instruments join the connection at once.
    TabBar->SelectTab(kTabRun);
}

const TFLSet* TProgram::SectionOf(const TInstrumentKind& kind) const {
    const auto found = FKindSections.find(&kind);
    return found == FKindSections.end() ? nullptr : found->second;
}

void TProgram::SecondInit() {
    ++FSecondInitRuns;
    if (SheetSelect->RefreshAllOverlays)
        SheetSelect->RefreshAllOverlays();
    RunSheet->ScrollBox1->setFocus();
}

void TProgram::StartRecovery(const QString& folder) {
    Recovery = std::make_unique<TRecovery>(*FileHandling, folder);
    Recovery->OfferAtStart();
    Recovery->Watch();
}

void TProgram::EndOnSignal() {
    if (FEnding)
        return;
    FEnding = true;
    FileHandling->ApplyPendingEdits();
    if (Recovery)
        Recovery->WriteNow();
    MainForm->FormCloseQuery();
    // Every event loop ends, also that of a dialog still open.
    QCoreApplication::exit(0);
}

void TProgram::CreateAbout() {
    MainForm->Links.About = [this] { return About(); };
}

TFormAbout* TProgram::About() {
    if (FormAbout)
        return FormAbout;
    FormAbout = new TFormAbout(MainForm.get());
    FormAbout->hide();
    // The example is opened as a copy in the user's documents folder: the installed one lies in
    // a folder the user cannot write, where its recorder could not record.
    if (const QString example = ExampleProjectFile(); !example.isEmpty())
        FormAbout->SetOpenExample([this, example] {
            FileHandling->OpenExample(example, QString::fromStdString(DocumentsFolder()));
        });
    return FormAbout;
}
