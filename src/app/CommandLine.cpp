#include "app/CommandLine.h"

#include "app/Startup.h"
#include "ui/FileHandling.h"

#include <QCommandLineParser>
#include <QFileInfo>

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(QString::fromUtf8(
        "Signalo zeigt und steuert Geräte, die das Signalo-Protokoll über serielle Leitungen und UDP "
        "sprechen.\nOhne Projektdatei beginnt das Programm mit einem kleinen Beispielblatt; eine Datei, "
        "die sich nicht lesen lässt, gibt eine Meldung mit dem Grund und ein leeres Projekt."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("projekt"),
                                 QString::fromUtf8("Projektdatei (*.sgnl), die beim Start geöffnet wird."),
                                 QStringLiteral("[projekt.sgnl]"));
}

TCommandLine ReadCommandLine(const QCommandLineParser& parser) {
    TCommandLine commandLine;
    const QStringList arguments = parser.positionalArguments();
    if (!arguments.isEmpty())
        commandLine.ProjectFile = arguments.first();
    return commandLine;
}

void OpenFromCommandLine(TProgram& program, const TCommandLine& commandLine) {
    if (commandLine.ProjectFile.isEmpty() || !program.FileHandling)
        return;
    // The project starts empty whatever the file holds, and the file recorder's folder is
    // the project's own wherever the program was started.
    program.FileHandling->NewProject();
    program.FileHandling->OpenFile(QFileInfo(commandLine.ProjectFile).absoluteFilePath());
}
