#include "app/Startup.h"

#include "core/Console.h"
#include "core/ElementBase.h"
#include "core/Lexer.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "ports/PortList.h"
#include "project/FileLoad.h"
#include "project/PortSections.h"
#include "ui/About.h"
#include "ui/ConsoleSheet.h"
#include "ui/FileHandling.h"
#include "ui/InterfaceSheet.h"
#include "ui/MainForm.h"
#include "ui/Pictures.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"
#include "ui/TerminalSheet.h"

#include <QBitmap>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <vector>

namespace {

constexpr int32_t kTabCount = 5;
constexpr int32_t kTabWidth = 100;
const QColor kGlyphTransparent(221, 221, 221);

// A picture of the program as the glyph of a square button: scaled from 100 by 100 to `side`,
// its grey background left transparent.
QPixmap makeGlyph(const QString& name, int side) {
    const QPixmap picture = Picture(name).scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap glyph = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    glyph.setMask(glyph.createMaskFromColor(kGlyphTransparent, Qt::MaskInColor));
    return glyph;
}

void setGlyph(QPushButton* button, const QPixmap& glyph) {
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
}

} // namespace

TProgram::TProgram() : MainForm(std::make_unique<TMainForm>()) {}

TProgram::~TProgram() {
    if (Terminal)
        Terminal->Disconnect();
    if (PortList)
        PortList->RemoveAll();
}

void TProgram::Init() {
    // Numbers are shown with the system's separator; reading takes either.
    const QString point = QLocale::system().decimalPoint();
    SetDecimalSeparator(point == QStringLiteral(",") ? ',' : '.');

    // 1. The worksheet.
    RunSheet = new TRunSheet;
    MainForm->PlaceSheet(RunSheet);
    RunSheet->show();

    // 2. Copy and paste comes with the edit layer.

    // 3. The sheet switch.
    SheetSelect = std::make_unique<TSheetSelect>();

    // 4. The tab bar, stretching with the window.
    TabBar = new TTabBar(MainForm.get(), kTabCount);
    TabBar->setObjectName(QStringLiteral("TabBar"));
    TabBar->setGeometry(120, 0, MainForm->width() - 255, TMainForm::kStripHeight);
    const char* const captions[] = {"Ausführen", "Bearbeiten", "Konsole", "Terminal", "Schnittstelle"};
    for (size_t i = 0; i < static_cast<size_t>(kTabCount); ++i) {
        TabBar->Captions[i] = QString::fromUtf8(captions[i]);
        TabBar->Widths[i] = kTabWidth;
    }
    MainForm->AnchorRight(TabBar, true);
    TabBar->SelectTab(0);
    QPalette colours = TabBar->palette();
    colours.setColor(QPalette::Window, TMainForm::kSilver);
    TabBar->setPalette(colours);
    TabBar->Layout();
    TabBar->OnChange = [this](TTabBar* sender) { SheetSelect->TabClick(sender); };
    TabBar->show();

    // 5. The property panel comes with the instruments; its container stays hidden.

    // 6. The interface sheet needs the port list it shows, made here with the channel table
    // every port is given at creation.
    Terminal = std::make_unique<TTerminal>();
    Term = std::make_unique<TTerm>();
    PortList = std::make_unique<TPortList>(TPortContext{Terminal.get(), Term.get(), MainForm.get()});
    InterfaceSheet = new TInterfaceSheet(*PortList);
    MainForm->PlaceSheet(InterfaceSheet);
    InterfaceSheet->hide();

    // 7. The terminal sheet and its store.
    TerminalSheet = new TTerminalSheet;
    MainForm->PlaceSheet(TerminalSheet);
    TerminalSheet->hide();
    Term->Clear();
    TerminalSheet->Clear();

    // 8. The console sheet and its store.
    ConsoleSheet = new TConsoleSheet;
    MainForm->PlaceSheet(ConsoleSheet);
    ConsoleSheet->hide();
    Cons = std::make_unique<TCons>();
    Cons->Clear();
    ConsoleSheet->Clear();

    // 9. The project-file sections of the ports: serial, UDP receive, UDP send.
    FileLoad = std::make_unique<TFileLoad>();
    RegisterPortSections(*FileLoad, *PortList);

    // 10. One serial port with its defaults, with its box on the interface sheet.
    PortList->SetBoxFactory([sheet = InterfaceSheet](TSGPort& port) { return sheet->MakeBox(port); });
    PortList->AddComPort();
    InterfaceSheet->HideSettings();

    // 11. The instrument lists.
    InstrumentList = std::make_unique<TInstrumentList>();
    TickList = std::make_unique<TInstrumentList>();

    // 12. The formula vocabulary; the interpreter's stack belongs to the channel table.
    InitOperatorTable();
    InitFunctionTable();

    // 13 and 14. The instrument kinds and the edit layer register themselves when they come.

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

    SheetSelect->Links = {MainForm.get(), RunSheet,       InterfaceSheet,       TerminalSheet,
                          ConsoleSheet,   Terminal.get(), InstrumentList.get(), TickList.get()};

    FileLoad->SetProjectObjects([this] {
        std::vector<TProjectItem> items;
        for (int32_t i = 0; i < PortList->Count(); ++i) {
            const TSGPort* port = (*PortList)[i];
            items.push_back({port, port->FileSet, false});
        }
        // Each instrument kind brings its own section when it registers.
        for (const TSGElementBase* element : *InstrumentList)
            items.push_back({element, nullptr, element->FIsSubElement});
        return items;
    });
    FileLoad->SetMessageHandler(
        [form = MainForm.get()](const std::string& text) { form->ShowMessage(text, {}); });

    // 16. The project commands.
    TProjectHooks hooks;
    hooks.ClearPropertyPanel = [this] {
        if (SheetSelect->HidePropertyPanel)
            SheetSelect->HidePropertyPanel();
    };
    hooks.HideWorksheet = [this] { RunSheet->hide(); };
    hooks.ShowWorksheet = [this] { RunSheet->show(); };
    hooks.RemoveAllPorts = [this] { InterfaceSheet->RemoveAll(); };
    hooks.SelectEditTab = [this] { TabBar->SelectTab(kTabEdit); };
    FileHandling = std::make_unique<TFileHandling>(MainForm.get(), *FileLoad, std::move(hooks));
    MainForm->Links.FileHandling = FileHandling.get();

    // 17. The pictures of the two arrow buttons of the run page.
    const int side = MainForm->BitBtnRecvSimu->width() - 4;
    setGlyph(MainForm->BitBtnRecvSimu, makeGlyph(QStringLiteral("eingang"), side));
    setGlyph(MainForm->BitBtnSendSimu, makeGlyph(QStringLiteral("ausgang4"), side));

    // 18. The demonstration worksheet is made by the instrument kinds' factories.

    // 19. Start in edit mode on the worksheet.
    TabBar->SelectTab(kTabEdit);

    // 20.
    if (SheetSelect->RefreshAllOverlays)
        SheetSelect->RefreshAllOverlays();
    RunSheet->ScrollBox1->setFocus();

    // 21. Once the event loop is idle for the first time.
    QTimer::singleShot(0, MainForm.get(), [this] { SecondInit(); });
}

void TProgram::SecondInit() {
    ++FSecondInitRuns;
    if (SheetSelect->RefreshAllOverlays)
        SheetSelect->RefreshAllOverlays();
    RunSheet->ScrollBox1->setFocus();
}

void TProgram::CreateAbout() {
    FormAbout = new TFormAbout(MainForm.get());
    FormAbout->hide();
    MainForm->Links.FormAbout = FormAbout;
}
