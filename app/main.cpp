// main.cpp -- starts Wavelore.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Wavelore");
    QWidget window;
    window.setWindowTitle("Wavelore");
    window.resize(800, 600);
    window.show();
    return app.exec();
}
