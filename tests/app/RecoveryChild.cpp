// A program as main() runs it, with its recovery copy and its exit signals, that opens the
// project named first on its command line and then changes it. It writes the changed project's
// text to the file named second and prints "ready" once it waits for a signal; the recovery
// test then signals it.
#include "app/ExitSignals.h"
#include "app/Startup.h"
#include "core/Terminal.h"
#include "instruments/SGled.h"
#include "project/FileLoad.h"
#include "ui/FileHandling.h"
#include "ui/MainForm.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("Signalo"));
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3)
        return 2;

    TProgram program;
    program.Init();
    program.CreateAbout();
    program.MainForm->show();
    program.FileHandling->OpenFile(arguments[1]);
    program.StartRecovery();
    const TExitSignals exitSignals([&program](int) { program.EndOnSignal(); });
    if (!exitSignals.Installed())
        return 3;

    // Connected, so that the signal has receive threads and recorders to stop.
    program.TabBar->SelectTab(kTabRun);
    program.MainForm->ButtonConnectClick();
    QDeadlineTimer deadline(5000);
    while (!program.Terminal->IsConnected() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!program.Terminal->IsConnected())
        return 6;

    if (!program.AddInstrument(TSGled::Kind()))
        return 4;
    QFile expected(arguments[2]);
    if (!expected.open(QIODevice::WriteOnly) ||
        expected.write(QByteArray::fromStdString(program.FileLoad->SaveToText())) < 0)
        return 5;
    expected.close();

    std::puts("ready");
    std::fflush(stdout);
    const int result = QApplication::exec();
    std::puts(program.Terminal->IsConnected() ? "connected" : "ended");
    return result;
}
