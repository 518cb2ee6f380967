// A data folder on a network mount that dies while the program works on its
// archive, stood for by a file system of the engine's own laid over the
// system's: once the mount is cut, every file in the data folder answers as
// a dead sshfs or cifs mount does (nothing opens, reads, writes or locks),
// with the system's error the test chooses; the program's folder, with the
// template of the tables, stays on the local disk.
#include "DatabaseFixture.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "common/ScriptedInteraction.h"
#include "platform/OutsideFile.h"
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dicor;

namespace {

sqlite3_vfs *g_sistema = nullptr;
sqlite3_vfs g_montaggio;
sqlite3_io_methods g_metodi;
QByteArray g_cartella;
std::atomic<int> g_errore{0};

struct FileDelMontaggio {
    sqlite3_file base;
    sqlite3_file *vero;
    bool nelMontaggio;
};

sqlite3_file *vero(sqlite3_file *f)
{
    return reinterpret_cast<FileDelMontaggio *>(f)->vero;
}

// The system's error a call of a dead mount fails with, set as the call
// sets it; 0 while the mount answers (or for a file outside it).
int interrotto(sqlite3_file *f)
{
    const int e = reinterpret_cast<FileDelMontaggio *>(f)->nelMontaggio ? g_errore.load() : 0;
    if (e != 0)
        errno = e;
    return e;
}

bool nelMontaggio(const char *nome)
{
    return nome && !g_cartella.isEmpty() && QByteArray(nome).startsWith(g_cartella);
}

int chiudi(sqlite3_file *f)
{
    return vero(f)->pMethods->xClose(vero(f));
}
int leggi(sqlite3_file *f, void *dati, int quanti, sqlite3_int64 da)
{
    return interrotto(f) ? SQLITE_IOERR_READ : vero(f)->pMethods->xRead(vero(f), dati, quanti, da);
}
int scrivi(sqlite3_file *f, const void *dati, int quanti, sqlite3_int64 da)
{
    return interrotto(f) ? SQLITE_IOERR_WRITE : vero(f)->pMethods->xWrite(vero(f), dati, quanti, da);
}
int tronca(sqlite3_file *f, sqlite3_int64 misura)
{
    return interrotto(f) ? SQLITE_IOERR_TRUNCATE : vero(f)->pMethods->xTruncate(vero(f), misura);
}
int sincronizza(sqlite3_file *f, int modo)
{
    return interrotto(f) ? SQLITE_IOERR_FSYNC : vero(f)->pMethods->xSync(vero(f), modo);
}
int misura(sqlite3_file *f, sqlite3_int64 *m)
{
    return interrotto(f) ? SQLITE_IOERR_FSTAT : vero(f)->pMethods->xFileSize(vero(f), m);
}
int blocca(sqlite3_file *f, int livello)
{
    return interrotto(f) ? SQLITE_IOERR_LOCK : vero(f)->pMethods->xLock(vero(f), livello);
}
int sblocca(sqlite3_file *f, int livello)
{
    return vero(f)->pMethods->xUnlock(vero(f), livello);
}
int riservato(sqlite3_file *f, int *r)
{
    return interrotto(f) ? SQLITE_IOERR_CHECKRESERVEDLOCK : vero(f)->pMethods->xCheckReservedLock(vero(f), r);
}
int controllo(sqlite3_file *f, int op, void *arg)
{
    return vero(f)->pMethods->xFileControl(vero(f), op, arg);
}
int settore(sqlite3_file *f)
{
    return vero(f)->pMethods->xSectorSize(vero(f));
}
int caratteristiche(sqlite3_file *f)
{
    return vero(f)->pMethods->xDeviceCharacteristics(vero(f));
}

int apri(sqlite3_vfs *, const char *nome, sqlite3_file *f, int flags, int *esito)
{
    auto *m = reinterpret_cast<FileDelMontaggio *>(f);
    m->base.pMethods = nullptr;
    m->vero = reinterpret_cast<sqlite3_file *>(m + 1);
    m->nelMontaggio = nelMontaggio(nome);
    if (m->nelMontaggio && g_errore.load() != 0) {
        errno = g_errore.load();
        return SQLITE_CANTOPEN;
    }
    const int rc = g_sistema->xOpen(g_sistema, nome, m->vero, flags, esito);
    if (rc == SQLITE_OK)
        m->base.pMethods = &g_metodi;
    return rc;
}
int accesso(sqlite3_vfs *, const char *nome, int flags, int *esito)
{
    if (nelMontaggio(nome) && g_errore.load() != 0) {
        errno = g_errore.load();
        return SQLITE_IOERR_ACCESS;
    }
    return g_sistema->xAccess(g_sistema, nome, flags, esito);
}
int ultimoErrore(sqlite3_vfs *, int n, char *testo)
{
    return g_errore.load() != 0 ? g_errore.load() : g_sistema->xGetLastError(g_sistema, n, testo);
}

class MontaggioInterrotto : public fvtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
        g_sistema = sqlite3_vfs_find(nullptr);
        ASSERT_NE(g_sistema, nullptr);
        g_montaggio = *g_sistema;
        g_montaggio.pNext = nullptr;
        g_montaggio.zName = "montaggio_di_prova";
        g_montaggio.szOsFile = static_cast<int>(sizeof(FileDelMontaggio)) + g_sistema->szOsFile;
        g_montaggio.xOpen = apri;
        g_montaggio.xAccess = accesso;
        g_montaggio.xGetLastError = ultimoErrore;
        g_metodi = sqlite3_io_methods{1,        chiudi,     leggi,     scrivi,   tronca,  sincronizza, misura,
                                      blocca,   sblocca,    riservato, controllo, settore, caratteristiche};
        g_cartella = QFile::encodeName(QFileInfo(archivi).absoluteFilePath());
        g_errore = 0;
        ASSERT_EQ(sqlite3_vfs_register(&g_montaggio, 1), SQLITE_OK);
    }
    void TearDown() override
    {
        g_errore = 0;
        ChiudiTutto();
        sqlite3_vfs_unregister(&g_montaggio);
        sqlite3_vfs_register(g_sistema, 1);
        DatabaseFixture::TearDown();
    }
};

} // namespace

// The mount dies under the open archive: a table that is there is never
// made anew (whose making the engine would refuse in English, "already
// exists"), and the user is told in words which table could not be read
// and why, for every error a dying network mount gives; the opening of the
// archive tells the same reason. With the mount back the table is there,
// with its rows, as it was.
TEST_F(MontaggioInterrotto, UnaTabellaCheCeNonSiRifaEIlMotivoEInParole)
{
    apriIva();
    ASSERT_TRUE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
    NuovoRecord("Catalogo");
    Tabella("Catalogo").ImpostaCampo("Codice", QStringLiteral("ROSSI"));
    AggiornaRecord("Catalogo");
    ChiudiTabella("Catalogo");
    const qint64 schema = DatabaseRegistrato("dbIVA").Valore("PRAGMA schema_version").toLongLong();

    for (const int errore : {ENOTCONN, ESTALE, EHOSTDOWN, ENETDOWN, ECONNRESET, EIO}) {
        SCOPED_TRACE(errore);
        const QString motivo = fv::outside::systemReason(errore);
        ASSERT_FALSE(motivo.startsWith("errore di sistema"));
        g_errore = errore;
        {
            fvtest::ScriptedInteraction ui;
            ui.answer(fv::vbOK, "La tabella 'Catalogo' dell'archivio delle dichiarazioni");
            EXPECT_FALSE(ApriTabella("dbIVA", "Catalogo", dbOpenDynaset, 0, "Catalogo", true));
            ASSERT_EQ(ui.asked().size(), 1);
            const QString testo = ui.asked()[0].text;
            EXPECT_TRUE(testo.contains(motivo)) << testo.toStdString();
            for (const char *parola : {"creazione", "exists", "esiste già", "I/O", "disk"})
                EXPECT_FALSE(testo.contains(QString::fromUtf8(parola))) << testo.toStdString();
        }
        ChiudiDatabase("dbIVA");
        {
            fvtest::ScriptedInteraction ui;
            ui.answer(fv::vbOK, "Errore nell'apertura del database");
            EXPECT_FALSE(ApriDatabase(PercorsoArchivi, "ModelloDicor", "dbIVA", {}, true));
            const QString testo = ui.messages().value(0);
            EXPECT_TRUE(testo.contains(motivo)) << testo.toStdString();
            EXPECT_FALSE(testo.contains("unable")) << testo.toStdString();
        }
        g_errore = 0;
        apriIva();
        EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("PRAGMA schema_version").toLongLong(), schema);
        EXPECT_EQ(DatabaseRegistrato("dbIVA").Valore("SELECT count(*) FROM Catalogo").toInt(), 1);
    }
}
