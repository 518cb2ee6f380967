// The drive and share lists of the archive-location wizard, from fixture
// mount tables, sysfs and /dev/disk trees: entry texts, kinds, pictures,
// sizes, preselection, the shares of each kind, the time-out on a share
// that does not answer, and the check of the folder chosen.
#include "FixtureUnita.h"
#include "support/AttesaLimitata.h"
#include "support/ElencoUnita.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace dicor;
using fvtest::ComputerDiProva;

namespace {

const VoceUnita *voce(const ElencoUnita &elenco, const QString &testo, int colonna = 0)
{
    for (const VoceUnita &v : elenco.voci)
        if (v.colonne.value(colonna) == testo)
            return &v;
    return nullptr;
}

int indice(const ElencoUnita &elenco, const QString &cartella)
{
    for (int i = 0; i < elenco.voci.size(); ++i)
        if (elenco.voci.at(i).cartella == cartella)
            return i;
    return -1;
}

} // namespace

TEST(FormattaDimensione, SoglieDiPotenzeDi1024ConSeparatoriItaliani)
{
    const struct {
        qint64 byte;
        const char *testo;
    } casi[] = {
        {0, "0 bytes"},
        {500, "500 bytes"},
        {1023, "1.023 bytes"},
        {1024, "1,00 KB"},
        {1536, "1,50 KB"},
        {999999, "976,56 KB"},
        {1048575, "1.024,00 KB"},
        {1048576, "1,00 MB"},
        {1073741823, "1.024,00 MB"},
        {1073741824, "1,00 GB"},
        {1234567890, "1,15 GB"},
        {2000000000000, "1.862,65 GB"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(FormattaDimensione(c.byte), QString::fromUtf8(c.testo)) << c.byte;
}

TEST(Condivisioni, ComputerECondivisioneDiOgniTipoDiRete)
{
    const struct {
        const char *tipo;
        const char *sorgente;
        const char *computer; // nullptr: not a share
        const char *condivisione;
        const char *fornitore;
        const char *nomeRemoto;
    } casi[] = {
        {"cifs", "//srv/dati", "srv", "dati", "Rete Microsoft Windows", "//srv/dati"},
        {"smb3", "//srv/dati/anno/", "srv", "dati/anno", "Rete Microsoft Windows", "//srv/dati/anno"},
        {"cifs", "\\\\srv\\dati", "srv", "dati", "Rete Microsoft Windows", "//srv/dati"},
        {"cifs", "srv/dati", nullptr, "", "", ""},
        {"nfs4", "nas:/export/comune", "nas", "/export/comune", "NFS", "nas:/export/comune"},
        {"nfs", "[fe80::1]:/export", "[fe80::1]", "/export", "NFS", "[fe80::1]:/export"},
        {"nfs", "/senza/computer", nullptr, "", "", ""},
        {"fuse.sshfs", "mario@host:/home/mario", "host", "/home/mario", "SSHFS", "mario@host:/home/mario"},
        {"fuse.sshfs", "host:", "host", "~", "SSHFS", "host:"},
        {"ext4", "/dev/sda1", nullptr, "", "", ""},
    };
    for (const auto &c : casi) {
        Montaggio m;
        m.tipo = c.tipo;
        m.sorgente = c.sorgente;
        m.puntoMontaggio = "/mnt/x";
        const auto s = CondivisioneDi(m);
        if (!c.computer) {
            EXPECT_FALSE(s) << c.sorgente;
            continue;
        }
        ASSERT_TRUE(s) << c.sorgente;
        EXPECT_EQ(s->computer, c.computer) << c.sorgente;
        EXPECT_EQ(s->condivisione, c.condivisione) << c.sorgente;
        EXPECT_EQ(s->fornitore, c.fornitore) << c.sorgente;
        EXPECT_EQ(s->nomeRemoto, c.nomeRemoto) << c.sorgente;
    }
}

TEST(Condivisioni, CartelleGvfsDelDesktop)
{
    const struct {
        const char *nome;
        const char *computer; // nullptr: not an SMB share
        const char *condivisione;
    } casi[] = {
        {"smb-share:server=srv,share=dati", "srv", "dati"},
        {"smb-share:domain=UFFICIO,server=nas.local,share=dati%20comuni,user=mario", "nas.local", "dati comuni"},
        {"smb-share:server=srv", nullptr, ""},
        {"sftp:host=srv,user=mario", nullptr, ""},
        {"smb-root:server=srv", nullptr, ""},
    };
    for (const auto &c : casi) {
        const auto s = CondivisioneGvfs(c.nome);
        if (!c.computer) {
            EXPECT_FALSE(s) << c.nome;
            continue;
        }
        ASSERT_TRUE(s) << c.nome;
        EXPECT_EQ(s->computer, c.computer);
        EXPECT_EQ(s->condivisione, c.condivisione);
        EXPECT_EQ(s->fornitore, "Rete Microsoft Windows");
        EXPECT_EQ(s->nomeRemoto, QStringLiteral("smb://%1/%2").arg(c.computer, c.condivisione));
    }
}

class ElencoUnitaTest : public ::testing::Test {
protected:
    ComputerDiProva pc;
};

TEST_F(ElencoUnitaTest, UnitaLocaliConTipoFiguraDimensioniEtichettaESerie)
{
    const ElencoUnita elenco = ElencaUnitaLocali(pc.fonte(), "");
    EXPECT_EQ(elenco.intestazioni, (QStringList{"Unità", "Etichetta", "Dimensioni", "Utilizzato", "Disponibile",
                                                "Tipo", "File System", "Numero di serie"}));
    EXPECT_EQ(elenco.allineaDestra, (QList<bool>{false, false, true, true, true, false, false, false}));

    const QString t = pc.t;
    const struct {
        QString testo;
        QStringList colonne; // from column 1
        int icona;
        bool grigia;
    } attese[] = {
        {t + "/casa",
         {"Dati casa", "100,00 GB", "70,00 GB", "30,00 GB", "Disco fisso", "ext4",
          "0F1E2D3C-AAAA-BBBB-CCCC-0123456789AB"},
         IconaDiscoFisso, false},
        {t + "/archivio",
         {"nessuna etichetta", "1.862,65 GB", "931,32 GB", "931,32 GB", "Disco fisso", "xfs", "ABC123"},
         IconaDiscoFisso, false},
        {t + "/usb", {"CHIAVETTA", "7,50 GB", "6,00 GB", "1,50 GB", "Disco removibile", "vfat", "1A2B-3C4D"},
         IconaRimovibile, true},
        // No disc: placeholders, still listed.
        {t + "/cdrom", {" ", " ", " ", " ", "CD-ROM drive", " ", ""}, IconaCdRom, true},
        {t + "/floppy", {"nessuna etichetta", "1,41 MB", "1,41 MB", "500 bytes", "Floppy drive", "vfat", ""},
         IconaFloppy, true},
        {t + "/ram", {"nessuna etichetta", "1,00 MB", "1.022,50 KB", "1,50 KB", "RAM disk", "tmpfs", ""},
         IconaNessuna, true},
        {t + "/dati", {"nessuna etichetta", "4,00 GB", "3,00 GB", "1,00 GB", "Disco di rete", "cifs", ""},
         IconaRete, true},
    };
    for (const auto &a : attese) {
        const VoceUnita *v = voce(elenco, a.testo);
        ASSERT_TRUE(v) << a.testo.toStdString();
        EXPECT_EQ(v->colonne.mid(1), a.colonne) << a.testo.toStdString();
        EXPECT_EQ(v->icona, a.icona) << a.testo.toStdString();
        EXPECT_EQ(v->grigia, a.grigia) << a.testo.toStdString();
        EXPECT_EQ(v->tipo, a.colonne.at(4));
    }
    // The kernel's own file systems are not drives; the list is in the
    // order of the mount points.
    EXPECT_FALSE(voce(elenco, "/proc"));
    EXPECT_FALSE(voce(elenco, pc.t + "/gvfs"));
    EXPECT_EQ(elenco.voci.first().colonne.first(), "/");
    for (int i = 1; i < elenco.voci.size(); ++i)
        EXPECT_LT(elenco.voci.at(i - 1).cartella, elenco.voci.at(i).cartella);
}

TEST_F(ElencoUnitaTest, LaCartellaDatiStaNellaHomeSulFileSystemCheLaContiene)
{
    const ElencoUnita elenco = ElencaUnitaLocali(pc.fonte(), "");
    EXPECT_EQ(voce(elenco, pc.t + "/casa")->base, pc.t + "/casa/utente/");
    EXPECT_EQ(voce(elenco, pc.t + "/archivio")->base, pc.t + "/archivio/");
    EXPECT_EQ(voce(elenco, "/")->base, "/");
}

TEST_F(ElencoUnitaTest, PreselezioneDellUnitaAttualeAltrimentiDiQuellaDellaHome)
{
    const QString t = pc.t;
    const struct {
        QString precedente;
        QString preselezionata;
    } casi[] = {
        {"", t + "/casa"}, // no data folder yet
        {"/", "/"},        // a data folder on the root file system
        {t + "/archivio/", t + "/archivio"},
        {t + "/usb/", t + "/usb"},
        {t + "/non-montata/", t + "/casa"},
    };
    for (const auto &c : casi) {
        const ElencoUnita elenco = ElencaUnitaLocali(pc.fonte(), c.precedente);
        EXPECT_EQ(elenco.preselezionata, indice(elenco, c.preselezionata)) << c.precedente.toStdString();
    }
}

TEST_F(ElencoUnitaTest, CondivisioniMontateDiOgniTipoEQuelleDelDesktop)
{
    const ElencoUnita elenco = ElencaCondivisioni(pc.fonte(), pc.t + "/nfs/");
    EXPECT_EQ(elenco.intestazioni,
              (QStringList{"Computer", "Condivisione", "Tipo", "Dimensioni", "Utilizzato", "Disponibile"}));
    EXPECT_EQ(elenco.allineaDestra, (QList<bool>{false, false, false, true, true, true}));

    const QString gvfs = pc.t + "/gvfs/smb-share:server=nas,share=foto%202015,user=mario";
    const struct {
        QString cartella;
        QStringList colonne;
        QString nomeRemoto;
    } attese[] = {
        {pc.t + "/dati", {"srv", "dati", "Rete Microsoft Windows", "4,00 GB", "3,00 GB", "1,00 GB"}, "//srv/dati"},
        {pc.t + "/nfs", {"nas", "/export/comune", "NFS", "8,00 GB", "6,00 GB", "2,00 GB"}, "nas:/export/comune"},
        {pc.t + "/ssh", {"host", "/home/mario", "SSHFS", "1,00 GB", "512,00 MB", "512,00 MB"},
         "mario@host:/home/mario"},
        {gvfs, {"nas", "foto 2015", "Rete Microsoft Windows", "3,00 GB", "2,00 GB", "1,00 GB"}, "smb://nas/foto 2015"},
    };
    ASSERT_EQ(elenco.voci.size(), std::size(attese));
    for (const auto &a : attese) {
        const int i = indice(elenco, a.cartella);
        ASSERT_GE(i, 0) << a.cartella.toStdString();
        const VoceUnita &v = elenco.voci.at(i);
        EXPECT_EQ(v.colonne, a.colonne);
        EXPECT_EQ(v.nomeRemoto, a.nomeRemoto);
        EXPECT_EQ(v.icona, IconaRete);
        EXPECT_EQ(v.base, a.cartella + "/");
    }
    EXPECT_EQ(elenco.preselezionata, indice(elenco, pc.t + "/nfs"));
    EXPECT_EQ(ElencaCondivisioni(pc.fonte(), "/").preselezionata, -1);
}

TEST_F(ElencoUnitaTest, UnaCondivisioneCheNonRispondeNonBloccaLElenco)
{
    pc.morte = {pc.t + "/nfs"};
    const ElencoUnita elenco = ElencaCondivisioni(pc.fonte(1500), QString());
    const int nfs = indice(elenco, pc.t + "/nfs");
    ASSERT_GE(nfs, 0);
    // Listed, with placeholders for the sizes; the others have theirs.
    EXPECT_EQ(elenco.voci.at(nfs).colonne, (QStringList{"nas", "/export/comune", "NFS", " ", " ", " "}));
    EXPECT_EQ(elenco.voci.at(indice(elenco, pc.t + "/dati")).colonne.at(3), "4,00 GB");

    // The same share in the drive list.
    const ElencoUnita unita = ElencaUnitaLocali(pc.fonte(1500), QString());
    EXPECT_EQ(voce(unita, pc.t + "/nfs")->colonne.mid(1),
              (QStringList{" ", " ", " ", " ", "Disco di rete", " ", ""}));
}

TEST_F(ElencoUnitaTest, SenzaCondivisioniLElencoEVuoto)
{
    pc.soloMontaggi({"casa", "usb"});
    QDir(pc.t + "/gvfs").removeRecursively();
    EXPECT_TRUE(ElencaCondivisioni(pc.fonte(), QString()).voci.isEmpty());
    // A mount table that cannot be read gives empty lists.
    dicor::FonteElenchi f = pc.fonte();
    f.unita.fileMontaggi = pc.t + "/manca";
    EXPECT_TRUE(ElencaUnitaLocali(f, QString()).voci.isEmpty());
    EXPECT_TRUE(ElencaCondivisioni(f, QString()).voci.isEmpty());
}

TEST_F(ElencoUnitaTest, RadiceDiscoFissoSecondoLaTabellaDeiMontaggi)
{
    const dicor::FonteElenchi f = pc.fonte();
    EXPECT_TRUE(RadiceDiscoFisso(pc.t + "/casa/", f.unita));
    EXPECT_TRUE(RadiceDiscoFisso(pc.t + "/archivio", f.unita));
    EXPECT_FALSE(RadiceDiscoFisso(pc.t + "/usb/", f.unita));
    EXPECT_FALSE(RadiceDiscoFisso(pc.t + "/dati/", f.unita));
    EXPECT_FALSE(RadiceDiscoFisso(pc.t + "/gvfs/", f.unita));
    EXPECT_FALSE(RadiceDiscoFisso(pc.t + "/non-montata/", f.unita));
    EXPECT_FALSE(RadiceDiscoFisso(QString(), f.unita));
}

TEST(CartellaDati, ScrivibileOCreabileOppureIlMotivo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString t = dir.path();
    EXPECT_EQ(MotivoCartellaNonUtilizzabile(t + "/ARCHIVI.FV/Dicor2016/", 5000), QString());
    ASSERT_TRUE(QDir().mkpath(t + "/esiste/Dicor2016"));
    EXPECT_EQ(MotivoCartellaNonUtilizzabile(t + "/esiste/Dicor2016/", 5000), QString());

    // A file where a folder of the path should be.
    QFile file(t + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(MotivoCartellaNonUtilizzabile(t + "/file/Dicor2016/", 5000),
              QStringLiteral("'%1/file' non è una cartella").arg(t));

}

TEST(CartellaDati, UnaCartellaInCuiNonSiPuoScrivereERifiutata)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes everywhere";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString t = dir.path();
    ASSERT_TRUE(QDir().mkpath(t + "/chiusa"));
    ASSERT_TRUE(QFile::setPermissions(t + "/chiusa", QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(MotivoCartellaNonUtilizzabile(t + "/chiusa/ARCHIVI.FV/Dicor2016/", 5000),
              QStringLiteral("non si hanno i permessi per scrivere nella cartella '%1/chiusa'").arg(t));
    QFile::setPermissions(t + "/chiusa", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(EseguiConAttesa, LeRisposteArrivateEQuellaMancanteSenzaAttenderla)
{
    auto cancello = std::make_shared<fvtest::Cancello>();
    const QList<std::function<int()>> domande = {
        [] { return 1; },
        [cancello] {
            cancello->attendi();
            return 2;
        },
        [] { return 3; },
    };
    const auto risposte = EseguiConAttesa(domande, 1000);
    cancello->apri();
    ASSERT_EQ(risposte.size(), 3);
    EXPECT_EQ(risposte.at(0), 1);
    EXPECT_FALSE(risposte.at(1));
    EXPECT_EQ(risposte.at(2), 3);
}
