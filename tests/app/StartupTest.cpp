/*
 * Checks the state a TProgram is in after Init and CreateAbout, before its event loop runs. That
 * state is one default serial port with its box, the edit tab shown with everything disconnected,
 * five demonstration instruments in a fixed order, the project sections and their saved defaults,
 * and the system decimal separator. Further tests cover SIGXFSZ being ignored, a second
 * initialisation that runs once when the event loop is first idle, and two programs built one
 * after the other. The StartupTest fixture gives Init an empty fake device list, so the results do
 * not depend on the machine's ports. Tests outside the fixture build their own TProgram to vary
 * the devices or the steps taken.
 */
#include "app/Startup.h"

#include "FakeSerialDevices.h"
#include "core/Console.h"
#include "core/Conversions.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "instruments/SGAnalogDisp.h"
#include "instruments/SGButton.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/SGRemoteLabel.h"
#include "instruments/SGStringSend.h"
#include "instruments/Shape.h"
#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "project/FileLoad.h"
#include "ui/About.h"
#include "ui/ConsoleSheet.h"
#include "ui/InterfaceSheet.h"
#include "ui/MainForm.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"
#include "ui/TerminalSheet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every qWaitFor in this file gives up after this many milliseconds.
constexpr int kWaitMs = 5000;

// The program right after the main program's Init and CreateAbout, before the event loop.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No serial device present: the start-up serial port is "COM5" on every machine.
        program.SerialDevices = std::make_shared<TFakeSerialDevices>();
        program.Init();
        program.CreateAbout();
    }

    TProgram program;
};

struct SerialDefaultCase {
    const char* name;
    std::vector<TSerialDevice> present;
    std::string portName;
};

// At the start without a project the serial port is the first serial device present, as the
// port's list of devices gives them; "COM5" only when there is none.
TEST(StartupSerialTest, TheSerialPortIsTheFirstDevicePresent) {
    // In the "several" case /dev/ttyUSB1 comes first and /dev/ttyACM0 second. Sorted by name,
    // ttyACM0 would come first, so expecting ttyUSB1 shows that list order decides.
    const SerialDefaultCase cases[] = {
        {"none present", {}, "COM5"},
        {"one", {{"/dev/ttyACM0", std::nullopt}}, "/dev/ttyACM0"},
        {"several, the list's first",
         {{"/dev/ttyUSB1", TUsbIdentity{0x0403, 0x6001, "A1"}}, {"/dev/ttyACM0", std::nullopt}},
         "/dev/ttyUSB1"},
    };
    for (const SerialDefaultCase& c : cases) {
        // Each case needs a program of its own, since its device list has to be in place before
        // that program's Init.
        TProgram program;
        program.SerialDevices = std::make_shared<TFakeSerialDevices>(c.present);
        program.Init();
        ASSERT_EQ(program.PortList->Count(), 1) << c.name;
        const auto* port = dynamic_cast<const TComPort*>((*program.PortList)[0]);
        ASSERT_NE(port, nullptr) << c.name;
        EXPECT_EQ(port->PortName, c.portName) << c.name;
        ASSERT_EQ(program.InterfaceSheet->Boxes().size(), 1) << c.name;
        // The box's info label starts with the port name followed by " | ". The rest of the text
        // is not checked.
        EXPECT_TRUE(program.InterfaceSheet->Boxes()[0]->InfoLabel->text().startsWith(
            QString::fromStdString(c.portName + " | ")))
            << c.name << ": " << program.InterfaceSheet->Boxes()[0]->InfoLabel->text().toStdString();
    }
}

// A recorder file at the file size limit fails its write instead of ending the program.
TEST(StartupSignalTest, InitIgnoresTheFileSizeSignal) {
    ::signal(SIGXFSZ, SIG_DFL);
    // The default action is restored before this program is built. SIG_IGN seen afterwards was
    // therefore set by Init, not left over from an earlier program in the process.
    TProgram program;
    program.Init();
    // Passing a null new action to sigaction only reads the current one.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(StartupTest, LeavesExactlyOneDefaultSerialPortWithItsBox) {
    ASSERT_EQ(program.PortList->Count(), 1);
    const auto* port = dynamic_cast<const TComPort*>((*program.PortList)[0]);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->PortName, "COM5");
    EXPECT_EQ(port->BaudRate, 115200);
    EXPECT_EQ(port->DataBits, 8);
    EXPECT_EQ(port->Parity, 'N');
    EXPECT_EQ(port->StopBits, 0);
    EXPECT_FALSE(port->IsConnected());
    // Exactly one interface box exists, it belongs to the default port, and none is selected.
    ASSERT_EQ(program.InterfaceSheet->Boxes().size(), 1);
    EXPECT_EQ(program.InterfaceSheet->Boxes().front()->Port, port);
    EXPECT_EQ(program.InterfaceSheet->SelectedBox(), nullptr);
}

TEST_F(StartupTest, EndsOnTheEditTabWithTheWorksheetShownAndEverythingDisconnected) {
    TMainForm& form = *program.MainForm;
    // The edit tab is current, and both the tab bar and the notebook page show it.
    EXPECT_EQ(program.TabBar->Current, kTabEdit);
    EXPECT_TRUE(program.TabBar->Tabs[kTabEdit]->Selected);
    EXPECT_EQ(form.Notebook1->currentWidget(), form.PageEdit);
    EXPECT_TRUE(program.RunSheet->isVisibleTo(form.Panel1));
    EXPECT_FALSE(program.InterfaceSheet->isVisibleTo(form.Panel1));
    EXPECT_FALSE(program.TerminalSheet->isVisibleTo(form.Panel1));
    EXPECT_FALSE(program.ConsoleSheet->isVisibleTo(form.Panel1));
    EXPECT_EQ(program.RunSheet->Color(), TRunSheet::kEditColor);
    EXPECT_FALSE(form.PanelProperties->isVisibleTo(&form));

    // Nothing connects at start: the terminal, the status label, the indicator colour, the alive
    // sign and both timers all show the disconnected state.
    EXPECT_FALSE(program.Terminal->IsConnected());
    EXPECT_EQ(form.StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(form.ConnectStatus3->BrushColor(), QColor(192, 192, 192));
    EXPECT_FALSE(form.Alive->isVisibleTo(&form));
    EXPECT_FALSE(form.TickTimerActive());
    EXPECT_FALSE(form.ConnectionPassActive());

    EXPECT_FALSE(program.Term->Enabled());
    EXPECT_FALSE(program.Cons->Enabled());
    EXPECT_EQ(form.StatusFrame->PenColor(), QColor(130, 130, 130));
    EXPECT_EQ(form.StatusFrame1->PenColor(), QColor(130, 130, 130));
    // The console starts with a single empty line, and the terminal has no commands.
    EXPECT_EQ(program.Cons->Lines(), std::vector<std::string>{""});
    EXPECT_EQ(program.Term->CommandCount(), 0);

    EXPECT_EQ(program.FormAbout, nullptr) << "the About window is made when first asked for";
    // The first call to About() makes the window and stores it in FormAbout, leaving it hidden.
    ASSERT_NE(program.About(), nullptr);
    EXPECT_EQ(program.About(), program.FormAbout);
    EXPECT_FALSE(program.FormAbout->isVisible());
}

TEST_F(StartupTest, TheWorksheetHoldsTheDemonstrationInstrumentsInOrder) {
    struct DemoInstrument {
        const TInstrumentKind& kind;
        const char* formula;
        QRect geometry;
    };
    // Each rectangle is x, y, width and height on the run sheet's surface, in list order.
    const DemoInstrument expected[] = {
        {TSGButton::Kind(), "#13", {50, 110, 100, 80}},   {TSGAnalogDisp::Kind(), "#5", {50, 50, 100, 40}},
        {TSGNumericDisp::Kind(), "#5", {50, 0, 200, 50}}, {TSGRemoteLabel::Kind(), "#7", {200, 50, 200, 40}},
        {TSGStringSend::Kind(), "#9", {270, 5, 130, 40}},
    };
    ASSERT_EQ(program.InstrumentList->Count(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < program.InstrumentList->Count(); ++i) {
        const DemoInstrument& demo = expected[i];
        TSGElement* element = AsWidget((*program.InstrumentList)[i]);
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(element->FTypeName, demo.kind.Record.TypeName) << i;
        EXPECT_EQ(element->FSource, demo.formula) << i;
        EXPECT_EQ(element->geometry(), demo.geometry) << i;
        EXPECT_EQ(element->parentWidget(), program.RunSheet->Surface()) << i;
        EXPECT_TRUE(element->isVisibleTo(program.RunSheet)) << i;
        // FFileSet must be the project section of the instrument's own kind, the one it is saved
        // under.
        EXPECT_EQ(element->FFileSet, program.SectionOf(demo.kind)) << i;
        EXPECT_NE(element->FEditComp, nullptr) << i;
        // An instrument follows its channels and the tick from the moment it is made.
        EXPECT_EQ(program.TickList->Contains(element), element->FWantsTick) << i;
    }
    // The push button's formula is set without renewing its caption.
    auto* button = dynamic_cast<TSGButton*>((*program.InstrumentList)[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), QStringLiteral("Start"));

    auto* gauge = dynamic_cast<TSGAnalogDisp*>((*program.InstrumentList)[1]);
    ASSERT_NE(gauge, nullptr);
    // These gauge values appear again as "spacing 3" and "subspacing 2" in the saved text checked
    // further down.
    EXPECT_EQ(gauge->FScale->FSpacing, 3);
    EXPECT_EQ(gauge->FScale->FSubSpacing, 2);
    EXPECT_EQ(gauge->FScale->FThickness, 3.0);
    EXPECT_EQ(gauge->FScale->FValue, 30.0);
    // The scale of 88 pixels: L = 11, R = 77; the needle at 11 + nearest(66 x 0.3) = 31.
    EXPECT_EQ(gauge->FScale->Render().pixelColor(31, 0), QColor(255, 0, 0));
    // Pixel 26 lies between the scale's left end at 11 and the needle at 31, so it is still the
    // white background.
    EXPECT_EQ(gauge->FScale->Render().pixelColor(26, 0), QColor(255, 255, 255));
    auto* label = dynamic_cast<TSGRemoteLabel*>((*program.InstrumentList)[3]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->FTextLabel->text(), QStringLiteral("leer"));
}

TEST_F(StartupTest, SecondInitRunsOnceWhenTheEventLoopIsFirstIdle) {
    EXPECT_EQ(program.SecondInitRuns(), 0);
    // The second initialisation has not run when SetUp ends; it runs only once the event loop is
    // idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.SecondInitRuns() > 0; }, kWaitMs));
    // Twenty more passes of the event loop give a repeated second initialisation the chance to
    // run. The count must still be 1 afterwards.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(program.SecondInitRuns(), 1);
    // After the second initialisation, focus is on the run sheet's scroll box.
    EXPECT_EQ(program.MainForm->focusWidget(), program.RunSheet->ScrollBox1);
}

TEST_F(StartupTest, ProjectSectionsArePortKindsThenInstrumentKindsAndTheDefaultsAreSaved) {
    std::vector<std::string> names;
    for (const auto& set : program.FileLoad->SetList())
        names.push_back(set->Name());
    // Sections come in a fixed order: the port list, then each port kind, then each instrument
    // kind.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "SGPORTLIST", "SGCOMPORT", "SGUDPRECV", "SGUDPSEND", "SGTCPCLIENT", "SGTCPSERVER",
                         "SGMQTT", "SGANALOGDISP", "SGNUMERICDISP", "SGTIMECHART", "SGMULTITIMECHART",
                         "SGREMOTELABEL", "SGSTRINGSEND", "SGBUTTON", "SGLED", "SGFILEREC"}));

    const std::string text = program.FileLoad->SaveToText();
    EXPECT_NE(text.find("SGCOMPORT"), std::string::npos) << text;
    EXPECT_NE(text.find("COM5"), std::string::npos) << text;
    EXPECT_NE(text.find("115200"), std::string::npos) << text;
    // Lines end in CR LF and strings are quoted. The empty denom shows that the demonstration
    // instruments have no name.
    EXPECT_NE(text.find("SGNUMERICDISP\r\ndenom \"\"\r\nsource \"#5\"\r\n"), std::string::npos) << text;
    // In the saved text the ports come before the instruments.
    EXPECT_LT(text.find("SGCOMPORT"), text.find("SGNUMERICDISP")) << text;
    EXPECT_NE(text.find("SGANALOGDISP\r\ndenom \"\"\r\nsource \"#5\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("spacing 3\r\nsubspacing 2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SGREMOTELABEL\r\ndenom \"\"\r\nsource \"#7\"\r\n"), std::string::npos) << text;
}

TEST_F(StartupTest, NumbersUseTheSystemDecimalSeparator) {
    const QString point = QLocale::system().decimalPoint();
    // DecimalSeparator is a comma exactly when the system locale uses one, and a point otherwise.
    EXPECT_EQ(DecimalSeparator(), point == QStringLiteral(",") ? ',' : '.');
}

// The second program is built after the first is destroyed. It must start just as the first did,
// reaching its second initialisation once and ending with one port.
TEST(StartupLifetimeTest, TwoProgramsInARowBuildAndFreeCleanly) {
    for (int round = 0; round < 2; ++round) {
        TProgram program;
        program.Init();
        program.CreateAbout();
        program.MainForm->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.SecondInitRuns() == 1; }, kWaitMs)) << round;
        EXPECT_EQ(program.PortList->Count(), 1) << round;
    }
}

} // namespace
