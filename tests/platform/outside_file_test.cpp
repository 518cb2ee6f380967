// Files from outside: only regular files are read, never beyond the limit,
// and their text is told apart by how it is written.
#include "common/FileNonOrdinari.h"
#include "common/LimiteDimensioneFile.h"
#include "common/TempHome.h"
#include "platform/OutsideFile.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <new>
#include <system_error>

using namespace fv::outside;

namespace {

void scrivi(const QString &file, const QByteArray &dati)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dati);
}

TEST(OutsideFile, NomiCheNonSonoFileOrdinariNonSonoLetti)
{
    fvtest::TempHome home;
    int n = 0;
    for (const fvtest::NomeNonOrdinario &c : fvtest::NomiNonOrdinari()) {
        const QString p = home.file(QStringLiteral("nome%1").arg(++n));
        ASSERT_TRUE(c.crea(p)) << c.caso;
        // A FIFO without a writer would make a plain opening wait forever.
        const FileRead r = readFile(p, 1024);
        EXPECT_EQ(r.result, ReadResult::NotRegular) << c.caso;
        EXPECT_TRUE(r.bytes.isEmpty()) << c.caso;
    }
    ASSERT_TRUE(fvtest::collega(home.file("nessuno"), home.file("interrotto")));
    EXPECT_EQ(readFile(home.file("interrotto"), 1024).result, ReadResult::Missing);
    EXPECT_EQ(readFile(home.file("manca"), 1024).result, ReadResult::Missing);
    EXPECT_EQ(readFile(QString(), 1024).result, ReadResult::Missing);
}

// Whether a name can be read, told without reading it and whatever its
// size, and why not in the words the program's messages use: a missing
// file, a link that leads nowhere, a folder (or a link to one), a device or
// a FIFO (never opened), a file beyond the limit of a reading.
TEST(OutsideFile, PercheUnNomeNonSiPuoLeggere)
{
    fvtest::TempHome home;
    const QString file = home.file("dati");
    scrivi(file, QByteArray(100, 'x'));
    ASSERT_TRUE(fvtest::collega(home.file("nessuno"), home.file("interrotto")));
    ASSERT_TRUE(fvtest::collega(home.path(), home.file("alla cartella")));
    ASSERT_TRUE(fvtest::creaCoda(home.file("coda")));
    const QString manca = QStringLiteral("il file non esiste o è un collegamento che non porta a nessun file");
    const QString dispositivo = QStringLiteral("il nome non indica un file ordinario ma una cartella, un dispositivo o una coda");
    const struct {
        const char *caso;
        QString nome;
        ReadResult esito;
        QString motivo;
    } casi[] = {
        {"file", file, ReadResult::Ok, QString()},
        {"file mancante", home.file("manca"), ReadResult::Missing, manca},
        {"dentro un file", file + QStringLiteral("/dati"), ReadResult::Missing, manca},
        {"collegamento interrotto", home.file("interrotto"), ReadResult::Missing, manca},
        {"nome vuoto", QString(), ReadResult::Missing, manca},
        {"cartella", home.path(), ReadResult::NotRegular, FolderReason},
        {"collegamento a una cartella", home.file("alla cartella"), ReadResult::NotRegular, FolderReason},
        {"coda", home.file("coda"), ReadResult::NotRegular, dispositivo},
        {"dispositivo", QStringLiteral("/dev/null"), ReadResult::NotRegular, dispositivo},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const FileRead r = checkReadable(c.nome);
        EXPECT_EQ(r.result, c.esito);
        EXPECT_TRUE(r.bytes.isEmpty());
        EXPECT_EQ(readFailure(c.nome, r, 1024), c.motivo);
        // A reading says the same.
        EXPECT_EQ(readFailure(c.nome, readFile(c.nome, 1024), 1024), c.motivo);
    }

    // However large, a regular file can be read; a reading with a limit
    // says how far it goes.
    ASSERT_TRUE(fvtest::creaFileSparso(file, qint64(1) << 30));
    EXPECT_EQ(checkReadable(file).result, ReadResult::Ok);
    EXPECT_EQ(readFailure(file, readFile(file, 64 * 1024), 64 * 1024), QStringLiteral("il file è troppo grande (oltre 64 KB)"));
}

TEST(OutsideFile, FinoAlLimiteEUnByteOltreNonDiPiu)
{
    fvtest::TempHome home;
    const QString p = home.file("dati");
    scrivi(p, QByteArray(100, 'x'));
    const FileRead intero = readFile(p, 100);
    EXPECT_EQ(intero.result, ReadResult::Ok);
    EXPECT_EQ(intero.bytes, QByteArray(100, 'x'));
    EXPECT_EQ(readFile(p, 99).result, ReadResult::TooLarge);

    // A link to a regular file is that file.
    ASSERT_TRUE(fvtest::collega(p, home.file("collegamento")));
    EXPECT_EQ(readFile(home.file("collegamento"), 100).bytes, intero.bytes);

    scrivi(p, QByteArray());
    const FileRead vuoto = readFile(p, 100);
    EXPECT_EQ(vuoto.result, ReadResult::Ok);
    EXPECT_TRUE(vuoto.bytes.isEmpty());

    ASSERT_TRUE(fvtest::creaFileSparso(p, qint64(1) << 30));
    EXPECT_EQ(readFile(p, 1024).result, ReadResult::TooLarge);

    // Files that tell a size of 0 and hold more: the limit still holds.
    const FileRead proc = readFile(QStringLiteral("/proc/self/status"), 16);
    EXPECT_EQ(proc.result, ReadResult::TooLarge);
    EXPECT_TRUE(proc.bytes.isEmpty());
    EXPECT_TRUE(readFile(QStringLiteral("/proc/self/status"), 1 << 20).bytes.contains("Name:"));
}

// A copy is whole or nothing: links, devices and FIFOs are never copied, an
// existing target is never replaced, and a copy the system stops half-way
// (here a file larger than the process may write, as a full disk would
// stop it) leaves nothing behind and tells the system's reason.
TEST(OutsideFile, UnaCopiaEInteraONienteEDiceIlMotivo)
{
    fvtest::TempHome home;
    const QString p = home.file("dati");
    const QByteArray dati(300 * 1024 + 7, 'd');
    scrivi(p, dati);
    FileCopy c = copyFile(p, home.file("copia"));
    EXPECT_EQ(c.result, CopyResult::Ok);
    QFile copia(home.file("copia"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), dati);
    EXPECT_EQ(copia.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_EQ(copyFile(p, home.file("copia")).result, CopyResult::Failed);

    int n = 0;
    for (const fvtest::NomeNonOrdinario &caso : fvtest::NomiNonOrdinari()) {
        const QString nome = home.file(QStringLiteral("nome%1").arg(++n));
        ASSERT_TRUE(caso.crea(nome)) << caso.caso;
        EXPECT_NE(copyFile(nome, home.file(QStringLiteral("copia%1").arg(n))).result, CopyResult::Ok) << caso.caso;
        EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("copia%1").arg(n)))) << caso.caso;
    }
    ASSERT_TRUE(fvtest::creaCoda(home.file("coda")));
    EXPECT_EQ(copyFile(home.file("coda"), home.file("dalla coda")).result, CopyResult::NotRegular);
    ASSERT_TRUE(fvtest::collega(p, home.file("collegamento")));
    EXPECT_EQ(copyFile(home.file("collegamento"), home.file("dal collegamento")).result, CopyResult::Missing);
    EXPECT_EQ(copyFile(home.file("manca"), home.file("dal nulla")).result, CopyResult::Missing);

    {
        const fvtest::LimiteDimensioneFile limite(100 * 1024);
        c = copyFile(p, home.file("troppo"));
    }
    EXPECT_EQ(c.result, CopyResult::Failed);
    EXPECT_EQ(c.error, fv::outside::systemReason(EFBIG));
    EXPECT_FALSE(QFileInfo::exists(home.file("troppo")));
}

TEST(OutsideFile, TestoRiconosciutoPerComeEScritto)
{
    const struct {
        const char *caso;
        QByteArray dati;
        TextKind tipo;
        QString testo;
    } casi[] = {
        {"ASCII", "CodiceDitta=ABC\r\n", TextKind::Cp1252, "CodiceDitta=ABC\r\n"},
        {"Windows-1252", "CITT\xc0 \x80", TextKind::Cp1252, QStringLiteral("CITT\u00c0 \u20ac")},
        {"UTF-8 senza marca", "CITT\xc3\x80 \xe2\x82\xac", TextKind::Utf8, QStringLiteral("CITT\u00c0 \u20ac")},
        {"UTF-8 con marca", "\xef\xbb\xbf[A]", TextKind::Utf8, "[A]"},
        {"UTF-8 con marca di solo ASCII", "\xef\xbb\xbf", TextKind::Utf8, ""},
        {"UTF-8 con marca ma non valido", "\xef\xbb\xbf\xc0 x", TextKind::Binary, ""},
        {"UTF-16LE con marca", QByteArray("\xff\xfe[\0A\0]\0", 8), TextKind::Utf16, ""},
        {"UTF-16BE con marca", QByteArray("\xfe\xff\0[\0A\0]", 8), TextKind::Utf16, ""},
        {"UTF-16LE senza marca", QByteArray("[\0M\0o\0d\0]\0\r\0\n\0", 14), TextKind::Utf16, ""},
        {"UTF-16BE senza marca", QByteArray("\0[\0M\0o\0d\0]", 10), TextKind::Utf16, ""},
        {"NUL sparsi", QByteArray("ab\0\0cd\0e", 8), TextKind::Binary, ""},
        {"caratteri di controllo", "\x01\x02\x03\x04\x05\x06 abc", TextKind::Binary, ""},
        {"un carattere di controllo in un testo lungo", QByteArray(200, 'a') + '\x1b', TextKind::Cp1252,
         QString(200, u'a') + QChar(0x1b)},
        {"fine file DOS", "riga\r\n\x1a", TextKind::Cp1252, QStringLiteral("riga\r\n\u001a")},
        {"vuoto", QByteArray(), TextKind::Cp1252, ""},
    };
    for (const auto &c : casi) {
        const Text t = decodeText(c.dati);
        EXPECT_EQ(t.kind, c.tipo) << c.caso;
        EXPECT_EQ(t.text, c.testo) << c.caso;
    }
}

TEST(OutsideFile, RigheConOgniFineRiga)
{
    const struct {
        const char *testo;
        QStringList righe;
    } casi[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"\n\n", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"", {}},
        {"senza fine", {"senza fine"}},
    };
    for (const auto &c : casi)
        EXPECT_EQ(splitLines(QString::fromLatin1(c.testo)), c.righe) << c.testo;
}

} // namespace

namespace {

// A file whose failure carries a given text, as Qt words the system's
// error behind it.
class FileFallito : public QFile {
public:
    explicit FileFallito(const QString &testo) { setErrorString(testo); }
};

// The reasons the program shows are Italian: the common errors each with a
// phrase of its own, whether they come as a number, through a file of Qt or
// in an exception; never the system's English text.
TEST(MotiviDiSistema, InItaliano)
{
    const struct {
        int numero;
        const char *motivo;
    } casi[] = {
        {EACCES, "permesso negato"},
        {EPERM, "operazione non permessa"},
        {ENOENT, "il file o la cartella non esiste"},
        {EEXIST, "il file esiste già"},
        {ENOSPC, "spazio esaurito sul disco"},
        {EDQUOT, "spazio concesso sul disco esaurito"},
        {EFBIG, "file troppo grande"},
        {EROFS, "il disco è in sola lettura"},
        {EISDIR, "il nome indica una cartella"},
        {ENOTDIR, "una parte del percorso non è una cartella"},
        {EBUSY, "il file o il dispositivo è in uso"},
        {EMFILE, "troppi file aperti dal programma"},
        {EIO, "errore di lettura o scrittura sul disco"},
        {ENAMETOOLONG, "nome del file troppo lungo"},
        {ENOMEM, "memoria insufficiente"},
        {EAGAIN, "risorsa momentaneamente non disponibile"},
        {ESTALE, "il file nella cartella di rete non è più disponibile"},
        {ETIMEDOUT, "tempo di attesa scaduto"},
        // A network folder whose mount has died.
        {ENOTCONN, "la cartella di rete non è più collegata al computer che la condivide"},
        {EHOSTDOWN, "il computer che condivide la cartella è spento o non risponde"},
        {EHOSTUNREACH, "computer non raggiungibile"},
        {ENETDOWN, "la rete non è attiva"},
        {ENETUNREACH, "rete non raggiungibile"},
        {ENONET, "il computer non è collegato alla rete"},
        {ENETRESET, "la connessione è stata tolta dalla rete"},
        {ECONNRESET, "connessione interrotta"},
        {ECONNREFUSED, "connessione rifiutata"},
        {ECONNABORTED, "connessione annullata"},
        {ESHUTDOWN, "la connessione è stata chiusa"},
        {ENOLINK, "il collegamento con la cartella di rete si è interrotto"},
        {ECOMM, "errore di comunicazione con il computer che condivide la cartella"},
        {EREMOTEIO, "errore di lettura o scrittura sul computer che condivide la cartella"},
        {EPROTO, "errore nel protocollo di rete"},
        {EKEYEXPIRED, "l'accesso alla cartella di rete è scaduto: occorre autenticarsi di nuovo"},
        {EPIPE, "comunicazione interrotta"},
    };
    QStringList motivi;
    for (const auto &c : casi) {
        const QString atteso = QString::fromUtf8(c.motivo);
        EXPECT_EQ(systemReason(c.numero), atteso) << c.numero;
        const FileFallito file(qt_error_string(c.numero));
        EXPECT_EQ(fileReason(file), atteso) << c.numero;
        EXPECT_EQ(exceptionReason(std::system_error(c.numero, std::generic_category(), "apertura")), atteso);
        EXPECT_NE(atteso, QString::fromLocal8Bit(std::strerror(c.numero)));
        motivi << atteso;
    }
    motivi.removeDuplicates();
    EXPECT_EQ(motivi.size(), int(std::size(casi)));
    EXPECT_EQ(systemReason(9999), "errore di sistema 9999");
    EXPECT_EQ(exceptionReason(std::bad_alloc()), "memoria insufficiente");
}

// What Qt's files answer when the system refuses them.
TEST(MotiviDiSistema, DeiFileDiQt)
{
    fvtest::TempHome home;
    QFile manca(home.file("manca"));
    EXPECT_FALSE(manca.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileReason(manca), "il file o la cartella non esiste");

    QFile cartella(home.file(QString()));
    EXPECT_FALSE(cartella.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileReason(cartella), "il nome indica una cartella");

    QFile pieno(QStringLiteral("/dev/full"));
    if (pieno.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EXPECT_EQ(pieno.write("x", 1), -1);
        EXPECT_EQ(fileReason(pieno), "spazio esaurito sul disco");
    }

    QFile aperto(home.file("aperto"));
    ASSERT_TRUE(aperto.open(QIODevice::WriteOnly));
    EXPECT_TRUE(fileReason(aperto).isEmpty());
}

} // namespace
