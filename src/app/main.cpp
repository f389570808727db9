#include "app/CommandLine.h"
#include "app/ExitSignals.h"
#include "app/Startup.h"
#include "ui/MainForm.h"
#include "ui/Translations.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("Signalo"));
    QApplication::setApplicationVersion(QStringLiteral(SIGNALO_VERSION));
    QApplication application(argc, argv);
    InstallGermanQtTexts();
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(application);

    TProgram program;
    program.Init();
    program.CreateAbout();
    // Where the user left the window last time; the main window keeps it when it closes.
    RestoreWindowPlacement(*program.MainForm);
    program.MainForm->show();
    OpenFromCommandLine(program, ReadCommandLine(parser));
    program.StartRecovery();
    // Ctrl+C, kill and a closing session end the program as closing its window does, with the
    // unsaved project kept in its recovery copy.
    const TExitSignals exitSignals([&program](int) { program.EndOnSignal(); });
    return QApplication::exec();
}
