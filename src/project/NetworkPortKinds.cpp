/*
 * Defines the TCP connection, TCP server and MQTT port kinds, each as one TPortKind that ties
 * together its record, its section settings, its settings page, its constructor and its info line.
 * The same TSetting objects feed both the section list and the page rows, so a key read from a
 * project file and the field the user edits go through one getter and setter. Each section lists
 * the kind's own settings first and then, through WithInputSection, the shared input settings. The
 * info functions cast the port to the kind's class, so they hold only for ports of their own kind.
 */
#include "project/NetworkPortKinds.h"

#include "core/UiText.h"
#include "ports/MqttPort.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "project/PortKind.h"

namespace {

// The client and server both use the key "port"; that is fine because each key is looked up only
// within its own section.
const TSetting<std::string> kClientHost("host", &TTcpClientPort::GetHost, &TTcpClientPort::SetHost);
const TSetting<std::string> kClientPort("port", &TTcpClientPort::GetPort, &TTcpClientPort::SetPort);
const TSetting<std::string> kServerIP("ip", &TTcpServerPort::GetIP, &TTcpServerPort::SetIP);
const TSetting<std::string> kServerPort("port", &TTcpServerPort::GetPort, &TTcpServerPort::SetPort);

// The TCP group is 110 high, so the names group is placed at y 120, just below it; the input group
// sits to its right at x 262.
void buildClientPage(TPortPageBuilder& page) {
    page.Group("TCP-Verbindung", 0, 0, 250, 110);
    page.Address("ComboBoxTcpClientHost", SG_TEXT("Signalo", "Host"), kClientHost);
    page.PortNumber("EditTcpClientPort", SG_TEXT("Signalo", "Port"), kClientPort, "TcpClientPortReport");
    BuildInputGroups(page, {262, 0, 252, 140}, {0, 120, 250, 110});
}

// This group is 130 high to make room for the note row, so the names group starts lower, at y 140.
void buildServerPage(TPortPageBuilder& page) {
    page.Group("TCP-Server", 0, 0, 250, 130);
    page.Address("ComboBoxTcpServerIP", SG_TEXT("Signalo", "IP-Adresse"), kServerIP);
    page.PortNumber("EditTcpServerPort", SG_TEXT("Signalo", "Port"), kServerPort, "TcpServerPortReport");
    page.Note("LabelTcpServerHint", SG_TEXT("Signalo", "Jedes verbundene Gerät wird für sich gelesen."));
    BuildInputGroups(page, {262, 0, 252, 140}, {0, 140, 250, 110});
}

std::string clientInfo(const TSGPort& port) {
    const auto& client = static_cast<const TTcpClientPort&>(port);
    return client.Host + " | " + client.Port + " |" + NamesInfo(port);
}

// The count of devices follows them: the sheet refreshes its boxes while it is shown.
std::string serverInfo(const TSGPort& port) {
    // ConnectionCount is read on each call, so every refresh of the sheet shows the current number
    // of devices.
    const auto& server = static_cast<const TTcpServerPort&>(port);
    return server.IP + " | " + server.Port + " | " +
           UiText(SG_TEXT("Signalo", "%1 verbunden"), {std::to_string(server.ConnectionCount())}) + " |" +
           NamesInfo(port);
}

const TSetting<std::string> kMqttHost("host", &TMqttPort::GetHost, &TMqttPort::SetHost);
const TSetting<std::string> kMqttPort("port", &TMqttPort::GetPort, &TMqttPort::SetPort);
const TSetting<std::string> kClientId("clientid", &TMqttPort::GetClientId, &TMqttPort::SetClientId);
const TSetting<std::string> kTopic("topic", &TMqttPort::GetTopic, &TMqttPort::SetTopic);
const TSetting<std::string> kPublish("publish", &TMqttPort::GetPublishTopic, &TMqttPort::SetPublishTopic);
const TSetting<std::string> kUser("user", &TMqttPort::GetUser, &TMqttPort::SetUser);
const TSetting<bool> kTls("tls", &TMqttPort::GetUseTls, &TMqttPort::SetUseTls);
// A CA file's path may be as long as any file name.
const TSetting<std::string> kCaFile("cafile", &TMqttPort::GetCaFile, &TMqttPort::SetCaFile, kMaxPathLength);
// On the page only: the password is kept in the user's settings, never in the section.
const TSetting<std::string> kPassword("password", &TMqttPort::GetPassword, &TMqttPort::SetPassword);

// The MQTT group is 320 high to hold its nine rows. Because of that, both input groups go into the
// right column, with the names group at y 150, below the input group.
void buildMqttPage(TPortPageBuilder& page) {
    page.Group("MQTT", 0, 0, 250, 320);
    page.Address("ComboBoxMqttHost", SG_TEXT("Signalo", "Broker"), kMqttHost);
    page.PortNumber("EditMqttPort", SG_TEXT("Signalo", "Port"), kMqttPort, "MqttPortReport");
    page.Text("EditMqttClientId", SG_TEXT("Signalo", "Client-ID"), kClientId);
    page.Text("EditMqttTopic", SG_TEXT("Signalo", "Themenfilter"), kTopic);
    page.Text("EditMqttPublish", SG_TEXT("Signalo", "Sendethema"), kPublish);
    page.Text("EditMqttUser", SG_TEXT("Signalo", "Benutzer"), kUser);
    page.Password("EditMqttPassword", SG_TEXT("Signalo", "Passwort"), kPassword);
    page.Flag("CheckMqttTls", SG_TEXT("Signalo", "TLS verwenden"), kTls);
    page.Text("EditMqttCaFile", SG_TEXT("Signalo", "CA-Datei"), kCaFile);
    BuildInputGroups(page, {262, 0, 252, 140}, {262, 150, 252, 110});
}

// The subscribed topic filter is shown here, not the publish topic.
std::string mqttInfo(const TSGPort& port) {
    const auto& mqtt = static_cast<const TMqttPort&>(port);
    return mqtt.Host + " | " + mqtt.Port + " | " + mqtt.Topic + " |" + NamesInfo(port);
}

} // namespace

// The function-local static is built on the first call and the same object is returned on every
// later call; the record marks the kind as both receiving and sending.
const TPortKind& TcpClientKind() {
    static const TPortKind kind{
        {TTcpClientPort::kKindCode, "SGTCPCLIENT", SG_TEXT("Signalo", "TCP-Verbindung"), "44x12_TCP",
         "BitBtnTcpClient", "TCP-Verbindung", 100, true, true},
        WithInputSection({&kClientHost, &kClientPort}),
        &buildClientPage,
        &ConstructPort<TTcpClientPort>,
        &clientInfo,
    };
    return kind;
}

const TPortKind& TcpServerKind() {
    static const TPortKind kind{
        {TTcpServerPort::kKindCode, "SGTCPSERVER", SG_TEXT("Signalo", "TCP-Server"), "44x12_TCPServer",
         "BitBtnTcpServer", "TCP-Server", 100, true, true},
        WithInputSection({&kServerIP, &kServerPort}),
        &buildServerPage,
        &ConstructPort<TTcpServerPort>,
        &serverInfo,
    };
    return kind;
}

// The section list leaves out kPassword, so the page can edit the password, but it is never saved
// or loaded with the section.
const TPortKind& MqttKind() {
    static const TPortKind kind{
        {TMqttPort::kKindCode, "SGMQTT", "MQTT", "44x12_MQTT", "BitBtnMqtt", "MQTT", 100, true, true},
        WithInputSection({&kMqttHost, &kMqttPort, &kClientId, &kTopic, &kPublish, &kUser, &kTls, &kCaFile}),
        &buildMqttPage,
        &ConstructPort<TMqttPort>,
        &mqttInfo,
    };
    return kind;
}
