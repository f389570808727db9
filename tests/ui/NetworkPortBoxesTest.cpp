/*
 * Tests the boxes that the interface sheet makes for TCP client, TCP server and MQTT ports, and
 * the settings pages a click on a box opens. The fixture hands each port the list adds to
 * Sheet.MakeBox, so every Add call puts a box on the sheet, and it counts the sheet's Changed
 * signals. Each test adds ports, clicks a box and types into page fields found by object name. It
 * then checks the port's members, the text TFileLoad saves, the box's info label, or the password
 * kept in QSettings.
 */
#include "ui/NetworkPortBoxes.h"

#include "instruments/Pictures.h"
#include "ports/MqttPort.h"
#include "ports/NetworkTestSupport.h"
#include "ports/PortList.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "project/FileLoad.h"
#include "project/NetworkPortSections.h"
#include "project/PortSections.h"
#include "ui/MainForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Upper bound in milliseconds for the qWaitFor polls on info labels, which may update only after
// events are processed.
constexpr int kWaitMs = 5000;

// Types a text into a line edit in place of its contents and finishes with Return.
void typeAndFinish(QLineEdit* edit, const QString& text) {
    // Selecting all and deleting makes the typed text replace the field rather than append to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // The text is typed key by key, so the field passes through every prefix on the way, as the
    // port-number test relies on.
    QTest::keyClicks(edit, text);
    // Return finishes the edit; the tests then expect the value to have reached the port.
    QTest::keyClick(edit, Qt::Key_Return);
}

// A sheet on screen whose boxes are made by the port list, as in the program.
class NetworkPortBoxesTest : public ::testing::Test {
protected:
    // Ports is declared before Sheet, so it exists when Sheet(Ports) runs. The factory is set
    // before any port is added, so every box comes from the sheet. The window is shown and
    // activated so that mouse and key events reach its widgets.
    NetworkPortBoxesTest() : Sheet(Ports) {
        Ports.SetBoxFactory([this](TSGPort& port) { return Sheet.MakeBox(port); });
        Sheet.Changed = [this] { ++Changes; };
        Sheet.resize(1000, 600);
        Sheet.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Sheet));
        Sheet.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Sheet));
    }

    // Clicks 200 pixels in and 10 down, inside a box on the 1000-pixel-wide sheet.
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(200, 10)); }
    // Searches the whole sheet by object name, so fields on any notebook page are found; it yields
    // null if no child has that name.
    template <class T> T* field(const char* name) const {
        return Sheet.findChild<T*>(QString::fromLatin1(name));
    }

    TPortList Ports{TPortContext{}};
    TInterfaceSheet Sheet;
    int Changes = 0;
};

// The COM port comes first, so network port i sits at box and list index i + 1. Its top is 1 +
// index * 56; for MQTT, index 3 gives 169. All three network kinds share the same picture.
TEST_F(NetworkPortBoxesTest, EachNetworkKindHasItsBoxWithTitleInfoAndPicture) {
    Ports.AddComPort();
    Ports.AddTcpClient();
    Ports.AddTcpServer();
    Ports.AddMqtt();
    const struct {
        int32_t kind;
        QString title;
        QString info;
    } expected[] = {
        {kPortTcpClient, "TCP-Verbindung", "192.168.4.1 | 23 |"},
        {kPortTcpServer, "TCP-Server", "0.0.0.0 | 15010 | 0 verbunden |"},
        {kPortMqtt, "MQTT", "localhost | 1883 | signalo/# |"},
    };
    const QList<TPortBox*> boxes = Sheet.Boxes();
    // One box per added port, the COM port included.
    ASSERT_EQ(boxes.size(), 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].title.toStdString());
        TPortBox* box = boxes[i + 1];
        EXPECT_EQ(box->Port, Ports[i + 1]);
        EXPECT_EQ(box->Kind, expected[i].kind);
        EXPECT_EQ(box->TitleLabel->text(), expected[i].title);
        EXPECT_EQ(box->InfoLabel->text(), expected[i].info);
        EXPECT_EQ(box->Icon->pixmap().toImage(), Picture("44x12_TCP").toImage());
        EXPECT_EQ(box->geometry().top(), 1 + (i + 1) * 56);
    }
}

// One network kind: the page its click must show, the fields to type into, the port's saved
// section and the info label expected afterwards.
struct PageCase {
    const char* name;
    int32_t kind;
    const char* page;
    std::vector<std::pair<const char*, QString>> typed; // field, text
    std::string saved;                                  // the port's section afterwards
    QString info;
};

TEST_F(NetworkPortBoxesTest, AClickShowsThePageOfTheKindAndTypedSettingsReachThePort) {
    TFileLoad files;
    // Both registrations are needed so that SaveToText writes the network port sections.
    RegisterPortSections(files, Ports);
    RegisterNetworkPortSections(files, Ports);
    const PageCase cases[] = {
        {"TCP connection",
         kPortTcpClient,
         "PageTcpClient",
         {{"EditTcpClientHost", "esp32.local"}, {"EditTcpClientPort", "2000"}},
         "SGTCPCLIENT\r\nhost \"esp32.local\"\r\nport \"2000\"\r\n",
         "esp32.local | 2000 |"},
        {"TCP server",
         kPortTcpServer,
         "PageTcpServer",
         {{"EditTcpServerIP", "127.0.0.1"}, {"EditTcpServerPort", "16010"}},
         "SGTCPSERVER\r\nip \"127.0.0.1\"\r\nport \"16010\"\r\n",
         "127.0.0.1 | 16010 | 0 verbunden |"},
        {"MQTT",
         kPortMqtt,
         "PageMqtt",
         {{"EditMqttHost", "broker.lan"},
          {"EditMqttPort", "8883"},
          {"EditMqttClientId", "bank-2"},
          {"EditMqttTopic", "lab/+/temp"},
          {"EditMqttPublish", "lab/cmd"},
          {"EditMqttUser", "anna"},
          {"EditMqttCaFile", "/etc/ca.pem"}},
         "SGMQTT\r\nhost \"broker.lan\"\r\nport \"8883\"\r\nclientid \"bank-2\"\r\ntopic \"lab/+/temp\"\r\n"
         "publish \"lab/cmd\"\r\nuser \"anna\"\r\ntls true\r\ncafile \"/etc/ca.pem\"\r\n",
         "broker.lan | 8883 | lab/+/temp |"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the list leaves this case's port as the only one, so its box is at index 0.
        Ports.RemoveAll();
        TSGPort* port = c.kind == kPortTcpClient   ? static_cast<TSGPort*>(Ports.AddTcpClient())
                        : c.kind == kPortTcpServer ? static_cast<TSGPort*>(Ports.AddTcpServer())
                                                   : static_cast<TSGPort*>(Ports.AddMqtt());
        TPortBox* box = Sheet.Boxes().at(0);
        click(box);
        ASSERT_TRUE(Sheet.Notebook1->isVisible());
        EXPECT_EQ(Sheet.Notebook1->currentWidget()->objectName(), QString::fromLatin1(c.page));
        // The expected MQTT section has tls true, so the check box is clicked before the fields
        // are typed.
        if (c.kind == kPortMqtt) {
            QCheckBox* tls = field<QCheckBox>("CheckMqttTls");
            // On its box, as the user clicks it.
            QTest::mouseClick(tls, Qt::LeftButton, {}, QPoint(8, tls->height() / 2));
        }
        for (const auto& [name, text] : c.typed)
            typeAndFinish(field<QLineEdit>(name), text);
        // Limits the saved text to this one port.
        files.SetProjectObjects([port] { return std::vector<TProjectItem>{{port, port->FileSet, false}}; });
        EXPECT_EQ(files.SaveToText(), c.saved);
        // Polled, since the label may follow the typed settings only after events run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->InfoLabel->text() == c.info; }, kWaitMs))
            << box->InfoLabel->text().toStdString();
    }
    // Summed over all cases, so it shows only that some edit raised Changed.
    EXPECT_GT(Changes, 0);
}

// A new TCP client has port 23. The out-of-range 70000 leaves it unchanged, puts 23 back in the
// field and fills the report label. A valid 2001 is taken and empties the report.
TEST_F(NetworkPortBoxesTest, APortNumberThatIsNoneIsRefusedAndTheFieldShowsThePortsNumber) {
    TTcpClientPort* port = Ports.AddTcpClient();
    click(Sheet.Boxes().at(0));
    QLineEdit* edit = field<QLineEdit>("EditTcpClientPort");
    // "7000" on the way to it is a port number, the "70000" typed in the end none.
    typeAndFinish(edit, "70000");
    EXPECT_EQ(port->Port, "23");
    EXPECT_EQ(edit->text(), "23");
    QLabel* report = field<QLabel>("EditTcpClientPortReport");
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->text().isEmpty());
    typeAndFinish(edit, "2001");
    EXPECT_EQ(port->Port, "2001");
    EXPECT_TRUE(report->text().isEmpty());
}

// Clicking the second box loads its host into the shared page, and the edits after it go to the
// second port only.
TEST_F(NetworkPortBoxesTest, ASecondBoxOfTheSameKindShowsItsOwnPort) {
    TTcpClientPort* first = Ports.AddTcpClient();
    TTcpClientPort* second = Ports.AddTcpClient();
    second->Host = "10.0.0.9";
    click(Sheet.Boxes().at(0));
    typeAndFinish(field<QLineEdit>("EditTcpClientHost"), "first.lan");
    click(Sheet.Boxes().at(1));
    EXPECT_EQ(field<QLineEdit>("EditTcpClientHost")->text(), "10.0.0.9");
    typeAndFinish(field<QLineEdit>("EditTcpClientHost"), "second.lan");
    EXPECT_EQ(first->Host, "first.lan");
    EXPECT_EQ(second->Host, "second.lan");
}

// The password is masked, reaches the port and is written to the user's QSettings under
// MqttPasswordKey, yet the saved project text does not contain it.
TEST_F(NetworkPortBoxesTest, TheMqttPasswordIsKeptInTheUsersSettingsNotInTheProject) {
    TFileLoad files;
    RegisterNetworkPortSections(files, Ports);
    TMqttPort* port = Ports.AddMqtt();
    port->User = "anna";
    click(Sheet.Boxes().at(0));
    QLineEdit* password = field<QLineEdit>("EditMqttPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    typeAndFinish(password, "geheim-42");
    EXPECT_EQ(port->Password, "geheim-42");
    const QSettings settings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication());
    EXPECT_EQ(settings.value(MqttPasswordKey(*port)).toString(), "geheim-42");
    files.SetProjectObjects([port] { return std::vector<TProjectItem>{{port, port->FileSet, false}}; });
    EXPECT_EQ(files.SaveToText().find("geheim-42"), std::string::npos);

    // A port loaded later for the same broker and user takes the stored password when it connects.
    Ports.RemoveAll();
    // A new port with the same user gets a PasswordSource that returns the stored password, and
    // its page shows it.
    TMqttPort* loaded = Ports.AddMqtt();
    loaded->User = "anna";
    ASSERT_TRUE(loaded->PasswordSource);
    EXPECT_EQ(loaded->PasswordSource(), "geheim-42");
    click(Sheet.Boxes().at(0));
    EXPECT_EQ(field<QLineEdit>("EditMqttPassword")->text(), "geheim-42");
}

// The server listens on a free local port. Two clients connecting must bring the label to 2, and
// closing one must bring it to 1.
TEST_F(NetworkPortBoxesTest, TheServerBoxShowsHowManyDevicesAreConnected) {
    TTcpServerPort* server = Ports.AddTcpServer();
    server->IP = "127.0.0.1";
    server->Port = std::to_string(freeTcpPort());
    server->Connect();
    ASSERT_TRUE(server->IsConnected()) << server->ConnectError;
    ASSERT_TRUE(server->StartReceiving());
    TPortBox* box = Sheet.Boxes().at(0);
    const QString prefix = "127.0.0.1 | " + QString::fromStdString(server->Port) + " | ";
    TestTcpClient first;
    TestTcpClient second;
    ASSERT_TRUE(first.connect(static_cast<uint16_t>(std::stoi(server->Port))));
    ASSERT_TRUE(second.connect(static_cast<uint16_t>(std::stoi(server->Port))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->InfoLabel->text() == prefix + "2 verbunden |"; }, kWaitMs))
        << box->InfoLabel->text().toStdString();
    first.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->InfoLabel->text() == prefix + "1 verbunden |"; }, kWaitMs))
        << box->InfoLabel->text().toStdString();
    // Stops the server after the clients have been counted.
    server->Disconnect();
}

} // namespace
