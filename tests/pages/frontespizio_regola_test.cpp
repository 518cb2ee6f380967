// The header pages and the header rule keep the same box of two. A header
// no page could have stored (an earlier version's, one written by hand) is
// brought to the rule's form by every header page before it shows it, and
// the user is told what went; confirmed, the page stores what the rule
// keeps. What the user types wins over what is stored.
#include "PaginaFixture.h"

#include "classlib/ui/FVButton.h"
#include "pages/RegoleFrontespizio.h"
#include "pages/ui/frmAttestazioni.h"
#include "pages/ui/frmComunicazione.h"
#include "pages/ui/frmDatiAnagrafici.h"
#include "pages/ui/frmInformativa.h"

#include "common/VociCaselle.h"
#include <QCheckBox>
#include <QLineEdit>

#include <functional>
#include <memory>

using namespace dicor;
using fvtest::ScriptedInteraction;

namespace {

using fvtest::voci;

// Headers that no page could have stored as they are.
struct CasoIntestazione {
    const char *caso;
    bool comunicazione;
    const char *memorizzato; // beside the boxes every page needs to be confirmed
};

const CasoIntestazione casi[] = {
    {"due sessi", false, "B12=ROSSI;B24m=1;B24f=1"},
    {"due sessi del dichiarante", false, "B12=ROSSI;B66=VRDGPP75B02F205E;B70=VERDI;B72m=1;B72f=1"},
    {"persona ed ente", false, "B14=ROSSI SRL;B25=37;B12=ROSSI;B13=MARIO"},
    {"nome e denominazione senza cognome", false, "B13=MARIO;B14=ROSSI SRL;B25=37"},
    {"ente con i dati di nascita", false, "B14=ROSSI SRL;B21=MILANO;B22=MI;B24f=1"},
    {"dichiarante senza il suo codice fiscale", false, "B12=ROSSI;B67=1;B70=BIANCHI"},
    {"responsabile del CAF e professionista", false,
     "B12=ROSSI;B94=RSSMRA80A01H501U;B95=07643520567;B96=VRDGPP75B02F205E"},
    {"due tipi di dichiarazione", false, "B12=ROSSI;B9=1;B10=1"},
    {"codice fiscale del CAF senza il responsabile", false, "B12=ROSSI;B95=07643520567;B97=1"},
    {"righe dell'organo di controllo senza il codice del soggetto", false,
     "B12=ROSSI;B33=1;B34=RSSMRA80A01H501U;B35=1;B37=VRDGPP75B02F205E;B46=BNCGNN75C12F205X;B47=1"},
    {"comunicazione: denominazione, cognome e nome", true, "B9=ROSSI SRL;B10=ROSSI;B11=MARIO"},
    {"comunicazione: denominazione e nome", true, "B9=ROSSI SRL;B11=MARIO"},
    {"comunicazione: i due impegni", true, "B10=ROSSI;B40=RSSMRA80A01H501U;B42=1;B43=1"},
    {"comunicazione: dichiarante senza il suo codice fiscale", true, "B10=ROSSI;B19=1;B20=07643520567"},
};

// A header page, made and loaded.
struct PaginaDaProvare {
    const char *nome;
    bool comunicazione;
    std::function<std::unique_ptr<FormQuadro>()> crea;
};

const PaginaDaProvare pagine[] = {
    {"Informativa", false, [] { return std::make_unique<frmInformativa>(); }},
    {"Dati anagrafici", false, [] { return std::make_unique<frmDatiAnagrafici>(); }},
    {"Attestazioni", false, [] { return std::make_unique<frmAttestazioni>(); }},
    {"Comunicazione", true, [] { return std::make_unique<frmComunicazione>(); }},
};

class FrontespizioComeLaRegola : public fvtest::PaginaTest {
protected:
    // The header of a case, with what every page needs to be confirmed.
    static void memorizza(const CasoIntestazione &c)
    {
        collIVA.Clear();
        collIVC.Clear();
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVA, "B15", QStringLiteral("07643520567"));
        AggiungiDato(collIVA, "B29", QStringLiteral("1"));
        AggiungiDato(collIVC, "B2", QStringLiteral("RSSMRA80A01H501U"));
        AggiungiDato(collIVC, "B13", QStringLiteral("07643520567"));
        AggiungiDato(collIVC, "B14", QStringLiteral("461000"));
        for (const auto &[campo, valore] : voci(c.memorizzato))
            AggiungiDato(c.comunicazione ? collIVC : collIVA, campo, valore);
    }
    // What the rule keeps of it, and its notes.
    static IntestazioneInElenco comeLaRegola(const CasoIntestazione &c, QStringList &note)
    {
        IntestazioneInElenco i;
        for (const mdDato &d : c.comunicazione ? collIVC : collIVA)
            i.voci.append({d.NomeCampo, TestoDato(d.Valore)});
        for (const ModificaFrontespizio &m : FrontespizioComeLePagine(
                 i, c.comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione))
            note << NotaDelFrontespizio(m);
        return i;
    }
    static QString mostrato(FormQuadro &p, const QString &codice)
    {
        if (auto *e = qobject_cast<QLineEdit *>(p.Controllo(codice)))
            return e->text();
        if (auto *c = qobject_cast<QCheckBox *>(p.Controllo(codice)))
            return c->isChecked() ? QStringLiteral("1") : QString();
        return p.Campo(codice) ? p.Campo(codice)->Valore().toString().trimmed() : QString();
    }
};

} // namespace

// Every header page, loading every such header, shows and stores the box the
// rule keeps, after telling in one message what went, as the rule names it.
TEST_F(FrontespizioComeLaRegola, OgniPaginaDelFrontespizioTieneLaCasellaDellaRegola)
{
    for (const PaginaDaProvare &p : pagine)
        for (const CasoIntestazione &c : casi) {
            if (c.comunicazione != p.comunicazione)
                continue;
            SCOPED_TRACE(std::string(p.nome) + ": " + c.caso);
            memorizza(c);
            QStringList note;
            const IntestazioneInElenco regola = comeLaRegola(c, note);
            ASSERT_FALSE(note.isEmpty() && QByteArrayView(c.caso) != "due tipi di dichiarazione");
            ScriptedInteraction ui;
            if (!note.isEmpty())
                ui.answer(fv::vbOK, QStringLiteral("la pagina mostra i dati come saranno salvati"));
            const std::unique_ptr<FormQuadro> pagina = p.crea();
            Mostra(*pagina);
            ASSERT_EQ(ui.asked().size(), note.isEmpty() ? 0 : 1);
            if (!note.isEmpty()) {
                EXPECT_EQ(ui.asked()[0].elenco, note);
                EXPECT_EQ(ui.asked()[0].title, pagina->windowTitle());
            }
            // Shown as the rule keeps it.
            for (const auto &[campo, valore] : voci(c.memorizzato))
                if (pagina->Campo(campo))
                    EXPECT_EQ(mostrato(*pagina, campo), regola.valore(campo)) << campo.toStdString();
            // Confirmed untouched, stored as the rule keeps it.
            DatiQuadro &dati = c.comunicazione ? collIVC : collIVA;
            ASSERT_TRUE(SalvaPagina(dati, pagina->aControlli(), false));
            for (const auto &[campo, valore] : voci(c.memorizzato))
                EXPECT_EQ(TestoDato(dati.Valore(campo)), regola.valore(campo)) << campo.toStdString();
            pagina->ChiudiQuadro();
            EXPECT_EQ(ui.pending(), 0);
        }
}

// On Dati anagrafici, one identity typed beside the other stored empties the
// other, as on the Informativa, whether the field typed is left or the page
// confirmed at once: the save stores what was typed and drops nothing.
TEST_F(FrontespizioComeLaRegola, SuiDatiAnagraficiVinceLIdentitaDigitata)
{
    const struct {
        const char *caso;
        const char *memorizzato;
        const char *campo;
        const char *digitato;
        const char *attesi; // as stored ("B12=": none)
    } casiDigitati[] = {
        {"denominazione accanto al cognome dell'anno precedente", "B12=ROSSI;B13=MARIO;B21=MILANO;B24m=1", "B14",
         "rossi srl", "B14=ROSSI SRL;B12=;B13=;B21=;B24m="},
        {"cognome accanto alla denominazione", "B14=ROSSI SRL;B25=37", "B12", "verdi",
         "B12=VERDI;B14=;B25="},
    };
    for (const bool lasciato : {true, false})
        for (const auto &c : casiDigitati) {
            SCOPED_TRACE(std::string(c.caso) + (lasciato ? ", campo lasciato" : ", confermato subito"));
            collIVA.Clear();
            AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
            AggiungiDato(collIVA, "B15", QStringLiteral("07643520567"));
            AggiungiDato(collIVA, "B29", QStringLiteral("1"));
            for (const auto &[campo, valore] : voci(c.memorizzato))
                AggiungiDato(collIVA, campo, valore);
            ScriptedInteraction ui; // nothing to tell, on loading or saving
            frmDatiAnagrafici pagina;
            Mostra(pagina);
            if (lasciato)
                Digita(pagina, c.campo, c.digitato);
            else
                Scrivi(pagina, c.campo, c.digitato);
            const int prima = salvataggi;
            pagina.PulsanteQuadro(FVButton::OK);
            EXPECT_TRUE(pagina.Scaricata());
            EXPECT_EQ(salvataggi, prima + 1);
            for (const auto &[campo, valore] : voci(c.attesi))
                EXPECT_EQ(TestoDato(collIVA.Valore(campo)), valore) << campo.toStdString();
            EXPECT_TRUE(ui.asked().isEmpty()) << ui.messages().join(u'|').toStdString();
        }
}

// A name typed after blanks keeps every letter: the blanks before it take
// no room of the box, and the save drops them. A value stored after a blank
// is shown whole.
TEST_F(FrontespizioComeLaRegola, UnNomeDopoDegliSpaziTieneOgniLettera)
{
    {
        frmInformativa pagina;
        Mostra(pagina);
        Digita(pagina, "B12", "  dell'ancora de santis ab");
        EXPECT_EQ(Testo(pagina, "B12").trimmed(), QStringLiteral("DELL'ANCORA DE SANTIS AB"));
        pagina.PulsanteQuadro(FVButton::OK);
        ASSERT_TRUE(pagina.Scaricata());
        EXPECT_EQ(TestoDato(collIVA.Valore("B12")), QStringLiteral("DELL'ANCORA DE SANTIS AB"));
    }
    collIVA.Rimuovi("B12");
    AggiungiDato(collIVA, "B12", QStringLiteral(" DELL'ANCORA DE SANTIS AB"));
    frmInformativa pagina;
    Mostra(pagina);
    EXPECT_EQ(Testo(pagina, "B12"), QStringLiteral(" DELL'ANCORA DE SANTIS AB"));
    ASSERT_TRUE(SalvaPagina(collIVA, pagina.aControlli(), false));
    EXPECT_EQ(TestoDato(collIVA.Valore("B12")), QStringLiteral("DELL'ANCORA DE SANTIS AB"));
    // Without the blanks the box holds its length and no more.
    Scrivi(pagina, "B12", "dell'ancora de santis abc");
    EXPECT_EQ(Testo(pagina, "B12"), QStringLiteral("DELL'ANCORA DE SANTIS AB"));
    pagina.ChiudiQuadro();
}
