#include "app/fvDatabase.h"
#include "app/Attese.h"
#include "app/FileBlocco.h"
#include "app/VistaMontaggio.h"
#include "platform/Currency.h"
#include "platform/ItalianText.h"
#include "platform/OutsideFile.h"
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace dicor {

namespace {

const QString kSorgente = QStringLiteral("fvGestioneTabelle");

// How long a statement waits for a file locked by another installation.
int attesaBloccoMs = 15000;

[[noreturn]] void solleva(int32_t numero, const QString &descrizione)
{
    throw fv::FvError(numero, kSorgente, descrizione);
}

struct ErroreMotore {
    int32_t numero = ErrDbGenerico;
    QString descrizione;
};

// The name a message of the engine gives after `prima`, without the schema's
// own prefix ("no such table: main.Catalogo" gives Catalogo).
QString nomeNelMessaggio(const QByteArray &messaggio, const QByteArray &prima, const QByteArray &dopo = {})
{
    QByteArray nome = messaggio.mid(prima.size());
    if (!dopo.isEmpty() && nome.endsWith(dopo))
        nome.chop(dopo.size());
    if (nome.startsWith("main."))
        nome.remove(0, 5);
    return QString::fromUtf8(nome.trimmed());
}

// The engine's failure `rc` on `db` as the user is told it, in Italian: for
// a file that could not be opened, read or written (a network folder whose
// mount has died) the system's reason behind it, else what the engine's code
// means. The engine's own text, which is English, is never shown: it is only
// read for the table a statement found missing or already there.
ErroreMotore erroreMotore(sqlite3 *db, int rc)
{
    const auto conMotivo = [db](const QString &testo) {
        const int sistema = db ? sqlite3_system_errno(db) : 0;
        return sistema != 0 ? testo + QStringLiteral(": ") + fv::outside::systemReason(sistema) + u'.' : testo + u'.';
    };
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {ErrDbBloccato, QStringLiteral("Il database è in uso da un'altra postazione e non è disponibile: "
                                              "riprovare più tardi.")};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return {ErrDbDanneggiato,
                QStringLiteral("Il file del database è danneggiato o non è un archivio del programma.")};
    case SQLITE_CANTOPEN:
        return {ErrDbImpossibileAprire, conMotivo(QStringLiteral("Impossibile aprire il file del database"))};
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return {ErrDbSolaLettura, QStringLiteral("Il database non può essere modificato.")};
    case SQLITE_FULL:
        return {3035, QStringLiteral("Spazio su disco esaurito.")};
    case SQLITE_IOERR:
        return {3043, conMotivo(QStringLiteral("Errore di lettura o scrittura del file del database"))};
    case SQLITE_CONSTRAINT:
        return {3022, QStringLiteral("Valore non ammesso o già presente.")};
    case SQLITE_NOMEM:
        return {ErrDbGenerico, QStringLiteral("Errore del database: %1.").arg(fv::outside::systemReason(ENOMEM))};
    case SQLITE_ERROR:
        if (db) {
            const QByteArray messaggio(sqlite3_errmsg(db));
            if (messaggio.startsWith("no such table:"))
                return {ErrDbOggettoNonTrovato, QStringLiteral("La tabella '%1' non esiste nell'archivio.")
                                                    .arg(nomeNelMessaggio(messaggio, "no such table:"))};
            if (messaggio.startsWith("table ") && messaggio.endsWith(" already exists"))
                return {ErrDbGenerico, QStringLiteral("La tabella %1 esiste già nell'archivio.")
                                           .arg(nomeNelMessaggio(messaggio, "table ", " already exists"))};
            if (messaggio.startsWith("no such column:"))
                return {ErrDbGenerico, QStringLiteral("La colonna '%1' non esiste nella tabella.")
                                           .arg(nomeNelMessaggio(messaggio, "no such column:"))};
        }
        break;
    default:
        break;
    }
    return {ErrDbGenerico, QStringLiteral("Errore del database (codice %1).").arg(rc)};
}

} // namespace

QString MotivoErroreMotore(sqlite3 *db, int rc)
{
    return erroreMotore(db, rc).descrizione;
}

namespace {

// The engine's error turned into one the user can act on.
[[noreturn]] void sollevaSqlite(sqlite3 *db, int rc)
{
    const ErroreMotore e = erroreMotore(db, rc);
    solleva(e.numero, e.descrizione);
}

std::atomic<bool> g_attesaBloccoMostrata{false};

// The main window's wait for another installation's lock while a statement
// of the window's thread waits for it (touched on that thread only).
std::optional<AttesaConMessaggio> &attesaBlocco()
{
    static std::optional<AttesaConMessaggio> attesa;
    return attesa;
}

bool sulThreadDellaFinestra()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// How long a wait for the lock goes unseen: most writes of another
// installation are over by then.
constexpr qint64 kAttesaBloccoNonMostrata = 250;

// The wait's message: what for, and where.
QString MessaggioAttesaBlocco(const QString &file)
{
    return QStringLiteral("Attesa che un'altra postazione finisca di scrivere nell'archivio delle dichiarazioni "
                          "nella cartella '%1'...")
        .arg(CartellaPerMessaggio(QFileInfo(file).path()));
}

qint64 adessoMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void segnalaCambio();

// The engine asks it while another installation holds the file locked:
// whether to try again (after a pause) or fail. On the window's thread the
// pause is the window's wait, which says so once it has lasted a moment.
int attendiBlocco(void *dati, int volte)
{
    auto *c = static_cast<Connessione *>(dati);
    const qint64 ora = adessoMs();
    if (volte == 0)
        c->inAttesaDal = ora;
    const qint64 passato = ora - c->inAttesaDal;
    const qint64 resto = c->attesaBlocco - passato;
    if (resto <= 0)
        return 0;
    const qint64 pausa = std::min<qint64>(resto, volte < 5 ? qint64(1) << volte : 25);
    if (passato >= kAttesaBloccoNonMostrata && sulThreadDellaFinestra()) {
        if (!attesaBlocco()) {
            attesaBlocco().emplace(MessaggioAttesaBlocco(c->file), c->attesaBlocco);
            g_attesaBloccoMostrata.store(true, std::memory_order_relaxed);
        }
        attesaBlocco()->pausa(pausa);
    } else {
        // The reading in the background: the window's thread, should it
        // wait for the reading, shows the wait itself.
        if (passato >= kAttesaBloccoNonMostrata && !sulThreadDellaFinestra()
            && !c->letturaInAttesaBlocco.exchange(true, std::memory_order_acq_rel))
            segnalaCambio();
        std::this_thread::sleep_for(std::chrono::milliseconds(pausa));
    }
    return 1;
}

// Ends the window's wait for the lock once the statement that waited has
// its answer, whatever it is.
struct FineAttesaBlocco {
    ~FineAttesaBlocco()
    {
        if (g_attesaBloccoMostrata.load(std::memory_order_relaxed) && sulThreadDellaFinestra()) {
            g_attesaBloccoMostrata.store(false, std::memory_order_relaxed);
            attesaBlocco().reset();
        }
    }
};

void impostaAttesaBlocco(Connessione &c, int millisecondi)
{
    c.attesaBlocco = millisecondi;
    sqlite3_busy_handler(c.db, millisecondi > 0 ? attendiBlocco : nullptr, &c);
}

// Prepared statements kept per connection for reuse: a save runs the same
// few statements thousands of times.
constexpr size_t kIstruzioniInCache = 64;
std::unordered_map<sqlite3 *, std::unordered_map<QString, sqlite3_stmt *>> &cacheIstruzioni()
{
    static std::unordered_map<sqlite3 *, std::unordered_map<QString, sqlite3_stmt *>> c;
    return c;
}

void svuotaCache(sqlite3 *db)
{
    auto it = cacheIstruzioni().find(db);
    if (it == cacheIstruzioni().end())
        return;
    for (auto &[sql, st] : it->second)
        sqlite3_finalize(st);
    cacheIstruzioni().erase(it);
}

class Istruzione {
public:
    Istruzione(sqlite3 *db, const QString &sql) : db_(db), sql_(sql)
    {
        auto &cache = cacheIstruzioni()[db];
        auto it = cache.find(sql);
        if (it != cache.end()) {
            // Taken out while in use, so that a nested use prepares its own.
            st_ = it->second;
            cache.erase(it);
            return;
        }
        const QByteArray testo = sql.toUtf8();
        const FineAttesaBlocco fine;
        const int rc = sqlite3_prepare_v2(db, testo.constData(), static_cast<int>(testo.size()), &st_, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st_);
            st_ = nullptr;
            sollevaSqlite(db, rc);
        }
    }
    ~Istruzione()
    {
        if (!st_)
            return;
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        auto &cache = cacheIstruzioni()[db_];
        if (cache.size() >= kIstruzioniInCache) {
            for (auto &[sql, st] : cache)
                sqlite3_finalize(st);
            cache.clear();
        }
        if (!cache.emplace(sql_, st_).second)
            sqlite3_finalize(st_);
    }
    Istruzione(const Istruzione &) = delete;
    Istruzione &operator=(const Istruzione &) = delete;

    void lega(int indice, const QVariant &v)
    {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st_, indice);
        } else if (v.metaType() == QMetaType::fromType<fv::Currency>()) {
            rc = legaTesto(indice, fv::italiano::amountText(v.value<fv::Currency>()));
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(st_, indice, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UChar:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::Long:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(st_, indice, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st_, indice, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(st_, indice, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
                rc = legaTesto(indice, fv::italiano::formatDate(v.toDate()));
                break;
            default:
                rc = legaTesto(indice, v.toString());
            }
        }
        if (rc != SQLITE_OK)
            sollevaSqlite(db_, rc);
    }
    void legaTutti(const QVariantList &valori, int primo = 1)
    {
        for (int i = 0; i < valori.size(); ++i)
            lega(primo + i, valori[i]);
    }
    // True while a row is available.
    bool passo()
    {
        const FineAttesaBlocco fine;
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        sollevaSqlite(db_, rc);
    }
    void azzera()
    {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    QVariant colonna(int i) const
    {
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st_, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st_, i));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st_, i)),
                                              sqlite3_column_bytes(st_, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st_, i)),
                                       sqlite3_column_bytes(st_, i)));
        default:
            return QVariant();
        }
    }
    sqlite3_stmt *st() const { return st_; }
    // The statement of a connection closed meanwhile: finalized, never kept.
    void abbandona()
    {
        sqlite3_finalize(st_);
        st_ = nullptr;
    }

    // Binds a text kept by this statement until it is bound again or the
    // statement goes back to its connection: a text of ASCII characters is
    // written into the buffer of its parameter, which the next rows reuse,
    // with no copy of its own in the engine.
    void legaTestoTenuto(int indice, QStringView t)
    {
        if (indice < 1 || indice > sqlite3_bind_parameter_count(st_))
            solleva(ErrDbGenerico, QStringLiteral("Il parametro %1 non è tra quelli dell'istruzione.").arg(indice));
        const size_t i = static_cast<size_t>(indice) - 1;
        if (testi_.size() <= i)
            testi_.resize(i + 1);
        QByteArray &b = testi_[i];
        b.resize(t.size());
        char *out = b.data();
        for (const QChar c : t) {
            if (c.unicode() >= 0x80) {
                b = t.toUtf8();
                out = nullptr;
                break;
            }
            *out++ = static_cast<char>(c.unicode());
        }
        const int rc = sqlite3_bind_text64(st_, indice, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                           SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            sollevaSqlite(db_, rc);
    }
    void legaIntero(int indice, qint64 valore)
    {
        const int rc = sqlite3_bind_int64(st_, indice, valore);
        if (rc != SQLITE_OK)
            sollevaSqlite(db_, rc);
    }

private:
    int legaTesto(int indice, const QString &t)
    {
        const QByteArray b = t.toUtf8();
        return sqlite3_bind_text64(st_, indice, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    sqlite3 *db_;
    QString sql_;
    sqlite3_stmt *st_ = nullptr;
    // The texts bound by legaTestoTenuto, by parameter.
    std::vector<QByteArray> testi_;
};

// The definition of table `modello` in the template file, read once while
// the file stays as it is.
QString definizioneModello(const QString &fileModello, const QString &modello)
{
    struct Letta {
        QDateTime modificato;
        qint64 dimensione = -1;
        QString definizione;
    };
    static std::unordered_map<QString, Letta> lette;
    const QFileInfo info(fileModello);
    if (!info.exists())
        solleva(ErrDbImpossibileAprire, QStringLiteral("Impossibile trovare il database modello '%1'.").arg(fileModello));
    const QString chiave = info.absoluteFilePath() + u'\n' + modello.toCaseFolded();
    auto it = lette.find(chiave);
    if (it != lette.end() && it->second.modificato == info.lastModified() && it->second.dimensione == info.size())
        return it->second.definizione;
    auto mod = Database::Apri(fileModello, false, true);
    Letta l{info.lastModified(), info.size(),
            mod->Valore(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
                        {modello}).toString()};
    lette[chiave] = l;
    return l.definizione;
}

bool iniziaConSelect(const QString &origine)
{
    const QString t = origine.trimmed();
    return t.size() > 6 && t.left(6).compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) == 0 &&
           t.at(6).isSpace();
}

// A table name as a source may be written bare, in square brackets or in
// double quotes.
QString nomeSenzaQuote(const QString &nome)
{
    QString n = nome.trimmed();
    if (n.size() >= 2 && n.startsWith(u'[') && n.endsWith(u']'))
        return n.mid(1, n.size() - 2);
    if (n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"'))
        return n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return n;
}

bool tipoVero(const QString &dichiarato)
{
    const QString t = dichiarato.toUpper();
    return t.contains(QStringLiteral("BOOL")) || t == QStringLiteral("BIT") || t.contains(QStringLiteral("YESNO"));
}

// A value as a field gives it: the integers of a truth-value column as bool.
QVariant valoreDiCampo(QVariant v, bool colonnaVera)
{
    if (colonnaVera && v.metaType().id() == QMetaType::LongLong)
        return QVariant(v.toLongLong() != 0);
    return v;
}

} // namespace

QString IdentificatoreSql(const QString &nome)
{
    if (nome.isEmpty())
        solleva(ErrDbNomeNonValido, QStringLiteral("Nome di tabella o campo vuoto."));
    for (QChar c : nome)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            solleva(ErrDbNomeNonValido, QStringLiteral("Nome di tabella o campo non valido."));
    QString q = nome;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString NomeTabellaDelCodice(const QString &famiglia, const QString &codice)
{
    const QString c = codice.trimmed();
    if (c.isEmpty() || c.size() > 10)
        solleva(ErrDbNomeNonValido, QStringLiteral("Codice dichiarazione non valido: '%1'.").arg(c));
    for (QChar ch : c)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            solleva(ErrDbNomeNonValido, QStringLiteral("Codice dichiarazione non valido."));
    return famiglia + c;
}

QString TabellaDelCodice(const QString &famiglia, const QString &codice)
{
    return IdentificatoreSql(NomeTabellaDelCodice(famiglia, codice));
}

// ---------------------------------------------------------------------------

struct Connessione::Preparazione {
    std::thread lettore;
    int rc = SQLITE_OK;
    // The failure as the user is told it (erroreMotore), taken on the
    // reader's thread.
    int32_t numero = 0;
    QString errore;
    // Set by the reader as its last act.
    std::atomic<bool> finita{false};
    // The file read, and whether the reader waits for the mount's memory of
    // it; the reading this one waits for first (if any).
    QString file;
    std::atomic<bool> inAttesaVista{false};
    std::shared_ptr<Preparazione> prima;
    // Whoever lets the reading go last waits for its end.
    ~Preparazione()
    {
        if (lettore.joinable())
            lettore.join();
    }
};

namespace {

Database::AvvioLettura &avvioLettura()
{
    static Database::AvvioLettura avvio;
    return avvio;
}

// Starts a reading in the background. A system that has no thread to give
// fails the opening as any other cause does.
std::thread avviaLettura(std::function<void()> corpo)
{
    try {
        if (const Database::AvvioLettura &avvio = avvioLettura())
            return avvio(std::move(corpo));
        return std::thread(std::move(corpo));
    } catch (const std::system_error &e) {
        solleva(ErrDbImpossibileAprire, QStringLiteral("Impossibile avviare la lettura del database in sottofondo: %1")
                                            .arg(fv::outside::exceptionReason(e)));
    }
}

// Counts every reading that ends or starts to wait for a mount, so that
// the one who waits for a reading wakes up at either.
std::atomic<unsigned> &cambiLetture()
{
    static std::atomic<unsigned> cambi{0};
    return cambi;
}

void segnalaCambio()
{
    cambiLetture().fetch_add(1, std::memory_order_release);
    cambiLetture().notify_all();
}

// Marks the reading over when the reader's body ends, by any of its returns.
struct FineLettura {
    std::atomic<bool> &finita;
    ~FineLettura()
    {
        finita.store(true, std::memory_order_release);
        segnalaCambio();
    }
};

// The reading of the file's schema (or the one before it) waiting for the
// mount's memory of the file to pass; null when none waits.
const Connessione::Preparazione *inAttesaDelMontaggio(const Connessione::Preparazione &p)
{
    for (const Connessione::Preparazione *q = &p; q; q = q->prima.get())
        if (!q->finita.load(std::memory_order_acquire) && q->inAttesaVista.load(std::memory_order_acquire))
            return q;
    return nullptr;
}

// Waits for the end of the reading `p`: while it waits for a mount's memory,
// the wait is the window's (it says so, and the window's events run).
void attendiFineLettura(const Connessione::Preparazione &p, const Connessione &c)
{
    std::optional<AttesaConMessaggio> attesa;
    for (;;) {
        const unsigned cambi = cambiLetture().load(std::memory_order_acquire);
        if (p.finita.load(std::memory_order_acquire))
            return;
        if (const Connessione::Preparazione *q = inAttesaDelMontaggio(p)) {
            if (!attesa)
                attesa.emplace(MessaggioAttesaVista(q->file), VitaCacheAttributi());
            attesa->pausa(20);
            continue;
        }
        if (c.letturaInAttesaBlocco.load(std::memory_order_acquire)) {
            if (!attesa)
                attesa.emplace(MessaggioAttesaBlocco(c.file), c.attesaBlocco);
            attesa->pausa(20);
            continue;
        }
        cambiLetture().wait(cambi, std::memory_order_acquire);
    }
}

} // namespace

Connessione::~Connessione()
{
    chiudi();
}

void Connessione::attendiPreparazione(bool sollevaErrore) const
{
    if (!preparazione)
        return;
    // Taken before the wait: the error is told once.
    const std::shared_ptr<Preparazione> p = std::move(preparazione);
    attendiFineLettura(*p, *this);
    letturaInAttesaBlocco.store(false, std::memory_order_release);
    if (p->lettore.joinable())
        p->lettore.join();
    if (p->rc != SQLITE_OK) {
        rcLettura = p->rc;
        numeroLettura = p->numero;
        erroreLettura = p->errore;
    }
    if (sollevaErrore && p->rc != SQLITE_OK)
        solleva(p->numero, p->errore);
}

void Connessione::chiudi()
{
    inChiusura.store(true);
    attendiPreparazione(false);
    if (db) {
        svuotaCache(db);
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

sqlite3 *Connessione::handle() const
{
    attendiPreparazione(true);
    if (!db)
        solleva(ErrDbChiuso, QStringLiteral("Il database è stato chiuso."));
    return db;
}

// ---------------------------------------------------------------------------

namespace {

// The engine's connection to a file, with the layer's settings. A
// connection is never used by two threads at once (the reading of the schema
// in the background is waited for before any other use), so it goes without
// the engine's own lock, which every call would otherwise take and release.
std::shared_ptr<Connessione> apriConnessione(const QString &file, int flags)
{
    sqlite3 *db = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    auto conn = std::make_shared<Connessione>();
    conn->db = db;
    conn->file = QFileInfo(file).absoluteFilePath();
    if (rc != SQLITE_OK)
        sollevaSqlite(db, rc);
    sqlite3_extended_result_codes(db, 1);
    impostaAttesaBlocco(*conn, attesaBloccoMs);
    return conn;
}

} // namespace

namespace {

// Makes the new database `file` appear whole, marked as the program's: it is
// prepared under a name of its own beside it and then takes its name in one
// step, which fails when another installation gave its own file that name
// first (that one is then used). So no installation ever finds the file half
// made. False when the file system can do neither step (the file is then
// made in its place).
bool creaIntero(const QString &file)
{
    const QFileInfo fi(file);
    const QString provvisorio = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.'
                                + QString::number(QRandomGenerator::system()->generate64(), 16)
                                + QStringLiteral(".nuovo");
    const QByteArray da = QFile::encodeName(provvisorio);
    const QByteArray a = QFile::encodeName(fi.absoluteFilePath());
    try {
        auto conn = apriConnessione(provvisorio, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const QByteArray sql = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA application_id="
                               + QByteArray::number(IdApplicazioneProgramma) + ';';
        const int rc = sqlite3_exec(conn->db, sql.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            sollevaSqlite(conn->db, rc);
        conn->chiudi();
    } catch (...) {
        ::unlink(da.constData());
        throw;
    }
    if (::link(da.constData(), a.constData()) == 0 || errno == EEXIST) {
        ::unlink(da.constData());
        return true;
    }
    if (::renameat2(AT_FDCWD, da.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const bool altrui = errno == EEXIST;
    ::unlink(da.constData());
    return altrui;
}

} // namespace

std::unique_ptr<Database> Database::Apri(const QString &file, bool crea, bool solaLettura)
{
    bool esiste = QFileInfo::exists(file);
    if (!esiste && (!crea || solaLettura))
        solleva(ErrDbImpossibileAprire, QStringLiteral("Il file '%1' non esiste.").arg(file));
    if (!esiste)
        esiste = creaIntero(file);
    int flags = solaLettura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (!esiste)
        flags |= SQLITE_OPEN_CREATE;
    std::unique_ptr<Database> d(new Database);
    d->conn_ = apriConnessione(file, flags);
    // Reading the schema tells a damaged or foreign file at once.
    d->Valore(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!solaLettura) {
        d->Valore(QStringLiteral("PRAGMA journal_mode=DELETE"));
        d->Execute(QStringLiteral("PRAGMA synchronous=FULL"));
        if (!esiste)
            d->Contrassegna();
    }
    return d;
}

namespace {

// Runs one statement to its end on the engine alone (none of this layer's
// shared state is touched outside the main thread); a failure is kept in
// `esito`.
bool eseguiSulMotore(sqlite3 *db, const QByteArray &sql, Connessione::Preparazione &esito);

} // namespace

std::unique_ptr<Database> Database::ApriSchemaInSottofondo(const QString &file, const QString &tabellaDaLeggere)
{
    std::unique_ptr<Database> d = LeggiSchemaInAnticipo(file, tabellaDaLeggere);
    d->CompletaAperturaInSottofondo();
    return d;
}

std::unique_ptr<Database> Database::LeggiSchemaInAnticipo(const QString &file, const QString &tabellaDaLeggere)
{
    if (!QFileInfo::exists(file))
        solleva(ErrDbImpossibileAprire, QStringLiteral("Il file '%1' non esiste.").arg(file));
    auto conn = apriConnessione(file, SQLITE_OPEN_READWRITE);
    sqlite3 *db = conn->db;

    // What Apri reads at once; nothing is written.
    auto p = std::make_shared<Connessione::Preparazione>();
    const QByteArray tabella = tabellaDaLeggere.toUtf8();
    const QByteArray lettura =
        tabella.isEmpty() ? QByteArray() : ("SELECT count(*) FROM " + IdentificatoreSql(tabellaDaLeggere)).toUtf8();
    Connessione::Preparazione *esito = p.get();
    p->file = file;
    // Where the file system may show an old size of the file (another
    // computer has just grown it), what looks damaged is read again once
    // that has surely gone; the engine keeps none of the pages it read.
    const bool inRitardo = VistaInRitardo(file);
    const std::atomic<bool> *chiusura = &conn->inChiusura;
    p->lettore = avviaLettura([db, tabella, lettura, esito, inRitardo, chiusura, file] {
        const FineLettura fine{esito->finita};
        const auto leggi = [&] {
            if (!eseguiSulMotore(db, "SELECT count(*) FROM sqlite_master", *esito))
                return false;
            return tabella.isEmpty()
                   || sqlite3_table_column_metadata(db, "main", tabella.constData(), nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr) != SQLITE_OK
                   || eseguiSulMotore(db, lettura, *esito);
        };
        if (leggi() || !inRitardo || !ErroreDaVistaVecchia(esito->rc))
            return;
        esito->inAttesaVista.store(true, std::memory_order_release);
        segnalaCambio();
        if (!SecondoSguardo(file, db, false, chiusura))
            return;
        esito->rc = SQLITE_OK;
        esito->numero = 0;
        esito->errore.clear();
        leggi();
    });
    conn->preparazione = std::move(p);
    std::unique_ptr<Database> d(new Database);
    d->conn_ = conn;
    return d;
}

void Database::CompletaAperturaInSottofondo()
{
    if (!conn_ || !conn_->db)
        return;
    // What Apri writes at once, after the reading still under way (if any)
    // and only when that reading went well; its error stays the one told.
    std::shared_ptr<Connessione::Preparazione> prima = std::move(conn_->preparazione);
    auto p = std::make_shared<Connessione::Preparazione>();
    p->prima = prima;
    sqlite3 *db = conn_->db;
    Connessione::Preparazione *esito = p.get();
    p->lettore = avviaLettura([db, prima, esito] {
        const FineLettura fine{esito->finita};
        if (prima) {
            if (prima->lettore.joinable())
                prima->lettore.join();
            if (prima->rc != SQLITE_OK) {
                esito->rc = prima->rc;
                esito->numero = prima->numero;
                esito->errore = prima->errore;
                return;
            }
        }
        if (eseguiSulMotore(db, "PRAGMA journal_mode=DELETE", *esito))
            eseguiSulMotore(db, "PRAGMA synchronous=FULL", *esito);
    });
    conn_->preparazione = std::move(p);
}

namespace {

bool eseguiSulMotore(sqlite3 *db, const QByteArray &sql, Connessione::Preparazione &esito)
{
    sqlite3_stmt *st = nullptr;
    int r = sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
    if (r == SQLITE_OK)
        do
            r = sqlite3_step(st);
        while (r == SQLITE_ROW);
    if (r == SQLITE_DONE)
        r = SQLITE_OK;
    if (r != SQLITE_OK) {
        esito.rc = r;
        const ErroreMotore e = erroreMotore(db, r);
        esito.numero = e.numero;
        esito.errore = e.descrizione;
    }
    sqlite3_finalize(st);
    return r == SQLITE_OK;
}

} // namespace

void Database::ImpostaAvvioLettura(AvvioLettura avvio)
{
    avvioLettura() = std::move(avvio);
}

int Database::IdApplicazione()
{
    return static_cast<int>(Valore(QStringLiteral("PRAGMA application_id")).toLongLong());
}

void Database::Contrassegna()
{
    Execute(QStringLiteral("PRAGMA application_id=%1").arg(IdApplicazioneProgramma));
}

Database::~Database() = default;

void Database::DimenticaPagine()
{
    sqlite3_db_release_memory(conn_->handle());
}

QString Database::Name() const
{
    return conn_ ? conn_->file : QString();
}

bool Database::Aperto() const
{
    return conn_ && conn_->db;
}

bool Database::LetturaInSottofondoInCorso() const
{
    return conn_ && conn_->preparazione && !conn_->preparazione->finita.load(std::memory_order_acquire);
}

std::optional<fv::FvError> Database::ErroreLetturaInSottofondo() const
{
    if (!conn_)
        return std::nullopt;
    int rc = conn_->rcLettura;
    int32_t numero = conn_->numeroLettura;
    QString errore = conn_->erroreLettura;
    if (const std::shared_ptr<Connessione::Preparazione> &p = conn_->preparazione) {
        if (!p->finita.load(std::memory_order_acquire))
            return std::nullopt;
        rc = p->rc;
        numero = p->numero;
        errore = p->errore;
    }
    if (rc == SQLITE_OK)
        return std::nullopt;
    return fv::FvError(numero, kSorgente, errore);
}

void Database::Close()
{
    if (conn_)
        conn_->chiudi();
}

void Database::ImpostaAttesaPredefinita(int millisecondi)
{
    attesaBloccoMs = millisecondi;
}

int Database::AttesaPredefinita()
{
    return attesaBloccoMs;
}

void Database::ImpostaAttesaBlocco(int millisecondi)
{
    conn_->handle();
    impostaAttesaBlocco(*conn_, millisecondi);
}

int Database::AttesaBlocco() const
{
    return conn_ ? conn_->attesaBlocco : attesaBloccoMs;
}

int Database::Execute(const QString &sql, const QVariantList &parametri)
{
    sqlite3 *db = conn_->handle();
    Istruzione st(db, sql);
    st.legaTutti(parametri);
    while (st.passo()) {
    }
    return sqlite3_changes(db);
}

QVariant Database::Valore(const QString &sql, const QVariantList &parametri)
{
    Istruzione st(conn_->handle(), sql);
    st.legaTutti(parametri);
    return st.passo() ? st.colonna(0) : QVariant();
}

bool Database::EsisteTabella(const QString &nome)
{
    sqlite3 *db = conn_->handle();
    // A statement on the schema first: when another installation has
    // changed it, the engine reads it again before the answer below.
    Valore(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
    // The table is found in the schema held in memory (names compare
    // without regard to case), not by a pass over every table.
    const QByteArray n = nome.toUtf8();
    const FineAttesaBlocco fine;
    const int rc = sqlite3_table_column_metadata(db, "main", n.constData(), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    if (rc == SQLITE_ERROR && QByteArray(sqlite3_errmsg(db)).startsWith("no such table"))
        return false;
    sollevaSqlite(db, rc);
}

void Database::EliminaTabella(const QString &nome)
{
    Execute(QStringLiteral("DROP TABLE IF EXISTS ") + IdentificatoreSql(nome));
}

void Database::CreaTabellaDaModello(const QString &nome, const QString &fileModello, const QString &modello)
{
    const QString definizione = definizioneModello(fileModello, modello);
    const qsizetype parentesi = definizione.indexOf(u'(');
    if (definizione.isEmpty() || parentesi < 0)
        solleva(ErrDbOggettoNonTrovato, QStringLiteral("La tabella '%1' non esiste nel database modello.").arg(modello));
    // The template's columns and constraints under the new name.
    Execute(QStringLiteral("CREATE TABLE ") + IdentificatoreSql(nome) + u' ' + definizione.mid(parentesi));
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString &origine, int tipo, const QVariantList &parametri)
{
    sqlite3 *db = conn_->handle();
    QString sql;
    QString tabella;
    if (iniziaConSelect(origine)) {
        sql = origine;
        // The table a query reads: the word after " FROM ".
        const qsizetype from = origine.indexOf(QStringLiteral(" FROM "), 0, Qt::CaseInsensitive);
        if (from >= 0) {
            QString resto = origine.mid(from + 6).trimmed();
            if (resto.startsWith(u'[')) {
                const qsizetype fine = resto.indexOf(u']');
                tabella = fine > 0 ? resto.mid(1, fine - 1) : QString();
            } else if (resto.startsWith(u'"')) {
                QString n;
                qsizetype i = 1;
                for (; i < resto.size(); ++i) {
                    if (resto[i] == u'"') {
                        if (i + 1 < resto.size() && resto[i + 1] == u'"') {
                            n += u'"';
                            ++i;
                        } else {
                            break;
                        }
                    } else {
                        n += resto[i];
                    }
                }
                tabella = i < resto.size() ? n : QString();
            } else {
                qsizetype fine = 0;
                while (fine < resto.size() && (resto[fine].isLetterOrNumber() || resto[fine] == u'_'))
                    ++fine;
                tabella = resto.left(fine);
            }
        }
    } else {
        tabella = nomeSenzaQuote(origine);
        sql = QStringLiteral("SELECT * FROM ") + IdentificatoreSql(tabella);
    }

    std::unique_ptr<Recordset> rs(new Recordset);
    rs->conn_ = conn_;
    rs->origine_ = origine;
    rs->tipo_ = tipo;

    std::unique_ptr<Istruzione> st;
    if ((tipo == dbOpenDynaset || tipo == dbOpenTable) && !tabella.isEmpty()) {
        // An updatable record set also reads the row ids of its table.
        const QString trimmed = sql.trimmed();
        const QString conId = QStringLiteral("SELECT _rowid_ AS \"__rid__\", ") + trimmed.mid(7);
        try {
            st = std::make_unique<Istruzione>(db, conId);
            const char *tab = sqlite3_column_table_name(st->st(), 1);
            if (sqlite3_column_count(st->st()) < 2 ||
                (tab && QString::fromUtf8(tab).compare(tabella, Qt::CaseInsensitive) != 0))
                st.reset();
        } catch (const fv::FvError &) {
            st.reset();
        }
        if (st)
            rs->tabella_ = tabella;
    }
    if (!st)
        st = std::make_unique<Istruzione>(db, sql);
    st->legaTutti(parametri);
    const int primo = rs->tabella_.isEmpty() ? 0 : 1;
    const int colonne = sqlite3_column_count(st->st());
    for (int i = primo; i < colonne; ++i) {
        const char *tipoDich = sqlite3_column_decltype(st->st(), i);
        const QString tipo = tipoDich ? QString::fromUtf8(tipoDich) : QString();
        rs->campi_.push_back({QString::fromUtf8(sqlite3_column_name(st->st(), i)), tipo, tipoVero(tipo)});
    }
    while (st->passo()) {
        Recordset::Riga r;
        if (primo)
            r.rowid = sqlite3_column_int64(st->st(), 0);
        r.valori.reserve(colonne - primo);
        for (int i = primo; i < colonne; ++i)
            r.valori.push_back(rs->convertiLettura(st->colonna(i), i - primo));
        rs->righe_.push_back(std::move(r));
    }
    rs->vive_ = static_cast<int>(rs->righe_.size());
    rs->pos_ = 0;
    return rs;
}

// ---------------------------------------------------------------------------

struct Lettura::Stato {
    std::shared_ptr<Connessione> conn;
    sqlite3 *db = nullptr;
    std::unique_ptr<Istruzione> st;
    std::vector<QString> nomi;
    std::vector<QString> tipi; // declared types
    std::vector<bool> veri;
    bool riga = false;      // a row is current
    bool anticipata = false; // the first row, read by Leggi, not handed out yet
    bool corrente(int indice) const
    {
        return indice >= 0 && indice < static_cast<int>(nomi.size()) && riga && !anticipata && conn->db == db;
    }
};

std::unique_ptr<Lettura> Database::Leggi(const QString &sql, const QVariantList &parametri)
{
    auto s = std::make_unique<Lettura::Stato>();
    s->conn = conn_;
    s->db = conn_->handle();
    s->st = std::make_unique<Istruzione>(s->db, sql);
    s->st->legaTutti(parametri);
    const int colonne = sqlite3_column_count(s->st->st());
    s->nomi.reserve(colonne);
    s->tipi.reserve(colonne);
    s->veri.reserve(colonne);
    for (int i = 0; i < colonne; ++i) {
        const char *tipoDich = sqlite3_column_decltype(s->st->st(), i);
        const QString tipo = tipoDich ? QString::fromUtf8(tipoDich) : QString();
        s->nomi.push_back(QString::fromUtf8(sqlite3_column_name(s->st->st(), i)));
        s->tipi.push_back(tipo);
        s->veri.push_back(tipoVero(tipo));
    }
    s->riga = s->st->passo();
    s->anticipata = true;
    return std::unique_ptr<Lettura>(new Lettura(std::move(s)));
}

Lettura::Lettura(std::unique_ptr<Stato> stato) : s_(std::move(stato)) {}

// ---------------------------------------------------------------------------

struct Scrittura::Stato {
    std::shared_ptr<Connessione> conn;
    sqlite3 *db = nullptr;
    std::unique_ptr<Istruzione> st;
    // The statement, while its database is still open.
    Istruzione &aperta() const
    {
        if (conn->db != db)
            solleva(ErrDbChiuso, QStringLiteral("Il database è stato chiuso."));
        return *st;
    }
};

std::unique_ptr<Scrittura> Database::Scrivi(const QString &sql)
{
    auto s = std::make_unique<Scrittura::Stato>();
    s->conn = conn_;
    s->db = conn_->handle();
    s->st = std::make_unique<Istruzione>(s->db, sql);
    return std::unique_ptr<Scrittura>(new Scrittura(std::move(s)));
}

Scrittura::Scrittura(std::unique_ptr<Stato> stato) : s_(std::move(stato)) {}

Scrittura::~Scrittura()
{
    if (s_->conn->db != s_->db)
        s_->st->abbandona();
}

void Scrittura::Testo(int indice, QStringView testo)
{
    s_->aperta().legaTestoTenuto(indice, testo);
}

void Scrittura::Intero(int indice, qint64 valore)
{
    s_->aperta().legaIntero(indice, valore);
}

int Scrittura::Esegui()
{
    Istruzione &st = s_->aperta();
    // Every run, also a failed one, leaves the statement ready for the next.
    const auto azzera = qScopeGuard([&st] { sqlite3_reset(st.st()); });
    while (st.passo()) {
    }
    return sqlite3_changes(s_->db);
}

// ---------------------------------------------------------------------------

Lettura::~Lettura()
{
    if (s_->conn->db != s_->db)
        s_->st->abbandona();
}

bool Lettura::Avanza()
{
    if (s_->anticipata) {
        s_->anticipata = false;
        return s_->riga;
    }
    if (!s_->riga)
        return false;
    if (s_->conn->db != s_->db)
        solleva(ErrDbChiuso, QStringLiteral("Il database è stato chiuso."));
    s_->riga = s_->st->passo();
    return s_->riga;
}

int Lettura::NumeroCampi() const
{
    return static_cast<int>(s_->nomi.size());
}

QString Lettura::NomeCampo(int indice) const
{
    return indice >= 0 && indice < NumeroCampi() ? s_->nomi[static_cast<size_t>(indice)] : QString();
}

QString Lettura::TipoDichiarato(int indice) const
{
    return indice >= 0 && indice < NumeroCampi() ? s_->tipi[static_cast<size_t>(indice)] : QString();
}

int Lettura::IndiceCampo(const QString &nome) const
{
    for (int i = 0; i < NumeroCampi(); ++i)
        if (s_->nomi[static_cast<size_t>(i)].compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Lettura::Campo(int indice) const
{
    if (indice < 0 || indice >= NumeroCampi())
        solleva(ErrDbElementoNonTrovato, QStringLiteral("Elemento non trovato nell'insieme."));
    if (s_->conn->db != s_->db)
        solleva(ErrDbChiuso, QStringLiteral("Il database è stato chiuso."));
    if (!s_->riga || s_->anticipata)
        solleva(ErrDbNessunRecordCorrente, QStringLiteral("Nessun record corrente."));
    return valoreDiCampo(s_->st->colonna(indice), s_->veri[static_cast<size_t>(indice)]);
}

QString Lettura::Testo(int indice) const
{
    if (s_->corrente(indice) && sqlite3_column_type(s_->st->st(), indice) == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s_->st->st(), indice)),
                                 sqlite3_column_bytes(s_->st->st(), indice));
    return Campo(indice).toString();
}

std::optional<qint64> Lettura::Intero(int indice) const
{
    if (s_->corrente(indice) && sqlite3_column_type(s_->st->st(), indice) == SQLITE_INTEGER)
        return static_cast<qint64>(sqlite3_column_int64(s_->st->st(), indice));
    Campo(indice); // raises for a missing field or no current row
    return std::nullopt;
}

Lettura::TipoColonna Lettura::Tipo(int indice) const
{
    if (!s_->corrente(indice))
        return ColonnaNulla;
    switch (sqlite3_column_type(s_->st->st(), indice)) {
    case SQLITE_INTEGER:
        return ColonnaIntera;
    case SQLITE_FLOAT:
        return ColonnaDecimale;
    case SQLITE_TEXT:
        return ColonnaTesto;
    case SQLITE_BLOB:
        return ColonnaBinaria;
    default:
        return ColonnaNulla;
    }
}

QByteArrayView Lettura::Utf8(int indice) const
{
    if (!s_->corrente(indice))
        return {};
    sqlite3_stmt *st = s_->st->st();
    const auto *testo = reinterpret_cast<const char *>(sqlite3_column_text(st, indice));
    return testo ? QByteArrayView(testo, sqlite3_column_bytes(st, indice)) : QByteArrayView();
}

// ---------------------------------------------------------------------------

sqlite3 *Recordset::db() const
{
    if (chiuso_)
        solleva(ErrDbChiuso, QStringLiteral("Il recordset è stato chiuso."));
    return conn_->handle();
}

QVariant Recordset::convertiLettura(const QVariant &v, int indice) const
{
    return valoreDiCampo(v, campi_[static_cast<size_t>(indice)].vero);
}

int Recordset::RecordCount() const
{
    return vive_;
}

bool Recordset::Eof() const
{
    return pos_ >= static_cast<int>(righe_.size()) || vive_ == 0;
}

bool Recordset::Bof() const
{
    return pos_ < 0 || vive_ == 0;
}

void Recordset::MoveFirst()
{
    db();
    for (int i = 0; i < static_cast<int>(righe_.size()); ++i)
        if (!righe_[static_cast<size_t>(i)].eliminata) {
            pos_ = i;
            return;
        }
    solleva(ErrDbNessunRecordCorrente, QStringLiteral("Nessun record corrente."));
}

void Recordset::MoveLast()
{
    db();
    for (int i = static_cast<int>(righe_.size()) - 1; i >= 0; --i)
        if (!righe_[static_cast<size_t>(i)].eliminata) {
            pos_ = i;
            return;
        }
    solleva(ErrDbNessunRecordCorrente, QStringLiteral("Nessun record corrente."));
}

void Recordset::MoveNext()
{
    db();
    if (Eof())
        solleva(ErrDbNessunRecordCorrente, QStringLiteral("Nessun record corrente."));
    do {
        ++pos_;
    } while (pos_ < static_cast<int>(righe_.size()) && righe_[static_cast<size_t>(pos_)].eliminata);
}

void Recordset::MovePrevious()
{
    db();
    if (Bof())
        solleva(ErrDbNessunRecordCorrente, QStringLiteral("Nessun record corrente."));
    do {
        --pos_;
    } while (pos_ >= 0 && righe_[static_cast<size_t>(pos_)].eliminata);
}

QString Recordset::NomeCampo(int indice) const
{
    if (indice < 0 || indice >= NumeroCampi())
        solleva(ErrDbElementoNonTrovato, QStringLiteral("Elemento non trovato nell'insieme."));
    return campi_[static_cast<size_t>(indice)].nome;
}

QString Recordset::TipoDichiarato(int indice) const
{
    if (indice < 0 || indice >= NumeroCampi())
        return QString();
    return campi_[static_cast<size_t>(indice)].tipoDichiarato;
}

int Recordset::IndiceCampo(const QString &nome) const
{
    for (int i = 0; i < NumeroCampi(); ++i)
        if (campi_[static_cast<size_t>(i)].nome.compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Recordset::richiediCorrente() const
{
    if (pos_ < 0 || pos_ >= static_cast<int>(righe_.size()) || righe_[static_cast<size_t>(pos_)].eliminata)
        solleva(ErrDbNessunRecordCorrente, QStringLiteral("Nessun record corrente."));
}

QVariant Recordset::Campo(const QString &nome) const
{
    const int i = IndiceCampo(nome);
    if (i < 0)
        solleva(ErrDbElementoNonTrovato, QStringLiteral("Campo '%1' non trovato nell'insieme.").arg(nome));
    return Campo(i);
}

QVariant Recordset::Campo(int indice) const
{
    db();
    NomeCampo(indice);
    if (modo_ != dbEditNone)
        return buffer_[static_cast<size_t>(indice)];
    richiediCorrente();
    return righe_[static_cast<size_t>(pos_)].valori[static_cast<size_t>(indice)];
}

void Recordset::ImpostaCampo(const QString &nome, const QVariant &valore)
{
    db();
    const int i = IndiceCampo(nome);
    if (i < 0)
        solleva(ErrDbElementoNonTrovato, QStringLiteral("Campo '%1' non trovato nell'insieme.").arg(nome));
    if (modo_ == dbEditNone)
        solleva(ErrDbEdit, QStringLiteral("Aggiornamento senza AddNew o Edit."));
    buffer_[static_cast<size_t>(i)] = valore;
    buffer_modificato_[static_cast<size_t>(i)] = true;
}

void Recordset::AddNew()
{
    db();
    if (!Aggiornabile())
        solleva(ErrDbSolaLettura, QStringLiteral("Il recordset è di sola lettura."));
    modo_ = dbEditAdd;
    buffer_.assign(campi_.size(), QVariant());
    buffer_modificato_.assign(campi_.size(), false);
}

void Recordset::Edit()
{
    db();
    if (!Aggiornabile())
        solleva(ErrDbSolaLettura, QStringLiteral("Il recordset è di sola lettura."));
    richiediCorrente();
    modo_ = dbEditInProgress;
    buffer_ = righe_[static_cast<size_t>(pos_)].valori;
    buffer_modificato_.assign(campi_.size(), false);
}

void Recordset::CancelUpdate()
{
    modo_ = dbEditNone;
    buffer_.clear();
    buffer_modificato_.clear();
}

const Recordset::Inserimento &Recordset::inserimento()
{
    for (const auto &[colonne, ins] : inserimenti_)
        if (colonne == buffer_modificato_)
            return ins;
    const QString tab = IdentificatoreSql(tabella_);
    QStringList colonne;
    QStringList segni;
    for (size_t i = 0; i < campi_.size(); ++i)
        if (buffer_modificato_[i]) {
            colonne << IdentificatoreSql(campi_[i].nome);
            segni << QStringLiteral("?");
        }
    Inserimento ins;
    ins.sql = colonne.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tab)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(tab, colonne.join(u','), segni.join(u','));
    ins.sql += QStringLiteral(" RETURNING _rowid_, *");
    // The columns it gives back: the row id, then those of the table.
    Istruzione st(db(), ins.sql);
    const int n = sqlite3_column_count(st.st());
    ins.campi.push_back(-1);
    for (int c = 1; c < n; ++c) {
        const int i = IndiceCampo(QString::fromUtf8(sqlite3_column_name(st.st(), c)));
        ins.campi.push_back(i >= 0 ? i : -2);
    }
    inserimenti_.emplace_back(buffer_modificato_, std::move(ins));
    return inserimenti_.back().second;
}

void Recordset::Update()
{
    sqlite3 *d = db();
    if (modo_ == dbEditNone)
        solleva(ErrDbEdit, QStringLiteral("Aggiornamento senza AddNew o Edit."));
    if (modo_ == dbEditAdd) {
        const Inserimento &ins = inserimento();
        Riga r;
        r.valori = buffer_;
        {
            // What the table made of the row (defaults, conversions) comes
            // back from the insert itself.
            Istruzione st(d, ins.sql);
            int parametro = 1;
            for (size_t i = 0; i < campi_.size(); ++i)
                if (buffer_modificato_[i])
                    st.lega(parametro++, buffer_[i]);
            if (!st.passo())
                solleva(ErrDbGenerico, QStringLiteral("Il record non è stato aggiunto."));
            for (size_t c = 0; c < ins.campi.size(); ++c) {
                const int i = ins.campi[c];
                if (i == -1)
                    r.rowid = sqlite3_column_int64(st.st(), static_cast<int>(c));
                else if (i >= 0)
                    r.valori[static_cast<size_t>(i)] = convertiLettura(st.colonna(static_cast<int>(c)), i);
            }
        }
        righe_.push_back(std::move(r));
        ++vive_;
        ultimoModificato_ = static_cast<qint64>(righe_.size()) - 1;
    } else {
        richiediCorrente();
        QStringList colonne;
        QVariantList valori;
        for (size_t i = 0; i < campi_.size(); ++i)
            if (buffer_modificato_[i]) {
                colonne << IdentificatoreSql(campi_[i].nome);
                valori << buffer_[i];
            }
        const QString tab = IdentificatoreSql(tabella_);
        Riga &r = righe_[static_cast<size_t>(pos_)];
        if (!colonne.isEmpty()) {
            QStringList assegna;
            for (const QString &c : colonne)
                assegna << c + QStringLiteral("=?");
            Istruzione st(d, QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_=?").arg(tab, assegna.join(u',')));
            st.legaTutti(valori);
            st.lega(static_cast<int>(valori.size()) + 1, r.rowid);
            st.passo();
        }
        for (size_t i = 0; i < campi_.size(); ++i)
            if (buffer_modificato_[i])
                r.valori[i] = buffer_[i].metaType().id() == QMetaType::Bool || buffer_[i].isNull()
                                  ? buffer_[i]
                                  : convertiLettura(buffer_[i], static_cast<int>(i));
        ultimoModificato_ = pos_;
    }
    CancelUpdate();
}

void Recordset::Delete()
{
    sqlite3 *d = db();
    if (!Aggiornabile())
        solleva(ErrDbSolaLettura, QStringLiteral("Il recordset è di sola lettura."));
    richiediCorrente();
    Riga &r = righe_[static_cast<size_t>(pos_)];
    Istruzione st(d, QStringLiteral("DELETE FROM %1 WHERE _rowid_=?").arg(IdentificatoreSql(tabella_)));
    st.lega(1, r.rowid);
    st.passo();
    r.eliminata = true;
    --vive_;
}

qint64 Recordset::Bookmark() const
{
    db();
    richiediCorrente();
    return pos_;
}

void Recordset::SetBookmark(qint64 segnalibro)
{
    db();
    if (segnalibro < 0 || segnalibro >= static_cast<qint64>(righe_.size()) ||
        righe_[static_cast<size_t>(segnalibro)].eliminata)
        solleva(ErrDbNessunRecordCorrente, QStringLiteral("Segnalibro non valido."));
    pos_ = static_cast<int>(segnalibro);
}

qint64 Recordset::LastModified() const
{
    if (ultimoModificato_ < 0)
        solleva(ErrDbNessunRecordCorrente, QStringLiteral("Nessun record modificato."));
    return ultimoModificato_;
}

void Recordset::trova(int da, const QString &criterio, const QVariantList &parametri)
{
    sqlite3 *d = db();
    noMatch_ = true;
    // Each record is offered to the engine as one row whose fields compare
    // without regard to case, and the condition is tested on it.
    QStringList colonne;
    for (size_t i = 0; i < campi_.size(); ++i)
        colonne << QStringLiteral("?%1 COLLATE NOCASE AS %2").arg(i + 1).arg(IdentificatoreSql(campi_[i].nome));
    const QString sql = QStringLiteral("SELECT 1 FROM (SELECT %1) WHERE (%2)").arg(colonne.join(u','), criterio);
    Istruzione st(d, sql);
    const int primoParametro = static_cast<int>(campi_.size()) + 1;
    for (int i = std::max(da, 0); i < static_cast<int>(righe_.size()); ++i) {
        const Riga &r = righe_[static_cast<size_t>(i)];
        if (r.eliminata)
            continue;
        st.azzera();
        for (size_t c = 0; c < r.valori.size(); ++c)
            st.lega(static_cast<int>(c) + 1, r.valori[c]);
        st.legaTutti(parametri, primoParametro);
        if (st.passo()) {
            pos_ = i;
            noMatch_ = false;
            return;
        }
    }
}

void Recordset::FindFirst(const QString &criterio, const QVariantList &parametri)
{
    trova(0, criterio, parametri);
}

void Recordset::FindNext(const QString &criterio, const QVariantList &parametri)
{
    trova(pos_ + 1, criterio, parametri);
}

void Recordset::Close()
{
    chiuso_ = true;
    righe_.clear();
    vive_ = 0;
    inserimenti_.clear();
    CancelUpdate();
}

} // namespace dicor
