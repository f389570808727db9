/*
 * Checks that a port project reads TCP client, TCP server and MQTT sections next to serial ones,
 * fills each typed port from its keys, and writes the same text back. Loading turns each section
 * into one port in file order, and saving walks the port list in that order, so a round trip can
 * be compared byte for byte. MQTT passwords go through the TKeptPasswords store handed in by
 * TPortContext. They are never written to the project text, and they are found again by host, port
 * and user.
 */
#include "project/NetworkPortKinds.h"

#include "ports/ComPort.h"
#include "ports/KeptPasswords.h"
#include "ports/MqttPort.h"
#include "ports/PortList.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "project/FileLoad.h"
#include "project/PortProject.h"
#include "project/PortSections.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using TNetworkProject = TPortProject;

// Sections are separated by CRLF. Quoted values are strings; baudrate, databit, stopbit and tls
// are written bare. The key order is the one saving produces, which is what lets the round trip at
// the end compare equal. The serial section at index 1 is here only to show that kinds mix.
const std::string kNetworkProject = "SGTCPCLIENT\r\n"
                                    "host \"esp32.local\"\r\n"
                                    "port \"2000\"\r\n"
                                    "SGCOMPORT\r\n"
                                    "port \"/dev/ttyUSB0\"\r\n"
                                    "baudrate 9600\r\n"
                                    "databit 8\r\n"
                                    "parity \"N\"\r\n"
                                    "stopbit 0\r\n"
                                    "SGTCPSERVER\r\n"
                                    "ip \"127.0.0.1\"\r\n"
                                    "port \"15010\"\r\n"
                                    "SGMQTT\r\n"
                                    "host \"broker\"\r\n"
                                    "port \"8883\"\r\n"
                                    "clientid \"bench-1\"\r\n"
                                    "topic \"lab/+/temp\"\r\n"
                                    "publish \"lab/cmd\"\r\n"
                                    "user \"anna\"\r\n"
                                    "tls true\r\n"
                                    "cafile \"/etc/ca.pem\"\r\n";

TEST(NetworkPortKindsTest, AProjectWithNetworkPortsOpensAndSavesByteForByte) {
    TNetworkProject project;
    project.Files.LoadFromText(kNetworkProject);
    ASSERT_EQ(project.Ports.Count(), 4);
    // A reference dynamic_cast throws std::bad_cast when a port has another kind, which fails the
    // test instead of reading wrong fields.
    const auto& client = dynamic_cast<const TTcpClientPort&>(*project.Ports[0]);
    const auto& server = dynamic_cast<const TTcpServerPort&>(*project.Ports[2]);
    const auto& mqtt = dynamic_cast<const TMqttPort&>(*project.Ports[3]);
    EXPECT_EQ(client.Host, "esp32.local");
    EXPECT_EQ(client.Port, "2000");
    EXPECT_EQ(server.IP, "127.0.0.1");
    EXPECT_EQ(server.Port, "15010");
    EXPECT_EQ(mqtt.Host, "broker");
    EXPECT_EQ(mqtt.Port, "8883");
    EXPECT_EQ(mqtt.ClientId, "bench-1");
    EXPECT_EQ(mqtt.Topic, "lab/+/temp");
    EXPECT_EQ(mqtt.PublishTopic, "lab/cmd");
    EXPECT_EQ(mqtt.User, "anna");
    EXPECT_TRUE(mqtt.UseTls);
    EXPECT_EQ(mqtt.CaFile, "/etc/ca.pem");
    // Exact equality also proves that no key was added, dropped or reordered on save.
    EXPECT_EQ(project.Files.SaveToText(), kNetworkProject);
}

TEST(NetworkPortKindsTest, ThePasswordIsKeptForTheBrokerAndUserNeverInTheProjectFile) {
    TKeptPasswords kept;
    // Only the last member of the context, the password store, is set; the other pointers stay
    // null.
    TNetworkProject project(TPortContext{nullptr, nullptr, nullptr, nullptr, nullptr, &kept});
    TMqttPort* mqtt = project.Ports.Add<TMqttPort>();
    mqtt->User = "anna";
    mqtt->SetPassword("geheim-42");
    // A new MQTT port has the defaults localhost and 1883, so the key becomes "localhost:1883|"
    // followed by the user.
    EXPECT_EQ(kept.Kept, (std::map<std::string, std::string>{{"localhost:1883|anna", "geheim-42"}}));
    const std::string text = project.Files.SaveToText();
    EXPECT_EQ(text.find("geheim-42"), std::string::npos) << text;
    // Saving a port made in code writes every setting with its default value; no password key
    // appears among them.
    EXPECT_EQ(text, "SGMQTT\r\n"
                    "host \"localhost\"\r\n"
                    "port \"1883\"\r\n"
                    "clientid \"signalo\"\r\n"
                    "topic \"signalo/#\"\r\n"
                    "publish \"signalo/cmd\"\r\n"
                    "user \"anna\"\r\n"
                    "tls false\r\n"
                    "cafile \"\"\r\n");

    // A port opened from the file finds the kept password again; another user finds none.
    project.Files.LoadFromText(text);
    // The port made from the section is taken from the end of the list, so this holds whether
    // loading appends or replaces.
    auto& loaded = dynamic_cast<TMqttPort&>(*project.Ports[project.Ports.Count() - 1]);
    std::string password;
    loaded.GetPassword(password);
    EXPECT_EQ(password, "geheim-42");
    loaded.User = "bert";
    // Changing the user changes the lookup key, so nothing is found, and GetPassword leaves the
    // output empty rather than keeping the earlier value.
    loaded.GetPassword(password);
    EXPECT_EQ(password, "");
}

// Input keys follow the port's own keys. Because the save must equal the text, any input key left
// out here, such as separator, must also stay unwritten.
TEST(NetworkPortKindsTest, TheInputSettingsAreWrittenOnlyWhenTheyDifferFromTheirDefaults) {
    const std::string withInput = "SGTCPSERVER\r\n"
                                  "ip \"127.0.0.1\"\r\n"
                                  "port \"15010\"\r\n"
                                  "inputformat 1\r\n"
                                  "firstchannel 20\r\n"
                                  "SGMQTT\r\n"
                                  "host \"broker\"\r\n"
                                  "port \"1883\"\r\n"
                                  "clientid \"c\"\r\n"
                                  "topic \"t/#\"\r\n"
                                  "publish \"t/cmd\"\r\n"
                                  "user \"\"\r\n"
                                  "tls false\r\n"
                                  "cafile \"\"\r\n"
                                  "inputformat 3\r\n"
                                  "names \"temp=4\"\r\n";
    TNetworkProject project;
    project.Files.LoadFromText(withInput);
    ASSERT_EQ(project.Ports.Count(), 2);
    const auto& server = dynamic_cast<const TTcpServerPort&>(*project.Ports[0]);
    const auto& mqtt = dynamic_cast<const TMqttPort&>(*project.Ports[1]);
    // The format numbers map to enum values: 1 is NumberLines and 3 is JsonLines.
    EXPECT_EQ(server.Input.Format, TInputFormat::NumberLines);
    EXPECT_EQ(server.Input.FirstChannel, 20);
    EXPECT_EQ(mqtt.Input.Format, TInputFormat::JsonLines);
    EXPECT_EQ(mqtt.Names.ToText(), "temp=4");
    EXPECT_EQ(project.Files.SaveToText(), withInput);
}

// Bare section headers with no keys still create ports, which then carry their defaults.
TEST(NetworkPortKindsTest, EachNetworkKindMadeFromAFileGetsItsSectionAndDefaults) {
    TNetworkProject project;
    project.Files.LoadFromText("SGMQTT\r\nSGTCPSERVER\r\nSGTCPCLIENT\r\n");
    ASSERT_EQ(project.Ports.Count(), 3);
    const struct {
        int32_t kind;
        const char* section;
    } expected[] = {{TMqttPort::kKindCode, "SGMQTT"},
                    {TTcpServerPort::kKindCode, "SGTCPSERVER"},
                    {TTcpClientPort::kKindCode, "SGTCPCLIENT"}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].section);
        EXPECT_EQ(project.Ports[i]->Kind(), expected[i].kind);
        // FileSet must point at the same registered section object that FindSet returns, not at a
        // copy.
        EXPECT_EQ(project.Ports[i]->FileSet, project.Files.FindSet(expected[i].section));
    }
    // These are the defaults of empty sections: a TCP server listens on 15010 and a client targets
    // 192.168.4.1.
    EXPECT_EQ(dynamic_cast<const TTcpServerPort&>(*project.Ports[1]).Port, "15010");
    EXPECT_EQ(dynamic_cast<const TTcpClientPort&>(*project.Ports[2]).Host, "192.168.4.1");
}

// The UDP receive kind still saves unchanged now that the network kinds are registered alongside
// it.
TEST(NetworkPortKindsTest, AnOldProjectSavesAsBefore) {
    const std::string old = "SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"16001\"\r\n";
    TNetworkProject project;
    project.Files.LoadFromText(old);
    EXPECT_EQ(project.Files.SaveToText(), old);
}

} // namespace
