// A user types into every field of every port kind's page at a human's pace while the sheet
// refreshes, pastes and drops texts, and types while a port is connected: what a field holds
// stays until it is applied, and every other field still follows its port.

#include "ui/InterfaceSheet.h"

#include "WaitUntil.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/MqttPort.h"
#include "ports/PortList.h"
#include "ports/PortTestSupport.h"
#include "ports/SerialLine.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Short, so that several refreshes happen between two keys.
constexpr int kFastRefreshMs = 50;
// A human's pace: one key every quarter of a second.
constexpr int kKeyGapMs = 250;
constexpr int kWaitMs = 5000;

// What a field shows: the text of a line, a list or a spin box, the state of a check box.
QString shownIn(const QWidget* field) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentText();
    if (const auto* spin = qobject_cast<const QSpinBox*>(field))
        return spin->text();
    if (const auto* check = qobject_cast<const QCheckBox*>(field))
        return check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    return QStringLiteral("(not a field)");
}

// Where the keys typed into a field go: an editable list's line, else the field itself.
QWidget* keysTo(QWidget* field) {
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->isEditable())
        return combo->lineEdit();
    return field;
}

// The line of a field that holds a text; none for a list, a spin box or a check box.
QLineEdit* lineOf(QWidget* field) {
    return qobject_cast<QLineEdit*>(keysTo(field));
}

// Marks a field's text, so that what is typed replaces it.
void selectText(QWidget* field) {
    if (QLineEdit* line = lineOf(field))
        line->selectAll();
    if (auto* spin = qobject_cast<QSpinBox*>(field))
        spin->selectAll();
}

// Types at a human's pace: one key, then a pause in which the sheet goes on refreshing.
void typeSlowly(QWidget* target, const std::string& keys) {
    for (const char key : keys) {
        QTest::keyClick(target, key);
        QTest::qWait(kKeyGapMs);
    }
}

template <class Port> TSGPort* addPort(TPortList& ports) {
    return ports.Add<Port>();
}

const TReceivingPort& receiver(const TSGPort& port) {
    return dynamic_cast<const TReceivingPort&>(port);
}

// The rows of the input group mean something only for some formats.
void readNumberLines(TSGPort& port) {
    dynamic_cast<TReceivingPort&>(port).Input.Format = TInputFormat::NumberLines;
}

// One field of one kind's page, typed into: the keys, what the field shows afterwards, and the
// setting as its port holds it once the field has applied.
struct TTypingCase {
    std::string Name;
    TSGPort* (*Add)(TPortList& ports);
    const char* Field;
    std::string Keys;
    QString Shown;
    std::string (*Stored)(const TSGPort& port);
    std::string Expected;
    // Puts the port where the field is enabled.
    void (*Prepare)(TSGPort& port) = nullptr;
    // Applied by leaving the field (a click on the port's box) instead of Enter.
    bool Leave = false;
};

// A case prints as its name (which the test's name also ends with).
void PrintTo(const TTypingCase& c, std::ostream* out) {
    *out << c.Name;
}

// The own fields of each kind's page, then the input group of each receiving kind.
std::vector<TTypingCase> typingCases() {
    std::vector<TTypingCase> cases = {
        {"SerialDevice", &addPort<TComPort>, "ComboBoxPort", "pts/0", "pts/0",
         [](const TSGPort& p) { return dynamic_cast<const TComPort&>(p).PortName; }, "pts/0"},
        {"SerialBaudRate", &addPort<TComPort>, "ComboBoxBaudrate", "4800", "4800",
         [](const TSGPort& p) { return std::to_string(dynamic_cast<const TComPort&>(p).BaudRate); }, "4800"},
        {"SerialDataBits", &addPort<TComPort>, "ComboBoxDatenbit", "7", "7",
         [](const TSGPort& p) { return std::to_string(dynamic_cast<const TComPort&>(p).DataBits); }, "7"},
        {"SerialParity", &addPort<TComPort>, "ComboBoxParity", "g", "Gerade",
         [](const TSGPort& p) { return std::string(1, dynamic_cast<const TComPort&>(p).Parity); }, "E",
         nullptr, true},
        {"SerialStopBits", &addPort<TComPort>, "ComboBoxStoppbit", "2", "2",
         [](const TSGPort& p) { return std::to_string(dynamic_cast<const TComPort&>(p).StopBits); },
         std::to_string(TSerialLine::kStopBitsTwo)},
        {"UdpReceiveAddress", &addPort<TUDPRecv>, "ComboBoxUdpRecvIP", "::1", "::1",
         [](const TSGPort& p) { return dynamic_cast<const TUDPRecv&>(p).IP; }, "::1", nullptr, true},
        {"UdpReceivePort", &addPort<TUDPRecv>, "EditUDPRecvPort", "1601", "1601",
         [](const TSGPort& p) { return dynamic_cast<const TUDPRecv&>(p).Port; }, "1601"},
        {"UdpSendAddress", &addPort<TUDPSend>, "ComboBoxUdpSendIP", "::1", "::1",
         [](const TSGPort& p) { return dynamic_cast<const TUDPSend&>(p).IP; }, "::1"},
        {"UdpSendPort", &addPort<TUDPSend>, "EditUDPSendPort", "1602", "1602",
         [](const TSGPort& p) { return dynamic_cast<const TUDPSend&>(p).Port; }, "1602", nullptr, true},
        {"TcpClientHost", &addPort<TTcpClientPort>, "ComboBoxTcpClientHost", "host", "host",
         [](const TSGPort& p) { return dynamic_cast<const TTcpClientPort&>(p).Host; }, "host"},
        {"TcpClientPort", &addPort<TTcpClientPort>, "EditTcpClientPort", "2323", "2323",
         [](const TSGPort& p) { return dynamic_cast<const TTcpClientPort&>(p).Port; }, "2323"},
        {"TcpServerAddress", &addPort<TTcpServerPort>, "ComboBoxTcpServerIP", "::1", "::1",
         [](const TSGPort& p) { return dynamic_cast<const TTcpServerPort&>(p).IP; }, "::1"},
        {"TcpServerPort", &addPort<TTcpServerPort>, "EditTcpServerPort", "1603", "1603",
         [](const TSGPort& p) { return dynamic_cast<const TTcpServerPort&>(p).Port; }, "1603", nullptr, true},
        {"MqttBroker", &addPort<TMqttPort>, "ComboBoxMqttHost", "mq1", "mq1",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).Host; }, "mq1"},
        {"MqttPort", &addPort<TMqttPort>, "EditMqttPort", "8883", "8883",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).Port; }, "8883"},
        {"MqttClientId", &addPort<TMqttPort>, "EditMqttClientId", "id7", "id7",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).ClientId; }, "id7"},
        {"MqttTopic", &addPort<TMqttPort>, "EditMqttTopic", "a/#", "a/#",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).Topic; }, "a/#", nullptr, true},
        {"MqttPublishTopic", &addPort<TMqttPort>, "EditMqttPublish", "a/b", "a/b",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).PublishTopic; }, "a/b"},
        {"MqttUser", &addPort<TMqttPort>, "EditMqttUser", "ann", "ann",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).User; }, "ann"},
        {"MqttPassword", &addPort<TMqttPort>, "EditMqttPassword", "pw1", "pw1",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).Password; }, "pw1"},
        {"MqttTls", &addPort<TMqttPort>, "CheckMqttTls", " ", "checked",
         [](const TSGPort& p) { return std::to_string(dynamic_cast<const TMqttPort&>(p).UseTls); }, "1"},
        {"MqttCaFile", &addPort<TMqttPort>, "EditMqttCaFile", "ca.p", "ca.p",
         [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).CaFile; }, "ca.p", nullptr, true},
    };
    struct TReceivingKind {
        const char* Name;
        TSGPort* (*Add)(TPortList& ports);
    };
    const TReceivingKind receivingKinds[] = {
        {"Serial", &addPort<TComPort>},          {"UdpReceive", &addPort<TUDPRecv>},
        {"TcpClient", &addPort<TTcpClientPort>}, {"TcpServer", &addPort<TTcpServerPort>},
        {"Mqtt", &addPort<TMqttPort>},
    };
    for (const TReceivingKind& kind : receivingKinds) {
        const std::string name = kind.Name;
        cases.push_back(
            {name + "InputFormat", kind.Add, "ComboBoxInputFormat", "j", "JSON-Zeilen",
             [](const TSGPort& p) { return std::to_string(static_cast<int>(receiver(p).Input.Format)); },
             "3"});
        cases.push_back({name + "FirstChannel", kind.Add, "SpinFirstChannel", "12", "12",
                         [](const TSGPort& p) { return std::to_string(receiver(p).Input.FirstChannel); },
                         "12", &readNumberLines});
        cases.push_back(
            {name + "Separator", kind.Add, "ComboBoxSeparator", "t", "Tabulator",
             [](const TSGPort& p) { return std::to_string(static_cast<int>(receiver(p).Input.Separator)); },
             "3", &readNumberLines, true});
        cases.push_back({name + "Names", kind.Add, "EditNames", "A=7", "A=7",
                         [](const TSGPort& p) { return receiver(p).Names.ToText(); }, "A=7"});
    }
    return cases;
}

// A sheet on screen, refreshing fast, whose boxes are made by the port list; it counts the
// refreshes.
class FieldTypingFixture : public ::testing::Test {
protected:
    FieldTypingFixture() : Sheet(Ports) {
        Ports.SetBoxFactory([this](TSGPort& port) { return Sheet.MakeBox(port); });
        Sheet.SetRefreshInterval(kFastRefreshMs);
        auto* refresh = Sheet.findChild<QTimer*>(QStringLiteral("RefreshTimer"));
        EXPECT_NE(refresh, nullptr);
        if (refresh)
            QObject::connect(refresh, &QTimer::timeout, &Sheet, [this] { ++Refreshes; });
        Sheet.resize(1000, 600);
        Sheet.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Sheet));
        Sheet.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Sheet));
    }

    TPortBox* boxOf(const TSGPort* port) const {
        for (TPortBox* box : Sheet.Boxes())
            if (box->Port == port)
                return box;
        return nullptr;
    }
    void select(const TSGPort* port) { QTest::mouseClick(boxOf(port), Qt::LeftButton, {}, QPoint(200, 10)); }
    // A field of the page of the port's kind (each page has its own input group).
    QWidget* fieldOf(const TSGPort* port, const char* name) {
        QWidget* page = Sheet.Page(port->Kind());
        return page ? page->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    }
    bool focus(QWidget* field) {
        field->setFocus(Qt::MouseFocusReason);
        return QTest::qWaitFor([field] { return field->hasFocus(); }, kWaitMs);
    }
    // Lets the sheet refresh `count` more times.
    bool letRefresh(int count) {
        const int until = Refreshes + count;
        return QTest::qWaitFor([&] { return Refreshes >= until; }, kWaitMs);
    }

    TTerminal Terminal;
    TTerm Term;
    TPortList Ports{TPortContext{&Terminal, &Term, nullptr}};
    TInterfaceSheet Sheet;
    int Refreshes = 0;
};

class FieldTypingTest : public FieldTypingFixture, public ::testing::WithParamInterface<TTypingCase> {};
class FieldRefreshTest : public FieldTypingFixture {};

TEST_P(FieldTypingTest, WhatIsTypedStaysAcrossRefreshesAndAppliesWhenDone) {
    const TTypingCase& c = GetParam();
    TSGPort* port = c.Add(Ports);
    if (c.Prepare)
        c.Prepare(*port);
    select(port);
    QWidget* field = fieldOf(port, c.Field);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    ASSERT_TRUE(field->isEnabled());
    ASSERT_NE(c.Stored(*port), c.Expected) << "the keys must change the setting";

    ASSERT_TRUE(focus(field));
    selectText(field);
    const int before = Refreshes;
    typeSlowly(keysTo(field), c.Keys);
    // Typing took several refreshes; a machine too busy for them gets them before Enter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Refreshes - before >= 2; }, kWaitMs));
    EXPECT_EQ(shownIn(field), c.Shown);

    if (c.Leave)
        select(port);
    else
        QTest::keyClick(keysTo(field), Qt::Key_Return);
    EXPECT_EQ(c.Stored(*port), c.Expected);
    EXPECT_EQ(shownIn(field), c.Shown);
    ASSERT_TRUE(letRefresh(2));
    EXPECT_EQ(shownIn(field), c.Shown) << "the field shows the stored value";
}

INSTANTIATE_TEST_SUITE_P(EveryField, FieldTypingTest, ::testing::ValuesIn(typingCases()),
                         [](const ::testing::TestParamInfo<TTypingCase>& info) { return info.param.Name; });

// A field holding a text: what is put into it, and the setting as its port holds it.
struct THeldTextCase {
    const char* Name;
    TSGPort* (*Add)(TPortList& ports);
    const char* Field;
    QString Text;
    std::string (*Stored)(const TSGPort& port);
};

void PrintTo(const THeldTextCase& c, std::ostream* out) {
    *out << c.Name;
}

// One of each kind of text field, each on a page that is refreshed.
const THeldTextCase kHeldTexts[] = {
    {"Address", &addPort<TTcpClientPort>, "ComboBoxTcpClientHost", "localhost",
     [](const TSGPort& p) { return dynamic_cast<const TTcpClientPort&>(p).Host; }},
    {"NumberList", &addPort<TComPort>, "ComboBoxBaudrate", "4800",
     [](const TSGPort& p) { return std::to_string(dynamic_cast<const TComPort&>(p).BaudRate); }},
    {"PortNumber", &addPort<TUDPRecv>, "EditUDPRecvPort", "16004",
     [](const TSGPort& p) { return dynamic_cast<const TUDPRecv&>(p).Port; }},
    {"Text", &addPort<TMqttPort>, "EditMqttTopic", "haus/#",
     [](const TSGPort& p) { return dynamic_cast<const TMqttPort&>(p).Topic; }},
    {"Names", &addPort<TTcpServerPort>, "EditNames", "Temp=4",
     [](const TSGPort& p) { return receiver(p).Names.ToText(); }},
};

class HeldTextTest : public FieldTypingFixture, public ::testing::WithParamInterface<THeldTextCase> {};

// Pasted over the field's text, then the user waits.
TEST_P(HeldTextTest, APastedTextStaysUntilEnter) {
    const THeldTextCase& c = GetParam();
    TSGPort* port = c.Add(Ports);
    select(port);
    QWidget* field = fieldOf(port, c.Field);
    ASSERT_NE(field, nullptr);
    const std::string before = c.Stored(*port);
    ASSERT_NE(before, c.Text.toStdString());

    ASSERT_TRUE(focus(field));
    lineOf(field)->selectAll();
    lineOf(field)->insert(c.Text);
    ASSERT_TRUE(letRefresh(3));
    EXPECT_EQ(shownIn(field), c.Text);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(c.Stored(*port), before) << "nothing is applied before Enter";

    QTest::keyClick(keysTo(field), Qt::Key_Return);
    EXPECT_EQ(c.Stored(*port), c.Text.toStdString());
    EXPECT_EQ(shownIn(field), c.Text);
}

// Dropped into the field, which does not take the focus: it stays, and selecting another port
// applies it to the port it was dropped for before the page shows the other one.
TEST_P(HeldTextTest, ADroppedTextStaysAndGoesToItsPortWhenAnotherIsSelected) {
    const THeldTextCase& c = GetParam();
    TSGPort* first = c.Add(Ports);
    TSGPort* second = c.Add(Ports);
    select(first);
    QWidget* field = fieldOf(first, c.Field);
    ASSERT_NE(field, nullptr);
    const std::string before = c.Stored(*first);

    lineOf(field)->selectAll();
    lineOf(field)->insert(c.Text);
    ASSERT_FALSE(field->hasFocus());
    ASSERT_TRUE(letRefresh(3));
    EXPECT_EQ(shownIn(field), c.Text);
    EXPECT_EQ(c.Stored(*first), before);

    select(second);
    EXPECT_EQ(c.Stored(*first), c.Text.toStdString());
    EXPECT_EQ(c.Stored(*second), before);
    EXPECT_EQ(shownIn(field), QString::fromStdString(before)) << "the page shows the port selected";
}

INSTANTIATE_TEST_SUITE_P(EveryTextField, HeldTextTest, ::testing::ValuesIn(kHeldTexts),
                         [](const ::testing::TestParamInfo<THeldTextCase>& info) { return info.param.Name; });

// Saving takes a dropped text along, as it takes a typed one.
TEST_F(FieldRefreshTest, ADroppedTextIsAppliedOnRequest) {
    auto* mqtt = Ports.Add<TMqttPort>();
    select(mqtt);
    QLineEdit* topic = lineOf(fieldOf(mqtt, "EditMqttTopic"));
    ASSERT_NE(topic, nullptr);
    topic->selectAll();
    topic->insert(QStringLiteral("haus/#"));
    ASSERT_TRUE(letRefresh(2));
    ASSERT_EQ(mqtt->Topic, "signalo/#");

    Sheet.ApplyPendingEdit();
    EXPECT_EQ(mqtt->Topic, "haus/#");
    EXPECT_EQ(topic->text(), "haus/#");
}

// While the user types into one field, names the port assigns show in the others.
TEST_F(FieldRefreshTest, FieldsNotBeingEditedFollowThePort) {
    auto* udp = Ports.Add<TUDPRecv>();
    select(udp);
    QLineEdit* address = lineOf(fieldOf(udp, "ComboBoxUdpRecvIP"));
    auto* names = qobject_cast<QLineEdit*>(fieldOf(udp, "EditNames"));
    auto* described = qobject_cast<QLabel*>(fieldOf(udp, "EditNamesShown"));
    ASSERT_TRUE(address && names && described);
    ASSERT_EQ(names->text(), "");

    ASSERT_TRUE(focus(address));
    address->selectAll();
    typeSlowly(address, "::");
    // As the port's thread assigns a name it reads.
    udp->Names.ChannelOf("Temp");
    typeSlowly(address, "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return names->text() == QStringLiteral("Temp=1"); }, kWaitMs))
        << names->text().toStdString();
    EXPECT_EQ(described->text(), QString::fromUtf8("Temp → #1"));
    EXPECT_EQ(boxOf(udp)->InfoLabel->text(), QString::fromUtf8("192.168.2.8 | 15005 | Temp → #1"));
    EXPECT_EQ(address->text(), "::1");
    EXPECT_EQ(udp->IP, "192.168.2.8") << "nothing typed is applied yet";

    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(udp->IP, "::1");
}

// A UDP receiver on the loopback reads name:value lines while the user types: a field being
// typed keeps its text, the names the port assigns still show beside it.
TEST_F(FieldRefreshTest, TypingWhileThePortIsConnectedKeepsTheText) {
    auto* udp = Ports.Add<TUDPRecv>();
    udp->IP = "127.0.0.1";
    udp->Port = freeUdpPort();
    udp->Input.Format = TInputFormat::NameValues;
    udp->Connect();
    ASSERT_TRUE(udp->IsConnected()) << udp->ConnectError;
    ASSERT_TRUE(udp->StartReceiving()) << udp->ConnectError;
    TUdpSocket device;
    ASSERT_TRUE(device.Bind("127.0.0.1", "0"));
    ASSERT_TRUE(device.SetRemote("127.0.0.1", udp->Port));
    const std::string portNumber = udp->Port;
    select(udp);
    auto* number = qobject_cast<QLineEdit*>(fieldOf(udp, "EditUDPRecvPort"));
    auto* names = qobject_cast<QLineEdit*>(fieldOf(udp, "EditNames"));
    auto* described = qobject_cast<QLabel*>(fieldOf(udp, "EditNamesShown"));
    ASSERT_TRUE(number && names && described);

    // The port number is typed while a device's first name arrives.
    ASSERT_TRUE(focus(number));
    number->selectAll();
    typeSlowly(number, "1");
    ASSERT_TRUE(device.Send("Temp:21.5\n"));
    typeSlowly(number, "605");
    EXPECT_TRUE(QTest::qWaitFor([&] { return names->text() == QStringLiteral("Temp=1"); }, kWaitMs))
        << names->text().toStdString();
    EXPECT_EQ(number->text(), "1605");
    EXPECT_EQ(udp->Port, portNumber);
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(udp->Port, "1605");

    // The names are typed while the device sends another one: the field keeps what is typed,
    // the line below it tells what the port assigns meanwhile.
    ASSERT_TRUE(focus(names));
    names->selectAll();
    typeSlowly(names, "A");
    ASSERT_TRUE(device.Send("Hum:40\n"));
    typeSlowly(names, "=5");
    EXPECT_TRUE(QTest::qWaitFor([&] { return described->text() == QString::fromUtf8("Temp → #1, Hum → #2"); },
                                kWaitMs))
        << described->text().toStdString();
    EXPECT_EQ(names->text(), "A=5");
    QTest::keyClick(names, Qt::Key_Return);
    EXPECT_EQ(udp->Names.ToText(), "A=5");
    EXPECT_EQ(names->text(), "A=5");
    EXPECT_EQ(described->text(), QString::fromUtf8("A → #5"));
    udp->Disconnect();
}

} // namespace
