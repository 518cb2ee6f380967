// The frontispiece pages of the annual return: Informativa, Dati anagrafici
// and Attestazioni, over a declaration open on a fresh database; and a new
// annual return made from the main window, from the code prompt to reopening.
#include "PaginaFixture.h"

#include "app/FinestraPrincipale.h"
#include "app/ServiziComandi.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/ui/frmMain.h"
#include "pages/ui/ApriPagina.h"
#include "classlib/ui/FVButton.h"
#include "pages/ui/frmAttestazioni.h"
#include "pages/ui/frmDatiAnagrafici.h"
#include "pages/ui/frmInformativa.h"
#include "workflow/mdTelematico.h"

#include "app/FakeMainWindow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

using namespace dicor;
using fvtest::ScriptedInteraction;

namespace {

class Frontespizio : public fvtest::PaginaTest {
protected:
    static bool Spuntata(FormQuadro &p, const char *codice)
    {
        auto *c = qobject_cast<QCheckBox *>(p.Controllo(codice));
        return c && c->isChecked();
    }
    static void Spunta(FormQuadro &p, const char *codice)
    {
        QTest::mouseClick(p.Controllo(codice), Qt::LeftButton);
    }
    static bool Conferma(FormQuadro &p) { return SalvaPagina(collIVA, p.aControlli(), false); }
};

} // namespace

// ---------------------------------------------------------------- Informativa

TEST_F(Frontespizio, InformativaDenominazioneECognomeSiEscludono)
{
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
    AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI"));
    AggiungiDato(collIVA, "B13", QStringLiteral("MARIO"));
    frmInformativa pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.windowTitle(), QStringLiteral("Informativa sul trattamento dei dati"));
    EXPECT_TRUE(pagina.VScroll()->isVisible()); // 1038 pixels: the page scrolls
    // Loaded in order: B12 empties the denomination loaded before it.
    EXPECT_EQ(Testo(pagina, "B14"), QString());
    EXPECT_EQ(Testo(pagina, "B12"), QStringLiteral("ROSSI"));
    EXPECT_EQ(Testo(pagina, "B13"), QStringLiteral("MARIO"));
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_TRUE(pagina.Scaricata());
    EXPECT_FALSE(collIVA.Contiene("B14"));
    EXPECT_EQ(salvataggi, 1);
}

TEST_F(Frontespizio, InformativaNomeSvuotaLaDenominazioneEMaiuscole)
{
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
    fvtest::FakeMainWindow principaleModello;
    frmInformativa pagina;
    Mostra(pagina);
    Scrivi(pagina, "B13", "anna");
    QTest::keyClick(pagina.Controllo("B13"), Qt::Key_Tab);
    EXPECT_EQ(Testo(pagina, "B14"), QString());
    EXPECT_EQ(Testo(pagina, "B13"), QStringLiteral("ANNA"));
    // With the surname the name needs, stored by the save.
    Scrivi(pagina, "B12", "rossi");
    QTest::keyClick(pagina.Controllo("B12"), Qt::Key_Tab);
    pagina.PulsanteQuadro(FVButton::OK);
    EXPECT_EQ(collIVA.Valore("B13").toString(), QStringLiteral("ANNA"));
    EXPECT_EQ(collIVA.Valore("B12").toString(), QStringLiteral("ROSSI"));
    // Closing refreshes the status bar, after the fields are released.
    EXPECT_TRUE(principaleModello.calls.contains(QStringLiteral("AggiornaStatusBar")));
}

TEST_F(Frontespizio, InformativaSenzaCodiceFiscaleValidoRestaAperta)
{
    for (const QString &cf : {QString(), QStringLiteral("RSSMRA80A01H501X")}) {
        collIVA.Rimuovi("B2");
        frmInformativa pagina;
        Mostra(pagina);
        Scrivi(pagina, "B14", "ROSSI SRL");
        if (!cf.isEmpty())
            Scrivi(pagina, "B2", cf);
        pagina.PulsanteQuadro(FVButton::Applica);
        pagina.PulsanteQuadro(FVButton::OK);
        EXPECT_FALSE(pagina.Scaricata()) << cf.toStdString();
        EXPECT_EQ(salvataggi, 0);
        EXPECT_FALSE(collIVA.Contiene("B2"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo("B2")->hasFocus(); }));
        pagina.ChiudiQuadro();
    }
}

// ----------------------------------------------------------- Dati anagrafici

class DatiAnagrafici : public Frontespizio {
protected:
    // A page that passes every check.
    void SetUp() override
    {
        Frontespizio::SetUp();
        AggiungiDato(collIVA, "B15", QStringLiteral("07643520567"));
        AggiungiDato(collIVA, "B29", QStringLiteral("1"));
    }
};

TEST_F(DatiAnagrafici, SiApreComeMemorizzataERegoleDopoIlCaricamento)
{
    AggiungiDato(collIVA, "B9", 1);
    AggiungiDato(collIVA, "B10", 1);
    AggiungiDato(collIVA, "B70", QStringLiteral("BIANCHI"));
    frmDatiAnagrafici pagina;
    {
        // A declarant's name without the declarant's fiscal code is no
        // header a page stores: the page says it goes.
        ScriptedInteraction ui;
        ui.answer(fv::vbOK, QStringLiteral("La casella B70 della dichiarazione: \"BIANCHI\" tolto"));
        Mostra(pagina);
    }
    EXPECT_EQ(pagina.windowTitle(), QStringLiteral("DATI ANAGRAFICI"));
    EXPECT_EQ(pagina.aControlli().size(), 41);
    // Shown as stored: both types ticked. A declarant's name without the
    // declarant's fiscal code B66 cannot be reached: emptied and disabled.
    EXPECT_TRUE(Spuntata(pagina, "B9"));
    EXPECT_TRUE(Spuntata(pagina, "B10"));
    EXPECT_EQ(Testo(pagina, "B70"), QString());
    EXPECT_FALSE(pagina.Controllo("B70")->isEnabled());

    // Ticking B11 clears the other two; clearing it sets nothing.
    Spunta(pagina, "B11");
    EXPECT_FALSE(Spuntata(pagina, "B9"));
    EXPECT_FALSE(Spuntata(pagina, "B10"));
    Spunta(pagina, "B11");
    EXPECT_FALSE(Spuntata(pagina, "B9") || Spuntata(pagina, "B10") || Spuntata(pagina, "B11"));
}

// A sex stored as a letter (by an earlier version, or last year's header):
// the save makes it the page's tick, which the page shows and the user can
// take away; a tick beside the letter wins over it. Record B takes the sex
// from the ticks alone. The declarant's sex the same.
TEST_F(DatiAnagrafici, IlSessoInLetteraDiventaLaSpuntaDellaPagina)
{
    // The real record B.
    RegistraServiziWorkflow();
    AggiungiDato(collIVA, "B12", QStringLiteral("ROSSI"));
    AggiungiDato(collIVA, "B66", QStringLiteral("VRDGPP75B02F205E"));
    const auto sessoNelRecordB = [](int elemento) {
        const auto [inizio, larghezza] = ColonneElementoRecordB(elemento);
        return CreaRecordB(false).mid(inizio, larghezza);
    };
    for (const char *base : {"B24", "B72"}) {
        SCOPED_TRACE(base);
        const QString intero = QString::fromLatin1(base);
        const QString m = intero + u'm', f = intero + u'f';
        const QByteArray mb = m.toLatin1(), fb = f.toLatin1();
        const int elemento = intero.mid(1).toInt();
        const QString dichiarante = elemento == 72 ? QStringLiteral(" del dichiarante") : QString();

        const QString comeSpunta =
            QStringLiteral("Sesso%2 memorizzato come lettera (%1): \"M\" scritto come sesso M%2 (%3)").arg(intero, dichiarante, m);

        // The page loads the letter as its tick, and says so; F ticked over
        // it is the one sex left.
        AggiungiDato(collIVA, intero, QStringLiteral("M"));
        {
            ScriptedInteraction ui;
            ui.answer(fv::vbOK, comeSpunta);
            frmDatiAnagrafici pagina;
            Mostra(pagina);
            EXPECT_TRUE(Spuntata(pagina, mb.constData()));
            Spunta(pagina, fb.constData());
            EXPECT_FALSE(Spuntata(pagina, mb.constData()));
            ASSERT_TRUE(Conferma(pagina));
            pagina.ChiudiQuadro();
        }
        ASSERT_TRUE(SalvaDichiarazione());
        EXPECT_FALSE(collIVA.Contiene(intero));
        EXPECT_FALSE(collIVA.Contiene(m));
        EXPECT_TRUE(collIVA.Contiene(f));
        EXPECT_EQ(sessoNelRecordB(elemento), QStringLiteral("F"));

        // Saved without the page: the letter becomes its tick, named, and
        // the page shows it.
        collIVA.Rimuovi(f);
        AggiungiDato(collIVA, intero, QStringLiteral("M"));
        {
            ScriptedInteraction ui;
            ui.answer(fv::vbOK, comeSpunta);
            ASSERT_TRUE(SalvaDichiarazione());
        }
        EXPECT_FALSE(collIVA.Contiene(intero));
        EXPECT_EQ(sessoNelRecordB(elemento), QStringLiteral("M"));
        {
            frmDatiAnagrafici pagina;
            Mostra(pagina);
            EXPECT_TRUE(Spuntata(pagina, mb.constData()));
            EXPECT_FALSE(Spuntata(pagina, fb.constData()));
            // Unticked: no sex is left.
            Spunta(pagina, mb.constData());
            ASSERT_TRUE(Conferma(pagina));
            pagina.ChiudiQuadro();
        }
        ASSERT_TRUE(SalvaDichiarazione());
        EXPECT_FALSE(collIVA.Contiene(intero) || collIVA.Contiene(m) || collIVA.Contiene(f));
        EXPECT_EQ(sessoNelRecordB(elemento), QStringLiteral(" "));
    }
}

// A telephone an earlier version stored whole: the page is confirmed and
// the save goes through, storing it as prefix and number, which the page
// then shows; one that reads as no prefix and number goes, named.
TEST_F(DatiAnagrafici, UnTelefonoInteroNonFermaLaConfermaEDiventaPrefissoENumero)
{
    RegistraServiziWorkflow();
    const struct {
        const char *dato;
        const char *prefisso;
        const char *numero;
        const char *nota;
    } casi[] = {
        {"0461 12 34 56", "0461", "123456",
         "Telefono memorizzato intero (B19): \"0461 12 34 56\" scritto come B19p \"0461\" e B19n \"123456\""},
        {"3331234567", "33", "31234567", "Telefono memorizzato intero (B19): \"3331234567\" scritto come B19p \"33\" e B19n \"31234567\""},
        {"0461 abc", "", "", "Telefono memorizzato intero (B19): \"0461 abc\" tolto: non è un prefisso di al più 4 cifre e un numero di al più 8 cifre"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.dato);
        collIVA.Rimuovi("B19p");
        collIVA.Rimuovi("B19n");
        AggiungiDato(collIVA, "B19", QString::fromUtf8(c.dato));
        {
            // The page shows what the save will keep, and says so.
            ScriptedInteraction ui;
            ui.answer(fv::vbOK, QString::fromUtf8(c.nota));
            frmDatiAnagrafici pagina;
            Mostra(pagina);
            EXPECT_EQ(Testo(pagina, "B19p"), QString::fromUtf8(c.prefisso));
            EXPECT_EQ(Testo(pagina, "B19n"), QString::fromUtf8(c.numero));
            ASSERT_TRUE(Conferma(pagina));
            pagina.ChiudiQuadro();
        }
        ASSERT_TRUE(SalvaDichiarazione());
        EXPECT_FALSE(collIVA.Contiene("B19"));
        // Saved without the page: the same reading, named.
        collIVA.Rimuovi("B19p");
        collIVA.Rimuovi("B19n");
        AggiungiDato(collIVA, "B19", QString::fromUtf8(c.dato));
        {
            ScriptedInteraction ui;
            ui.answer(fv::vbOK, QString::fromUtf8(c.nota));
            ASSERT_TRUE(SalvaDichiarazione());
        }
        EXPECT_FALSE(collIVA.Contiene("B19"));
        frmDatiAnagrafici pagina;
        Mostra(pagina);
        EXPECT_EQ(Testo(pagina, "B19p"), QString::fromUtf8(c.prefisso));
        EXPECT_EQ(Testo(pagina, "B19n"), QString::fromUtf8(c.numero));
        const auto [inizio, larghezza] = ColonneElementoRecordB(19);
        EXPECT_EQ(CreaRecordB(false).mid(inizio, larghezza).trimmed(),
                  QString::fromUtf8(c.prefisso) + QString::fromUtf8(c.numero));
        pagina.ChiudiQuadro();
    }
}

TEST_F(DatiAnagrafici, IlDichiaranteDipendeDalSuoCodiceFiscale)
{
    AggiungiDato(collIVA, "B66", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVA, "B70", QStringLiteral("ROSSI"));
    frmDatiAnagrafici pagina;
    Mostra(pagina);
    const QStringList dichiarante{"B67", "B69", "B70", "B71", "B72m", "B72f", "B73",
                                  "B74", "B75", "B68", "B81", "B83", "B82", "B84"};
    pagina.Campo("B66")->Valore(QString());
    for (const QString &c : dichiarante) {
        EXPECT_FALSE(pagina.Controllo(c)->isEnabled()) << c.toStdString();
        EXPECT_FALSE(pagina.Campo(c)->CampoPieno()) << c.toStdString();
    }
    pagina.Campo("B66")->Valore(QStringLiteral("RSSMRA80A01H501U"));
    for (const QString &c : dichiarante)
        EXPECT_TRUE(pagina.Controllo(c)->isEnabled()) << c.toStdString();
    EXPECT_EQ(Testo(pagina, "B70"), QString());
}

TEST_F(DatiAnagrafici, ControlliAllaConferma)
{
    struct Caso {
        const char *campo;
        const char *testo;
        bool accettato;
        const char *fuoco;     // the field that takes the focus when refused
        const char *messaggio; // and the message it shows
    };
    const Caso casi[] = {
        {"B15", "", false, "B15", "Il campo Partita iva è obbligatorio!"},
        {"B29", "0", false, "B29", "Valore minimo consentito: 1"},
        {"B29", "", false, "B29", "Il campo Numero di moduli è obbligatorio!"},
        {"B29", "256", false, "B29", "Valore massimo consentito: 255"},
        {"B29", "3", true, nullptr, nullptr},
        {"B25", "53", true, nullptr, nullptr},
        {"B25", "54", false, "B25", "Valore massimo consentito: 53"},
        {"B67", "9", true, nullptr, nullptr},
        {"B67", "10", false, "B67", "Valore massimo consentito: 9"},
        {"B19p", "02", true, nullptr, nullptr},
        // What the box's rule refuses, named in the balloon: a TAB a paste
        // brought into a name, letters in the digits of a telephone number.
        {"B12", "ROSSI\tMARIO", false, "B12", "Contiene un carattere non ammesso (TAB)"},
        {"B19p", "0A", false, "B19p", "Non è un numero di sole cifre"},
        // Zeros alone are no fiscal code and no VAT number, though their
        // check digit fits.
        {"B66", "00000000000", false, "B66", "Codice fiscale non valido"},
        {"B15", "00000000000", false, "B15", "Partita IVA non valida"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.campo) + "=" + c.testo);
        frmDatiAnagrafici pagina;
        Mostra(pagina);
        if (std::string_view(c.campo) == "B25")
            Scrivi(pagina, "B14", "ROSSI SRL");
        if (std::string_view(c.campo) == "B67")
            Scrivi(pagina, "B66", "RSSMRA80A01H501U");
        pagina.Campo(c.campo)->Valore(QString::fromLatin1(c.testo));
        EXPECT_EQ(Conferma(pagina), c.accettato);
        if (c.fuoco) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo(c.fuoco)->hasFocus(); }));
            const FVTooltip *fumetto = pagina.Campo(c.fuoco)->TipMessaggio();
            ASSERT_TRUE(fumetto && fumetto->Finestra());
            EXPECT_EQ(fumetto->Finestra()->testo(), QString::fromUtf8(c.messaggio));
        } else
            EXPECT_EQ(collIVA.Valore(c.campo).toString(), QString::fromLatin1(c.testo));
        pagina.ChiudiQuadro();
    }
    // A province is a code, kept in capitals as it is typed.
    {
        frmDatiAnagrafici pagina;
        Mostra(pagina);
        Scrivi(pagina, "B12", "ROSSI");
        Scrivi(pagina, "B22", "rm");
        EXPECT_EQ(Testo(pagina, "B22"), QStringLiteral("RM"));
        EXPECT_TRUE(Conferma(pagina));
        EXPECT_EQ(collIVA.Valore("B22").toString(), QStringLiteral("RM"));
        pagina.ChiudiQuadro();
    }
    // An empty VAT number takes the focus before an empty number of modules.
    collIVA.Rimuovi("B15");
    collIVA.Rimuovi("B29");
    frmDatiAnagrafici pagina;
    Mostra(pagina);
    EXPECT_FALSE(Conferma(pagina));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo("B15")->hasFocus(); }));
}

TEST_F(DatiAnagrafici, ListeDelleNatureGiuridicheEDelleCariche)
{
    EXPECT_EQ(frmDatiAnagrafici::ListaNaturaGiuridica().size(), 57);
    EXPECT_EQ(frmDatiAnagrafici::ListaCodiceCarica().size(), 17);
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
    frmDatiAnagrafici pagina;
    Mostra(pagina);
    auto *natura = qobject_cast<QComboBox *>(pagina.Controllo("B25"));
    ASSERT_NE(natura, nullptr);
    EXPECT_EQ(natura->count(), 57);
    // A continuation line gives its code; a title gives nothing.
    natura->setCurrentIndex(5);
    EXPECT_EQ(pagina.Campo("B25")->Valore().toString().trimmed(), QStringLiteral("4"));
    natura->setCurrentIndex(0);
    EXPECT_FALSE(pagina.Campo("B25")->CampoPieno());
}

TEST_F(DatiAnagrafici, NelleListeIlCodiceScrittoRestaComeScritto)
{
    // The lines of the lists complete nothing: a typed 5 is not the 50 that
    // a line begins with, and Enter adds no line to the list.
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
    AggiungiDato(collIVA, "B66", QStringLiteral("RSSMRA80A01H501U"));
    const struct {
        const char *campo;
        const char *tasti;
        int righe;
    } casi[] = {{"B25", "5", 57}, {"B25", "2", 57}, {"B67", "7", 17}};
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.tasti);
        collIVA.Rimuovi(c.campo);
        frmDatiAnagrafici pagina;
        Mostra(pagina);
        auto *lista = qobject_cast<QComboBox *>(pagina.Controllo(c.campo));
        ASSERT_NE(lista, nullptr);
        // A code is centred in its box, as on the printed page.
        EXPECT_EQ(lista->lineEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        lista->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return lista->hasFocus(); }));
        QTest::keyClicks(lista, QString::fromLatin1(c.tasti));
        QTest::keyClick(lista, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !lista->hasFocus(); }));
        EXPECT_EQ(lista->currentText(), QString::fromLatin1(c.tasti));
        EXPECT_EQ(lista->count(), c.righe);
        ASSERT_TRUE(Conferma(pagina));
        EXPECT_EQ(collIVA.Valore(c.campo).toString(), QString::fromLatin1(c.tasti));
        pagina.ChiudiQuadro();
    }
}

TEST_F(DatiAnagrafici, MenoModuliChiedeSeQuelliOltreHannoDati)
{
    collIVA.Rimuovi("B29");
    AggiungiDato(collIVA, "B29", QStringLiteral("3"));
    RidimensionaModuli();
    AggiungiDato(collVF(3), "VF001001", QStringLiteral("10"));
    for (const fv::MsgAnswer risposta : {fv::vbNo, fv::vbYes}) {
        frmDatiAnagrafici pagina;
        Mostra(pagina);
        ScriptedInteraction domande;
        domande.answer(risposta, QStringLiteral("i dati dei moduli da 3 a 3"));
        Scrivi(pagina, "B29", "2");
        QTest::keyClick(pagina.Controllo("B29"), Qt::Key_Tab);
        EXPECT_EQ(domande.asked().size(), 1);
        EXPECT_EQ(Testo(pagina, "B29"), risposta == fv::vbYes ? QStringLiteral("2") : QStringLiteral("3"));
        pagina.ChiudiQuadro();
    }
    // Raising the count, or lowering it over empty modules, asks nothing.
    frmDatiAnagrafici pagina;
    Mostra(pagina);
    ScriptedInteraction domande;
    Scrivi(pagina, "B29", "5");
    QTest::keyClick(pagina.Controllo("B29"), Qt::Key_Tab);
    Scrivi(pagina, "B29", "3");
    QTest::keyClick(pagina.Controllo("B29"), Qt::Key_Tab);
    EXPECT_TRUE(domande.asked().isEmpty());
}

// --------------------------------------------------------------- Attestazioni

TEST_F(Frontespizio, AttestazioniCafEProfessionistaSiEscludono)
{
    AggiungiDato(collIVA, "B94", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVA, "B95", QStringLiteral("07643520567"));
    AggiungiDato(collIVA, "B96", QStringLiteral("BNCGNN75C12F205X"));
    frmAttestazioni pagina;
    Mostra(pagina);
    EXPECT_EQ(pagina.windowTitle(),
              QStringLiteral("ATTESTAZIONI DEI  CAF, DEI PROFESSIONISTI E DEGLI INTERMEDIARI AUTORIZZATI"));
    EXPECT_EQ(pagina.aControlli().size(), 25);
    // B96, loaded after B94, wins; B95 follows B94.
    EXPECT_EQ(Testo(pagina, "B96"), QStringLiteral("BNCGNN75C12F205X"));
    EXPECT_EQ(Testo(pagina, "B94"), QString());
    EXPECT_EQ(Testo(pagina, "B95"), QString());
    EXPECT_FALSE(pagina.Controllo("B95")->isEnabled());

    // The responsible person again: the professional goes.
    pagina.Campo("B94")->Valore(QStringLiteral("RSSMRA80A01H501U"));
    EXPECT_EQ(Testo(pagina, "B96"), QString());
    EXPECT_TRUE(pagina.Controllo("B95")->isEnabled());
}

TEST_F(Frontespizio, AttestazioniCaratteriDelleCaselle)
{
    frmAttestazioni pagina;
    Mostra(pagina);
    const struct {
        const char *campo;
        qreal punti;
    } casi[] = {{"B89", 18},   {"B94", 12},   {"B96", 12},   {"B34", 12},  {"B46", 12},
                {"B91", 9.75}, {"B92", 9.75}, {"B33", 9.75}, {"B45", 9.75}};
    for (const auto &c : casi)
        EXPECT_EQ(pagina.Controllo(c.campo)->font().pointSizeF(), c.punti) << c.campo;
    // The intermediary's fiscal code, in the largest print, fits its box.
    auto *intermediario = qobject_cast<QLineEdit *>(pagina.Controllo("B89"));
    const int spazio = intermediario->contentsRect().width() - 4;
    EXPECT_LE(intermediario->fontMetrics().horizontalAdvance(QStringLiteral("RSSMRA80A01H501U")), spazio);
}

TEST_F(Frontespizio, AttestazioniRigaDelCollegioSenzaCodiceSoggetto)
{
    AggiungiDato(collIVA, "B34", QStringLiteral("RSSMRA80A01H501U"));
    ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("La casella B34 della dichiarazione: \"RSSMRA80A01H501U\" tolto"));
    frmAttestazioni pagina;
    Mostra(pagina);
    // Without its subject code the row is disabled and empty.
    EXPECT_EQ(Testo(pagina, "B34"), QString());
    EXPECT_FALSE(pagina.Controllo("B34")->isEnabled());

    // A subject code enables its row, empty; emptying it disables it again.
    pagina.Campo("B36")->Valore(QStringLiteral("1"));
    EXPECT_TRUE(pagina.Controllo("B37")->isEnabled());
    Scrivi(pagina, "B37", "rssmra80a01h501u");
    EXPECT_EQ(Testo(pagina, "B37"), QStringLiteral("RSSMRA80A01H501U"));
    pagina.Campo("B36")->Valore(QString());
    EXPECT_FALSE(pagina.Controllo("B37")->isEnabled());
    EXPECT_EQ(Testo(pagina, "B37"), QString());
    // A wrong fiscal code in a control-body row is refused.
    pagina.Campo("B33")->Valore(QStringLiteral("1"));
    pagina.Campo("B34")->Valore(QStringLiteral("RSSMRA80A01H501X"));
    EXPECT_FALSE(Conferma(pagina));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pagina.Controllo("B34")->hasFocus(); }));
}

TEST_F(Frontespizio, AttestazioniCodiceDelCollegioSenzaCodiceSoggettoVaConUnaNota)
{
    // A row's fiscal code and signature stored without its subject code, as
    // the save, the writer and the companion keep none: the page tells it
    // as it loads, shows the row empty and unreachable, and the
    // confirmation stores nothing of it; a row with its code stays.
    AggiungiDato(collIVA, "B34", QStringLiteral("RSSMRA80A01H501U"));
    AggiungiDato(collIVA, "B35", QStringLiteral("1"));
    AggiungiDato(collIVA, "B39", QStringLiteral("2"));
    AggiungiDato(collIVA, "B40", QStringLiteral("VRDGPP75B02F205E"));
    ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("la pagina mostra i dati come saranno salvati"));
    frmAttestazioni pagina;
    Mostra(pagina);
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked()[0].elenco,
              QStringList({QStringLiteral("La casella B34 della dichiarazione: \"RSSMRA80A01H501U\" tolto: manca il codice soggetto del componente 1 "
                                          "dell'organo di controllo (B33)"),
                           QStringLiteral("La casella B35 della dichiarazione: barratura tolta: manca il codice soggetto del componente 1 dell'organo di "
                                          "controllo (B33)")}));
    EXPECT_EQ(Testo(pagina, "B34"), QString());
    EXPECT_FALSE(pagina.Controllo("B34")->isEnabled());
    EXPECT_FALSE(pagina.Campo("B34")->CampoModificato());
    EXPECT_EQ(Testo(pagina, "B40"), QStringLiteral("VRDGPP75B02F205E"));
    EXPECT_TRUE(Conferma(pagina));
    EXPECT_FALSE(collIVA.Contiene("B34") || collIVA.Contiene("B35") || collIVA.Contiene("B33"));
    EXPECT_EQ(TestoDato(collIVA.Valore("B40")), QStringLiteral("VRDGPP75B02F205E"));
    EXPECT_EQ(TestoDato(collIVA.Valore("B39")), QStringLiteral("2"));
}

// Record B writes a subject code left empty as "0": no subject code is "0",
// and a row is never stored beside one that is read back as none.
TEST_F(Frontespizio, AttestazioniCodiceSoggettoZeroRifiutato)
{
    frmAttestazioni pagina;
    Mostra(pagina);
    pagina.Campo("B39")->Valore(QStringLiteral("0"));
    EXPECT_FALSE(pagina.Campo("B39")->TestoCorretto());
    EXPECT_FALSE(Conferma(pagina));
    EXPECT_FALSE(collIVA.Contiene("B39"));
    pagina.Campo("B39")->Valore(QStringLiteral("3"));
    pagina.Campo("B40")->Valore(QStringLiteral("VRDGPP75B02F205E"));
    EXPECT_TRUE(Conferma(pagina));
    EXPECT_EQ(TestoDato(collIVA.Valore("B39")), QStringLiteral("3"));
    EXPECT_EQ(TestoDato(collIVA.Valore("B40")), QStringLiteral("VRDGPP75B02F205E"));
}

// ------------------------------------------------------ a new annual return

TEST_F(Frontespizio, NuovaDichiarazioneDalMenuFinoAllaRiapertura)
{
    fvtest::NuovaDalMenu nuova(principale);
    frmMain &finestra = nuova.finestra;

    ScriptedInteraction domande;
    domande.input(QStringLiteral("rossi srl"));
    bool vistaInformativa = false;
    bool principaleDisabilitata = false;
    QTimer::singleShot(0, [&] {
        auto *pagina = qobject_cast<frmInformativa *>(QApplication::activeModalWidget());
        ASSERT_NE(pagina, nullptr);
        vistaInformativa = true;
        principaleDisabilitata = !finestra.isEnabled();
        pagina->Campo("B14")->Valore(QStringLiteral("Rossi srl"));
        pagina->Campo("B2")->Valore(QStringLiteral("07643520567"));
        QTest::mouseClick(pagina->cmdButton()->PulsanteDi(FVButton::OK), Qt::LeftButton);
    });
    finestra.EsegueOpzione(QStringLiteral("NuovoIVA"));

    EXPECT_TRUE(vistaInformativa);
    EXPECT_TRUE(principaleDisabilitata);
    EXPECT_TRUE(finestra.isEnabled());
    EXPECT_EQ(CodiceDichiarazione(), QStringLiteral("ROSSISRL"));

    // Stored: closed and opened again, the frontispiece is there.
    dicor::ChiudiDichiarazione(true);
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ROSSISRL"), false));
    EXPECT_EQ(collIVA.Valore("B14").toString(), QStringLiteral("ROSSI SRL"));
    EXPECT_EQ(collIVA.Valore("B2").toString(), QStringLiteral("07643520567"));
    EXPECT_EQ(ByteModuli(), 1);
    EXPECT_EQ(collIVC.Valore("B2").toString(), QStringLiteral("07643520567"));

    // The page commands open the frontispiece pages over the main window.
    finestra.EsegueOpzione(QStringLiteral("QuadroDatiAnagrafici"));
    auto *dati = finestra.findChild<frmDatiAnagrafici *>();
    if (!dati)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<frmDatiAnagrafici *>(w))
                dati = d;
    ASSERT_NE(dati, nullptr);
    EXPECT_TRUE(dati->isVisible());
    EXPECT_FALSE(finestra.isEnabled());
    EXPECT_TRUE(dati->isEnabled());
    dati->ChiudiQuadro();
    EXPECT_TRUE(finestra.isEnabled());
}

TEST_F(Frontespizio, NuovaDichiarazioneLasciataConEscNonVieneSalvata)
{
    fvtest::NuovaDalMenu nuova(principale);
    frmMain &finestra = nuova.finestra;

    ScriptedInteraction domande;
    domande.input(QStringLiteral("VERDI"));
    QTimer::singleShot(0, [&] {
        auto *pagina = qobject_cast<frmInformativa *>(QApplication::activeModalWidget());
        ASSERT_NE(pagina, nullptr);
        pagina->Campo("B2")->Valore(QStringLiteral("07643520567"));
        QTest::keyClick(pagina->Controllo("B2"), Qt::Key_Escape);
    });
    finestra.EsegueOpzione(QStringLiteral("NuovoIVA"));

    // Nothing stored: no fiscal code, no declaration open, none to reopen.
    EXPECT_EQ(salvataggi, 0);
    EXPECT_EQ(CodiceDichiarazione(), QString());
    EXPECT_TRUE(finestra.isEnabled());
    EXPECT_FALSE(ApriDichiarazione(QStringLiteral("VERDI"), true) && collIVA.Contiene("B2"));
}
