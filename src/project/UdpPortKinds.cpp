/*
 * Defines the two UDP port kinds. Each pairs a kind record with the settings its section saves, a
 * builder for its settings page, a constructor and a one-line info text. The receive kind adds the
 * shared input settings to its section and input groups to its page, and the send kind has
 * neither. The same setting objects make both the section lines and the page fields, which reach
 * the port through the setting's getter and setter.
 */
#include "project/UdpPortKinds.h"

#include "core/UiText.h"
#include "ports/UdpPort.h"
#include "project/PortKind.h"

namespace {

const TSetting<std::string> kRecvIP("ip", &TUDPRecv::GetIP, &TUDPRecv::SetIP);
const TSetting<std::string> kRecvPort("port", &TUDPRecv::GetPort, &TUDPRecv::SetPort);
const TSetting<std::string> kSendIP("ip", &TUDPSend::GetIP, &TUDPSend::SetIP);
const TSetting<std::string> kSendPort("port", &TUDPSend::GetPort, &TUDPSend::SetPort);

void buildRecvPage(TPortPageBuilder& page) {
    page.Group(SG_TEXT("Signalo", "UDP Socket für Empfang"), 0, 0, 250, 110);
    page.Address("ComboBoxUdpRecvIP", SG_TEXT("Signalo", "IP-Adresse"), kRecvIP);
    page.PortNumber("EditUDPRecvPort", SG_TEXT("Signalo", "Port"), kRecvPort, "UDPRecvPortReport");
    // Only the receive kind gets input groups, matching the WithInputSection call in its section
    // list.
    BuildInputGroups(page, {262, 0, 252, 140}, {0, 120, 250, 110});
}

void buildSendPage(TPortPageBuilder& page) {
    page.Group(SG_TEXT("Signalo", "UDP Socket zum Senden"), 0, 0, 250, 110);
    page.Address("ComboBoxUdpSendIP", SG_TEXT("Signalo", "IP-Adresse"), kSendIP);
    page.PortNumber("EditUDPSendPort", SG_TEXT("Signalo", "Port"), kSendPort, "UDPSendPortReport");
}

std::string recvInfo(const TSGPort& port) {
    const auto& udp = static_cast<const TUDPRecv&>(port);
    // Only the receive port appends the names info after its address and port.
    return udp.IP + " | " + udp.Port + " |" + NamesInfo(port);
}

std::string sendInfo(const TSGPort& port) {
    const auto& udp = static_cast<const TUDPSend&>(port);
    return udp.IP + " | " + udp.Port + " |";
}

} // namespace

const TPortKind& UdpRecvKind() {
    // Made on the first call and kept, so every caller gets the same kind object and the same page
    // builder and constructor pointers.
    static const TPortKind kind{
        {TUDPRecv::kKindCode, "SGUDPRECV", SG_TEXT("Signalo", "IP/UDP Socket für Empfang"), "44x12_UdpRecv",
         "BitBtnUdpRecv", SG_TEXT("Signalo", "UDP-Empfang"), 100, true, false},
        WithInputSection({&kRecvIP, &kRecvPort}),
        &buildRecvPage,
        &ConstructPort<TUDPRecv>,
        &recvInfo,
    };
    return kind;
}

const TPortKind& UdpSendKind() {
    static const TPortKind kind{
        {TUDPSend::kKindCode, "SGUDPSEND", SG_TEXT("Signalo", "IP/UDP Socket zum Senden"), "44x12_UdpSend",
         "BitBtnUdpSend", SG_TEXT("Signalo", "UDP-Senden"), 100, false, true},
        {&kSendIP, &kSendPort},
        &buildSendPage,
        &ConstructPort<TUDPSend>,
        &sendInfo,
    };
    return kind;
}
