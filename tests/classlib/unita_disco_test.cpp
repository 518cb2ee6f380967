#include "classlib/ClassePercorso.h"
#include "classlib/UnitaDisco.h"
#include "common/DischiDiProva.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The lines a list box received.
struct ListaRegistrata : ListaTesti {
    QStringList righe;
    int pulizie = 0;
    void Clear() override
    {
        ++pulizie;
        righe.clear();
    }
    void AddItem(const QString &testo) override { righe << testo; }
};

// A mount table and a /sys/block of fixture files, with the mount points as
// folders of a temporary folder @T@ (so that the checks on them run on real
// folders).
class UnitaDisco : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        t = QDir(dir_.path()).canonicalPath();
        for (const char *cartella : {"usb/sotto", "floppy", "cdrom", "ram", "dati", "con spazio",
                                     "btrfs", "doppio", "senza-trattino"})
            ASSERT_TRUE(QDir().mkpath(t + "/" + cartella));
        scrivi(t + "/hostname", "host\n");

        disco("vda", "254:0", false);
        disco("sda", "8:0", false, {{"sda2", "8:2"}});
        disco("sdb", "8:16", true, {{"sdb1", "8:17"}, {"sdb2", "8:18"}});
        disco("sr0", "11:0", true);
        disco("fd0", "2:0", true);

        QFile modello(QStringLiteral(DICOR_TEST_DATA_DIR "/mountinfo.txt"));
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        QString testo = QString::fromUtf8(modello.readAll());
        testo.replace("@T@", QString(t).replace(" ", "\\040"));
        scrivi(t + "/mountinfo", testo.toUtf8());
        fonte.fileMontaggi = t + "/mountinfo";
        fonte.cartellaSys = t + "/sys";
    }

    void scrivi(const QString &file, const QByteArray &testo)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }

    void disco(const QString &nome, const QByteArray &numero, bool rimovibile,
               const QList<std::pair<QString, QByteArray>> &partizioni = {})
    {
        fvtest::DiscoSysDiProva(t + "/sys", nome, numero, rimovibile, partizioni);
    }

    QTemporaryDir dir_{QDir::currentPath() + "/unita-XXXXXX"};
    QString t;
    FonteUnita fonte;
};

} // namespace

TEST_F(UnitaDisco, TabellaLetta)
{
    const auto montaggi = fonte.montaggi();
    ASSERT_TRUE(montaggi);
    ASSERT_EQ(montaggi->size(), 16);   // the two malformed lines are skipped
    const Montaggio &spazio = montaggi->at(11);
    EXPECT_EQ(spazio.puntoMontaggio, t + "/con spazio");
    EXPECT_EQ(spazio.tipo, "ext4");
    EXPECT_EQ(spazio.sorgente, "/dev/sda2");
    EXPECT_EQ(spazio.numero, "8:2");
    EXPECT_EQ(montaggi->at(12).radice, "/@");
}

TEST_F(UnitaDisco, ListaDrives)
{
    ClassePercorso p(fonte);
    ListaRegistrata lista;
    lista.righe << "vecchia riga";
    const QStringList radici = p.ListaDrives(false, false, false, &lista);
    // Neither /proc nor /dev/shm, nor the mount on a file, nor the first of
    // the two mounts on the same folder.
    const QStringList attese = {
        "/ [Disco fisso locale]",
        t + "/usb/ [Disco removibile]",
        t + "/floppy/ [Floppy drive]",
        t + "/cdrom/ [CD-ROM drive]",
        t + "/ram/ [RAM disk]",
        t + "/dati/ [Disco di rete]",
        t + "/nfs/ [Disco di rete]",
        t + "/dati-bis/ [Disco di rete]",
        t + "/ssh/ [Disco di rete]",
        t + "/con spazio/ [Disco fisso locale]",
        t + "/btrfs/ [Disco removibile]",   // found by the device's name
        t + "/doppio/ [RAM disk]",
    };
    EXPECT_EQ(lista.righe, attese);
    EXPECT_EQ(lista.pulizie, 1);
    ASSERT_EQ(radici.size(), attese.size());
    EXPECT_EQ(radici.first(), "/");
    EXPECT_EQ(radici.at(1), t + "/usb/");

    struct Caso {
        bool noFloppy, noCdRom, noRete;
        QStringList mancanti;
    } casi[] = {
        {true, false, false, {t + "/floppy/"}},   // other removable drives stay
        {false, true, false, {t + "/cdrom/"}},
        {false, false, true, {t + "/dati/", t + "/nfs/", t + "/dati-bis/", t + "/ssh/"}},
    };
    for (const auto &c : casi) {
        QStringList attesi = radici;
        for (const QString &m : c.mancanti)
            attesi.removeOne(m);
        EXPECT_EQ(p.ListaDrives(c.noFloppy, c.noCdRom, c.noRete), attesi);
    }
}

TEST_F(UnitaDisco, ListaCondivisioni)
{
    ClassePercorso p(fonte);
    ListaRegistrata lista;
    const QStringList attese = {"//srv/dati/", "srv:/export/", "utente@host:/home/"};
    // The share mounted twice is listed once, with the mount point met first.
    EXPECT_EQ(p.ListaCondivisioni(false, &lista), attese);
    EXPECT_EQ(lista.righe, QStringList({"//srv/dati/ [" + t + "/dati]", "srv:/export/ [" + t + "/nfs]",
                                        "utente@host:/home/ [" + t + "/ssh]"}));

    lista.righe = QStringList{"prima"};
    EXPECT_EQ(p.ListaCondivisioni(true, &lista, true), attese);
    EXPECT_EQ(lista.righe, QStringList({"prima", "//srv/dati/", "srv:/export/", "utente@host:/home/"}));
    EXPECT_EQ(lista.pulizie, 1);
}

TEST_F(UnitaDisco, TipoDrive)
{
    ClassePercorso p(fonte);
    const struct {
        QString percorso;
        QString tipo;
    } casi[] = {
        {t + "/usb", TipiDrive::Removibile},
        {t + "/usb/sotto", TipiDrive::Removibile},   // the drive that holds the folder
        {t + "/cdrom/", TipiDrive::CdRom},
        {t + "/floppy", TipiDrive::Floppy},
        {t + "/dati", TipiDrive::Rete},
        {t + "/doppio", TipiDrive::RamDisk},          // the later mount hides the earlier
        {t + "/con spazio", TipiDrive::Fisso},
        {t, TipiDrive::Fisso},
        {"/proc", TipiDrive::NonDeterminabile},
        {t + "/manca", TipiDrive::SenzaRadice},
        {"A:", TipiDrive::SenzaRadice},
        {"", TipiDrive::SenzaRadice},
    };
    for (const auto &c : casi)
        EXPECT_EQ(p.TipoDrive(c.percorso), c.tipo) << qPrintable(c.percorso);
}

TEST_F(UnitaDisco, RootDelPercorso)
{
    ASSERT_TRUE(QFile::link(t + "/usb", t + "/collegamento"));
    ClassePercorso p(fonte);
    EXPECT_EQ(p.Root(), "/");   // a new object has no path
    const struct {
        QString percorso;
        QString radice;
    } casi[] = {
        {t + "/usb/Dicor2016/Archivio.mdb", t + "/usb/"},   // need not exist
        {t + "/usb", t + "/usb/"},
        {t + "/usbx/a", "/"},                                // a whole folder name must match
        {t + "/collegamento/a", t + "/usb/"},                // links are followed
        {t + "/cdrom/../dati/Dicor2016/", t + "/dati/"},
        {t + "/con spazio/X", t + "/con spazio/"},
        {"archivi/x.mdb", "/"},                              // a relative path has no root
    };
    for (const auto &c : casi)
        EXPECT_EQ(p.Root(c.percorso), c.radice) << qPrintable(c.percorso);
}

TEST_F(UnitaDisco, TabellaIlleggibile)
{
    fonte.fileMontaggi = t + "/manca";
    ClassePercorso p(fonte);
    ListaRegistrata lista;
    lista.righe << "vecchia riga";
    EXPECT_TRUE(p.ListaDrives(false, false, false, &lista).isEmpty());
    EXPECT_TRUE(lista.righe.isEmpty());
    EXPECT_TRUE(p.ListaCondivisioni().isEmpty());
    EXPECT_EQ(p.TipoDrive(t), TipiDrive::NonDeterminabile);
    EXPECT_EQ(p.Root(t + "/usb/x"), "/");
}

TEST_F(UnitaDisco, ListaDrivesInUnaCasellaCombinata)
{
    QComboBox casella;
    casella.addItem("vecchia riga");
    ListaTestiDi<QComboBox> lista(&casella);
    ClassePercorso(fonte).ListaDrives(false, false, false, &lista);
    ASSERT_EQ(casella.count(), 12);
    EXPECT_EQ(casella.itemText(0), "/ [Disco fisso locale]");
}

TEST(UnitaDiscoDelSistema, LetturaDelSistemaInUso)
{
    ClassePercorso p;
    EXPECT_TRUE(p.ListaDrives().contains("/"));
    EXPECT_EQ(p.Root("/"), "/");
    EXPECT_EQ(p.TipoDrive("/proc"), TipiDrive::NonDeterminabile);
}

TEST(UnitaDiscoDelSistema, SpazioDiUnaCartellaEsistenteESoloDiQuella)
{
    const auto spazio = LeggiSpazioDisco(QDir::currentPath());
    ASSERT_TRUE(spazio);
    EXPECT_GT(spazio->totali, 0);
    EXPECT_LE(spazio->liberiUtente, spazio->liberi);
    EXPECT_EQ(spazio->usati, spazio->totali - spazio->liberi);
    EXPECT_FALSE(LeggiSpazioDisco(QDir::currentPath() + "/non-esiste"));
    EXPECT_FALSE(LeggiSpazioDisco(QString()));
}
