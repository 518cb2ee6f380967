// The support service's rules: protocol numbers, the request file, the names
// on the server, the transfer line, the history, the protocol states, the
// locked copy of the declaration database and the data files of an answer.
#include "AmbienteAssistenza.h"
#include "common/ScriptedInteraction.h"
#include "support/mdServizioAssistenza.h"
#include "classlib/cUnzip.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <random>
#include <unistd.h>
#include <zip.h>

using namespace dicor;
using assistenzatest::Ambiente;

namespace {

// Returns void because the ASSERT needs it: a failed open is recorded as a failure and ends this
// helper alone, while the calling test goes on. Existing content is replaced, since WriteOnly
// truncates.
void scriviFile(const QString &file, const QByteArray &dati)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(dati);
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// the same here. Comparing the result with a non-empty text therefore also proves that the file is
// still there.
QByteArray leggiFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The locale is handed over explicitly, so the expected texts do not depend on the machine's
// settings: kC writes 1,172 and 9.8, kIt writes 1.172 and 9,8.
const QLocale kC = QLocale::c();
const QLocale kIt(QLocale::Italian, QLocale::Italy);

// ---- Protocol numbers ------------------------------------------------------------

struct CasoProtocollo {
    const char *ora; // HH:mm:ss.zzz
    QLocale locale;
    const char *atteso;
};

// After the date comes the time since midnight in hundredths of a second. 10:00:00 is 36000
// seconds, hence 3600000; 00:20:34.560 is 1234.56 seconds, hence 123456. The last row of the day,
// 8639999, still has seven digits, and small values get no leading zeros: midnight is a plain 0.
TEST(Protocollo, DataESecondiPerCentoInSetteCifre)
{
    const CasoProtocollo casi[] = {
        {"10:00:00.000", kC, "20160315-3600000"},
        {"23:59:59.990", kC, "20160315-8639999"},
        {"02:46:40.000", kIt, "20160315-1000000"},
        // Before 02:46:40 a fraction may stay, with the locale's separator.
        {"00:00:12.345", kIt, "20160315-1234,5"},
        {"00:00:12.345", kC, "20160315-1234.5"},
        {"00:20:34.560", kIt, "20160315-123456"},
        {"00:00:00.000", kC, "20160315-0"},
    };
    for (const CasoProtocollo &c : casi) {
        // A text that does not fit the pattern would give an invalid time, so each row has to
        // carry its three millisecond digits.
        const QDateTime adesso(QDate(2016, 3, 15), QTime::fromString(QString::fromLatin1(c.ora), "HH:mm:ss.zzz"));
        EXPECT_EQ(NuovoProtocollo(adesso, c.locale), QString::fromLatin1(c.atteso)) << c.ora;
    }
}

// The test suffix is added once: a number that already ends in PROVA comes back unchanged. The
// temporary and the final name on the server carry the same protocol and differ in the leading
// underscore and the extension.
TEST(Protocollo, ProvaUnaVoltaSolaENomiSulServer)
{
    EXPECT_EQ(ProtocolloInvio("20160315-1", true), "20160315-1PROVA");
    EXPECT_EQ(ProtocolloInvio("20160315-1PROVA", true), "20160315-1PROVA");
    EXPECT_EQ(ProtocolloInvio("20160315-1", false), "20160315-1");
    EXPECT_EQ(NomeTemporaneoRemoto("20160315-1234,5"), "_Dicor2016-20160315-1234,5.TMP");
    EXPECT_EQ(NomePacchettoRemoto("20160315-1234,5"), "Dicor2016-20160315-1234,5.FVB");
}

// Upper and lower case count the same, and the ALTRO row shows that the result comes back in
// capitals. The program's prefix is taken out even behind underscores, which stay in front, and
// FVB is the extension removed: TMP stays.
TEST(Protocollo, DalNomeDelPacchetto)
{
    const std::pair<const char *, const char *> casi[] = {
        {"Dicor2016-20160315-3600000.FVB", "20160315-3600000"},
        {"dicor2016-20160315-3600000.fvb", "20160315-3600000"},
        {"Dicor2016-20160315-3600000PROVA.FVB", "20160315-3600000PROVA"},
        // What was read is renamed and matches no protocol any more.
        {"__Dicor2016-20160315-3600000.FVB", "__20160315-3600000"},
        {"_Dicor2016-20160315-3600000.TMP", "_20160315-3600000.TMP"},
        {"Altro2016-20160315-3600000.FVB", "ALTRO2016-20160315-3600000"},
    };
    for (const auto &[nome, protocollo] : casi)
        EXPECT_EQ(ProtocolloDaNomeFile(QString::fromLatin1(nome)), QString::fromLatin1(protocollo)) << nome;

    // The comma has to be accepted, because a protocol made under the Italian locale can contain
    // one, as in 1234,5. Refused are a slash or backslash, the parent folder, a space and the
    // empty name.
    for (const char *buono : {"Dicor2016-20160315-1234,5.FVB", "__Dicor2016-1.FVB"})
        EXPECT_TRUE(NomeRemotoAccettabile(QString::fromLatin1(buono))) << buono;
    for (const char *cattivo : {"../Dicor2016-1.FVB", "sub/Dicor2016-1.FVB", "..", "a\\b", "con spazio.FVB", ""})
        EXPECT_FALSE(NomeRemotoAccettabile(QString::fromLatin1(cattivo))) << cattivo;
}

// ---- Request file -------------------------------------------------------------------

TEST(FileRichiesta, ByteInWindows1252SenzaFineRigaFinale)
{
    // The comparison is on bytes: in Windows-1252 è is the single byte E8 and € is 80, whereas
    // UTF-8 would need two and three. Line breaks inside the description pass through unchanged.
    EXPECT_EQ(TestoFileRichiesta(QStringLiteral("Errore è €"), QStringLiteral("riga 1\r\nriga 2"), false),
              QByteArray("OGGETTO:\r\nErrore \xE8 \x80\r\nDESCRIZIONE:\r\nriga 1\r\nriga 2"));
    // Test mode: the fixed text takes the place of the description.
    EXPECT_EQ(TestoFileRichiesta(QStringLiteral("Prova"), QStringLiteral("descrizione scritta"), true),
              QByteArray("OGGETTO:\r\nProva\r\nDESCRIZIONE:\r\nIl messaggio di test trasmissione \xE8 stato "
                         "ricevuto correttamente dal Servizio Assistenza!"));
}

// The first marker splits the text, so a second one inside the answer stays as ordinary text. In
// the row without a marker the 16th character, at index 15, is F; a text of five characters gives
// an empty description, not an error.
TEST(FileRichiesta, DescrizioneDellaRisposta)
{
    const std::pair<const char *, const char *> casi[] = {
        {"OGGETTO:\r\nX\r\nDESCRIZIONE:\r\nRisposta\r\nsu due righe", "Risposta\r\nsu due righe"},
        {"OGGETTO:\r\n\r\nDESCRIZIONE:\r\nA\r\nDESCRIZIONE:\r\nB", "A\r\nDESCRIZIONE:\r\nB"},
        // Without the marker: from the 16th character on.
        {"0123456789ABCDEFGHIJ", "FGHIJ"},
        {"breve", ""},
    };
    for (const auto &[testo, atteso] : casi)
        EXPECT_EQ(DescrizioneRisposta(QString::fromLatin1(testo)), QString::fromLatin1(atteso)) << testo;
}

// The limit is 50 characters with the prefix included: "RE: " takes four, so 46 of the fifty y
// remain. A subject of exactly 50 passes whole.
TEST(FileRichiesta, OggettoTroppoLungoTagliato)
{
    // Starts as true so that the check below proves the function itself writes false when nothing
    // is cut.
    bool tagliato = true;
    EXPECT_EQ(OggettoPerArchivio(QString(50, u'x'), &tagliato), QString(50, u'x'));
    EXPECT_FALSE(tagliato);
    EXPECT_EQ(OggettoPerArchivio(QStringLiteral("RE: ") + QString(50, u'y'), &tagliato),
              QStringLiteral("RE: ") + QString(46, u'y'));
    EXPECT_TRUE(tagliato);
}

// ---- Transfer line ------------------------------------------------------------------

struct CasoRiga {
    // Byte counts take 64 bits. With the 100 MB row, 52428800 times 100 is 5,242,880,000, which a
    // 32-bit integer cannot hold while a percentage is worked out.
    qint64 trasferiti, base, massimo;
    double secondi;
    QLocale locale;
    const char *atteso;
};

TEST(RigaTrasferimento, PercentualeVelocitaRestoETempo)
{
    // The base of 2000 leaves no trace in the speed and rest of the send rows. In the reception
    // row the 100000 is added to the 50000: 150000 / 1024 / 2 is 73.2 Kb/Sec, and the 150000 bytes
    // left are 146 Kb. For the halves, 210000 bytes at 20000 a second take 10.5 seconds, shown as
    // 10, and 230000 take 11.5, shown as 12. Whole minutes end in a space: 120 seconds is "2 min
    // ".
    const CasoRiga casi[] = {
        // A send of 1,024,000 bytes (Max + 5000) after 10 seconds.
        {512000, 2000, 1029000, 10, kC, "49% (50.0 Kb/Sec) 505 Kb, 10 sec"},
        {512000, 2000, 1029000, 10, kIt, "49% (50,0 Kb/Sec) 505 Kb, 10 sec"},
        // No time left within the first 5 seconds, nor once everything counted.
        {512000, 2000, 1029000, 5, kC, "49% (100.0 Kb/Sec) 505 Kb"},
        {1029000, 2000, 1029000, 10, kC, "100% (100.5 Kb/Sec) 0 Kb"},
        {100000, 0, 690000, 10, kC, "14% (9.8 Kb/Sec) 576 Kb, 59 sec"},
        {100000, 0, 1300000, 10, kC, "7% (9.8 Kb/Sec) 1,172 Kb, 2 min "},
        {100000, 0, 1300000, 10, kIt, "7% (9,8 Kb/Sec) 1.172 Kb, 2 min "},
        {100000, 0, 1400000, 10, kC, "7% (9.8 Kb/Sec) 1,270 Kb, 2 min 10 sec"},
        // Halves go to the even second.
        {200000, 0, 410000, 10, kC, "48% (19.5 Kb/Sec) 205 Kb, 10 sec"},
        {200000, 0, 430000, 10, kC, "46% (19.5 Kb/Sec) 225 Kb, 12 sec"},
        // A reception: the base (packages fetched before) counts.
        {50000, 100000, 300000, 2, kC, "50% (73.2 Kb/Sec) 146 Kb"},
        // 100 MB rise like a small transfer; the speed has no grouping.
        {52428800, 0, 104857600, 1, kC, "50% (51200.0 Kb/Sec) 51,200 Kb"},
        // No time measured yet: no speed.
        {1000, 0, 10000, 0, kC, "10% (-- Kb/Sec) 9 Kb"},
    };
    for (const CasoRiga &c : casi)
        EXPECT_EQ(RigaTrasferimento(c.trasferiti, c.base, c.massimo, c.secondi, c.locale), QString::fromLatin1(c.atteso))
            << c.atteso;
}

// The count changes the noun, the adjective and also the pronoun in the second line, riceverlo or
// riceverli.
TEST(RigaTrasferimento, DomandaPerUnoOPiuMessaggi)
{
    EXPECT_EQ(DomandaNuoviMessaggi(1),
              "1 nuovo messaggio dal Servizio Assistenza.\r\nSi desidera riceverlo adesso?");
    EXPECT_EQ(DomandaNuoviMessaggi(3),
              "3 nuovi messaggi dal Servizio Assistenza.\r\nSi desidera riceverli adesso?");
}

// ---- History grouping -------------------------------------------------------------

RigaSupporto R(const char *protocollo, const char *tipo, const char *stato, const char *oggetto)
{
    // Sets the four fields the grouping test needs; the others keep their defaults.
    RigaSupporto r;
    r.protocollo = QString::fromLatin1(protocollo);
    r.tipo = QString::fromLatin1(tipo);
    r.stato = QString::fromLatin1(stato);
    r.oggetto = QString::fromLatin1(oggetto);
    return r;
}

// Groups follow the order in which each protocol first appears, so the order of the rows read is
// kept. P2 shows Stampa and not the later RE: Stampa. State A makes a group open, C closed.
TEST(Cronologia, UnGruppoPerProtocolloConLOggettoDellaPrimaRiga)
{
    const std::vector<RigaSupporto> righe = {
        R("P2", "I", "A", "Stampa"), R("P2", "R", "A", ""), R("P2", "I", "A", "RE: Stampa"),
        R("P1", "I", "C", "Telematico"), R("P1", "R", "C", ""),
        R("P3", "I", "A", "Solo"),
    };
    const auto gruppi = RaggruppaCronologia(righe);
    ASSERT_EQ(gruppi.size(), 3u);
    EXPECT_EQ(gruppi[0].protocollo, "P2");
    EXPECT_EQ(gruppi[0].oggetto, "Stampa");
    EXPECT_TRUE(gruppi[0].aperto);
    EXPECT_EQ(gruppi[0].righe.size(), 3u);
    EXPECT_EQ(gruppi[1].oggetto, "Telematico");
    EXPECT_FALSE(gruppi[1].aperto);
    EXPECT_EQ(gruppi[1].righe.size(), 2u);
    EXPECT_EQ(gruppi[2].righe.size(), 1u);
    EXPECT_TRUE(RaggruppaCronologia({}).empty());
}

// ---- The archive ------------------------------------------------------------------

class Archivio : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the rows one test adds do not count
    // in the next. Members are destroyed in reverse order, utente first.
    Ambiente a;
    fvtest::ScriptedInteraction utente;
};

// Registering a request adds its row and carries its state and date over to the earlier rows of
// the protocol: P1 goes from C back to A in rows 0, 1 and 3. Row 2 has the same number under
// another program, so the update must match on both.
TEST_F(Archivio, StatoDelProtocolloSoloSulleRigheDelProgramma)
{
    a.Riga("Dicor2016", "P1", "I", "C", "2016-03-01 10:00:00", "Oggetto");
    a.Riga("Dicor2016", "P1", "R", "C", "2016-03-02 11:00:00");
    // Another program of the maker, same number.
    a.Riga("Unico2016", "P1", "I", "C", "2016-03-05 09:00:00", "Altro");

    RigaSupporto risposta;
    risposta.utente = QStringLiteral("Luigi");
    risposta.dataOra = QDateTime(QDate(2016, 3, 3), QTime(8, 30));
    risposta.protocollo = QStringLiteral("P1");
    risposta.oggetto = QStringLiteral("RE: Oggetto");
    risposta.descrizione = QStringLiteral("Ancora");
    risposta.tipo = QStringLiteral("I");
    risposta.stato = QStringLiteral("A");
    RegistraRichiesta(risposta);

    const auto righe = a.Righe();
    ASSERT_EQ(righe.size(), 4u);
    for (size_t i : {0u, 1u, 3u}) {
        EXPECT_EQ(righe[i].stato, "A") << i;
        EXPECT_EQ(righe[i].ultimo, "2016-03-03 08:30:00") << i;
    }
    EXPECT_EQ(righe[2].programma, "Unico2016");
    EXPECT_EQ(righe[2].stato, "C");
    EXPECT_EQ(righe[2].ultimo, "2016-03-05 09:00:00");
    // The connection must be closed again once the request is registered; one left open would
    // still be found under its key.
    EXPECT_FALSE(DatabaseAperto(ChiaveDbSupporto));
}

// The answer's state C and its date reach the request's row too, so both rows end alike. The
// second call with the same answer adds nothing: two rows, not three.
TEST_F(Archivio, UnaRispostaChiudeEDUnaSolaVolta)
{
    a.Riga("Dicor2016", "P1", "I", "A", "2016-03-01 10:00:00", "Oggetto");
    RigaSupporto r;
    r.dataOra = QDateTime(QDate(2016, 3, 4), QTime(12, 0));
    r.protocollo = QStringLiteral("P1");
    r.descrizione = QStringLiteral("Risolto");
    r.allegati = true;
    r.tipo = QStringLiteral("R");
    r.stato = QStringLiteral("C");
    RegistraRisposta(r);
    // A server that did not take the rename gives the same answer again.
    RegistraRisposta(r);
    const auto righe = a.Righe();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[1].tipo, "R");
    EXPECT_TRUE(righe[1].allegati);
    EXPECT_EQ(righe[1].utente, "");
    for (const auto &riga : righe) {
        EXPECT_EQ(riga.stato, "C");
        EXPECT_EQ(riga.ultimo, "2016-03-04 12:00:00");
    }
}

// The newest date comes first, so P2 precedes P1. The two P1 rows share one date and stay in the
// order they were entered, request before answer. P9 has the latest date of all but belongs to
// another program, so it is neither listed nor recognised as ours.
TEST_F(Archivio, CronologiaDelProgrammaInOrdine)
{
    a.Riga("Dicor2016", "P1", "I", "C", "2016-03-01 10:00:00", "Vecchia");
    a.Riga("Dicor2016", "P2", "I", "A", "2016-03-05 10:00:00", "Nuova");
    a.Riga("Unico2016", "P9", "I", "A", "2016-03-09 10:00:00", "Altrui");
    a.Riga("Dicor2016", "P1", "R", "C", "2016-03-01 10:00:00");
    const auto righe = LeggiCronologia();
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0].protocollo, "P2");
    EXPECT_EQ(righe[1].protocollo, "P1");
    EXPECT_EQ(righe[1].tipo, "I");
    EXPECT_EQ(righe[2].tipo, "R");
    EXPECT_EQ(righe[0].dataOra, QDateTime(QDate(2016, 3, 5), QTime(10, 0)));
    EXPECT_TRUE(ProtocolloNostro(QStringLiteral("P1")));
    EXPECT_FALSE(ProtocolloNostro(QStringLiteral("P9")));
}

// ---- The declaration database ------------------------------------------------------

// Another installation holding the database: a write lock or a read.
struct Altra {
    sqlite3 *db = nullptr;
    // In SQLite a plain BEGIN takes no lock yet; the SELECT makes the connection a reader, and the
    // open transaction keeps it one. BEGIN IMMEDIATE takes the write lock at once. The tests pass
    // one or the other as inizio.
    Altra(const QString &file, const char *inizio)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, inizio, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM Catalogo", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Ending the transaction gives the lock back. The tests put the object in a block of its own,
    // so the lock lasts exactly until the closing brace.
    ~Altra()
    {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// A reader does not stop the copy, a writer does, and a missing source has an outcome of its own.
// The second copy also shows that a file already standing at the target is no obstacle.
TEST_F(Archivio, CopiaSottoIlBloccoDiScrittura)
{
    const QString origine = a.dati + FileDatabaseDichiarazioni;
    const QString copia = a.casa.path() + QStringLiteral("copia.mdb");
    EXPECT_EQ(CopiaDatabaseBloccato(origine, copia, 200).esito, EsitoCopia::Copiato);
    EXPECT_EQ(assistenzatest::SegnoDatabase(copia), "ORIGINALE");
    {
        Altra lettore(origine, "BEGIN");
        EXPECT_EQ(CopiaDatabaseBloccato(origine, copia, 200).esito, EsitoCopia::Copiato);
    }
    {
        Altra scrittore(origine, "BEGIN IMMEDIATE");
        EXPECT_EQ(CopiaDatabaseBloccato(origine, copia, 200).esito, EsitoCopia::Bloccato);
    }
    EXPECT_EQ(CopiaDatabaseBloccato(a.dati + QStringLiteral("manca.mdb"), copia, 200).esito, EsitoCopia::Mancante);
}

// Names are matched without regard to case, and the file is written under the program's own
// spelling. Where the file system tells cases apart, a copy under the arriving name would leave
// the old database in use, hence the last check. A file not on the list is reported as refused,
// and errore stays empty.
TEST_F(Archivio, AllegatiSoloDallElencoConCopiaDiSicurezza)
{
    const QString risposta = a.casa.path() + QStringLiteral("risposta/");
    QDir().mkpath(risposta);
    assistenzatest::CreaDatabaseDichiarazioni(risposta + QStringLiteral("MODELLODICOR.MDB"), QStringLiteral("NUOVO"));
    QFile altro(risposta + QStringLiteral("Dicor2016.ini"));
    ASSERT_TRUE(altro.open(QIODevice::WriteOnly));
    altro.write("[x]\r\n");
    altro.close();

    const EsitoAllegati esito = ApplicaAllegati(risposta, a.dati, 200);
    EXPECT_TRUE(esito.errore.isEmpty()) << esito.errore.toStdString();
    EXPECT_EQ(esito.copiati, QStringList({"ModelloDicor.mdb"}));
    EXPECT_EQ(esito.rifiutati, QStringList({"Dicor2016.ini"}));
    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "NUOVO");
    ASSERT_FALSE(esito.copiaSicurezza.isEmpty());
    EXPECT_EQ(assistenzatest::SegnoDatabase(esito.copiaSicurezza), "ORIGINALE");
    EXPECT_FALSE(QFileInfo::exists(a.dati + QStringLiteral("Dicor2016.ini")));
    EXPECT_FALSE(QFileInfo::exists(a.dati + QStringLiteral("MODELLODICOR.MDB")));
}

// Two answers applied within one second, and names already taken by other
// files or links: every backup is a new file of its own, and nothing that
// stood there before is replaced or removed.
TEST_F(Archivio, OgniCopiaDiSicurezzaEUnFileNuovoENessunaVieneRimossa)
{
    const QString risposta = a.casa.path() + QStringLiteral("risposta/");
    QDir().mkpath(risposta);
    // The links made below point here: a backup written through one of them would change this
    // text, which is read again at the end.
    const QString fuori = a.casa.path() + QStringLiteral("fuori.txt");
    scriviFile(fuori, "FUORI");
    // The names of this second and the next ones are taken beforehand.
    const QDateTime adesso = QDateTime::currentDateTime();
    QStringList presi;
    // Four seconds are covered, so the first backup finds its names taken even if the clock moves
    // on while the answer's database is being made.
    for (int s = 0; s < 4; ++s) {
        const QString t = adesso.addSecs(s).toString(QStringLiteral("yyyyMMdd_HHmmss"));
        presi << a.dati + QStringLiteral("ModelloDicor_") + t + QStringLiteral(".bak");
        scriviFile(presi.last(), "PRESO");
        // With the plain name taken by a file and _2 by a link, the first free name is _3.
        ASSERT_EQ(::symlink(QFile::encodeName(fuori).constData(),
                            QFile::encodeName(a.dati + QStringLiteral("ModelloDicor_") + t + QStringLiteral("_2.bak"))
                                .constData()),
                  0);
    }

    QStringList copie;
    // The second round replaces the database the first one brought, so its backup must hold NUOVO.
    // If both rounds fall within one second, it has to go past the first backup's name as well.
    for (const char *segno : {"NUOVO", "NUOVISSIMO"}) {
        assistenzatest::CreaDatabaseDichiarazioni(risposta + QStringLiteral("ModelloDicor.mdb"), QString::fromLatin1(segno));
        const EsitoAllegati esito = ApplicaAllegati(risposta, a.dati, 200);
        ASSERT_TRUE(esito.errore.isEmpty()) << esito.errore.toStdString();
        EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), QString::fromLatin1(segno));
        copie << esito.copiaSicurezza;
    }
    ASSERT_EQ(copie.size(), 2);
    EXPECT_NE(copie[0], copie[1]);
    EXPECT_FALSE(presi.contains(copie[0]));
    EXPECT_FALSE(presi.contains(copie[1]));
    EXPECT_TRUE(copie[0].endsWith(QStringLiteral("_3.bak"))) << copie[0].toStdString();
    EXPECT_EQ(assistenzatest::SegnoDatabase(copie[0]), "ORIGINALE");
    EXPECT_EQ(assistenzatest::SegnoDatabase(copie[1]), "NUOVO");
    for (const QString &p : presi)
        EXPECT_EQ(leggiFile(p), QByteArray("PRESO")) << p.toStdString();
    EXPECT_EQ(leggiFile(fuori), QByteArray("FUORI"));
}

// The two obstacles are told apart: a file that is no database lands in rifiutati, while a busy
// database gives a text in errore. In both cases copiati stays empty and the old database stands.
TEST_F(Archivio, AllegatiRifiutatiOBloccatiNonToccanoIDati)
{
    const QString risposta = a.casa.path() + QStringLiteral("risposta/");
    QDir().mkpath(risposta);
    // Not a database of the program.
    QFile falso(risposta + QStringLiteral("ModelloDicor.mdb"));
    ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
    falso.write("non sono un database");
    falso.close();
    EsitoAllegati esito = ApplicaAllegati(risposta, a.dati, 200);
    EXPECT_EQ(esito.rifiutati, QStringList({"ModelloDicor.mdb"}));
    EXPECT_TRUE(esito.copiati.isEmpty());
    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "ORIGINALE");

    // A sound one, while another installation writes: nothing changes.
    assistenzatest::CreaDatabaseDichiarazioni(risposta + QStringLiteral("ModelloDicor.mdb"), QStringLiteral("NUOVO"));
    {
        Altra scrittore(a.dati + FileDatabaseDichiarazioni, "BEGIN IMMEDIATE");
        esito = ApplicaAllegati(risposta, a.dati, 200);
    }
    EXPECT_TRUE(esito.errore.contains(QStringLiteral("in uso"))) << esito.errore.toStdString();
    EXPECT_TRUE(esito.copiati.isEmpty());
    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "ORIGINALE");
}

// Answer packages altered at random, read as the reception reads them
// (within an answer's limits), then their text and data files: nothing
// fails badly, nothing lands outside the unpack folder, and the data folder
// holds the original database or the one the answer brought, whole.
TEST_F(Archivio, RisposteAlterateACasoNonDanneggianoIDati)
{
    // The unpack folder lies one level below lavoro, so an entry that climbed out with a parent
    // path would show up in the listing at the end.
    const QString lavoro = a.casa.path() + QStringLiteral("lavoro/");
    const QString spacchettate = lavoro + QStringLiteral("Dicor2016/");
    const QString pacchetto = lavoro + QStringLiteral("Dicor2016-1.FVB");
    QDir().mkpath(spacchettate);
    const QString nuovo = lavoro + QStringLiteral("nuovo.mdb");
    assistenzatest::CreaDatabaseDichiarazioni(nuovo, QStringLiteral("NUOVO"));
    {
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(pacchetto).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // libzip reads its sources when the archive is closed, so this buffer and nuovo.mdb must
        // last until zip_close. The length leaves out the terminating zero.
        static const char richiesta[] = "OGGETTO:\r\n\r\nDESCRIZIONE:\r\nCorretto.";
        zip_file_add(z, "RICHIESTA.TMP", zip_source_buffer(z, richiesta, sizeof richiesta - 1, 0), 0);
        zip_file_add(z, "ModelloDicor.mdb", zip_source_file(z, QFile::encodeName(nuovo).constData(), 0, -1), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    // Each round starts again from these intact bytes, so alterations do not pile up from one
    // round to the next.
    const QByteArray buono = leggiFile(pacchetto);
    // The fixed seed lets a failing round, named by its index in the messages, come back on the
    // next run.
    std::mt19937 caso(20160310);
    for (int i = 0; i < 1000; ++i) {
        QByteArray dati = buono;
        const int modifiche = 1 + static_cast<int>(caso() % 4);
        for (int m = 0; m < modifiche; ++m) {
            const int dove = static_cast<int>(caso() % static_cast<unsigned>(dati.size()));
            switch (caso() % 3) {
            case 0: dati[dove] = static_cast<char>(caso()); break;
            // At least one byte is kept: with an empty array the next alteration would take a
            // remainder by zero when choosing its position.
            case 1: dati.truncate(std::max(dove, 1)); break;
            default: dati.insert(dove, QByteArray(static_cast<int>(caso() % 32), static_cast<char>(caso()))); break;
            }
        }
        scriviFile(pacchetto, dati);
        // Emptied each round, or files left by an earlier answer would pass for this one's.
        QDir(spacchettate).removeRecursively();
        QDir().mkpath(spacchettate);
        cUnzip unzip;
        // The limits go in before anything is read, since an altered header may announce any size
        // or number of entries.
        unzip.setMaxTotalSize(MassimoEspansioneRisposta);
        unzip.setMaxEntryCount(MassimoVociRisposta);
        unzip.setZipFile(pacchetto);
        bool letto = unzip.Directory() == 0;
        if (letto) {
            unzip.setUnzipFolder(spacchettate);
            // An FvError counts as a package that cannot be read, and the round is skipped; an
            // exception of another type would fail the test.
            try {
                letto = unzip.Unzip();
            } catch (const fv::FvError &) {
                letto = false;
            }
        }
        if (!letto)
            continue;
        const QByteArray testo = leggiFile(spacchettate + QStringLiteral("RICHIESTA.TMP"));
        // Windows-1252 decodes one byte to one character, so the description cannot be longer than
        // the bytes read. If the alteration lost the entry, both sizes are 0.
        EXPECT_LE(DescrizioneRisposta(fv::cp1252::decode(testo)).size(), testo.size()) << i;
        // Taken away first, so that ApplicaAllegati is left with the data files.
        QFile::remove(spacchettate + QStringLiteral("RICHIESTA.TMP"));
        const EsitoAllegati esito = ApplicaAllegati(spacchettate, a.dati, 200);
        const QString segno = assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni);
        // The data folder is not reset between rounds: once an answer has been applied, later
        // rounds start from NUOVO. That is why either mark is accepted here, and NUOVO alone when
        // this round copied something.
        EXPECT_TRUE(segno == u"ORIGINALE" || segno == u"NUOVO") << i << ": " << segno.toStdString();
        if (!esito.copiati.isEmpty())
            EXPECT_EQ(segno, u"NUOVO") << i;
    }
    // Nothing was written anywhere but the unpack folder and the data folder.
    EXPECT_EQ(QDir(lavoro).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Dicor2016"), QStringLiteral("Dicor2016-1.FVB"), QStringLiteral("nuovo.mdb")}));
    for (const QString &f : QDir(a.dati).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(f == u"ModelloDicor.mdb" || (f.startsWith(u"ModelloDicor_") && f.endsWith(u".bak"))) << f.toStdString();
}

// Settings with one value left empty count as none at all. The base folder is given without a
// final slash, and CartellaRemota puts one in when it joins the parts.
TEST_F(Archivio, ImpostazioniMancantiONonComplete)
{
    EXPECT_FALSE(LeggiImpostazioniAssistenza().has_value());
    a.Configura(QStringLiteral("ftp.example.it:2121"), QStringLiteral("utente"), QString(), QStringLiteral("Base/"));
    EXPECT_FALSE(LeggiImpostazioniAssistenza().has_value());
    a.Configura(QStringLiteral("ftp.example.it:2121"), QStringLiteral("utente"), QStringLiteral("s3gr3t0"),
                QStringLiteral("Base"));
    const auto i = LeggiImpostazioniAssistenza();
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->server, "ftp.example.it:2121");
    EXPECT_EQ(i->password, "s3gr3t0");
    EXPECT_EQ(CartellaRemota(*i, QStringLiteral("INVIO")), "Base/ASSISTENZA/INVIO");
    // Stored scrambled, never in clear.
    EXPECT_NE(LeggiImpostazione(QStringLiteral("PasswordAssistenza")).toString(), "s3gr3t0");
}

} // namespace
