#include "app/CommandLine.h"

#include "app/Startup.h"
#include "instruments/Texts.h"
#include "ui/FileHandling.h"
#include "ui/Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(TTexts::tr(
        "Signalo zeigt und steuert Geräte, die das Signalo-Protokoll über serielle Leitungen und UDP "
        "sprechen.\nOhne Projektdatei beginnt das Programm mit einem kleinen Beispielblatt; eine Datei, "
        "die sich nicht lesen lässt, gibt eine Meldung mit dem Grund und ein leeres Projekt."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(TTexts::tr("projekt"),
                                 TTexts::tr("Projektdatei (*.sgnl), die beim Start geöffnet wird."),
                                 TTexts::tr("[projekt.sgnl]"));
}

void AnswerWithoutDisplay(int argc, char* argv[]) {
    // Only an option can ask for an answer: a start with nothing or a project file goes on
    // without reading the command line twice.
    if (std::none_of(argv + 1, argv + argc, [](const char* argument) { return argument[0] == '-'; }))
        return;
    // A program object without windows, gone again before the one with windows is made.
    const QCoreApplication plain(argc, argv);
    // The answer speaks the language the windows would.
    InstallTexts(ChosenLanguage());
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // An unknown option here may be one of the toolkit's (-platform, -style); the full reading
    // decides about it.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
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
