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

// Whether several installations can share a database on a file system
// through its own record locks, read from real mountinfo lines: the type and
// both lists of options (the mount's and the file system's) count.
TEST(BlocchiCondivisiDelMontaggio, TipoEOpzioni)
{
    struct Caso {
        const char *riga;
        bool condivisi;
    };
    const Caso casi[] = {
        {"30 22 8:2 / /home rw,relatime shared:1 - ext4 /dev/sda2 rw", true},
        {"31 22 8:3 / /srv rw - xfs /dev/sda3 rw,attr2", true},
        {"32 22 0:45 / /tmp rw - tmpfs tmpfs rw,size=100k", true},
        {"33 22 0:46 / / rw - overlay overlay rw,lowerdir=/a,upperdir=/b", true},
        {"34 22 8:17 / /media/win rw - fuseblk /dev/sdb1 rw,user_id=0", true},
        {"35 22 0:50 / /mnt/dati rw - cifs //srv/dati rw,vers=3.1.1,cache=strict,uid=0", true},
        {"36 22 0:51 / /mnt/dati rw - cifs //srv/dati rw,vers=3.1.1,nobrl,uid=0", false},
        {"37 22 0:52 / /mnt/dati rw,nobrl - smb3 //srv/dati rw,vers=3.0", false},
        {"38 22 0:53 / /mnt/nas rw - nfs4 nas:/export rw,vers=4.2,hard,local_lock=none,addr=10.0.0.2", true},
        {"39 22 0:54 / /mnt/nas rw - nfs nas:/export rw,vers=3,nolock,addr=10.0.0.2", false},
        {"40 22 0:55 / /mnt/nas rw - nfs nas:/export rw,vers=3,local_lock=posix", false},
        {"41 22 0:56 / /mnt/nas rw - nfs4 nas:/export rw,vers=4.1,local_lock=all", false},
        {"42 22 0:57 / /mnt/ssh rw - fuse.sshfs mario@srv:/dati rw,user_id=0,group_id=0", false},
        {"43 22 0:58 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000", false},
        {"44 22 0:59 / /mnt/rclone rw - fuse.rclone remote: rw", false},
        {"45 22 0:60 / /mnt/x rw - fuse /dev/fuse rw", false},
        {"46 22 0:61 / /mnt/dav rw - davfs http://srv/dav rw", false},
        {"47 22 0:62 / /mnt/9p rw - 9p share rw,trans=virtio", false},
        {"48 22 0:63 / /mnt/smb rw - smbfs //srv/dati rw", false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.riga);
        const QList<Montaggio> m = LeggiTabellaMontaggi(QString::fromLatin1(c.riga));
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(BlocchiCondivisi(m.first()), c.condivisi);
    }
}

// A folder is judged by the file system that holds it, also when it does
// not exist yet; a mount table that cannot be read, or that names nothing
// for the folder, leaves it to one installation at a time.
TEST_F(UnitaDisco, BlocchiCondivisiDellaCartella)
{
    scrivi(t + "/tabella", ("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                            "2 1 0:51 / " + t + "/dati rw - cifs //srv/dati rw,nobrl\n"
                            "3 1 0:52 / " + t + "/usb rw - fuse.sshfs srv:/d rw\n"
                            "4 3 8:17 / " + t + "/usb/sotto rw - ext4 /dev/sdb1 rw\n").toUtf8());
    FonteUnita f;
    f.fileMontaggi = t + "/tabella";
    EXPECT_TRUE(CartellaConBlocchiCondivisi(t + "/ram/ARCHIVI.FV/Dicor2016", f));
    EXPECT_FALSE(CartellaConBlocchiCondivisi(t + "/dati/ARCHIVI.FV/Dicor2016/", f));
    EXPECT_FALSE(CartellaConBlocchiCondivisi(t + "/usb", f));
    EXPECT_TRUE(CartellaConBlocchiCondivisi(t + "/usb/sotto/nuova", f));
    f.fileMontaggi = t + "/manca";
    EXPECT_FALSE(CartellaConBlocchiCondivisi(t + "/ram", f));
    scrivi(t + "/tabella", "1 0 8:2 / /altrove rw - ext4 /dev/sda2 rw\n");
    f.fileMontaggi = t + "/tabella";
    EXPECT_FALSE(CartellaConBlocchiCondivisi(t + "/ram", f));
}

// The mount that a folder shows is the one on top: a later mount on a
// parent folder hides an earlier, deeper one (and whatever was mounted on
// it), a mount made on another's point hides it. The table's own order is
// no guide: the system may list a file system's mounts before the file
// system itself.
TEST_F(UnitaDisco, LaCartellaEDelMontaggioVisibile)
{
    scrivi(t + "/tabella", ("21 27 0:20 / /proc rw - proc proc rw\n"
                            "27 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                            "50 27 0:51 / " + t + "/mnt/a/b rw - cifs //srv/dati rw\n"
                            "52 50 0:53 / " + t + "/mnt/a/b/c rw - ext4 /dev/sdb1 rw\n"
                            "51 27 0:52 / " + t + "/mnt/a rw - fuse.sshfs srv:/d rw\n"
                            "60 27 0:61 / " + t + "/pila rw - fuse.sshfs srv:/e rw\n"
                            "61 60 0:62 / " + t + "/pila rw - cifs //srv/e rw\n").toUtf8());
    FonteUnita f;
    f.fileMontaggi = t + "/tabella";
    const QList<Montaggio> m = *f.montaggi();
    EXPECT_EQ(PuntoMontaggioDi(t + "/mnt/a/b/dati", m), t + "/mnt/a");
    EXPECT_EQ(PuntoMontaggioDi(t + "/mnt/a/b/c/dati", m), t + "/mnt/a");
    EXPECT_FALSE(CartellaConBlocchiCondivisi(t + "/mnt/a/b/ARCHIVI.FV/Dicor2016", f));
    EXPECT_TRUE(CartellaConBlocchiCondivisi(t + "/pila/ARCHIVI.FV", f));
    EXPECT_EQ(MontaggioDi("/proc/self", m)->tipo, "proc");
    EXPECT_EQ(MontaggioDi("/etc", m)->tipo, "ext4");
    QStringList coperti;
    for (qsizetype i = 0; i < m.size(); ++i)
        if (MontaggioCoperto(m, i))
            coperti << m.at(i).id;
    EXPECT_EQ(coperti, QStringList({"50", "52", "60"}));
}
