// The floors of the start-up benchmark: the smallest Qt Widgets program with
// a main window, started and measured the way the program is. With
// "--testo" the same window also shows a menu title and one label: the
// smallest window that draws text, and so loads the system's font
// configuration and a font, which the window without text never does.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow finestra;
    finestra.setWindowTitle(QStringLiteral("Finestra"));
    if (QApplication::arguments().contains(QStringLiteral("--testo"))) {
        finestra.menuBar()->addMenu(QStringLiteral("&File"));
        finestra.setCentralWidget(new QLabel(QStringLiteral("Testo")));
    }
    finestra.resize(800, 600);
    finestra.show();
    return app.exec();
}
