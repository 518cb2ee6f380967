#include "app/VistaMontaggio.h"
#include "app/Attese.h"
#include "app/BloccoArchivio.h"
#include "app/FileBlocco.h"
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtEndian>
#include <algorithm>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dicor {

namespace {

QMutex &mutexAttesa()
{
    static QMutex m;
    return m;
}

AttesaVista &attesaInUso()
{
    static AttesaVista a;
    return a;
}

// The folder of a file's name, with its separator ("./" for a bare name).
QString cartellaDi(const QString &file)
{
    const qsizetype barra = file.lastIndexOf(u'/');
    return barra < 0 ? QStringLiteral("./") : file.left(barra + 1);
}

// The size of the open file `fd` as the server has it now.
qint64 dimensioneFresca(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &sx) == 0)
        return static_cast<qint64>(sx.stx_size);
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : -1;
}

int apriInLettura(const QString &file)
{
    return ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
}

// What a look found, and what tells this state of the file from a later one
// (its size and the header's change counters).
struct Esito {
    Sguardo sguardo = Sguardo::Sano;
    QByteArray impronta;
};

// The header of a database: what it says of the file's length.
constexpr int kTesta = 100;

Esito guarda(const QString &file)
{
    Esito e;
    e.sguardo = Sguardo::DaRiguardare;
    const int fd = apriInLettura(file);
    if (fd < 0) {
        // Shown but gone, or gone meanwhile: looked at again. Any other
        // reason is the opening's to tell.
        if (errno != ENOENT)
            e.sguardo = Sguardo::Sano;
        e.impronta = "assente";
        return e;
    }
    const qint64 dimensione = dimensioneFresca(fd);
    QByteArray testa(kTesta, '\0');
    const ssize_t letti = ::pread(fd, testa.data(), kTesta, 0);
    ::close(fd);
    testa.resize(letti < 0 ? 0 : letti);
    e.impronta = QByteArray::number(dimensione) + ':' + testa.mid(24, 4).toHex() + ':' + testa.mid(92, 4).toHex();
    if (dimensione <= 0 || testa.size() < kTesta || !testa.startsWith(QByteArray("SQLite format 3", 16)))
        return e;
    const auto *b = reinterpret_cast<const uchar *>(testa.constData());
    const quint32 grandezzaPagina = qFromBigEndian<quint16>(b + 16) == 1 ? 65536u : qFromBigEndian<quint16>(b + 16);
    const quint32 pagine = qFromBigEndian<quint32>(b + 28);
    // The page count of the header holds while the header's two change
    // counters agree (as the engine itself reads it).
    if (qFromBigEndian<quint32>(b + 24) == qFromBigEndian<quint32>(b + 92)
        && static_cast<qint64>(pagine) * grandezzaPagina > dimensione)
        return e;

    // A journal shown that can no longer be opened was just removed.
    const QString diario = file + QStringLiteral("-journal");
    struct stat st {};
    if (::lstat(QFile::encodeName(diario).constData(), &st) == 0) {
        const int fdDiario = apriInLettura(diario);
        if (fdDiario < 0 && errno == ENOENT)
            return e;
        if (fdDiario >= 0)
            ::close(fdDiario);
    }

    // The engine's own look, read-only: it tells a damaged file, and a
    // journal that it would roll back (which a read-only connection refuses
    // to do) without rolling it back.
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    if (!ErroreDaVistaVecchia(rc))
        e.sguardo = Sguardo::Sano;
    return e;
}

} // namespace

bool VistaInRitardo(const QString &file)
{
    return CartellaDiMontaggio(cartellaDi(file));
}

qint64 RinfrescaVista(const QString &file)
{
    const int fd = apriInLettura(file);
    if (fd < 0)
        return -1;
    const qint64 dimensione = dimensioneFresca(fd);
    ::close(fd);
    return dimensione;
}

bool ErroreDaVistaVecchia(int codiceMotore)
{
    switch (codiceMotore & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return codiceMotore == SQLITE_READONLY_ROLLBACK || codiceMotore == SQLITE_IOERR_SHORT_READ;
    }
}

Sguardo GuardaDatabase(const QString &file)
{
    return guarda(file).sguardo;
}

AttesaVista ImpostaAttesaVista(AttesaVista attesa)
{
    QMutexLocker l(&mutexAttesa());
    return std::exchange(attesaInUso(), std::move(attesa));
}

QString MessaggioAttesaVista(const QString &file)
{
    return QStringLiteral("Attesa che la cartella di rete '%1' mostri aggiornato il file %2...")
        .arg(CartellaPerMessaggio(cartellaDi(file)), QFileInfo(file).fileName());
}

bool AttendiVitaCache(const QString &file, const std::atomic<bool> *interrompi)
{
    AttesaVista attesa;
    {
        QMutexLocker l(&mutexAttesa());
        attesa = attesaInUso();
    }
    const qint64 vita = VitaCacheAttributi();
    if (attesa) {
        attesa(vita, interrompi);
    } else {
        AttesaConMessaggio inAttesa(MessaggioAttesaVista(file), vita);
        inAttesa.pausa(vita, interrompi);
    }
    return !(interrompi && interrompi->load());
}

bool SecondoSguardo(const QString &file, sqlite3 *motore, bool senzaConnessioni, const std::atomic<bool> *interrompi)
{
    if (!AttendiVitaCache(file, interrompi))
        return false;
    if (motore)
        sqlite3_db_release_memory(motore);
    if (senzaConnessioni) {
        RinfrescaVista(file);
        RinfrescaVista(file + QStringLiteral("-journal"));
        DimenticaPagineInMemoria(file);
    }
    return true;
}

int GuardaConPazienza(const QString &file)
{
    Esito prima = guarda(file);
    int attese = 0;
    while (prima.sguardo != Sguardo::Sano) {
        SecondoSguardo(file, nullptr, true);
        ++attese;
        const Esito dopo = guarda(file);
        // A file that looks the same after the wait is what it is; one
        // still changing is given one more wait.
        if (dopo.sguardo == Sguardo::Sano || attese >= 2 || dopo.impronta == prima.impronta)
            break;
        prima = dopo;
    }
    return attese;
}

} // namespace dicor
