/*
 * Tests of the interface sheet: its column of port boxes, the selection, the per-kind settings
 * pages, editing and input checking, removal, and the input-format rows of receiving ports. The
 * fixture builds a TPortList whose box factory calls the sheet's MakeBox, so adding a port to the
 * list puts a box in the sheet's column. Tests drive the sheet with simulated clicks and keys,
 * then check both the widgets and the fields of the port objects. A few tests build their own list
 * and sheet because they need a particular port context or control over which object is destroyed
 * first.
 */
#include "ui/InterfaceSheet.h"

#include "WaitUntil.h"
#include "instruments/Pictures.h"
#include "ports/ComPort.h"
#include "ports/KeptPasswords.h"
#include "ports/MqttPort.h"
#include "ports/NetworkTestSupport.h"
#include "ports/PortList.h"
#include "ports/SerialLine.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "ports/UdpPort.h"
#include "project/PortKind.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Window-role palette colours the tests expect on a box that is not selected; colourOf reads this
// role.
const QColor kNormal(222, 222, 222);
// Window-role palette colour the tests expect only on the one selected box.
const QColor kSelected(196, 222, 225);
// Upper bound for qWaitFor polls, such as a popup appearing, focus arriving or a removed box being
// deleted.
constexpr int kWaitMs = 5000;

// Reads the colour a box set on its palette, not the pixels it painted, so the check needs no grab
// of the screen.
QColor colourOf(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

// Types a text into a line edit in place of its contents and finishes with Return.
void typeAndFinish(QLineEdit* edit, const QString& text) {
    // Selecting everything first makes the typed text replace the old contents rather than being
    // inserted into them.
    edit->selectAll();
    // keyClicks with an empty text types nothing and would leave the old text selected, so Delete
    // is needed to clear the field for the empty case.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // Return is what confirms the edit, so the sheet takes the value from this key press.
    QTest::keyClick(edit, Qt::Key_Return);
}

// The headings shown on a settings page.
QStringList labelsOn(const QWidget* page) {
    // findChildren searches recursively, so labels nested inside group widgets of the page are
    // included; callers test only whether a text is present, so the order of the list does not
    // matter.
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Counts the key presses that reach a widget, including those its children pass on.
class TKeyRecorder : public QObject {
public:
    // Number of KeyPress events seen by the watched object since the recorder was installed.
    int KeyPresses = 0;

protected:
    // Counts only and returns the base class result, so every event still travels on. Installed on
    // a parent, it sees a key only when the child ignored that key and Qt passed it up.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++KeyPresses;
        return QObject::eventFilter(watched, event);
    }
};

// A sheet on screen whose boxes are made by the port list, as in the program.
class InterfaceSheetTest : public ::testing::Test {
protected:
    // Ports is declared before Sheet, so the list exists when the sheet is constructed with it and
    // is destroyed after the sheet.
    InterfaceSheetTest() : Sheet(Ports) {
        // The factory is set only after both members exist; from here on each Add on Ports creates
        // a box through the sheet.
        Ports.SetBoxFactory([this](TSGPort& port) { return Sheet.MakeBox(port); });
        // The fixed size gives the column and the settings pages room side by side; the click
        // coordinates used by several tests, such as (372, 100) and (600, 500), assume this size.
        Sheet.resize(1000, 600);
        Sheet.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Sheet));
        // An active window is needed for the focus checks, such as a clicked box having focus or a
        // line edit accepting keys.
        Sheet.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Sheet));
    }

    // Default point for clicks on a box; tests that need a box's title label or another spot pass
    // their own point.
    void click(QWidget* widget, QPoint at = QPoint(200, 10)) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
    // The widget inside the scroll area in which the boxes are stacked, so box geometry is
    // measured in its coordinates.
    QWidget* column() const { return Sheet.ScrollBoxPB->widget(); }

    TPortList Ports{TPortContext{}};
    TInterfaceSheet Sheet;
};

// One port of each of the six kinds, in list order, checked against its box's title, info line,
// picture and place.
TEST_F(InterfaceSheetTest, BoxesFollowThePortListWithTitleInfoAndPicture) {
    Ports.Add<TComPort>();
    Ports.Add<TUDPRecv>();
    Ports.Add<TUDPSend>();
    Ports.Add<TTcpClientPort>();
    Ports.Add<TTcpServerPort>();
    Ports.Add<TMqttPort>();

    struct TExpected {
        int32_t Kind;
        QString Title;
        QString Info;
        QString Picture;
    };
    // The info lines are those of freshly added ports with default settings; the TCP server line
    // also counts its connected devices.
    const std::vector<TExpected> expected = {
        {1, "Serielle Schnittstelle", "COM5 | 115200 |", "44x12_COM"},
        {2, QString::fromUtf8("IP/UDP Socket für Empfang"), "192.168.2.8 | 15005 |", "44x12_UDPRecv"},
        {3, "IP/UDP Socket zum Senden", "192.168.2.7 | 15005 |", "44x12_UDPSend"},
        {4, "TCP-Verbindung", "192.168.4.1 | 23 |", "44x12_TCP"},
        {5, "TCP-Server", "0.0.0.0 | 15010 | 0 verbunden |", "44x12_TCPServer"},
        {6, "MQTT", "localhost | 1883 | signalo/# |", "44x12_MQTT"},
    };
    const QList<TPortBox*> boxes = Sheet.Boxes();
    ASSERT_EQ(boxes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        TPortBox* box = boxes[i];
        // The box is handed to its port as well, so the port's Box and the sheet's list must name
        // the same widget.
        EXPECT_EQ(box, dynamic_cast<TPortBox*>(Ports[i]->Box.get()));
        EXPECT_EQ(box->Port, Ports[i]);
        EXPECT_EQ(box->Kind.Record.KindCode, expected[i].Kind);
        EXPECT_EQ(box->TitleLabel->text(), expected[i].Title);
        EXPECT_EQ(box->InfoLabel->text(), expected[i].Info);
        EXPECT_EQ(box->Icon->pixmap().toImage(), Picture(expected[i].Picture).toImage());
        // Boxes are stacked with a one-pixel gap above each: box i starts at 1 + i * (kHeight +
        // 1), so the third box (i = 2) starts at 2 * kHeight + 3.
        EXPECT_EQ(box->geometry(),
                  QRect(0, 1 + i * (TPortBox::kHeight + 1), column()->width(), TPortBox::kHeight));
        EXPECT_EQ(colourOf(box), kNormal);
        EXPECT_TRUE(box->isVisible());
    }
    // The one-pixel Frame lies directly under the last box: the sixth box's top, 1 + 5 * (kHeight
    // + 1), plus its height.
    EXPECT_EQ(Sheet.Frame->geometry(),
              QRect(0, 1 + 5 * (TPortBox::kHeight + 1) + TPortBox::kHeight, column()->width(), 1));
    // No box has been clicked yet, so no settings page is shown.
    EXPECT_FALSE(Sheet.Notebook1->isVisible());
}

// Built without the fixture because the kept-password store must be given in the sixth slot of the
// port context; the other slots are left null.
TEST(InterfaceSheetPasswordTest, APasswordTypedOnTheMqttPageIsKeptForItsBrokerAndUser) {
    TKeptPasswords kept;
    TPortList ports{TPortContext{nullptr, nullptr, nullptr, nullptr, nullptr, &kept}};
    TInterfaceSheet sheet(ports);
    ports.SetBoxFactory([&sheet](TSGPort& port) { return sheet.MakeBox(port); });
    sheet.resize(1000, 600);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* first = ports.Add<TMqttPort>();
    auto* second = ports.Add<TMqttPort>();
    // Both ports keep the default broker address and port and get the same user, so they share one
    // key in the store.
    first->User = second->User = "anna";

    QTest::mouseClick(sheet.Boxes()[0], Qt::LeftButton, {}, QPoint(200, 10));
    auto* edit = sheet.Field<QLineEdit>("EditMqttPassword");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // Nothing has been kept for this broker and user, so the password field starts empty and hides
    // what is typed.
    EXPECT_EQ(edit->text(), "");
    edit->setFocus();
    QTest::keyClicks(edit, "geheim");
    QTest::keyClick(edit, Qt::Key_Return);
    // The store's key joins host, port and user as "host:port|user", and Return both stores the
    // password and sets it on the first port.
    EXPECT_EQ(kept.Kept, (std::map<std::string, std::string>{{"localhost:1883|anna", "geheim"}}));
    EXPECT_EQ(first->Password, "geheim");

    // Another port of the same broker and user shows the kept password.
    QTest::mouseClick(sheet.Boxes()[1], Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(edit->text(), "geheim");
}

// A real server on a free loopback TCP port with one test client connected; its box should count
// that device.
TEST_F(InterfaceSheetTest, TheServersBoxCountsTheDevicesConnected) {
    auto* server = Ports.Add<TTcpServerPort>();
    server->IP = "127.0.0.1";
    const uint16_t number = freeTcpPort();
    server->Port = std::to_string(number);
    server->Connect();
    ASSERT_TRUE(server->IsConnected()) << server->ConnectError;
    // Receiving must be started for the server to accept the client; the connect below would not
    // be counted otherwise.
    ASSERT_TRUE(server->StartReceiving());
    TestTcpClient device;
    ASSERT_TRUE(device.connect(number));
    // The sheet refreshes its boxes while it is shown.
    TPortBox* box = Sheet.Boxes()[0];
    const QString expected = QStringLiteral("127.0.0.1 | %1 | 1 verbunden |").arg(number);
    // The refresh runs from the event loop, so the predicate pumps events itself before reading
    // the label.
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return box->InfoLabel->text() == expected;
    })) << box->InfoLabel->text().toStdString();
    // Closes the listening socket before the fixture's list and sheet are destroyed.
    server->Disconnect();
}

TEST_F(InterfaceSheetTest, PicturesArePaintedAndFoundWithoutRegardToCase) {
    // Names in mixed case must find the same pictures as the exact names, each 44 by 12 pixels.
    for (const char* name : {"44x12_COM", "44x12_udprecv", "44X12_UDPSEND", "44x12_tcp"}) {
        SCOPED_TRACE(name);
        const QPixmap& picture = Picture(QString::fromLatin1(name));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(44, 12));
    }
    // Two kinds get different pictures, so a lookup that returned one picture for every name would
    // fail here.
    EXPECT_NE(Picture("44x12_COM").toImage(), Picture("44x12_UDPRecv").toImage());
    // A name with no picture gives a null pixmap rather than any other picture.
    EXPECT_TRUE(Picture("44x12_Modem").isNull());
}

TEST_F(InterfaceSheetTest, ClickingABoxSelectsItAndShowsThePageOfItsKind) {
    Ports.Add<TComPort>();
    Ports.Add<TUDPRecv>();
    Ports.Add<TUDPSend>();
    const QList<TPortBox*> boxes = Sheet.Boxes();

    struct TCase {
        const char* Name;
        int Box;
        // Different points test that clicks on the box's child widgets select the box as well as
        // clicks on the box itself.
        QPoint At; // on the box itself or on its title label
        QWidget* Page;
        QString Heading;
    };
    // The serial page is visited twice with different headings to check that it holds both its
    // title and the list of present interfaces.
    const std::vector<TCase> cases = {
        {"serial", 0, QPoint(300, 45), Sheet.Page(TComPort::kKindCode), "Serielle Schnittstelle"},
        {"udp receive", 1, QPoint(60, 8), Sheet.Page(TUDPRecv::kKindCode),
         QString::fromUtf8("UDP Socket für Empfang")},
        {"udp send", 2, QPoint(10, 10), Sheet.Page(TUDPSend::kKindCode), "UDP Socket zum Senden"},
        {"serial again", 0, QPoint(60, 33), Sheet.Page(TComPort::kKindCode),
         QString::fromUtf8("Verfügbare Schnittstellen")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        click(boxes[c.Box], c.At);
        EXPECT_EQ(Sheet.SelectedBox(), boxes[c.Box]);
        // Exactly one box carries the selected colour after each click; the one selected before
        // goes back to normal.
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(colourOf(boxes[i]), i == c.Box ? kSelected : kNormal) << "box " << i;
        EXPECT_TRUE(Sheet.Notebook1->isVisible());
        EXPECT_EQ(Sheet.Notebook1->currentWidget(), c.Page);
        EXPECT_TRUE(labelsOn(c.Page).contains(c.Heading));
        // The clicked box takes keyboard focus, which is what lets the Delete key remove it in a
        // later test.
        EXPECT_TRUE(boxes[c.Box]->hasFocus());
    }
}

TEST_F(InterfaceSheetTest, SelectingASerialBoxFillsTheSerialPageFromItsPort) {
    TComPort* first = Ports.Add<TComPort>();
    TComPort* second = Ports.Add<TComPort>();
    first->PortName = "/dev/ttyUSB1";
    first->BaudRate = 9600;
    first->DataBits = 7;
    first->Parity = 'O';
    first->StopBits = 2;
    // The fields were set directly on the port, so UpdateView is called before the click to bring
    // the box's info line up to date.
    Sheet.UpdateView();

    click(Sheet.Boxes()[0]);
    EXPECT_EQ(Sheet.ComboBoxPort->currentText(), "/dev/ttyUSB1");
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxBaudrate")->currentText(), "9600");
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxDatenbit")->currentText(), "7");
    // The parity code 'O' is shown as its German name; 'N' appears below as "Keine".
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxParity")->currentText(), "Ungerade");
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxStoppbit")->currentText(), "2");

    // Filling the page for the second port must not write the first port's settings into it.
    click(Sheet.Boxes()[1]);
    EXPECT_EQ(Sheet.ComboBoxPort->currentText(), "COM5");
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxBaudrate")->currentText(), "115200");
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxDatenbit")->currentText(), "8");
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxParity")->currentText(), "Keine");
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxStoppbit")->currentText(), "1");
    // Both ports still hold their own values after the page is refilled, so filling the fields did
    // not fire the handlers that write back into a port.
    EXPECT_EQ(second->BaudRate, 115200);
    EXPECT_EQ(second->Parity, 'N');
    EXPECT_EQ(first->Parity, 'O');
    EXPECT_EQ(first->StopBits, 2);
}

TEST_F(InterfaceSheetTest, SelectingAUdpReceiveBoxShowsItsAddressAndPort) {
    Ports.Add<TComPort>();
    TUDPRecv* recv = Ports.Add<TUDPRecv>();
    recv->IP = "127.0.0.1";
    recv->Port = "16000";

    // The UDP receive port is the second port in the list, so its box is the second box.
    click(Sheet.Boxes()[1]);
    EXPECT_EQ(Sheet.Notebook1->currentWidget(), Sheet.Page(TUDPRecv::kKindCode));
    EXPECT_TRUE(
        labelsOn(Sheet.Page(TUDPRecv::kKindCode)).contains(QString::fromUtf8("UDP Socket für Empfang")));
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxUdpRecvIP")->currentText(), "127.0.0.1");
    EXPECT_EQ(Sheet.Field<QLineEdit>("EditUDPRecvPort")->text(), "16000");
}

TEST_F(InterfaceSheetTest, EditingTheSerialPageChangesThePortAndItsInfo) {
    TComPort* port = Ports.Add<TComPort>();
    TPortBox* box = Sheet.Boxes()[0];
    click(box);

    // Letters are refused: rate and info line keep the default 115200.
    typeAndFinish(Sheet.Field<QComboBox>("ComboBoxBaudrate")->lineEdit(), "abc");
    EXPECT_EQ(port->BaudRate, 115200);
    EXPECT_EQ(box->InfoLabel->text(), "COM5 | 115200 |");

    typeAndFinish(Sheet.Field<QComboBox>("ComboBoxBaudrate")->lineEdit(), "9600");
    EXPECT_EQ(port->BaudRate, 9600);
    EXPECT_EQ(box->InfoLabel->text(), "COM5 | 9600 |");

    // The port list is editable, so a name not among its items is taken as typed.
    typeAndFinish(Sheet.ComboBoxPort->lineEdit(), "/dev/ttyS3");
    EXPECT_EQ(port->PortName, "/dev/ttyS3");
    EXPECT_EQ(box->InfoLabel->text(), "/dev/ttyS3 | 9600 |");

    // The fixed lists apply as soon as the user picks another item.
    QTest::keyClick(Sheet.Field<QComboBox>("ComboBoxParity"), Qt::Key_Down);
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxParity")->currentText(), "Gerade");
    // One step down from "Keine" is "Gerade", stored as the code 'E'.
    EXPECT_EQ(port->Parity, 'E');
    QTest::keyClick(Sheet.Field<QComboBox>("ComboBoxStoppbit"), Qt::Key_Down);
    EXPECT_EQ(port->StopBits, 2);
    // One step up from the default 8 data bits gives 7.
    QTest::keyClick(Sheet.Field<QComboBox>("ComboBoxDatenbit"), Qt::Key_Up);
    EXPECT_EQ(port->DataBits, 7);
    // The other settings were not touched by these changes.
    EXPECT_EQ(port->BaudRate, 9600);
    EXPECT_EQ(port->PortName, "/dev/ttyS3");
}

TEST_F(InterfaceSheetTest, EditingAUdpPageChangesItsPortAndInfo) {
    TUDPRecv* recv = Ports.Add<TUDPRecv>();
    TUDPSend* send = Ports.Add<TUDPSend>();

    struct TCase {
        const char* Name;
        int Box;
        QLineEdit* Address;
        QLineEdit* Port;
        std::string* IP;
        std::string* PortText;
    };
    // Pointers to the fields and to the port strings let one loop check both UDP kinds with the
    // same steps.
    const std::vector<TCase> cases = {
        {"receive", 0, Sheet.Field<QComboBox>("ComboBoxUdpRecvIP")->lineEdit(),
         Sheet.Field<QLineEdit>("EditUDPRecvPort"), &recv->IP, &recv->Port},
        {"send", 1, Sheet.Field<QComboBox>("ComboBoxUdpSendIP")->lineEdit(),
         Sheet.Field<QLineEdit>("EditUDPSendPort"), &send->IP, &send->Port},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPortBox* box = Sheet.Boxes()[c.Box];
        click(box);
        typeAndFinish(c.Address, "127.0.0.1");
        EXPECT_EQ(*c.IP, "127.0.0.1");
        typeAndFinish(c.Port, "16001");
        EXPECT_EQ(*c.PortText, "16001");
        // The info line joins address and port as "address | port |".
        EXPECT_EQ(box->InfoLabel->text(), "127.0.0.1 | 16001 |");
    }
    // Each page wrote only to its own port.
    EXPECT_EQ(Sheet.Boxes()[0]->InfoLabel->text(), "127.0.0.1 | 16001 |");
}

TEST_F(InterfaceSheetTest, RemovingTheMiddleBoxMovesTheThirdUpAndRemovesItsPort) {
    struct TCase {
        const char* Name;
        bool ByKey;
    };
    // Each case starts from an empty list, so the second case does not see the ports left by the
    // first.
    for (const TCase c : {TCase{"Delete key on the box", true}, TCase{"RemoveSelectedPort", false}}) {
        SCOPED_TRACE(c.Name);
        Sheet.RemoveAll();
        TSGPort* first = Ports.Add<TComPort>();
        TSGPort* middle = Ports.Add<TUDPRecv>();
        TSGPort* third = Ports.Add<TUDPSend>();
        QList<TPortBox*> boxes = Sheet.Boxes();
        // QPointer turns null when the box is deleted; the wait at the end shows that the removed
        // box is destroyed, not merely hidden.
        QPointer<TPortBox> removed = boxes[1];

        click(boxes[1]);
        ASSERT_EQ(Sheet.SelectedBox(), boxes[1]);
        if (c.ByKey) {
            TKeyRecorder recorder;
            // Installed on the column, the recorder counts keys that a box leaves unhandled and Qt
            // passes up to the column.
            column()->installEventFilter(&recorder);
            QTest::keyClick(boxes[1], Qt::Key_Delete);
            // The box swallows Delete; other keys go on to the column.
            EXPECT_EQ(recorder.KeyPresses, 0);
            // A key the box does not use reaches the column, so the filter counts exactly one
            // press.
            QTest::keyClick(boxes[0], Qt::Key_A);
            EXPECT_EQ(recorder.KeyPresses, 1);
            column()->removeEventFilter(&recorder);
        }
        if (!c.ByKey)
            Sheet.RemoveSelectedPort();

        ASSERT_EQ(Ports.Count(), 2);
        EXPECT_EQ(Ports[0], first);
        EXPECT_EQ(Ports[1], third);
        EXPECT_EQ(Ports.IndexOf(middle), -1);
        // The sheet's list keeps the order of the remaining ports and holds the same widgets as
        // before, not new ones.
        EXPECT_EQ(Sheet.Boxes(), (QList<TPortBox*>{boxes[0], boxes[2]}));
        // The third box closes up to one pixel under the first box, the same gap as between any
        // two boxes.
        EXPECT_EQ(boxes[2]->y(), boxes[0]->y() + boxes[0]->height() + 1);
        EXPECT_EQ(Sheet.Frame->y(), boxes[2]->y() + boxes[2]->height());
        EXPECT_EQ(Sheet.SelectedBox(), nullptr);
        EXPECT_FALSE(Sheet.Notebook1->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return removed.isNull(); }, kWaitMs));
    }
}

// Without a selected box the call removes no port and no box.
TEST_F(InterfaceSheetTest, RemoveSelectedPortWithoutSelectionRemovesNothing) {
    Ports.Add<TComPort>();
    Sheet.RemoveSelectedPort();
    EXPECT_EQ(Ports.Count(), 1);
    EXPECT_EQ(Sheet.Boxes().size(), 1);
}

TEST_F(InterfaceSheetTest, ClickingTheEmptyColumnOrTheBackgroundDeselects) {
    Ports.Add<TComPort>();
    Ports.Add<TUDPRecv>();
    TPortBox* box = Sheet.Boxes()[1];

    struct TCase {
        const char* Name;
        QWidget* Target;
        QPoint At;
    };
    // Twenty pixels below the Frame lies inside the column but under every box.
    const int belowBoxes = Sheet.Frame->y() + 20;
    // Three places outside any box and outside the settings pages; the two background points rely
    // on the fixture's 1000 by 600 size.
    const std::vector<TCase> cases = {
        {"empty column", column(), QPoint(100, belowBoxes)},
        {"background between column and pages", Sheet.Background->widget(), QPoint(372, 100)},
        {"background below the pages", Sheet.Background->widget(), QPoint(600, 500)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        click(box);
        ASSERT_EQ(Sheet.SelectedBox(), box);
        click(c.Target, c.At);
        EXPECT_EQ(Sheet.SelectedBox(), nullptr);
        EXPECT_FALSE(Sheet.Notebook1->isVisible());
        EXPECT_EQ(colourOf(box), kNormal);
    }
}

// Clicks on empty parts of a settings page, unlike clicks on the background, leave the selection
// and the page in place.
TEST_F(InterfaceSheetTest, ClicksOnTheSettingsPagesKeepTheSelection) {
    Ports.Add<TComPort>();
    TPortBox* box = Sheet.Boxes()[0];
    click(box);
    click(Sheet.Page(TComPort::kKindCode), QPoint(5, 250));
    click(Sheet.Page(TComPort::kKindCode), QPoint(100, 8));
    EXPECT_EQ(Sheet.SelectedBox(), box);
    EXPECT_TRUE(Sheet.Notebook1->isVisible());
}

// The typed rate is never confirmed with Return; selecting another box must apply it to the first
// port before the page is refilled.
TEST_F(InterfaceSheetTest, AnEditInProgressReachesItsPortWhenAnotherBoxIsSelected) {
    TComPort* first = Ports.Add<TComPort>();
    TComPort* second = Ports.Add<TComPort>();
    click(Sheet.Boxes()[0]);

    QLineEdit* baud = Sheet.Field<QComboBox>("ComboBoxBaudrate")->lineEdit();
    baud->setFocus();
    // Focus arrives through the event loop, so the test waits for it before typing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return baud->hasFocus(); }, kWaitMs));
    baud->selectAll();
    QTest::keyClicks(baud, "4800");
    Sheet.SelectBox(Sheet.Boxes()[1]);

    EXPECT_EQ(first->BaudRate, 4800);
    // The second port keeps its default and its value is what the field shows afterwards.
    EXPECT_EQ(second->BaudRate, 115200);
    EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxBaudrate")->currentText(), "115200");
}

TEST_F(InterfaceSheetTest, UpdateViewShowsChangedSettingsOfEveryBox) {
    TComPort* com = Ports.Add<TComPort>();
    TUDPSend* send = Ports.Add<TUDPSend>();
    com->PortName = "/dev/ttyACM0";
    com->BaudRate = 57600;
    send->IP = "127.0.0.1";
    send->Port = "16002";
    // Fields were changed on the ports directly; UpdateView redraws every box's info line from its
    // port.
    Sheet.UpdateView();
    EXPECT_EQ(Sheet.Boxes()[0]->InfoLabel->text(), "/dev/ttyACM0 | 57600 |");
    EXPECT_EQ(Sheet.Boxes()[1]->InfoLabel->text(), "127.0.0.1 | 16002 |");
}

TEST_F(InterfaceSheetTest, UpdatePortsListsThePresentSerialPorts) {
    Ports.Add<TComPort>();
    click(Sheet.Boxes()[0]);
    // The memo holds "-" until present ports are looked up.
    EXPECT_EQ(Sheet.Memo1->toPlainText(), "-");

    // 150 names, of which the memo is expected to show only the first 100, one per line.
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i)
        many.push_back("/dev/ttyS" + std::to_string(i));
    QStringList firstHundred;
    for (int i = 0; i < 100; ++i)
        firstHundred << QStringLiteral("/dev/ttyS%1").arg(i);

    struct TCase {
        const char* Name;
        std::vector<std::string> Present;
        QString Shown;
    };
    const std::vector<TCase> cases = {
        {"none", {}, QString::fromUtf8("Keine Schnittstellen verfügbar")},
        {"three", {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"}, "/dev/ttyS0\n/dev/ttyUSB0\n/dev/ttyACM0"},
        {"150, at most 100 shown", many, firstHundred.join('\n')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The memo is reset before each case, so text left from an earlier case cannot make a
        // later case pass.
        Sheet.Memo1->setPlainText("-");
        // ListPorts supplies the present ports; the lambda captures the case by reference, which
        // stays valid through this iteration.
        Sheet.ListPorts = [&c] { return c.Present; };
        QTest::mouseClick(Sheet.ButtonRefresh, Qt::LeftButton);
        EXPECT_EQ(Sheet.Memo1->toPlainText(), c.Shown);
    }
}

// The items of a list, in order.
QStringList itemsOf(const QComboBox* combo) {
    // Items are read by index, so the list keeps the combo's order, including duplicates if there
    // are any.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST_F(InterfaceSheetTest, ThePortListOffersThePresentPortsBeforeTheUsualNames) {
    Ports.Add<TComPort>();
    click(Sheet.Boxes()[0]);
    // Before any look-up the port list offers only the sheet's twenty usual names.
    EXPECT_EQ(itemsOf(Sheet.ComboBoxPort), TInterfaceSheet::UsualPortNames()) << "before the first look";
    EXPECT_EQ(TInterfaceSheet::UsualPortNames().size(), 20);

    Sheet.ListPorts = [] { return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyAMA0"}; };
    QTest::mouseClick(Sheet.ButtonRefresh, Qt::LeftButton);
    // Present ports come first, then the usual names; only /dev/ttyUSB0 is filtered from the usual
    // names, so this expectation holds only if it is the one present name also among them.
    QStringList expected = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyAMA0"};
    for (const QString& name : TInterfaceSheet::UsualPortNames())
        if (name != QStringLiteral("/dev/ttyUSB0"))
            expected << name;
    EXPECT_EQ(itemsOf(Sheet.ComboBoxPort), expected) << "present first, each name once";
    // Repopulating the items leaves the port's own name in the edit text, and no port is changed
    // by a refresh.
    EXPECT_EQ(Sheet.ComboBoxPort->currentText(), "COM5") << "the port's own name stays shown";
    EXPECT_EQ(dynamic_cast<TComPort*>(Ports[0])->PortName, "COM5") << "refreshing changes no port";

    // A pseudo-terminal is typed by hand.
    typeAndFinish(Sheet.ComboBoxPort->lineEdit(), "/dev/pts/7");
    EXPECT_EQ(dynamic_cast<TComPort*>(Ports[0])->PortName, "/dev/pts/7");
    EXPECT_EQ(Sheet.Boxes()[0]->InfoLabel->text(), "/dev/pts/7 | 115200 |");
}

// A kind's settings page is made when a port of the kind is first selected. The present devices
// asked for before the serial page existed (the sheet's tab shown) fill it when it is made.
TEST_F(InterfaceSheetTest, APageIsMadeWhenItsKindIsFirstSelected) {
    Ports.Add<TComPort>();
    Ports.Add<TUDPRecv>();
    Sheet.ListPorts = [] { return std::vector<std::string>{"/dev/ttyS7"}; };
    // Looked up before the serial page exists; the result must be kept until the page is made.
    Sheet.UpdatePorts();
    // The serial page's widgets do not exist before a serial port is selected, so the sheet's
    // pointer is still null.
    EXPECT_EQ(Sheet.ComboBoxPort, nullptr);
    // Slot 1 of the notebook is the page shown later for the UDP receive box; it stays an empty
    // widget until that kind is selected.
    const QWidget* udpPage = Sheet.Notebook1->widget(1);
    EXPECT_TRUE(udpPage->findChildren<QWidget*>().isEmpty());

    click(Sheet.Boxes()[0]);
    ASSERT_NE(Sheet.Memo1, nullptr);
    // The look-up made earlier fills the new page's memo and puts the present port first in its
    // list.
    EXPECT_EQ(Sheet.Memo1->toPlainText(), "/dev/ttyS7");
    ASSERT_NE(Sheet.ComboBoxPort, nullptr);
    EXPECT_EQ(itemsOf(Sheet.ComboBoxPort).value(0), "/dev/ttyS7");
    EXPECT_EQ(Sheet.ComboBoxPort->currentText(), "COM5") << "the port's own name is shown";
    EXPECT_TRUE(udpPage->findChildren<QWidget*>().isEmpty()) << "the UDP page is not made yet";

    click(Sheet.Boxes()[1]);
    EXPECT_EQ(Sheet.Notebook1->currentWidget(), udpPage);
    EXPECT_FALSE(udpPage->findChildren<QLineEdit*>().isEmpty());
    EXPECT_TRUE(Sheet.Notebook1->isVisible());
    // The settings area is as tall as the pages made need.
    EXPECT_GE(Sheet.Notebook1->height(), udpPage->minimumHeight());
}

// Each list of the serial page opens on the port's value, not on its first item: after a box is
// selected, after a value is typed, and after the present ports are looked up again.
TEST_F(InterfaceSheetTest, EveryListOpensOnItsCurrentValue) {
    TComPort* com = Ports.Add<TComPort>();
    com->PortName = "/dev/ttyACM2";
    com->BaudRate = 9600;
    com->DataBits = 7;
    com->Parity = 'O';
    com->StopBits = TSerialLine::kStopBitsTwo;
    click(Sheet.Boxes()[0]);

    struct TCase {
        const char* Name;
        QComboBox* Combo;
        QString Value;
    };
    // For each list, the shown text and the current index must agree, and the opened popup must
    // have the same row current; a combo whose text alone was set would open on its first item.
    const auto check = [this](const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            EXPECT_EQ(c.Combo->currentText(), c.Value);
            // findText gives -1 for a text not among the items, so this also demands that the
            // value is one of the items.
            EXPECT_EQ(c.Combo->currentIndex(), c.Combo->findText(c.Value));
            c.Combo->showPopup();
            EXPECT_TRUE(QTest::qWaitFor([&] { return c.Combo->view()->isVisible(); }, kWaitMs));
            EXPECT_EQ(c.Combo->view()->currentIndex().row(), c.Combo->findText(c.Value));
            c.Combo->hidePopup();
        }
    };
    check({{"port", Sheet.ComboBoxPort, "/dev/ttyACM2"},
           {"baud rate", Sheet.Field<QComboBox>("ComboBoxBaudrate"), "9600"},
           {"data bits", Sheet.Field<QComboBox>("ComboBoxDatenbit"), "7"},
           {"parity", Sheet.Field<QComboBox>("ComboBoxParity"), "Ungerade"},
           {"stop bits", Sheet.Field<QComboBox>("ComboBoxStoppbit"), "2"}});

    // A typed rate and a refresh that rebuilds the port list are the two ways the lists could lose
    // their current item.
    typeAndFinish(Sheet.Field<QComboBox>("ComboBoxBaudrate")->lineEdit(), "57600");
    ASSERT_EQ(com->BaudRate, 57600);
    Sheet.ListPorts = [] { return std::vector<std::string>{"/dev/ttyS0"}; };
    QTest::mouseClick(Sheet.ButtonRefresh, Qt::LeftButton);
    check({{"port after the look-up", Sheet.ComboBoxPort, "/dev/ttyACM2"},
           {"typed baud rate", Sheet.Field<QComboBox>("ComboBoxBaudrate"), "57600"}});
}

TEST_F(InterfaceSheetTest, APortRemovedFromTheListTakesItsBoxAndTheSelectionAlong) {
    TSGPort* com = Ports.Add<TComPort>();
    Ports.Add<TUDPRecv>();
    click(Sheet.Boxes()[0]);

    // Removed through the list rather than the sheet; the sheet must drop the box and the
    // selection anyway.
    Ports.Remove(com);
    EXPECT_EQ(Sheet.Boxes().size(), 1);
    EXPECT_EQ(Sheet.SelectedBox(), nullptr);
    EXPECT_FALSE(Sheet.Notebook1->isVisible());
    // Edits finished afterwards go nowhere.
    Sheet.ApplyPage();
    Sheet.ApplyPage();
    EXPECT_EQ(Sheet.Boxes()[0]->InfoLabel->text(), "192.168.2.8 | 15005 |");
}

TEST_F(InterfaceSheetTest, RemoveAllEmptiesTheColumnAndHidesTheSettings) {
    Ports.Add<TComPort>();
    Ports.Add<TUDPRecv>();
    click(Sheet.Boxes()[1]);

    Sheet.RemoveAll();
    EXPECT_EQ(Ports.Count(), 0);
    EXPECT_TRUE(Sheet.Boxes().isEmpty());
    EXPECT_EQ(Sheet.SelectedBox(), nullptr);
    EXPECT_FALSE(Sheet.Notebook1->isVisible());
    // With no boxes the Frame sits at y 1, just under the one-pixel top gap.
    EXPECT_EQ(Sheet.Frame->y(), 1);

    // A box made afterwards starts the column again.
    Ports.Add<TUDPSend>();
    // The next box starts again at y 1 where the first box of the column always starts.
    EXPECT_EQ(Sheet.Boxes()[0]->y(), 1);
}

TEST(InterfaceSheetLifetime, PortsOutliveTheSheetWithoutADanglingBox) {
    TPortList ports{TPortContext{}};
    auto sheet = std::make_unique<TInterfaceSheet>(ports);
    // The factory captures a raw pointer to the sheet, so it must be cleared before any later Add
    // once the sheet is gone.
    ports.SetBoxFactory([s = sheet.get()](TSGPort& port) { return s->MakeBox(port); });
    ports.Add<TComPort>();
    ports.Add<TUDPSend>();
    sheet->SelectBox(sheet->Boxes()[1]);

    // The sheet is destroyed while it has a selection and while both ports still hold boxes.
    sheet.reset();
    ports.SetBoxFactory(nullptr);
    // Destroying the sheet leaves no port holding a box.
    EXPECT_EQ(ports[0]->Box, nullptr);
    EXPECT_EQ(ports[1]->Box, nullptr);
    // Removing every port afterwards must not touch the destroyed sheet or its boxes.
    ports.RemoveAll();
    EXPECT_EQ(ports.Count(), 0);
}

TEST_F(InterfaceSheetTest, InvalidPortSettingsAreRefusedWhereTheyAreTyped) {
    TComPort* com = Ports.Add<TComPort>();
    TUDPRecv* recv = Ports.Add<TUDPRecv>();
    TUDPSend* send = Ports.Add<TUDPSend>();
    recv->Port = "16000";
    send->Port = "16001";

    // A baud rate is a positive number: anything else leaves the rate, shows it again and says
    // why on the line under the field.
    struct TBaudCase {
        const char* Name;
        const char* Typed;
        int32_t Rate;
        const char* Report;
    };
    // 2147483647 is the largest 32-bit signed value; "99999999999" exceeds it and is reported as
    // out of range, not as no number; blanks around a valid rate are ignored.
    const TBaudCase baudCases[] = {
        {"letters", "abc", 115200, "Keine Zahl"},
        {"zero", "0", 115200, "Erlaubt: 1 bis 2147483647"},
        {"negative", "-9600", 115200, "Erlaubt: 1 bis 2147483647"},
        {"empty", "", 115200, "Keine Zahl"},
        {"more than 32 bits", "99999999999", 115200, "Erlaubt: 1 bis 2147483647"},
        {"blanks around a rate", " 9600 ", 9600, ""},
    };
    // One click selects the serial box; every baud case is typed into the same page.
    click(Sheet.Boxes()[0]);
    for (const TBaudCase& c : baudCases) {
        SCOPED_TRACE(c.Name);
        typeAndFinish(Sheet.Field<QComboBox>("ComboBoxBaudrate")->lineEdit(), QString::fromLatin1(c.Typed));
        EXPECT_EQ(com->BaudRate, c.Rate);
        // After a refusal the field shows the kept rate again instead of the refused text.
        EXPECT_EQ(Sheet.Field<QComboBox>("ComboBoxBaudrate")->currentText(), QString::number(c.Rate));
        EXPECT_EQ(Sheet.Boxes()[0]->InfoLabel->text(), QStringLiteral("COM5 | %1 |").arg(c.Rate));
        EXPECT_EQ(Sheet.Field<QLabel>("BaudrateReport")->text(), QString::fromUtf8(c.Report));
        // The report line is expected to be visible even when it is empty after a valid rate.
        EXPECT_TRUE(Sheet.Field<QLabel>("BaudrateReport")->isVisible());
    }

    // A UDP port is a number from 1 to 65535: anything else leaves the port, shows it again and
    // says why.
    struct TPortCase {
        const char* Name;
        const char* Typed;
        const char* Recv;
        const char* Send;
        const char* Report;
    };
    // Port numbers run from 1 to 65535: 0, 70000 and -1 are out of range, "http" and the empty
    // text are no number, and blanks around 1 are ignored.
    const TPortCase portCases[] = {
        {"zero", "0", "16000", "16001", "Erlaubt: 1 bis 65535"},
        {"above 65535", "70000", "16000", "16001", "Erlaubt: 1 bis 65535"},
        {"a service name", "http", "16000", "16001", "Keine Zahl"},
        {"empty", "", "16000", "16001", "Keine Zahl"},
        {"negative", "-1", "16000", "16001", "Erlaubt: 1 bis 65535"},
        {"the highest", "65535", "65535", "65535", ""},
        {"blanks around the lowest", " 1 ", "1", "1", ""},
    };
    for (const TPortCase& c : portCases) {
        SCOPED_TRACE(c.Name);
        // Both ports are reset at the start of each case, so the accepted values of earlier cases
        // cannot carry over.
        recv->Port = "16000";
        send->Port = "16001";
        click(Sheet.Boxes()[1]);
        typeAndFinish(Sheet.Field<QLineEdit>("EditUDPRecvPort"), QString::fromLatin1(c.Typed));
        EXPECT_EQ(recv->Port, c.Recv);
        EXPECT_EQ(Sheet.Field<QLineEdit>("EditUDPRecvPort")->text().toStdString(), c.Recv);
        EXPECT_EQ(Sheet.Field<QLabel>("UDPRecvPortReport")->text(), QString::fromUtf8(c.Report));
        click(Sheet.Boxes()[2]);
        // Switching to the send box clears any report left from the receive page.
        EXPECT_EQ(Sheet.Field<QLabel>("UDPSendPortReport")->text(), "")
            << "another port starts without a report";
        typeAndFinish(Sheet.Field<QLineEdit>("EditUDPSendPort"), QString::fromLatin1(c.Typed));
        EXPECT_EQ(send->Port, c.Send);
        EXPECT_EQ(Sheet.Field<QLineEdit>("EditUDPSendPort")->text().toStdString(), c.Send);
        EXPECT_EQ(Sheet.Field<QLabel>("UDPSendPortReport")->text(), QString::fromUtf8(c.Report));
        // Leaving the field takes the port shown once more, which is no news.
        click(Sheet.Boxes()[2]);
        // A second click on the same box keeps the report, because taking the same port number
        // again reports nothing new.
        EXPECT_EQ(Sheet.Field<QLabel>("UDPSendPortReport")->text(), QString::fromUtf8(c.Report));
    }
}

TEST_F(InterfaceSheetTest, AnEditNotYetConfirmedIsAppliedOnRequest) {
    TUDPSend* send = Ports.Add<TUDPSend>();
    int changes = 0;
    // Counts the calls the sheet makes to its Changed callback.
    Sheet.Changed = [&] { ++changes; };
    click(Sheet.Boxes()[0]);
    Sheet.Field<QLineEdit>("EditUDPSendPort")->setFocus();
    Sheet.Field<QLineEdit>("EditUDPSendPort")->selectAll();
    QTest::keyClicks(Sheet.Field<QLineEdit>("EditUDPSendPort"), QStringLiteral("16005"));
    // Typing without Return has not yet changed the port, which still holds its default 15005.
    ASSERT_EQ(send->Port, "15005");

    Sheet.ApplyPendingEdit();

    EXPECT_EQ(send->Port, "16005");
    EXPECT_EQ(Sheet.Boxes()[0]->InfoLabel->text(), "192.168.2.7 | 16005 |");
    // Applying the pending edit reports at least one change through the callback.
    EXPECT_GE(changes, 1);
}

// Picks the item with the given text from a closed list, with the keyboard, as a user would.
void pickItem(QComboBox* combo, const QString& text) {
    // The wanted item must exist; ASSERT stops this helper when it does not.
    const int wanted = combo->findText(text);
    ASSERT_GE(wanted, 0) << text.toStdString();
    combo->setFocus();
    // Moving one step at a time with the arrow keys changes the item as a user would, rather than
    // calling setCurrentIndex.
    while (combo->currentIndex() < wanted)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > wanted)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Both receiving kinds have the input rows; what they set is the port's, and the box shows the
// names' channels.
TEST_F(InterfaceSheetTest, TheInputSettingsOfAReceivingPortAreSetOnItsPage) {
    TComPort* serial = Ports.Add<TComPort>();
    TUDPRecv* udp = Ports.Add<TUDPRecv>();
    // Both receiving kinds are handled through their common base, so one loop checks the same rows
    // on both pages.
    for (TReceivingPort* port : {static_cast<TReceivingPort*>(serial), static_cast<TReceivingPort*>(udp)}) {
        SCOPED_TRACE(port->Kind());
        // The box's position matches the port's index in the list, which finds the box for each
        // port.
        click(Sheet.Boxes()[Ports.IndexOf(port)]);
        QWidget* page = Sheet.Page(port->Kind());
        ASSERT_TRUE(page->isVisible());
        auto* format = page->findChild<QComboBox*>(QStringLiteral("ComboBoxInputFormat"));
        auto* separator = page->findChild<QComboBox*>(QStringLiteral("ComboBoxSeparator"));
        auto* first = page->findChild<QSpinBox*>(QStringLiteral("SpinFirstChannel"));
        auto* names = page->findChild<QLineEdit*>(QStringLiteral("EditNames"));
        auto* shown = page->findChild<QLabel*>(QStringLiteral("EditNamesShown"));
        ASSERT_TRUE(format && separator && first && names && shown);
        EXPECT_EQ(itemsOf(format),
                  (QStringList{"Signalo-Befehle", "Zahlenzeilen", "Name:Wert", "JSON-Zeilen"}));
        EXPECT_EQ(itemsOf(separator),
                  (QStringList{"automatisch", "Komma", "Semikolon", "Tabulator", "Leerzeichen"}));
        EXPECT_TRUE(labelsOn(page).contains(QStringLiteral("Eingabeformat")));
        EXPECT_TRUE(labelsOn(page).contains(QStringLiteral("Erster Kanal")));
        EXPECT_TRUE(labelsOn(page).contains(QStringLiteral("Trennzeichen")));
        // The separator means something for number lines only, the first channel for lines.
        EXPECT_FALSE(separator->isEnabled());
        // With the command format chosen, both the separator and the first channel are disabled.
        EXPECT_FALSE(first->isEnabled());

        // Number lines enable both rows; each choice is written to the port's Input at once.
        pickItem(format, QStringLiteral("Zahlenzeilen"));
        EXPECT_EQ(port->Input.Format, TInputFormat::NumberLines);
        EXPECT_TRUE(separator->isEnabled());
        EXPECT_TRUE(first->isEnabled());
        pickItem(separator, QStringLiteral("Semikolon"));
        EXPECT_EQ(port->Input.Separator, TFieldSeparator::Semicolon);
        first->setFocus();
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("12"));
        QTest::keyClick(first, Qt::Key_Return);
        // The spin box takes the typed 12 only after Return confirms it.
        EXPECT_EQ(port->Input.FirstChannel, 12);

        // "Temp=3;Hum=40" is shown as "Temp → #3, Hum → #40" under the field and appended to the
        // box's info line after " | ".
        typeAndFinish(names, QStringLiteral("Temp=3;Hum=40"));
        EXPECT_EQ(port->Names.Describe(), "Temp → #3, Hum → #40");
        EXPECT_EQ(shown->text(), QString::fromUtf8("Temp → #3, Hum → #40"));
        EXPECT_TRUE(Sheet.Boxes()[Ports.IndexOf(port)]->InfoLabel->text().endsWith(
            QString::fromUtf8(" | Temp → #3, Hum → #40")));
        // A malformed assignment is not taken; the field shows the one kept.
        typeAndFinish(names, QStringLiteral("Temp=abc"));
        EXPECT_EQ(port->Names.Describe(), "Temp → #3, Hum → #40");
        // The field goes back to the assignment the port keeps, not the malformed text.
        EXPECT_EQ(names->text(), QStringLiteral("Temp=3;Hum=40"));

        pickItem(format, QStringLiteral("Name:Wert"));
        EXPECT_EQ(port->Input.Format, TInputFormat::NameValues);
        // Name:Wert disables the separator again.
        EXPECT_FALSE(separator->isEnabled());
    }
}

// A port switched from the command protocol to a format that assigns channels starts at a block
// of ten that no other port uses; a port clear of the others keeps its first channel.
TEST_F(InterfaceSheetTest, APortSwitchedToAssignChannelsLeavesTheChannelsOfTheOthers) {
    TUDPRecv* first = Ports.Add<TUDPRecv>();
    // The first port assigns channels from the start, so it holds the first block of ten, channels
    // 1 to 10.
    first->SetInputFormat(static_cast<int32_t>(TInputFormat::NumberLines));
    TUDPRecv* second = Ports.Add<TUDPRecv>();
    click(Sheet.Boxes()[1]);
    QWidget* page = Sheet.Page(TUDPRecv::kKindCode);
    auto* format = page->findChild<QComboBox*>(QStringLiteral("ComboBoxInputFormat"));
    auto* spin = page->findChild<QSpinBox*>(QStringLiteral("SpinFirstChannel"));
    ASSERT_TRUE(format && spin);

    pickItem(format, QStringLiteral("JSON-Zeilen"));
    // Channels 1 to 10 are taken by the first port, so the second port is moved to the next block
    // of ten, starting at 11.
    EXPECT_EQ(second->Input.FirstChannel, 11);
    EXPECT_EQ(spin->value(), 11);
    // Back to commands and to lines again: the block it has is free, so it stays.
    pickItem(format, QStringLiteral("Signalo-Befehle"));
    pickItem(format, QStringLiteral("Zahlenzeilen"));
    // The block from 11 is still free when the format returns to lines, so the port keeps it.
    EXPECT_EQ(second->Input.FirstChannel, 11);
    // Moved by hand onto the first port's channels, and switched between assigning formats,
    // it stays where the user put it.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("1"));
    QTest::keyClick(spin, Qt::Key_Return);
    pickItem(format, QStringLiteral("Name:Wert"));
    // A first channel set by hand stays even though it overlaps the first port's block.
    EXPECT_EQ(second->Input.FirstChannel, 1);
}

// Changing "Erster Kanal" takes the names assigned as they came along; a name typed onto its
// channel stays there.
TEST_F(InterfaceSheetTest, TheFirstChannelTakesTheAutomaticNamesAlong) {
    TUDPRecv* port = Ports.Add<TUDPRecv>();
    port->SetInputFormat(static_cast<int32_t>(TInputFormat::NameValues));
    // Names are given channels in the order asked for, so Temp gets 1 and Hum gets 2, as the field
    // shows.
    port->Names.ChannelOf("Temp");
    port->Names.ChannelOf("Hum");
    click(Sheet.Boxes()[0]);
    QWidget* page = Sheet.Page(TUDPRecv::kKindCode);
    auto* spin = page->findChild<QSpinBox*>(QStringLiteral("SpinFirstChannel"));
    auto* names = page->findChild<QLineEdit*>(QStringLiteral("EditNames"));
    ASSERT_TRUE(spin && names);
    EXPECT_EQ(names->text(), QStringLiteral("Temp=1;Hum=2"));
    const auto typeFirst = [&](const QString& first) {
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, first);
        QTest::keyClick(spin, Qt::Key_Return);
    };

    typeFirst(QStringLiteral("11"));
    // Moving the first channel from 1 to 11 moves both automatic names by the same amount: Temp
    // 11, Hum 12.
    EXPECT_EQ(names->text(), QStringLiteral("Temp=11;Hum=12"));
    // Hum is now typed onto channel 50, so it no longer counts as automatic.
    typeAndFinish(names, QStringLiteral("Temp=11;Hum=50"));
    typeFirst(QStringLiteral("21"));
    // Moving the first channel to 21 takes only the automatic Temp along; the typed Hum stays on
    // 50.
    EXPECT_EQ(names->text(), QStringLiteral("Temp=21;Hum=50"));
    EXPECT_EQ(port->Names.Describe(), "Temp → #21, Hum → #50");
}

} // namespace
