/*
 * Builds in a temporary folder what a drive list reads about a computer, and hands it over as a
 * dicor::FonteElenchi. The constructor makes the mount folders, the disks and their links, then
 * writes the mount table and fills the table of sizes. A test can then drop mounts or name dead
 * shares before it calls fonte(), which copies the sizes and the dead list as they are at that
 * moment. A question about a dead share blocks on the Cancello until the destructor of the fixture
 * opens it.
 */
#pragma once
// A computer of fixture files for the drive and share lists: a mount table,
// a /sys/block and a /dev/disk, with the mount points as folders of a
// temporary folder (so that the checks on them run on real folders), the
// home folder on one of them, a desktop gvfs folder, and sizes answered
// from a table instead of statvfs.
#include "common/DischiDiProva.h"
#include "support/ElencoUnita.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace fvtest {

// A gate that a question to a "dead" share waits on until the test ends.
struct Cancello {
    std::mutex mutex;
    std::condition_variable aperto;
    bool libero = false;
    void attendi()
    {
        std::unique_lock blocco(mutex);
        // The predicate covers spurious wake-ups and a gate opened before the wait began; libero
        // never goes back to false, so later callers pass straight through.
        aperto.wait(blocco, [this] { return libero; });
    }
    void apri()
    {
        std::lock_guard blocco(mutex);
        libero = true;
        aperto.notify_all();
    }
};

class ComputerDiProva {
public:
    static constexpr qint64 GB = 1073741824;

    ComputerDiProva()
    {
        EXPECT_TRUE(dir_.isValid());
        // Mount table, size keys and source paths all start with this one spelling, free of
        // symbolic links, because sizes are looked up by exact string.
        t = QDir(dir_.path()).canonicalPath();
        for (const char *cartella : {"casa/utente", "archivio", "usb", "cdrom", "floppy", "ram", "dati", "nfs",
                                     "ssh", "gvfs/smb-share:server=nas,share=foto%202015,user=mario",
                                     "gvfs/sftp:host=srv,user=mario", "disk/by-label", "disk/by-uuid"})
            EXPECT_TRUE(QDir().mkpath(t + "/" + cartella));

        // The numbers agree with the third field of the mount lines: 8:17 is sdb1 here and the
        // device mounted on @T@/usb below.
        disco("vda", "254:0", false);
        disco("sda", "8:0", false, {{"sda2", "8:2"}, {"sda3", "8:3"}});
        disco("sdb", "8:16", true, {{"sdb1", "8:17"}});
        disco("sr0", "11:0", true);
        disco("fd0", "2:0", true);
        collega("by-label/CHIAVETTA", "sdb1");
        // The link name holds a literal backslash and x20, the way udev writes a space in a label.
        collega("by-label/Dati\\x20casa", "sda2");
        collega("by-uuid/1a2b-3c4d", "sdb1");
        collega("by-uuid/0f1e2d3c-aaaa-bbbb-cccc-0123456789ab", "sda2");

        // Only the "/" line has an optional field (shared:1) before the dash, so the file system
        // type is not at the same position in every line.
        tabella = QStringLiteral("22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                                 "23 22 0:20 / /proc rw,nosuid - proc proc rw\n"
                                 "30 22 8:2 / @T@/casa rw - ext4 /dev/sda2 rw\n"
                                 "31 22 8:3 / @T@/archivio rw - xfs /dev/sda3 rw\n"
                                 "32 22 8:17 / @T@/usb rw,nosuid - vfat /dev/sdb1 rw\n"
                                 "33 22 11:0 / @T@/cdrom ro - iso9660 /dev/sr0 ro\n"
                                 "34 22 2:0 / @T@/floppy rw - vfat /dev/fd0 rw\n"
                                 "35 22 0:45 / @T@/ram rw - tmpfs tmpfs rw\n"
                                 "36 22 0:50 / @T@/dati rw - cifs //srv/dati rw\n"
                                 "37 22 0:51 / @T@/nfs rw - nfs4 nas:/export/comune rw\n"
                                 "38 22 0:52 / @T@/ssh rw - fuse.sshfs mario@host:/home/mario rw\n"
                                 "39 22 0:53 / @T@/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n");
        scriviTabella();

        spazi[t + "/casa"] = spazio(100 * GB, 30 * GB);
        spazi[t + "/archivio"] = spazio(2000000000000, 1000000000000, 0xabc123);
        // Multiplying first keeps the halves: 7.5 GB in all and 1.5 GB free, where 15 / 2 on its
        // own would give 7.
        spazi[t + "/usb"] = spazio(GB * 15 / 2, GB * 3 / 2);
        spazi[t + "/floppy"] = spazio(1474560, 500);
        spazi[t + "/ram"] = spazio(1048576, 1536);
        spazi[t + "/dati"] = spazio(4 * GB, GB);
        spazi[t + "/nfs"] = spazio(8 * GB, 2 * GB);
        spazi[t + "/ssh"] = spazio(GB, GB / 2);
        spazi[t + "/gvfs/smb-share:server=nas,share=foto%202015,user=mario"] = spazio(3 * GB, GB);
        // The CD-ROM drive has no disc in it; "/" answers as the real one.
    }

    ~ComputerDiProva() { cancello->apri(); }

    static SpazioDisco spazio(qint64 totali, qint64 liberi, quint64 id = 0)
    {
        SpazioDisco s;
        s.totali = totali;
        s.liberi = liberi;
        s.liberiUtente = liberi;
        s.usati = totali - liberi;
        s.idFileSystem = id;
        return s;
    }

    // Only the lines of the mount table given (the "/" line always).
    void soloMontaggi(const QStringList &punti)
    {
        QStringList righe;
        for (const QString &riga : tabella.split('\n', Qt::SkipEmptyParts)) {
            // Field 4, counted from zero, is the mount point, still with its placeholder: mid(4)
            // turns "@T@/usb" into "usb", the form expected in `punti`. Lines dropped here do not
            // come back in a later call.
            const QString punto = riga.section(' ', 4, 4);
            if (punto == "/" || punti.contains(punto.mid(4)))
                righe << riga;
        }
        tabella = righe.join('\n') + '\n';
        scriviTabella();
    }

    // The shares at these folders no longer answer.
    QStringList morte;

    dicor::FonteElenchi fonte(int attesaMs = 5000)
    {
        dicor::FonteElenchi f;
        f.unita.fileMontaggi = t + "/mountinfo";
        f.unita.cartellaSys = t + "/sys";
        f.unita.cartellaDischi = t + "/disk";
        f.cartellaGvfs = t + "/gvfs";
        f.home = t + "/casa/utente";
        f.attesaMs = attesaMs;
        // Captured by value, so later changes to spazi or morte do not reach a source already
        // handed out. The shared pointer keeps the gate alive for a question still waiting while
        // the fixture is destroyed.
        f.spazio = [spazi = spazi, morte = morte, cancello = cancello](const QString &cartella)
            -> std::optional<SpazioDisco> {
            if (morte.contains(cartella))
                cancello->attendi();
            if (auto it = spazi.constFind(cartella); it != spazi.constEnd())
                return *it;
            // A folder without an entry, such as the empty CD-ROM drive, gets no sizes at all.
            return cartella == "/" ? LeggiSpazioDisco(cartella) : std::nullopt;
        };
        return f;
    }

    QString t;
    QString tabella;
    QHash<QString, SpazioDisco> spazi;
    std::shared_ptr<Cancello> cancello = std::make_shared<Cancello>();

private:
    void scriviTabella()
    {
        // Replaces in a copy: soloMontaggi needs the placeholders to stay in tabella.
        QString testo = tabella;
        fvtest::ScriviFileDiProva(t + "/mountinfo", testo.replace("@T@", t).toUtf8());
    }
    void disco(const QString &nome, const QByteArray &numero, bool rimovibile,
               const QList<std::pair<QString, QByteArray>> &partizioni = {})
    {
        fvtest::DiscoSysDiProva(t + "/sys", nome, numero, rimovibile, partizioni);
    }
    void collega(const QString &nome, const QString &dispositivo)
    {
        ASSERT_TRUE(QFile::link("../../" + dispositivo, t + "/disk/" + nome));
    }

    // Deletes the folder when destroyed, so the paths given out by fonte() last only as long as
    // this object.
    QTemporaryDir dir_;
};

} // namespace fvtest
