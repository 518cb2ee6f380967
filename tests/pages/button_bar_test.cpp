// The page button bar: which buttons show, which presses arrive, how wide it is.
#include "classlib/ui/FVButton.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using dicor::FVButton;

namespace {

// Clicks the buttons in index order and returns the first argument of each ButtonClick that
// arrived, in order of arrival. The spy lives only for this pass, so earlier presses are not
// counted, and a silent button shows as a gap in the list.
QList<int> premiTutti(FVButton &barra)
{
    QSignalSpy spia(&barra, &FVButton::ButtonClick);
    for (int i = 0; i < FVButton::NumeroPulsanti; ++i)
        QTest::mouseClick(barra.PulsanteDi(i), Qt::LeftButton);
    QList<int> indici;
    for (const auto &argomenti : spia)
        indici << argomenti.at(0).toInt();
    return indici;
}

} // namespace

TEST(BarraPulsanti, OgniPulsanteDaIlSuoIndice)
{
    FVButton barra;
    barra.show();
    EXPECT_EQ(premiTutti(barra), (QList<int>{0, 1, 2, 3, 4}));
    const QStringList attese{"OK", "Annulla", "Applica", "Stampa", "Elimina"};
    for (int i = 0; i < FVButton::NumeroPulsanti; ++i)
        EXPECT_EQ(barra.PulsanteDi(i)->text(), attese[i]);
    // One past the last index and a negative one both give a null pointer.
    EXPECT_EQ(barra.PulsanteDi(5), nullptr);
    EXPECT_EQ(barra.PulsanteDi(-1), nullptr);
}

TEST(BarraPulsanti, NascostiEDisabilitatiNonRispondono)
{
    FVButton barra;
    barra.show();
    barra.fvstampavisible(false);
    barra.fveliminavisible(false);
    barra.fvapplicaenabled(false);
    EXPECT_FALSE(barra.PulsanteDi(FVButton::Stampa)->isVisible());
    EXPECT_FALSE(barra.PulsanteDi(FVButton::Applica)->isEnabled());
    // A button hidden or disabled raises nothing, even when clicked from code.
    QSignalSpy spia(&barra, &FVButton::ButtonClick);
    // QAbstractButton::click() does nothing by itself only when the button is disabled, so the
    // silence of the hidden Stampa has to come from the bar.
    barra.PulsanteDi(FVButton::Stampa)->click();
    barra.PulsanteDi(FVButton::Applica)->click();
    EXPECT_EQ(spia.count(), 0);
    // Applica (2) is disabled, Stampa (3) and Elimina (4) are hidden, which leaves 0 and 1.
    EXPECT_EQ(premiTutti(barra), (QList<int>{0, 1}));

    // Properties take effect at once, also back to true.
    barra.fvapplicaenabled(true);
    barra.fveliminavisible(true);
    EXPECT_TRUE(barra.fveliminavisible());
    // Stampa was not shown again, so 3 is still absent.
    EXPECT_EQ(premiTutti(barra), (QList<int>{0, 1, 2, 4}));
}

TEST(BarraPulsanti, LarghezzaSecondoIPulsantiVisibili)
{
    // 3495, 2295 and 1095 twips at 15 twips a pixel.
    struct Caso {
        QList<int> nascosti;
        int larghezza;
    };
    // One visible button takes 73 pixels and each further one adds 80: 153 for two, 233 for three,
    // 73 + 4 * 80 = 393 for all five.
    const Caso casi[] = {
        {{FVButton::Stampa, FVButton::Elimina}, 233},                                   // page editors
        {{FVButton::Applica, FVButton::Stampa, FVButton::Elimina}, 153},                // supply selection
        {{FVButton::OK, FVButton::Applica, FVButton::Stampa, FVButton::Elimina}, 73},   // import window
        {{}, 393},
    };
    for (const Caso &c : casi) {
        // The window is declared before the bar so that the bar is destroyed first; in the other
        // order the parent would delete a child that lives on the stack.
        QWidget finestra;
        FVButton barra(&finestra);
        for (int i : c.nascosti)
            barra.ImpostaVisibile(i, false);
        finestra.show();
        // A width imposed from outside is not kept.
        barra.setGeometry(10, 20, 7, 5);
        EXPECT_EQ(barra.size(), QSize(c.larghezza, 25)) << c.nascosti.size();
        EXPECT_EQ(barra.pos(), QPoint(10, 20));
        // The visible buttons fill the bar from the left, none overlapping.
        int destra = 0;
        for (int i = 0; i < FVButton::NumeroPulsanti; ++i) {
            QPushButton *b = barra.PulsanteDi(i);
            if (c.nascosti.contains(i)) {
                EXPECT_FALSE(b->isVisible());
                continue;
            }
            EXPECT_GE(b->x(), destra);
            // QRect::right() is x + width - 1, so the added 1 gives the first free pixel after the
            // button.
            destra = b->geometry().right() + 1;
        }
        EXPECT_EQ(destra, c.larghezza);
    }
}

TEST(BarraPulsanti, AnnullaNonControllaIlCampoLasciato)
{
    FVButton barra;
    EXPECT_EQ(barra.PulsanteDi(FVButton::Annulla)->property("CausesValidation"), QVariant(false));
    // A dynamic property that was not set reads as an invalid QVariant, which differs from one
    // holding false.
    EXPECT_FALSE(barra.PulsanteDi(FVButton::OK)->property("CausesValidation").isValid());
}

TEST(BarraPulsanti, InvioPremeIlPulsanteConIlFuoco)
{
    FVButton barra;
    barra.show();
    barra.fvapplicaenabled(false);
    QSignalSpy spia(&barra, &FVButton::ButtonClick);
    // Outside a QDialog a QPushButton is not autoDefault and ignores these keys, so the press
    // depends on the bar. Each key gives one pass of 0, 1.
    for (const int tasto : {Qt::Key_Return, Qt::Key_Enter}) {
        for (const int i : {FVButton::OK, FVButton::Annulla, FVButton::Applica})
            QTest::keyClick(barra.PulsanteDi(i), Qt::Key(tasto));
    }
    QList<int> indici;
    for (const auto &argomenti : spia)
        indici << argomenti.at(0).toInt();
    // Applica, disabled, gives nothing.
    EXPECT_EQ(indici, (QList<int>{0, 1, 0, 1}));
}
