#include "app/fvGestioneTabelle.h"
#include "app/Attese.h"
#include "app/BloccoArchivio.h"
#include "app/VistaMontaggio.h"
#include "platform/Interaction.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace dicor {

namespace {

const QString kSorgente = QStringLiteral("fvGestioneTabelle");

struct VoceDatabase {
    QString chiave;
    // The archive lock of the folder, or this installation's presence mark
    // in it, held while the database is open (declared first: given back
    // after the close).
    std::shared_ptr<BloccoArchivio> blocco;
    std::unique_ptr<Database> db;
    // The tables found unreadable (folded names).
    std::set<QString> illeggibili;
};
struct VoceTabella {
    QString chiave;
    std::unique_ptr<Recordset> rs;
};

// A database whose schema is being read ahead of its opening
// (AnticipaLetturaSchema), with what the opening checks before it takes the
// reading over.
struct LetturaAnticipata {
    // This installation's presence mark, taken before the file is read (and
    // given back after it is closed), so that no installation takes the
    // archive lock and writes meanwhile.
    std::shared_ptr<BloccoArchivio> presenza;
    QString file; // absolute
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    int attesaBlocco = 0;
    std::unique_ptr<Database> db;
};

struct Stato {
    std::vector<QString> percorsi;
    // Keys compare without regard to case; the key as given is kept beside.
    std::map<QString, VoceDatabase> databases; // in order of the folded key
    std::vector<QString> ordineDatabases;      // folded keys, in opening order
    std::map<QString, VoceTabella> tabelle;
    QString tabellaCorrente;
    int livello = 0;
    ErroreApertura erroreApertura;
    ErroreApertura erroreTabella;
    std::optional<LetturaAnticipata> anticipata;
};

Stato &stato()
{
    static Stato s;
    return s;
}

// The archive locks this process holds, by folder: two databases of one
// folder share it.
std::map<QString, std::weak_ptr<BloccoArchivio>> &blocchi()
{
    static std::map<QString, std::weak_ptr<BloccoArchivio>> b;
    return b;
}

// The key of `cartella` among the archives held: its canonical path.
QString chiaveCartella(const QString &cartella)
{
    QString chiave = QFileInfo(cartella).canonicalFilePath();
    return chiave.isEmpty() ? QDir::cleanPath(QDir(cartella).absolutePath()) : chiave;
}

// The archive of `cartella` taken for this process (now, or already held):
// its lock where the file system keeps record locks to itself, a presence
// mark where installations share the folder through the file system's own
// locks. Raises FvError.
std::shared_ptr<BloccoArchivio> bloccoDellaCartella(const QString &cartella, bool &appenaPreso)
{
    appenaPreso = false;
    const QString chiave = chiaveCartella(cartella);
    if (auto tenuto = blocchi()[chiave].lock())
        return tenuto;
    std::shared_ptr<BloccoArchivio> nuovo = BloccoArchivio::Prendi(cartella, ArchivioUnaPostazioneAllaVolta(cartella));
    blocchi()[chiave] = nuovo;
    appenaPreso = true;
    return nuovo;
}

QString piega(const QString &chiave)
{
    return chiave.toCaseFolded();
}

[[noreturn]] void nonTrovato(const QString &chiave)
{
    throw fv::FvError(ErrDbElementoNonTrovato, kSorgente,
                      QStringLiteral("Elemento non trovato nell'insieme: '%1'.").arg(chiave));
}

QString nomePunto(const QString &sp)
{
    return QStringLiteral("livello%1").arg(sp);
}

std::vector<Database *> databasesInOrdine()
{
    std::vector<Database *> out;
    for (const QString &k : stato().ordineDatabases) {
        auto it = stato().databases.find(k);
        if (it != stato().databases.end() && it->second.db->Aperto())
            out.push_back(it->second.db.get());
    }
    return out;
}

// Begins the transaction of one database. A transaction is begun to write,
// so it takes the file's write lock at once: while another installation is
// writing, the begin waits for it (the busy time-out), instead of reading
// first and then failing at the first write, which no wait can mend. A file
// that the program may only read, or one that another registered connection
// of this program has locked already, is begun without the lock.
void iniziaSu(Database &db)
{
    sqlite3 *h = db.connessione()->handle();
    bool giaBloccato = false;
    for (Database *altro : databasesInOrdine())
        if (altro != &db && altro->Name() == db.Name()
            && sqlite3_txn_state(altro->connessione()->handle(), nullptr) == SQLITE_TXN_WRITE)
            giaBloccato = true;
    if (giaBloccato || sqlite3_db_readonly(h, "main") == 1)
        db.Execute(QStringLiteral("BEGIN"));
    else
        db.Execute(QStringLiteral("BEGIN IMMEDIATE"));
}

// Brings a database into the running transaction at its depth.
void uniscitiTransazione(Database &db, int livello)
{
    if (livello <= 0)
        return;
    iniziaSu(db);
    for (int l = 2; l <= livello; ++l)
        db.Execute(QStringLiteral("SAVEPOINT ") + nomePunto(QString::number(l)));
}

void mostraErrore(const QString &testa, const fv::FvError &e)
{
    fv::MsgBox(testa + QStringLiteral("\r\nErrore ") + QString::number(e.number()) + u' ' + e.description(),
               fv::vbOKOnly);
}

// The table a source names: the text after " FROM " up to the next blank (a
// name in brackets or quotes is read whole), else the source itself; one
// level of brackets or quotes removed.
QString nomeTabellaDaOrigine(const QString &origine)
{
    QString nome = origine;
    const qsizetype from = origine.indexOf(QStringLiteral(" FROM "));
    if (from >= 0) {
        const QString resto = origine.mid(from + 6);
        if (resto.startsWith(u'[')) {
            const qsizetype fine = resto.indexOf(u']');
            nome = fine > 0 ? resto.left(fine + 1) : resto;
        } else if (resto.startsWith(u'"')) {
            qsizetype i = 1;
            while (i < resto.size()) {
                if (resto[i] == u'"') {
                    if (i + 1 < resto.size() && resto[i + 1] == u'"')
                        i += 2;
                    else
                        break;
                } else {
                    ++i;
                }
            }
            nome = resto.left(i + 1);
        } else {
            const qsizetype blank = resto.indexOf(u' ');
            nome = blank >= 0 ? resto.left(blank) : resto;
        }
    }
    if (nome.startsWith(u'[') && nome.endsWith(u']') && nome.size() >= 2)
        nome = nome.mid(1, nome.size() - 2);
    else if (nome.startsWith(u'"') && nome.endsWith(u'"') && nome.size() >= 2)
        nome = nome.mid(1, nome.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return nome;
}

// What an existing file is to the program.
enum class Identita {
    Programma, // carries the program's mark, or the tables of its template
    Vuoto,     // no content at all: may become a database of the program
};

[[noreturn]] void nonDelProgramma(const QString &file)
{
    throw fv::FvError(ErrDbFormatoNonRiconosciuto, kSorgente,
                      QStringLiteral("Il file '%1' non è un archivio di questo programma: non viene usato né "
                                     "modificato.")
                          .arg(QDir::toNativeSeparators(file)));
}

[[noreturn]] void danneggiato(const QString &file)
{
    throw fv::FvError(ErrDbDanneggiato, kSorgente,
                      QStringLiteral("Il file '%1' è danneggiato o non è un archivio di questo programma: non viene "
                                     "usato né modificato.")
                          .arg(QDir::toNativeSeparators(file)));
}

// The family of a table: its name up to its first "0" (the whole name when
// it has none), upper-cased.
QString famigliaTabella(const QString &tabella)
{
    const qsizetype zero = tabella.indexOf(u'0');
    return (zero >= 0 ? tabella.left(zero + 1) : tabella).toUpper();
}

// The families of the tables of the template of a database file; empty when
// the template cannot be read.
QStringList famiglieModello(const QString &fileDatabase)
{
    QStringList famiglie;
    try {
        const QString modello = FileModello(fileDatabase);
        if (!QFileInfo::exists(modello))
            return {};
        auto db = Database::Apri(modello, false, true);
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
            dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            famiglie << famigliaTabella(rs->Campo(0).toString());
    } catch (const fv::FvError &) {
        return {};
    }
    return famiglie;
}

// What the first 100 bytes of a database file say of it.
struct Intestazione {
    bool sqlite = false;         // a whole header of the engine
    quint32 marchio = 0;         // the application mark
    bool diarioClassico = false; // kept with a rollback journal
};

Intestazione leggiIntestazione(QFile &f)
{
    Intestazione i;
    const QByteArray testa = f.read(100);
    if (testa.size() < 100 || !testa.startsWith(QByteArray("SQLite format 3", 16)))
        return i;
    const auto byte = [&](int n) { return static_cast<quint32>(static_cast<unsigned char>(testa[n])); };
    i.sqlite = true;
    i.marchio = byte(68) << 24 | byte(69) << 16 | byte(70) << 8 | byte(71);
    i.diarioClassico = byte(18) == 1 && byte(19) == 1;
    return i;
}

// Tells, before the file is opened for writing (nothing in it changes), what
// an existing file is. The program's files carry its mark in the file header
// (the SQLite application id). A file without a mark is still the program's
// when it holds the catalogue and otherwise only tables of the families of
// the template (with their indexes), as the files of earlier editions do.
// Anything else, a file of another program included, raises FvError.
Identita identitaFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw fv::FvError(ErrDbImpossibileAprire, kSorgente,
                          QStringLiteral("Impossibile leggere il file '%1': %2")
                              .arg(QDir::toNativeSeparators(file), fv::outside::fileReason(f)));
    if (f.size() == 0)
        return Identita::Vuoto;
    const Intestazione testa = leggiIntestazione(f);
    f.close();
    if (!testa.sqlite)
        danneggiato(file);
    if (testa.marchio == static_cast<quint32>(IdApplicazioneProgramma))
        return Identita::Programma;
    // Another program's mark, or a journal kind the program never uses.
    if (testa.marchio != 0 || !testa.diarioClassico)
        nonDelProgramma(file);

    auto db = Database::Apri(file, false, true);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"), dbOpenSnapshot);
    if (rs->Eof())
        return Identita::Vuoto;
    const QStringList famiglie = famiglieModello(file);
    bool catalogo = false;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString tipo = rs->Campo(0).toString();
        const QString nome = rs->Campo(1).toString();
        if (tipo == QLatin1String("table") && nome.startsWith(QLatin1String("sqlite_")))
            continue;
        if ((tipo != QLatin1String("table") && tipo != QLatin1String("index"))
            || !famiglie.contains(famigliaTabella(rs->Campo(2).toString())))
            nonDelProgramma(file);
        if (tipo == QLatin1String("table") && nome.compare(ChiaveCatalogo, Qt::CaseInsensitive) == 0)
            catalogo = true;
    }
    if (!catalogo)
        nonDelProgramma(file);
    return Identita::Programma;
}

// Longest wait for another installation that is making the empty file found
// its database (never longer than a wait for a locked file).
constexpr int kAttesaCreazioneMs = 5000;

// An empty file may be the database another installation is making at this
// moment in a shared folder: it is given time to finish before the user is
// asked what to do with it. A file that stays empty is left to the question.
void attendiCreazioneAltrui(const QString &file)
{
    const int durata = std::min(kAttesaCreazioneMs, Database::AttesaPredefinita());
    QDeadlineTimer scadenza(durata);
    const QFileInfo info(file);
    AttesaConMessaggio attesa(QStringLiteral("Attesa che un'altra postazione finisca di creare il file %1 nella "
                                             "cartella '%2'...")
                                  .arg(info.fileName(), CartellaPerMessaggio(info.path())),
                              durata);
    while (!scadenza.hasExpired()) {
        attesa.pausa(50);
        try {
            if (identitaFile(file) != Identita::Vuoto)
                return;
        } catch (const fv::FvError &) {
            // Half written as yet.
        }
    }
}

// The device and the node of `file`; false when it cannot be looked at.
bool nodoFile(const QString &file, dev_t &dispositivo, ino_t &nodo)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    dispositivo = st.st_dev;
    nodo = st.st_ino;
    return true;
}

// True when the header of `file` is that of a database of the program kept
// with a rollback journal, as the program writes it.
bool intestazioneDelProgramma(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const Intestazione testa = leggiIntestazione(f);
    return testa.sqlite && testa.marchio == static_cast<quint32>(IdApplicazioneProgramma) && testa.diarioClassico;
}

// The file of the database `nome` in `cartella`: ".mdb" added when the name
// has no extension.
QString fileDatabase(const QString &cartella, const QString &nome)
{
    QString file = cartella + nome;
    if (QFileInfo(nome).suffix().isEmpty())
        file += QStringLiteral(".mdb");
    return file;
}

// The reading ahead of `file` when it was started on that very file (same
// name, same node), with the settings the opening would use now; any other
// reading ahead is given up. Null when there is none to take over.
std::unique_ptr<Database> prendiLetturaAnticipata(const QString &file, std::shared_ptr<BloccoArchivio> &presenza)
{
    std::optional<LetturaAnticipata> a = std::move(stato().anticipata);
    stato().anticipata.reset();
    if (!a)
        return nullptr;
    presenza = a->presenza;
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    if (a->file == QFileInfo(file).absoluteFilePath() && nodoFile(file, dispositivo, nodo)
        && dispositivo == a->dispositivo && nodo == a->nodo && a->attesaBlocco == Database::AttesaPredefinita())
        return std::move(a->db);
    a->db->Close();
    return nullptr;
}

// Whether a database registered in this process is `file`.
bool apertoInQuestoProcesso(const QString &file)
{
    const QString assoluto = QFileInfo(file).absoluteFilePath();
    for (const auto &[chiave, voce] : stato().databases)
        if (voce.db && voce.db->Aperto() && voce.db->Name() == assoluto)
            return true;
    return false;
}

} // namespace

void AnticipaLetturaSchema(const QString &cartella, const QString &nome)
{
    AbbandonaLetturaAnticipata();
    if (cartella.isEmpty())
        return;
    const QString file = fileDatabase(cartella, nome);
    try {
        // Not where the folder is this installation's only under the archive
        // lock (taken by the opening itself, asking the user if need be), nor
        // beside a journal (a write that was cut short, which the opening puts
        // right), nor on a file that is not plainly the program's.
        if (ArchivioUnaPostazioneAllaVolta(cartella) || QFileInfo::exists(file + QStringLiteral("-journal"))
            || QFileInfo::exists(file + QStringLiteral("-wal")) || !intestazioneDelProgramma(file))
            return;
        LetturaAnticipata a;
        if (!nodoFile(file, a.dispositivo, a.nodo))
            return;
        // Nothing is read while another installation holds the archive lock:
        // its journal would look left behind, and be rolled back.
        a.presenza = BloccoArchivio::PresenzaSenzaChiedere(cartella);
        if (!a.presenza)
            return;
        blocchi()[chiaveCartella(cartella)] = a.presenza;
        a.file = QFileInfo(file).absoluteFilePath();
        a.attesaBlocco = Database::AttesaPredefinita();
        a.db = Database::LeggiSchemaInAnticipo(file, ChiaveCatalogo);
        stato().anticipata = std::move(a);
    } catch (const fv::FvError &) {
        // The opening proper tells what is wrong.
    } catch (const std::exception &) {
        // No thread to spare: the opening reads the schema itself.
    }
}

void AbbandonaLetturaAnticipata()
{
    std::optional<LetturaAnticipata> a = std::move(stato().anticipata);
    stato().anticipata.reset();
    if (a)
        a->db->Close();
}

std::shared_ptr<Connessione> ConnessioneLetturaAnticipata()
{
    return stato().anticipata ? stato().anticipata->db->connessione() : nullptr;
}

QString Percorsi(int indice, const QString &nuovoValore)
{
    if (indice < 0)
        return QString();
    auto &p = stato().percorsi;
    if (static_cast<size_t>(indice) >= p.size())
        p.resize(static_cast<size_t>(indice) + 1);
    const QString prima = p[static_cast<size_t>(indice)];
    if (!nuovoValore.isEmpty())
        p[static_cast<size_t>(indice)] = nuovoValore;
    return prima;
}

void AzzeraPercorsi()
{
    stato().percorsi.clear();
}

bool DatabaseAperto(const QString &chiave)
{
    auto it = stato().databases.find(piega(chiave));
    return it != stato().databases.end() && it->second.db->Aperto() && !it->second.db->Name().isEmpty();
}

std::shared_ptr<BloccoArchivio> BloccoArchivioDi(const QString &chiave)
{
    auto it = stato().databases.find(piega(chiave));
    return it == stato().databases.end() ? nullptr : it->second.blocco;
}

Database &DatabaseRegistrato(const QString &chiave)
{
    auto it = stato().databases.find(piega(chiave));
    if (it == stato().databases.end())
        nonTrovato(chiave);
    return *it->second.db;
}

bool ApriDatabase(int indice, const QString &nome, const QString &chiave, const QString &cartella, bool crea,
                  bool schemaInSottofondo)
{
    stato().erroreApertura = ErroreApertura();
    const QString dir = cartella.isEmpty() ? Percorsi(indice) : cartella;
    const QString k = chiave.isEmpty() ? nome : chiave;
    if (DatabaseAperto(nome))
        return true;
    // A key can hold one database only: when it is open already, it stays.
    if (DatabaseAperto(k))
        return true;
    const QString file = fileDatabase(dir, nome);
    // The presence mark of the reading ahead, if any, stays for the opening.
    std::shared_ptr<BloccoArchivio> presenzaAnticipata;
    // Closed on the way out when it is not taken over.
    std::unique_ptr<Database> anticipata = prendiLetturaAnticipata(file, presenzaAnticipata);
    std::shared_ptr<BloccoArchivio> blocco;
    bool esisteva = QFileInfo::exists(file);
    std::unique_ptr<Database> db;
    // The user answered No to the question about an empty file: the caller
    // tells the outcome, once.
    bool preparazioneRifiutata = false;
    const auto fallita = [&](const fv::FvError &e) {
        stato().erroreApertura = ErroreApertura{e.number(), e.description()};
        if (crea && !preparazioneRifiutata)
            mostraErrore((esisteva ? QStringLiteral("Errore nell'apertura del database '")
                                   : QStringLiteral("Errore nella creazione del database '")) +
                             dir + nome + u'\'',
                         e);
        return false;
    };
    try {
        // The file is looked at only once the folder is this installation's.
        bool appenaPreso = false;
        blocco = bloccoDellaCartella(dir, appenaPreso);
        if (appenaPreso && blocco->unaPostazione()) {
            DimenticaPagineInMemoria(file);
            DimenticaPagineInMemoria(file + QStringLiteral("-journal"));
        }
        // On a mount that answers from what it keeps in memory, a file that
        // looks damaged, short or empty, or beside a journal, is looked at
        // again once that memory has gone, before anything is told, asked or
        // rolled back (the connections of this process to the file, if any,
        // keep their locks: it is then left to the opening).
        const bool inRitardo = VistaInRitardo(file);
        int attese = 0;
        if (inRitardo && !anticipata && QFileInfo::exists(file) && !apertoInQuestoProcesso(file))
            attese = GuardaConPazienza(file);
        for (;;) {
            try {
                esisteva = QFileInfo::exists(file);
                bool inizializza = false;
                Identita identita = esisteva ? identitaFile(file) : Identita::Programma;
                if (identita == Identita::Vuoto && inRitardo && attese == 0) {
                    SecondoSguardo(file, nullptr, !apertoInQuestoProcesso(file));
                    ++attese;
                    identita = identitaFile(file);
                }
                if (identita == Identita::Vuoto && crea) {
                    attendiCreazioneAltrui(file);
                    identita = identitaFile(file);
                }
                if (identita == Identita::Vuoto) {
                    // An empty file becomes the program's only when the user says so.
                    const QString domanda = QStringLiteral("Il file '%1' è vuoto.\r\nPrepararlo come nuovo archivio "
                                                           "delle dichiarazioni?")
                                                .arg(QDir::toNativeSeparators(file));
                    if (!crea
                        || fv::MsgBox(domanda, fv::vbQuestion | fv::vbYesNo | fv::vbDefaultButton2) != fv::vbYes) {
                        preparazioneRifiutata = crea;
                        throw fv::FvError(ErrDbFormatoNonRiconosciuto, kSorgente,
                                          QStringLiteral("Il file '%1' è vuoto e non è stato preparato come "
                                                         "archivio.")
                                              .arg(QDir::toNativeSeparators(file)));
                    }
                    inizializza = true;
                }
                const bool inSottofondo = schemaInSottofondo && esisteva && !inizializza;
                if (anticipata && (!inSottofondo || blocco->unaPostazione())) {
                    anticipata->Close();
                    anticipata.reset();
                }
                if (anticipata) {
                    // The same file opened the same way, its schema already
                    // being read.
                    db = std::move(anticipata);
                    db->CompletaAperturaInSottofondo();
                } else if (inSottofondo) {
                    db = Database::ApriSchemaInSottofondo(file, ChiaveCatalogo);
                } else {
                    db = Database::Apri(file, crea);
                    if (inizializza)
                        db->Contrassegna();
                    // The catalogue read whole at once: a damaged file is told
                    // now, not in the middle of the user's work, naming it.
                    if (db->EsisteTabella(ChiaveCatalogo)) {
                        try {
                            db->Valore(QStringLiteral("SELECT count(*) FROM Catalogo"));
                        } catch (const fv::FvError &e) {
                            if (!ErroreDiDanno(e))
                                throw;
                            throw fv::FvError(e.number(), e.source(), TestoTabellaDanneggiata(file, ChiaveCatalogo));
                        }
                    }
                }
                break;
            } catch (const fv::FvError &e) {
                // Told damaged by the opening itself, or by its first reads,
                // before any wait: looked at once more after one.
                if (!inRitardo || attese > 0 || e.number() != ErrDbDanneggiato)
                    throw;
                if (db) {
                    db->Close();
                    db.reset();
                }
                if (anticipata) {
                    anticipata->Close();
                    anticipata.reset();
                }
                SecondoSguardo(file, nullptr, !apertoInQuestoProcesso(file));
                ++attese;
            }
        }
        uniscitiTransazione(*db, stato().livello);
    } catch (const fv::FvError &e) {
        return fallita(e);
    } catch (const std::exception &e) {
        // What the system refused on the way (a thread, a lock) fails the
        // opening like any other cause.
        return fallita(fv::FvError(ErrDbImpossibileAprire, kSorgente,
                                   QStringLiteral("Impossibile aprire il database: %1")
                                       .arg(fv::outside::exceptionReason(e))));
    }
    const QString pk = piega(k);
    stato().databases.erase(pk);
    std::erase(stato().ordineDatabases, pk);
    stato().databases[pk] = VoceDatabase{k, std::move(blocco), std::move(db), {}};
    stato().ordineDatabases.push_back(pk);
    return true;
}

ErroreApertura UltimoErroreApriDatabase()
{
    return stato().erroreApertura;
}

void ChiudiDatabase(const QString &chiave, bool compatta)
{
    const QString pk = piega(chiave);
    auto it = stato().databases.find(pk);
    if (it == stato().databases.end())
        nonTrovato(chiave);
    const QString file = it->second.db->Name();
    it->second.db->Close();
    // Kept until the compaction below is over.
    const std::shared_ptr<BloccoArchivio> blocco = std::move(it->second.blocco);
    stato().databases.erase(it);
    std::erase(stato().ordineDatabases, pk);
    if (!compatta || file.isEmpty())
        return;
    // Compact into a copy; only a complete copy replaces the file.
    const QString copia = file + u'_';
    QFile::remove(copia);
    try {
        auto db = Database::Apri(file, false);
        db->Execute(QStringLiteral("VACUUM INTO ?"), {copia});
        db->Close();
        if (QFile::exists(copia) && QFile::remove(file))
            QFile::rename(copia, file);
    } catch (const fv::FvError &) {
        QFile::remove(copia);
    }
}

QString FileModello(const QString &fileDatabase)
{
    QString cartella = Percorsi(PercorsoModelli);
    if (cartella.isEmpty())
        cartella = fv::places::programDir();
    QString nome = QStringLiteral("mdb") + QFileInfo(fileDatabase).fileName();
    const qsizetype zero = nome.indexOf(u'0');
    if (zero >= 0)
        nome = nome.left(zero + 1);
    return cartella + nome;
}

std::unique_ptr<Recordset> CreaTabellaDaModello(const QString &chiaveDatabase, const QString &origine, int tipo)
{
    Database &db = DatabaseRegistrato(chiaveDatabase);
    const qsizetype from = origine.indexOf(QStringLiteral(" FROM "));
    const QString nome = nomeTabellaDaOrigine(origine);
    const qsizetype zero = nome.indexOf(u'0');
    const QString modello = zero >= 0 ? nome.left(zero + 1) : nome;
    if (from > 255 || nome.size() > 255 || modello.size() > 255)
        throw fv::FvError(ErrDbNomeNonValido, kSorgente, QStringLiteral("Nome di tabella troppo lungo."));
    db.CreaTabellaDaModello(nome, FileModello(db.Name()), modello);
    return db.OpenRecordset(nome, tipo);
}

bool ErroreDiDanno(const fv::FvError &e)
{
    return e.number() == ErrDbDanneggiato;
}

QString TestoTabellaDanneggiata(const QString &file, const QString &tabella)
{
    // On a mount that may show a file late, a table is told damaged only
    // once it was read again after the wait.
    const QString letta = VistaInRitardo(file)
                              ? QStringLiteral(", neanche una seconda volta, dopo l'attesa che la cartella di rete "
                                               "mostrasse il file aggiornato")
                              : QString();
    // The table of one return: its family followed by the return's code.
    struct Parte {
        QLatin1StringView famiglia;
        const char *dati;
    };
    static constexpr Parte parti[] = {{QLatin1StringView("Dichiarazione0"), "della Dichiarazione annuale"},
                                      {QLatin1StringView("Comunicazione0"), "della Comunicazione annuale dati"}};
    QString contenuto = QStringLiteral("Le dichiarazioni che contiene non possono essere elencate né modificate");
    for (const Parte &p : parti) {
        if (tabella.size() > p.famiglia.size() && tabella.startsWith(p.famiglia, Qt::CaseInsensitive)) {
            const QString codice = tabella.mid(p.famiglia.size());
            contenuto = QStringLiteral("Contiene i dati %1 di '%2': la dichiarazione '%2' non può essere aperta né "
                                       "modificata")
                            .arg(QLatin1StringView(p.dati), codice);
            break;
        }
    }
    return QStringLiteral("L'archivio delle dichiarazioni '%1' è danneggiato: la tabella '%2' non può essere letta%3.\r\n"
                          "%4, e finché l'archivio resta aperto il programma non scrive nulla in questa tabella.\r\n"
                          "Chiudere il programma e riaprirlo: se la tabella risulta ancora danneggiata, sostituire il "
                          "file con una sua copia di sicurezza, oppure rivolgersi al Servizio assistenza (menu "
                          "Strumenti).")
        .arg(QDir::toNativeSeparators(file), tabella, letta, contenuto);
}

namespace {

VoceDatabase *voceDatabase(const QString &chiave)
{
    auto it = stato().databases.find(piega(chiave));
    return it == stato().databases.end() ? nullptr : &it->second;
}

// Whether the table is marked unreadable, or is the catalogue that the
// reading in the background of the opening (when it is over) found damaged.
bool illeggibile(VoceDatabase &v, const QString &tabella)
{
    const QString t = piega(tabella);
    if (v.illeggibili.count(t))
        return true;
    if (t != piega(ChiaveCatalogo) || !v.db)
        return false;
    const std::optional<fv::FvError> e = v.db->ErroreLetturaInSottofondo();
    if (!e || !ErroreDiDanno(*e))
        return false;
    v.illeggibili.insert(t);
    return true;
}

} // namespace

bool TabellaIlleggibile(const QString &chiaveDatabase, const QString &tabella)
{
    VoceDatabase *v = voceDatabase(chiaveDatabase);
    return v && illeggibile(*v, tabella);
}

void ControllaTabellaLeggibile(const QString &chiaveDatabase, const QString &tabella)
{
    VoceDatabase *v = voceDatabase(chiaveDatabase);
    if (!v)
        nonTrovato(chiaveDatabase);
    if (v->db && v->db->Aperto()) {
        try {
            v->db->connessione()->handle();
        } catch (const fv::FvError &) {
            // Told below when it concerns the table; any other use finds the
            // file as it is.
        }
    }
    if (illeggibile(*v, tabella))
        throw fv::FvError(ErrDbDanneggiato, kSorgente, TestoTabellaDanneggiata(v->db->Name(), tabella));
}

void LeggiTabella(const QString &chiaveDatabase, const QString &tabella, const std::function<void()> &lettura)
{
    ControllaTabellaLeggibile(chiaveDatabase, tabella);
    Database &db = DatabaseRegistrato(chiaveDatabase);
    // A damage seen again: the table is marked, and the error tells it.
    const auto danno = [&](const fv::FvError &e) {
        if (VoceDatabase *v = voceDatabase(chiaveDatabase))
            v->illeggibili.insert(piega(tabella));
        return fv::FvError(e.number(), e.source(), TestoTabellaDanneggiata(db.Name(), tabella));
    };
    try {
        lettura();
        return;
    } catch (const fv::FvError &e) {
        // A table known unreadable (a read of several tables checks each
        // one as it comes to it) is told as it is.
        if (!ErroreDiDanno(e) || TabellaIlleggibile(chiaveDatabase, tabella))
            throw;
        if (!VistaInRitardo(db.Name()))
            throw danno(e);
    }
    // The connection keeps its locks: only the engine's pages are dropped.
    SecondoSguardo(db.Name(), db.connessione()->handle(), false);
    try {
        lettura();
    } catch (const fv::FvError &e) {
        if (!ErroreDiDanno(e))
            throw;
        throw danno(e);
    }
}

QString TabellaNonLetta(const QString &chiaveDatabase, const QString &tabella, const fv::FvError &e)
{
    VoceDatabase *v = voceDatabase(chiaveDatabase);
    const QString file = v && v->db ? v->db->Name() : QString();
    if (ErroreDiDanno(e))
        return TestoTabellaDanneggiata(file, tabella);
    return QStringLiteral("La tabella '%1' dell'archivio delle dichiarazioni '%2' non può essere letta.\r\nErrore %3 %4")
        .arg(tabella, QDir::toNativeSeparators(file), QString::number(e.number()), e.description());
}

ErroreApertura UltimoErroreApriTabella()
{
    return stato().erroreTabella;
}

bool TabellaAperta(const QString &chiave)
{
    auto it = stato().tabelle.find(piega(chiave));
    if (it == stato().tabelle.end())
        return false;
    try {
        return it->second.rs->connessioneAperta();
    } catch (...) {
        return false;
    }
}

bool ApriTabella(const QString &chiaveDatabase, const QString &origine, int tipo, int opzioni, const QString &chiave,
                 bool crea, const QVariantList &parametri)
{
    Q_UNUSED(opzioni);
    stato().erroreTabella = ErroreApertura();
    const QString k = chiave.isEmpty() ? origine : chiave;
    if (TabellaAperta(k)) {
        stato().tabellaCorrente = k;
        return true;
    }
    const QString nome = nomeTabellaDaOrigine(origine);
    std::unique_ptr<Recordset> rs;
    try {
        // A table that looks damaged (on a mount, one another computer has
        // just written) is read again before the failure goes further.
        LeggiTabella(chiaveDatabase, nome, [&] {
            rs = DatabaseRegistrato(chiaveDatabase).OpenRecordset(origine, tipo, parametri);
        });
    } catch (const fv::FvError &apertura) {
        stato().erroreTabella = ErroreApertura{apertura.number(), apertura.description()};
        // A table that is there but cannot be read is not made anew.
        if (ErroreDiDanno(apertura)) {
            if (crea)
                fv::MsgBox(apertura.description(), fv::vbCritical);
            return false;
        }
        if (!crea)
            return false;
        // Nor is one whose opening failed for any other reason than its
        // absence (a network folder whose mount is dying answers neither the
        // reading nor the look for the table): that reason is told.
        if (apertura.number() != ErrDbOggettoNonTrovato) {
            fv::MsgBox(TabellaNonLetta(chiaveDatabase, nome, apertura), fv::vbCritical);
            return false;
        }
        try {
            rs = CreaTabellaDaModello(chiaveDatabase, origine, tipo);
        } catch (const fv::FvError &creazione) {
            bool esiste = false;
            try {
                esiste = DatabaseRegistrato(chiaveDatabase).EsisteTabella(nomeTabellaDaOrigine(origine));
                // Another installation sharing the file created it meanwhile.
                if (esiste)
                    rs = DatabaseRegistrato(chiaveDatabase).OpenRecordset(origine, tipo, parametri);
            } catch (const fv::FvError &) {
            }
            if (!rs) {
                // When the table was there, the reason it did not open is the one to tell.
                mostraErrore(QStringLiteral("Errore nella creazione della tabella '") + origine + u'\'',
                             esiste ? apertura : creazione);
                return false;
            }
        }
    }
    try {
        rs->MoveFirst();
    } catch (const fv::FvError &) {
    }
    stato().tabelle[piega(k)] = VoceTabella{k, std::move(rs)};
    stato().tabellaCorrente = k;
    return true;
}

void ChiudiTabella(const QString &chiave)
{
    auto it = stato().tabelle.find(piega(chiave));
    if (it == stato().tabelle.end())
        nonTrovato(chiave);
    it->second.rs->Close();
    stato().tabelle.erase(it);
    stato().tabellaCorrente.clear();
}

void ChiudiTabellaSeAperta(const QString &chiave)
{
    if (stato().tabelle.find(piega(chiave)) == stato().tabelle.end())
        return;
    try {
        ChiudiTabella(chiave);
    } catch (const fv::FvError &) {
    }
}

Recordset &Tabella(const QString &chiave)
{
    const QString k = chiave.isEmpty() ? stato().tabellaCorrente : chiave;
    auto it = stato().tabelle.find(piega(k));
    if (k.isEmpty() || it == stato().tabelle.end())
        nonTrovato(k);
    return *it->second.rs;
}

QString TabellaCorrente()
{
    return stato().tabellaCorrente;
}

void NuovoRecord(const QString &chiave)
{
    Tabella(chiave).AddNew();
}

void ModificaRecord(const QString &chiave)
{
    Tabella(chiave).Edit();
}

void AggiornaRecord(const QString &chiave)
{
    Recordset &rs = Tabella(chiave);
    rs.Update();
    rs.SetBookmark(rs.LastModified());
}

bool NonFineTabella(const QString &chiave)
{
    return !Tabella(chiave).Eof();
}

namespace {
bool dopoRicerca(Recordset &rs)
{
    const bool trovato = !rs.NoMatch();
    if (!trovato && !rs.Eof()) {
        rs.MoveLast();
        rs.MoveNext();
    }
    return trovato;
}
} // namespace

bool CercaPrimo(const QString &criterio, const QString &chiave, const QVariantList &parametri)
{
    Recordset &rs = Tabella(chiave);
    rs.FindFirst(criterio, parametri);
    return dopoRicerca(rs);
}

bool CercaSuccessivo(const QString &criterio, const QString &chiave, const QVariantList &parametri)
{
    Recordset &rs = Tabella(chiave);
    rs.FindNext(criterio, parametri);
    return dopoRicerca(rs);
}

void IniziaTransazione(const QString &)
{
    Stato &s = stato();
    const int nuovo = s.livello + 1;
    std::vector<Database *> fatti;
    try {
        for (Database *db : databasesInOrdine()) {
            if (nuovo == 1)
                iniziaSu(*db);
            else
                db->Execute(QStringLiteral("SAVEPOINT ") + nomePunto(QString::number(nuovo)));
            fatti.push_back(db);
        }
    } catch (const fv::FvError &) {
        for (Database *db : fatti) {
            try {
                if (nuovo == 1)
                    db->Execute(QStringLiteral("ROLLBACK"));
                else
                    db->Execute(QStringLiteral("RELEASE ") + nomePunto(QString::number(nuovo)));
            } catch (const fv::FvError &) {
            }
        }
        throw;
    }
    s.livello = nuovo;
}

void ConfermaTransazione(const QString &)
{
    Stato &s = stato();
    if (s.livello == 0)
        throw fv::FvError(ErrDbTransazioneAssente, kSorgente, QStringLiteral("Nessuna transazione in corso."));
    auto dbs = databasesInOrdine();
    if (s.livello > 1) {
        for (Database *db : dbs)
            db->Execute(QStringLiteral("RELEASE ") + nomePunto(QString::number(s.livello)));
        --s.livello;
        return;
    }
    // Databases that were only read end first, so that their read locks do
    // not hold up the write of a second connection to the same file.
    std::stable_partition(dbs.begin(), dbs.end(), [](Database *db) {
        return sqlite3_txn_state(db->connessione()->handle(), nullptr) != SQLITE_TXN_WRITE;
    });
    for (Database *db : dbs)
        if (sqlite3_get_autocommit(db->connessione()->handle()) == 0)
            db->Execute(QStringLiteral("COMMIT"));
    s.livello = 0;
}

void AnnullaTransazione(const QString &)
{
    Stato &s = stato();
    if (s.livello == 0)
        throw fv::FvError(ErrDbTransazioneAssente, kSorgente, QStringLiteral("Nessuna transazione in corso."));
    const int livello = s.livello;
    s.livello = livello - 1;
    std::optional<fv::FvError> primo;
    for (Database *db : databasesInOrdine()) {
        try {
            if (livello == 1) {
                if (sqlite3_get_autocommit(db->connessione()->handle()) == 0)
                    db->Execute(QStringLiteral("ROLLBACK"));
            } else {
                const QString sp = nomePunto(QString::number(livello));
                db->Execute(QStringLiteral("ROLLBACK TO ") + sp);
                db->Execute(QStringLiteral("RELEASE ") + sp);
            }
        } catch (const fv::FvError &e) {
            if (!primo)
                primo = e;
        }
    }
    if (primo)
        throw *primo;
}

int LivelloTransazione()
{
    return stato().livello;
}

Transazione::Transazione(const QString &chiave) : chiave_(chiave), livello_(LivelloTransazione())
{
    IniziaTransazione(chiave_);
}

Transazione::~Transazione()
{
    if (finita_)
        return;
    try {
        while (LivelloTransazione() > livello_)
            AnnullaTransazione(chiave_);
    } catch (const fv::FvError &) {
    }
}

void Transazione::Conferma()
{
    ConfermaTransazione(chiave_);
    finita_ = true;
}

void ChiudiTutto()
{
    AbbandonaLetturaAnticipata();
    Stato &s = stato();
    for (auto &[k, v] : s.tabelle)
        v.rs->Close();
    s.tabelle.clear();
    s.tabellaCorrente.clear();
    for (auto &[k, v] : s.databases)
        v.db->Close();
    s.databases.clear();
    s.ordineDatabases.clear();
    s.livello = 0;
}

} // namespace dicor
