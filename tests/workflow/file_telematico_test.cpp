// The writer of the supply and print files over the declaration database:
// byte-exact files, the numbers stored in the catalogue, and every way in
// which a write stops without leaving a file or a number behind.
#include "ArchivioForniture.h"
#include "app/mdDatiDichiarazione.h"
#include "app/Progresso.h"
#include "app/ui/AvvioProgramma.h"
#include "common/FinestraElenco.h"
#include "common/MessaggiVeri.h"
#include "common/ScriptedInteraction.h"
#include "platform/Cp1252.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/StampaPrincipale.h"
#include "app/ServiziEsterni.h"
#include <QBuffer>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dicor;

namespace {

class FileTelematico : public fvtest::ArchivioForniture {
protected:
    RichiestaFile richiesta(const QStringList &codici, int numero, bool comunicazione = false,
                            QList<int> note = {})
    {
        RichiestaFile r;
        r.comunicazione = comunicazione;
        r.numeroFornitura = numero;
        r.fornitureNote = note;
        for (const QString &c : codici)
            r.voci.append(voce(c));
        return r;
    }
};

} // namespace

TEST_F(FileTelematico, FornituraDiDichiarazioniByteEsatta)
{
    dichiarazioniAttese();
    fvtest::ScriptedInteraction domande;
    int attese = 0;
    const EsitoFile esito = CreaFileTelematico(richiesta({"ROSSI", "VERDI"}, 7),
                                               [&](bool inCorso) { attese += inCorso ? 1 : 10; });
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_EQ(esito.percorso, cartellaFile + "IVA16007.FV");
    EXPECT_EQ(leggi(esito.percorso), atteso("IVA16007.FV"));
    EXPECT_EQ(esito.conteggio.recordB, 2);
    EXPECT_EQ(esito.conteggio.recordD, 3);
    EXPECT_EQ(fornitura("ROSSI"), "007");
    EXPECT_EQ(fornitura("VERDI"), "007");
    EXPECT_EQ(fornitura("ROSSI", true), "");
    EXPECT_EQ(attese, 11);
    EXPECT_TRUE(domande.asked().isEmpty());
    EXPECT_EQ(fileNellaCartella(), QStringList{"IVA16007.FV"});
}

// The system asks the program to end (a logout) while the supply is being
// written: the writer finishes the file, whole and the same as without the
// request, with the archive open, and only then does the program end as its
// main window's close box ends it.
TEST_F(FileTelematico, LaRichiestaDiTermineDuranteLaScritturaLaLasciaFinire)
{
    dichiarazioniAttese();
    FinestreQt qt;
    qt.MostraFinestraPrincipale();
    bool inScrittura = false;
    bool richiestaInScrittura = false;
    bool inScritturaAllaChiusura = true;
    fvtest::OsservaChiusura chiusura(qt.principale(), [&] { inScritturaAllaChiusura = inScrittura; });
    EsitoFile esito;
    QTimer::singleShot(0, [&] {
        inScrittura = true;
        // At the writer's first yield.
        QTimer::singleShot(0, [&] {
            richiestaInScrittura = inScrittura;
            qt.RichiediTermine();
        });
        esito = CreaFileTelematico(richiesta({"ROSSI", "VERDI"}, 7));
        inScrittura = false;
    });
    EXPECT_EQ(fvtest::CicloDelProgramma(), 0);
    EXPECT_TRUE(richiestaInScrittura);
    EXPECT_FALSE(inScritturaAllaChiusura);
    EXPECT_FALSE(qt.principale()->isVisible());
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_EQ(leggi(esito.percorso), atteso("IVA16007.FV"));
    EXPECT_EQ(fileNellaCartella(), QStringList{"IVA16007.FV"});
}

TEST_F(FileTelematico, FornituraDiComunicazioniByteEsatta)
{
    comunicazioneAttesa();
    // An open return is closed first.
    CodiceCorrente = QStringLiteral("ROSSI     ");
    AggiungiDato(collIVC, "B9", QStringLiteral("ALTRO NOME"));
    fvtest::ScriptedInteraction domande;
    const EsitoFile esito = CreaFileTelematico(richiesta({"CAFFE"}, 3, true));
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_EQ(esito.percorso, cartellaFile + "IVC16003.FV");
    EXPECT_EQ(leggi(esito.percorso), atteso("IVC16003.FV"));
    EXPECT_EQ(fornitura("CAFFE", true), "003");
    EXPECT_EQ(fornitura("CAFFE"), "");
    EXPECT_TRUE(CodiceDichiarazione().isEmpty());
    EXPECT_TRUE(collIVC.isEmpty());
}

TEST_F(FileTelematico, FileDiStampaSenzaDomandeNeCodici)
{
    dichiarazioniAttese();
    comunicazioneAttesa();
    fileEsistente("DICOR2016.DAT", "stampa precedente");

    fvtest::ScriptedInteraction domande;
    RichiestaFile r = richiesta({"ROSSI", "VERDI"}, 0);
    r.stampa = true;
    EsitoFile esito = CreaFileTelematico(r);
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_EQ(esito.percorso, cartellaFile + "DICOR2016.DAT");
    EXPECT_EQ(leggi(esito.percorso), atteso("IVA16007.FV"));
    EXPECT_EQ(fornitura("ROSSI"), "");

    // Communications: a return that has none is left out without a word.
    r = richiesta({"ROSSI", "CAFFE"}, 0, true);
    r.stampa = true;
    esito = CreaFileTelematico(r);
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_EQ(leggi(esito.percorso), atteso("IVC16003.FV"));
    EXPECT_EQ(fornitura("CAFFE", true), "");
    EXPECT_TRUE(domande.asked().isEmpty());
}

TEST_F(FileTelematico, UnaDichiarazioneCheNonSiPuoScrivereRestaFuoriELeAltreSiScrivono)
{
    // The middle return of three cannot be written; each case a different
    // reason. It is named with the reason, and the user chooses: no file and
    // no numbers, or the file of the other two.
    const struct {
        const char *caso;
        bool comunicazione;
        fvtest::RigheArchiviate righe;
        QString recordB;
        const char *motivo;
    } casi[] = {
        {"campo senza tipo", false, {{"VZ999999", "1", 1}}, recordB(cfVerdi, cfIntermediario), "VZ999999"},
        {"codice di campo troppo lungo", false, {{"VA0010041", "1", 1}}, recordB(cfVerdi, cfIntermediario),
         "VA0010041"},
        {"carattere non ammesso", false, {{"VA002001", QString::fromUtf8("ΑΒΓ"), 1}},
         recordB(cfVerdi, cfIntermediario), "caratteri"},
        {"record B con un carattere non ammesso", false, {}, recordB(cfVerdi, QString::fromUtf8("ΩMEGA")),
         "caratteri"},
        {"valore più lungo del suo elemento", true, {{"B12", "20155", 1}}, QString(), "B12"},
        {"campo di un elemento che non esiste", true, {{"B54", "1", 1}}, QString(), "B54"},
        // What the companion would refuse is left out before it is written.
        {"codice fiscale dell'intermediario errato", false, {}, recordB(cfVerdi, QStringLiteral("NTRMDR70C03L219K")),
         "elemento 89 (CodiceFiscaleIntermediario, colonne 1724-1739): \"NTRMDR70C03L219K\" non è un codice fiscale "
         "valido"},
        {"segno in una casella da barrare", false, {{"VA001002", "-1", 1}}, recordB(cfVerdi, cfIntermediario),
         "modulo 1, VA001002: \"-1\" una casella da barrare vale 1"},
        {"tabulazione in un testo", false, {{"VA002001", "DUE\tPAROLE", 1}}, recordB(cfVerdi, cfIntermediario),
         "il carattere di codice 9"},
        {"B35 negativo", true, {{"B2", cfVerdi, 1}, {"B35", "-500", 1}}, QString(), "B35"},
    };
    bool primo = true;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        if (!primo) {
            TearDown();
            QFile::remove(fileIva());
            SetUp();
        }
        primo = false;
        if (c.comunicazione) {
            comunicazioneAttesa();
            dichiarazione(QStringLiteral("ERRATA"), cfVerdi, c.recordB, std::nullopt, {}, c.righe, true);
            dichiarazione(QStringLiteral("VERDI"), cfVerdi, {}, std::nullopt, {}, fvtest::RigheArchiviate{{"B2", cfVerdi, 1}},
                          true);
        } else {
            dichiarazioniAttese();
            dichiarazione(QStringLiteral("ERRATA"), cfVerdi, c.recordB, c.righe);
        }
        const QStringList codici{c.comunicazione ? "CAFFE" : "ROSSI", "ERRATA", "VERDI"};
        for (const bool avanti : {false, true}) {
            SCOPED_TRACE(avanti ? "senza la dichiarazione" : "nessun file");
            fvtest::ScriptedInteraction domande;
            domande.answer(avanti ? fv::vbYes : fv::vbNo, QStringLiteral("ERRATA - DITTA ERRATA (") + cfVerdi + ")");
            const EsitoFile esito = CreaFileTelematico(richiesta(codici, 4, c.comunicazione));
            ASSERT_EQ(domande.asked().size(), 1);
            const QString testo = domande.asked()[0].text;
            EXPECT_TRUE(testo.contains(QString::fromUtf8(c.motivo))) << testo.toStdString();
            EXPECT_TRUE(testo.contains("Creare il file senza questa dichiarazione?")) << testo.toStdString();
            EXPECT_EQ(domande.asked()[0].title, TitoloFileTelematico);
            EXPECT_EQ(fornitura("ERRATA", c.comunicazione), "");
            if (!avanti) {
                EXPECT_EQ(esito.stato, EsitoFile::Rinunciato);
                EXPECT_TRUE(fileNellaCartella().isEmpty()) << fileNellaCartella().join(' ').toStdString();
                for (const QString &codice : codici)
                    EXPECT_EQ(fornitura(codice, c.comunicazione), "");
                continue;
            }
            ASSERT_EQ(esito.stato, EsitoFile::Scritto);
            EXPECT_EQ(esito.conteggio.recordB, 2);
            EXPECT_EQ(fornitura(codici[0], c.comunicazione), "004");
            EXPECT_EQ(fornitura("VERDI", c.comunicazione), "004");
            EXPECT_EQ(fileNellaCartella(), QStringList{c.comunicazione ? "IVC16004.FV" : "IVA16004.FV"});
            QFile::remove(esito.percorso);
        }
    }
}

namespace {

// The main window's service that finds the page of a box (or none), for one
// test.
class ConPagineDaAprire {
public:
    explicit ConPagineDaAprire(bool conServizio = true) : prima_(servizi())
    {
        servizi().CasellaDellaPagina = nullptr;
        if (conServizio)
            servizi().CasellaDellaPagina = &CasellaDaAprire;
    }
    ~ConPagineDaAprire() { servizi() = prima_; }

private:
    const ServiziEsterni prima_;
};

} // namespace

// A finding is worded from where the check found it: the page as the menu
// names it, the module on a page with modules, the box and its label; in the
// check's own words where no page shows the box or no page can be looked for.
TEST(RilievoDaAprire, PaginaModuloECasellaDalLuogoDelDifetto)
{
    const QString testo = QStringLiteral("record B, elemento 1 (TipoRecord, colonna 1): come lo dice il controllo");
    const struct {
        const char *caso;
        const char *casella;
        int modulo;
        bool comunicazione;
        const char *parole; // how the words begin; none: the check's text
    } casi[] = {
        {"elemento del frontespizio", "B15", 0, false, "Dati anagrafici, casella B15 (Partita IVA): "},
        {"elemento dietro due caselle", "B24", 0, false, "Dati anagrafici, casella B24m ("},
        {"casella di un quadro con moduli", "VB001001", 2, false, "Quadro VB, modulo 2, casella VB001001 ("},
        {"casella di un quadro senza moduli", "VC001001", 1, false, "Quadro VC, casella VC001001 ("},
        {"lista dei quadri con dati del modulo", "V1000001", 3, false,
         "Quadro VL, modulo 3, casella V1000001 (Quadri compilati): "},
        {"lista dei quadri nella comunicazione", "V1000001", 0, true, nullptr},
        {"elemento della comunicazione", "B40", 0, true,
         "Comunicazione annuale dati, casella B40 (Codice fiscale dell'intermediario): "},
        {"lo stesso elemento nella dichiarazione", "B40", 0, false, "Attestazioni, casella B40 ("},
        {"elemento che la comunicazione non ha", "B89", 0, true, nullptr},
        {"elemento che nessun quadro mostra", "B1", 0, false, nullptr},
        {"difetto senza casella", "", 0, false, nullptr},
    };
    const QString rilievo = QStringLiteral("\"12345678901\" non è valido");
    for (const bool conServizio : {true, false}) {
        const ConPagineDaAprire pagine(conServizio);
        for (const auto &c : casi) {
            SCOPED_TRACE(std::string(c.caso) + (conServizio ? "" : ", senza il servizio"));
            const QString parole =
                RilievoDaAprire(QString::fromLatin1(c.casella), c.modulo, c.comunicazione, rilievo, testo);
            if (!c.parole || !conServizio) {
                EXPECT_EQ(parole, testo);
                continue;
            }
            EXPECT_TRUE(parole.startsWith(QString::fromUtf8(c.parole))) << parole.toStdString();
            EXPECT_TRUE(parole.endsWith(QStringLiteral("): ") + rilievo)) << parole.toStdString();
        }
    }
}

// A return left out of a supply is named by the page, the module and the box
// a user opens, not by records and columns; a communication by its own page.
TEST_F(FileTelematico, UnaDichiarazioneLasciataFuoriNominaPaginaModuloECasella)
{
    const ConPagineDaAprire pagine;
    dichiarazioniAttese();
    comunicazioneAttesa();
    // A VAT number that fails its check in record B, a fiscal code that
    // fails it in a box of module 2.
    QString b = recordB(cfVerdi, cfIntermediario, {}, 1900, 2);
    b.replace(197, 11, QStringLiteral("12345678901"));
    dichiarazione(QStringLiteral("ERRATA"), cfVerdi, b,
                  fvtest::RigheArchiviate{{"B2", cfVerdi, 1}, {"VB001001", "NTRMDR70C03L219K", 2}}, {},
                  fvtest::RigheArchiviate{{"B2", cfVerdi, 1}, {"B40", "NTRMDR70C03L219K", 1}}, true);
    // Rows of a module beyond the count of record B: the count is mended.
    dichiarazione(QStringLiteral("MODULI"), cfVerdi, recordB(cfVerdi, cfIntermediario, {}, 1900, 1),
                  fvtest::RigheArchiviate{{"B2", cfVerdi, 1},
                                          {"B29", "1", 1},
                                          {"V1000001", "VA", 1},
                                          {"VA004001", "UNO", 1},
                                          {"V1000001", "VA", 2},
                                          {"VA004001", "DUE", 2}});
    // The list of the pages with data names one without.
    dichiarazione(QStringLiteral("LISTA"), cfVerdi, recordB(cfVerdi, cfIntermediario, {}, 1900, 1),
                  fvtest::RigheArchiviate{
                      {"B2", cfVerdi, 1}, {"B29", "1", 1}, {"V1000001", "VAVE", 1}, {"VA004001", "UNO", 1}});
    const struct {
        const char *caso;
        bool comunicazione;
        QStringList codici;
        const char *fuori; // the return left out
        QStringList righe; // how the lines after the name begin
    } casi[] = {
        {"dichiarazione", false, {"ROSSI", "ERRATA"}, "ERRATA",
         {"   Dati anagrafici, casella B15 (Partita IVA): \"12345678901\" ",
          "   Quadro VB, modulo 2, casella VB001001 ("}},
        {"comunicazione", true, {"CAFFE", "ERRATA"}, "ERRATA",
         {"   Comunicazione annuale dati, casella B40 (Codice fiscale dell'intermediario): \"NTRMDR70C03L219K\" "}},
        {"modulo oltre il numero dei moduli", false, {"ROSSI", "MODULI"}, "MODULI",
         {"   Dati anagrafici, casella B29 (Numero moduli IVA): il modulo 2 supera il numero dei moduli della "
          "dichiarazione (1)"}},
        {"lista dei quadri con dati", false, {"ROSSI", "LISTA"}, "LISTA",
         {"   Quadro VL, modulo 1, casella V1000001 (Quadri compilati): \"VAVE\" dove il programma scrive i quadri con "
          "dati del modulo, \"VA\""}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        fvtest::ScriptedInteraction domande;
        const QString fuori = QString::fromLatin1(c.fuori);
        domande.answer(fv::vbNo, fuori + QStringLiteral(" - DITTA ") + fuori + QStringLiteral(" (") + cfVerdi + u')');
        const EsitoFile esito = CreaFileTelematico(richiesta(c.codici, 5, c.comunicazione));
        EXPECT_EQ(esito.stato, EsitoFile::Rinunciato);
        ASSERT_EQ(domande.asked().size(), 1);
        const fvtest::Asked &d = domande.asked()[0];
        ASSERT_EQ(d.elenco.size(), 1) << d.text.toStdString();
        const QStringList righe = d.elenco[0].split(QStringLiteral("\r\n"));
        ASSERT_EQ(righe.size(), c.righe.size() + 1) << d.elenco[0].toStdString();
        for (qsizetype i = 0; i < c.righe.size(); ++i)
            EXPECT_TRUE(righe[i + 1].startsWith(c.righe[i])) << righe[i + 1].toStdString();
        EXPECT_FALSE(d.elenco[0].contains(QStringLiteral("record "))) << d.elenco[0].toStdString();
        EXPECT_FALSE(d.elenco[0].contains(QStringLiteral("colonn"))) << d.elenco[0].toStdString();
    }
}

// The messages that name the returns left out speak of one return when
// they name one, and of the other return when one other is written.
TEST_F(FileTelematico, IMessaggiConcordanoColNumeroDelleDichiarazioni)
{
    dichiarazioniAttese();
    for (const char *codice : {"PERSA1", "PERSA2"})
        dichiarazione(QString::fromLatin1(codice), cfVerdi, recordB(cfVerdi, cfIntermediario), std::nullopt);
    for (const char *codice : {"ERRATA1", "ERRATA2"})
        dichiarazione(QString::fromLatin1(codice), cfVerdi, recordB(cfVerdi, cfIntermediario),
                      fvtest::RigheArchiviate{{"VA001002", "-1", 1}});
    const QString nonCreato = QStringLiteral("Il file telematico non è stato creato.\r\n");
    const QString illeggibile = QStringLiteral(" non possono essere letti e non verranno inseriti nel file telematico:");
    const QString incoerente = QStringLiteral(" alcuni valori calcolati non concordano con i dati da cui derivano, "
                                              "alcuni valori superano il loro limite o non possono essere scritti ");
    const struct {
        const char *caso;
        QStringList codici;
        bool stampa;
        QString testo;   // how the message opens
        QString domanda; // empty: a message without a question
    } casi[] = {
        {"una illeggibile, due altre", {"ROSSI", "PERSA1", "VERDI"}, false,
         QStringLiteral("I dati della seguente dichiarazione") + illeggibile,
         QStringLiteral("Creare ugualmente il file con le altre dichiarazioni?")},
        {"due illeggibili, un'altra", {"PERSA1", "ROSSI", "PERSA2"}, false,
         QStringLiteral("I dati delle seguenti dichiarazioni") + illeggibile,
         QStringLiteral("Creare ugualmente il file con l'altra dichiarazione?")},
        {"una sola, illeggibile", {"PERSA1"}, false,
         nonCreato + QStringLiteral("I dati della dichiarazione selezionata non possono essere letti:"), {}},
        {"due sole, illeggibili", {"PERSA1", "PERSA2"}, false,
         nonCreato + QStringLiteral("I dati delle dichiarazioni selezionate non possono essere letti:"), {}},
        {"una errata, due altre", {"ROSSI", "ERRATA1", "VERDI"}, false,
         QStringLiteral("Nella seguente dichiarazione") + incoerente + QStringLiteral("nel file telematico"),
         QStringLiteral("Creare il file senza questa dichiarazione? (No: il file non viene creato)")},
        {"due errate, un'altra", {"ERRATA1", "ROSSI", "ERRATA2"}, false,
         QStringLiteral("Nelle seguenti dichiarazioni") + incoerente + QStringLiteral("nel file telematico"),
         QStringLiteral("Creare il file senza queste dichiarazioni? (No: il file non viene creato)")},
        {"stampa, una errata, un'altra", {"ROSSI", "ERRATA1"}, true,
         QStringLiteral("Nella seguente dichiarazione") + incoerente + QStringLiteral("nel file di stampa"),
         QStringLiteral("Stampare l'altra dichiarazione senza questa? (No: non viene stampato nulla)")},
        {"stampa, due errate, due altre", {"ROSSI", "ERRATA1", "VERDI", "ERRATA2"}, true,
         QStringLiteral("Nelle seguenti dichiarazioni") + incoerente + QStringLiteral("nel file di stampa"),
         QStringLiteral("Stampare le altre dichiarazioni senza queste? (No: non viene stampato nulla)")},
        {"una sola, errata", {"ERRATA1"}, false,
         nonCreato + QStringLiteral("Nella seguente dichiarazione") + incoerente
             + QStringLiteral("nel file telematico"),
         {}},
    };
    int numero = 20;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        RichiestaFile r = richiesta(c.codici, ++numero);
        r.stampa = c.stampa;
        fvtest::ScriptedInteraction domande;
        domande.answer(c.domanda.isEmpty() ? fv::vbOK : fv::vbNo);
        CreaFileTelematico(r);
        ASSERT_EQ(domande.asked().size(), 1);
        const fvtest::Asked &d = domande.asked()[0];
        EXPECT_TRUE(d.text.startsWith(c.testo)) << d.text.toStdString();
        EXPECT_EQ(d.domanda, c.domanda);
        EXPECT_TRUE(fileNellaCartella().isEmpty()) << fileNellaCartella().join(' ').toStdString();
    }
}

TEST_F(FileTelematico, UnFileEsistenteSiSostituisceSoloDopoLaDomanda)
{
    dichiarazioniAttese();
    fileEsistente("IVA16007.FV", "fornitura precedente");

    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbNo, "IVA16007.FV esiste già.");
        EXPECT_EQ(CreaFileTelematico(richiesta({"ROSSI"}, 7)).stato, EsitoFile::Rinunciato);
        EXPECT_EQ(domande.asked()[0].style, fv::vbYesNo | fv::vbQuestion | fv::vbDefaultButton2);
    }
    EXPECT_EQ(leggi(cartellaFile + "IVA16007.FV"), "fornitura precedente");
    EXPECT_EQ(fornitura("ROSSI"), "");

    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbYes, "IVA16007.FV esiste già.");
    EXPECT_EQ(CreaFileTelematico(richiesta({"ROSSI", "VERDI"}, 7)).stato, EsitoFile::Scritto);
    EXPECT_EQ(leggi(cartellaFile + "IVA16007.FV"), atteso("IVA16007.FV"));
}

TEST_F(FileTelematico, UnaDichiarazioneIlleggibileVieneNominata)
{
    dichiarazioniAttese();
    // A catalogue row whose table is missing.
    dichiarazione(QStringLiteral("PERSA"), cfVerdi, recordB(cfVerdi, cfIntermediario), std::nullopt);
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbNo, "PERSA - DITTA PERSA");
        EXPECT_EQ(CreaFileTelematico(richiesta({"ROSSI", "PERSA", "VERDI"}, 5)).stato, EsitoFile::Rinunciato);
    }
    EXPECT_TRUE(fileNellaCartella().isEmpty());
    EXPECT_EQ(fornitura("ROSSI"), "");
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbYes, "Creare ugualmente il file con le altre dichiarazioni?");
        const EsitoFile esito = CreaFileTelematico(richiesta({"ROSSI", "PERSA", "VERDI"}, 5));
        EXPECT_EQ(esito.stato, EsitoFile::Scritto);
        EXPECT_EQ(esito.conteggio.escluse, QStringList{"PERSA - DITTA PERSA (" + cfVerdi + ")"});
    }
    EXPECT_EQ(leggi(cartellaFile + "IVA16005.FV"), atteso("IVA16007.FV"));
    EXPECT_EQ(fornitura("ROSSI"), "005");
    EXPECT_EQ(fornitura("PERSA"), "");

    // None readable: nothing to write.
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbOK, "non possono essere letti");
    EXPECT_EQ(CreaFileTelematico(richiesta({"PERSA"}, 6)).stato, EsitoFile::Errore);
    EXPECT_FALSE(QFile::exists(cartellaFile + "IVA16006.FV"));
}

TEST_F(FileTelematico, UnCodiceAssegnatoNelFrattempoNonSiRipete)
{
    dichiarazioniAttese();
    dichiarazione(QStringLiteral("BIANCHI"), cfVerdi, recordB(cfVerdi, cfIntermediario), fvtest::RigheArchiviate{},
                  QStringLiteral("007"));
    // The list showed 007 as the highest and proposed 008; meanwhile another
    // installation stored 008 and 009.
    dichiarazione(QStringLiteral("ALTRA1"), cfVerdi, recordB(cfVerdi, cfIntermediario),
                  fvtest::RigheArchiviate{{"VA001004", "1", 1}}, QStringLiteral("008"));
    dichiarazione(QStringLiteral("ALTRA2"), cfVerdi, recordB(cfVerdi, cfIntermediario),
                  fvtest::RigheArchiviate{{"VA001004", "2", 1}}, QStringLiteral("009"));
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, "Il codice fornitura 008 è stato assegnato nel frattempo");
        const EsitoFile esito = CreaFileTelematico(richiesta({"ROSSI", "VERDI"}, 8, false, {7}));
        EXPECT_EQ(esito.stato, EsitoFile::Occupato);
        EXPECT_EQ(esito.nuovoNumero, 10);
        EXPECT_TRUE(domande.asked()[0].text.contains("Il codice ora proposto è 010"));
    }
    EXPECT_TRUE(fileNellaCartella().isEmpty());
    EXPECT_EQ(fornitura("ROSSI"), "");
    EXPECT_EQ(fornitura("ALTRA1"), "008");

    // A number the list showed is one the user chose to use again.
    fvtest::ScriptedInteraction domande;
    EXPECT_EQ(CreaFileTelematico(richiesta({"ROSSI"}, 7, false, {7})).stato, EsitoFile::Scritto);
    EXPECT_EQ(fornitura("ROSSI"), "007");
    EXPECT_EQ(fornitura("BIANCHI"), "007");
}

// A number held by a return that the list of annual returns leaves out: the
// message names that return and what keeps it out, not another installation.
TEST_F(FileTelematico, UnCodiceDiUnaDichiarazioneFuoriElencoDiceCosaNonVa)
{
    dichiarazioniAttese();
    const struct {
        const char *codice;
        QString recordB;
        fvtest::RigheArchiviate righe;
        const char *motivo;
    } casi[] = {
        {"SENZAB", QStringLiteral("   "), {{"VA001004", "1", 1}}, "il suo frontespizio non è archiviato"},
        {"SOLOIVC", recordB(cfVerdi, cfIntermediario), {}, "non contiene la dichiarazione annuale"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        DatabaseRegistrato(ChiaveDbIva).Execute(QStringLiteral("DELETE FROM Catalogo WHERE Codice IN ('SENZAB', 'SOLOIVC')"));
        dichiarazione(QString::fromLatin1(c.codice), cfVerdi, c.recordB, c.righe, QStringLiteral("001"));
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, "Il codice fornitura 001 è registrato nell'archivio per la dichiarazione "
                                     + QString::fromLatin1(c.codice) + " - DITTA " + c.codice + " (" + cfVerdi
                                     + "), che non compare nell'elenco perché " + QString::fromUtf8(c.motivo));
        const EsitoFile esito = CreaFileTelematico(richiesta({"ROSSI", "VERDI"}, 1));
        EXPECT_EQ(esito.stato, EsitoFile::Occupato);
        EXPECT_EQ(esito.nuovoNumero, 2);
        ASSERT_EQ(domande.asked().size(), 1);
        EXPECT_FALSE(domande.asked()[0].text.contains("nel frattempo"));
        EXPECT_TRUE(domande.asked()[0].text.contains("Il codice ora proposto è 002"));
        EXPECT_TRUE(fileNellaCartella().isEmpty());
        EXPECT_EQ(fornitura("ROSSI"), "");
    }
}

TEST_F(FileTelematico, UnArchivioOccupatoDaUnAltraPostazioneNonLasciaNulla)
{
    dichiarazioniAttese();
    DatabaseRegistrato(ChiaveDbIva).ImpostaAttesaBlocco(100);
    // Another installation holds the write lock of the same file.
    sqlite3 *altra = nullptr;
    ASSERT_EQ(sqlite3_open(fileIva().toUtf8().constData(), &altra), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(altra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, "Il codice della fornitura non può essere registrato nell'archivio");
        EXPECT_EQ(CreaFileTelematico(richiesta({"ROSSI", "VERDI"}, 1)).stato, EsitoFile::Errore);
    }
    EXPECT_TRUE(fileNellaCartella().isEmpty());
    EXPECT_EQ(LivelloTransazione(), 0);

    sqlite3_exec(altra, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(altra);
    EXPECT_EQ(fornitura("ROSSI"), "");
    fvtest::ScriptedInteraction domande;
    EXPECT_EQ(CreaFileTelematico(richiesta({"ROSSI", "VERDI"}, 1)).stato, EsitoFile::Scritto);
    EXPECT_EQ(fornitura("ROSSI"), "001");
}

namespace {

// A progress display that keeps the bar's value.
class BarraProva : public VisualizzaProgresso {
public:
    BarraProva() { precedente_ = ImpostaVisualizzaProgresso(this); }
    ~BarraProva() override { ImpostaVisualizzaProgresso(precedente_); }
    void mostra(int, int, const QString &) override {}
    void imposta(int v) override { valore_ = v; }
    int valore() const override { return valore_; }
    void nascondi() override {}

private:
    VisualizzaProgresso *precedente_ = nullptr;
    int valore_ = 0;
};

} // namespace

// The rows of a return are read as they were stored and written in the
// records' order (by module, then by the code's bytes: a lower-case code
// after the upper-case ones, as the query of the page rows sorts them); the
// bytes are those of the rows read through that query and built as text.
// A return with a module that is no whole number is ordered by the engine.
// The bar advances by one per record B and per page row.
TEST_F(FileTelematico, RigheArchiviateInDisordineNelloStessoFile)
{
    const QString lungo = QString::fromUtf8("CAFFÈ E PASTICCERIA DEL CORSO DA 1 € AL PEZZO");
    // The rows as given: the order alone is tried.
    conCaselleRichieste = false;
    dichiarazione(QStringLiteral("ROSSI"), cfRossi, recordB(cfRossi, cfIntermediario, "XYZ"),
                  fvtest::RigheArchiviate{{"VE030002", "300", 2},
                                          {"B2", cfRossi, 1},
                                          {"VA004001", lungo, 1},
                                          {"va001004", "7", 1},
                                          {"VA002001", QString::fromUtf8("è"), 2},
                                          {"VA001004", "461000", 1},
                                          {"V1000001", "VAVEVX", 1},
                                          {"VA001004", "5", 0},
                                          {"XA001001", "fuori dai quadri", 1},
                                          {"VE030002", "1225", 1},
                                          {"VA001004", "9", 7},
                                          {"B29", "2", 1},
                                          // Every module with its list of the pages that hold data, as
                                          // every save stores it: the writer adds none.
                                          {"V1000001", "VA", 7},
                                          {"V1000001", "VAVE", 2},
                                          {"V1000001", "VA", 0}});
    dichiarazione(QStringLiteral("VERDI"), cfVerdi, recordB(cfVerdi, cfIntermediario, "XYZ"),
                  fvtest::RigheArchiviate{{"VE001001", "300", 2},
                                          {"VA002001", "DESCRIZIONE", 1},
                                          {"V1000001", "VA", 0},
                                          {"V1000001", "VE", 2},
                                          {"V1000001", "VA", 1}});
    Database &db = DatabaseRegistrato(ChiaveDbIva);
    db.Execute("INSERT INTO Dichiarazione0VERDI (NomeCampo, Valore, Modulo) VALUES ('VA001004', '3', NULL)");
    // Read as the records' order asks: the query sorts, the text builder lays out.
    const auto recordDAttesi = [&](const QString &codice, const QString &cf) {
        const auto righe = db.OpenRecordset("SELECT NomeCampo, Valore, Modulo FROM Dichiarazione0" + codice
                                                + " WHERE NomeCampo LIKE 'V%' ORDER BY Modulo, NomeCampo COLLATE BINARY",
                                            dbOpenSnapshot);
        const QString d = CreaRecordD(
            [&](RigaPagina &r) {
                if (righe->Eof())
                    return false;
                r = {righe->Campo(0).toString(), righe->Campo(1).toString(), righe->Campo(2).toInt()};
                righe->MoveNext();
                return true;
            },
            cf, false, PercorsoFileTracciati(NomeFileTipiD));
        return fv::cp1252::encode(d);
    };
    const QByteArray dRossi = recordDAttesi("ROSSI", cfRossi), dVerdi = recordDAttesi("VERDI", cfVerdi);
    const QByteArray atteso = fv::cp1252::encode(CreaRecordA("IVA16"))
        // Record B as stored, its module count too: none is made up from the
        // rows.
        + fv::cp1252::encode(recordB(cfRossi, cfIntermediario, {}, 1900)) + "A\r\n" + dRossi
        + fv::cp1252::encode(recordB(cfVerdi, cfIntermediario, {}, 1900)) + "A\r\n" + dVerdi
        + fv::cp1252::encode(CreaRecordZ(2, int32_t((dRossi.size() + dVerdi.size()) / LunghezzaRecord)));
    ASSERT_EQ(dRossi.size(), 4 * LunghezzaRecord); // modules 0, 1, 2, 7
    EXPECT_TRUE(dRossi.contains("va001004               7"));
    // The module that is no number comes first, as the engine sorts it.
    EXPECT_TRUE(dVerdi.startsWith("D" + cfVerdi.toLatin1() + "00000000" + QByteArray(64, ' ') + "VA001004"));

    BarraProva barra;
    QByteArray scritto;
    QBuffer buffer(&scritto);
    buffer.open(QIODevice::WriteOnly);
    // The order alone: rows of modules 0 and 7 are no content a check takes
    // (it leaves such a return out), so the check stays off here.
    const ConteggioRecord conteggio =
        ScriviRecordFile(buffer, {voce("ROSSI"), voce("VERDI")}, false, false, {}, false);
    EXPECT_EQ(scritto, atteso);
    EXPECT_EQ(conteggio.recordD, 7);
    EXPECT_EQ(barra.valore(), 1 + 12 + 1 + 6);
}

TEST(NomeFileTelematico, PerTipoENumero)
{
    EXPECT_EQ(NomeFileTelematico(false, false, 1), "IVA16001.FV");
    EXPECT_EQ(NomeFileTelematico(false, true, 42), "IVC16042.FV");
    EXPECT_EQ(NomeFileTelematico(true, true, 42), "DICOR2016.DAT");
}

// The selection list reads the catalogue without record B: what it needs of
// it (whether it holds anything, the intermediary) is the same as from the
// whole record, and the file written from such rows carries the stored
// record B all the same.
TEST_F(FileTelematico, CatalogoSenzaRecordBDiceQuantoIlRecordIntero)
{
    const struct {
        const char *codice;
        std::optional<QString> recordB; // nullopt: NULL in the catalogue
        bool presente;
        const char *intermediario;
    } casi[] = {
        {"PIENO", recordB(cfRossi, cfIntermediario), true, "NTRMDR70C03L219U"},
        {"SENZAINT", recordB(cfRossi, {}), true, ""},
        {"NULLO", std::nullopt, false, ""},
        {"VUOTO", QString(), false, ""},
        {"BIANCHI", QStringLiteral(" \t\r\n ").repeated(10), false, ""},
        {"CORTO", QStringLiteral("B") + cfRossi, true, ""},
        {"TAGLIATO", (QStringLiteral("B") + cfRossi).leftJustified(1723, u' ') + QStringLiteral("  NTRM"), true, "NTRM"},
    };
    Database &db = DatabaseRegistrato(ChiaveDbIva);
    for (const auto &c : casi) {
        dichiarazione(QString::fromLatin1(c.codice), cfRossi, c.recordB.value_or(QString()),
                      fvtest::RigheArchiviate{{"VA001004", "1", 1}});
        if (!c.recordB)
            db.Execute(QStringLiteral("UPDATE Catalogo SET RecordB = NULL WHERE Codice = ?"),
                       {QString::fromLatin1(c.codice)});
    }
    const auto intero = LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica, RecordBCatalogo::Intero);
    const auto sintesi = LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica, RecordBCatalogo::Sintesi);
    ASSERT_TRUE(intero && sintesi);
    ASSERT_EQ(intero->size(), std::size(casi));
    ASSERT_EQ(sintesi->size(), std::size(casi));
    for (qsizetype i = 0; i < sintesi->size(); ++i) {
        const VoceCatalogo &s = sintesi->at(i);
        const VoceCatalogo &t = intero->at(i);
        SCOPED_TRACE(s.codice.toStdString());
        ASSERT_EQ(s.codice, t.codice);
        EXPECT_TRUE(s.recordB.isEmpty());
        const auto caso = std::find_if(std::begin(casi), std::end(casi),
                                       [&](const auto &c) { return s.codice == QLatin1String(c.codice); });
        ASSERT_NE(caso, std::end(casi));
        EXPECT_EQ(s.haRecordB(), caso->presente);
        EXPECT_EQ(t.haRecordB(), caso->presente);
        EXPECT_EQ(s.intermediarioRecordB(), QLatin1String(caso->intermediario));
        EXPECT_EQ(t.intermediarioRecordB(), QLatin1String(caso->intermediario));
        EXPECT_EQ(HaDatiIntermediario(s, false), HaDatiIntermediario(t, false));
    }

    // The file from rows without record B equals the file from whole rows.
    const auto scrivi = [](const QList<VoceCatalogo> &voci) {
        QByteArray scritto;
        QBuffer buffer(&scritto);
        buffer.open(QIODevice::WriteOnly);
        ScriviRecordFile(buffer, voci, false);
        return scritto;
    };
    const QByteArray daIntere = scrivi(*intero);
    // The stored record B, with the module count of its rows where it had none.
    EXPECT_TRUE(daIntere.contains(fv::cp1252::encode(recordB(cfRossi, cfIntermediario, {}, 1900, 1).left(1897))));
    EXPECT_EQ(scrivi(*sintesi), daIntere);
}

// Two hundred returns left out of a supply or a print (a print passes over
// a return without a table in silence: it has nothing to print): one
// question lists them all, under the title and in the words of what the user asked for
// (a print speaks of printing), fits the screen with its buttons, and Enter
// writes the others.
TEST_F(FileTelematico, DuecentoDichiarazioniEscluseInUnaDomandaCheStaNelloSchermo)
{
    dichiarazioniAttese();
    struct Caso {
        const char *nome;
        const char *prefisso;
        bool leggibili; // the left-out returns can be read (they fail the check)
        bool stampa;
        const char *domanda;
    };
    const Caso casi[] = {
        {"illeggibili, fornitura", "P", false, false, "Creare ugualmente il file con le altre dichiarazioni?"},
        {"errate, fornitura", "E", true, false,
         "Creare il file senza queste dichiarazioni? (No: il file non viene creato)"},
        {"errate, stampa", "E", true, true,
         "Stampare le altre dichiarazioni senza queste? (No: non viene stampato nulla)"},
    };
    QStringList codici[2];
    for (int i = 1; i <= 200; ++i) {
        codici[0] << QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        dichiarazione(codici[0].last(), cfVerdi, recordB(cfVerdi, cfIntermediario), std::nullopt);
        codici[1] << QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        dichiarazione(codici[1].last(), cfVerdi, recordB(cfVerdi, cfIntermediario),
                      fvtest::RigheArchiviate{{"VA001002", "-1", 1}});
    }
    int numero = 10;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        RichiestaFile r = richiesta(QStringList{"ROSSI"} + codici[c.leggibili ? 1 : 0] + QStringList{"VERDI"}, 0);
        r.stampa = c.stampa;
        const QString titolo = c.stampa ? QStringLiteral("Stampa modello IVA") : TitoloFileTelematico;
        {
            fvtest::ScriptedInteraction domande;
            r.numeroFornitura = ++numero;
            domande.answer(fv::vbNo, c.prefisso + QStringLiteral("200 - DITTA"));
            EXPECT_EQ(CreaFileTelematico(r).stato, EsitoFile::Rinunciato);
            ASSERT_EQ(domande.asked().size(), 1);
            const fvtest::Asked &d = domande.asked()[0];
            EXPECT_EQ(d.title, titolo);
            EXPECT_EQ(d.elenco.size(), 200);
            EXPECT_EQ(d.domanda, QString::fromUtf8(c.domanda));
            EXPECT_EQ(d.style, fv::vbYesNo | fv::vbExclamation | fv::vbDefaultButton1);
            EXPECT_EQ(d.text.contains(QStringLiteral("file telematico")), !c.stampa) << d.text.left(300).toStdString();
            EXPECT_TRUE(fileNellaCartella().isEmpty()) << fileNellaCartella().join(' ').toStdString();
        }
        // On the screen: within it, its buttons on it; Enter writes the others.
        fv::QtInteraction qt;
        fv::Interaction *prima = fv::setInteraction(&qt);
        fvtest::FinestraVista vista;
        fvtest::EsaminaElenco(vista, Qt::Key_Return);
        r.numeroFornitura = ++numero;
        const EsitoFile esito = CreaFileTelematico(r);
        fv::setInteraction(prima);
        EXPECT_TRUE(vista.NelloSchermo()) << vista.geometria.y() << "+" << vista.geometria.height();
        EXPECT_TRUE(vista.pulsanti.contains(QStringLiteral("S\u00ec")));
        EXPECT_TRUE(vista.pulsanti.contains(QStringLiteral("No")));
        EXPECT_EQ(vista.titolo, titolo);
        EXPECT_TRUE(vista.conteggio.contains(QStringLiteral("di 200"))) << vista.conteggio.toStdString();
        ASSERT_EQ(esito.stato, EsitoFile::Scritto);
        EXPECT_EQ(esito.conteggio.recordB, 2);
        QFile::remove(esito.percorso);
    }
}
