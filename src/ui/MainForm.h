#pragma once

#include "core/Connection.h"
#include "core/ElementBase.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TCons;
class TConsoleSheet;
class TFileHandling;
class TFormAbout;
class TIconButton;
class TInterfaceSheet;
class TPortList;
class TShape;
class TTerm;
class TTerminal;
class TTerminalSheet;

// Instrument class codes, also the keys of the add buttons' factories.

// The objects the main window's handlers forward to; filled in by the start-up routine as
// each comes into being.
struct TMainFormLinks {
    TTerminal* Terminal = nullptr;
    TTerm* Term = nullptr;
    TCons* Cons = nullptr;
    TPortList* PortList = nullptr;
    const TInstrumentList* InstrumentList = nullptr;
    TTerminalSheet* TerminalSheet = nullptr;
    TConsoleSheet* ConsoleSheet = nullptr;
    TInterfaceSheet* InterfaceSheet = nullptr;
    TFileHandling* FileHandling = nullptr;
    // The About window, made when first asked for.
    std::function<TFormAbout*()> About;
};

class TMainForm;

// A tool page whose widgets are made the first time the page is shown or one of them is asked
// for: a session rarely opens every page, and the window comes up sooner without them.
class TToolPage {
public:
    using TBuild = void (TMainForm::*)();
    TToolPage(TMainForm& form, TBuild build) : FForm(form), FBuild(build) {}
    TToolPage(const TToolPage&) = delete;
    TToolPage& operator=(const TToolPage&) = delete;

    // Makes the page's widgets unless they are made already.
    void Build();
    // The page's container in the tool area.
    QWidget* Page = nullptr;

private:
    TMainForm& FForm;
    TBuild FBuild;
    bool FBuilt = false;
};

// A widget of a tool page: asking for it makes the page's widgets first.
template <class T> class TPageWidget {
public:
    explicit TPageWidget(TToolPage& page) : FPage(page) {}
    TPageWidget(const TPageWidget&) = delete;
    TPageWidget& operator=(const TPageWidget&) = delete;

    T* get() const {
        FPage.Build();
        return FWidget;
    }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }
    // The widget if its page is made already, otherwise null; makes nothing.
    T* IfBuilt() const { return FWidget; }
    // Where the page's builder puts the widget.
    T*& Slot() { return FWidget; }

private:
    TToolPage& FPage;
    T* FWidget = nullptr;
};

// The main window: title strip with file buttons, tab bar and connection status; the tool
// page of the selected tab; the sheet area. It is also the engine's view of the connection.
class TMainForm : public QWidget, public TConnectionView {
public:
    static constexpr int kClientWidth = 954;
    static constexpr int kClientHeight = 463;
    static constexpr int kStripHeight = 30;
    static constexpr int kToolHeight = 90;
    static constexpr int kSheetTop = kStripHeight + kToolHeight;
    static constexpr int kPropertiesWidth = 400;
    // The smallest window: every tab and the status area stay in reach (the tab bar from left
    // 120 with five tabs of 100, the selected one 2 pixels wider on each side, and the status
    // area and the About button in the 135 pixels at the right need 763), and the help texts of
    // the tool pages still show whole in their boxes (the interface page's needs about 800 with
    // the fonts of a Linux desktop); the sheet area at least as high as the property panel's
    // design height.
    static constexpr int kMinClientWidth = 820;
    static constexpr int kMinClientHeight = kSheetTop + 240;
    static constexpr int kTickIntervalMs = 400;
    static constexpr int kPassIntervalMs = 10;
    // While connected and nothing arrives for a fifth of a second, the pass looks only this
    // often (still twice per 400 ms tick, which shows the instruments); the first pass that finds
    // something goes back to kPassIntervalMs.
    static constexpr int kIdlePassIntervalMs = 200;
    static constexpr int kQuietPassesBeforeIdle = 20;
    static inline const QColor kSilver{192, 192, 192};
    static inline const QColor kStatusOutline{90, 90, 90};
    static inline const QColor kGroupCaptionColor{104, 104, 104};
    static inline const QColor kSeparatorColor{172, 172, 172};
    static inline const QColor kStripLineColor{143, 143, 143};

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Puts a sheet into the sheet area, filling it.
    void PlaceSheet(QWidget* sheet);
    // Keeps the widget's distance to the right edge on resize; a stretched widget keeps its
    // left edge and grows instead. laidOutWidth: the window width the widget's place was
    // worked out for; 0 for the width the window has now.
    void AnchorRight(QWidget* widget, bool stretch, int laidOutWidth = 0);
    // Puts a factory behind the add button of this object name ("ButtonAddDigital"); a button
    // without one adds nothing. Returns false when there is no such button.
    bool RegisterInstrumentKind(const QString& buttonName, std::function<void()> addNew);
    // Redraws the console and the command list when their stores changed.
    void UpdateMonitorViews();

    TMainFormLinks Links;
    // The edit layer's deletion of the marked instruments.
    std::function<void()> DeleteMarked;
    // Undo and redo of the worksheet's changes ("Rückgängig", "Wiederholen", Ctrl+Z, Ctrl+Shift+Z,
    // Ctrl+Y).
    std::function<void()> Undo;
    std::function<void()> Redo;
    // Told when the user's first connection ever starts (remembered in the settings).
    std::function<void()> FirstConnected;
    // Told when the user changed how the project's ports connect (the project changed).
    std::function<void()> AllOrNoneChanged;
    // Told how long each connection pass took, with the view updates.
    std::function<void(std::chrono::steady_clock::duration)> PassTimed;
    // The quick view follows the connection: told when the tick starts or stops, ticked with it.
    std::function<void(bool running)> TickTimerChanged;
    std::function<void()> Ticked;

    // TConnectionView.
    void ShowStatus(TColor color, const std::string& text) override;
    void ShowAlive(bool visible) override;
    void SetAliveColor(TColor color) override;
    void ProcessEvents() override;
    void SetTickTimer(bool running) override;
    void SetConnectionPass(bool running) override;
    void SetRetryTimer(bool running) override;
    void UpdateFrames() override;
    void RefreshTerminal() override;
    void ShowMessage(const std::string& text, TMessageClosed closed) override;
    // The reason shows as the status text's tool tip.
    void ShowConnectError(const std::string& reason) override;
    // The drop counts show as lines of the status text's tool tip, after the reason.
    void ShowDropReports(const std::vector<std::string>& reports) override;

    bool TickTimerActive() const { return FTickTimer.isActive(); }
    bool ConnectionPassActive() const { return FPassTimer.isActive(); }
    int ConnectionPassInterval() const { return FPassTimer.interval(); }
    bool RetryTimerActive() const { return FRetryTimer.isActive(); }

    // Whether the user chose to reconnect automatically (remembered in the settings).
    static bool AutoReconnectChosen();

    // Where the program keeps what it remembers between runs (not the project).
    static QString SettingsOrganization() { return QStringLiteral("Signalo"); }
    static QString SettingsApplication() { return QStringLiteral("Signalo"); }
    static QString AutoReconnectKey() { return QStringLiteral("connection/autoReconnect"); }
    static QString ConnectedOnceKey() { return QStringLiteral("connection/connectedOnce"); }
    // Whether the user has ever connected with this program.
    static bool ConnectedBefore();

    // Handlers.
    void ButtonConnectClick();
    void ButtonDisconnectClick();
    void ButtonValResetClick();
    void BitBtnRecvSimuClick();
    // Enter runs the simulated receive and is swallowed; returns whether it was.
    bool EditSimulateRecvKeyPress(int key);
    void BitBtnSendSimuClick();
    bool EditSimulateSendKeyPress(int key);
    void ButtonDeleteClick();
    void ButtonUndoClick();
    void ButtonRedoClick();
    void ButtonAddGraphClick() { addInstrument(ButtonAddGraph); }
    void ButtonAddDigitalClick() { addInstrument(ButtonAddDigital); }
    void ButtonAddTimeChartClick() { addInstrument(ButtonAddTimeChart); }
    void ButtonAddMultiTimeChartClick() { addInstrument(ButtonAddMultiTimeChart); }
    void ButtonAddRemoteLabelClick() { addInstrument(ButtonAddRemoteLabel); }
    void ButtonAddStringSendClick() { addInstrument(ButtonAddStringSend); }
    void ButtonAddButtonClick() { addInstrument(ButtonAddButton); }
    void ButtonAddLedClick() { addInstrument(ButtonAddLed); }
    void ButtonAddFileRecClick() { addInstrument(ButtonAddFileRec); }
    // Remembers the option and hands it to the channel table.
    void CheckAutoReconnectChange();
    void CheckBox1Change();
    void ButtonClearClick();
    void CheckBox2Change();
    void ButtonClear1Click();
    void BitBtnEntfClick();
    // The project's choice that its ports connect all or none; a connection ends first.
    void CheckAllOrNoneChange();
    // Shows the choice of a project just opened or started.
    void ShowAllOrNone(bool on);
    // A port of the kind with its defaults, added by its button on the interface page.
    void AddPortClick(int32_t kindCode);
    void NewClick();
    void OpenClick();
    void SaveAsClick();
    void SaveClick();
    void IconButton5Click();
    void FormCloseQuery();

    // Title strip.
    TIconButton* IconButton1 = nullptr;
    TIconButton* IconButton2 = nullptr;
    TIconButton* IconButton3 = nullptr;
    TIconButton* IconButton4 = nullptr;
    TIconButton* IconButton5 = nullptr;
    TShape* ConnectStatus3 = nullptr;
    QLabel* StatusLabel = nullptr;
    TShape* Alive = nullptr;
    TShape* StripLine = nullptr;
    // Which port failed at the last "Verbinden" and why; hidden while nothing failed.
    QLabel* ConnectFailureLine = nullptr;

    // Tool area. Only the edit page, where the program starts, is made with the window.
    QStackedWidget* Notebook1 = nullptr;
    QWidget* PageRun = nullptr;
    QWidget* PageEdit = nullptr;
    QWidget* PageConsole = nullptr;
    QWidget* PageTerm = nullptr;
    QWidget* PageInterface = nullptr;

private:
    TToolPage FRunPage{*this, &TMainForm::buildRunPage};
    TToolPage FConsolePage{*this, &TMainForm::buildConsolePage};
    TToolPage FTermPage{*this, &TMainForm::buildTermPage};
    TToolPage FInterfacePage{*this, &TMainForm::buildInterfacePage};

public:
    TPageWidget<QPushButton> ButtonConnect{FRunPage};
    TPageWidget<QPushButton> ButtonDisconnect{FRunPage};
    TPageWidget<QCheckBox> CheckAutoReconnect{FRunPage};
    TPageWidget<QPushButton> ButtonValReset{FRunPage};
    TPageWidget<QLineEdit> EditSimulateRecv{FRunPage};
    TPageWidget<QPushButton> BitBtnRecvSimu{FRunPage};
    TPageWidget<QLineEdit> EditSimulateSend{FRunPage};
    TPageWidget<QPushButton> BitBtnSendSimu{FRunPage};
    TPageWidget<TShape> PanelRecvSimu{FRunPage};
    TPageWidget<TShape> PanelSendSimu{FRunPage};

    QPushButton* ButtonDelete = nullptr;
    // Enabled only while there is something to undo or redo.
    QPushButton* ButtonUndo = nullptr;
    QPushButton* ButtonRedo = nullptr;
    QPushButton* ButtonAddGraph = nullptr;
    QPushButton* ButtonAddDigital = nullptr;
    QPushButton* ButtonAddTimeChart = nullptr;
    QPushButton* ButtonAddMultiTimeChart = nullptr;
    QPushButton* ButtonAddRemoteLabel = nullptr;
    QPushButton* ButtonAddStringSend = nullptr;
    QPushButton* ButtonAddButton = nullptr;
    QPushButton* ButtonAddLed = nullptr;
    QPushButton* ButtonAddFileRec = nullptr;

    TPageWidget<TShape> StatusFrame1{FConsolePage};
    TPageWidget<QCheckBox> CheckBox2{FConsolePage};
    TPageWidget<QPushButton> ButtonClear1{FConsolePage};
    TPageWidget<QPushButton> ButtonConnect2{FConsolePage};
    TPageWidget<QPushButton> ButtonDisconnect2{FConsolePage};
    TPageWidget<QPlainTextEdit> HelpConsole{FConsolePage};

    TPageWidget<TShape> StatusFrame{FTermPage};
    TPageWidget<QCheckBox> CheckBox1{FTermPage};
    TPageWidget<QPushButton> ButtonClear{FTermPage};
    TPageWidget<QPushButton> ButtonConnect1{FTermPage};
    TPageWidget<QPushButton> ButtonDisconnect1{FTermPage};
    TPageWidget<QPlainTextEdit> HelpTerm{FTermPage};

    TPageWidget<QPushButton> BitBtnEntf{FInterfacePage};
    TPageWidget<QCheckBox> CheckAllOrNone{FInterfacePage};
    TPageWidget<QPlainTextEdit> HelpInterface{FInterfacePage};

    // Sheet area.
    QWidget* Panel1 = nullptr;
    QWidget* PanelProperties = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A widget that keeps its distance to the right edge.
    struct TAnchor {
        QPointer<QWidget> Widget;
        int RightGap = 0;
        bool Stretch = false;
    };

    void buildTitleStrip();
    void buildRunPage();
    void buildEditPage();
    // The object names of a monitor page's controls.
    struct TMonitorNames {
        const char* Frame;
        const char* Check;
        const char* Clear;
        const char* Connect;
        const char* Disconnect;
        const char* Help;
    };

    void buildMonitorPage(QWidget* page, const TMonitorNames& names, TShape*& frame, QCheckBox*& check,
                          const QString& checkCaption, QPushButton*& clear, QPushButton*& connectButton,
                          QPushButton*& disconnectButton, QPlainTextEdit*& help,
                          const QStringList& helpLines);
    void buildConsolePage();
    void buildTermPage();
    void buildInterfacePage();
    // Makes the widgets of the tool page at this index if they are not made yet.
    void buildToolPage(int index);
    void connectionPass();
    void addInstrument(const QPushButton* button);
    void updateTerminalFrame();
    void updateConsoleFrame();
    // Shows why a connect failed under the status shape and as its tooltip; empty: nothing.
    bool connected() const;
    // Slows the pass down after a quiet moment while connected, and speeds it up again at once.
    void paceConnectionPass();
    // The status's tool tip: the connect error and the drop counts, a line each.
    void updateStatusToolTip();

    QTimer FTickTimer;
    QTimer FPassTimer;
    QTimer FRetryTimer;
    std::vector<TAnchor> FAnchors;
    std::map<const QPushButton*, std::function<void()>> FInstrumentKinds;
    static constexpr uint64_t kNeverShown = ~uint64_t{0};
    uint64_t FShownConsoleVersion = kNeverShown;
    uint64_t FShownCommandVersion = kNeverShown;
    // The current pass showed something new; passes in a row that showed nothing.
    bool FPassShowed = false;
    int FQuietPasses = 0;
    QString FConnectError;
    QStringList FDropReports;
};
