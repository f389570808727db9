/*
 * Registers a project-file section for each of the three network port kinds and links each kind
 * code to its constructor and its section in the port list. Each section's factory adds a port of
 * its kind through the port list. The lambdas capture `ports` by reference, so the port list must
 * outlive the TFileLoad sets.
 */
#include "project/NetworkPortSections.h"

#include "ports/MqttPort.h"
#include "ports/PortList.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "project/FileLoad.h"

void RegisterNetworkPortSections(TFileLoad& fileLoad, TPortList& ports) {
    // The factory returns what ports.Add gives; following TCreateObject, nullptr means no object
    // was made.
    TFLSet& client = fileLoad.AddSet("SGTCPCLIENT", [&ports] { return ports.Add(TTcpClientPort::kKindCode); });
    client.Add<TFLEString>("host", &TTcpClientPort::GetHost, &TTcpClientPort::SetHost)
        .Add<TFLEString>("port", &TTcpClientPort::GetPort, &TTcpClientPort::SetPort);
    // Passing &client ties this kind code to the descriptor registered just above.
    ports.RegisterKind(
        TTcpClientPort::kKindCode, [](const TPortContext& c) { return std::make_unique<TTcpClientPort>(c); }, &client);

    TFLSet& server = fileLoad.AddSet("SGTCPSERVER", [&ports] { return ports.Add(TTcpServerPort::kKindCode); });
    server.Add<TFLEString>("ip", &TTcpServerPort::GetIP, &TTcpServerPort::SetIP)
        .Add<TFLEString>("port", &TTcpServerPort::GetPort, &TTcpServerPort::SetPort);
    ports.RegisterKind(
        TTcpServerPort::kKindCode, [](const TPortContext& c) { return std::make_unique<TTcpServerPort>(c); }, &server);

    // The entries are written and matched in this order; the password has no entry.
    TFLSet& mqtt = fileLoad.AddSet("SGMQTT", [&ports] { return ports.Add(TMqttPort::kKindCode); });
    mqtt.Add<TFLEString>("host", &TMqttPort::GetHost, &TMqttPort::SetHost)
        .Add<TFLEString>("port", &TMqttPort::GetPort, &TMqttPort::SetPort)
        .Add<TFLEString>("clientid", &TMqttPort::GetClientId, &TMqttPort::SetClientId)
        .Add<TFLEString>("topic", &TMqttPort::GetTopic, &TMqttPort::SetTopic)
        .Add<TFLEString>("publish", &TMqttPort::GetPublishTopic, &TMqttPort::SetPublishTopic)
        .Add<TFLEString>("user", &TMqttPort::GetUser, &TMqttPort::SetUser)
        .Add<TFLEBool>("tls", &TMqttPort::GetUseTls, &TMqttPort::SetUseTls)
        // A CA file's path may be as long as any file name.
        .Add<TFLEString>("cafile", &TMqttPort::GetCaFile, &TMqttPort::SetCaFile, kMaxPathLength);
    ports.RegisterKind(
        TMqttPort::kKindCode, [](const TPortContext& c) { return std::make_unique<TMqttPort>(c); }, &mqtt);
}
