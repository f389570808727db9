#pragma once

#include "core/Settings.h"
#include "ports/Port.h"

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QString>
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
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TComPort;
class TInterfaceSheet;
class TPortList;
class TUDPRecv;
class TUDPSend;

// One port's box in the sheet's column: its picture, its title and a line of its settings.
// Owned by its port, shown as a child of the sheet's column.
class TPortBox : public QFrame, public TPortBoxLink {
    Q_OBJECT

public:
    static constexpr int kHeight = 55;

    ~TPortBox() override;

    // Sets the info line from the port.
    void UpdateView() override;

    // 1 serial, 2 UDP receive, 3 UDP send; also the settings page number plus 1.
    int32_t Kind = 0;
    QLabel* TitleLabel = nullptr;
    QLabel* InfoLabel = nullptr;
    // None once the box has been taken off the sheet on its way out.
    TSGPort* Port = nullptr;
    QLabel* Icon = nullptr;

protected:
    TPortBox(TInterfaceSheet& sheet, TSGPort& port, int32_t kind, const QString& title,
             const QString& pictureName);

    virtual QString InfoText() const = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TInterfaceSheet;

    TInterfaceSheet* FSheet = nullptr;
};

// The box of a serial port.
class TPBCom final : public TPortBox {
    Q_OBJECT

public:
    TPBCom(TInterfaceSheet& sheet, TComPort& port);
    TComPort& ComPort() const { return FComPort; }

protected:
    QString InfoText() const override;

private:
    TComPort& FComPort;
};

// The box of a UDP receive port.
class TPBUdpRecv final : public TPortBox {
    Q_OBJECT

public:
    TPBUdpRecv(TInterfaceSheet& sheet, TUDPRecv& port);
    TUDPRecv& RecvPort() const { return FRecvPort; }

protected:
    QString InfoText() const override;

private:
    TUDPRecv& FRecvPort;
};

// The box of a UDP send port.
class TPBUdpSend final : public TPortBox {
    Q_OBJECT

public:
    TPBUdpSend(TInterfaceSheet& sheet, TUDPSend& port);
    TUDPSend& SendPort() const { return FSendPort; }

protected:
    QString InfoText() const override;

private:
    TUDPSend& FSendPort;
};

// The sheet where the ports are configured: a column with one box per port and, for the
// selected box, the settings page of its kind.
class TInterfaceSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxListedPorts = 100;
    static constexpr TBounds<int32_t> kUdpPortBounds{1, 65535};
    // A baud rate is any positive 32-bit number; the line and its driver decide what they can do.
    static constexpr TBounds<int32_t> kBaudRateBounds{1, 2147483647};

    explicit TInterfaceSheet(TPortList& ports, QWidget* parent = nullptr);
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
    // serial page's port list.
    void UpdatePorts();
    // The device names the port list offers on every system: /dev/ttyUSB0-9, /dev/ttyACM0-9.
    static QStringList UsualPortNames();
    void HideSettings();
    // Removes every port, and with them every box.
    void RemoveAll();
    // Applies what is typed on the settings page but not yet confirmed (saving takes it along).
    void ApplyPendingEdit();

    TPortBox* SelectedBox() const { return FSelectedBox; }
    QList<TPortBox*> Boxes() const { return FPortBoxList; }

    // Handlers of the settings pages.
    void ComboBoxEditingDone();
    void ParamsUDPRecvEditingDone();
    void ParamsUdpSendEditingDone();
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
    QWidget* PageComPort = nullptr;
    QWidget* PageUDPRecv = nullptr;
    QWidget* PageUDPSend = nullptr;
    QComboBox* ComboBoxPort = nullptr;
    QComboBox* ComboBoxBaudrate = nullptr;
    QComboBox* ComboBoxDatenbit = nullptr;
    QComboBox* ComboBoxParity = nullptr;
    QComboBox* ComboBoxStoppbit = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* ButtonRefresh = nullptr;
    QComboBox* ComboBoxUdpRecvIP = nullptr;
    QLineEdit* EditUDPRecvPort = nullptr;
    QComboBox* ComboBoxUdpSendIP = nullptr;
    QLineEdit* EditUDPSendPort = nullptr;
    // The red lines under the number fields: why a typed value was refused; empty once one is taken.
    QLabel* BaudrateReport = nullptr;
    QLabel* UDPRecvPortReport = nullptr;
    QLabel* UDPSendPortReport = nullptr;

private:
    friend class TPortBox;

    void buildComPage();
    void buildUdpRecvPage();
    void buildUdpSendPage();
    void fillComPage(const TComPort& port);
    void fillUdpRecvPage(const TUDPRecv& port);
    void fillUdpSendPage(const TUDPSend& port);
    void fitColumnWidth();
    // Moves the keyboard focus off the settings pages, so an edit in progress reaches the
    // port it was made for before the selection changes.
    void finishPendingEdit();
    // Called by a box that goes: the sheet keeps no pointer to it.
    void forgetBox(TPortBox* box);
    // The field's text (without blanks around it) when it is a port number from 1 to 65535, else
    // the stored port; the field shows the result, the report line why a typed port was refused.
    static std::string takePortNumber(QLineEdit& edit, QLabel& report, const std::string& stored);
    // A report line in the field column of a form, under the field just added.
    static QLabel* addReportLine(QFormLayout& form);
    void changed() const;

    TPortList& FPorts;
    QWidget* FColumn = nullptr;
    QList<TPortBox*> FPortBoxList;
    TPortBox* FSelectedBox = nullptr;
    // Set while the pages are filled from a port, so that the controls' change signals do not
    // write the half-filled pages back.
    bool FFilling = false;
    // Whether the baud rate was typed since it was last judged: only that is news for its report.
    bool FBaudRateTyped = false;
};
