// The road of one return through the program itself: every page that has an
// editor is opened by its command of the main window, one field is filled on
// it (on both modules of a page with modules), and OK stores it and saves
// the return. Right after the last save the lists of the pages holding data
// name those pages and the menu marks them; the return closed and opened
// again from its database gives back every value, and each page shows it.
// The pages join this road by being registered.
#include "PaginaFixture.h"
#include "ProgrammaFixture.h"

#include "app/CatalogoPagine.h"
#include "app/ServiziComandi.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdGenerale.h"
#include "app/mdPercorsi.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/AvvioProgramma.h"
#include "classlib/ProgramSettings.h"
#include "classlib/ui/FVButton.h"
#include "pages/ui/ApriPagina.h"
#include "pages/ui/SchedeModuli.h"

#include <QAction>
#include <QDir>
#include <QPointer>

#include <set>

using namespace dicor;

namespace {

// What the test filled: one field of one module of one page.
struct Compilato {
    const DescrizionePagina *pagina;
    int modulo;
    QString codice;
    QString memorizzato; // as the model holds it once stored
};

// Fields that a save of the return may clear whatever was typed (they
// depend on pages left empty here): not a place to look for a typed value.
bool TolteDalSalvataggio(const QString &codice)
{
    static const std::set<QString> campi{"B29", "VL010001", "VL021001", "VL026001", "VL030001", "VL035001"};
    return campi.count(codice.toUpper()) > 0;
}

class PercorsoDichiarazione : public fvtest::ProgrammaTest {
protected:
    // The page `p` opened by its command: the item of the Modifica menu, or
    // the button of the page toolbar.
    static FormQuadro *Apri(frmMain &principale, const DescrizionePagina &p, bool dalMenu)
    {
        QAction *comando = dalMenu ? principale.vocemenu(p.chiave) : principale.pulsante(1, p.chiave);
        EXPECT_NE(comando, nullptr) << p.chiave.toStdString();
        if (!comando)
            return nullptr;
        EXPECT_TRUE(comando->isEnabled()) << p.chiave.toStdString();
        comando->trigger();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FormQuadro *>(w);
                f && !f->Scaricata() && f->isVisible() && f->objectName() == p.nomeForm)
                return f;
        return nullptr;
    }

    // The user picks the tab of module `modulo`.
    static void Modulo(FormQuadro &f, int modulo)
    {
        SchedeModuli *t = f.tabModulo();
        ASSERT_NE(t, nullptr);
        QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(modulo - 1).center());
        ASSERT_EQ(f.ModuloCorrente(), modulo);
    }

    // The fields to fill on the module shown: every empty mandatory one,
    // and the first empty field the user can reach.
    static QList<const CampoPagina *> DaCompilare(FormQuadro &f)
    {
        QList<const CampoPagina *> scelti;
        bool primo = false;
        for (const CampoPagina &c : f.Layout()->campi) {
            FVControls *campo = f.Campo(c.codice);
            if (!campo || campo->CampoPieno() || !campo->FVOggetto()->isEnabled() ||
                !campo->FVOggetto()->isVisibleTo(&f) || TolteDalSalvataggio(c.codice))
                continue;
            if (campo->Obbligatorio() || !primo) {
                primo = primo || !campo->Obbligatorio();
                scelti << &c;
            }
        }
        return scelti;
    }

};

} // namespace

TEST_F(PercorsoDichiarazione, UnCampoSuOgniQuadroDalMenuAlDatabaseERitorno)
{
    FinestreQt qt;
    ASSERT_TRUE(Main(qt, {}));
    frmMain &principale = *qt.principale();

    // A return of two modules with the activity of each.
    InizializzaDati();
    CodiceCorrente = QStringLiteral("PERCORSO  ");
    AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVA, "B29", QStringLiteral("2"));
    RidimensionaModuli();
    ASSERT_TRUE(SalvaDichiarazione());

    QList<Compilato> compilati;
    std::set<QString> registrate;
    fvtest::ScriptedInteraction domande;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (p.nomeForm.isEmpty() || !PaginaRegistrata(p.nomeForm))
            continue;
        SCOPED_TRACE(p.nomeForm.toStdString());
        registrate.insert(p.nomeForm);
        QPointer<FormQuadro> f = Apri(principale, p, true);
        ASSERT_TRUE(f) << "the menu item opens no page";
        EXPECT_FALSE(principale.isEnabled());
        EXPECT_EQ(f->PaginaId(), p.paginaId);

        for (int m = 1; m <= (p.conModuli() ? 2 : 1); ++m) {
            if (m > 1)
                Modulo(*f, m);
            for (const CampoPagina *c : DaCompilare(*f)) {
                f->Campo(c->codice)->Valore(fvtest::ValoreValido(*c));
                compilati.append({&p, m, c->codice, QString()});
            }
        }
        // A page whose values feed others names them after its save.
        if (!p.quadriDipendenti.isEmpty())
            domande.answer(fv::vbOK, QStringLiteral("controllare il quadro ") + p.quadriDipendenti + u'!');
        f->PulsanteQuadro(FVButton::OK);
        ASSERT_TRUE(f.isNull() || f->Scaricata()) << "OK left the page open";
        EXPECT_TRUE(principale.isEnabled());
        EXPECT_EQ(domande.pending(), 0);
    }
    ASSERT_FALSE(compilati.isEmpty());

    // Stored in the model, under the module it was typed on.
    for (Compilato &c : compilati) {
        SCOPED_TRACE(c.codice.toStdString());
        const mdDato *d = c.pagina->modulo(c.modulo)->Trova(c.codice);
        ASSERT_NE(d, nullptr) << "module " << c.modulo;
        c.memorizzato = TestoDato(d->Valore);
        EXPECT_FALSE(c.memorizzato.isEmpty());
    }

    // Right after the save: the pages holding data, in the order of the
    // form, and their marks in the menu.
    const auto elenco = [&](int modulo) {
        QString lettere;
        for (const DescrizionePagina &p : CatalogoPagine()) {
            if (p.sezione != SezionePagina::Quadri || (modulo > 1 && !p.conModuli()))
                continue;
            bool compilata = false;
            for (const Compilato &c : compilati)
                compilata = compilata || (c.pagina == &p && c.modulo == modulo);
            // A page without an editor here may still hold what the save
            // computed from the others.
            const DatiQuadro *q = p.modulo(modulo);
            if (compilata || (!registrate.count(p.nomeForm) && q && !q->isEmpty()))
                lettere += p.lettere;
        }
        return modulo == 1 ? QStringLiteral(" ") + lettere : lettere;
    };
    const QString elenco1 = elenco(1), elenco2 = elenco(2);
    EXPECT_EQ(collV1(1).Valore(QStringLiteral("V1000001")).toString(), elenco1);
    EXPECT_EQ(collV1(2).Valore(QStringLiteral("V1000001")).toString(), elenco2);
    for (const Compilato &c : compilati)
        if (c.pagina->sezione == SezionePagina::Quadri)
            EXPECT_TRUE(principale.vocemenu(c.pagina->chiave)->isChecked()) << c.pagina->chiave.toStdString();

    // Closed and opened again from the database.
    ChiudiDichiarazione(true);
    ASSERT_TRUE(collVT.isEmpty());
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("PERCORSO"), false));
    // The table keeps the list of module 1 without its leading blank.
    EXPECT_EQ(collV1(1).Valore(QStringLiteral("V1000001")).toString(), elenco1.trimmed());
    EXPECT_EQ(collV1(2).Valore(QStringLiteral("V1000001")).toString(), elenco2);
    for (const Compilato &c : compilati) {
        SCOPED_TRACE(c.codice.toStdString());
        EXPECT_EQ(TestoDato(c.pagina->modulo(c.modulo)->Valore(c.codice)), c.memorizzato) << "module " << c.modulo;
    }

    // Every page, opened from the toolbar now, shows its values again and
    // closes without a question.
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (!registrate.count(p.nomeForm))
            continue;
        SCOPED_TRACE(p.nomeForm.toStdString());
        QPointer<FormQuadro> f = Apri(principale, p, false);
        ASSERT_TRUE(f) << "the toolbar button opens no page";
        for (int m = 1; m <= (p.conModuli() ? 2 : 1); ++m) {
            if (m > 1)
                Modulo(*f, m);
            for (const Compilato &c : compilati)
                if (c.pagina == &p && c.modulo == m)
                    EXPECT_EQ(FVControls::TestoDi(f->Campo(c.codice)->Valore()), c.memorizzato)
                        << c.codice.toStdString() << " module " << m;
        }
        f->close();
        ASSERT_TRUE(f.isNull() || f->Scaricata()) << "an untouched page asked before closing";
    }
    EXPECT_EQ(domande.pending(), 0);
}
