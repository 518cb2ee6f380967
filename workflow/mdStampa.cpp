/*
 * Prepares the contents of a print as one file of records and hands it to the companion program.
 * The two prints of the current declaration share the helper stampa, which checks the program,
 * removes the previous file, runs a content builder, writes the bytes and starts the program. The
 * print of a selection leaves the writing to the selection window and uses the file's presence
 * afterwards as its answer. All of them use the same path, so the old file must be gone before new
 * contents are made. Builders report a failure as text in their result, and RegistraStampa
 * connects the prints to the command services.
 */
#include "workflow/mdStampa.h"
#include "platform/LavoroInCorso.h"
#include "app/Progresso.h"
#include "app/ServiziComandi.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include "workflow/ProgrammaTelematico.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/mdTelematico.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

namespace dicor {

namespace {

const QString aCapo = QStringLiteral("\r\n");
const QString nonEseguita = QStringLiteral("La stampa non è stata eseguita.");

// The main window waits for the length of a print.
class Attesa {
public:
    // Keeps a reference, not a copy: the callback passed in must outlive this object. An empty
    // callback is accepted and makes both ends of the wait do nothing.
    explicit Attesa(const AttesaStampa &attesa) : attesa_(attesa)
    {
        if (attesa_)
            attesa_(true);
    }
    ~Attesa() { fine(); }
    // May be called early, before a message is shown. The flag then keeps the destructor from
    // signalling the end a second time.
    void fine()
    {
        if (attesa_ && inCorso_)
            attesa_(false);
        inCorso_ = false;
    }
    // A copy would carry its own flag and signal the end of the same wait twice.
    Attesa(const Attesa &) = delete;
    Attesa &operator=(const Attesa &) = delete;

private:
    const AttesaStampa &attesa_;
    bool inCorso_ = true;
};

void segnala(const QString &testo, const QStringList &dettagli = {})
{
    if (dettagli.isEmpty())
        fv::MsgBox(testo, fv::vbCritical, TitoloStampa);
    else
        fv::MsgBoxElenco(testo, dettagli, nonEseguita, fv::vbCritical, TitoloStampa);
}

QByteArray recordZSenzaConteggi()
{
    return CreaRecordZ(0, 0).toLatin1();
}

// Removes the print of an earlier run. A file that stays would be printed
// again in place of the new one, so it stops the print.
bool eliminaFileStampa(const QString &percorso)
{
    // The result of remove is ignored because it is also false when there was no file; what counts
    // is whether a file still exists afterwards.
    QFile::remove(percorso);
    if (!QFileInfo::exists(percorso))
        return true;
    segnala(QStringLiteral("Il file di stampa ") + QDir::toNativeSeparators(percorso)
            + QStringLiteral(" di una stampa precedente non può essere eliminato.") + aCapo + nonEseguita);
    return false;
}

// Writes the whole file or nothing.
QString scriviFile(const QString &percorso, const QByteArray &byte)
{
    if (!fv::places::ensureDir(QFileInfo(percorso).absolutePath()))
        return QStringLiteral("Impossibile creare la cartella ")
            + QDir::toNativeSeparators(QFileInfo(percorso).absolutePath()) + u'.';
    // QSaveFile writes to a temporary file and replaces the target only at commit, so an open
    // failure, a short write or a failed commit leaves no partial file at the path. An empty
    // return value means success.
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly) || file.write(byte) != byte.size() || !file.commit())
        return QStringLiteral("Errore nella scrittura del file di stampa ") + QDir::toNativeSeparators(percorso)
            + QStringLiteral(": ") + fv::outside::fileReason(file);
    return {};
}

// Writes the contents and runs the companion program; the wait ends before
// any message about the file.
void stampa(const std::function<ContenutoStampa()> &contenuto, const AttesaStampa &attesa)
{
    // The content builder arrives as a function so that it runs only after the program check and
    // the removal of the old file, with the wait already on.
    const fv::LavoroInCorso lavoro;
    if (!VerificaProgrammaStampa())
        return;
    Attesa inAttesa(attesa);
    const QString percorso = PercorsoFileStampa();
    if (!eliminaFileStampa(percorso))
        return;
    const ContenutoStampa c = contenuto();
    QString errore = c.errore;
    if (errore.isEmpty() && !c.byte.isEmpty())
        errore = scriviFile(percorso, c.byte);
    if (!errore.isEmpty()) {
        inAttesa.fine();
        // Without details the closing sentence is joined to the error here; with details segnala
        // passes it separately, to go with the list.
        if (c.dettagli.isEmpty())
            segnala(errore + aCapo + nonEseguita);
        else
            segnala(errore, c.dettagli);
        return;
    }
    // No bytes and no error means there was nothing to print: the function ends without a message
    // and the program isn't started.
    if (c.byte.isEmpty())
        return;
    EseguiProgrammaStampa(percorso);
}

} // namespace

QString PercorsoFileStampa()
{
    return PercorsoFileTelematico(true, false);
}

ContenutoStampa ContenutoStampaDichiarazione()
{
    ContenutoStampa esito;
    const QString codice = CodiceDichiarazione();
    VoceCatalogo voce;
    int campiCompilati = 0;
    try {
        // Blanks around the stored code and ASCII letter case don't matter in the match; the code
        // itself is bound as a parameter, so quotes in it can't alter the query.
        std::unique_ptr<Recordset> riga = DatabaseRegistrato(ChiaveDbIva).OpenRecordset(
            QStringLiteral("SELECT Codice, Denominazione, CampiCompilati, RecordB FROM Catalogo "
                           "WHERE TRIM(Codice) = ? COLLATE NOCASE"),
            dbOpenSnapshot, {codice});
        if (riga->Eof())
            return esito; // not stored: nothing to print
        voce.codice = riga->Campo(0).toString();
        voce.denominazione = riga->Campo(1).toString().trimmed();
        campiCompilati = riga->Campo(2).toInt();
        voce.recordB = TestoDiValore(riga->Campo(3));
    } catch (const fv::FvError &e) {
        esito.errore = QStringLiteral("Impossibile leggere dall'archivio i dati della dichiarazione ") + codice
            + QStringLiteral(": ") + e.description();
        return esito;
    }
    // A catalogue row can exist with a blank record B. The print stops here, before the progress
    // bar is shown, and asks the user to save first.
    if (voce.recordB.trimmed().isEmpty()) {
        esito.errore = QStringLiteral("Il frontespizio della dichiarazione ") + codice
            + QStringLiteral(" non è archiviato: salvare la dichiarazione e ripetere la stampa.");
        return esito;
    }
    // The fiscal code comes from the data in memory, unlike the other values, which come from the
    // catalogue row. Without a B2 entry it stays empty.
    if (const mdDato *cf = collIVA.Trova(QStringLiteral("B2")))
        voce.codiceFiscale = TestoDato(cf->Valore);

    // The bar needs a maximum of at least 1: 0 filled fields give 0 to 1, 57 give 0 to 57.
    MostraProgresso(0, campiCompilati > 0 ? campiCompilati : 1,
                    QStringLiteral("Attendere prego, preparazione dati alla stampa in corso...  "));
    // The buffer writes straight into the result, so a failure halfway leaves partial bytes there;
    // they are cleared below whenever an error is set.
    QBuffer buffer(&esito.byte);
    buffer.open(QIODevice::WriteOnly);
    try {
        const ConteggioRecord conteggio = ScriviRecordFile(buffer, {voce}, false);
        if (!conteggio.escluse.isEmpty())
            esito.errore = QStringLiteral("I dati della dichiarazione ") + conteggio.escluse.join(QStringLiteral(", "))
                + QStringLiteral(" non possono essere letti.");
        else if (!conteggio.incoerenti.isEmpty()) {
            // One return, one item: its name, then a line per finding.
            esito.dettagli = conteggio.incoerenti;
            esito.errore = QStringLiteral("Alcuni valori calcolati della dichiarazione non concordano con i dati da "
                                          "cui derivano, alcuni valori superano il loro limite o non possono essere "
                                          "scritti nel file di stampa (aprire e confermare i quadri indicati):");
        }
    } catch (const fv::FvError &e) {
        esito.errore = e.description();
    }
    // Placed after the catch so that the bar is hidden both on success and after an FvError.
    NascondiProgresso();
    if (!esito.errore.isEmpty()) {
        esito.byte.clear();
        return esito;
    }
    // The print of one return closes with both counts 0.
    esito.byte.chop(LunghezzaRecord);
    esito.byte += recordZSenzaConteggi();
    return esito;
}

ContenutoStampa ContenutoStampaComunicazione()
{
    ContenutoStampa esito;
    try {
        QString record = CreaRecordA(QStringLiteral("IVC10"));
        if (DatabaseRegistrato(ChiaveDbIva)
                .EsisteTabella(NomeTabellaDelCodice(QStringLiteral("Comunicazione0"), CodiceDichiarazione())))
            record += CreaRecordB(true);
        // Checked before encoding, so that an unsupported character stops the print. The exception
        // is caught just below and becomes the error text of the result.
        if (!fv::cp1252::canEncode(record))
            throw fv::FvError(ErrFileTelematico, QStringLiteral("mdStampa"),
                              QStringLiteral("i dati contengono caratteri che il file di stampa non ammette."));
        esito.byte = fv::cp1252::encode(record) + recordZSenzaConteggi();
    } catch (const fv::FvError &e) {
        esito.errore = e.description();
        esito.byte.clear();
    }
    return esito;
}

void StampaDichiarazioneCorrente(const AttesaStampa &attesa)
{
    stampa(&ContenutoStampaDichiarazione, attesa);
}

void StampaComunicazioneCorrente(const AttesaStampa &attesa)
{
    stampa(&ContenutoStampaComunicazione, attesa);
}

void StampaDichiarazioni(bool comunicazione, const AttesaStampa &attesa)
{
    if (!VerificaProgrammaStampa())
        return;
    const QString percorso = PercorsoFileStampa();
    // The old file has to go before the window opens: its existence afterwards is the only sign
    // that a selection was confirmed, and a leftover would be printed even after a cancel.
    if (!eliminaFileStampa(percorso) || !serviziComandi().MostraSelezione)
        return;
    // The window writes the file when the user confirms a selection.
    serviziComandi().MostraSelezione(true, comunicazione);
    if (!QFileInfo::exists(percorso))
        return;
    Attesa inAttesa(attesa);
    EseguiProgrammaStampa(percorso);
}

bool EseguiProgrammaStampa(const QString &fileStampa)
{
    // One argument, so a path with blanks arrives whole.
    return EseguiProgrammaTelematico({QStringLiteral("/PRINT:") + QDir::toNativeSeparators(fileStampa)},
                                     TitoloStampa, QStringLiteral("la stampa nel programma Sendrix"));
}

void RegistraStampa(const AttesaStampa &attesa)
{
    ServiziComandi &s = serviziComandi();
    // Each lambda holds its own copy of the callback, which keeps it alive for the reference kept
    // by Attesa during a later print.
    s.StampaDichiarazioneCorrente = [attesa] { StampaDichiarazioneCorrente(attesa); };
    s.StampaDichiarazioni = [attesa](bool comunicazione) { StampaDichiarazioni(comunicazione, attesa); };
    s.StampaComunicazioneCorrente = [attesa] { StampaComunicazioneCorrente(attesa); };
}

} // namespace dicor
