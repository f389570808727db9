#include "app/Startup.h"
#include "ui/MainForm.h"
#include "ui/Translations.h"
#include "ui/WindowPlacement.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("Signalo"));
    QApplication application(argc, argv);
    InstallGermanQtTexts();
    TProgram program;
    program.Init();
    program.CreateAbout();
    // Where the user left the window last time; the main window keeps it when it closes.
    RestoreWindowPlacement(*program.MainForm);
    program.MainForm->show();
    return QApplication::exec();
}
