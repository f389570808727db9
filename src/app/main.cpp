#include "app/CommandLine.h"
#include "app/ExitSignals.h"
#include "app/Startup.h"
#include "ui/About.h"
#include "ui/MainForm.h"
#include "ui/Translations.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>

#include <sys/resource.h>

namespace {

// The toolkit paints overlapping sibling widgets recursively, one stack frame per widget, so a
// worksheet of thousands of instruments one over the other needs a deep window-thread stack.
// The main thread's stack grows up to the soft limit as it is when the stack grows; threads
// started later keep the size they took at start-up.
void reserveWindowThreadStack() {
    constexpr rlim_t kWanted = 64 * 1024 * 1024;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= kWanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
    ::setrlimit(RLIMIT_STACK, &limit);
}

} // namespace

int main(int argc, char* argv[]) {
    reserveWindowThreadStack();
    QApplication::setApplicationName(QStringLiteral("Signalo"));
    QApplication::setApplicationVersion(ProgramVersion());
    AnswerWithoutDisplay(argc, argv);
    QApplication application(argc, argv);
    InstallTexts(StartLanguage());
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(application);

    TProgram program;
    const TCommandLine commandLine = ReadCommandLine(parser);
    // A project named on the command line replaces the start worksheet and port at once.
    program.WithStartContent = commandLine.ProjectFile.isEmpty();
    program.Init();
    program.CreateAbout();
    // Where the user left the window last time; the main window keeps it when it closes.
    RestoreWindowPlacement(*program.MainForm);
    program.MainForm->show();
    OpenFromCommandLine(program, commandLine);
    program.StartRecovery();
    // Ctrl+C, kill and a closing session end the program as closing its window does, with the
    // unsaved project kept in its recovery copy.
    const TExitSignals exitSignals([&program](int) { program.EndOnSignal(); });
    return QApplication::exec();
}
