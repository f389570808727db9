/*
 * Builds and runs the main window: a title strip with file and about buttons and a connection
 * status shape, a stack of five tool pages, a worksheet panel, and a properties panel laid over
 * the worksheet's right edge. The edit page is built in the constructor. The run, console,
 * terminal and interface pages are built by TToolPage::Build the first time the stack switches to
 * them, so code that reaches their controls goes through Slot() or IfBuilt(). Widgets handed to
 * AnchorRight follow the right edge on every resize. Three timers drive the terminal: ticks,
 * connection passes that slow down after quiet passes, and retries.
 */
#include "ui/MainForm.h"

#include "core/Console.h"
#include "core/ElementBase.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "instruments/Anim.h"
#include "instruments/Pictures.h"
#include "instruments/Shape.h"
#include "instruments/Texts.h"
#include "ports/PortChannels.h"
#include "ports/PortList.h"
#include "project/PortKind.h"
#include "project/PortSections.h"
#include "ui/About.h"
#include "ui/Colors.h"
#include "ui/ConsoleSheet.h"
#include "ui/FileHandling.h"
#include "ui/Fonts.h"
#include "ui/IconButton.h"
#include "ui/InterfaceSheet.h"
#include "ui/TerminalSheet.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Pixel size of the window's font. The group captions, the help texts and the failure line use the
// smaller caption size below it.
constexpr int kButtonPixelSize = 12;
constexpr int kCaptionPixelSize = 11;
// The rows of the interface page's add buttons.
constexpr size_t kAddRows = 2;
// Size of the thin bars above the two manual command fields, which flash through TAnim when a
// command is sent.
constexpr int kSimuBarWidth = 125;
constexpr int kSimuBarHeight = 4;
constexpr int kAnimBarHeight = 6;
// Y position shared by every group caption on every page.
constexpr int kGroupTop = 3;
// The check box "Automatisch wiederverbinden" stands beside the connect buttons; the run page's
// other groups follow it by this much.
constexpr int kRunShift = 190;
// Least space between the auto-reconnect check box's right edge and the separator that follows it.
// With the box at x 118 and 185 wide, right() is 302, so runShift = max(190, 302 + 1 + 8 - 120) =
// 191 and the separator sits at 311.
constexpr int kRunGap = 8;
// Ends at x 924, which is the right edge of the status shape (824 + 100), so the line sits flush
// under it.
constexpr int kFailureLineLeft = 624;
constexpr int kFailureLineWidth = 300;
constexpr int kFailureLineHeight = 14;
const QColor kFailureColor(190, 0, 0);

// Turns a UTF-8 C string into a QString; used for picture names.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The object name lets findChild look the button up later; RegisterInstrumentKind matches
// edit-page buttons this way.
QPushButton* makeButton(QWidget* page, const char* name, const QString& caption, const QRect& bounds) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(bounds);
    return button;
}

// A small grey heading of a group of controls.
void addGroupCaption(QWidget* page, const QString& caption, int left) {
    // adjustSize makes the label fit its caption, so long translations are not cut off.
    auto* label = new QLabel(caption, page);
    label->setFont(UiFont(kCaptionPixelSize));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, TMainForm::kGroupCaptionColor);
    label->setPalette(colours);
    label->move(left, kGroupTop);
    label->adjustSize();
}

// A line or bar of one colour.
TShape* addLine(QWidget* parent, const QColor& color, const QRect& bounds) {
    // A pen width of 0 leaves only the brush, so the shape is one solid colour.
    auto* line = new TShape(parent);
    line->SetBrushColor(color);
    line->SetPenWidth(0);
    line->setGeometry(bounds);
    return line;
}

// The vertical line between two groups of a page.
void addSeparator(QWidget* page, int left) {
    // Six pixels are left free above and below, inside the tool area's height.
    addLine(page, TMainForm::kSeparatorColor, QRect(left, 6, 1, TMainForm::kToolHeight - 12));
}

// Read-only, borderless help text on the page background.
QPlainTextEdit* addHelp(QWidget* page, const char* name, const QStringList& lines, const QRect& bounds,
                        bool flowing) {
    // Each entry of `lines` becomes its own line unless `flowing` joins it to the next one. For
    // example, {"a ", "b"} gives "a b" when flowing and "a \nb" when not.
    auto* help = new QPlainTextEdit(page);
    help->setObjectName(QString::fromLatin1(name));
    help->setReadOnly(true);
    help->setFrameShape(QFrame::NoFrame);
    help->setFocusPolicy(Qt::NoFocus);
    help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide system fonts would cut a line off: wrap it instead.
    help->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    help->setFont(UiFont(kCaptionPixelSize));
    help->viewport()->setAutoFillBackground(false);
    QPalette colours = help->palette();
    // The edit's base colour is set to the page's window colour, so the text seems to sit on the
    // page itself.
    colours.setColor(QPalette::Base, page->palette().color(QPalette::Window));
    help->setPalette(colours);
    // Flowing: a line that ends in a blank goes on in the next one, and the box wraps the text
    // at its own width.
    QString text;
    for (const QString& line : lines) {
        text += line;
        // A newline is added after every line when not flowing. When flowing, it is added only
        // after a line that does not end in a blank.
        if (!flowing || !line.endsWith(QLatin1Char(' ')))
            text += QLatin1Char('\n');
    }
    // trimmed() drops the newline after the last line, so no empty line is left at the end.
    help->setPlainText(text.trimmed());
    help->setGeometry(bounds);
    return help;
}

// The icon is shown at the pixmap's own size, not Qt's default icon size.
QPushButton* makePictureButton(QWidget* page, const char* name, const QString& caption, const char* picture,
                               const QRect& bounds) {
    QPushButton* button = makeButton(page, name, caption, bounds);
    const QPixmap& pixmap = Picture(text(picture));
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
    return button;
}

// A picture on a button, drawn at its own size.
void setGlyph(QPushButton* button, const QPixmap& glyph) {
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
}

} // namespace

// Builds the page once. FBuilt is set before the builder runs, so a second Build, even one that
// arrives while the builder is still running, returns at once.
void TToolPage::Build() {
    if (FBuilt)
        return;
    // Calls the form's member function that builds this page, through the stored member pointer.
    FBuilt = true;
    (FForm.*FBuild)();
    // Made while the page is on screen: shown as they would have been with it.
    if (Page && Page->isVisible())
        for (QWidget* child : Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
}

// Lays the window out in its order of stacking: title strip, tool pages, failure line, worksheet
// panel, properties panel. Then it sets up the timers.
TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Signalo"));
    setFont(UiFont(kButtonPixelSize));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kSilver);
    setPalette(colours);
    setAutoFillBackground(true);
    // The start size is the client size that every laid-out position assumes; AnchorRight gaps are
    // measured against it or against the current width.
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kMinClientWidth, kMinClientHeight);

    buildTitleStrip();

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(0, kStripHeight, kClientWidth, kToolHeight);
    Notebook1->setAutoFillBackground(true);
    QPalette pageColours = Notebook1->palette();
    pageColours.setColor(QPalette::Window, Qt::white);
    Notebook1->setPalette(pageColours);
    // The names and the page pointers are parallel arrays. Each page is made without a parent and
    // is parented when the stack adds it.
    const char* const pageNames[] = {"PageRun", "PageEdit", "PageConsole", "PageTerm", "PageInterface"};
    QWidget** const pages[] = {&PageRun, &PageEdit, &PageConsole, &PageTerm, &PageInterface};
    for (size_t i = 0; i < std::size(pages); ++i) {
        *pages[i] = new QWidget;
        (*pages[i])->setObjectName(QString::fromLatin1(pageNames[i]));
        Notebook1->addWidget(*pages[i]);
    }
    // The edit page has no TToolPage, so buildToolPage never builds it; it is built right here
    // instead.
    FRunPage.Page = PageRun;
    FConsolePage.Page = PageConsole;
    FTermPage.Page = PageTerm;
    FInterfacePage.Page = PageInterface;
    buildEditPage();
    // The other pages when they are first shown.
    connect(Notebook1, &QStackedWidget::currentChanged, this, &TMainForm::buildToolPage);

    // Under the status shape, above the tool page: why the last "Verbinden" failed.
    ConnectFailureLine = new QLabel(this);
    // Its x range lies under the status shape's range, inside the window.
    ConnectFailureLine->setObjectName(QStringLiteral("ConnectFailureLine"));
    ConnectFailureLine->setGeometry(kFailureLineLeft, kStripHeight + 1, kFailureLineWidth,
                                    kFailureLineHeight);
    ConnectFailureLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ConnectFailureLine->setFont(UiFont(kCaptionPixelSize));
    QPalette failureColours = ConnectFailureLine->palette();
    failureColours.setColor(QPalette::WindowText, kFailureColor);
    ConnectFailureLine->setPalette(failureColours);
    // Hidden until ShowConnectError gets a non-empty reason.
    ConnectFailureLine->hide();
    // Keeps its distance to the right edge as the window widens, without growing.
    AnchorRight(ConnectFailureLine, false);

    // PlaceSheet puts the worksheet into cell 0,0 of this margin-free grid, so the sheet fills the
    // whole panel.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* sheetLayout = new QGridLayout(Panel1);
    sheetLayout->setContentsMargins(0, 0, 0, 0);

    // Lies over the right part of the worksheet; shown only while it shows an instrument.
    PanelProperties = new QWidget(this);
    PanelProperties->setObjectName(QStringLiteral("PanelProperties"));
    auto* propertiesLayout = new QVBoxLayout(PanelProperties);
    propertiesLayout->setContentsMargins(0, 0, 0, 0);
    // Hidden at first; it stays hidden until shown for an instrument.
    PanelProperties->hide();

    // On each tick the terminal ticks first, then the optional Ticked hook runs.
    FTickTimer.setInterval(kTickIntervalMs);
    connect(&FTickTimer, &QTimer::timeout, this, [this] {
        if (Links.Terminal)
            Links.Terminal->Tick();
        if (Ticked)
            Ticked();
    });
    // Starts at the quick interval; paceConnectionPass switches it between the quick and the idle
    // interval.
    FPassTimer.setInterval(kPassIntervalMs);
    connect(&FPassTimer, &QTimer::timeout, this, &TMainForm::connectionPass);
    // Each timeout asks the linked terminal to try connecting again.
    FRetryTimer.setInterval(TTerminal::kRetryIntervalMs);
    connect(&FRetryTimer, &QTimer::timeout, this, [this] {
        if (Links.Terminal)
            Links.Terminal->RetryConnect();
    });

    // The frames belong to pages that are built lazily, so these calls colour only frames that
    // exist by now.
    updateTerminalFrame();
    updateConsoleFrame();
    // The argument is unused; this lays out the stack, the panels and the anchored widgets for the
    // start size.
    resizeEvent(nullptr);
}

TMainForm::~TMainForm() {
    // The three timers are stopped before the members they call into are torn down.
    FRetryTimer.stop();
    FPassTimer.stop();
    FTickTimer.stop();
}

void TMainForm::buildTitleStrip() {
    // Three parallel arrays describe the four file buttons. Buttons stand at 30-pixel steps and
    // are 29 wide, with a 1-pixel separator in each gap; button 2 covers x 30 to 58 and its
    // separator is at 59.
    TIconButton** const buttons[] = {&IconButton1, &IconButton2, &IconButton3, &IconButton4};
    const char* const pictures[] = {"file_new", "file_open", "file_saveas", "file_save"};
    // QT_TRANSLATE_NOOP only marks the tips for translation; EngineText translates them when the
    // button is made.
    const char* const tips[] = {QT_TRANSLATE_NOOP("Signalo", "Neues Projekt"),
                                QT_TRANSLATE_NOOP("Signalo", "Projekt öffnen"),
                                QT_TRANSLATE_NOOP("Signalo", "Projekt speichern unter"),
                                QT_TRANSLATE_NOOP("Signalo", "Projekt speichern")};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = new TIconButton(this);
        button->setObjectName(QStringLiteral("IconButton%1").arg(i + 1));
        button->setGeometry(static_cast<int>(i) * 30, 0, 29, 29);
        button->SetAlpha(kSilver);
        button->SetColor(kSilver);
        button->SetPicture(text(pictures[i]));
        button->setToolTip(EngineText(tips[i]));
        *buttons[i] = button;
        addLine(this, kSeparatorColor, QRect(static_cast<int>(i) * 30 + 29, 0, 1, kStripHeight - 1));
    }
    connect(IconButton1, &TIconButton::clicked, this, &TMainForm::NewClick);
    connect(IconButton2, &TIconButton::clicked, this, &TMainForm::OpenClick);
    connect(IconButton3, &TIconButton::clicked, this, &TMainForm::SaveAsClick);
    connect(IconButton4, &TIconButton::clicked, this, &TMainForm::SaveClick);

    // The status shape covers x 824 to 923, and StatusLabel fills it with the connection state,
    // which starts as disconnected.
    ConnectStatus3 = new TShape(this);
    ConnectStatus3->setObjectName(QStringLiteral("ConnectStatus3"));
    ConnectStatus3->setGeometry(824, 4, 100, 22);
    ConnectStatus3->SetBrushColor(kSilver);
    ConnectStatus3->SetPenColor(kStatusOutline);
    StatusLabel = new QLabel(TTexts::tr("Getrennt"), ConnectStatus3);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setGeometry(0, 0, 100, 22);
    AnchorRight(ConnectStatus3, false);

    // A 5-pixel dot in the status shape's corner. ShowAlive shows or hides it, and SetAliveColor
    // colours it.
    Alive = new TShape(this);
    Alive->setObjectName(QStringLiteral("Alive"));
    Alive->setGeometry(918, 6, 5, 5);
    Alive->SetPenWidth(0);
    Alive->SetBrushColor(Qt::white);
    Alive->hide();
    AnchorRight(Alive, false);

    IconButton5 = new TIconButton(this);
    IconButton5->setObjectName(QStringLiteral("IconButton5"));
    IconButton5->setGeometry(925, 0, 29, 29);
    IconButton5->SetAlpha(kSilver);
    IconButton5->SetColor(kSilver);
    IconButton5->SetPicture(QStringLiteral("about"));
    IconButton5->setToolTip(TTexts::tr("Über Signalo"));
    connect(IconButton5, &TIconButton::clicked, this, &TMainForm::IconButton5Click);
    AnchorRight(IconButton5, false);
    // The separator left of the about button follows the right edge, together with the button.
    AnchorRight(addLine(this, kSeparatorColor, QRect(924, 0, 1, kStripHeight - 1)), false);

    // The strip's bottom line stretches with the window and keeps its right gap.
    StripLine = addLine(this, kStripLineColor, QRect(0, kStripHeight - 1, kClientWidth, 1));
    StripLine->setObjectName(QStringLiteral("StripLine"));
    AnchorRight(StripLine, true);
}

// Builds the run page's three groups: connect and disconnect, value reset, and manual commands.
// The last two are shifted right as far as the auto-reconnect caption needs.
void TMainForm::buildRunPage() {
    addGroupCaption(PageRun, TTexts::tr("Schnittstelle"), 10);
    ButtonConnect.Slot() =
        makeButton(PageRun, "ButtonConnect", TTexts::tr("Verbinden"), QRect(10, 22, 100, 28));
    ButtonDisconnect.Slot() =
        makeButton(PageRun, "ButtonDisconnect", TTexts::tr("Trennen"), QRect(10, 54, 100, 28));
    connect(ButtonConnect, &QPushButton::clicked, this, &TMainForm::ButtonConnectClick);
    connect(ButtonDisconnect, &QPushButton::clicked, this, &TMainForm::ButtonDisconnectClick);
    CheckAutoReconnect.Slot() = new QCheckBox(TTexts::tr("Automatisch wiederverbinden"), PageRun);
    CheckAutoReconnect->setObjectName(QStringLiteral("CheckAutoReconnect"));
    // As wide as its caption needs in the font in use; the groups after it make room.
    CheckAutoReconnect->setGeometry(118, 25, std::max(185, CheckAutoReconnect->sizeHint().width()), 22);
    const int runShift = std::max(kRunShift, CheckAutoReconnect->geometry().right() + 1 + kRunGap - 120);
    // Shows the choice stored in the application settings.
    CheckAutoReconnect->setChecked(AutoReconnectChosen());
    connect(CheckAutoReconnect, &QCheckBox::toggled, this, &TMainForm::CheckAutoReconnectChange);
    addSeparator(PageRun, runShift + 120);

    addGroupCaption(PageRun, TTexts::tr("Instrumente"), runShift + 130);
    ButtonValReset.Slot() = makeButton(PageRun, "ButtonValReset", TTexts::tr("Werte löschen"),
                                       QRect(runShift + 130, 22, 110, 28));
    connect(ButtonValReset, &QPushButton::clicked, this, &TMainForm::ButtonValResetClick);
    addSeparator(PageRun, runShift + 250);

    addGroupCaption(PageRun, TTexts::tr("Manuelle Befehle"), runShift + 260);
    auto* recvLabel = new QLabel(TTexts::tr("Eingang"), PageRun);
    recvLabel->setGeometry(runShift + 260, 28, 55, 22);
    PanelRecvSimu.Slot() = new TShape(PageRun);
    PanelRecvSimu->setObjectName(QStringLiteral("PanelRecvSimu"));
    PanelRecvSimu->setGeometry(runShift + 315, 23, kSimuBarWidth, kSimuBarHeight);
    PanelRecvSimu->SetBrushColor(Qt::white);
    PanelRecvSimu->SetPenWidth(0);
    // Pre-filled example commands. Return in either field is caught by eventFilter and sends the
    // command.
    EditSimulateRecv.Slot() = new QLineEdit(QStringLiteral("#1F10;"), PageRun);
    EditSimulateRecv->setObjectName(QStringLiteral("EditSimulateRecv"));
    EditSimulateRecv->setGeometry(runShift + 315, 28, kSimuBarWidth, 22);
    EditSimulateRecv->installEventFilter(this);
    BitBtnRecvSimu.Slot() =
        makeButton(PageRun, "BitBtnRecvSimu", QString(), QRect(runShift + 444, 23, 30, 30));
    connect(BitBtnRecvSimu, &QPushButton::clicked, this, &TMainForm::BitBtnRecvSimuClick);

    auto* sendLabel = new QLabel(TTexts::tr("Ausgang"), PageRun);
    sendLabel->setGeometry(runShift + 260, 62, 55, 22);
    PanelSendSimu.Slot() = new TShape(PageRun);
    PanelSendSimu->setObjectName(QStringLiteral("PanelSendSimu"));
    PanelSendSimu->setGeometry(runShift + 315, 57, kSimuBarWidth, kSimuBarHeight);
    PanelSendSimu->SetBrushColor(Qt::white);
    PanelSendSimu->SetPenWidth(0);
    EditSimulateSend.Slot() = new QLineEdit(QStringLiteral("#25STest;"), PageRun);
    EditSimulateSend->setObjectName(QStringLiteral("EditSimulateSend"));
    EditSimulateSend->setGeometry(runShift + 315, 62, kSimuBarWidth, 22);
    EditSimulateSend->installEventFilter(this);
    BitBtnSendSimu.Slot() =
        makeButton(PageRun, "BitBtnSendSimu", QString(), QRect(runShift + 444, 57, 30, 30));
    connect(BitBtnSendSimu, &QPushButton::clicked, this, &TMainForm::BitBtnSendSimuClick);
    // The glyphs are drawn 4 pixels smaller than the 30-pixel buttons, that is 26 pixels square.
    const int side = BitBtnRecvSimu->width() - 4;
    setGlyph(BitBtnRecvSimu, Glyph(QStringLiteral("eingang"), side));
    setGlyph(BitBtnSendSimu, Glyph(QStringLiteral("ausgang4"), side));
}

// Builds the delete button, the nine instrument add buttons and the undo and redo group, along
// with keyboard shortcuts for undo and redo.
void TMainForm::buildEditPage() {
    addGroupCaption(PageEdit, TTexts::tr("Bearbeiten"), 10);
    ButtonDelete = makePictureButton(PageEdit, "ButtonDelete", TTexts::tr("Entfernen"), "entfernen",
                                     QRect(10, 22, 110, 60));
    connect(ButtonDelete, &QPushButton::clicked, this, &TMainForm::ButtonDeleteClick);
    addSeparator(PageEdit, 130);

    addGroupCaption(PageEdit, TTexts::tr("Instrumente Hinzufügen"), 140);
    // One add button: where it goes, its name, caption and handler.
    struct TAddButton {
        QPushButton** Button;
        const char* Name;
        const char* Caption;
        void (TMainForm::*Click)();
    };
    const TAddButton addButtons[] = {
        {&ButtonAddGraph, "ButtonAddGraph", QT_TRANSLATE_NOOP("Signalo", "+ Analoganzeige"),
         &TMainForm::ButtonAddGraphClick},
        {&ButtonAddDigital, "ButtonAddDigital", QT_TRANSLATE_NOOP("Signalo", "+ Digitalanzeige"),
         &TMainForm::ButtonAddDigitalClick},
        {&ButtonAddTimeChart, "ButtonAddTimeChart", QT_TRANSLATE_NOOP("Signalo", "+ Zeitdiagramm"),
         &TMainForm::ButtonAddTimeChartClick},
        {&ButtonAddMultiTimeChart, "ButtonAddMultiTimeChart",
         QT_TRANSLATE_NOOP("Signalo", "+ Mehrfachzeitdia"), &TMainForm::ButtonAddMultiTimeChartClick},
        {&ButtonAddRemoteLabel, "ButtonAddRemoteLabel", QT_TRANSLATE_NOOP("Signalo", "+ Fernanzeige"),
         &TMainForm::ButtonAddRemoteLabelClick},
        {&ButtonAddStringSend, "ButtonAddStringSend", QT_TRANSLATE_NOOP("Signalo", "+ Zeichenausgabe"),
         &TMainForm::ButtonAddStringSendClick},
        {&ButtonAddButton, "ButtonAddButton", QT_TRANSLATE_NOOP("Signalo", "+ Taster"),
         &TMainForm::ButtonAddButtonClick},
        {&ButtonAddLed, "ButtonAddLed", QT_TRANSLATE_NOOP("Signalo", "+ Leuchtdiode"),
         &TMainForm::ButtonAddLedClick},
        {&ButtonAddFileRec, "ButtonAddFileRec", QT_TRANSLATE_NOOP("Signalo", "+ Dateischreiber"),
         &TMainForm::ButtonAddFileRecClick},
    };
    // Three columns of three, filled column by column.
    for (size_t i = 0; i < std::size(addButtons); ++i) {
        // Index i goes to column i / 3 and row i % 3. For example, i = 4 lands at column 1, row 1,
        // which is x 275 and y 43. The last column ends at x 540, just before the separator at
        // 550.
        const int column = static_cast<int>(i) / 3;
        const int row = static_cast<int>(i) % 3;
        const TAddButton& add = addButtons[i];
        *add.Button = makeButton(PageEdit, add.Name, EngineText(add.Caption),
                                 QRect(140 + column * 135, 20 + row * 23, 130, 22));
        // The handler is a member function pointer taken from the table.
        connect(*add.Button, &QPushButton::clicked, this, add.Click);
    }
    addSeparator(PageEdit, 550);

    addGroupCaption(PageEdit, TTexts::tr("Verlauf"), 560);
    ButtonUndo = makeButton(PageEdit, "ButtonUndo", TTexts::tr("Rückgängig"), QRect(560, 22, 110, 28));
    ButtonRedo = makeButton(PageEdit, "ButtonRedo", TTexts::tr("Wiederholen"), QRect(560, 54, 110, 28));
    ButtonUndo->setToolTip(TTexts::tr("Strg+Z"));
    ButtonRedo->setToolTip(TTexts::tr("Strg+Umschalt+Z, Strg+Y"));
    // Nothing to undo or redo yet; the history enables them.
    ButtonUndo->setEnabled(false);
    ButtonRedo->setEnabled(false);
    connect(ButtonUndo, &QPushButton::clicked, this, &TMainForm::ButtonUndoClick);
    connect(ButtonRedo, &QPushButton::clicked, this, &TMainForm::ButtonRedoClick);
    // Anywhere in the window; a text field that has the focus takes its own undo keys first.
    const auto addShortcut = [this](const QKeySequence& keys, void (TMainForm::*click)()) {
        // The shortcut is parented to the window, so it is deleted with the window and works
        // wherever the focus is inside it.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, click);
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &TMainForm::ButtonUndoClick);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &TMainForm::ButtonRedoClick);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), &TMainForm::ButtonRedoClick);
}

// Builds the layout shared by the console and terminal pages. Every control is handed back through
// a reference parameter into that page's slot. The frame is an unfilled shape with a 2-pixel pen
// that updateConsoleFrame or updateTerminalFrame colours, and the check box sits inside it.
void TMainForm::buildMonitorPage(QWidget* page, const TMonitorNames& names, TShape*& frame, QCheckBox*& check,
                                 const QString& checkCaption, QPushButton*& clear,
                                 QPushButton*& connectButton, QPushButton*& disconnectButton,
                                 QPlainTextEdit*& help, const QStringList& helpLines) {
    addGroupCaption(page, TTexts::tr("Aktion"), 10);
    frame = new TShape(page);
    frame->setObjectName(QString::fromLatin1(names.Frame));
    frame->setGeometry(10, 22, 120, 28);
    frame->SetFilled(false);
    frame->SetPenWidth(2);
    check = new QCheckBox(checkCaption, frame);
    check->setObjectName(QString::fromLatin1(names.Check));
    check->setGeometry(6, 3, 110, 22);
    clear = makeButton(page, names.Clear, TTexts::tr("Anzeige Löschen"), QRect(10, 54, 120, 28));
    addSeparator(page, 140);

    addGroupCaption(page, TTexts::tr("Schnittstelle"), 150);
    connectButton = makeButton(page, names.Connect, TTexts::tr("Verbinden"), QRect(150, 22, 100, 28));
    disconnectButton = makeButton(page, names.Disconnect, TTexts::tr("Trennen"), QRect(150, 54, 100, 28));
    // The page's connect and disconnect buttons use the same handlers as those on the run page.
    connect(connectButton, &QPushButton::clicked, this, &TMainForm::ButtonConnectClick);
    connect(disconnectButton, &QPushButton::clicked, this, &TMainForm::ButtonDisconnectClick);
    addSeparator(page, 260);

    addGroupCaption(page, TTexts::tr("Hilfe"), 270);
    // Not flowing: each help entry stays its own line.
    help = addHelp(page, names.Help, helpLines, QRect(270, 18, 670, 70), false);
    // Pages are laid out for the window's first size, whatever its size when they are made.
    AnchorRight(help, true, kClientWidth);
}

void TMainForm::buildConsolePage() {
    buildMonitorPage(
        PageConsole,
        {"StatusFrame1", "CheckBox2", "ButtonClear1", "ButtonConnect2", "ButtonDisconnect2", "HelpConsole"},
        StatusFrame1.Slot(), CheckBox2.Slot(), TTexts::tr("Konsole aktiv"), ButtonClear1.Slot(),
        ButtonConnect2.Slot(), ButtonDisconnect2.Slot(), HelpConsole.Slot(),
        {TTexts::tr("Wenn aktiviert, zeigt die Konsole alle Werte und Zeichenketten an, die "),
         TTexts::tr("über Kanal 0 eingehen. Kanal 0 ist reserviert für die Konsole."),
         TTexts::tr(R"(Zeilenumbrüche werden mit "\n" erzeugt.)"),
         TTexts::tr(R"(Bsp: "#0F12,3;" (="12,3") oder "#0SEins\n;" (="Eins" mit Umbruch))")});
    // The console may have been switched on before its page was first shown.
    CheckBox2->setChecked(Links.Cons && Links.Cons->Enabled());
    // The handlers are connected after setChecked, so the initial state does not trigger them.
    connect(CheckBox2, &QCheckBox::toggled, this, &TMainForm::CheckBox2Change);
    connect(ButtonClear1, &QPushButton::clicked, this, &TMainForm::ButtonClear1Click);
    // Now that the frame exists, it gets its colour.
    updateConsoleFrame();
}

void TMainForm::buildTermPage() {
    buildMonitorPage(
        PageTerm,
        {"StatusFrame", "CheckBox1", "ButtonClear", "ButtonConnect1", "ButtonDisconnect1", "HelpTerm"},
        StatusFrame.Slot(), CheckBox1.Slot(), TTexts::tr("Terminal aktiv"), ButtonClear.Slot(),
        ButtonConnect1.Slot(), ButtonDisconnect1.Slot(), HelpTerm.Slot(),
        {TTexts::tr("Wenn aktiviert, zeigt das Terminal alle eingehenden Zeichen jener "),
         TTexts::tr("Schnittstelle an, welche in der Schnittstellenliste an erster Stelle steht."),
         TTexts::tr("Gültige Befehle werden im rechten Fenster aufgelistet."),
         TTexts::tr("Das 'x' zeigt an, dass der Befehl an ein Instrument weitergeleitet wurde.")});
    // Shows the terminal's current enabled state before the toggle handler is connected.
    CheckBox1->setChecked(Links.Term && Links.Term->Enabled());
    connect(CheckBox1, &QCheckBox::toggled, this, &TMainForm::CheckBox1Change);
    connect(ButtonClear, &QPushButton::clicked, this, &TMainForm::ButtonClearClick);
    updateTerminalFrame();
}

// Called with the stack's new index. It builds whichever tool page sits there; Build ignores pages
// that are already built.
void TMainForm::buildToolPage(int index) {
    for (TToolPage* page : {&FRunPage, &FConsolePage, &FTermPage, &FInterfacePage})
        if (page->Page == Notebook1->widget(index))
            page->Build();
}

// Builds the interface page: the remove button, one add button per port kind, and the all-or-none
// check box above a help text.
void TMainForm::buildInterfacePage() {
    addGroupCaption(PageInterface, TTexts::tr("Bearbeiten"), 10);
    BitBtnEntf.Slot() = makePictureButton(PageInterface, "BitBtnEntf", TTexts::tr("Entfernen"), "entfernen",
                                          QRect(10, 22, 110, 60));
    connect(BitBtnEntf, &QPushButton::clicked, this, &TMainForm::BitBtnEntfClick);
    addSeparator(PageInterface, 130);

    addGroupCaption(PageInterface, TTexts::tr("Schnittstelle Hinzufügen"), 140);
    // One button per port kind, in two rows like the connect buttons, so that six kinds leave
    // the help its room at the window's smallest; a column is as wide as its widest caption.
    int left = 140;
    const std::vector<const TPortKind*>& kinds = PortKinds();
    // The kinds are placed kAddRows to a column, in rows at y 22 and 54. With three kinds, the
    // first column holds kinds 0 and 1 and the second holds kind 2.
    for (size_t first = 0; first < kinds.size(); first += kAddRows) {
        std::vector<QPushButton*> column;
        int width = 0;
        for (size_t i = first; i < std::min(kinds.size(), first + kAddRows); ++i) {
            const TPortKindRecord& kind = kinds[i]->Record;
            const int top = 22 + static_cast<int>(i - first) * 32;
            QPushButton* button = makeButton(PageInterface, kind.AddButton, EngineText(kind.AddCaption),
                                             QRect(left, top, kind.AddWidth, 28));
            const int32_t code = kind.KindCode;
            // The kind code is captured by value, so each button adds its own kind.
            connect(button, &QPushButton::clicked, this, [this, code] { AddPortClick(code); });
            // A column takes the widest of its buttons' AddWidth and size hints. All of that
            // column's buttons are resized to it, and the next column starts 5 pixels further on.
            width = std::max({width, kind.AddWidth, button->sizeHint().width()});
            column.push_back(button);
        }
        for (QPushButton* button : column)
            button->resize(width, button->height());
        left += width + 5;
    }
    // The separator comes 5 pixels after the last column's gap, and the help group starts 10
    // pixels after that.
    addSeparator(PageInterface, left + 5);

    const int helpLeft = left + 15;
    addGroupCaption(PageInterface, TTexts::tr("Hilfe"), helpLeft);
    // The project's choice how its ports connect, above the help that explains it.
    CheckAllOrNone.Slot() =
        new QCheckBox(TTexts::tr("Alle Schnittstellen gemeinsam (alle oder keine)"), PageInterface);
    CheckAllOrNone->setObjectName(QStringLiteral("CheckAllOrNone"));
    // At least 200 wide, wider if the caption needs it.
    CheckAllOrNone->setGeometry(helpLeft, 18, std::max(200, CheckAllOrNone->sizeHint().width()), 22);
    // Unchecked when no port list is linked.
    CheckAllOrNone->setChecked(Links.PortList && Links.PortList->AllOrNone());
    connect(CheckAllOrNone, &QCheckBox::toggled, this, &TMainForm::CheckAllOrNoneChange);
    HelpInterface.Slot() = addHelp(
        PageInterface, "HelpInterface",
        {TTexts::tr(
            "Jede Schnittstelle verbindet sich für sich; fällt eine aus, laufen die anderen weiter.")},
        QRect(helpLeft, 42, kClientWidth - 10 - helpLeft, 46), true);
    AnchorRight(HelpInterface, true, kClientWidth);
}

// The sheet is reparented only when needed, then put into the panel grid's single cell.
void TMainForm::PlaceSheet(QWidget* sheet) {
    if (sheet->parentWidget() != Panel1)
        sheet->setParent(Panel1);
    static_cast<QGridLayout*>(Panel1->layout())->addWidget(sheet, 0, 0);
}

void TMainForm::AnchorRight(QWidget* widget, bool stretch, int laidOutWidth) {
    // Stores the gap between the widget's right edge and the window's laid-out width (the current
    // width when 0 is given). For example, help at x 270 that is 670 wide, against 1000, gets gap
    // 60; at width 1200 it is stretched to 1200 - 60 - 270 = 870.
    const int right = widget->x() + widget->width();
    FAnchors.push_back({widget, (laidOutWidth > 0 ? laidOutWidth : width()) - right, stretch});
    // Applies the anchor at once, so a widget anchored after a resize matches the current width.
    resizeEvent(nullptr);
}

void TMainForm::resizeEvent(QResizeEvent*) {
    const int w = width();
    for (const TAnchor& anchor : FAnchors) {
        // An anchor whose widget pointer is null is skipped.
        if (!anchor.Widget)
            continue;
        QWidget* widget = anchor.Widget;
        if (anchor.Stretch) {
            // A stretching widget keeps its left edge and its width never goes below 0.
            widget->resize(std::max(0, w - anchor.RightGap - widget->x()), widget->height());
            continue;
        }
        // A non-stretching widget keeps its width and moves so that its right gap stays the same.
        widget->move(w - anchor.RightGap - widget->width(), widget->y());
    }
    if (Notebook1)
        Notebook1->setGeometry(0, kStripHeight, w, kToolHeight);
    // The worksheet fills everything below kSheetTop; the height is clamped at 0 for very short
    // windows.
    const int sheetHeight = std::max(0, height() - kSheetTop);
    if (Panel1)
        Panel1->setGeometry(0, kSheetTop, w, sheetHeight);
    if (PanelProperties) {
        PanelProperties->setGeometry(w - kPropertiesWidth, kSheetTop, kPropertiesWidth, sheetHeight);
        // Raised on every resize, so the properties panel stays above the worksheet panel it
        // overlaps.
        PanelProperties->raise();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Unsaved changes are asked about first; "Abbrechen" keeps the window open.
    if (Links.FileHandling && !Links.FileHandling->QueryClose()) {
        event->ignore();
        return;
    }
    // The placement is saved before the ports are disconnected and the window closes.
    SaveWindowPlacement(*this);
    FormCloseQuery();
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here; every other event goes to the default filter.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // IfBuilt yields nothing for an unbuilt field, so before the run page exists no watched object
    // can match.
    if (watched == EditSimulateRecv.IfBuilt())
        return EditSimulateRecvKeyPress(key);
    if (watched == EditSimulateSend.IfBuilt())
        return EditSimulateSendKeyPress(key);
    return QWidget::eventFilter(watched, event);
}

// Finds the edit-page button by object name and returns false if there is none. Registering the
// same button again replaces its earlier function.
bool TMainForm::RegisterInstrumentKind(const QString& buttonName, std::function<void()> addNew) {
    const auto* button = PageEdit->findChild<QPushButton*>(buttonName);
    if (!button)
        return false;
    FInstrumentKinds[button] = std::move(addNew);
    return true;
}

void TMainForm::addInstrument(const QPushButton* button) {
    // An unknown button, or one registered with an empty function, does nothing.
    const auto found = FInstrumentKinds.find(button);
    if (found == FInstrumentKinds.end() || !found->second)
        return;
    found->second();
}

bool TMainForm::connected() const {
    // False when no terminal is linked.
    return Links.Terminal && Links.Terminal->IsConnected();
}

// ---- TConnectionView

void TMainForm::ShowStatus(TColor color, const std::string& status) {
    ConnectStatus3->SetBrushColor(ToQColor(color));
    StatusLabel->setText(QString::fromStdString(status));
}

// Why the last connect failed or which line was lost, with the port's name: as the status's
// tooltip and as a line under the status shape, cut to its width. Empty takes both away.
void TMainForm::ShowConnectError(const std::string& error) {
    const QString reason = QString::fromStdString(error);
    // Kept so that updateStatusToolTip can put the error together with the drop reports.
    FConnectError = reason;
    updateStatusToolTip();
    ConnectFailureLine->setToolTip(reason);
    ConnectFailureLine->setText(
        ConnectFailureLine->fontMetrics().elidedText(reason, Qt::ElideRight, ConnectFailureLine->width()));
    ConnectFailureLine->setVisible(!reason.isEmpty());
    // Raised so that overlapping siblings do not cover it.
    ConnectFailureLine->raise();
}

void TMainForm::ShowDropReports(const std::vector<std::string>& reports) {
    // Replaces the earlier reports; an empty list removes them all from the tooltip.
    FDropReports.clear();
    for (const std::string& report : reports)
        FDropReports << QString::fromStdString(report);
    updateStatusToolTip();
}

void TMainForm::updateStatusToolTip() {
    // The connect error comes first, then one line per drop report. Both the shape and the label
    // that covers it get the same tip.
    QStringList lines;
    if (!FConnectError.isEmpty())
        lines << FConnectError;
    lines << FDropReports;
    const QString tip = lines.join(QLatin1Char('\n'));
    ConnectStatus3->setToolTip(tip);
    StatusLabel->setToolTip(tip);
}

void TMainForm::ShowAlive(bool visible) {
    Alive->setVisible(visible);
}

void TMainForm::SetAliveColor(TColor color) {
    Alive->SetBrushColor(ToQColor(color));
}

void TMainForm::ProcessEvents() {
    // Runs pending events of the application's event loop before returning.
    QCoreApplication::processEvents();
}

bool TMainForm::AutoReconnectChosen() {
    // Reads the stored choice; it is false when nothing has been stored yet.
    const QSettings settings(SettingsOrganization(), SettingsApplication());
    return settings.value(AutoReconnectKey(), false).toBool();
}

bool TMainForm::ConnectedBefore() {
    const QSettings settings(SettingsOrganization(), SettingsApplication());
    return settings.value(ConnectedOnceKey(), false).toBool();
}

void TMainForm::SetTickTimer(bool running) {
    if (running)
        FTickTimer.start();
    else
        FTickTimer.stop();
    // The values stream: the user has connected, which the start hint was there for.
    if (running && !ConnectedBefore()) {
        QSettings settings(SettingsOrganization(), SettingsApplication());
        settings.setValue(ConnectedOnceKey(), true);
        if (FirstConnected)
            FirstConnected();
    }
    // The hook hears every start and every stop.
    if (TickTimerChanged)
        TickTimerChanged(running);
}

void TMainForm::SetConnectionPass(bool running) {
    if (running) {
        // Starting again resets the quiet count and the quick pace.
        FQuietPasses = 0;
        FPassTimer.start(kPassIntervalMs);
        return;
    }
    FPassTimer.stop();
    // Once the ports are closed, show what arrived after the last pass.
    QTimer::singleShot(0, this, [this] {
        if (Links.Term && Links.Term->Enabled())
            RefreshTerminal();
        UpdateMonitorViews();
    });
}

void TMainForm::SetRetryTimer(bool running) {
    if (running) {
        FRetryTimer.start();
        return;
    }
    FRetryTimer.stop();
}

void TMainForm::UpdateFrames() {
    updateTerminalFrame();
    updateConsoleFrame();
}

// Without a terminal monitor the frame takes MonitorFrameColor(false, false). The colour is
// applied only if the terminal page has been built.
void TMainForm::updateTerminalFrame() {
    const TColor color = Links.Term ? Links.Term->FrameColor(connected()) : MonitorFrameColor(false, false);
    if (TShape* frame = StatusFrame.IfBuilt())
        frame->SetPenColor(ToQColor(color));
}

void TMainForm::updateConsoleFrame() {
    const TColor color = Links.Cons ? Links.Cons->FrameColor(connected()) : MonitorFrameColor(false, false);
    if (TShape* frame = StatusFrame1.IfBuilt())
        frame->SetPenColor(ToQColor(color));
}

void TMainForm::RefreshTerminal() {
    if (!Links.Term || !Links.TerminalSheet)
        return;
    std::string page;
    // Returns quietly when Refresh reports nothing new. FPassShowed marks news, which keeps the
    // connection pass at the quick pace.
    if (!Links.Term->Refresh(page))
        return;
    Links.TerminalSheet->ShowPage(page);
    FPassShowed = true;
}

void TMainForm::ShowMessage(const std::string& message, TMessageClosed closed) {
    // Runs on the user-interface thread whichever thread asked; dropped if the window is gone.
    QMetaObject::invokeMethod(
        this,
        [this, message = QString::fromStdString(message), closed = std::move(closed)] {
            // Non-modal, and deleted when closed; the optional `closed` callback runs when the box
            // finishes.
            auto* box =
                new QMessageBox(QMessageBox::Information, windowTitle(), message, QMessageBox::Ok, this);
            box->setObjectName(QStringLiteral("MessageBox"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            connect(box, &QMessageBox::finished, this, [closed] {
                if (closed)
                    closed();
            });
            box->show();
        },
        Qt::QueuedConnection);
}

void TMainForm::connectionPass() {
    // Times the whole pass. FPassShowed is cleared first, so that the terminal pass and
    // UpdateMonitorViews can set it before the pace is chosen.
    const auto start = std::chrono::steady_clock::now();
    FPassShowed = false;
    if (Links.Terminal)
        Links.Terminal->ConnectionPass();
    UpdateMonitorViews();
    paceConnectionPass();
    if (PassTimed)
        PassTimed(std::chrono::steady_clock::now() - start);
}

void TMainForm::paceConnectionPass() {
    // Connecting and waiting for a device keep the quick pace; so does a pass that showed news.
    const bool quiet = !FPassShowed && connected() && !Links.Terminal->IsConnecting();
    if (!quiet) {
        FQuietPasses = 0;
        // A busy pass restores the quick interval, but only if the timer is running and was slowed
        // down.
        if (FPassTimer.isActive() && FPassTimer.interval() != kPassIntervalMs)
            FPassTimer.start(kPassIntervalMs);
        return;
    }
    // Counts quiet passes up to kQuietPassesBeforeIdle. Only the pass that reaches the limit
    // restarts the timer at the idle interval; after that the count stays at the limit, so the
    // timer is not restarted again.
    if (FQuietPasses < kQuietPassesBeforeIdle && ++FQuietPasses == kQuietPassesBeforeIdle &&
        FPassTimer.isActive())
        FPassTimer.start(kIdlePassIntervalMs);
}

// Each view is redrawn only when its store's version differs from the one last shown, and a redraw
// counts as news for pacing.
void TMainForm::UpdateMonitorViews() {
    if (Links.Cons && Links.ConsoleSheet) {
        const uint64_t version = Links.Cons->Version();
        if (version != FShownConsoleVersion) {
            FShownConsoleVersion = version;
            FPassShowed = true;
            Links.ConsoleSheet->ShowLines(Links.Cons->Lines());
        }
    }
    if (Links.Term && Links.TerminalSheet) {
        const uint64_t version = Links.Term->CommandVersion();
        if (version != FShownCommandVersion) {
            FShownCommandVersion = version;
            FPassShowed = true;
            Links.TerminalSheet->ShowCommands(Links.Term->CommandRows());
        }
    }
}

// ---- Handlers

void TMainForm::ButtonConnectClick() {
    if (Links.Terminal)
        Links.Terminal->Connect();
}

void TMainForm::ButtonDisconnectClick() {
    if (Links.Terminal)
        Links.Terminal->Disconnect();
}

void TMainForm::ButtonValResetClick() {
    if (!Links.InstrumentList)
        return;
    // Every element in the instrument list has its value reset.
    for (TSGElementBase* element : *Links.InstrumentList)
        element->ResetValue();
}

void TMainForm::BitBtnRecvSimuClick() {
    if (Links.Terminal) {
        std::string command = EditSimulateRecv->text().toStdString();
        // The typed command is cut to the terminal's longest allowed command before decoding; the
        // `processed` result is not used.
        if (command.size() > TTerminal::kMaxCommandLength)
            command.resize(TTerminal::kMaxCommandLength);
        bool processed = false;
        {
            // The decoder lock is held, with the user interface as its owner, only for the decode.
            // It is released before Tick and before the views update.
            TDecoderLock lock(*Links.Terminal, &kUserInterfaceOwner);
            Links.Terminal->Decoder(command, processed);
        }
        // Shows the new value at once, also while disconnected.
        Links.Terminal->Tick();
        UpdateMonitorViews();
    }
    // The bar animates whether or not a terminal is linked.
    new TAnim(PanelRecvSimu, kAnimBarHeight, PanelRecvSimu->width());
}

bool TMainForm::EditSimulateRecvKeyPress(int key) {
    // Return and the keypad's Enter send the command and consume the key; every other key passes
    // on to the field.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    BitBtnRecvSimuClick();
    return true;
}

void TMainForm::BitBtnSendSimuClick() {
    // The send text goes to the terminal whole, with no length cut.
    if (Links.Terminal)
        Links.Terminal->Send(EditSimulateSend->text().toStdString());
    new TAnim(PanelSendSimu, kAnimBarHeight, PanelSendSimu->width());
}

bool TMainForm::EditSimulateSendKeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    BitBtnSendSimuClick();
    return true;
}

void TMainForm::ButtonDeleteClick() {
    if (DeleteMarked)
        DeleteMarked();
}

void TMainForm::ButtonUndoClick() {
    if (Undo)
        Undo();
}

void TMainForm::ButtonRedoClick() {
    if (Redo)
        Redo();
}

void TMainForm::CheckAutoReconnectChange() {
    const bool on = CheckAutoReconnect->isChecked();
    QSettings settings(SettingsOrganization(), SettingsApplication());
    // Stored for later runs, then passed on to the terminal.
    settings.setValue(AutoReconnectKey(), on);
    if (Links.Terminal)
        Links.Terminal->SetAutoReconnect(on);
}

void TMainForm::CheckAllOrNoneChange() {
    const bool on = CheckAllOrNone->isChecked();
    // Nothing happens without a port list or when the choice matches the one already set.
    if (!Links.PortList || Links.PortList->AllOrNone() == on)
        return;
    // The ports change how they connect: what runs now ends first.
    if (Links.Terminal)
        Links.Terminal->Disconnect();
    Links.PortList->SetAllOrNone(on);
    if (AllOrNoneChanged)
        AllOrNoneChanged();
}

void TMainForm::ShowAllOrNone(bool on) {
    // Signals are blocked, so showing a project's setting does not disconnect the ports the way a
    // user toggle does. An unbuilt page reads the setting itself when it is built.
    if (QCheckBox* check = CheckAllOrNone.IfBuilt()) {
        const QSignalBlocker quiet(check);
        check->setChecked(on);
    }
}

void TMainForm::CheckBox1Change() {
    const bool enabled = CheckBox1->isChecked();
    if (Links.Term)
        Links.Term->SetEnabled(enabled);
    updateTerminalFrame();
    // Terminal source 1 while the terminal is enabled, 0 otherwise.
    if (Links.PortList)
        Links.PortList->SetTerminalSource(enabled ? 1 : 0);
}

void TMainForm::ButtonClearClick() {
    if (!Links.Term)
        return;
    Links.Term->Clear();
    if (Links.TerminalSheet)
        Links.TerminalSheet->Clear();
    // The view shows the store from now on: a command that arrived during the clear stays.
    FShownCommandVersion = kNeverShown;
    UpdateMonitorViews();
}

void TMainForm::CheckBox2Change() {
    if (Links.Cons)
        Links.Cons->SetEnabled(CheckBox2->isChecked());
    updateConsoleFrame();
}

void TMainForm::ButtonClear1Click() {
    if (!Links.Cons)
        return;
    Links.Cons->Clear();
    // The view shows the store from now on: a line that arrived during the clear stays.
    FShownConsoleVersion = kNeverShown;
    UpdateMonitorViews();
}

void TMainForm::BitBtnEntfClick() {
    if (Links.InterfaceSheet)
        Links.InterfaceSheet->RemoveSelectedPort();
}

void TMainForm::AddPortClick(int32_t kindCode) {
    if (!Links.PortList)
        return;
    // A port whose input format assigns channels starts at a block no other port uses.
    TSGPort* port = Links.PortList->Add(kindCode);
    if (port && MoveToFreeChannelBlock(*Links.PortList, *port) && port->Box)
        port->Box->UpdateView();
    // Added while connected, it opens at once.
    if (port && Links.Terminal)
        Links.Terminal->PortsChanged();
}

void TMainForm::NewClick() {
    if (Links.FileHandling)
        Links.FileHandling->NewProject();
}

void TMainForm::OpenClick() {
    if (Links.FileHandling)
        Links.FileHandling->OpenProject();
}

void TMainForm::SaveAsClick() {
    if (Links.FileHandling)
        Links.FileHandling->SaveProjectAs();
}

void TMainForm::SaveClick() {
    if (Links.FileHandling)
        Links.FileHandling->SaveProject();
}

void TMainForm::IconButton5Click() {
    // The About link is a factory that may be unset or return null; then nothing is shown.
    TFormAbout* about = Links.About ? Links.About() : nullptr;
    if (!about)
        return;
    about->show();
    about->raise();
    about->activateWindow();
}

void TMainForm::FormCloseQuery() {
    // Called on close, after the placement is saved, to end any open connection.
    if (Links.Terminal)
        Links.Terminal->Disconnect();
}
