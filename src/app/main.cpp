#include "app/Startup.h"
#include "ui/MainForm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("Signalo"));
    QApplication application(argc, argv);
    TProgram program;
    program.Init();
    program.CreateAbout();
    program.MainForm->show();
    return QApplication::exec();
}
