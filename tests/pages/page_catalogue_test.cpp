// Every page of the catalogue that has an editor, one after the other: the
// editor opens over an empty and over a filled declaration showing exactly
// what is stored, stores and saves what was typed, and after the declaration
// is closed and opened again from the database it shows and stores the same
// values. A new editor joins by being registered.
#include "PaginaFixture.h"

#include "app/CatalogoPagine.h"
#include "app/ServiziComandi.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "pageimages/LayoutPagina.h"
#include "pages/ui/ApriPagina.h"
#include "pages/ui/SchedeModuli.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <algorithm>
#include <map>

using namespace dicor;

namespace {

class CatalogoPagineTest : public fvtest::PaginaTest {
protected:
    void SetUp() override
    {
        PaginaTest::SetUp();
        comandi_ = serviziComandi();
        informativa_ = servizi().MostraInformativa;
        RegistraPagine();
    }
    void TearDown() override
    {
        ChiudiPagineAperte();
        serviziComandi() = comandi_;
        PaginaTest::TearDown();
    }

    // The module the editor of `p` works on in this test.
    static int moduloDi(const DescrizionePagina &p) { return p.conModuli() ? 2 : 1; }

    // A fresh declaration "PROVA" holding only what every save needs, with
    // two modules; saved, so that it can be opened again.
    void nuovaDichiarazione()
    {
        InizializzaDati();
        CodiceCorrente = QStringLiteral("PROVA     ");
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVA, "B29", 2);
        RidimensionaModuli();
        ASSERT_TRUE(SalvaDichiarazione());
    }

    // Opens the editor of `p` on its module.
    FormQuadro *apri(const DescrizionePagina &p)
    {
        FormQuadro *f = ApriPagina(p.nomeForm);
        if (f && p.conModuli() && f->tabModulo())
            f->tabModulo()->setCurrentIndex(moduloDi(p) - 1);
        return f;
    }

    // Every control of the editor shows the stored value of its code.
    static void mostraIlModello(FormQuadro &f, const DatiQuadro &q)
    {
        for (FVControls *c : f.aControlli()) {
            const QString codice = c->FVOggetto()->objectName();
            SCOPED_TRACE(codice.toStdString());
            const mdDato *d = q.Trova(codice);
            EXPECT_EQ(c->CampoPieno(), d != nullptr);
            if (d) {
                EXPECT_EQ(FVControls::TestoDi(c->Valore()), TestoDato(d->Valore));
            }
        }
    }

    ServiziComandi comandi_;
    std::function<void()> informativa_;
};

} // namespace

TEST_F(CatalogoPagineTest, OgniEditoreRestituisceCioCheMostraDalSalvataggioAllaRiapertura)
{
    fvtest::ScriptedInteraction domande; // no page may ask anything here
    int editori = 0;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (p.nomeForm.isEmpty() || !PaginaRegistrata(p.nomeForm))
            continue;
        SCOPED_TRACE(p.nomeForm.toStdString());
        ++editori;
        const PageLayout *layout = LayoutPagina(p.paginaId);
        ASSERT_NE(layout, nullptr);

        // Over an empty declaration: nothing but the stored header shows,
        // and closing without storing changes nothing.
        nuovaDichiarazione();
        const auto prima = Memorizzati(*p.modulo(moduloDi(p)));
        FormQuadro *f = apri(p);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->objectName(), p.nomeForm);
        EXPECT_EQ(f->PaginaId(), p.paginaId);
        EXPECT_EQ(f->ConModuli(), p.conModuli());
        mostraIlModello(*f, *p.modulo(moduloDi(p)));
        f->ChiudiQuadro();
        // The communication takes its tax year every time it opens.
        auto chiusa = prima;
        if (p.paginaId == u"ModelloCAD")
            chiusa[QStringLiteral("B12")] = QStringLiteral("2015");
        EXPECT_EQ(Memorizzati(*p.modulo(moduloDi(p))), chiusa);

        // Filled: a valid value in every field still enabled, in reading
        // order (a later field may empty an earlier one: what counts is what
        // the page stores), then Applica stores and saves.
        f = apri(p);
        ASSERT_NE(f, nullptr);
        int riempiti = 0;
        for (const CampoPagina &c : layout->campi) {
            FVControls *campo = f->Campo(c.codice);
            // A field hidden on this module is not there to be typed in.
            if (!campo || !campo->FVOggetto()->isEnabled() || !campo->FVOggetto()->isVisibleTo(f))
                continue;
            // The number of modules stays as it is.
            if (c.codice.compare(QLatin1String("B29"), Qt::CaseInsensitive) == 0)
                continue;
            // A person (the surname is filled), not an entity as well: the
            // save keeps one identity, as the Informativa does.
            if (p.paginaId == u"DatiAnagrafici" && (c.codice == u"B14" || c.codice == u"B25"))
                continue;
            QVariant valore = fvtest::ValoreValido(c);
            // An amount bounded by the page's other amounts gets at most
            // its bound as it stands.
            const QVariant massimo = campo->ValoreMassimo();
            if (c.stile == StileCampo::Valuta && massimo.metaType() == QMetaType::fromType<fv::Currency>())
                valore = QVariant::fromValue(
                    std::clamp(massimo.value<fv::Currency>(), fv::Currency(), fv::Currency::fromUnits(1234)));
            campo->Valore(valore);
            ++riempiti;
        }
        const int salvatiPrima = salvataggi;
        f->PulsanteQuadro(2);
        ASSERT_EQ(salvataggi, salvatiPrima + 1) << "the page did not store what was typed";
        const auto riempito = Memorizzati(*p.modulo(moduloDi(p)));
        // A page living on module 1 only shows nothing on the module tested.
        if (riempiti > 0)
            EXPECT_GT(riempito.size(), prima.size());
        else
            EXPECT_EQ(riempito, prima);
        mostraIlModello(*f, *p.modulo(moduloDi(p)));
        f->ChiudiQuadro();

        // Closed and opened again from the database: the same values, shown
        // by the editor and stored again unchanged.
        ChiudiDichiarazione(true);
        ASSERT_TRUE(ApriDichiarazione(QStringLiteral("PROVA"), true));
        EXPECT_EQ(Memorizzati(*p.modulo(moduloDi(p))), riempito);
        f = apri(p);
        ASSERT_NE(f, nullptr);
        mostraIlModello(*f, *p.modulo(moduloDi(p)));
        f->PulsanteQuadro(2);
        EXPECT_EQ(Memorizzati(*p.modulo(moduloDi(p))), riempito);
        f->ChiudiQuadro();
    }
    // The editors built so far: the three frontispiece pages at least.
    EXPECT_GE(editori, 3);
    EXPECT_TRUE(domande.asked().isEmpty());
}

TEST(CatalogoPagine, OgniPaginaUnaVoltaConLaSuaDisposizioneEIlSuoModello)
{
    QSet<QString> chiavi, form, lettere;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        SCOPED_TRACE(p.paginaId.toStdString() + p.lettere.toStdString());
        EXPECT_TRUE(p.conModuli() != (p.dati != nullptr)) << "one collection or one per module";
        if (!p.lettere.isEmpty()) {
            EXPECT_FALSE(lettere.contains(p.lettere));
            lettere.insert(p.lettere);
            EXPECT_GT(p.ordineSalvataggio, 0);
        }
        if (p.sezione == SezionePagina::Nascosta) {
            EXPECT_TRUE(p.chiave.isEmpty());
            continue;
        }
        EXPECT_FALSE(chiavi.contains(p.chiave));
        EXPECT_FALSE(form.contains(p.nomeForm));
        chiavi.insert(p.chiave);
        form.insert(p.nomeForm);
        EXPECT_EQ(PaginaDaChiave(p.chiave), &p);
        EXPECT_EQ(PaginaDaForm(p.nomeForm), &p);
        const PageLayout *layout = LayoutPagina(p.paginaId);
        ASSERT_NE(layout, nullptr);
        // The boxes of a page with letters carry its letters.
        if (!p.lettere.isEmpty())
            for (const CampoPagina &c : layout->campi)
                EXPECT_EQ(c.codice.left(2), p.lettere) << c.codice.toStdString();
    }
    // Every page picture has its row.
    for (const PageLayout *l : LayoutPagine()) {
        bool trovata = false;
        for (const DescrizionePagina &p : CatalogoPagine())
            trovata = trovata || p.paginaId == l->nome;
        EXPECT_TRUE(trovata) << l->nome.toStdString();
    }
    // Each stored page is written once.
    EXPECT_EQ(PagineInOrdineDiSalvataggio().size(), lettere.size());
}
