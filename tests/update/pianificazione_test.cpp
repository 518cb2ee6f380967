// The schedule of the automatic update check, the settings file UPDATE.INI
// and the three operations of the component.
#include "ConfigurazioneFixture.h"
#include "classlib/cInifile.h"
#include "classlib/cRegistry.h"
#include "update/ImpostazioniInstallazione.h"
#include <QFileInfo>

using namespace MainUpdate;

namespace {

// Builds a local date and time from numbers. The time defaults to midnight, and seconds cannot be
// given, so a case that needs them adds them with addSecs.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Needs no fixture, because VerificaDovuta takes frequency, last check, current time and beta flag
// as arguments and answers from them.
TEST(Pianificazione, TabellaDelleScadenze)
{
    // A check falls due at the last check plus the period, and the exact instant counts as due:
    // weekly from 1 March 10:00 is not due on 8 March at 9:59 but is at 10:00. A month ends on the
    // last day that exists, so 31 January 10:00 leads to 29 February 10:00 in 2016 and to 28
    // February in 2015. Manual is not due even after sixteen years, while beta is due at once,
    // even with the manual frequency and no time elapsed.
    const struct {
        const char *caso;
        int32_t frequenza;
        bool beta;
        QDateTime ultima;
        QDateTime adesso;
        bool dovuta;
    } casi[] = {
        {"settimanale, un minuto prima", FrequenzaSettimanale, false, at(2016, 3, 1, 10), at(2016, 3, 8, 9, 59), false},
        {"settimanale, all'ora esatta", FrequenzaSettimanale, false, at(2016, 3, 1, 10), at(2016, 3, 8, 10), true},
        {"mensile da fine gennaio, 28 febbraio", FrequenzaMensile, false, at(2016, 1, 31, 10), at(2016, 2, 28, 23, 59), false},
        {"mensile da fine gennaio, 29 febbraio prima", FrequenzaMensile, false, at(2016, 1, 31, 10), at(2016, 2, 29, 9, 59), false},
        {"mensile da fine gennaio, 29 febbraio", FrequenzaMensile, false, at(2016, 1, 31, 10), at(2016, 2, 29, 10), true},
        {"mensile da fine gennaio 2015", FrequenzaMensile, false, at(2015, 1, 31), at(2015, 2, 28), true},
        {"mensile a meta' mese", FrequenzaMensile, false, at(2016, 4, 15, 8), at(2016, 5, 15, 7, 59), false},
        {"giornaliera, prima", FrequenzaGiornaliera, false, at(2016, 3, 1, 10), at(2016, 3, 2, 9, 59), false},
        {"giornaliera, dopo", FrequenzaGiornaliera, false, at(2016, 3, 1, 10), at(2016, 3, 5, 0), true},
        {"manuale, anni dopo", FrequenzaManuale, false, at(2000, 1, 1), at(2016, 3, 1), false},
        {"beta, manuale", FrequenzaManuale, true, at(2016, 3, 1, 10), at(2016, 3, 1, 10), true},
        {"beta, appena verificato", FrequenzaSettimanale, true, at(2016, 3, 1, 10), at(2016, 3, 1, 10, 1), true},
    };
    // The case label is streamed into the assertion, so that a failure names its row instead of
    // just this line.
    for (const auto &c : casi)
        EXPECT_EQ(VerificaDovuta(c.frequenza, c.ultima, c.adesso, c.beta), c.dovuta) << c.caso;
}

using ConfigurazioneAggiornamento = ConfigurazioneFixture;

// With no file there is no last check to count from. AutoUpdate then records the current time,
// opens no window and returns false, and the first real check comes one period later.
TEST_F(ConfigurazioneAggiornamento, PrimoAvvioSenzaFileRegistraSoloLUltimaVerifica)
{
    // The test moves adesso to move the component's clock. The value reappears in the file as the
    // time of the last check.
    adesso = at(2016, 3, 1, 10, 30);
    cFVUpdate agg;
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_EQ(finestre.avvisi + finestre.ricerche, 0);
    // The whole text is compared, which proves that the daily frequency and the confirmation
    // checked below are defaults held in memory and not written to the file.
    EXPECT_EQ(leggiIni(), QStringLiteral("[Configurazione]\r\nUltimaVerifica=01/03/2016 10:30:00\r\n"));
    EXPECT_EQ(statoAggiornamento().FrequenzaVerifica, FrequenzaGiornaliera);
    EXPECT_TRUE(statoAggiornamento().RichiediConferma);

    // The next day at the same time the check is due and the notice comes first.
    adesso = at(2016, 3, 2, 10, 29);
    // One minute short of a full day after 1 March 10:30, so the daily check must not start yet.
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_EQ(finestre.avvisi, 0);
    adesso = at(2016, 3, 2, 10, 30);
    // Makes the substitute search window report success, which AutoUpdate passes on as its own
    // result.
    finestre.esitoRicerca = true;
    EXPECT_TRUE(agg.AutoUpdate());
    EXPECT_EQ(finestre.avvisi, 1);
    EXPECT_EQ(finestre.ricerche, 1);
    EXPECT_TRUE(statoAggiornamento().AvvisaSeAggiornato);
}

// Shows that the values in the file replace the defaults: 2 is read as weekly, and a confirmation
// of 0 suppresses the notice that the first-run test expects.
TEST_F(ConfigurazioneAggiornamento, SettimanaleDalFile)
{
    // The string holds key lines alone. The section header [Configurazione] comes from scriviIni.
    scriviIni("FrequenzaVerifica=2\r\nUltimaVerifica=01/03/2016 10:00:00\r\nRichiediConferma=0\r\nServer=1\r\n");
    cFVUpdate agg;
    adesso = at(2016, 3, 8, 9, 59);
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_EQ(finestre.ricerche, 0);
    adesso = at(2016, 3, 8, 10, 0);
    EXPECT_FALSE(agg.AutoUpdate()); // due: the search ran and found nothing
    // Without the notice, because RichiediConferma is off.
    EXPECT_EQ(finestre.avvisi, 0);
    // The counter is still 1 in total, so the call at 9:59 added no search and the one at 10:00
    // added exactly one.
    EXPECT_EQ(finestre.ricerche, 1);
    EXPECT_EQ(statoAggiornamento().Server, 1);
    // A check that runs and finds nothing leaves the file as it was.
    EXPECT_TRUE(leggiIni().contains(QStringLiteral("UltimaVerifica=01/03/2016 10:00:00")));
}

TEST_F(ConfigurazioneAggiornamento, ManualeNonCercaMai)
{
    // 0 is the manual frequency. The date without a time is also valid and is read as midnight.
    scriviIni("FrequenzaVerifica=0\r\nUltimaVerifica=01/01/2000\r\n");
    adesso = at(2016, 3, 1);
    cFVUpdate agg;
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_EQ(finestre.avvisi + finestre.ricerche, 0);
}

// The beta flag overrides the manual frequency, so AutoUpdate searches at each call. It also
// appends Beta to the update name, and the point of the test is that repeated calls do not produce
// a name such as Dicor2016BetaBeta.
TEST_F(ConfigurazioneAggiornamento, BetaCercaSempreEAggiungeBetaUnaSolaVolta)
{
    scriviIni("FrequenzaVerifica=0\r\nUltimaVerifica=01/03/2016 10:00:00\r\nRichiediConferma=False\r\n");
    cFVUpdate agg;
    agg.setVersioneBeta(true);
    // Two calls in a row on the same object: the second finds a name that already ends in Beta and
    // must leave it alone.
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_EQ(finestre.ricerche, 2);
    EXPECT_EQ(statoAggiornamento().NomeAggiornamento, QStringLiteral("Dicor2016Beta"));
    // The program sets the name again at its next use.
    agg.setNomeAggiornamento(QStringLiteral("Dicor2016"));
    agg.AutoUpdate();
    EXPECT_EQ(statoAggiornamento().NomeAggiornamento, QStringLiteral("Dicor2016Beta"));
    // A build that is not a beta keeps the name as set.
    agg.setVersioneBeta(false);
    // The name still carries the suffix from the previous call, so it is set again before checking
    // that a call without the beta flag adds nothing.
    agg.setNomeAggiornamento(QStringLiteral("Dicor2016"));
    agg.AutoUpdate();
    EXPECT_EQ(statoAggiornamento().NomeAggiornamento, QStringLiteral("Dicor2016"));
}

TEST_F(ConfigurazioneAggiornamento, AvvisoRifiutatoNonCerca)
{
    // Vero, the Italian word, counts as true like 1 and True, so the notice is asked for.
    scriviIni("FrequenzaVerifica=1\r\nUltimaVerifica=01/03/2016 10:00:00\r\nRichiediConferma=Vero\r\n");
    adesso = at(2016, 3, 2, 10);
    // The notice is refused while the search is set to succeed. If AutoUpdate searched in spite of
    // the refusal it would return true, so the false below comes from the refusal.
    finestre.risposteAvviso = false;
    finestre.esitoRicerca = true;
    cFVUpdate agg;
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_EQ(finestre.avvisi, 1);
    EXPECT_EQ(finestre.ricerche, 0);
}

// Aggiorna is the request made by hand. It ignores both the manual frequency and the confirmation
// setting of the file, searches straight away and returns the outcome of the search.
TEST_F(ConfigurazioneAggiornamento, AggiornaCercaSubitoSenzaAvviso)
{
    scriviIni("FrequenzaVerifica=0\r\nUltimaVerifica=01/03/2016 10:00:00\r\nRichiediConferma=1\r\n");
    finestre.esitoRicerca = true;
    cFVUpdate agg;
    EXPECT_TRUE(agg.Aggiorna());
    EXPECT_EQ(finestre.avvisi, 0);
    EXPECT_EQ(finestre.ricerche, 1);
    // Aggiorna leaves this flag off, whereas AutoUpdate and Configura leave it on. The online
    // search reads it to decide whether to say that the installed version is current.
    EXPECT_FALSE(statoAggiornamento().AvvisaSeAggiornato);
}

class ConfiguraAggiornamento : public ConfigurazioneFixture {
protected:
    // Stores the base address for the browser download under the installation's registry key. Key,
    // value name and type are set first, because setValue receives nothing but the data.
    void indirizzoDownload(const QString &indirizzo)
    {
        cRegistry reg;
        reg.setClassKey(HKEY_LOCAL_MACHINE);
        reg.setSectionKey(impostazioniaggiornamento::chiave());
        reg.setValueKey(QStringLiteral("IndirizzoDownload"));
        reg.setValueType(REG_SZ);
        reg.setValue(indirizzo);
    }
};

// Configura acts on what the dialog returns. A download opens the browser and takes precedence
// over the internet search, and the result is true when a local package was extracted or the
// search succeeded.
TEST_F(ConfiguraAggiornamento, LeSceltePossibiliDelDialogo)
{
    indirizzoDownload(QStringLiteral("https://www.example.it/public/"));
    finestre.esitoRicerca = true;
    // As the labels show, the three flags of the outcome are, in order, internet, download and
    // local package. For {true, true, false} the browser opens and no search runs, so the result
    // is false. For {false, true, true} the browser opens too, but the extracted package makes the
    // result true.
    const struct {
        const char *caso;
        EsitoDialogoAggiornamento esito;
        bool risultato;
        int ricerche;
        bool browser;
    } casi[] = {
        {"chiuso senza conferme", {false, false, false}, false, 0, false},
        {"scarica e internet: solo il browser", {true, true, false}, false, 0, true},
        {"scarica con un pacchetto locale estratto", {false, true, true}, true, 0, true},
        {"internet: la ricerca senza avviso", {true, false, false}, true, 1, false},
        {"pacchetto locale", {false, false, true}, true, 0, false},
    };
    for (const auto &c : casi) {
        // The counters and the address list belong to the fixture and would add up over the rows,
        // so they are cleared before each one.
        finestre.ricerche = finestre.avvisi = 0;
        finestre.indirizzi.clear();
        finestre.esitoDialogo = c.esito;
        cFVUpdate agg;
        EXPECT_EQ(agg.Configura(), c.risultato) << c.caso;
        EXPECT_EQ(finestre.ricerche, c.ricerche) << c.caso;
        EXPECT_EQ(finestre.avvisi, 0) << c.caso;
        // The address opened is the registry value with the file name Dicor2016Update.exe appended
        // directly, so the stored value must end with its slash.
        EXPECT_EQ(finestre.indirizzi,
                  c.browser ? QStringList{QStringLiteral("https://www.example.it/public/Dicor2016Update.exe")}
                            : QStringList())
            << c.caso;
        EXPECT_TRUE(statoAggiornamento().AvvisaSeAggiornato);
    }
}

// The address comes from the registry and is handed to the browser, so an empty value, a local
// path and the file, javascript and ftp schemes must all be turned down. In the javascript entry
// the closing slashes would make the appended file name a script comment.
TEST_F(ConfiguraAggiornamento, SoloIndirizziWebVannoAlBrowser)
{
    finestre.esitoDialogo = {false, true, false};
    for (const char *indirizzo : {"", "file:///tmp/", "javascript:alert(1)//", "ftp://example.it/", "/usr/bin/"}) {
        indirizzoDownload(QLatin1String(indirizzo));
        cFVUpdate agg;
        EXPECT_FALSE(agg.Configura());
        // This is the check that tells: Configura also returns false when a download does open the
        // browser. The list needs no clearing, since no address may ever enter it.
        EXPECT_TRUE(finestre.indirizzi.isEmpty()) << indirizzo;
    }
}

// ---- UPDATE.INI --------------------------------------------------------------

TEST_F(ConfigurazioneAggiornamento, DateDelleVersioniPrecedenti)
{
    // Days from 30 December 1899, the zero day of OLE Automation dates, to 31 January 2016, which
    // is 42400. In the last row the text 42400.25 therefore means a quarter of that day, 06:00.
    const qint64 giorno = QDate(1899, 12, 30).daysTo(QDate(2016, 1, 31));
    // Day and month may lack the leading zero, the separators may be slashes, dashes or dots, and
    // seconds or the whole time may be missing. A missing part counts as zero.
    const struct {
        QString testo;
        QDateTime atteso;
    } casi[] = {
        {QStringLiteral("31/01/2016 10:05:07"), at(2016, 1, 31, 10, 5).addSecs(7)},
        {QStringLiteral("31/01/2016"), at(2016, 1, 31)},
        {QStringLiteral("31/1/2016 9.05.00"), at(2016, 1, 31, 9, 5)},
        {QStringLiteral("31-01-2016 10:05"), at(2016, 1, 31, 10, 5)},
        {QStringLiteral("31.01.2016 10.05.00"), at(2016, 1, 31, 10, 5)},
        {QStringLiteral("2016-01-31T10:05:00"), at(2016, 1, 31, 10, 5)},
        {QString::number(giorno) + QStringLiteral(".25"), at(2016, 1, 31, 6)},
    };
    for (const auto &c : casi) {
        scriviIni("UltimaVerifica=" + c.testo.toLatin1() + "\r\n");
        LeggiConfigurazione();
        EXPECT_EQ(statoAggiornamento().UltimaVerifica, c.atteso) << c.testo.toStdString();
    }
}

// A date that cannot be read is replaced by the current time, as on a first run. Otherwise the
// check could stay due for ever or never fall due.
TEST_F(ConfigurazioneAggiornamento, UnaDataIllegibileValeComePrimoAvvio)
{
    // The bare 1 is refused although it could pass as a day number. The others fail as a word, a
    // day February lacks, an hour past 23 and an empty value.
    for (const char *testo : {"1", "ieri", "31/02/2016", "31/01/2016 25:00:00", ""}) {
        adesso = at(2016, 3, 1, 12);
        // Starting from a QByteArray makes each plus a concatenation. Two plain C strings could
        // not be added.
        scriviIni(QByteArray("UltimaVerifica=") + testo + "\r\n");
        LeggiConfigurazione();
        EXPECT_EQ(statoAggiornamento().UltimaVerifica, adesso) << testo;
        // LeggiConfigurazione itself writes the replacement back, without a call to
        // SalvaConfigurazione, so the next start finds a valid date.
        EXPECT_TRUE(leggiIni().contains(QStringLiteral("UltimaVerifica=01/03/2016 12:00:00"))) << testo;
    }
}

TEST_F(ConfigurazioneAggiornamento, ValoriLettiEValoriFuoriFormato)
{
    // Frequencies are read as numbers, with halves rounded to the even neighbour: 2.5 and 1.5 both
    // give 2, weekly. Text after the digits is ignored, text without digits gives 0, manual, and 7
    // is out of range and gives daily. The confirmation accepts Italian and English words and any
    // unknown word leaves it on. Server must fit 0 to 255, so 256, -1 and x give 0.
    const struct {
        const char *righe;
        int32_t frequenza;
        bool conferma;
        int server;
    } casi[] = {
        {"", FrequenzaGiornaliera, true, 0},
        {"FrequenzaVerifica=3\r\nRichiediConferma=0\r\nServer=1\r\n", FrequenzaMensile, false, 1},
        {"FrequenzaVerifica=2.5\r\nRichiediConferma=True\r\nServer=255\r\n", FrequenzaSettimanale, true, 255},
        {"FrequenzaVerifica=3 (mensile)\r\nRichiediConferma=Falso\r\nServer=256\r\n", FrequenzaMensile, false, 0},
        {"FrequenzaVerifica=abc\r\nRichiediConferma=-1\r\nServer=x\r\n", FrequenzaManuale, true, 0},
        {"FrequenzaVerifica=7\r\nRichiediConferma=forse\r\nServer=-1\r\n", FrequenzaGiornaliera, true, 0},
        {"FrequenzaVerifica= 1.5\r\nRichiediConferma=FALSE\r\nServer=0\r\n", FrequenzaSettimanale, false, 0},
    };
    for (const auto &c : casi) {
        // A valid date is put in front of the lines under test, so that the replacement of an
        // unreadable date plays no part here.
        scriviIni(QByteArray("UltimaVerifica=01/03/2016\r\n") + c.righe);
        LeggiConfigurazione();
        const StatoAggiornamento &s = statoAggiornamento();
        EXPECT_EQ(s.FrequenzaVerifica, c.frequenza) << c.righe;
        EXPECT_EQ(s.RichiediConferma, c.conferma) << c.righe;
        EXPECT_EQ(s.Server, c.server) << c.righe;
    }
}

TEST_F(ConfigurazioneAggiornamento, SalvaInUnaSolaFormaERilegge)
{
    // A reference to the shared state, so these assignments are what SalvaConfigurazione writes,
    // and after the reload the same name shows what was read.
    StatoAggiornamento &s = statoAggiornamento();
    s.FrequenzaVerifica = FrequenzaMensile;
    s.RichiediConferma = false;
    s.UltimaVerifica = at(2016, 2, 29); // midnight keeps its time
    s.Server = 1;
    SalvaConfigurazione();
    // Fixes the written form: the order of the keys, the frequency as a number, the confirmation
    // as 0 or 1 and the date always with its time.
    EXPECT_EQ(leggiIni(), QStringLiteral("[Configurazione]\r\nFrequenzaVerifica=3\r\nRichiediConferma=0\r\n"
                                         "UltimaVerifica=29/02/2016 00:00:00\r\nServer=1\r\n"));
    // Wipes the shared state so that the values checked below can come from nowhere but the file.
    // The wipe also clears the folder, which must be set again before reading or the file would
    // not be found.
    s = StatoAggiornamento();
    s.PathUpdate = cartella;
    LeggiConfigurazione();
    EXPECT_EQ(s.FrequenzaVerifica, FrequenzaMensile);
    EXPECT_FALSE(s.RichiediConferma);
    EXPECT_EQ(s.UltimaVerifica, at(2016, 2, 29));
    EXPECT_EQ(s.Server, 1);
}

// SalvaConfigurazione must change its own keys in place and not rewrite the file, because other
// settings share the same section.
TEST_F(ConfigurazioneAggiornamento, LeImpostazioniAltruiNelFileRestano)
{
    scriviIni("TipoAggiornamento=2\r\nPercorso=/media/cd/\r\nUltimaVerifica=01/03/2016\r\n");
    LeggiConfigurazione();
    SalvaConfigurazione();
    cInifile ini;
    ini.setPath(fileIni());
    ini.setSection(QStringLiteral("Configurazione"));
    ini.setKey(QStringLiteral("Percorso"));
    EXPECT_EQ(ini.Value(), QStringLiteral("/media/cd/"));
    // Path and section stay set on the object, so changing the key is enough for the second read.
    ini.setKey(QStringLiteral("TipoAggiornamento"));
    EXPECT_EQ(ini.Value(), QStringLiteral("2"));
}

TEST_F(ConfigurazioneAggiornamento, SenzaCartellaDegliAggiornamentiNessunFile)
{
    const QString corrente = QDir::currentPath();
    // With an empty folder the file name alone would be a path relative to the current directory.
    // Moving to the temporary home makes such a stray file land where the test looks for it.
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    statoAggiornamento().PathUpdate.clear();
    cFVUpdate agg;
    EXPECT_FALSE(agg.AutoUpdate());
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(corrente);
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("UPDATE.INI")));
    // Without a file the time of the check is still kept in memory.
    EXPECT_EQ(statoAggiornamento().UltimaVerifica, adesso);
}

TEST_F(ConfigurazioneAggiornamento, CartellaInesistenteNonFermaIlControllo)
{
    // The folder is named but not created, so UPDATE.INI can be neither read nor written.
    // AutoUpdate must then behave as on a first run and not fail.
    statoAggiornamento().PathUpdate = home.path() + QStringLiteral("manca/");
    cFVUpdate agg;
    EXPECT_FALSE(agg.AutoUpdate());
    EXPECT_EQ(statoAggiornamento().UltimaVerifica, adesso);
    EXPECT_EQ(finestre.avvisi + finestre.ricerche, 0);
}

} // namespace
