// Opens a project in the real program, connects it over UDP on 127.0.0.1 to the demonstration
// device running inside this process, presses the project's push button, sends a text with its
// string sender, and saves a picture of the main window. With --save it writes the project
// back as the program writes project files instead.
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "core/Conversions.h"
#include "core/Terminal.h"
#include "demo/DemoDevice.h"
#include "instruments/SGButton.h"
#include "instruments/SGStringSend.h"
#include "ports/PortList.h"
#include "ports/UdpPort.h"
#include "ports/UdpSocket.h"
#include "project/FileLoad.h"
#include "ui/MainForm.h"
#include "ui/TabBar.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// The first instrument of type T in list order, or null.
template <class T> T* firstOf(TProgram& program) {
    for (TSGElementBase* element : *program.InstrumentList)
        if (auto* found = dynamic_cast<T*>(element))
            return found;
    return nullptr;
}

std::string freeLoopbackPort() {
    TUdpSocket probe;
    // Binding to port 0 lets the system pick a free port, whose number is then reported; when
    // binding fails the result is "0".
    if (!probe.Bind("127.0.0.1", "0"))
        return "0";
    return std::to_string(probe.LocalPort());
}

} // namespace

int main(int argc, char* argv[]) {
    // Set before the application object is constructed.
    QApplication::setApplicationName(QStringLiteral("Signalo"));
    QApplication application(argc, argv);
    // SIGNALO_LANGUAGE=en takes the English window.
    InstallTexts(ChosenLanguage());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Takes a picture of the program running a project."));
    parser.addHelpOption();
    const QCommandLineOption save(QStringLiteral("save"),
                                  QStringLiteral("Write the project back to FILE instead."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long the device runs first."), QStringLiteral("S"),
                                     QStringLiteral("8"));
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("The tab shown in the picture (0: the worksheet)."),
                                 QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({save, seconds, tab});
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("The project file."));
    parser.addPositionalArgument(QStringLiteral("picture"), QStringLiteral("The PNG file to write."));
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    // The picture path is needed unless --save is given; showHelp ends the process with exit code
    // 2.
    if (arguments.isEmpty() || (!parser.isSet(save) && arguments.size() < 2))
        parser.showHelp(2);

    TProgram program;
    program.Init();
    program.CreateAbout();
    program.MainForm->show();
    OpenFromCommandLine(program, TCommandLine{arguments[0]});

    if (parser.isSet(save)) {
        // The same file on every system.
        SetDecimalSeparator('.');
        program.FileLoad->SetFileName(parser.value(save).toStdString());
        bool ok = false;
        // Exit code 1 when the save reports failure.
        program.FileLoad->SaveFile(ok);
        return ok ? 0 : 1;
    }

    // The device on ports of its own, so that a demonstration already running is not disturbed.
    TDemoOptions options;
    options.Serial = false;
    // A receive port of 0 lets the device take any port; the program's senders read it back below
    // through ReceivePort().
    options.ReceivePort = 0;
    const std::string receivePort = freeLoopbackPort();
    // The device sends to the port the program receives on; when no port was found, stoi of "0"
    // gives 0.
    options.SendPort = static_cast<uint16_t>(std::stoi(receivePort));
    TDemoDevice device(options);
    std::string error;
    if (!device.Open(error)) {
        std::fprintf(stderr, "signalo-screenshot: %s\n", error.c_str());
        return 1;
    }
    // Every UDP receiver and sender of the project is pointed at the device's ports.
    for (int32_t i = 0; i < program.PortList->Count(); ++i) {
        if (auto* receiver = dynamic_cast<TUDPRecv*>((*program.PortList)[i]))
            receiver->Port = receivePort;
        if (auto* sender = dynamic_cast<TUDPSend*>((*program.PortList)[i]))
            sender->Port = std::to_string(device.ReceivePort());
    }
    std::atomic<bool> stop{false};
    // The device runs on its own thread until stop is set, and it is joined before main returns.
    std::thread deviceThread([&] { device.Run(stop); });

    // As a user does it: "Ausführen", then "Verbinden".
    QTest::mouseClick(program.TabBar->Tabs[0], Qt::LeftButton);
    QTest::mouseClick(program.MainForm->ButtonConnect, Qt::LeftButton);
    // Waits up to five seconds; a failed connection still gives a picture, but exit code 1.
    const bool connected = QTest::qWaitFor([&] { return program.Terminal->IsConnected(); }, 5000);
    const int runMs = static_cast<int>(parser.value(seconds).toDouble() * 1000.0);
    // Splits the run time around the clicks: 8 seconds gives 4000 ms before and 4000 ms after, and
    // an odd count puts the extra millisecond after.
    QTest::qWait(runMs / 2);
    if (auto* button = firstOf<TSGButton>(program))
        if (auto* push = button->findChild<QPushButton*>())
            QTest::mouseClick(push, Qt::LeftButton);
    if (auto* sender = firstOf<TSGStringSend>(program)) {
        if (auto* edit = sender->findChild<QLineEdit*>()) {
            edit->setText(QString::fromUtf8("Hallo Gerät"));
        }
        if (auto* push = sender->findChild<QPushButton*>())
            QTest::mouseClick(push, Qt::LeftButton);
    }
    const int shownTab = parser.value(tab).toInt();
    // Tab 0 is already shown after the run click; numbers out of range are ignored.
    if (shownTab > 0 && shownTab < program.TabBar->Count)
        QTest::mouseClick(program.TabBar->Tabs[static_cast<size_t>(shownTab)], Qt::LeftButton);
    QTest::qWait(runMs - runMs / 2);

    // The window is grabbed before disconnecting, so the picture shows the connected state.
    const bool saved = program.MainForm->grab().save(arguments[1]);
    program.Terminal->Disconnect();
    // Stop is set only after Disconnect, and the join makes the device thread end before the
    // device it runs on is destroyed.
    stop.store(true);
    deviceThread.join();
    if (!connected)
        std::fprintf(stderr, "signalo-screenshot: the program did not connect\n");
    return connected && saved ? 0 : 1;
}
