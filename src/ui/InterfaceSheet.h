#pragma once

#include "core/Settings.h"
#include "ports/Port.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFormLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QShowEvent;
class QPlainTextEdit;
class QResizeEvent;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class TInterfaceSheet;
class TPortList;
struct TPortKind;

// One port's box in the sheet's column: its kind's picture and title and its info line.
// Owned by its port, shown as a child of the sheet's column.
class TPortBox final : public QFrame, public TPortBoxLink {
    Q_OBJECT

public:
    // Title, settings, state and why it failed, one line each.
    static constexpr int kHeight = 82;

    TPortBox(TInterfaceSheet& sheet, TSGPort& port, const TPortKind& kind);
    ~TPortBox() override;

    // Sets the info line from the port.
    void UpdateView() override;

    const TPortKind& Kind;
    QLabel* TitleLabel = nullptr;
    QLabel* InfoLabel = nullptr;
    // None once the box has been taken off the sheet on its way out.
    TSGPort* Port = nullptr;
    QLabel* Icon = nullptr;
    // How the port stands ("Verbunden", "Warte auf Gerät…", ...).
    QLabel* StateLabel = nullptr;
    // Why it failed or was lost, in red; empty while nothing is wrong.
    QLabel* NoteLabel = nullptr;
    // Connects or disconnects this port alone (not while the ports connect all or none).
    QPushButton* SwitchButton = nullptr;
    // Opens the window of what a receiving port's device sent; none for a sending port.
    QPushButton* RawDataButton = nullptr;

    void SwitchButtonClick();
    void RawDataButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TInterfaceSheet;

    void updateState();
    // " · 12,0 Werte/s · letzter Wert vor 0,3 s" while connected; `note` says how many lines
    // could not be read, or that none could.
    QString readingText(const TReceivingPort& port, bool connected, QString& note);
    void showNote(const QString& note);
    void placeChildren();

    TInterfaceSheet* FSheet = nullptr;
    // The values counted at the last look and when, for the values a second.
    uint64_t FRateValues = 0;
    int64_t FRateSinceMs = -1;
    double FRate = 0.0;
};

// The sheet where the ports are configured: a column with one box per port and, for the
// selected box, the settings page of its kind, built from the kind's settings.
class TInterfaceSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxListedPorts = 100;
    static constexpr TBounds<int32_t> kUdpPortBounds{1, 65535};
    // How often the boxes and the page show names a port has newly assigned while the sheet is
    // shown (SetRefreshInterval changes it).
    static constexpr int kRefreshMs = 1000;

    // One settings page per kind of `kinds` (by default every registered kind).
    explicit TInterfaceSheet(TPortList& ports, QWidget* parent = nullptr);
    TInterfaceSheet(TPortList& ports, const std::vector<const TPortKind*>& kinds, QWidget* parent = nullptr);
    ~TInterfaceSheet() override;

    // The port list's box factory: a box of the port's kind at the end of the column.
    std::unique_ptr<TPortBoxLink> MakeBox(TSGPort& port);

    // Refreshes the info line of every box.
    void UpdateView();
    void SelectBox(TPortBox* box);
    void Deselect();
    void RemoveSelectedPort();
    // Stacks the boxes in list order and puts the line below the last one.
    void Relayout();
    // Lists the serial ports the system reports as present, and offers them first in the
    // device field's list.
    void UpdatePorts();
    // The device names the port list offers on every system: /dev/ttyUSB0-9, /dev/ttyACM0-9.
    static QStringList UsualPortNames();
    void HideSettings();
    // Removes every port, and with them every box.
    void RemoveAll();
    // Applies what is typed on the settings page but not yet confirmed (saving takes it along).
    void ApplyPendingEdit();
    // The time between two refreshes of the boxes and the page, kRefreshMs at first. A refresh
    // leaves every field alone that has the focus or holds something not yet applied.
    void SetRefreshInterval(int ms);
    // Applies every field of the shown page to the selected port.
    void ApplyPage();

    TPortBox* SelectedBox() const { return FSelectedBox; }
    QList<TPortBox*> Boxes() const { return FPortBoxList; }
    // The settings page of a kind, made if it was not yet; nullptr for a kind the sheet does
    // not know.
    QWidget* Page(int32_t kindCode);
    // A field or a report line of the pages, by its object name (every page is made first).
    template <class Widget> Widget* Field(const char* name) {
        buildAllPages();
        return static_cast<const QWidget*>(pagesArea())->findChild<Widget*>(QString::fromLatin1(name));
    }

    void ButtonRefreshClick();

    // Names of the present serial ports; ListSerialPorts unless a test puts in its own.
    std::function<std::vector<std::string>()> ListPorts;
    // Told whenever a port was added, removed or given new settings here.
    std::function<void()> Changed;

    QScrollArea* Background = nullptr;
    QFrame* PanelPB = nullptr;
    QScrollArea* ScrollBoxPB = nullptr;
    QFrame* Frame = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    // The device list of the serial page and the list of present devices beside it.
    QComboBox* ComboBoxPort = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* ButtonRefresh = nullptr;

    // One field of a page, bound to one setting (defined with the sheet).
    class TField;

private:
    friend class TPortBox;
    class TPageBuilder;

    struct TKindPage {
        const TPortKind* Kind = nullptr;
        QWidget* Page = nullptr;
        std::vector<std::unique_ptr<TField>> Fields;
        // Whether the page's fields are made.
        bool Built = false;
    };

    // The widget holding the settings pages.
    const QWidget* pagesArea() const;
    // Makes the page's fields, once.
    void buildPage(TKindPage& page);
    void buildAllPages();
    // The settings area as tall as the tallest page made so far.
    void fitNotebook();
    TKindPage* pageOf(const TPortBox* box);
    // Shows the port's settings in every field of the page, also in one being edited.
    void fillPage(const TKindPage& page, const TSGPort& port);
    // Shows on the boxes and the selected port's page what the ports have now, except in the
    // fields being edited.
    void refreshNames();
    // Whether a field of the shown page has the focus or holds something not yet applied.
    bool pageEdited();
    // Shows the devices of the last look on the serial page, if both exist.
    void showPresentPorts();
    void fitColumnWidth();
    // Moves the keyboard focus off the settings pages, so an edit in progress reaches the
    // port it was made for before the selection changes.
    void finishPendingEdit();
    // Called by a box that goes: the sheet keeps no pointer to it.
    void forgetBox(TPortBox* box);
    void changed() const;

    TPortList& FPorts;
    QWidget* FColumn = nullptr;
    QList<TPortBox*> FPortBoxList;
    TPortBox* FSelectedBox = nullptr;
    std::vector<TKindPage> FPages;
    QTimer* FRefresh = nullptr;
    // Set while the pages are filled from a port, so that the controls' change signals do not
    // write the half-filled pages back.
    bool FFilling = false;
    // The serial devices present at the last look, and whether there was one.
    std::vector<std::string> FPresentPorts;
    bool FPortsLooked = false;
};
