// Printing: the print file of each command, byte for byte, handed to the
// companion program (a script here) as one argument; the check of the
// companion's edition; the failures that stop a print.
#include "ArchivioForniture.h"
#include "app/ServiziComandi.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "classlib/ui/FVButton.h"
#include "common/ScriptedInteraction.h"
#include "workflow/mdStampa.h"
#include "app/ServiziEsterni.h"
#include "workflow/ui/StampaPrincipale.h"
#include "workflow/ui/frmSeleziona.h"
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

class Stampa : public fvtest::ArchivioForniture {
protected:
    void SetUp() override
    {
        ArchivioForniture::SetUp();
        programmaScritto(0);
        fileStampa = cartellaFile + QStringLiteral("DICOR2016.DAT");
    }
    void TearDown() override
    {
        serviziComandi().MostraSelezione = nullptr;
        ArchivioForniture::TearDown();
    }

    static QByteArray attesoStampa(const char *nome)
    {
        return leggi(QStringLiteral(DICOR_TEST_DATA_DIR "/stampa/") + QString::fromLatin1(nome));
    }
    // The wait of the main window, as the print reports it.
    AttesaStampa registraAttesa()
    {
        return [this](bool inCorso) { attese.append(inCorso); };
    }
    // The selection window in print mode, confirmed or cancelled as soon as
    // it shows.
    void selezione(int pulsante)
    {
        RegistraSelezione();
        QTimer::singleShot(0, [pulsante] {
            auto *w = qobject_cast<frmSeleziona *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(w->IsStampa);
            w->cmdButton_ButtonClick(pulsante);
        });
    }

    QString fileStampa;
    QList<bool> attese;
};

} // namespace

TEST_F(Stampa, DichiarazioneApertaFileEsattoAlProgrammaConUnSoloArgomento)
{
    dichiarazioniAttese();
    comunicazioneAttesa();
    const struct {
        const char *codice;
        void (*comando)(const AttesaStampa &);
        const char *atteso;
    } casi[] = {
        // A "IVA16", the stored record B, the two D records, Z with both counts 0.
        {"ROSSI", &StampaDichiarazioneCorrente, "DICOR2016_dichiarazione.DAT"},
        // A "IVC10", record B of the open communication, Z with both counts 0.
        {"CAFFE", &StampaComunicazioneCorrente, "DICOR2016_comunicazione.DAT"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        QFile::remove(registro);
        attese.clear();
        ASSERT_TRUE(ApriDichiarazione(QString::fromLatin1(c.codice), true));
        fileEsistente(QStringLiteral("DICOR2016.DAT"), "stampa precedente");
        {
            fvtest::ScriptedInteraction domande;
            c.comando(registraAttesa());
        }
        EXPECT_EQ(leggi(fileStampa), attesoStampa(c.atteso));
        // The folders of the program and of the file hold blanks: one argument.
        EXPECT_EQ(argomentiRicevuti(), QStringList{"/PRINT:" + fileStampa});
        EXPECT_EQ(attese, (QList<bool>{true, false}));
    }
}

TEST_F(Stampa, SelezioneScriveIlFileEStampa)
{
    dichiarazioniAttese();
    comunicazioneAttesa();
    const struct {
        bool comunicazione;
        const char *atteso;
    } casi[] = {{false, "IVA16007.FV"}, {true, "IVC16003.FV"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.atteso);
        QFile::remove(registro);
        attese.clear();
        selezione(FVButton::OK);
        fvtest::ScriptedInteraction domande;
        StampaDichiarazioni(c.comunicazione, registraAttesa());
        // Every listed return, with the real counts in record Z.
        EXPECT_EQ(leggi(fileStampa), atteso(c.atteso));
        EXPECT_EQ(argomentiRicevuti(), QStringList{"/PRINT:" + fileStampa});
        EXPECT_EQ(attese, (QList<bool>{true, false}));
    }
}

TEST_F(Stampa, SelezioneAnnullataNonLasciaFileENonStampa)
{
    dichiarazioniAttese();
    // The file of an earlier print must not be printed again.
    fileEsistente(QStringLiteral("DICOR2016.DAT"), atteso("IVA16007.FV"));
    selezione(FVButton::Annulla);
    fvtest::ScriptedInteraction domande;
    StampaDichiarazioni(false, registraAttesa());
    EXPECT_TRUE(fileNellaCartella().isEmpty());
    EXPECT_TRUE(argomentiRicevuti().isEmpty());
    EXPECT_TRUE(attese.isEmpty());
}

TEST_F(Stampa, StampaPrecedenteNonEliminabileFermaLaStampa)
{
    dichiarazioniAttese();
    // A folder in the file's place cannot be removed as a file.
    ASSERT_TRUE(QDir().mkpath(fileStampa + "/dentro"));
    bool mostrata = false;
    serviziComandi().MostraSelezione = [&](bool, bool) { mostrata = true; };
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "di una stampa precedente non può essere eliminato.");
    StampaDichiarazioni(false);
    EXPECT_FALSE(mostrata);
    EXPECT_TRUE(argomentiRicevuti().isEmpty());
    EXPECT_EQ(domande.asked()[0].title, "Stampa modello IVA");
}

TEST_F(Stampa, DichiarazioneNonLeggibileFermaLaStampa)
{
    const struct {
        const char *caso;
        const char *istruzione;
        const char *messaggio; // none: nothing is printed, silently
    } casi[] = {
        {"senza riga nel catalogo", "DELETE FROM Catalogo WHERE Codice = 'ROSSI'", nullptr},
        {"catalogo illeggibile", "DROP TABLE Catalogo",
         "Impossibile leggere dall'archivio i dati della dichiarazione ROSSI"},
        {"frontespizio non archiviato", "UPDATE Catalogo SET RecordB = NULL WHERE Codice = 'ROSSI'",
         "Il frontespizio della dichiarazione ROSSI non è archiviato"},
        {"valori dei quadri illeggibili", "DROP TABLE \"Dichiarazione0ROSSI\"",
         "I dati della dichiarazione ROSSI - DITTA ROSSI"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        DatabaseRegistrato(ChiaveDbIva).Execute(QStringLiteral("DROP TABLE IF EXISTS Catalogo"));
        for (const char *t : {"Dichiarazione0ROSSI", "Dichiarazione0VERDI"})
            DatabaseRegistrato(ChiaveDbIva).Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(t));
        CreaTabellaDaModello(ChiaveDbIva, QStringLiteral("Catalogo"), dbOpenDynaset);
        dichiarazioniAttese();
        ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ROSSI"), true));
        DatabaseRegistrato(ChiaveDbIva).Execute(QString::fromLatin1(c.istruzione));
        attese.clear();
        fvtest::ScriptedInteraction domande;
        if (c.messaggio)
            domande.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
        StampaDichiarazioneCorrente(registraAttesa());
        if (c.messaggio) {
            EXPECT_TRUE(domande.messages().value(0).endsWith("La stampa non è stata eseguita."));
            EXPECT_EQ(domande.asked()[0].style, fv::vbCritical);
        }
        EXPECT_TRUE(fileNellaCartella().isEmpty());
        EXPECT_TRUE(argomentiRicevuti().isEmpty());
        // The main window comes back also after an early stop.
        EXPECT_EQ(attese, (QList<bool>{true, false}));
    }
}

// A return whose stored values fail the check in several boxes is not
// printed: the message names it once, with every finding below its name,
// so that it counts one return, and speaks of the print file.
TEST_F(Stampa, DichiarazioneConPiuDifettiContataUnaVolta)
{
    dichiarazione(QStringLiteral("ERRATA"), cfVerdi, recordB(cfVerdi, cfIntermediario),
                  fvtest::RigheArchiviate{{"B2", cfVerdi, 1},
                                          {"VE001001", "1000", 1},
                                          {"VE001002", "999", 1},
                                          {"VA001002", "-1", 1}});
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ERRATA"), true));
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, QStringLiteral("ERRATA - DITTA ERRATA (") + cfVerdi + ")");
    StampaDichiarazioneCorrente(registraAttesa());
    ASSERT_EQ(domande.asked().size(), 1);
    const fvtest::Asked &d = domande.asked()[0];
    ASSERT_EQ(d.elenco.size(), 1) << d.text.toStdString();
    EXPECT_TRUE(d.elenco[0].startsWith(QStringLiteral("ERRATA - DITTA ERRATA (") + cfVerdi + ")"));
    EXPECT_GE(d.elenco[0].count(QStringLiteral("\r\n")), 2) << d.elenco[0].toStdString();
    EXPECT_TRUE(d.text.contains(QStringLiteral(" nel file di stampa "))) << d.text.toStdString();
    EXPECT_EQ(d.domanda, QStringLiteral("La stampa non è stata eseguita."));
    EXPECT_EQ(d.title, TitoloStampa);
    EXPECT_TRUE(fileNellaCartella().isEmpty());
    EXPECT_TRUE(argomentiRicevuti().isEmpty());
}

// The findings that stop a print name what the user opens and confirms:
// the page as its menu names it, the module, the box with its label, then
// what was found; whether the content check found it, or the check of the
// records in record B or in a D record.
TEST_F(Stampa, IRilieviNominanoLaPaginaELaCasellaDaAprire)
{
    const ServiziEsterni prima = servizi();
    RegistraStampaPrincipale();
    dichiarazioniAttese();
    const struct {
        const char *caso;
        QString recordB;
        fvtest::RigheArchiviate righe;
        const char *inizio; // of the finding's line
        const char *trovato; // what follows the box
    } casi[] = {
        {"valore calcolato", recordB(cfVerdi, cfIntermediario),
         {{"B2", cfVerdi, 1}, {"VE001001", "1000", 1}, {"VE001002", "999", 1}},
         "   Quadro VE, modulo 1, casella VE001002 (VE1 Percentuale di compensazione 2% - Imposta): ",
         "999 invece di 20"},
        {"elemento del record B", recordB(cfVerdi, QStringLiteral("NTRMDR70C03L219X")), {{"B2", cfVerdi, 1}},
         "   Attestazioni, casella B89 (", ""},
        {"casella di un record D", recordB(cfVerdi, cfIntermediario),
         {{"B2", cfVerdi, 1}, {"VA001002", "2", 1}},
         "   Quadro VA, modulo 1, casella VA001002 (", ""},
    };
    int n = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString codice = QStringLiteral("ERR%1").arg(++n);
        dichiarazione(codice, cfVerdi, c.recordB, c.righe);
        ASSERT_TRUE(ApriDichiarazione(codice, true));
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, codice + QStringLiteral(" - DITTA ") + codice);
        StampaDichiarazioneCorrente(registraAttesa());
        ASSERT_EQ(domande.asked().size(), 1);
        const fvtest::Asked &d = domande.asked()[0];
        ASSERT_EQ(d.elenco.size(), 1) << d.text.toStdString();
        const QStringList righe = d.elenco[0].split(QStringLiteral("\r\n"));
        ASSERT_GE(righe.size(), 2);
        EXPECT_TRUE(righe[1].startsWith(QString::fromUtf8(c.inizio))) << righe[1].toStdString();
        EXPECT_TRUE(righe[1].contains(QStringLiteral("): ") + QString::fromUtf8(c.trovato))) << righe[1].toStdString();
        EXPECT_FALSE(d.elenco[0].contains(QStringLiteral("record "))) << d.elenco[0].toStdString();
        EXPECT_TRUE(argomentiRicevuti().isEmpty());
    }
    // So also in the print of the returns chosen from the list, which asks
    // whether to print the others without them (Yes).
    ChiudiDichiarazione(true);
    selezione(FVButton::OK);
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbYes, QStringLiteral("ERR2 - DITTA ERR2"));
    StampaDichiarazioni(false, registraAttesa());
    ASSERT_EQ(domande.asked().size(), 1);
    const fvtest::Asked &d = domande.asked()[0];
    ASSERT_EQ(d.elenco.size(), 3) << d.elenco.join(u'\n').toStdString();
    const QString elenco = d.elenco.join(u'\n');
    for (const auto &c : casi)
        EXPECT_TRUE(elenco.contains(QStringLiteral("\r\n") + QString::fromUtf8(c.inizio))) << c.caso;
    EXPECT_FALSE(elenco.contains(QStringLiteral("record "))) << elenco.toStdString();
    // The others are printed.
    EXPECT_EQ(argomentiRicevuti(), QStringList{"/PRINT:" + fileStampa});
    servizi() = prima;
}

// The page and box of a code, as the menu and the page show them.
TEST(CasellaDaAprire, PaginaDelMenuECasellaConLaSuaEtichetta)
{
    const struct {
        const char *codice;
        bool comunicazione;
        const char *pagina; // none: no page shows it
        const char *casella;
        bool conModuli;
    } casi[] = {
        {"VE001002", false, "Quadro VE", "VE001002 (VE1 Percentuale di compensazione 2% - Imposta)", true},
        {"VH001001", false, "Quadro VH", "VH001001 (", false},
        {"B12", false, "Dati anagrafici", "B12 (", false},
        {"B2", false, "Informativa", "B2 (", false},
        {"B24", false, "Dati anagrafici", "B24m (", false},
        {"B89", false, "Attestazioni", "B89 (", false},
        {"B1", false, nullptr, nullptr, false},
        {"VZ001001", false, nullptr, nullptr, false},
        // The communication's boxes bear codes of the header fields too.
        {"B40", true, "Comunicazione annuale dati", "B40 (Codice fiscale dell'intermediario)", false},
        {"B2", true, "Comunicazione annuale dati", "B2 (Codice fiscale)", false},
        {"B40", false, "Attestazioni", "B40 (", false},
        {"B89", true, nullptr, nullptr, false},
        {"VE001002", true, nullptr, nullptr, false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.codice) + (c.comunicazione ? ", comunicazione" : ""));
        // A second look finds the same.
        for (int volta = 0; volta < 2; ++volta) {
            const std::optional<CasellaDiPagina> dove = CasellaDaAprire(QString::fromLatin1(c.codice), c.comunicazione);
            ASSERT_EQ(dove.has_value(), c.pagina != nullptr);
            if (!dove)
                continue;
            EXPECT_EQ(dove->pagina, QString::fromLatin1(c.pagina));
            EXPECT_TRUE(dove->casella.startsWith(QString::fromUtf8(c.casella))) << dove->casella.toStdString();
            EXPECT_EQ(dove->conModuli, c.conModuli);
        }
    }
}

TEST_F(Stampa, ErroreDelProgrammaSegnalato)
{
    dichiarazioniAttese();
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ROSSI"), true));
    programmaScritto(3);
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "è terminato con un errore (codice 3).");
    StampaDichiarazioneCorrente();
    EXPECT_EQ(domande.asked()[0].title, "Stampa modello IVA");
    EXPECT_EQ(argomentiRicevuti().size(), 1);
}

TEST_F(Stampa, EsitoDelProgrammaDettoUnaVolta)
{
    // The companion shows its own refusal (1) and failure (2) in its window:
    // the program adds no second message (an end the companion could not
    // tell itself is told, above).
    dichiarazioniAttese();
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ROSSI"), true));
    for (const int uscita : {0, 1, 2}) {
        SCOPED_TRACE(uscita);
        QFile::remove(registro);
        programmaScritto(uscita);
        fvtest::ScriptedInteraction domande;
        StampaDichiarazioneCorrente();
        EXPECT_TRUE(domande.asked().isEmpty());
        EXPECT_EQ(argomentiRicevuti().size(), 1);
    }
}

TEST_F(Stampa, EdizioneDelProgrammaDallaDataDelFile)
{
    const QDate giorno(2006, 5, 31);
    const struct {
        QDateTime data;
        bool valida;
    } casi[] = {
        {QDateTime(giorno, QTime(10, 0)), true},
        {QDateTime(giorno, QTime(0, 0, 1)), true},
        {QDateTime(giorno, QTime(0, 0)), false},
        {QDateTime(giorno.addDays(-1), QTime(23, 59)), false},
    };
    dichiarazioniAttese();
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("ROSSI"), true));
    for (const auto &c : casi) {
        SCOPED_TRACE(c.data.toString(Qt::ISODate).toStdString());
        QFile f(programma);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(c.data, QFileDevice::FileModificationTime));
        f.close();
        fvtest::ScriptedInteraction domande;
        if (!c.valida)
            domande.answer(fv::vbOK);
        EXPECT_EQ(VerificaProgrammaStampa(), c.valida);
        if (!c.valida) {
            EXPECT_EQ(domande.messages().value(0),
                      "Per poter stampare le dichiarazioni IVA occorre che sia installato il programma\r\n"
                      "Sendrix versione Giugno 2006 o successiva.\r\n\r\n"
                      "Prelevate l'installazione completa oppure l'aggiornamento del programma Sendrix dal sito "
                      "internet all'indirizzo "
                          + IndirizzoSitoWeb() + " !!!");
            EXPECT_EQ(domande.asked()[0].title, "Stampa modello IVA");
            EXPECT_EQ(domande.asked()[0].style, fv::vbCritical | fv::vbOKOnly);
            // No command prints with it.
            domande.answer(fv::vbOK);
            StampaDichiarazioneCorrente();
            EXPECT_TRUE(fileNellaCartella().isEmpty());
            EXPECT_TRUE(argomentiRicevuti().isEmpty());
        }
    }
}
