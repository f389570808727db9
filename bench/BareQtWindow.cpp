// The least a Qt Widgets program does to show a window: the yardstick the program's own start-up
// is compared with. Arguments: the width and height of the window's client area.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 640;
    const int height = argc > 2 ? std::atoi(argv[2]) : 480;
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Signalo")));
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
