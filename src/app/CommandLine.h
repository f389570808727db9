#pragma once

#include <QString>

class QCommandLineParser;
class TProgram;

// What the command line asks of the program: a project file to open at the start.
struct TCommandLine {
    QString ProjectFile;
};

// Describes the program's command line to the parser: --help, --version and the project file.
void DescribeCommandLine(QCommandLineParser& parser);
// Answers --help and --version before the window system is started, so that they work without
// a display: prints the answer and ends the program. Returns when the program is to start; the
// toolkit's own options and mistakes are left to the full reading of the command line.
void AnswerWithoutDisplay(int argc, char* argv[]);
// What a parser that has processed the command line was given.
TCommandLine ReadCommandLine(const QCommandLineParser& parser);
// Opens the command line's project file in place of the start worksheet, as "Öffnen" opens a
// chosen one; a file that cannot be read leaves an empty project and the usual message.
void OpenFromCommandLine(TProgram& program, const TCommandLine& commandLine);
