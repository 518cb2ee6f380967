// The main of every test program: an offscreen Qt application (widget tests
// need one), a C locale that is not Italian on purpose (so that nothing leans
// on the process locale), then the tests.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    // As in the program: no drawing context is shared from the start; the
    // browser engine, loaded later, sets up the one it shares.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
