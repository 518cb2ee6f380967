// Pictures of the windows a new user meets first, kept in the build folder
// (artefacts/*.png) for a person to look at: the Dati anagrafici page with
// its list open, and the open dialog. Run under xvfb-run with
// QT_QPA_PLATFORM=xcb they show the windows as the desktop draws them. The
// tests also check what the pictures are for: boxes that read as boxes,
// lists wide enough for their lines, headers shown whole.
#include "PaginaFixture.h"
#include "common/Schermata.h"

#include "app/mdSalvaDichiarazione.h"
#include "app/ui/frmApriDichiarazione.h"
#include "pages/ui/frmDatiAnagrafici.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableView>

using namespace dicor;

namespace {

class Schermate : public fvtest::PaginaTest {
protected:
    static void Salva(QWidget *w, const QString &nome) { fvtest::SalvaSchermata(w, nome); }
};

} // namespace

TEST_F(Schermate, DatiAnagrafici)
{
    AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI"));
    AggiungiDato(collIVA, "B13", QStringLiteral("MARIO"));
    AggiungiDato(collIVA, "B15", QStringLiteral("07643520567"));
    AggiungiDato(collIVA, "B29", QStringLiteral("1"));
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
    frmDatiAnagrafici pagina;
    Mostra(pagina);
    Salva(&pagina, QStringLiteral("DatiAnagrafici"));

    // Every editable box is drawn as a box: its edge is not the colour of
    // its inside, enabled or not.
    for (FVControls *f : pagina.aControlli()) {
        auto *e = qobject_cast<QLineEdit *>(f->FVOggetto());
        if (!e || e->width() < 4 || e->height() < 4)
            continue;
        const QImage casella = e->grab().toImage();
        const int x = e->width() / 2;
        EXPECT_NE(casella.pixel(x, 0), casella.pixel(x, 1)) << e->objectName().toStdString();
        EXPECT_NE(casella.pixel(x, e->height() - 1), casella.pixel(x, e->height() - 2)) << e->objectName().toStdString();
    }

    // Each list drops down wide enough for its longest line.
    for (const char *codice : {"B25", "B67"}) {
        auto *lista = qobject_cast<QComboBox *>(pagina.Controllo(QString::fromLatin1(codice)));
        ASSERT_NE(lista, nullptr) << codice;
        if (!lista->isEnabled())
            pagina.Campo(QStringLiteral("B14"))->Valore(QStringLiteral("ROSSI SRL"));
        int piuLunga = 0;
        for (int i = 0; i < lista->count(); ++i)
            piuLunga = std::max(piuLunga, lista->view()->fontMetrics().horizontalAdvance(lista->itemText(i)));
        lista->showPopup();
        QCoreApplication::processEvents();
        QWidget *tendina = lista->view()->window();
        EXPECT_GE(lista->view()->viewport()->width(), piuLunga) << codice;
        Salva(tendina, QStringLiteral("DatiAnagrafici_elenco_") + QLatin1String(codice));
        lista->hidePopup();
    }
}

TEST_F(Schermate, ApriDichiarazione)
{
    const struct {
        const char *codice, *cf, *nome;
    } contribuenti[] = {
        {"ROSSI", "RSSMRA80A01H501U", "ROSSI MARIO"},
        {"ALFA1", "07643520567", "ALFA COSTRUZIONI GENERALI E RESTAURI SOCIETA' A RESPONSABILITA' LIMITATA"},
        {"BIANCHI", "BNCNNA70A41H501Y", "BIANCHI ANNA"},
    };
    for (const auto &c : contribuenti) {
        InizializzaDati();
        CodiceCorrente = QString::fromLatin1(c.codice).leftJustified(10, u' ');
        AggiungiDato(collIVA, "B2", QString::fromLatin1(c.cf));
        AggiungiDato(collIVA, "B14", QString::fromLatin1(c.nome));
        AggiungiDato(collIVA, "B29", 1);
        ASSERT_TRUE(SalvaDichiarazione());
    }
    frmApriDichiarazione dialogo;
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    QCoreApplication::processEvents();
    Salva(&dialogo, QStringLiteral("ApriDichiarazione"));

    // Every heading of the list reads in full.
    QHeaderView *testata = dialogo.flxElenco()->horizontalHeader();
    for (int c = 0; c < dialogo.elenco().columnCount(); ++c) {
        if (testata->isSectionHidden(c))
            continue;
        const QString titolo = dialogo.elenco().headerData(c, Qt::Horizontal).toString();
        const int serve = testata->fontMetrics().horizontalAdvance(titolo) + 2 * testata->style()->pixelMetric(QStyle::PM_HeaderMargin);
        EXPECT_GE(testata->sectionSize(c), serve) << titolo.toStdString();
    }
}
