// The floor of the start-up benchmark: the smallest Qt Widgets program with
// a main window, started and measured the way the program is.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow finestra;
    finestra.setWindowTitle(QStringLiteral("Finestra"));
    finestra.resize(800, 600);
    finestra.show();
    return app.exec();
}
