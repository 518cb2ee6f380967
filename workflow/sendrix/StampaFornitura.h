#pragma once
// The print of a print file: every return as the printed form. Each page of
// the form that holds data (the frontispiece's Dati anagrafici and
// Attestazioni, module by module the pages of the return, the page of the
// communication) is drawn with the page pictures and layouts of the page
// editors, each value in its box as the editor shows it. Every sheet carries
// the taxpayer's fiscal code and name, the page and its module and "pagina n
// di m" of the whole print.
//
// The print streams: the file is read twice, one return at a time, first to
// count the sheets and then to draw them one by one onto the printer or the
// PDF writer; nothing of a return is kept once its sheets are drawn, so the
// memory does not grow with the number of returns.
#include "workflow/TracciatiFornitura.h"
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace dicor {
struct CampoPagina;
struct PageLayout;
} // namespace dicor

namespace sendrix {

// One return of a print file, as read.
struct DichiarazioneStampata {
    bool comunicazione = false;
    QString codiceFiscale;
    QString nome; // denomination, or surname and name
    // The elements of record B that hold data, by number ("B25" is 25), as
    // they read: without padding, zeros of an empty number or date dropped.
    QHash<int, QString> elementiB;
    struct Modulo {
        int numero = 1;
        QHash<QString, QString> valori; // field code (upper case) -> value as stored
    };
    // The page values of the D records, by module in the order of the file.
    QList<Modulo> moduli;

    // The text of a box of a page of module `modulo` as the page editor
    // shows it; empty when the box is not filled. "X" for a ticked box.
    QString testoCasella(const dicor::CampoPagina &campo, int modulo) const;
};

// Reads the returns of a print file that has passed ControllaFornitura, one
// at a time, from the device's current position.
class LettoreStampa {
public:
    LettoreStampa(QIODevice &file, const Tracciati &tracciati);
    // The next return; false at the end of the file.
    bool prossima(DichiarazioneStampata &d);

private:
    QIODevice &file_;
    const Tracciati &tracciati_;
    bool comunicazione_ = false;
    QByteArray recordB_; // the next return's record B, already read
};

// One sheet of the print: a page of the form of one module, or the part
// `parte` (in the layout's pixels) of a page too tall for one sheet.
struct FoglioStampa {
    const dicor::PageLayout *pagina = nullptr;
    int modulo = 1;
    QRect parte;
    bool segue = false; // a further part of the page
};

// The sheets of a return in the order of the form; none for a communication
// that holds nothing beyond the taxpayer's name and fiscal code.
QList<FoglioStampa> FogliDichiarazione(const DichiarazioneStampata &d);

// Draws sheets of the print with a painter whose device has the print's
// page layout: `area` the printable area in the device's pixels (the
// painter's origin at its top-left corner), `pixelPerMm` its resolution.
class DisegnoFogli {
public:
    DisegnoFogli(QPainter &p, const QSize &area, double pixelPerMm);
    // The sheet `numero` of `totale`: the heading, the page and its values.
    void disegna(const DichiarazioneStampata &d, const FoglioStampa &f, int numero, int totale);

private:
    int mm(double millimetri) const;
    void intestazione(const DichiarazioneStampata &d, const FoglioStampa &f, int numero, int totale);
    void pagina(const DichiarazioneStampata &d, const FoglioStampa &f);

    QPainter &p_;
    QSize area_;
    double pixelPerMm_ = 1;
    QFont titolo_;
    QFont testo_;
};

struct RiepilogoStampa {
    int dichiarazioni = 0; // printed
    int escluse = 0;       // communications without data, left out
    int fogli = 0;
};

// The first reading: what the print will hold.
RiepilogoStampa ContaStampa(QIODevice &file, const Tracciati &tracciati);

// Called after every sheet: sheets drawn, sheets in all.
using AvanzamentoStampa = std::function<void(int fatti, int totale)>;

// Draws the print of `file` (from its current position) onto `pagine`, a
// printer or a PDF writer, given what ContaStampa found. False when the
// device could not take a page.
bool DisegnaStampa(QIODevice &file, const Tracciati &tracciati, QPagedPaintDevice &pagine,
                   const RiepilogoStampa &riepilogo, const AvanzamentoStampa &avanzamento = {});

// Writes the print of `file` as PDF into `uscita` (open for writing; its own
// error state tells whether every byte went out).
bool ScriviPdf(QIODevice &file, const Tracciati &tracciati, QIODevice &uscita, const RiepilogoStampa &riepilogo,
               const AvanzamentoStampa &avanzamento = {});

// The PDF of the print of `fileStampa`, beside it under its name and ".pdf"
// (or "_stampa.pdf" when that name reaches the print file). It is written
// into a new file of its own and renamed into place at the end, only when
// its final name does not reach the print file: neither the file, a link or
// a chain of links to it, a hard link, nor the same name on a file system
// that ignores letter case. No file that exists is ever written into.
//
// The new file has no name while it is written where the file system can
// make such a file; elsewhere (sshfs and other network file systems) it is a
// hidden file beside the PDF, ".<PDF's name>.XXXXXX". Whatever fails, and
// also when the object goes before metti() succeeded, the new file goes with
// it: no hidden file stays behind, unless the process itself is ended while
// the file has a name.
//
// Before the rename the new file is written out, synced to disk and closed,
// each step judged: a write the system takes only in part (a full disk, a
// quota, a limit on the size of the files the process may write), or one
// that a network file system refuses only when the file is closed, is a
// failure, told with the system's own words, and the previous PDF keeps its
// content. After the rename the folder is synced, so that after a crash the
// final name holds the whole new PDF or the previous one. A folder the user
// may write and enter but not read cannot be opened to sync: the print is
// made all the same, as where the file system cannot sync a folder.
class UscitaPdf {
public:
    explicit UscitaPdf(const QString &fileStampa);
    ~UscitaPdf();
    UscitaPdf(const UscitaPdf &) = delete;
    UscitaPdf &operator=(const UscitaPdf &) = delete;

    // Chooses the PDF's name and creates the new file; false (with errore())
    // when every name for the PDF reaches the print file or the file cannot
    // be created.
    bool apri();
    // The new file, open for writing (apri() succeeded).
    QIODevice &file();
    // Writes out, syncs and closes the new file and puts it in place; false
    // (with errore()) when a step fails or when every name for it reaches
    // the print file. Up to the rename a failure leaves the new file gone
    // and the previous PDF as it was; a folder that cannot be synced after
    // the rename leaves the new PDF in place, not sure to outlive a crash.
    bool metti();
    // The PDF's name: chosen by apri(), final once metti() succeeded.
    const QString &percorso() const { return percorso_; }
    // Whether the new PDF stands at percorso(): metti() succeeded, or failed
    // only in syncing the folder after the rename.
    bool alSuoPosto() const { return alSuoPosto_; }
    const QString &errore() const { return errore_; }
    // What to tell when the PDF could not be written: the PDF's name and the
    // system's reason for the first write it refused.
    QString erroreScrittura() const;

    // The steps of apri() and metti() that the system can refuse.
    enum class Passo {
        FileSenzaNome,    // the new file created without a name
        Scrittura,        // bytes written out, each time the buffer is
        Sincronizzazione, // fsync of the new file
        Chiusura,         // close of the new file
        AperturaCartella, // the folder opened to sync it after the rename
        Cartella,         // fsync of the folder after the rename
    };
    // Tests make a step fail: called once the step has run, it returns the
    // errno the step is to report, 0 to keep the step's own outcome. Empty:
    // every step keeps its own outcome. A file without a name that fails is
    // made as a hidden file with a name, as where the file system has no
    // such files.
    using Guasto = std::function<int(Passo)>;
    void impostaGuasto(Guasto guasto) { guasto_ = std::move(guasto); }

private:
    class FileNuovo;

    // The error of step `passo` (0 when it succeeded): `errore`, the errno of
    // the step itself (0 when the system call succeeded), unless the test's
    // fault says otherwise.
    int esito(Passo passo, int errore) const;
    // Creates the new file in `cartella`: without a name when it can, else
    // under a hidden name of its own; the descriptor, or -1 with errno.
    int creaFile(const QString &cartella);
    // Gives the new file without a name its hidden name, so that it can be
    // renamed into place; 0, or the errno of what failed.
    int daiNome(int fd);
    // Lets the new file go: closes it when it is still open and removes its
    // hidden name when it has one.
    void scarta();
    // scarta(), then records the error; returns false.
    bool fallisce(const QString &errore);

    QString stampa_;
    QString percorso_;
    QString errore_;
    QString nome_; // the new file's hidden name; empty while it has none
    bool alSuoPosto_ = false;
    std::unique_ptr<FileNuovo> nuovo_;
    Guasto guasto_;
};

// How a written PDF reaches the user: on the default printer when there is
// one, else opened in the desktop's viewer. With neither the print is still
// made: the PDF is there, and the message says where.
struct Consegna {
    // Sends the print to the default printer: no value when there is no
    // printer, else whether it took the print; `stampante` its name.
    std::function<std::optional<bool>(QString &stampante)> stampa;
    // Opens the PDF in the desktop's viewer; false when nothing opened it.
    std::function<bool(const QString &pdf)> apri;
};
struct EsitoConsegna {
    bool riuscita = true;
    QString messaggio; // empty when there is nothing to tell
};
EsitoConsegna ConsegnaPdf(const QString &pdf, const Consegna &consegna);

} // namespace sendrix
