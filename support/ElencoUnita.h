#pragma once
// The places where the data folder can lie, as the archive-location wizard
// lists them.
//
// SERVER: the drives of this computer, that is the mounted file systems a
// user can choose (classlib/UnitaDisco), with label, sizes, kind, file
// system and serial number. CLIENT: the network shares mounted on this
// computer: cifs/smb3, nfs, sshfs and the other network file systems of the
// mount table, and the SMB shares that the desktop mounts below
// $XDG_RUNTIME_DIR/gvfs. A share that is not mounted is not listed.
//
// The sizes of every file system are asked with a time-out: a share whose
// server does not answer keeps its placeholders instead of holding the list.
#include "classlib/UnitaDisco.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dicor {

// The list's pictures, counted from 1; 0 is none.
enum IconaUnita : int {
    IconaNessuna = 0,
    IconaComputer = 1,
    IconaFloppy = 2,
    IconaDiscoFisso = 3,
    IconaCdRom = 4,
    IconaRimovibile = 5,
    IconaRete = 6,
    IconaRam = 7,
};

// The kinds of drive as the list shows them (column "Tipo"): those of
// TipiDrive, except that a fixed disk is just "Disco fisso".
inline const QString TipoDiscoFisso = QStringLiteral("Disco fisso");

// "500 bytes", "1,50 KB", "12,00 MB", "1.396,98 GB": powers of 1024, two
// decimals above the bytes, Italian separators.
QString FormattaDimensione(qint64 byte);

// The kind of drive of a mounted file system as the list shows it.
QString DescrizioneTipoUnita(const Montaggio &montaggio, const DispositiviBlocco &dispositivi);
// The picture for a kind of drive.
int IconaDelTipo(const QString &tipo);

// A network share: the computer that offers it, the share's name there, the
// network's kind and the share's name as the network writes it.
struct Condivisione {
    QString computer;
    QString condivisione;
    QString fornitore;
    QString nomeRemoto;
};
// The share of a mount-table line of a network file system: "//srv/dati"
// (SMB), "srv:/export/dati" (NFS), "utente@srv:/dati" (SSHFS). nullopt for
// any other line or a source without a computer.
std::optional<Condivisione> CondivisioneDi(const Montaggio &montaggio);
// The share of a folder that the desktop mounts below gvfs,
// "smb-share:server=srv,share=dati,user=mario"; nullopt for other folders.
std::optional<Condivisione> CondivisioneGvfs(const QString &nomeCartella);

// One entry of the list.
struct VoceUnita {
    QStringList colonne;  // column 0 is the entry's text
    int icona = IconaNessuna;
    bool grigia = false;  // drawn in grey: not a fixed disk
    QString cartella;     // the folder it stands for (a mount point, a gvfs folder)
    QString base;         // where the data folder goes, with "/": the mount
                          // point, or the home folder on the file system that holds it
    QString tipo;         // drives: the kind (column 5)
    QString etichetta;    // drives: the volume label as shown (column 1)
    QString nomeRemoto;   // shares: the name as the network writes it
};

struct ElencoUnita {
    QStringList intestazioni;
    QList<bool> allineaDestra;
    QList<VoceUnita> voci;
    int preselezionata = -1; // the entry ticked when the list is shown, -1 none
};

// Where the lists are read from.
struct FonteElenchi {
    FonteUnita unita;
    // The desktop's mounts of this user: $XDG_RUNTIME_DIR/gvfs.
    QString cartellaGvfs = CartellaGvfsPredefinita();
    // The home folder; empty: the program's (fv::places::homeDir()).
    QString home;
    // The sizes of a file system.
    std::function<std::optional<SpazioDisco>(const QString &)> spazio = LeggiSpazioDisco;
    // How long the file systems may take to answer, together.
    int attesaMs = 3000;

    static QString CartellaGvfsPredefinita();
    QString cartellaHome() const;
};

// The drives. Preselected: the drive of the current data folder (the root
// `percorsoPrecedente`, a mount point with "/"; "" or "/" when there is none
// known), else the one that holds the home folder.
ElencoUnita ElencaUnitaLocali(const FonteElenchi &fonte, const QString &percorsoPrecedente);
// The mounted shares. Preselected: the one mounted at `percorsoPrecedente`.
ElencoUnita ElencaCondivisioni(const FonteElenchi &fonte, const QString &percorsoPrecedente);

// True when the mount table names `radice` (a mount point with "/") as the
// mount point of a fixed disk. Asks nothing of the file system itself.
bool RadiceDiscoFisso(const QString &radice, const FonteUnita &fonte);

// The note that the data folder of `voce` will be used by one workstation
// at a time, with how to mount a share for simultaneous use; empty when the
// file system that holds it carries record locks to every computer.
QString AvvisoUnaPostazioneAllaVolta(const VoceUnita &voce, const FonteElenchi &fonte);

// Why `cartella` cannot become the data folder: a level of it that is not a
// folder, or the deepest existing level that this user cannot write into,
// or a file system that does not answer within `attesaMs`. Empty when the
// folder is there, or can be made, and can be written.
QString MotivoCartellaNonUtilizzabile(const QString &cartella, int attesaMs);

} // namespace dicor
