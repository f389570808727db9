// Every port kind is held to the same contract: its section, its box, connecting and failing.
// A new kind joins with one row of kContracts.

#include "core/Term.h"
#include "core/Terminal.h"
#include "ports/ComPort.h"
#include "ports/Mosquitto.h"
#include "ports/MqttPort.h"
#include "ports/NetworkTestSupport.h"
#include "ports/PortList.h"
#include "ports/PortTestSupport.h"
#include "ports/Pty.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "project/ComPortKind.h"
#include "project/FileLoad.h"
#include "project/NetworkPortKinds.h"
#include "project/PortKind.h"
#include "project/PortSections.h"
#include "project/UdpPortKinds.h"
#include "ui/InterfaceSheet.h"
#include "WaitUntil.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The device side of a loopback connection: a pseudo-terminal, a UDP socket, a TCP listener
// and a TCP client on 127.0.0.1, and a broker of its own started when a kind needs it.
struct TLoopback {
    // Binding to port "0" lets the system pick a free port for the UDP peer.
    TLoopback() { Peer.Bind("127.0.0.1", "0"); }
    std::string PeerPort() const { return std::to_string(Peer.LocalPort()); }
    // The broker's port; empty when it did not start.
    std::string StartBroker() {
        Broker = std::make_unique<TestMosquitto>();
        // With an empty port the MQTT port cannot connect, so a broker that did not start shows up
        // as a failed connect.
        return Broker->start() ? std::to_string(Broker->port) : std::string();
    }

    PtyPair Pty;
    TUdpSocket Peer;
    TestTcpListener Listener;
    TestTcpClient Device;
    std::unique_ptr<TestMosquitto> Broker;
};

// How one kind is held to the contract.
struct TKindContract {
    // The kind that is compared by address with the program's registered kinds and gives the
    // section name and kind code.
    const TPortKind& (*Kind)();
    // A section with every setting away from its default, as the program writes it.
    const char* ChangedSection;
    // Sets the port up to connect on the loopback.
    void (*OnLoopback)(TSGPort& port, TLoopback& loopback);
    // Sets the port up so that it cannot open, and the start of the reason it gives.
    void (*Broken)(TSGPort& port);
    // ConnectError must start with this text and go on past it.
    const char* Reason;
    // Sends or receives one command on the loopback; true when it arrived.
    bool (*EndToEnd)(TSGPort& port, TLoopback& loopback, TTerminal& terminal);
};

bool channelIs(TTerminal& terminal, int32_t channel, double value) {
    // The channel is polled until it holds the value; each poll reads it under a decoder lock held
    // only for that read.
    return WaitUntil([&] {
        TDecoderLock lock(terminal, &kUserInterfaceOwner);
        return terminal.Channel(channel).Value == value;
    });
}

// The rows must be in the order of PortKinds(); EveryRegisteredKindIsHeldToTheContract checks this
// position by position.
const TKindContract kContracts[] = {
    {&ComPortKind,
     "SGCOMPORT\r\nport \"/dev/ttyS7\"\r\nbaudrate 9600\r\ndatabit 7\r\nparity \"O\"\r\nstopbit 2\r\n"
     "inputformat 3\r\nfirstchannel 40\r\nseparator 4\r\nnames \"t=40;u.v=41\"\r\n",
     [](TSGPort& port, TLoopback& loopback) {
         auto& serial = dynamic_cast<TComPort&>(port);
         serial.PortName = loopback.Pty.path;
         serial.SettleTimeMs = 0;
     },
     [](TSGPort& port) { dynamic_cast<TComPort&>(port).PortName = "/nonexistent/tty"; },
     "Serielle Schnittstelle /nonexistent/tty: ",
     [](TSGPort& port, TLoopback& loopback, TTerminal& terminal) {
         // The command to the device is sent first and read back last, so both directions are
         // checked on one connection.
         port.Send("#1F1;");
         // readMaster reads 5 bytes, the length of "#1F1;".
         return loopback.Pty.writeMaster("#3F2;") && channelIs(terminal, 3, 2) &&
                loopback.Pty.readMaster(5, 5000) == "#1F1;";
     }},
    {&UdpRecvKind,
     "SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"16001\"\r\ninputformat 2\r\nfirstchannel 9\r\nseparator 1\r\n"
     "names \"Temp=9\"\r\n",
     [](TSGPort& port, TLoopback&) {
         auto& udp = dynamic_cast<TUDPRecv&>(port);
         udp.IP = "127.0.0.1";
         // A free port, so the receive port can bind without clashing.
         udp.Port = freeUdpPort();
     },
     [](TSGPort& port) {
         auto& udp = dynamic_cast<TUDPRecv&>(port);
         udp.IP = "127.0.0.1";
         // 99999 is above 65535, the highest port number, so the port cannot open.
         udp.Port = "99999";
     },
     "UDP-Empfangsport 127.0.0.1/99999: ",
     [](TSGPort& port, TLoopback& loopback, TTerminal& terminal) {
         // The peer sends to the receive port; channel 3 must then hold 2.
         return loopback.Peer.SetRemote("127.0.0.1", dynamic_cast<TUDPRecv&>(port).Port) &&
                loopback.Peer.Send("#3F2;") && channelIs(terminal, 3, 2);
     }},
    {&UdpSendKind, "SGUDPSEND\r\nip \"127.0.0.1\"\r\nport \"16002\"\r\n",
     [](TSGPort& port, TLoopback& loopback) {
         auto& udp = dynamic_cast<TUDPSend&>(port);
         udp.IP = "127.0.0.1";
         // The send port is aimed at the peer socket, which then reads the command.
         udp.Port = loopback.PeerPort();
     },
     [](TSGPort& port) {
         auto& udp = dynamic_cast<TUDPSend&>(port);
         udp.IP = "127.0.0.1";
         udp.Port = "99999";
     },
     "UDP-Sendeport 127.0.0.1/99999: ",
     [](TSGPort& port, TLoopback& loopback, TTerminal&) {
         port.Send("#1F1;");
         return loopback.Peer.Receive(5000) == "#1F1;";
     }},
    {&TcpClientKind,
     "SGTCPCLIENT\r\nhost \"127.0.0.2\"\r\nport \"2001\"\r\ninputformat 1\r\nfirstchannel 7\r\n"
     "separator 2\r\n",
     [](TSGPort& port, TLoopback& loopback) {
         auto& client = dynamic_cast<TTcpClientPort&>(port);
         client.Host = "127.0.0.1";
         client.Port = std::to_string(loopback.Listener.port);
     },
     [](TSGPort& port) {
         auto& client = dynamic_cast<TTcpClientPort&>(port);
         client.Host = "127.0.0.1";
         client.Port = "99999";
     },
     "TCP-Verbindung 127.0.0.1:99999: ",
     [](TSGPort& port, TLoopback& loopback, TTerminal& terminal) {
         // The client port connected on ConnectAll; the listener accepts that connection before
         // data is exchanged.
         if (!loopback.Listener.accept())
             return false;
         port.Send("#1F1;");
         // receive(5) reads the five bytes of "#1F1;".
         return loopback.Listener.peer.send("#3F2;") && channelIs(terminal, 3, 2) &&
                loopback.Listener.peer.receive(5) == "#1F1;";
     }},
    {&TcpServerKind,
     "SGTCPSERVER\r\nip \"127.0.0.1\"\r\nport \"15011\"\r\ninputformat 2\r\nfirstchannel 3\r\n"
     "names \"a=3\"\r\n",
     [](TSGPort& port, TLoopback&) {
         auto& server = dynamic_cast<TTcpServerPort&>(port);
         server.IP = "127.0.0.1";
         server.Port = std::to_string(freeTcpPort());
     },
     [](TSGPort& port) {
         auto& server = dynamic_cast<TTcpServerPort&>(port);
         server.IP = "127.0.0.1";
         server.Port = "99999";
     },
     "TCP-Server 127.0.0.1:99999: ",
     [](TSGPort& port, TLoopback& loopback, TTerminal& terminal) {
         auto& server = dynamic_cast<TTcpServerPort&>(port);
         // The server port must count the device's connection before sending, or "#1F1;" would
         // have no connection to reach.
         if (!loopback.Device.connect(static_cast<uint16_t>(std::stoi(server.Port))) ||
             !WaitUntil([&] { return server.ConnectionCount() == 1; }))
             return false;
         port.Send("#1F1;");
         return loopback.Device.send("#3F2;") && channelIs(terminal, 3, 2) &&
                loopback.Device.receive(5) == "#1F1;";
     }},
    {&MqttKind,
     "SGMQTT\r\nhost \"broker.lab\"\r\nport \"8883\"\r\nclientid \"bench-1\"\r\ntopic \"lab/+/temp\"\r\n"
     "publish \"lab/cmd\"\r\nuser \"anna\"\r\ntls true\r\ncafile \"/etc/ca.pem\"\r\ninputformat 3\r\n"
     "firstchannel 12\r\n",
     [](TSGPort& port, TLoopback& loopback) {
         auto& mqtt = dynamic_cast<TMqttPort&>(port);
         mqtt.Host = "127.0.0.1";
         // The port is the broker started for this test; "lab/#" subscribes to every topic under
         // "lab".
         mqtt.Port = loopback.StartBroker();
         mqtt.Topic = "lab/#";
         mqtt.PublishTopic = "lab/cmd";
     },
     [](TSGPort& port) {
         auto& mqtt = dynamic_cast<TMqttPort&>(port);
         mqtt.Host = "127.0.0.1";
         // '#' may only come last in an MQTT topic filter, so "lab/#/x" cannot be subscribed; Port
         // keeps a fresh port's value, which the reason expects to be 1883.
         mqtt.Topic = "lab/#/x";
     },
     "MQTT 127.0.0.1:1883: Themenfilter ",
     [](TSGPort& port, TLoopback& loopback, TTerminal& terminal) {
         TestMqttClient device(loopback.Broker->port);
         // The device listens on the topic the port publishes to.
         if (!device.connected || !device.subscribe("lab/cmd"))
             return false;
         port.Send("#1F1;");
         // "lab/a" matches the port's filter "lab/#", so the command reaches channel 3.
         return device.publish("lab/a", "#3F2;") && channelIs(terminal, 3, 2) &&
                WaitUntil([&] { return !device.messages().empty(); }) &&
                device.messages().front().second == "#1F1;";
     }},
};

class PortKindContractTest : public ::testing::TestWithParam<TKindContract> {
protected:
    // Ports is built before Sheet because members are constructed in declaration order, and Ports
    // itself needs Terminal and Term; the factory gives each added port a box on the sheet.
    PortKindContractTest() : Sheet(Ports) {
        RegisterPortSections(Files, Ports);
        Ports.SetBoxFactory([this](TSGPort& port) { return Sheet.MakeBox(port); });
        Sheet.resize(1000, 600);
        Sheet.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Sheet));
    }

    const TPortKind& kind() const { return GetParam().Kind(); }
    // The kind's section set, found by its section name among the registered sections.
    const TFLSet& set() const { return *Files.FindSet(kind().Record.SectionName); }
    TSGPort* add() { return Ports.Add(kind().Record.KindCode); }

    TTerminal Terminal;
    TTerm Term;
    TPortList Ports{TPortContext{&Terminal, &Term, nullptr}};
    TFileLoad Files;
    TInterfaceSheet Sheet;
};

TEST(PortKindListTest, EveryRegisteredKindIsHeldToTheContract) {
    // Each registered kind needs exactly one row, in the same place.
    ASSERT_EQ(PortKinds().size(), std::size(kContracts));
    for (size_t i = 0; i < PortKinds().size(); ++i)
        EXPECT_EQ(PortKinds()[i], &kContracts[i].Kind()) << i;
}

TEST_P(PortKindContractTest, TheSectionRoundTripsByteForByte) {
    TSGPort* fresh = add();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Kind(), kind().Record.KindCode);
    EXPECT_EQ(fresh->FileSet, &set());
    // A fresh port's section is the default text that must round-trip.
    const std::string defaults = TFileLoad::SectionText(set(), *fresh);
    // Both the default section and the changed one must come back byte for byte after loading.
    for (const std::string& text : {defaults, std::string(GetParam().ChangedSection)}) {
        TConfigurable* loaded = TFileLoad::CreateFromSection(set(), text);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(TFileLoad::SectionText(set(), *loaded), text);
        EXPECT_TRUE(Files.LoadReport().Empty());
    }
    // The changed section must differ from the defaults, or a section that ignored every setting
    // would pass.
    EXPECT_NE(defaults, GetParam().ChangedSection);
}

TEST_P(PortKindContractTest, TheBoxShowsAndAppliesEverySetting) {
    // The changed port is made first, so its box comes first.
    TSGPort* changed = dynamic_cast<TSGPort*>(TFileLoad::CreateFromSection(set(), GetParam().ChangedSection));
    TSGPort* plain = add();
    ASSERT_NE(changed, nullptr);
    // A load fills the port after its box was made; the program then refreshes the boxes.
    Sheet.UpdateView();
    const std::string plainText = TFileLoad::SectionText(set(), *plain);
    ASSERT_EQ(Sheet.Boxes().size(), 2);
    TPortBox* changedBox = Sheet.Boxes()[0];
    TPortBox* plainBox = Sheet.Boxes()[1];
    EXPECT_EQ(changedBox->TitleLabel->text(), QString::fromUtf8(kind().Record.Caption));
    // The info line shows what the kind's Info makes of the changed port.
    EXPECT_EQ(changedBox->InfoLabel->text(), QString::fromStdString(kind().Info(*changed)));

    // Applying the page as it shows a port changes nothing: every field showed its setting.
    // Going from one port to the other and back proves each field was filled, not left over.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A click inside a box selects its port and shows the page of the kind.
        QTest::mouseClick(changedBox, Qt::LeftButton, {}, QPoint(200, 10));
        ASSERT_EQ(Sheet.Notebook1->currentWidget(), Sheet.Page(kind().Record.KindCode));
        // Applying writes every field of the page back to the port.
        Sheet.ApplyPage();
        EXPECT_EQ(TFileLoad::SectionText(set(), *changed), GetParam().ChangedSection);
        QTest::mouseClick(plainBox, Qt::LeftButton, {}, QPoint(200, 10));
        Sheet.ApplyPage();
        EXPECT_EQ(TFileLoad::SectionText(set(), *plain), plainText);
    }
}

TEST_P(PortKindContractTest, ConnectingAndDisconnectingTwiceIsHarmless) {
    // TLoopback always makes a pseudo-terminal, so it must open even for kinds that use none.
    TLoopback loopback;
    ASSERT_TRUE(loopback.Pty.ok());
    TSGPort* port = add();
    GetParam().OnLoopback(*port, loopback);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        port->Connect();
        ASSERT_TRUE(port->IsConnected()) << port->ConnectError;
        // A second Connect while connected must leave the port connected.
        port->Connect();
        EXPECT_TRUE(port->IsConnected());
        EXPECT_TRUE(port->StartReceiving()) << port->ConnectError;
        EXPECT_TRUE(port->ConnectError.empty()) << port->ConnectError;
        port->Disconnect();
        // A second Disconnect must do no harm.
        port->Disconnect();
        EXPECT_FALSE(port->IsConnected());
    }
}

TEST_P(PortKindContractTest, APortThatCannotOpenSaysWhyAndOpensNothing) {
    // A working receiver comes before the broken port; ConnectAll must leave it closed too,
    // opening nothing.
    auto* before = Ports.Add<TUDPRecv>();
    before->IP = "127.0.0.1";
    before->Port = freeUdpPort();
    TSGPort* broken = add();
    GetParam().Broken(*broken);

    EXPECT_FALSE(Ports.ConnectAll());
    EXPECT_TRUE(Ports.ConnectError().starts_with(GetParam().Reason)) << Ports.ConnectError();
    // The reason must go on past its start with some detail.
    EXPECT_GT(Ports.ConnectError().size(), std::string(GetParam().Reason).size());
    EXPECT_FALSE(before->IsConnected());
    EXPECT_FALSE(broken->IsConnected());
}

TEST_P(PortKindContractTest, ACommandTravelsEndToEndOnTheLoopback) {
    TLoopback loopback;
    ASSERT_TRUE(loopback.Pty.ok());
    TSGPort* port = add();
    GetParam().OnLoopback(*port, loopback);
    // The terminal gets the port list, so incoming commands reach its channels.
    Terminal.SetPortList(&Ports);
    ASSERT_TRUE(Ports.ConnectAll()) << Ports.ConnectError();
    ASSERT_TRUE(Ports.StartAll()) << Ports.ConnectError();
    EXPECT_TRUE(GetParam().EndToEnd(*port, loopback, Terminal));
    Ports.DisconnectAll();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PortKindContractTest, ::testing::ValuesIn(kContracts),
                         [](const ::testing::TestParamInfo<TKindContract>& info) {
                             // Each instance is named after its section, such as "SGUDPSEND".
                             return std::string(info.param.Kind().Record.SectionName);
                         });

} // namespace
