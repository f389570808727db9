/*
 * Tests the sections that RegisterPortSections sets up for serial and UDP ports. The tests cover
 * save and load round trips, the exact text written, parity parsing and the defaults of empty
 * sections. They also check the receiving ports' input settings: format, first channel, separator,
 * names and hand names. These are written only when they differ from their defaults. Out-of-range
 * values are bounded or refused and reported in the load report, which names the file line.
 */
#include "project/PortSections.h"

#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "project/FileLoad.h"
#include "project/PortProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TProject = TPortProject;

// The ports are built in code, saved, then loaded into a second, fresh project, so nothing is
// shared between the two apart from the text.
TEST(PortSectionsTest, EveryPortSettingSurvivesSaveAndLoad) {
    TProject saved;
    TComPort* com = saved.Ports.Add<TComPort>();
    com->PortName = "/dev/ttyUSB3";
    com->BaudRate = 9600;
    com->DataBits = 7;
    com->Parity = 'O';
    com->StopBits = 2;
    TUDPRecv* recv = saved.Ports.Add<TUDPRecv>();
    recv->IP = "127.0.0.1";
    recv->Port = "16001";
    TUDPSend* send = saved.Ports.Add<TUDPSend>();
    send->IP = "localhost";
    send->Port = "16002";
    // This text serves both as the load input and as the expected result of saving the loaded
    // project again.
    const std::string text = saved.Files.SaveToText();

    TProject loaded;
    loaded.Files.LoadFromText(text);

    ASSERT_EQ(loaded.Ports.Count(), 3);
    const auto* com2 = dynamic_cast<const TComPort*>(loaded.Ports[0]);
    const auto* recv2 = dynamic_cast<const TUDPRecv*>(loaded.Ports[1]);
    const auto* send2 = dynamic_cast<const TUDPSend*>(loaded.Ports[2]);
    ASSERT_NE(com2, nullptr);
    ASSERT_NE(recv2, nullptr);
    ASSERT_NE(send2, nullptr);
    EXPECT_EQ(com2->PortName, "/dev/ttyUSB3");
    EXPECT_EQ(com2->BaudRate, 9600);
    EXPECT_EQ(com2->DataBits, 7);
    EXPECT_EQ(com2->Parity, 'O');
    EXPECT_EQ(com2->StopBits, 2);
    EXPECT_EQ(recv2->IP, "127.0.0.1");
    EXPECT_EQ(recv2->Port, "16001");
    EXPECT_EQ(send2->IP, "localhost");
    EXPECT_EQ(send2->Port, "16002");
    // Loaded ports know their section, so they are saved again the same way.
    EXPECT_EQ(loaded.Files.SaveToText(), text);
}

TEST(PortSectionsTest, ASerialPortIsWrittenAsItsSection) {
    TProject project;
    TComPort* com = project.Ports.Add<TComPort>();
    com->PortName = "/dev/ttyS1";
    com->BaudRate = 57600;
    com->Parity = 'E';
    // DataBits and StopBits were never set, so their defaults 8 and 0 are written. Parity is saved
    // as a quoted one-letter string, while the numbers are written bare.
    EXPECT_EQ(project.Files.SaveToText(), "SGCOMPORT\r\n"
                                          "port \"/dev/ttyS1\"\r\n"
                                          "baudrate 57600\r\n"
                                          "databit 8\r\n"
                                          "parity \"E\"\r\n"
                                          "stopbit 0\r\n");
}

// Only the first letter of a parity text is kept, so "Odd" becomes 'O'. Empty input still counts
// as Applied but leaves the earlier parity unchanged.
TEST(PortSectionsTest, TheParityTakesTheFirstLetterAndAnEmptyTextKeepsIt) {
    TProject project;
    project.Files.LoadFromText("SGCOMPORT\r\nparity \"E\"\r\nSGCOMPORT\r\nparity \"Odd\"\r\n");
    ASSERT_EQ(project.Ports.Count(), 2);
    EXPECT_EQ(dynamic_cast<const TComPort&>(*project.Ports[0]).Parity, 'E');
    EXPECT_EQ(dynamic_cast<const TComPort&>(*project.Ports[1]).Parity, 'O');

    TComPort& com = dynamic_cast<TComPort&>(*project.Ports[0]);
    // FindEntry gives the section's description of one key. ReadValue then applies a raw value
    // text straight to a port, without going through a whole file load.
    const TFLEintrag* parity = project.Files.FindSet("SGCOMPORT")->FindEntry("parity");
    ASSERT_NE(parity, nullptr);
    // The two cases are an empty quoted string and a lone quote with nothing after it.
    for (const char* empty : {"\"\"", "\""}) {
        SCOPED_TRACE(empty);
        EXPECT_EQ(parity->ReadValue(com, empty), TReadResult::Applied);
        EXPECT_EQ(com.Parity, 'E');
    }
}

// Sections are matched by name in any order, and each kind gets its own section object.
TEST(PortSectionsTest, EachKindMadeFromAFileOrTheListGetsItsSection) {
    TProject project;
    project.Files.LoadFromText("SGUDPSEND\r\nSGUDPRECV\r\nSGCOMPORT\r\n");
    ASSERT_EQ(project.Ports.Count(), 3);
    EXPECT_EQ(project.Ports[0]->Kind(), TUDPSend::kKindCode);
    EXPECT_EQ(project.Ports[1]->Kind(), TUDPRecv::kKindCode);
    EXPECT_EQ(project.Ports[2]->Kind(), TComPort::kKindCode);
    EXPECT_EQ(project.Ports[0]->FileSet, project.Files.FindSet("SGUDPSEND"));
    EXPECT_EQ(project.Ports[1]->FileSet, project.Files.FindSet("SGUDPRECV"));
    EXPECT_EQ(project.Ports[2]->FileSet, project.Files.FindSet("SGCOMPORT"));
    // Sections left empty give the defaults.
    const auto& send = dynamic_cast<const TUDPSend&>(*project.Ports[0]);
    EXPECT_EQ(send.IP, "192.168.2.7");
    EXPECT_EQ(send.Port, "15005");
    const auto& com = dynamic_cast<const TComPort&>(*project.Ports[2]);
    EXPECT_EQ(com.PortName, "COM5");
    EXPECT_EQ(com.BaudRate, 115200);
}

// The input settings of the receiving kinds are written only once they differ from their
// defaults: a project that never changed them saves exactly as before they existed.
TEST(PortSectionsTest, InputSettingsAreWrittenOnlyWhenChanged) {
    // Each case is applied to both a UDP receiver and a serial port, since both are
    // TReceivingPort. Lines is what each port writes after its own keys, in the order inputformat,
    // firstchannel, separator, names, handnames.
    struct TCase {
        const char* Name;
        void (*Change)(TReceivingPort&);
        const char* Lines; // what follows the port's own lines
    };
    const TCase cases[] = {
        {"defaults", [](TReceivingPort&) {}, ""},
        {"format", [](TReceivingPort& port) { port.SetInputFormat(2); }, "inputformat 2\r\n"},
        {"first channel", [](TReceivingPort& port) { port.SetFirstChannel(12); }, "firstchannel 12\r\n"},
        {"separator", [](TReceivingPort& port) { port.SetSeparator(3); }, "separator 3\r\n"},
        {"names assigned as they came",
         [](TReceivingPort& port) {
             // ChannelOf hands out channels from the first channel on, in the order names arrive:
             // Temp gets 1, Hum gets 2. Such names are automatic, so no handnames line is written.
             port.Names.ChannelOf("Temp");
             port.Names.ChannelOf("Hum");
         },
         "names \"Temp=1;Hum=2\"\r\n"},
        {"a name by hand", [](TReceivingPort& port) { port.Names.SetChannel("Temp", 4); },
         "names \"Temp=4\"\r\nhandnames \"Temp\"\r\n"},
        {"all",
         [](TReceivingPort& port) {
             port.SetInputFormat(1);
             port.SetFirstChannel(7);
             port.SetSeparator(2);
             // Worked case: the first channel is 7 and a=b is set by hand to 9. Temp then gets the
             // automatic 7, and Hum is set by hand to 3. The '=' inside a name is escaped as "\=",
             // and handnames lists only a=b and Hum.
             port.Names.SetChannel("a=b", 9);
             port.Names.ChannelOf("Temp");
             port.Names.SetChannel("Hum", 3);
         },
         "inputformat 1\r\nfirstchannel 7\r\nseparator 2\r\nnames \"a\\=b=9;Temp=7;Hum=3\"\r\n"
         "handnames \"a\\=b;Hum\"\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProject project;
        TUDPRecv* recv = project.Ports.Add<TUDPRecv>();
        recv->IP = "127.0.0.1";
        TComPort* com = project.Ports.Add<TComPort>();
        // The same change is made to both ports, so the expected text repeats the same Lines after
        // each section.
        c.Change(*recv);
        c.Change(*com);
        const std::string text = project.Files.SaveToText();
        // The receiver's port was never set and is written as its default 15005.
        EXPECT_EQ(text, std::string("SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"15005\"\r\n") + c.Lines +
                            "SGCOMPORT\r\nport \"COM5\"\r\nbaudrate 115200\r\ndatabit 8\r\nparity \"N\"\r\n"
                            "stopbit 0\r\n" +
                            c.Lines);

        // Opened again, the ports read as they were saved, and save the same bytes.
        TProject loaded;
        loaded.Files.LoadFromText(text);
        ASSERT_EQ(loaded.Ports.Count(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            const auto& port = dynamic_cast<const TReceivingPort&>(*loaded.Ports[i]);
            // Comparing both loaded ports with recv works only because each port got the same
            // change.
            EXPECT_EQ(port.Input, recv->Input);
            EXPECT_EQ(port.Names.Assignments(), recv->Names.Assignments());
            EXPECT_EQ(port.Names.HandText(), recv->Names.HandText());
        }
        EXPECT_EQ(loaded.Files.SaveToText(), text);
    }
}

// A project from before names could be put by hand: its names are automatic, move with the
// first channel, and the project saves as it was.
TEST(PortSectionsTest, NamesOfAnOlderProjectMoveWithTheFirstChannel) {
    // Names without a handnames line load as all automatic, and the project saves unchanged.
    const std::string text = "SGUDPRECV\r\nip \"127.0.0.1\"\r\nport \"15005\"\r\ninputformat 2\r\n"
                             "firstchannel 5\r\nnames \"Temp=5;Hum=6;Pres=40\"\r\n";
    TProject project;
    project.Files.LoadFromText(text);
    ASSERT_EQ(project.Ports.Count(), 1);
    EXPECT_EQ(project.Files.SaveToText(), text);
    auto& port = dynamic_cast<TReceivingPort&>(*project.Ports[0]);
    EXPECT_EQ(port.Names.HandText(), "");
    // Moving the first channel from 5 to 11 shifts each automatic name by +6: Temp 5→11, Hum 6→12,
    // Pres 40→46.
    port.SetFirstChannel(11);
    EXPECT_EQ(port.Names.ToText(), "Temp=11;Hum=12;Pres=46");
    // Saved with a name by hand and opened again, that name stays when the first channel moves.
    port.SetNames("Temp=11;Hum=12;Pres=40");
    TProject loaded;
    loaded.Files.LoadFromText(project.Files.SaveToText());
    auto& again = dynamic_cast<TReceivingPort&>(*loaded.Ports[0]);
    EXPECT_EQ(again.Names.HandText(), "Pres");
    // Moving from 11 to 1 shifts the automatic names by -10, giving Temp 1 and Hum 2, while the
    // hand-set Pres stays at 40.
    again.SetFirstChannel(1);
    EXPECT_EQ(again.Names.ToText(), "Temp=1;Hum=2;Pres=40");
}

TEST(PortSectionsTest, InputSettingsOutsideTheirValuesAreBoundedAndReported) {
    TProject project;
    project.Files.LoadFromText("SGUDPRECV\r\ninputformat 9\r\nfirstchannel 5000\r\nseparator -1\r\n"
                               "names \"Temp=x\"\r\n");
    ASSERT_EQ(project.Ports.Count(), 1);
    const auto& port = dynamic_cast<const TReceivingPort&>(*project.Ports[0]);
    EXPECT_EQ(port.Input.Format, TInputFormat::Commands);
    EXPECT_EQ(port.Input.FirstChannel, 999);
    EXPECT_EQ(port.Input.Separator, TFieldSeparator::Automatic);
    EXPECT_TRUE(port.Names.Assignments().empty());
    EXPECT_EQ(LoadReportText(project.Files.LoadReport()),
              "Die Datei wurde nur teilweise geladen:\n"
              "Zeile 2: Wert von „inputformat“ außerhalb von 0 bis 3, begrenzt\n"
              "Zeile 3: Wert von „firstchannel“ außerhalb von 1 bis 999, begrenzt\n"
              "Zeile 4: Wert von „separator“ nicht lesbar");
}

} // namespace
