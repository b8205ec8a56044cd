// StartupFloor.cpp -- the yardstick for the program's start-up: the smallest Qt Widgets
// program with one shown main window, built by the same build as the program (same
// compiler, flags and build type). bench/startup/startup.sh times both side by side.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("startup_floor");
    window.setCentralWidget(new QLabel("hello"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
