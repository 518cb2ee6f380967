/*
 * Gives support requests their protocol numbers and names, builds their text and zip package,
 * keeps their history in the support archive, and copies a SQLite database out for a request or in
 * from an answer. The protocol ties these together: it appears in the remote file names, is read
 * back from an answer's name and groups the archive rows. Archive functions open the database
 * through ArchivioAperto, except AggiornaStatoProtocollo, which needs it open already. That
 * function gives the rows of a protocol one state and one last-message time, and the order of
 * LeggiCronologia and the grouping in RaggruppaCronologia rest on this. Database copies go through
 * the engine's backup calls, with results passed back as values instead of exceptions.
 */
#include "support/mdServizioAssistenza.h"

#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "classlib/ProgramSettings.h"
#include "classlib/RegistryStore.h"
#include "classlib/cZip.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Places.h"
#include "support/mStruttureMDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace dicor {

namespace {

const QString kTabella = QStringLiteral("ServizioAssistenza");
const QString kFormatoData = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The support archive open under ChiaveDbSupporto for one piece of work:
// opened when it was not, and closed again only then.
class ArchivioAperto {
public:
    ArchivioAperto()
    {
        // An archive that somebody else opened is used as it stands and left open at the end,
        // because aperto_ stays false.
        if (DatabaseAperto(ChiaveDbSupporto))
            return;
        if (!ApriDatabase(PercorsoSupporto, QStringLiteral("Supporto"), ChiaveDbSupporto))
            throw fv::FvError(ErrDbImpossibileAprire, QStringLiteral("ServizioAssistenza"),
                              QStringLiteral("L'archivio del Servizio Assistenza non può essere aperto. ") +
                                  UltimoErroreApriDatabase().descrizione);
        aperto_ = true;
    }
    ~ArchivioAperto()
    {
        // The key is looked up again because the archive may have been closed by other code during
        // the work.
        if (aperto_ && DatabaseAperto(ChiaveDbSupporto)) {
            // An exception leaving a destructor would end the program, so a failed close is
            // swallowed here.
            try {
                ChiudiDatabase(ChiaveDbSupporto);
            } catch (const fv::FvError &) {
            }
        }
    }
    Database &db() { return DatabaseRegistrato(ChiaveDbSupporto); }

private:
    bool aperto_ = false;
};

// A raw connection of the engine, closed on every path.
struct Connessione3 {
    // Owned by this object. Keep it a local variable: a copy of the struct would close the same
    // handle a second time.
    sqlite3 *db = nullptr;
    ~Connessione3()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    int apri(const QString &file, int flags, int attesaMs)
    {
        // The engine can hand back a handle even when opening fails. It is kept, so that errore()
        // can read the reason from it and the destructor can close it.
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
        // From here on a statement that meets a lock waits up to attesaMs before it reports busy.
        if (rc == SQLITE_OK)
            sqlite3_busy_timeout(db, attesaMs);
        return rc;
    }
    int esegui(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    QString errore() const { return db ? MotivoErroreMotore(db, sqlite3_extended_errcode(db)) : QString(); }
};

bool occupato(int rc)
{
    // Extended result codes keep the primary code in their low byte. For example 517 (busy, stale
    // snapshot) & 0xFF gives 5, which is SQLITE_BUSY.
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// Copies the whole database of `da` into `a` (schema "main"); the engine's
// result code.
int CopiaConBackup(sqlite3 *da, sqlite3 *a)
{
    // The destination comes first in this call, and a failure to start is stored in the
    // destination connection, so the code is read from `a`.
    sqlite3_backup *b = sqlite3_backup_init(a, "main", da, "main");
    if (!b)
        return sqlite3_errcode(a);
    // -1 asks for all the pages in one step, so a successful copy ends with SQLITE_DONE and not
    // with SQLITE_OK.
    const int passo = sqlite3_backup_step(b, -1);
    // Must run after a failed step too, since it releases the backup object. A step stopped by a
    // lock can still finish with SQLITE_OK, so the step's own code is returned in that case.
    const int fine = sqlite3_backup_finish(b);
    return passo == SQLITE_DONE ? fine : passo;
}

// Whether `file` is a sound database of the program: its mark, a quick
// check, and the catalogue table.
bool DatabaseDelProgramma(const QString &file)
{
    // The 16 bytes are the 15 characters of the text plus its closing zero. An empty file, which
    // the engine would accept as a blank database, fails this test, as does a shorter one.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3", 16))
        return false;
    f.close();
    try {
        auto db = Database::Apri(file, false, true);
        if (db->IdApplicazione() != IdApplicazioneProgramma)
            return false;
        // quick_check answers with the single word "ok" when it finds nothing wrong; otherwise it
        // returns descriptions of the damage.
        if (db->Valore(QStringLiteral("PRAGMA quick_check")).toString() != u"ok")
            return false;
        return db->EsisteTabella(QStringLiteral("Catalogo"));
    } catch (const fv::FvError &) {
        return false;
    }
}

} // namespace

// ---- Protocol numbers and names ---------------------------------------------

double SecondiDaMezzanotte(const QTime &ora)
{
    return ora.msecsSinceStartOfDay() / 1000.0;
}

QString NuovoProtocollo(const QDateTime &adesso, const QLocale &locale)
{
    // At 14:30:15.250 the seconds are 52215.25, so the number becomes 5221525, and on 5 March 2024
    // the protocol is "20240305-5221525". Just after midnight a fraction can remain: 1.234 seconds
    // give 123.4, written "123,4" in a locale with a decimal comma.
    const float centesimi = static_cast<float>(SecondiDaMezzanotte(adesso.time())) * 100.0f;
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Below 10^7 the seven significant digits never need an exponent.
    return adesso.date().toString(QStringLiteral("yyyyMMdd")) + u'-' + l.toString(double(centesimi), 'g', 7);
}

QString ProtocolloInvio(const QString &protocollo, bool prova)
{
    // The test for the mark makes a second call harmless: a protocol that already ends in "PROVA"
    // comes back unchanged.
    if (prova && !protocollo.contains(MarcaProva))
        return protocollo + MarcaProva;
    return protocollo;
}

QString NomePacchettoRemoto(const QString &protocollo)
{
    return CodiceProgrammaAssistenza + u'-' + protocollo + QStringLiteral(".FVB");
}

QString NomeTemporaneoRemoto(const QString &protocollo)
{
    // Both the leading underscore and the ending differ from NomePacchettoRemoto, so a
    // half-uploaded package does not bear the name of a finished one.
    return u'_' + CodiceProgrammaAssistenza + u'-' + protocollo + QStringLiteral(".TMP");
}

QString ProtocolloDaNomeFile(const QString &nome)
{
    // Upper-casing first lets the two removals match whatever the case of the name:
    // "Dicor2016-20240305-5221525.fvb" gives "20240305-5221525".
    QString p = nome.toUpper();
    p.remove(CodiceProgrammaAssistenza.toUpper() + u'-');
    p.remove(QStringLiteral(".FVB"));
    return p;
}

bool NomeRemotoAccettabile(const QString &nome)
{
    // Comma and dot are admitted because a protocol can hold the locale's decimal separator.
    // Slashes and backslashes are not in the set, so the name cannot lead into another folder.
    static const QRegularExpression ammesso(QStringLiteral("^[A-Za-z0-9_.,+-]{1,200}$"));
    return ammesso.match(nome).hasMatch() && nome != u"." && nome != u"..";
}

bool EProva(const QString &testo)
{
    return testo.toUpper().contains(MarcaProva);
}

// ---- Request file ---------------------------------------------------------------

QByteArray TestoFileRichiesta(const QString &oggetto, const QString &descrizione, bool prova)
{
    // In test mode the description passed in is ignored, while the subject is still written.
    const QString testo = QStringLiteral("OGGETTO:\r\n") + oggetto + QStringLiteral("\r\nDESCRIZIONE:\r\n") +
                          (prova ? TestoProvaTrasmissione : descrizione);
    return fv::cp1252::encode(testo);
}

QString DescrizioneRisposta(const QString &testo)
{
    // The marker is 14 characters long, CR LF plus the 12 of "DESCRIZIONE:", and its own line end
    // adds 2, hence the 16 skipped below. Text that ends earlier gives an empty description.
    const qsizetype dove = testo.indexOf(QStringLiteral("\r\nDESCRIZIONE:"));
    // Right after the marker and its line end; without it, from the 16th character.
    return testo.mid(dove < 0 ? 15 : dove + 16);
}

QString OggettoPerArchivio(const QString &oggetto, bool *tagliato)
{
    const int massimo = LunghezzaColonnaSupporto(QStringLiteral("Oggetto"));
    // A column length of zero or less means no known limit, and the subject is then kept whole.
    const bool lungo = massimo > 0 && oggetto.size() > massimo;
    if (tagliato)
        *tagliato = lungo;
    return lungo ? oggetto.left(massimo) : oggetto;
}

// ---- Transfer line -----------------------------------------------------------------

QString RigaTrasferimento(qint64 trasferiti, qint64 base, qint64 massimo, double trascorsi, const QLocale &locale)
{
    // With 512000 of 1024000 bytes sent in 10 seconds and base 2000, the line reads "50% (50.0
    // Kb/Sec) 500 Kb, 10 sec" in a locale with a decimal point. With another base, that value is
    // added to the transferred bytes first.
    const qint64 contati = base == 2000 ? trasferiti : trasferiti + base;
    // Integer division cuts the fraction, so 100% does not appear before the last byte is counted.
    // An unknown total shows 0%.
    const qint64 percentuale = massimo > 0 ? contati * 100 / massimo : 0;
    const float secondi = static_cast<float>(trascorsi);
    // "0.0": no grouping; "#,##0": grouped.
    QLocale senzaGruppi(locale), conGruppi(locale);
    senzaGruppi.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    conGruppi.setNumberOptions(locale.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    const QString velocita = secondi > 0 ? senzaGruppi.toString(double(contati) / secondi / 1024.0, 'f', 1)
                                         : QStringLiteral("--");
    const QString resto = conGruppi.toString(qRound64(double(massimo - contati) / 1024.0));
    QString riga = QString::number(percentuale) + QStringLiteral("% (") + velocita + QStringLiteral(" Kb/Sec) ") +
                   resto + QStringLiteral(" Kb");
    // The estimate assumes that the average speed so far holds: elapsed time scaled to the full
    // size, less the time already spent. A count of zero is kept out because it is the divisor.
    if (secondi > 5 && contati < massimo && contati > 0) {
        // Rounded to the nearest second, halves to even.
        const double stima = double(secondi) * double(massimo) / double(contati) - double(secondi);
        const qint64 mancano = static_cast<qint64>(std::nearbyint(stima));
        if (mancano > 0) {
            const qint64 minuti = mancano / 60, sec = mancano % 60;
            riga += QStringLiteral(", ");
            if (minuti > 0)
                riga += QString::number(minuti) + QStringLiteral(" min ");
            if (sec != 0)
                riga += QString::number(sec) + QStringLiteral(" sec");
        }
    }
    return riga;
}

QString DomandaNuoviMessaggi(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" nuovo messaggio") : QStringLiteral(" nuovi messaggi")) +
           QStringLiteral(" dal Servizio Assistenza.\r\nSi desidera riceverl") + (n == 1 ? u'o' : u'i') +
           QStringLiteral(" adesso?");
}

// ---- Connection settings -------------------------------------------------------------

std::optional<ImpostazioniAssistenza> LeggiImpostazioniAssistenza()
{
    // The key words and the four values from the one file that holds the key
    // words: never a mixture of two layers or of two writes.
    const auto insieme =
        fvreg::RegistryStore::valuesBeside(fvreg::RootCurrentUser, fvsettings::programKey(), QStringLiteral("ChiaveTesto1"));
    // No key words stored means the service is not configured, which callers learn from nullopt
    // and not from an exception.
    if (!insieme)
        return std::nullopt;
    const auto testo = [&](const char *nome) { return fvreg::RegistryStore::textOf(*insieme, QLatin1String(nome)); };
    const QString k1 = testo("ChiaveTesto1");
    const QString k2 = testo("ChiaveTesto2");
    if (k1.isEmpty() || k2.isEmpty())
        return std::nullopt;
    const auto valore = [&](const char *nome) -> QString {
        const QString scritto = testo(nome);
        if (scritto.isEmpty())
            return QString();
        // A value that cannot be unscrambled counts as missing, so a damaged server, user or
        // password leads to nullopt below.
        try {
            return DecodificaTesto(scritto, k1, k2);
        } catch (const fv::FvError &) {
            return QString();
        }
    };
    // Spaces around the host and the folder are dropped, but user name and password are kept
    // exactly, since a space there may be part of the value.
    ImpostazioniAssistenza i{valore("ServerAssistenza").trimmed(), valore("UtenteAssistenza"),
                             valore("PasswordAssistenza"), valore("CartellaAssistenza").trimmed()};
    if (i.server.isEmpty() || i.utente.isEmpty() || i.password.isEmpty())
        return std::nullopt;
    // CartellaRemota appends directly to this text, so a folder needs its slash. An empty one
    // stays empty, which makes the remote path start at "ASSISTENZA/" instead of at the root.
    if (!i.cartella.isEmpty() && !i.cartella.endsWith(u'/'))
        i.cartella += u'/';
    return i;
}

QString CartellaRemota(const ImpostazioniAssistenza &impostazioni, const QString &sottocartella)
{
    return impostazioni.cartella + QStringLiteral("ASSISTENZA/") + sottocartella;
}

// ---- Support archive -----------------------------------------------------------------

QString TestoDataArchivio(const QDateTime &t)
{
    // Year first and fixed width, so that text order is time order; the max(DataOra) of
    // AggiornaStatoProtocollo and the sorting of the history need this. Milliseconds are lost.
    return t.toString(kFormatoData);
}

QDateTime DataDaArchivio(const QVariant &v)
{
    // A missing date becomes an invalid QDateTime, and so does text that fits neither format tried
    // below.
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString testo = v.toString();
    QDateTime t = QDateTime::fromString(testo, kFormatoData);
    if (!t.isValid())
        t = QDateTime::fromString(testo, Qt::ISODate);
    return t;
}

std::vector<RigaSupporto> LeggiCronologia()
{
    std::vector<RigaSupporto> righe;
    ArchivioAperto archivio;
    // Rows of one protocol share DataUltimoMsg, so they come out next to each other; Protocollo
    // separates two protocols with the same time, and ID puts the oldest row of each first.
    auto rs = archivio.db().OpenRecordset(
        QStringLiteral("SELECT * FROM ServizioAssistenza WHERE Programma = ? "
                       "ORDER BY DataUltimoMsg DESC, Protocollo DESC, ID"),
        dbOpenSnapshot, {CodiceProgrammaAssistenza});
    // MoveFirst is skipped on an empty result, and the loop then relies on Eof to end at once.
    for (rs->RecordCount() > 0 ? rs->MoveFirst() : void(); !rs->Eof(); rs->MoveNext()) {
        RigaSupporto r;
        r.id = rs->Campo(QStringLiteral("ID")).toLongLong();
        r.utente = rs->Campo(QStringLiteral("Utente")).toString();
        r.dataOra = DataDaArchivio(rs->Campo(QStringLiteral("DataOra")));
        r.protocollo = rs->Campo(QStringLiteral("Protocollo")).toString();
        r.oggetto = rs->Campo(QStringLiteral("Oggetto")).toString();
        r.descrizione = rs->Campo(QStringLiteral("Descrizione")).toString();
        r.allegati = rs->Campo(QStringLiteral("Allegati")).toBool();
        r.tipo = rs->Campo(QStringLiteral("Tipo")).toString();
        r.stato = rs->Campo(QStringLiteral("Stato")).toString();
        r.dataUltimoMsg = DataDaArchivio(rs->Campo(QStringLiteral("DataUltimoMsg")));
        righe.push_back(std::move(r));
    }
    rs->Close();
    return righe;
}

std::vector<GruppoCronologia> RaggruppaCronologia(const std::vector<RigaSupporto> &righe)
{
    std::vector<GruppoCronologia> gruppi;
    for (const RigaSupporto &r : righe) {
        // Only the last group is compared, so rows of a protocol must be adjacent, as
        // LeggiCronologia delivers them: P1, P1, P2 gives two groups, but P1, P2, P1 would give
        // three. Subject and state come from the first row.
        if (gruppi.empty() || gruppi.back().protocollo != r.protocollo) {
            GruppoCronologia g;
            g.protocollo = r.protocollo;
            g.oggetto = r.oggetto;
            g.aperto = r.stato == u"A";
            gruppi.push_back(std::move(g));
        }
        gruppi.back().righe.push_back(r);
    }
    return gruppi;
}

bool ProtocolloNostro(const QString &protocollo)
{
    ArchivioAperto archivio;
    return archivio.db()
               .Valore(QStringLiteral("SELECT count(*) FROM ServizioAssistenza WHERE Programma = ? AND Protocollo = ?"),
                       {CodiceProgrammaAssistenza, protocollo})
               .toLongLong() > 0;
}

void AggiornaStatoProtocollo(const QString &protocollo, const QString &stato)
{
    // Only this program's rows: the archive is shared with the maker's
    // other programs, whose protocols may carry the same number.
    Database &db = DatabaseRegistrato(ChiaveDbSupporto);
    // The values follow the order of the question marks: state, then program and protocol for the
    // inner query, then the same pair for the rows to change. The inner query also sees a row
    // inserted earlier in the same transaction, so insert before calling this.
    db.Execute(QStringLiteral("UPDATE ServizioAssistenza SET Stato = ?, DataUltimoMsg = "
                              "(SELECT max(DataOra) FROM ServizioAssistenza WHERE Programma = ? AND Protocollo = ?) "
                              "WHERE Programma = ? AND Protocollo = ?"),
               {stato, CodiceProgrammaAssistenza, protocollo, CodiceProgrammaAssistenza, protocollo});
}

namespace {

void InserisciRiga(Database &db, const RigaSupporto &r)
{
    // The id and dataUltimoMsg of `r` are not used. DataUltimoMsg starts as the row's own time and
    // is then set for the whole protocol by AggiornaStatoProtocollo.
    db.Execute(QStringLiteral("INSERT INTO ServizioAssistenza (Programma, Utente, DataOra, Protocollo, Oggetto, "
                              "Descrizione, Allegati, Tipo, Stato, DataUltimoMsg) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {CodiceProgrammaAssistenza, r.utente, TestoDataArchivio(r.dataOra), r.protocollo, r.oggetto,
                r.descrizione, r.allegati ? 1 : 0, r.tipo, r.stato, TestoDataArchivio(r.dataOra)});
}

} // namespace

void RegistraRichiesta(const RigaSupporto &riga)
{
    ArchivioAperto archivio;
    // Declared after `archivio`, so that it is destroyed first and the transaction ends before the
    // archive can be closed.
    Transazione t(ChiaveDbSupporto);
    InserisciRiga(archivio.db(), riga);
    // Overrides the state given in `riga` and applies to older rows too, so a further request on a
    // closed protocol opens it again.
    AggiornaStatoProtocollo(riga.protocollo, QStringLiteral("A"));
    t.Conferma();
}

void RegistraRisposta(const RigaSupporto &riga)
{
    ArchivioAperto archivio;
    Transazione t(ChiaveDbSupporto);
    // The time is compared in its stored form, to the second. The search looks for type "R", so
    // the caller must set riga.tipo to "R", or a repeated answer would not be recognised.
    const bool presente =
        archivio.db()
            .Valore(QStringLiteral("SELECT count(*) FROM ServizioAssistenza WHERE Programma = ? AND Protocollo = ? "
                                   "AND Tipo = 'R' AND DataOra = ? AND Descrizione = ?"),
                    {CodiceProgrammaAssistenza, riga.protocollo, TestoDataArchivio(riga.dataOra), riga.descrizione})
            .toLongLong() > 0;
    if (!presente)
        InserisciRiga(archivio.db(), riga);
    // Runs for a repeated answer as well, so the protocol ends up closed either way.
    AggiornaStatoProtocollo(riga.protocollo, QStringLiteral("C"));
    t.Conferma();
}

// ---- Declaration database ---------------------------------------------------------------

namespace {

// Copies `origine` into the database file `destinazione` while holding the
// write lock of `origine`. `nuovo`: the file is one this copy has just
// created (opened as it is, never through a link) and is removed again when
// the copy fails; otherwise whatever stands at `destinazione` is replaced.
RisultatoCopia CopiaSottoBlocco(const QString &origine, const QString &destinazione, int attesaMs, bool nuovo)
{
    if (!QFileInfo(origine).isFile())
        return {EsitoCopia::Mancante, QString()};
    // Removing a link deletes the link itself, so the new file is not written through to its
    // target.
    if (!nuovo)
        QFile::remove(destinazione);
    const auto scarta = [&] {
        if (nuovo)
            QFile::remove(destinazione);
    };
    // One connection holds the write lock, so that nobody can write while
    // the copy is taken; a second one reads the copy (a connection that holds
    // a write transaction cannot be the source of a copy).
    Connessione3 blocco;
    // Opened for writing because the lock below needs it, but without the create flag, so a
    // vanished source is an error and not a new empty database.
    int rc = blocco.apri(origine, SQLITE_OPEN_READWRITE, attesaMs);
    if (rc != SQLITE_OK) {
        scarta();
        return {EsitoCopia::Errore, blocco.errore()};
    }
    // IMMEDIATE takes the write lock now and not at the first write. Nothing is changed under it;
    // it shuts out other writers while the second connection can still read.
    rc = blocco.esegui("BEGIN IMMEDIATE");
    if (occupato(rc)) {
        scarta();
        return {EsitoCopia::Bloccato, QString()};
    }
    if (rc != SQLITE_OK) {
        scarta();
        return {EsitoCopia::Errore, blocco.errore()};
    }
    Connessione3 da;
    rc = da.apri(origine, SQLITE_OPEN_READONLY, attesaMs);
    Connessione3 a;
    if (rc == SQLITE_OK)
        rc = a.apri(destinazione,
                    nuovo ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    attesaMs);
    if (rc == SQLITE_OK)
        rc = CopiaConBackup(da.db, a.db);
    // Taken before `a` is closed below, since the text lives in the connection. If `a` was never
    // opened, the failure came from the source.
    const QString errore = a.db ? a.errore() : da.errore();
    blocco.esegui("ROLLBACK");
    if (rc == SQLITE_OK)
        return {EsitoCopia::Copiato, QString()};
    // Closed by hand so that the file is free before it is removed; the pointer is cleared to keep
    // the destructor from closing it again. A null handle is accepted here.
    sqlite3_close_v2(a.db);
    a.db = nullptr;
    QFile::remove(destinazione);
    if (occupato(rc))
        return {EsitoCopia::Bloccato, QString()};
    return {EsitoCopia::Errore, errore};
}

} // namespace

RisultatoCopia CopiaDatabaseBloccato(const QString &origine, const QString &destinazione, int attesaMs)
{
    return CopiaSottoBlocco(origine, destinazione, attesaMs, false);
}

QString NuovaCopiaSicurezza(const QString &cartella, const QString &base, const QDateTime &ora)
{
    const QString radice =
        fv::places::withSlash(cartella) + base + u'_' + ora.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // For ModelloDicor on 5 March 2024 at 14:30:15 the first name is
    // "ModelloDicor_20240305_143015.bak", and a second backup in the same second gets
    // "..._143015_2.bak".
    for (int n = 1; n <= 1000; ++n) {
        const QString nome = radice + (n == 1 ? QString() : u'_' + QString::number(n)) + QStringLiteral(".bak");
        // Created here or not at all: a name that is taken (a file, a link,
        // anything) is never touched.
        const int fd = ::open(QFile::encodeName(nome).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0666);
        // The empty file stays behind to hold the name. The engine takes an empty file as a blank
        // database, so the copy can open it without the create flag.
        if (fd >= 0) {
            ::close(fd);
            return nome;
        }
        // Any other failure, such as a missing folder or no permission, would meet the next names
        // too, so the search stops.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

RisultatoCopia CopiaDatabaseSuNuovoFile(const QString &origine, const QString &destinazione, int attesaMs)
{
    return CopiaSottoBlocco(origine, destinazione, attesaMs, true);
}

// ---- Request package ----------------------------------------------------------------------

QString NomePacchettoLocale()
{
    return CodiceProgrammaAssistenza + QStringLiteral(".FVB");
}

std::optional<QString> CreaPacchetto(const QString &cartella, const QStringList &nomiFile)
{
    // `cartella` must end with its separator, because names are simply appended to it.
    const QString pacchetto = cartella + NomePacchettoLocale();
    // An old package goes first, so that the check for the file after zipping cannot be satisfied
    // by an earlier one.
    QFile::remove(pacchetto);
    for (const QString &nome : nomiFile)
        if (!QFileInfo(cartella + nome).isFile())
            return QStringLiteral("Il file %1 da inviare non esiste.").arg(nome);
    cZip zip;
    zip.setBasePath(cartella);
    zip.setZipFile(pacchetto);
    zip.setStoreFolderNames(false);
    zip.setMessageLevel(ezpNoMessages);
    for (const QString &nome : nomiFile)
        zip.AddFileSpec(nome);
    try {
        zip.Zip();
    } catch (const fv::FvError &e) {
        QFile::remove(pacchetto);
        return e.description();
    }
    if (!zip.Success() || !QFileInfo(pacchetto).isFile()) {
        QFile::remove(pacchetto);
        return QStringLiteral("Il pacchetto da inviare non può essere creato.");
    }
    return std::nullopt;
}

// ---- Data files of an answer --------------------------------------------------------------

std::optional<QString> NomeAllegatoAmmesso(const QString &nome)
{
    // Returns the program's own spelling, not the received one: "MODELLODICOR.MDB" from a package
    // becomes "ModelloDicor.mdb", which matters where file names are case-sensitive.
    if (nome.compare(FileDatabaseDichiarazioni, Qt::CaseInsensitive) == 0)
        return FileDatabaseDichiarazioni;
    return std::nullopt;
}

EsitoAllegati ApplicaAllegati(const QString &cartellaRisposta, const QString &cartellaDati, int attesaMs)
{
    EsitoAllegati esito;
    // Hidden and system entries are listed too, so that they are reported as refused instead of
    // passing unnoticed.
    const QFileInfoList voci =
        QDir(cartellaRisposta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &voce : voci) {
        const auto nome = NomeAllegatoAmmesso(voce.fileName());
        // The cheap tests come first, and the file is opened as a database only when its name is
        // admitted and it is not a link.
        if (!nome || voce.isSymLink() || !DatabaseDelProgramma(voce.absoluteFilePath())) {
            esito.rifiutati << voce.fileName();
            continue;
        }
        const QString destinazione = cartellaDati + *nome;
        const QString inUso = QStringLiteral("Il database %1 è in uso da un'altra postazione: i dati ricevuti non "
                                             "sono stati copiati.").arg(*nome);
        Connessione3 nuovo;
        int rc = nuovo.apri(voce.absoluteFilePath(), SQLITE_OPEN_READONLY, attesaMs);
        // A database that does not exist yet is created empty here; its size of 0 then skips the
        // backup. Opening takes no lock, so the backup below can still get the write lock through
        // its own connection.
        Connessione3 dati;
        if (rc == SQLITE_OK)
            rc = dati.apri(destinazione, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, attesaMs);
        if (rc != SQLITE_OK) {
            esito.errore = QStringLiteral("Il file %1 non può essere aperto: %2").arg(*nome, dati.errore());
            return esito;
        }
        // The database in place is kept first, as it is at this moment.
        if (QFileInfo(destinazione).size() > 0) {
            const QString copia = NuovaCopiaSicurezza(cartellaDati, QFileInfo(*nome).completeBaseName(),
                                                      QDateTime::currentDateTime());
            if (copia.isEmpty()) {
                esito.errore = QStringLiteral("La copia di sicurezza di %1 non può essere creata nella cartella %2.")
                                   .arg(*nome, QDir::toNativeSeparators(cartellaDati));
                return esito;
            }
            const RisultatoCopia r = CopiaDatabaseSuNuovoFile(destinazione, copia, attesaMs);
            if (r.esito == EsitoCopia::Bloccato) {
                esito.errore = inUso;
                return esito;
            }
            if (r.esito != EsitoCopia::Copiato) {
                esito.errore =
                    QStringLiteral("La copia di sicurezza di %1 non può essere fatta: %2").arg(*nome, r.messaggio);
                return esito;
            }
            // Noted before the replacement is tried, so the caller learns of the backup even when
            // that step fails.
            esito.copiaSicurezza = copia;
        }
        // The engine replaces the content under its write lock, whole or not at all.
        rc = CopiaConBackup(nuovo.db, dati.db);
        if (rc != SQLITE_OK) {
            esito.errore = occupato(rc) ? inUso
                                        : QStringLiteral("Il file %1 non può essere sostituito: %2").arg(*nome, dati.errore());
            return esito;
        }
        esito.copiati << *nome;
    }
    return esito;
}

} // namespace dicor
