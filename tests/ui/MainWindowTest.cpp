/*
 * Drives the main window of the whole program the way a user would and checks what each action
 * leaves behind: widget geometry and captions, which page and sheet a tab shows, connection status
 * texts and colours, the timers, and what reaches channels, console and terminal. The fixture
 * supplies form(), ports(), terminal(), status(), clickTab() and click(); MainWindowTest adds
 * small helpers, and the derived fixtures install a fake name resolver or a drop-counting socket
 * factory before any port opens. Values arrive asynchronously, so most checks wait with
 * QTest::qWaitFor up to kWaitMs instead of reading at once. Several tests start a second thread to
 * show that work handed to the window is carried out and shown on the GUI thread.
 */
#include "ui/MainForm.h"

#include "ProgramFixture.h"
#include "core/Console.h"
#include "core/Term.h"
#include "instruments/Shape.h"
#include "ports/ComPort.h"
#include "ports/DropCountingSockets.h"
#include "ports/FakeResolver.h"
#include "ports/Pty.h"
#include "ui/About.h"
#include "ui/ConsoleSheet.h"
#include "ui/FileHandling.h"
#include "ui/IconButton.h"
#include "ui/InterfaceSheet.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"
#include "ui/TerminalSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// Colours compared with brush and pen colours below: silver for a disconnected status shape and
// for the icon buttons' alpha, yellow while connecting or for a monitor that is on but not
// connected, green once connected, grey for a monitor that is switched off.
const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QColor kGrey(130, 130, 130);

// Reads the whole text with its line breaks, so waits can compare against a single string joined
// with "\n".
QString memoText(const QPlainTextEdit* memo) {
    return memo->toPlainText();
}

// The texts of every label on a page, in any order.
QStringList labelsOn(const QWidget* page) {
    // findChildren searches the whole subtree, so labels inside nested frames count as well; the
    // order follows the widget tree, which is why callers sort before comparing.
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The anim bars that are currently on a host.
int barsOn(const QWidget* host) {
    // Counts TShape children at any depth; a simulation panel shows one bar right after a
    // simulated command, and the tests wait for it to go away again.
    return static_cast<int>(host->findChildren<TShape*>().size());
}

// Adds helpers to the program fixture; each test starts on the edit tab with the default port in
// place unless it removes that port.
class MainWindowTest : public ProgramTest {
protected:
    // The run tab with the default port gone: a connect has nothing that can fail.
    void connectWithoutPorts() {
        // The guard lets a test call this more than once, as the loop over both connection modes
        // does, without removing from a list that is already empty.
        if (ports().Count() > 0)
            removeDefaultPort();
        clickTab(kTabRun);
        click(form().ButtonConnect);
        // A fatal assertion in a helper returns only from the helper, so a failed connect is
        // reported here while the calling test goes on.
        ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    }

    // Every tool page shown once by its tab, then back on the edit tab where the program starts.
    void showEveryToolPage() {
        // Tool pages are built the first time their tab is selected, so visiting every tab is what
        // lets findChild reach their buttons and labels.
        for (int32_t tab = 0; tab < kTabCount; ++tab)
            clickTab(tab);
        clickTab(kTabEdit);
    }

    // setText followed by a Return key press goes through the field's own Enter handling, just as
    // typing and pressing Enter would.
    void typeEnter(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

// ---- Layout and captions

// Where a widget lies at the designed width and after the window grew by 200 pixels.
struct PlaceCase {
    // Key into the widget map of the test, so each case can be written as plain text.
    const char* name;
    // Expected geometry at the designed window size of 954 by 463.
    QRect at954;
    // Expected geometry after the window is resized to 1154 by 563.
    QRect at1154;
};

TEST_F(MainWindowTest, StatusAreaKeepsItsDistanceToTheRightEdgeAndTheTabBarStretches) {
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Signalo"));
    EXPECT_EQ(form().size(), QSize(954, 463));
    // Maps each case's name to its widget, so the table below stays a list of names and
    // rectangles.
    const std::map<std::string, QWidget*> widgets = {
        {"IconButton1", form().IconButton1},       {"IconButton4", form().IconButton4},
        {"ConnectStatus3", form().ConnectStatus3}, {"Alive", form().Alive},
        {"IconButton5", form().IconButton5},       {"TabBar", program->TabBar},
        {"Notebook1", form().Notebook1},           {"Panel1", form().Panel1}};
    // Widgets anchored on the right move by the 200 extra pixels (ConnectStatus3 from x 824 to
    // 1024), the tab bar widens from 699 to 899, the left buttons stay put, and only Panel1 takes
    // the 100 extra pixels of height (343 to 443) while Notebook1 keeps its 90.
    const PlaceCase cases[] = {
        {"IconButton1", QRect(0, 0, 29, 29), QRect(0, 0, 29, 29)},
        {"IconButton4", QRect(90, 0, 29, 29), QRect(90, 0, 29, 29)},
        {"ConnectStatus3", QRect(824, 4, 100, 22), QRect(1024, 4, 100, 22)},
        {"Alive", QRect(918, 6, 5, 5), QRect(1118, 6, 5, 5)},
        {"IconButton5", QRect(925, 0, 29, 29), QRect(1125, 0, 29, 29)},
        {"TabBar", QRect(120, 0, 699, 30), QRect(120, 0, 899, 30)},
        {"Notebook1", QRect(0, 30, 954, 90), QRect(0, 30, 1154, 90)},
        {"Panel1", QRect(0, 120, 954, 343), QRect(0, 120, 1154, 443)},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(widgets.at(c.name)->geometry(), c.at954) << c.name;
    // Grows the window by 200 pixels in width and 100 in height, the deltas the second column of
    // the table assumes.
    form().resize(1154, 563);
    for (const PlaceCase& c : cases)
        EXPECT_EQ(widgets.at(c.name)->geometry(), c.at1154) << c.name;
    // The tabs stand side by side, one pixel apart, each as wide as its caption asks.
    const TTabBar& bar = *program->TabBar;
    // The first tab begins two pixels in from the bar's left edge.
    int left = 2;
    for (int32_t i = 0; i < bar.Count; ++i) {
        const int width = bar.Widths[static_cast<size_t>(i)];
        EXPECT_EQ(width, TTabBar::FittingWidth(bar.Captions[static_cast<size_t>(i)])) << i;
        const QFontMetrics metrics(bar.Tabs[static_cast<size_t>(i)]->font());
        // Requiring the caption to fit within the width minus 8 leaves at least four pixels of
        // padding on each side.
        EXPECT_LE(metrics.horizontalAdvance(bar.Captions[static_cast<size_t>(i)]), width - 8) << i;
        // The selected tab reaches two pixels further on each side and up to the top, 30 high; the
        // others start at y 4 and are 26 high. A selected first tab 60 wide would lie at (0, 0,
        // 64, 30).
        const QRect expected =
            i == bar.Current ? QRect(left - 2, 0, width + 4, 30) : QRect(left, 4, width, 26);
        EXPECT_EQ(bar.Tabs[static_cast<size_t>(i)]->geometry(), expected) << i;
        // Advances by the plain width plus one whichever tab is selected, so the selected tab's
        // extra pixels overlap its neighbours instead of pushing them aside.
        left += width + 1;
    }
    // A freshly started program is disconnected, and the status text is centred.
    EXPECT_EQ(form().StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(form().StatusLabel->alignment(), Qt::AlignCenter);
}

// A button by its name and the caption it shows.
struct CaptionCase {
    // objectName of a QPushButton, looked up with findChild.
    const char* control;
    // Expected caption as UTF-8, since several contain umlauts.
    const char* caption;
};

TEST_F(MainWindowTest, ControlsCarryTheirCaptionsAndTexts) {
    const CaptionCase cases[] = {
        {"ButtonConnect", "Verbinden"},
        {"ButtonDisconnect", "Trennen"},
        {"ButtonValReset", "Werte löschen"},
        {"ButtonDelete", "Entfernen"},
        {"ButtonAddGraph", "+ Analoganzeige"},
        {"ButtonAddDigital", "+ Digitalanzeige"},
        {"ButtonAddTimeChart", "+ Zeitdiagramm"},
        {"ButtonAddMultiTimeChart", "+ Mehrfachzeitdia"},
        {"ButtonAddRemoteLabel", "+ Fernanzeige"},
        {"ButtonAddStringSend", "+ Zeichenausgabe"},
        {"ButtonAddButton", "+ Taster"},
        {"ButtonAddLed", "+ Leuchtdiode"},
        {"ButtonAddFileRec", "+ Dateischreiber"},
        {"ButtonUndo", "Rückgängig"},
        {"ButtonRedo", "Wiederholen"},
        {"ButtonClear1", "Anzeige Löschen"},
        {"ButtonConnect2", "Verbinden"},
        {"ButtonDisconnect2", "Trennen"},
        {"ButtonClear", "Anzeige Löschen"},
        {"ButtonConnect1", "Verbinden"},
        {"ButtonDisconnect1", "Trennen"},
        {"BitBtnEntf", "Entfernen"},
        {"BitBtnCom", "Serielle"},
        {"BitBtnUdpRecv", "UDP-Empfang"},
        {"BitBtnUdpSend", "UDP-Senden"},
        {"BitBtnTcpClient", "TCP-Verbindung"},
        {"BitBtnTcpServer", "TCP-Server"},
        {"BitBtnMqtt", "MQTT"},
    };
    // Visits every tab first, because buttons on pages not yet built could not be found.
    showEveryToolPage();
    for (const CaptionCase& c : cases) {
        // A missing button stops at the assertion below with its name, rather than leaving a null
        // pointer to be dereferenced.
        const auto* button = form().findChild<QPushButton*>(QString::fromLatin1(c.control));
        ASSERT_NE(button, nullptr) << c.control;
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.control;
    }
    // The port kinds' add buttons stand in two rows of captions, which leaves the help its room.
    const char* const pictured[] = {"ButtonDelete", "BitBtnEntf", "BitBtnRecvSimu", "BitBtnSendSimu"};
    // These four buttons must carry an icon in addition to their caption.
    for (const char* name : pictured)
        EXPECT_FALSE(form().findChild<QPushButton*>(QString::fromLatin1(name))->icon().isNull()) << name;
    EXPECT_EQ(form().CheckBox2->text(), QStringLiteral("Konsole aktiv"));
    // Each monitor's switch sits in its own status frame: the console's in StatusFrame1, the
    // terminal's in StatusFrame.
    EXPECT_EQ(form().CheckBox2->parentWidget(), form().StatusFrame1);
    EXPECT_EQ(form().CheckBox1->text(), QStringLiteral("Terminal aktiv"));
    EXPECT_EQ(form().CheckBox1->parentWidget(), form().StatusFrame);
    // Default simulation commands; the receive field's "#1F10;" sets channel 1 to 10, a value
    // later tests build on.
    EXPECT_EQ(form().EditSimulateRecv->text(), QStringLiteral("#1F10;"));
    EXPECT_EQ(form().EditSimulateSend->text(), QStringLiteral("#25STest;"));
    // The simulation panels are thin 125 by 4 strips placed above their edit fields, where the
    // send and receive bars show.
    EXPECT_EQ(form().PanelRecvSimu->size(), QSize(125, 4));
    EXPECT_EQ(form().PanelSendSimu->size(), QSize(125, 4));
    EXPECT_LT(form().PanelRecvSimu->geometry().bottom(), form().EditSimulateRecv->geometry().top());
    EXPECT_LT(form().PanelSendSimu->geometry().bottom(), form().EditSimulateSend->geometry().top());
    // Every toolbar icon button has a picture and is drawn with the silver alpha colour.
    for (const TIconButton* button : {form().IconButton1, form().IconButton2, form().IconButton3,
                                      form().IconButton4, form().IconButton5}) {
        EXPECT_FALSE(button->Picture().isNull()) << button->objectName().toStdString();
        EXPECT_EQ(button->Alpha(), kSilver);
    }
}

// The labels a tool page shows.
struct GroupCase {
    // objectName of the page widget.
    const char* page;
    // Every label text expected on that page, in any order.
    QStringList captions;
};

TEST_F(MainWindowTest, PagesGroupTheirControlsUnderGreyCaptions) {
    const GroupCase cases[] = {
        {"PageRun", {"Schnittstelle", "Instrumente", "Manuelle Befehle", "Eingang", "Ausgang"}},
        {"PageEdit", {"Bearbeiten", QString::fromUtf8("Instrumente Hinzufügen"), "Verlauf"}},
        {"PageConsole", {"Aktion", "Schnittstelle", "Hilfe"}},
        {"PageTerm", {"Aktion", "Schnittstelle", "Hilfe"}},
        {"PageInterface", {"Bearbeiten", QString::fromUtf8("Schnittstelle Hinzufügen"), "Hilfe"}},
    };
    // Builds every page first, so the labels exist.
    showEveryToolPage();
    for (const GroupCase& c : cases) {
        const auto* page = form().findChild<QWidget*>(QString::fromLatin1(c.page));
        ASSERT_NE(page, nullptr) << c.page;
        // Both lists are sorted, so order does not matter, but a label that appears twice must
        // also be expected twice.
        QStringList found = labelsOn(page);
        QStringList expected = c.captions;
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.page;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            // Eingang and Ausgang on the run page are left out of the colour check; every other
            // label must be grey 104.
            if (label->text() == QStringLiteral("Eingang") || label->text() == QStringLiteral("Ausgang"))
                continue;
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(104, 104, 104))
                << c.page << " " << label->text().toStdString();
        }
    }
}

// The monitor pages' help reads line by line; the interface page's narrower box holds one
// paragraph that wraps at the box's width.
TEST_F(MainWindowTest, HelpTextsReadAsWrittenAndAreReadOnly) {
    // Compared character for character, including the blank before the first line break; "\\n" is
    // a literal backslash-n shown to the user, not a line break.
    const QString console =
        QString::fromUtf8("Wenn aktiviert, zeigt die Konsole alle Werte und Zeichenketten an, die \n"
                          "über Kanal 0 eingehen. Kanal 0 ist reserviert für die Konsole.\n"
                          "Zeilenumbrüche werden mit \"\\n\" erzeugt.\n"
                          "Bsp: \"#0F12,3;\" (=\"12,3\") oder \"#0SEins\\n;\" (=\"Eins\" mit Umbruch)");
    const QString terminal =
        QString::fromUtf8("Wenn aktiviert, zeigt das Terminal alle eingehenden Zeichen jener \n"
                          "Schnittstelle an, welche in der Schnittstellenliste an erster Stelle steht.\n"
                          "Gültige Befehle werden im rechten Fenster aufgelistet.\n"
                          "Das 'x' zeigt an, dass der Befehl an ein Instrument weitergeleitet wurde.");
    const QString ports = QString::fromUtf8(
        "Jede Schnittstelle verbindet sich für sich; fällt eine aus, laufen die anderen weiter.");
    EXPECT_EQ(memoText(form().HelpConsole), console);
    EXPECT_EQ(memoText(form().HelpTerm), terminal);
    EXPECT_EQ(memoText(form().HelpInterface), ports);
    // All three help boxes are read-only and drawn without a frame.
    for (const QPlainTextEdit* help :
         {form().HelpConsole.get(), form().HelpTerm.get(), form().HelpInterface.get()}) {
        EXPECT_TRUE(help->isReadOnly());
        EXPECT_EQ(help->frameShape(), QFrame::NoFrame);
    }
}

// ---- Tabs and modes

// What selecting one tab shows and runs.
struct TabCase {
    // Label used in failure messages.
    const char* name;
    // Tab index passed to clickTab.
    int32_t tab;
    // objectName of the page the notebook must show.
    const char* page;
    // Key of the single sheet that must be visible afterwards.
    const char* sheet;
    // Whether the switch subscribes the gauge to channel 5 again, that is, whether the instruments
    // are set up for running.
    bool compiles;
    // How many times the property panel is hidden.
    int hidePanelCalls;
    // Argument of the last SetEditMode call, or nullopt when it is not called at all.
    std::optional<bool> editMode;
    // How many times the overlays are refreshed.
    int overlayRefreshes;
    // How many times the interface sheet lists the system's ports.
    int portListings;
};

TEST_F(MainWindowTest, EachTabShowsItsPageAndSheetAndRunsItsModeChange) {
    // Both gauges are hidden in run mode, but the companion is a sub-element, and the loop checks
    // that it stays shown on every tab.
    TTestGauge gauge(*program, program->RunSheet->Surface(), "#5");
    gauge.FHiddenInRun = true;
    TTestGauge companion(*program, program->RunSheet->Surface(), "#6");
    companion.FHiddenInRun = true;
    companion.FIsSubElement = true;
    gauge.show();
    companion.show();

    int hidePanelCalls = 0;
    std::optional<bool> editMode;
    int overlayRefreshes = 0;
    int portListings = 0;
    // Each hook is replaced by a counter or recorder, so the test sees which mode-change steps a
    // tab switch runs without their real effects.
    program->SheetSelect->HidePropertyPanel = [&] { ++hidePanelCalls; };
    program->SheetSelect->SetEditMode = [&](bool on) { editMode = on; };
    program->SheetSelect->RefreshAllOverlays = [&] { ++overlayRefreshes; };
    // Returns an empty list; only the number of listings matters here.
    program->InterfaceSheet->ListPorts = [&] {
        ++portListings;
        return std::vector<std::string>{};
    };

    // Example: switching to run sets the instruments up, hides the panel once and turns edit mode
    // off; switching to edit keeps RunSheet visible, turns edit mode on and refreshes the overlays
    // once; only the interface tab lists ports. The last row checks that coming back from edit
    // sets them up again.
    const TabCase cases[] = {
        {"run", kTabRun, "PageRun", "RunSheet", true, 1, false, 0, 0},
        {"console", kTabConsole, "PageConsole", "ConsoleSheet", true, 1, std::nullopt, 0, 0},
        {"terminal", kTabTerminal, "PageTerm", "TerminalSheet", true, 1, std::nullopt, 0, 0},
        {"interface", kTabInterface, "PageInterface", "InterfaceSheet", false, 1, std::nullopt, 0, 1},
        {"edit", kTabEdit, "PageEdit", "RunSheet", false, 0, true, 1, 0},
        {"run again", kTabRun, "PageRun", "RunSheet", true, 1, false, 0, 0},
    };
    const std::map<std::string, QWidget*> sheets = {{"RunSheet", program->RunSheet},
                                                    {"InterfaceSheet", program->InterfaceSheet},
                                                    {"TerminalSheet", program->TerminalSheet},
                                                    {"ConsoleSheet", program->ConsoleSheet}};
    for (const TabCase& c : cases) {
        // Clearing subscriptions and counters before each click means every check sees only what
        // this one switch did.
        terminal().ClearSubscriptions();
        hidePanelCalls = 0;
        editMode.reset();
        overlayRefreshes = 0;
        portListings = 0;

        clickTab(c.tab);

        EXPECT_EQ(program->TabBar->Current, c.tab) << c.name;
        EXPECT_EQ(form().Notebook1->currentWidget()->objectName(), QString::fromLatin1(c.page)) << c.name;
        // Exactly one sheet is visible; edit and run share RunSheet and differ only in its colour.
        for (const auto& [name, sheet] : sheets)
            EXPECT_EQ(sheet->isVisible(), name == c.sheet) << c.name << " " << name;
        EXPECT_EQ(terminal().Channel(5).Subscribers.Contains(&gauge), c.compiles) << c.name;
        EXPECT_EQ(hidePanelCalls, c.hidePanelCalls) << c.name;
        EXPECT_EQ(editMode, c.editMode) << c.name;
        EXPECT_EQ(overlayRefreshes, c.overlayRefreshes) << c.name;
        EXPECT_EQ(portListings, c.portListings) << c.name;
        // In run mode the sheet takes the run colour and the gauge marked hidden-in-run
        // disappears.
        if (c.tab == kTabRun) {
            EXPECT_EQ(program->RunSheet->Color(), TRunSheet::kRunColor) << c.name;
            EXPECT_TRUE(gauge.isHidden()) << c.name;
        }
        // In edit mode the same gauge becomes visible again so it can be edited.
        if (c.tab == kTabEdit) {
            EXPECT_EQ(program->RunSheet->Color(), TRunSheet::kEditColor) << c.name;
            EXPECT_FALSE(gauge.isHidden()) << c.name;
        }
        EXPECT_FALSE(companion.isHidden()) << c.name;
    }
}

TEST_F(MainWindowTest, PressingTheSelectedTabRunsNothing) {
    TTestGauge gauge(*program, program->RunSheet->Surface(), "#5");
    connectWithoutPorts();
    // After connecting on the run tab the subscriptions are cleared, so a second click on the run
    // tab that ran the switch again would show up as a new subscription.
    terminal().ClearSubscriptions();
    int hidePanelCalls = 0;
    program->SheetSelect->HidePropertyPanel = [&] { ++hidePanelCalls; };

    clickTab(kTabRun);

    EXPECT_FALSE(terminal().Channel(5).Subscribers.Contains(&gauge));
    EXPECT_EQ(hidePanelCalls, 0);
    EXPECT_EQ(status(), QStringLiteral("Verbunden"));

    // The same switch from code runs, as new project and open do.
    program->TabBar->SelectTab(kTabRun);
    EXPECT_TRUE(terminal().Channel(5).Subscribers.Contains(&gauge));
}

TEST_F(MainWindowTest, SwitchingToEditDisconnectsOnlyAllOrNoneAndRunToConsoleKeepsTheConnection) {
    // Runs the same steps in both connection modes; the second round finds no default port left to
    // remove.
    for (const bool allOrNone : {true, false}) {
        SCOPED_TRACE(allOrNone ? "all or none" : "each on its own");
        // The mode is set before connecting; the run-to-console switch keeps the connection in
        // both modes.
        ports().SetAllOrNone(allOrNone);
        connectWithoutPorts();
        clickTab(kTabConsole);
        EXPECT_EQ(status(), QStringLiteral("Verbunden"));
        EXPECT_TRUE(terminal().IsConnected());

        clickTab(kTabEdit);
        // Leaving for the edit tab ends the connection only in all-or-none mode; otherwise status,
        // green shape, indicator, tick timer and connection pass all stay on.
        EXPECT_EQ(terminal().IsConnected(), !allOrNone);
        EXPECT_EQ(status(), allOrNone ? QStringLiteral("Getrennt") : QStringLiteral("Verbunden"));
        EXPECT_EQ(form().ConnectStatus3->BrushColor(), allOrNone ? kSilver : kGreen);
        EXPECT_EQ(form().Alive->isVisible(), !allOrNone);
        EXPECT_EQ(form().TickTimerActive(), !allOrNone);
        EXPECT_EQ(form().ConnectionPassActive(), !allOrNone);
        // Disconnecting at the end of each round lets the next round start from the disconnected
        // state.
        click(form().ButtonDisconnect);
        EXPECT_FALSE(terminal().IsConnected());
    }
}

// ---- Connecting

TEST_F(MainWindowTest, ConnectWithoutPortsConnectsAndStartsTheTimers) {
    // With no ports nothing can fail, so the connect succeeds at once and both timers start.
    connectWithoutPorts();
    EXPECT_TRUE(terminal().IsConnected());
    EXPECT_EQ(form().ConnectStatus3->BrushColor(), kGreen);
    EXPECT_TRUE(form().Alive->isVisible());
    EXPECT_TRUE(form().TickTimerActive());
    EXPECT_TRUE(form().ConnectionPassActive());
    // The 400 ms tick blinks the indicator.
    const QColor first = form().Alive->BrushColor();
    // Waits for any colour change rather than a particular colour, because the tick's phase at
    // this moment is unknown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form().Alive->BrushColor() != first; }, kWaitMs));

    click(form().ButtonDisconnect);
    // Disconnecting hides the indicator again.
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    EXPECT_FALSE(form().Alive->isVisible());
}

// Counts the paints of the widgets it watches.
class TPaintCount : public QObject {
public:
    // Puts each watched widget into the map with a zero count, so a widget that never paints reads
    // 0, then filters its events.
    explicit TPaintCount(std::initializer_list<QWidget*> widgets) {
        for (QWidget* widget : widgets) {
            Paints[widget] = 0;
            widget->installEventFilter(this);
        }
    }
    // Paint events seen per watched widget.
    std::map<QWidget*, int> Paints;

protected:
    // Only counts; returning false lets each paint event reach its widget as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints[static_cast<QWidget*>(watched)];
        return false;
    }
};

// The indicator blinks on every tick while connected, so its blink repaints the indicator alone,
// not the status and the window beneath it.
TEST_F(MainWindowTest, TheBlinkingIndicatorRepaintsOnlyItself) {
    connectWithoutPorts();
    ASSERT_TRUE(form().Alive->isVisible());
    // No further ticks while the paints are counted.
    form().SetTickTimer(false);
    // Flushes paints still pending from the connect before counting starts.
    QCoreApplication::processEvents();
    // Watches the indicator, the status shape, the status label and the window itself.
    TPaintCount count{form().Alive, form().ConnectStatus3, form().StatusLabel, &form()};
    // Picks the colour the indicator does not show now, so the call is a real change.
    form().SetAliveColor(form().Alive->BrushColor() == Qt::white ? kAliveBlack : kAliveWhite);
    // Waits until the indicator has painted at least once; the other three must still be at zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.Paints[form().Alive] > 0; }, kWaitMs));
    EXPECT_EQ(count.Paints[form().ConnectStatus3], 0);
    EXPECT_EQ(count.Paints[form().StatusLabel], 0);
    EXPECT_EQ(count.Paints[&form()], 0);
}

TEST_F(MainWindowTest, APortThatCannotOpenLeavesEverythingDisconnected) {
    // The default port cannot be opened here, so this connect fails.
    clickTab(kTabRun);
    click(form().ButtonConnect);
    // connectDone waits until the connect attempt has finished before the state is read.
    ASSERT_TRUE(connectDone());
    // One failing port leaves everything off: silver shape, no indicator, no timers, and the
    // terminal and the port both disconnected.
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    EXPECT_EQ(form().ConnectStatus3->BrushColor(), kSilver);
    EXPECT_FALSE(terminal().IsConnected());
    EXPECT_FALSE(ports()[0]->IsConnected());
    EXPECT_FALSE(form().Alive->isVisible());
    EXPECT_FALSE(form().TickTimerActive());
    EXPECT_FALSE(form().ConnectionPassActive());
}

TEST_F(MainWindowTest, ConnectingWhileConnectedChangesNothing) {
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    // Remembers the receive thread, so the second press can be shown to leave it in place.
    const TUDPRecvThread* thread = receiver->Thread.get();
    ASSERT_NE(thread, nullptr);

    // A second Verbinden while connected must not reopen the port.
    click(form().ButtonConnect);

    EXPECT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_TRUE(receiver->IsConnected());
    // The same thread object means the port was neither closed nor opened again.
    EXPECT_EQ(receiver->Thread.get(), thread);
    EXPECT_TRUE(form().ConnectionPassActive());
}

TEST_F(MainWindowTest, ClosingTheWindowWhileConnectedDisconnectsFirst) {
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_TRUE(receiver->IsConnected());
    ASSERT_NE(receiver->Thread, nullptr);

    // close() returns true when the window accepts the close.
    EXPECT_TRUE(form().close());

    // By the time close returns, the terminal and the port are disconnected and the receive thread
    // is released.
    EXPECT_FALSE(terminal().IsConnected());
    EXPECT_FALSE(receiver->IsConnected());
    EXPECT_EQ(receiver->Thread, nullptr);
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    EXPECT_FALSE(form().ConnectionPassActive());
}

// ---- The window keeps working while connecting and sending

// An instrument that records a stream, like a chart or the recorder.
class TStreamingGauge : public TTestGauge {
public:
    // FWantsStream asks for StreamStart on connect and StreamStop on disconnect; the counters show
    // how often each happened.
    TStreamingGauge(TProgram& program, QWidget* parent) : TTestGauge(program, parent, "#1") {
        FWantsStream = true;
    }
    // Counts every start the program asks for.
    void StreamStart() override { ++Starts; }
    // Counts every stop the program asks for.
    void StreamStop() override { ++Stops; }
    int Starts = 0;
    int Stops = 0;
};

// Queues a whole click on the widget, to be delivered by the next event processing.
void postClick(QWidget* widget) {
    // The press holds the left button and the release holds none, as with a real mouse; both
    // target the widget's centre, mapped to global coordinates for the event.
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        // postEvent rather than sendEvent, so the events wait in the queue and arrive only when
        // events are next processed.
        QCoreApplication::postEvent(
            widget, new QMouseEvent(type, centre, global, Qt::LeftButton, held, Qt::NoModifier));
    }
}

// Counts the mouse releases a widget gets while a condition holds, before the widget sees them.
class TReleaseCounter : public QObject {
public:
    // The condition is evaluated when each release arrives, not when the filter is installed.
    TReleaseCounter(QWidget* widget, std::function<bool()> condition) : FCondition(std::move(condition)) {
        widget->installEventFilter(this);
    }
    // Returns false, so the button still receives every release and reacts to it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && FCondition())
            ++Counted;
        return false;
    }
    int Counted = 0;

private:
    std::function<bool()> FCondition;
};

TEST_F(MainWindowTest, ASecondVerbindenQueuedBehindTheFirstIsIgnored) {
    // Ports connected all or none connect inside the press; a press queued behind it is late.
    ports().SetAllOrNone(true);
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    TStreamingGauge gauge(*program, program->RunSheet->Surface());
    clickTab(kTabRun);
    TReleaseCounter releases(form().ButtonConnect, [&] { return terminal().IsConnecting(); });

    // Queues a click first and then clicks synchronously; the queued press and release are
    // delivered while the synchronous connect is still running.
    postClick(form().ButtonConnect);
    click(form().ButtonConnect);

    // A count of 1 shows the queued release came while IsConnecting was true, so the test really
    // exercised the late press.
    EXPECT_EQ(releases.Counted, 1) << "the queued click did not arrive inside the first";
    EXPECT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_TRUE(receiver->IsConnected());
    // A single start shows the late press did not connect a second time.
    EXPECT_EQ(gauge.Starts, 1);
    click(form().ButtonDisconnect);
    // Disconnecting stops the stream once and starts nothing.
    EXPECT_EQ(gauge.Starts, 1);
    EXPECT_EQ(gauge.Stops, 1);
    EXPECT_FALSE(form().ConnectionPassActive());
}

// Puts a fake resolver between the ports and name lookup, and adds a receiver whose address is a
// name, so connects wait on that resolver.
class MainWindowNamesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        removeDefaultPort();
        // The resolver must be set before the port is added, so its lookups go through the fake.
        ports().Names().SetResolver(resolver);
        named = addLoopbackReceiver();
        named->IP = "device.test";
        clickTab(kTabRun);
    }
    void TearDown() override {
        // Release lets any held lookup finish; waiting until none is outstanding keeps a lookup
        // from finishing after the base fixture has torn down the program.
        resolver->Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ports().Names().Outstanding() == 0; }, kWaitMs));
        MainWindowTest::TearDown();
    }

    // Answers only what a test tells it to, and holds every answer until Release.
    std::shared_ptr<TFakeResolver> resolver = std::make_shared<TFakeResolver>();
    TUDPRecv* named = nullptr;
};

TEST_F(MainWindowNamesTest, WhileANameServerGivesNoAnswerTheWindowWorksAndTrennenGivesUp) {
    // A long limit, so that nothing in this test times out.
    ports().Names().SetTimeLimit(std::chrono::seconds(60));
    click(form().ButtonConnect);
    // The lookup is held by the fake, so the connect stays at Verbinden... with the yellow shape.
    EXPECT_EQ(status(), QStringLiteral("Verbinden..."));
    EXPECT_EQ(form().ConnectStatus3->BrushColor(), kYellow);
    EXPECT_TRUE(terminal().IsConnecting());

    // An event queued now is handled while the name is still out.
    bool handledWhileConnecting = false;
    // A zero-delay timer fires only if the event loop runs, so the flag proves the window handles
    // events while the name is still out.
    QTimer::singleShot(0, &form(), [&] { handledWhileConnecting = terminal().IsConnecting(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handledWhileConnecting; }, kWaitMs));
    // Waits for the one lookup before pressing Verbinden again; the second press leaves the
    // connect still waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolver->Calls() == 1; }, kWaitMs));
    click(form().ButtonConnect);
    EXPECT_TRUE(terminal().IsConnecting());
    EXPECT_EQ(status(), QStringLiteral("Verbinden..."));

    // Trennen gives up the pending connect: disconnected status, no connect in progress, port
    // closed, no connection pass.
    click(form().ButtonDisconnect);
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    EXPECT_FALSE(terminal().IsConnecting());
    EXPECT_FALSE(named->IsConnected());
    EXPECT_FALSE(form().ConnectionPassActive());
}

TEST_F(MainWindowNamesTest, ANameWithoutAnswerFailsTheConnectAtTheTimeLimitWithItsReason) {
    // The resolver never answers this name, so the connect fails once 200 ms have passed.
    ports().Names().SetTimeLimit(std::chrono::milliseconds(200));
    click(form().ButtonConnect);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("Getrennt"); }, kWaitMs));
    EXPECT_EQ(form().ConnectStatus3->BrushColor(), kSilver);
    // The tooltip names the port kind, the name and port, and the reason with the limit given in
    // ms, matching the limit set above.
    EXPECT_EQ(form().StatusLabel->toolTip().toStdString(),
              "UDP-Empfangsport device.test/" + named->Port +
                  ": Name \"device.test\" kann nicht aufgelöst werden: keine Antwort innerhalb von 200 ms");
    EXPECT_FALSE(form().ConnectionPassActive());
    EXPECT_FALSE(named->IsConnected());
}

TEST_F(MainWindowNamesTest, ANameAnsweredInTimeConnects) {
    ports().Names().SetTimeLimit(std::chrono::seconds(60));
    // The answer is registered but held, so the connect is first seen waiting.
    resolver->Answer("device.test", kLoopback);
    click(form().ButtonConnect);
    EXPECT_EQ(status(), QStringLiteral("Verbinden..."));
    // Releasing the held answer lets the connect finish; success leaves the tooltip empty.
    resolver->Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("Verbunden"); }, kWaitMs));
    EXPECT_TRUE(named->IsConnected());
    EXPECT_EQ(form().StatusLabel->toolTip(), QString());
    EXPECT_TRUE(form().ConnectionPassActive());
}

TEST_F(MainWindowTest, ALongTextToASerialLineNobodyReadsLeavesTheWindowWorking) {
    PtyPair pty;
    // The test cannot run without a pseudo-terminal, and the assertion says so.
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available";
    // Index 0 is the program's default port, which is serial here; its device is pointed at the
    // pseudo-terminal whose other end nobody reads.
    auto* serial = static_cast<TComPort*>(ports()[0]);
    serial->PortName = pty.path;
    // At 300 baud the line may take minutes over the text; nobody reads it anyway.
    serial->BaudRate = 300;
    // No settle time, so the connect completes at once.
    serial->SettleTimeMs = 0;
    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_TRUE(connectDone());
    ASSERT_EQ(status(), QStringLiteral("Verbunden")) << serial->ConnectError;

    // What a string sender does with a long text.
    terminal().Send("#25S" + std::string(1 << 20, 'x') + ";");

    bool handledWhileSending = false;
    // The flag is set only if the window handles a timer while the send thread still holds exactly
    // one pending write.
    QTimer::singleShot(0, &form(), [&] { handledWhileSending = serial->Thread->Pending() == 1; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handledWhileSending; }, kWaitMs));
    // The long write is waiting, not thrown away.
    EXPECT_EQ(serial->Thread->Dropped(), 0u);
    // Disconnecting must end the send thread although the write never finished.
    click(form().ButtonDisconnect);
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    EXPECT_EQ(serial->Thread, nullptr);
}

// ---- Command simulation

TEST_F(MainWindowTest, EnterInTheReceiveFieldDecodesAndTicksAlsoWhileDisconnected) {
    // The formula doubles channel 1, so the default command's 10 reads 20 on the gauge.
    TTestGauge gauge(*program, program->RunSheet->Surface(), "#1*2");
    clickTab(kTabRun);
    ASSERT_FALSE(terminal().IsConnected());
    // The indicator flag toggles on each decoded receive, connected or not.
    const bool aliveBefore = terminal().AliveOn;

    QTest::keyClick(form().EditSimulateRecv, Qt::Key_Return);

    EXPECT_EQ(terminal().Channel(1).Value, 10.0);
    EXPECT_EQ(gauge.Value(), 20.0);
    EXPECT_EQ(gauge.UpdateDisplayCalls, 1);
    EXPECT_NE(terminal().AliveOn, aliveBefore);
    // White while the flag is on, black while it is off.
    EXPECT_EQ(form().Alive->BrushColor(), terminal().AliveOn ? QColor(Qt::white) : QColor(Qt::black));
    EXPECT_EQ(status(), QStringLiteral("Getrennt"));
    // The field keeps its text after Enter, so the same command can be sent again.
    EXPECT_EQ(form().EditSimulateRecv->text(), QStringLiteral("#1F10;"));
    // One bar appears for the simulated command and goes away after a moment.
    EXPECT_EQ(barsOn(form().PanelRecvSimu), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return barsOn(form().PanelRecvSimu) == 0; }, kWaitMs));

    // Each simulated receive ticks once more: the indicator changes colour.
    const QColor shown = form().Alive->BrushColor();
    // The button does what Enter does: one more display update and another colour change.
    click(form().BitBtnRecvSimu);
    EXPECT_EQ(gauge.UpdateDisplayCalls, 2);
    EXPECT_NE(form().Alive->BrushColor(), shown);

    // Other keys are typed as usual.
    QTest::keyClick(form().EditSimulateRecv, Qt::Key_X);
    EXPECT_EQ(form().EditSimulateRecv->text(), QStringLiteral("#1F10;x"));
    EXPECT_EQ(gauge.UpdateDisplayCalls, 2);
}

TEST_F(MainWindowTest, TheReceiveFieldIsCutTo255Characters) {
    clickTab(kTabRun);
    // "#2S", 251 letters and ";" come to exactly 255 characters.
    const QString fits = QStringLiteral("#2S") + QString(251, QLatin1Char('a')) + QStringLiteral(";");
    ASSERT_EQ(fits.size(), 255);
    typeEnter(form().EditSimulateRecv, fits);
    // At 255 characters the whole command arrives, and channel 2 holds the 251 letters.
    EXPECT_EQ(terminal().Channel(2).Text, std::string(251, 'a'));

    // One more character pushes the ";" past the cut: the command is dropped.
    typeEnter(form().EditSimulateRecv,
              QStringLiteral("#3S") + QString(252, QLatin1Char('b')) + QStringLiteral(";"));
    EXPECT_EQ(terminal().Channel(3).Text, "");
}

TEST_F(MainWindowTest, ASimulatedChannelZeroCommandShowsInTheEnabledConsole) {
    clickTab(kTabConsole);
    // The console is switched on from its own page before the commands are sent.
    click(form().CheckBox2);
    ASSERT_TRUE(program->Cons->Enabled());
    clickTab(kTabRun);

    // The backslash-n inside the command starts a new line in the console.
    typeEnter(form().EditSimulateRecv, QStringLiteral("#0SEins\\n;"));
    typeEnter(form().EditSimulateRecv, QStringLiteral("#0F12,3;"));

    // A float command on channel 0 shows as written, with its decimal comma: "Eins", a line break,
    // then "12,3".
    EXPECT_EQ(memoText(program->ConsoleSheet->Memo1), QStringLiteral("Eins\n12,3"));
}

TEST_F(MainWindowTest, TheSendFieldSendsOnlyWhileConnected) {
    removeDefaultPort();
    // Binding to port 0 gives the listener a free port, which the sender then targets.
    TUdpSocket listener;
    ASSERT_TRUE(listener.Bind(kLoopback, "0")) << listener.LastErrorText();
    TUDPSend* sender = ports().Add<TUDPSend>();
    sender->IP = kLoopback;
    sender->Port = std::to_string(listener.LocalPort());
    clickTab(kTabRun);

    // While disconnected the bar still appears, but nothing leaves the program.
    typeEnter(form().EditSimulateSend, QStringLiteral("#25SVorher;"));
    EXPECT_EQ(barsOn(form().PanelSendSimu), 1);
    // A zero wait times out at once, since nothing was sent.
    listener.Receive(0);
    EXPECT_EQ(listener.LastError(), TUdpSocket::kTimeout);

    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    typeEnter(form().EditSimulateSend, QStringLiteral("#25STest;"));

    // The first datagram that ever arrived is the one sent while connected.
    EXPECT_EQ(std::string(listener.Receive(2000)), "#25STest;");
    EXPECT_EQ(form().EditSimulateSend->text(), QStringLiteral("#25STest;"));
}

TEST_F(MainWindowTest, ResettingValuesAsksEveryInstrumentInListOrderAndKeepsTheChannels) {
    // Both gauges listen on channel 1; the shared log records the order in which reset reaches
    // them.
    TTestGauge first(*program, program->RunSheet->Surface(), "#1");
    TTestGauge second(*program, program->RunSheet->Surface(), "#1");
    std::vector<const TTestGauge*> log;
    first.ResetLog = &log;
    second.ResetLog = &log;
    clickTab(kTabRun);
    // Sets channel 1 to 10 first, so the check afterwards shows that reset leaves the channel
    // value alone.
    QTest::keyClick(form().EditSimulateRecv, Qt::Key_Return);

    click(form().ButtonValReset);

    // Reset reaches the instruments in list order, first before second.
    EXPECT_EQ(log, (std::vector<const TTestGauge*>{&first, &second}));
    EXPECT_EQ(terminal().Channel(1).Value, 10.0);
}

// Only the edit page, where the program starts, is made with the window. Another page is made
// when its tab is first selected and shows what happened before: here a console switched on
// and a connection made while its page did not exist yet.
TEST_F(MainWindowTest, AToolPageIsMadeWhenItsTabIsFirstSelectedAndShowsTheStateSoFar) {
    // Before any tab is selected only the edit page has children.
    for (const QWidget* page : {form().PageRun, form().PageConsole, form().PageTerm, form().PageInterface})
        EXPECT_TRUE(page->children().isEmpty()) << page->objectName().toStdString();
    EXPECT_FALSE(form().PageEdit->children().isEmpty());
    // IfBuilt gives null while the console's status frame is not yet made.
    EXPECT_EQ(form().StatusFrame1.IfBuilt(), nullptr);

    // The console is switched on and the connection made while the console page does not exist
    // yet.
    program->Cons->SetEnabled(true);
    connectWithoutPorts();
    clickTab(kTabConsole);

    ASSERT_NE(form().CheckBox2.IfBuilt(), nullptr);
    // The newly made page shows that state: switch ticked and a green frame for on and connected.
    EXPECT_TRUE(form().CheckBox2->isChecked());
    EXPECT_TRUE(form().CheckBox2->isVisible());
    EXPECT_TRUE(form().ButtonDisconnect2->isVisible());
    EXPECT_TRUE(form().HelpConsole->isVisible());
    EXPECT_EQ(form().StatusFrame1->PenColor(), kGreen);
    // Selecting the console tab builds no other page.
    EXPECT_TRUE(form().PageTerm->children().isEmpty());
    // Working as if it had been there all along.
    click(form().CheckBox2);
    EXPECT_FALSE(program->Cons->Enabled());
    // Switching off from the new page works at once, and the frame turns grey.
    EXPECT_EQ(form().StatusFrame1->PenColor(), kGrey);
}

// ---- Monitor views

TEST_F(MainWindowTest, TerminalViewShowsThePageAndTheLastCommands) {
    removeDefaultPort();
    clickTab(kTabTerminal);
    // Frame colour follows the terminal: grey while off, yellow while on but disconnected, green
    // when connected.
    EXPECT_EQ(form().StatusFrame->PenColor(), kGrey);
    click(form().CheckBox1);
    ASSERT_TRUE(program->Term->Enabled());
    EXPECT_EQ(form().StatusFrame->PenColor(), kYellow);
    click(form().ButtonConnect1);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_EQ(form().StatusFrame->PenColor(), kGreen);
    const QPlainTextEdit* memo = program->TerminalSheet->Memo1;
    const QTableWidget* list = program->TerminalSheet->CommandList;

    // 80 letters then "b": the page breaks after 80 characters, so "b" starts a second line.
    program->Term->AddChars(std::string(80, 'a') + "b");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return memoText(memo) == QString(80, QLatin1Char('a')) + "\nb"; }, kWaitMs))
        << memoText(memo).toStdString();

    // Clearing leaves a single empty block.
    click(form().ButtonClear);
    EXPECT_EQ(memoText(memo), QString());
    EXPECT_EQ(memo->document()->blockCount(), 1);
    // After 8000 letters and "z" the page shows only "z"; none of the letters remain on it.
    program->Term->AddChars(std::string(8000, 'a') + "z");
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoText(memo) == QStringLiteral("z"); }, kWaitMs));

    // 60 commands, with every even one marked as forwarded to an instrument.
    for (int i = 1; i <= 60; ++i)
        program->Term->AddCommand("'#5F" + std::to_string(i) + ";'", i % 2 == 0);
    // Rows are added asynchronously, so the test waits for both the row count and the last item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() == 51 && list->item(50, 0); }, kWaitMs));
    // The list keeps 51 rows, the commands numbered 10 to 60, each shown as number, bar and quoted
    // command.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->item(50, 0)->text() == "60 | '#5F60;'"; }, kWaitMs));
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("10 | '#5F10;'"));
    // Command 10 is even, so its row carries the "x"; command 11 in the next row does not.
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("x"));
    EXPECT_EQ(list->item(1, 1)->text(), QString());
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The terminal's clear button also empties the command list.
    click(form().ButtonClear);
    EXPECT_EQ(list->rowCount(), 0);
    click(form().ButtonDisconnect1);
    // Disconnecting turns the frame back to yellow because the terminal is still on.
    EXPECT_EQ(form().StatusFrame->PenColor(), kYellow);
}

TEST_F(MainWindowTest, TheTerminalReadsUtf8AsTheConsoleDoes) {
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    clickTab(kTabConsole);
    click(form().CheckBox2);
    clickTab(kTabTerminal);
    click(form().CheckBox1);
    click(form().ButtonConnect1);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));

    // U+FFFD, the replacement character shown for bytes that are not valid UTF-8.
    const QString bad(QChar::ReplacementCharacter);
    // One datagram, what the page shows for it, and its row in the command list.
    struct TRow {
        const char* Name;
        std::string Datagram;
        QString Page; // before the datagram's end mark
        QString Command;
    };
    // Valid UTF-8 shows unchanged; a Latin-1 byte becomes one replacement character; the cut-short
    // sequence becomes two, as the row expects; channel 0 text also reaches the console.
    const TRow rows[] = {
        {"a text with umlauts", "#25SKühlen;", QString::fromUtf8("#25SKühlen;"),
         QString::fromUtf8("'#25SKühlen;'")},
        {"a degree sign without a command", "20°C", QString::fromUtf8("20°C"), QString::fromUtf8("'20°C'")},
        {"Latin-1 from an old device", "#26SK\xFChl;", "#26SK" + bad + "hl;", "'#26SK" + bad + "hl;'"},
        {"a character cut short", "#27S\xE2\x82;", "#27S" + bad + bad + ";", "'#27S" + bad + bad + ";'"},
        {"the console's text", "#0SKühlen °C;", QString::fromUtf8("#0SKühlen °C;"),
         QString::fromUtf8("'#0SKühlen °C;'")},
    };
    QString page;
    for (const TRow& row : rows) {
        ASSERT_TRUE(device.Send(row.Datagram)) << row.Name;
        // The page marks the end of each datagram with a backslash, so the expected page text ends
        // each row with one.
        page += row.Page + "\\";
    }
    const QPlainTextEdit* memo = program->TerminalSheet->Memo1;
    const QTableWidget* list = program->TerminalSheet->CommandList;
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoText(memo) == page; }, kWaitMs))
        << memoText(memo).toStdString();
    const int count = static_cast<int>(std::size(rows));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->rowCount() == count && list->item(count - 1, 0); }, kWaitMs));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(list->item(i, 0)->text(), QString::number(i + 1) + " | " + rows[i].Command) << rows[i].Name;
    // The console decodes channel 0 the same way and shows the text without the command framing.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return memoText(program->ConsoleSheet->Memo1) == QString::fromUtf8("Kühlen °C"); }, kWaitMs));
    click(form().ButtonDisconnect1);
}

// A whole program whose UDP sockets take the drop counter each datagram brings from the test.
class MainWindowDropsTest : public MainWindowTest {
protected:
    // The counting sockets are installed before any port opens, so every port of the program gets
    // them.
    void SetUp() override {
        MainWindowTest::SetUp();
        ports().SetSockets(&sockets);
    }
    // Outlives the program, whose ports close their sockets through it.
    TDropCountingSockets sockets;
};

TEST_F(MainWindowDropsTest, TheStatusTooltipCountsWhatTheSystemDroppedSinceTheConnect) {
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_EQ(form().StatusLabel->toolTip(), QString());
    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));

    // Each datagram now carries a count of 11582 dropped datagrams, which the tooltip shows with a
    // German thousands separator as 11.582.
    sockets.Mark = 11582;
    ASSERT_TRUE(device.Send("#5F1;"));
    const QString dropped =
        QString::fromStdString("127.0.0.1/" + receiver->Port + ": 11.582 Datagramme vom System verworfen");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form().StatusLabel->toolTip() == dropped; }, kWaitMs))
        << form().StatusLabel->toolTip().toStdString();
    EXPECT_EQ(form().ConnectStatus3->toolTip(), dropped);
    // A drop count shows in the tooltips but does not bring up the failure line.
    EXPECT_FALSE(form().ConnectFailureLine->isVisible()) << "a count is no failure";

    click(form().ButtonDisconnect);
    EXPECT_EQ(form().StatusLabel->toolTip(), dropped) << "the count of the last connection stays";
    // Datagrams now carry no count, so a fresh connect shows an empty tooltip.
    sockets.Mark = 0;
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_EQ(form().StatusLabel->toolTip(), QString()) << "a connect counts from 0";
    click(form().ButtonDisconnect);
}

TEST_F(MainWindowTest, TickingTheTerminalMakesTheFirstPortItsSource) {
    // With the default port and the added one there are two ports; ticking the terminal marks only
    // the first as its source.
    ports().Add<TUDPRecv>();
    clickTab(kTabTerminal);
    click(form().CheckBox1);
    EXPECT_TRUE(ports()[0]->TerminalSource());
    EXPECT_FALSE(ports()[1]->TerminalSource());
    // Unticking removes the mark and leaves the terminal off.
    click(form().CheckBox1);
    EXPECT_FALSE(ports()[0]->TerminalSource());
    EXPECT_FALSE(program->Term->Enabled());
}

TEST_F(MainWindowTest, ConsoleShowsChannelZeroFromARealUdpPort) {
    removeDefaultPort();
    clickTab(kTabInterface);
    // The receiver is made through the interface page's button, as a user would make it, then set
    // to a free loopback port.
    click(form().findChild<QPushButton*>(QStringLiteral("BitBtnUdpRecv")));
    ASSERT_EQ(ports().Count(), 1);
    auto* receiver = dynamic_cast<TUDPRecv*>(ports()[0]);
    ASSERT_NE(receiver, nullptr);
    receiver->IP = kLoopback;
    receiver->Port = freeLoopbackPort();

    clickTab(kTabConsole);
    click(form().CheckBox2);
    // The console is on but not connected, so its frame is yellow.
    EXPECT_EQ(form().StatusFrame1->PenColor(), kYellow);
    click(form().ButtonConnect2);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_EQ(form().StatusFrame1->PenColor(), kGreen);

    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));
    // The backslash-n ends the first line, so the console reads "Eins", a line break, then "Zwei".
    ASSERT_TRUE(device.Send("#0SEins\\n;"));
    ASSERT_TRUE(device.Send("#0SZwei;"));
    const QPlainTextEdit* memo = program->ConsoleSheet->Memo1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoText(memo) == QStringLiteral("Eins\nZwei"); }, kWaitMs))
        << memoText(memo).toStdString();

    click(form().ButtonClear1);
    EXPECT_EQ(memoText(memo), QString());
    // After clearing, the console still holds one empty line, not none.
    EXPECT_EQ(program->Cons->Lines(), std::vector<std::string>{""});
    click(form().ButtonDisconnect2);
    EXPECT_FALSE(receiver->IsConnected());
    EXPECT_EQ(form().StatusFrame1->PenColor(), kYellow);
}

// Nothing arriving for a moment: the pass looks five times a second instead of a hundred; the
// first line that arrives is shown and brings the quick pace back.
TEST_F(MainWindowTest, AQuietConnectionPassesLessOftenUntilSomethingArrives) {
    removeDefaultPort();
    TUDPRecv* receiver = addLoopbackReceiver();
    clickTab(kTabConsole);
    click(form().CheckBox2);
    click(form().ButtonConnect2);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    // A new connection starts at the quick pace.
    EXPECT_EQ(form().ConnectionPassInterval(), TMainForm::kPassIntervalMs);

    // With nothing arriving, the pass slows to the idle interval but stays active.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form().ConnectionPassInterval() == TMainForm::kIdlePassIntervalMs; }, kWaitMs));
    EXPECT_TRUE(form().ConnectionPassActive());

    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, receiver->Port));
    // A line on channel 0 wakes the pass.
    ASSERT_TRUE(device.Send("#0SWach;"));
    const QPlainTextEdit* memo = program->ConsoleSheet->Memo1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoText(memo) == QStringLiteral("Wach"); }, kWaitMs))
        << memoText(memo).toStdString();
    // Showing the line brings back the quick interval.
    EXPECT_EQ(form().ConnectionPassInterval(), TMainForm::kPassIntervalMs);

    click(form().ButtonDisconnect2);
    EXPECT_FALSE(form().ConnectionPassActive());
    // A new connection starts at the quick pace.
    click(form().ButtonConnect2);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_EQ(form().ConnectionPassInterval(), TMainForm::kPassIntervalMs);
}

TEST_F(MainWindowTest, WhatArrivedJustBeforeTheDisconnectIsStillShown) {
    clickTab(kTabConsole);
    click(form().CheckBox2);
    removeDefaultPort();
    click(form().ButtonConnect2);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));

    // A receive thread decodes, and the user disconnects before the next pass.
    const char receiveThread = 0;
    // Decodes on another thread, as a receive thread would, and is joined before the disconnect,
    // so the line sits decoded but not yet shown.
    std::thread receiver([&] {
        bool processed = false;
        TDecoderLock lock(terminal(), &receiveThread);
        terminal().Decoder("#0SLetzte;", processed);
    });
    receiver.join();
    // Disconnecting stops the pass, and the line must still be shown.
    click(form().ButtonDisconnect2);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return memoText(program->ConsoleSheet->Memo1) == QStringLiteral("Letzte"); }, kWaitMs));
}

// Measured rather than asked: some monospaced fonts do not declare themselves fixed-pitch.
bool isMonospaced(const QFont& font) {
    // Equal advances of a narrow and a wide letter mean every character takes the same width.
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

TEST_F(MainWindowTest, ConsoleViewLooksLikeAConsole) {
    // Its text box is made when its tab is first shown, and is shown with it.
    EXPECT_EQ(program->ConsoleSheet->Memo1, nullptr);
    clickTab(kTabConsole);
    const QPlainTextEdit* memo = program->ConsoleSheet->Memo1;
    ASSERT_NE(memo, nullptr);
    // The box is waited for because it is made and shown through the first switch to the console
    // tab.
    EXPECT_TRUE(QTest::qWaitFor([memo] { return memo->isVisible(); }, kWaitMs));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(isMonospaced(memo->font()));
    // Background and text colours come from the console sheet's constants.
    EXPECT_EQ(memo->palette().color(QPalette::Base), TConsoleSheet::kBackground);
    EXPECT_EQ(memo->palette().color(QPalette::Text), TConsoleSheet::kText);
    // The terminal's page is made when its tab is first shown.
    EXPECT_EQ(program->TerminalSheet->Memo1, nullptr);
    clickTab(kTabTerminal);
    const QPlainTextEdit* page = program->TerminalSheet->Memo1;
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isReadOnly());
    EXPECT_TRUE(isMonospaced(page->font()));
    // The terminal keeps its vertical scroll bar shown at all times.
    EXPECT_EQ(page->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// ---- Messages, About, toolbar

TEST_F(MainWindowTest, AMessageFromAnotherThreadShowsOnTheWindowAndReportsItsClosing) {
    std::atomic<bool> closed{false};
    std::thread::id closedOn;
    // ShowMessage is called from another thread with a callback for when the box closes.
    std::thread reporter([&] {
        form().ShowMessage("LastError: 5", [&] {
            closedOn = std::this_thread::get_id();
            closed = true;
        });
    });
    // Joining first means the message has been handed over before the wait starts.
    reporter.join();

    QPointer<QMessageBox> box;
    // Searches the window's children for a visible box carrying exactly this text.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMessageBox* candidate : form().findChildren<QMessageBox*>())
                if (candidate->isVisible() && candidate->text() == QStringLiteral("LastError: 5"))
                    box = candidate;
            return !box.isNull();
        },
        kWaitMs));
    // The box lives on the GUI thread and does not block the window.
    EXPECT_EQ(box->thread(), QApplication::instance()->thread());
    EXPECT_FALSE(box->isModal());
    // The callback must not run before the user closes the box.
    EXPECT_FALSE(closed);

    click(box->button(QMessageBox::Ok));

    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.load(); }, kWaitMs));
    // The callback runs on the test's own thread, which is the GUI thread, not on the reporter
    // thread.
    EXPECT_EQ(closedOn, std::this_thread::get_id());
    // The box is deleted after closing, which clears the QPointer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, kWaitMs));
}

TEST_F(MainWindowTest, TheInfoButtonShowsTheAboutWindowNonModal) {
    TFormAbout* about = program->About();
    // The info button shows the About window without blocking the main window.
    click(form().IconButton5);
    ASSERT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), QString::fromUtf8("Über Signalo"));
    EXPECT_EQ(about->Heading->text(), QStringLiteral("Signalo " SIGNALO_EXPECTED_VERSION));
    EXPECT_TRUE(about->Heading->font().bold());
    EXPECT_TRUE(about->Memo1->isReadOnly());
    EXPECT_EQ(about->Button1->text(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(about->ButtonExample->text(), QString::fromUtf8("Beispielprojekt öffnen"));
    EXPECT_TRUE(about->ButtonExample->isEnabled()) << "the source tree's example is found";

    // The real version and the day of the build, the licence and where its text is, and every
    // library with its licence.
    const QStringList lines = memoText(about->Memo1).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("Version: " SIGNALO_EXPECTED_VERSION));
    // The build line carries a day in dd.mm.yyyy form.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Erstellt am: \\d\\d\\.\\d\\d\\.20\\d\\d$"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    // The day must come from the actual build, not from a fixed text.
    EXPECT_NE(lines[1], QStringLiteral("Erstellt am: 04.03.2016"));
    EXPECT_EQ(lines[3],
              QString::fromUtf8("Lizenz: GPL-3.0-or-later (GNU General Public License, Version 3 oder jede "
                                "spätere Version)"));
    ASSERT_TRUE(lines[4].startsWith(QStringLiteral("Lizenztext: "))) << lines[4].toStdString();
    // mid(12) drops the 12 characters of "Lizenztext: ", leaving the path of the licence file,
    // which must exist and hold the licence text.
    QFile licence(lines[4].mid(12));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly)) << lines[4].toStdString();
    EXPECT_TRUE(licence.readAll().contains("GNU GENERAL PUBLIC LICENSE\n                       Version 3"));
    EXPECT_EQ(lines[6], QStringLiteral("Verwendete Bibliotheken:"));
    // The Qt line carries the version reported at run time by qVersion.
    EXPECT_EQ(lines[7], QString::fromUtf8("Qt %1 – LGPL-3.0").arg(QString::fromLatin1(qVersion())));
    EXPECT_EQ(lines[8], QString::fromUtf8("QCustomPlot – GPL-3.0-or-later"));
    EXPECT_EQ(lines[9], QString::fromUtf8("libserialport – LGPL-3.0-or-later"));
    EXPECT_EQ(lines[10], QString::fromUtf8("simdjson – Apache-2.0"));
    EXPECT_TRUE(memoText(about->Memo1).contains(QStringLiteral("Haftungsausschluss:\n")));

    // Closing hides the window rather than destroying it.
    click(about->Button1);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(MainWindowTest, FileButtonsRunTheProjectCommands) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("demo.sgnl"));
    // Both choosers return the temporary file, so no file dialog opens.
    program->FileHandling->ChooseSaveFile = [&] { return std::optional<QString>(file); };
    program->FileHandling->ChooseOpenFile = [&] { return std::optional<QString>(file); };

    // Saving under a chosen name writes the file.
    click(form().IconButton3);
    ASSERT_TRUE(QFile::exists(file));
    // A new project starts with no ports and on the edit tab.
    click(form().IconButton1);
    EXPECT_EQ(ports().Count(), 0);
    EXPECT_EQ(program->TabBar->Current, kTabEdit);

    // Opening restores the saved project's single serial port.
    click(form().IconButton2);
    ASSERT_EQ(ports().Count(), 1);
    EXPECT_EQ(ports()[0]->Kind(), TComPort::kKindCode);

    ports().Add<TUDPSend>();
    // Saving again writes the new UDP sender to the same file.
    click(form().IconButton4);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("SGUDPSEND"));
}

TEST_F(MainWindowTest, EachAddButtonCallsTheFactoryRegisteredForIt) {
    const char* const buttons[] = {
        "ButtonAddGraph",          "ButtonAddDigital",     "ButtonAddTimeChart",
        "ButtonAddMultiTimeChart", "ButtonAddRemoteLabel", "ButtonAddStringSend",
        "ButtonAddButton",         "ButtonAddLed",         "ButtonAddFileRec",
    };
    // Each button calls what is registered for it and nothing else.
    std::vector<std::string> made;
    // Every add button registers a factory that only records its own name.
    for (const char* button : buttons)
        ASSERT_TRUE(form().RegisterInstrumentKind(QString::fromLatin1(button),
                                                  [&made, button] { made.emplace_back(button); }));
    for (const char* button : buttons) {
        made.clear();
        click(form().findChild<QPushButton*>(QString::fromLatin1(button)));
        // One click calls exactly the factory registered for that button, and no other.
        EXPECT_EQ(made, std::vector<std::string>{button}) << button;
    }
    // A name no add button has is refused.
    EXPECT_FALSE(form().RegisterInstrumentKind(QStringLiteral("ButtonAddNothing"), [] {}));

    int deletions = 0;
    // The delete button calls the DeleteMarked hook once per click.
    form().DeleteMarked = [&] { ++deletions; };
    click(form().ButtonDelete);
    EXPECT_EQ(deletions, 1);
}

TEST_F(MainWindowTest, InterfaceButtonsAddAndRemovePorts) {
    clickTab(kTabInterface);
    click(form().findChild<QPushButton*>(QStringLiteral("BitBtnCom")));
    click(form().findChild<QPushButton*>(QStringLiteral("BitBtnUdpRecv")));
    click(form().findChild<QPushButton*>(QStringLiteral("BitBtnUdpSend")));
    // The default port plus the three added make four, in the order their buttons were clicked.
    ASSERT_EQ(ports().Count(), 4);
    EXPECT_EQ(ports()[1]->Kind(), TComPort::kKindCode);
    EXPECT_EQ(ports()[2]->Kind(), TUDPRecv::kKindCode);
    EXPECT_EQ(ports()[3]->Kind(), TUDPSend::kKindCode);
    EXPECT_EQ(program->InterfaceSheet->Boxes().size(), 4);

    // With no box selected, removing does nothing.
    click(form().BitBtnEntf);
    EXPECT_EQ(ports().Count(), 4);

    // Selecting the third box removes the UDP receiver, and the sender moves up to index 2.
    program->InterfaceSheet->SelectBox(program->InterfaceSheet->Boxes().at(2));
    click(form().BitBtnEntf);
    ASSERT_EQ(ports().Count(), 3);
    EXPECT_EQ(ports()[2]->Kind(), TUDPSend::kKindCode);
}

TEST_F(MainWindowTest, AFailedConnectTellsWhichPortFailedAndWhyWithoutABox) {
    // A port bound here makes a second bind on it fail.
    TUdpSocket occupant;
    // The socket stays open for the whole test, so a receiver on that port always fails to bind.
    ASSERT_TRUE(occupant.Bind(kLoopback, "0"));
    const std::string busy = std::to_string(occupant.LocalPort());
    struct TCase {
        // Label used with SCOPED_TRACE.
        const char* Name;
        // Sets the ports up for this case before connecting.
        std::function<void()> Arrange;
        // The full failure text: port kind, name and the system's reason.
        std::string Failure;
    };
    const TCase cases[] = {
        {"the default serial port is missing", [] {},
         "Serielle Schnittstelle COM5: Datei oder Verzeichnis nicht gefunden"},
        {"a UDP port already in use",
         [&] {
             // Only the busy receiver is left, so its bind is the one that fails.
             ports().RemoveAll();
             TUDPRecv* receiver = ports().Add<TUDPRecv>();
             receiver->IP = kLoopback;
             receiver->Port = busy;
         },
         "UDP-Empfangsport 127.0.0.1/" + busy + ": Die Adresse wird bereits verwendet"},
    };
    clickTab(kTabRun);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        click(form().ButtonConnect);
        ASSERT_TRUE(connectDone());

        EXPECT_EQ(status(), QStringLiteral("Getrennt"));
        EXPECT_FALSE(terminal().IsConnected());
        const QString failure = QString::fromStdString(c.Failure);
        // The tooltips carry the full text, unlike the line, which may be shortened.
        const QString& tip = failure;
        QLabel* line = form().ConnectFailureLine;
        EXPECT_TRUE(line->isVisible());
        // The line shows the text cut at its own width with an ellipsis on the right.
        EXPECT_EQ(line->text(), line->fontMetrics().elidedText(failure, Qt::ElideRight, line->width()));
        EXPECT_EQ(line->toolTip(), tip);
        EXPECT_EQ(form().ConnectStatus3->toolTip(), tip);
        EXPECT_EQ(form().StatusLabel->toolTip(), tip);
        // The line lies under the status shape and ends where it ends.
        EXPECT_GT(line->y(), form().ConnectStatus3->geometry().bottom());
        EXPECT_EQ(line->geometry().right(), form().ConnectStatus3->geometry().right());
        // Nothing waits for the user.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form().findChildren<QMessageBox*>().isEmpty());
    }

    // A connect that succeeds, and a disconnect after it, tell of no failure.
    ports().RemoveAll();
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_FALSE(form().ConnectFailureLine->isVisible());
    EXPECT_EQ(form().ConnectStatus3->toolTip(), QString());
    click(form().ButtonDisconnect);
    EXPECT_FALSE(form().ConnectFailureLine->isVisible());
}

TEST_F(MainWindowTest, TheTerminalFollowsANewOrOpenedProject) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("terminal.sgnl"));
    program->FileHandling->ChooseSaveFile = [&] { return std::optional<QString>(file); };
    program->FileHandling->ChooseOpenFile = [&] { return std::optional<QString>(file); };
    // The saved project holds one loopback receiver, on the same port as the one the new project
    // adds.
    removeDefaultPort();
    const std::string portText = addLoopbackReceiver()->Port;
    click(form().IconButton3);
    clickTab(kTabTerminal);
    // The terminal is switched on before the project changes.
    click(form().CheckBox1);
    ASSERT_TRUE(program->Term->Enabled());

    struct TCase {
        const char* Name;
        std::function<void()> Command;
    };
    // Both ways of replacing the project must make the sole port the terminal's source again.
    const TCase cases[] = {
        {"Neues Projekt, then a port added",
         [&] {
             // A new project starts empty; the port is added afterwards, with the same address and
             // port as before.
             click(form().IconButton1);
             ASSERT_EQ(ports().Count(), 0);
             TUDPRecv* receiver = ports().Add<TUDPRecv>();
             receiver->IP = kLoopback;
             receiver->Port = portText;
         }},
        {"Öffnen", [&] { click(form().IconButton2); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Command();
        ASSERT_EQ(ports().Count(), 1);
        EXPECT_TRUE(ports()[0]->TerminalSource());
        clickTab(kTabTerminal);
        click(form().ButtonConnect1);
        ASSERT_EQ(status(), QStringLiteral("Verbunden"));

        TUdpSocket device;
        ASSERT_TRUE(device.SetRemote(kLoopback, portText));
        // One datagram gives one row in the command list and appears at the start of the page.
        ASSERT_TRUE(device.Send("#5F1;"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return program->TerminalSheet->CommandList->rowCount() == 1; }, kWaitMs));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return memoText(program->TerminalSheet->Memo1).startsWith(QStringLiteral("#5F1;")); },
            kWaitMs));

        // Disconnecting and clearing lets the next case count its row from zero.
        click(form().ButtonDisconnect1);
        click(form().ButtonClear);
    }
}

TEST_F(MainWindowTest, ClearingTheConsoleNeverHidesALineThatArrivesDuringTheClear) {
    clickTab(kTabConsole);
    click(form().CheckBox2);
    const QPlainTextEdit* memo = program->ConsoleSheet->Memo1;
    // Joins the console's stored lines the way the view joins them, for a direct comparison.
    const auto storeText = [&] {
        QStringList lines;
        for (const std::string& line : program->Cons->Lines())
            lines << QString::fromStdString(line);
        return lines.join(QLatin1Char('\n'));
    };
    // Round after round a receive thread writes one line just as the user clears; once both are
    // done the view shows what the console holds, however the two met.
    constexpr int kRounds = 100;
    // go releases the receiver thread for a round, and done reports that its line is decoded.
    std::atomic<int> go{0};
    std::atomic<int> done{0};
    std::thread receiver([&] {
        const char receiveThread = 0;
        for (int round = 1; round <= kRounds; ++round) {
            // Spins until the main thread opens this round, so the decode overlaps the clear.
            while (go.load() < round)
                std::this_thread::yield();
            bool processed = false;
            {
                // Decodes under the decoder lock, as a receive thread would.
                TDecoderLock lock(terminal(), &receiveThread);
                terminal().Decoder("#0SZeile;", processed);
            }
            done.store(round);
        }
    });
    int mismatches = 0;
    for (int round = 1; round <= kRounds; ++round) {
        // Starts the round, then clears straight away, while the other thread decodes.
        go.store(round);
        form().ButtonClear1Click();
        while (done.load() < round)
            std::this_thread::yield();
        // Once both are done, the view is refreshed and must match the store, whichever came
        // first.
        form().UpdateMonitorViews();
        // A mismatch in any of the 100 rounds counts once, and the total must be 0.
        mismatches += memoText(memo) == storeText() ? 0 : 1;
    }
    receiver.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(MainWindowTest, TheTitleMarksUnsavedChangesAndClosingAsksFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("demo.sgnl"));
    program->FileHandling->ChooseSaveFile = [&] { return std::optional<QString>(file); };
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Signalo"));

    clickTab(kTabInterface);
    // Adding a port marks the project as changed; the title shows "Unbenannt" with an asterisk
    // because nothing has been saved yet.
    click(form().findChild<QPushButton*>(QStringLiteral("BitBtnUdpSend")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form().windowTitle() == QString::fromUtf8("Unbenannt* – Signalo"); }, kWaitMs))
        << form().windowTitle().toStdString();
    // Saving names the title after the file and drops the asterisk.
    click(form().IconButton4);
    EXPECT_EQ(form().windowTitle(), QString::fromUtf8("demo.sgnl – Signalo"));

    // Renaming the first instrument is a change as well, and the asterisk returns.
    TSGElementBase* demo = (*program->InstrumentList)[0];
    demo->SetName("Kessel");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form().windowTitle() == QString::fromUtf8("demo.sgnl* – Signalo"); }, kWaitMs))
        << form().windowTitle().toStdString();

    // Answering Cancel to the save question keeps the window open.
    saveAnswer = TSaveAnswer::Cancel;
    EXPECT_FALSE(form().close());
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(saveQuestions, 1);

    // Answering Save writes the project and lets the window close.
    saveAnswer = TSaveAnswer::Save;
    EXPECT_TRUE(form().close());
    EXPECT_EQ(saveQuestions, 2);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file carries the new name.
    EXPECT_TRUE(saved.readAll().contains("denom \"Kessel\""));
}

} // namespace
