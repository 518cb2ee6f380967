#pragma once
// The archive lock: on a file system whose record locks do not reach every
// computer that mounts it (sshfs, the desktop's gvfs mounts, other FUSE
// file systems), two installations writing one database at once would each
// believe they hold it alone and overwrite each other's pages. There the
// data folder is used by one installation at a time: before its database is
// opened, the installation creates the lock file in the folder, and it
// removes it when the database is closed.
//
// The file is created atomically on the server (a fully written temporary
// file linked to its name, or an exclusive create where links are not
// offered), so that of two installations only one succeeds, whatever either
// of them has cached of the folder. It names the workstation, the user, the
// process and the time. Another installation is told who holds the archive
// since when and may wait or give up; a lock of a process that no longer runs
// on this same workstation is taken over at once, one of another
// workstation only when the user confirms that the program does not run
// there any more.
#include "classlib/UnitaDisco.h"
#include "platform/FvError.h"
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace dicor {

// The name of the lock file in the data folder.
inline const QString FileBloccoArchivio = QStringLiteral("ArchivioInUso.lck");

// True when the data folder `cartella` is used by one installation at a
// time: its file system does not carry record locks to every computer that
// mounts it (BlocchiCondivisi).
bool ArchivioUnaPostazioneAllaVolta(const QString &cartella);
// Where the mount table is read for it; tests point it at one of their own.
void ImpostaFonteMontaggi(const FonteUnita &fonte);

// Drops what the system keeps in memory of the file's contents, so that the
// next read comes from the file system (a network file system that does not
// tell of other computers' writes may otherwise hand back old pages).
void DimenticaPagineInMemoria(const QString &file);

// Who holds an archive, as the lock file tells it.
struct TitolareArchivio {
    QString postazione;  // the workstation's name as shown
    QString macchina;    // the workstation's own identifier (machine id, else its name)
    QString utente;
    qint64 processo = 0;
    QString avvioProcesso; // when the process started, as the system counts it
    QString avvioSistema;  // the system's start identifier on that workstation
    QDateTime dal;

    // The file's text, and the holder read back from one (nullopt when the
    // text is not a lock of the program, as a file still being written).
    QByteArray testo() const;
    static std::optional<TitolareArchivio> DaTesto(const QByteArray &testo);
    // This process on this workstation.
    static TitolareArchivio Corrente();
    // True when it names this workstation.
    bool stessaPostazione() const;
    // True when it names this workstation and its process no longer runs
    // there (or the workstation was started again since).
    bool processoTerminato() const;
};

// A lock held by this process; given back when destroyed.
class BloccoArchivio {
public:
    // Takes the lock of `cartella`, asking the user while another
    // installation holds it. Raises FvError(ErrDbBloccato) when the user
    // gives up, FvError(ErrDbImpossibileAprire) when the file cannot be
    // created at all.
    static std::unique_ptr<BloccoArchivio> Prendi(const QString &cartella);
    ~BloccoArchivio();
    BloccoArchivio(const BloccoArchivio &) = delete;
    BloccoArchivio &operator=(const BloccoArchivio &) = delete;

    // Removes the lock file when it is still this process's own. Never raises.
    void Rilascia();
    QString file() const { return file_; }

    // How long "Riprova" watches the lock file before it asks again (ms).
    static void ImpostaAttesaRiprova(int millisecondi);

private:
    explicit BloccoArchivio(const QString &file, const QByteArray &testo) : file_(file), testo_(testo) {}
    QString file_;
    QByteArray testo_;
    bool rilasciato_ = false;
};

} // namespace dicor
