/*
 * Copies a unified-return supply file record by record, replacing parts of the chosen taxpayers'
 * records with data from the declaration database. EseguiFusioneUnico drives the run: it settles
 * the columns, the target folder and the content check, then hands two open files and a data
 * source to FondiUnico. There a Fusione object gathers one taxpayer's records, asks the source for
 * that fiscal code, and writes the group when the next record B or record Z arrives. Counts grow
 * only as records are written, so record Z has to come last. Failures inside the merge travel as
 * fv::FvError up to EseguiFusioneUnico, which drops the copy and shows the reason.
 */
#include "workflow/mdFusioneUnico.h"
#include "platform/LavoroInCorso.h"
#include "app/Progresso.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "pages/ModelloCalcolo.h"
#include "classlib/ClassePercorso.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/mdTelematico.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>

namespace dicor {

namespace {

const QString sorgente = QStringLiteral("mdFusioneUnico");
const QString titoloFusione = QStringLiteral("Fusione Unico");
const QString titoloSelezione = QStringLiteral("Selezione file telematico Unico");
const QString sezionePosizioni = QStringLiteral("FusioneUnico");

// The kinds of a taxpayer's group, in the order in which they are written
// and counted in record Z.
constexpr char ordineTipi[] = "BCDEILMQRSTUX";
// Must equal the number of letters in ordineTipi, without its closing NUL: it sizes the pending
// lists and bounds every loop over the kinds.
constexpr int numeroTipi = 13;
// Columns 16-132 of record Z: the counts.
constexpr int inizioConteggi = 15;
// The counts start at byte 15 + index * 9. Kind D has index 2, so its count fills bytes 33-41,
// that is columns 34-42; the thirteenth ends at column 132.
constexpr int cifreConteggio = 9;
constexpr int32_t conteggioMassimo = 999999999;

[[noreturn]] void errore(const QString &descrizione)
{
    throw fv::FvError(ErrFusioneUnico, sorgente, descrizione);
}

// The result indexes both the pending lists and the counters. A and Z are not in the list and give
// -1, so the caller has to deal with them, and with unknown letters, before using the index.
int indiceTipo(char tipo)
{
    for (int i = 0; i < numeroTipi; ++i)
        if (ordineTipi[i] == tipo)
            return i;
    return -1;
}

// Only the answer is folded to upper case: a record beginning with "b" is treated as kind B, yet
// its own first byte is copied as it stands. An empty block gives NUL, which matches no kind.
char tipoRecord(const QByteArray &blocco)
{
    const char c = blocco.isEmpty() ? '\0' : blocco[0];
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Makes an unknown kind readable in an error message. The byte is compared unsigned, since a plain
// char above 0x7F may be negative and would then be taken for a control code; control codes and
// 0x7F are given by number.
QString descriviTipo(char tipo)
{
    const uchar c = uchar(tipo);
    if (c >= 0x20 && c != 0x7F)
        return fv::cp1252::decode(QByteArray(1, tipo));
    return QStringLiteral("codice %1").arg(c);
}

// One record of a group waiting to be written: its place in the input, or
// its text when the merge changed or replaced it.
struct RecordInAttesa {
    // -1 means that the record is held in testo; zero or more is a byte offset in the input, and
    // testo is then left empty.
    qint64 posizione = -1;
    QByteArray testo;
};

// One object serves one pass over one file: the counters, the pending lists and the fiscal code
// are not reset for a second run.
class Fusione {
public:
    // Positions and source are kept by reference, not copied, so the caller's objects have to live
    // until esegui returns.
    Fusione(QIODevice &ingresso, QIODevice &uscita, const PosizioniUnico &posizioni, const FonteFusione &fonte)
        : ingresso_(ingresso), uscita_(uscita), posizioni_(posizioni), fonte_(fonte)
    {
        contatori_.fill(0);
    }

    // Checks the order of the file while copying it: A first, then groups that each open with B,
    // then Z and nothing more. An empty file reads no record, leaves `fine` false and is refused
    // for its missing Z.
    void esegui(const std::function<void()> &passo)
    {
        qint64 numero = 0;
        bool fine = false;
        for (;;) {
            // Taken before the read, which moves the position on: this is the offset that rileggi
            // returns to later.
            const qint64 posizione = ingresso_.pos();
            const QByteArray blocco = ingresso_.read(LunghezzaRecord);
            if (blocco.isEmpty()) {
                // An empty read means either the end or a failure. Without this test a failed read
                // would look like a file that simply stops.
                if (!ingresso_.atEnd())
                    erroreLettura();
                break;
            }
            ++numero;
            if (blocco.size() != LunghezzaRecord)
                errore(QStringLiteral("Il record n. %1 del file è incompleto (%2 caratteri invece di %3).")
                           .arg(numero)
                           .arg(blocco.size())
                           .arg(LunghezzaRecord));
            if (fine)
                errore(QStringLiteral("Il file contiene dei record dopo il record Z (record n. %1).").arg(numero));
            const char tipo = tipoRecord(blocco);
            if (tipo == 'A') {
                if (numero != 1)
                    errore(QStringLiteral("Il record n. %1 del file è un secondo record A.").arg(numero));
                scrivi(blocco);
            } else if (numero == 1) {
                errore(QStringLiteral("Il file non inizia con il record A."));
            } else if (tipo == 'Z') {
                // The last group has no following B to close it. It must be written before record
                // Z, because writing is what brings the counters up to date.
                chiudiGruppo();
                scriviRecordZ(blocco);
                fine = true;
            } else {
                const int indice = indiceTipo(tipo);
                if (indice < 0)
                    errore(QStringLiteral("Il record n. %1 del file è di un tipo sconosciuto (%2).")
                               .arg(numero)
                               .arg(descriviTipo(blocco[0])));
                if (tipo == 'B') {
                    // The previous group has to go out before codiceFiscale_ changes, or it would
                    // be merged with the data of the next taxpayer. A second B with the same
                    // fiscal code starts a group of its own and is looked up again.
                    chiudiGruppo();
                    codiceFiscale_ = ChiaveCodiceFiscale(fv::cp1252::decode(blocco.mid(1, 16)));
                    // Record B is kept as text because fondi may overwrite some of its columns;
                    // the other kinds need only their offset.
                    attesa_[indice].append(RecordInAttesa{-1, blocco});
                } else {
                    attesa_[indice].append(RecordInAttesa{posizione, {}});
                }
            }
            if (passo)
                passo();
        }
        if (!fine)
            errore(QStringLiteral("Il file non termina con il record Z."));
    }

    const ContatoriUnico &contatori() const { return contatori_; }

private:
    [[noreturn]] void erroreLettura()
    {
        errore(QStringLiteral("Errore nella lettura del file: %1").arg(fv::outside::fileReason(ingresso_)));
    }

    // A short write counts as a failure too, since it would shift every record after it.
    void scrivi(const QByteArray &blocco)
    {
        if (uscita_.write(blocco) != blocco.size())
            errore(QStringLiteral("Errore nella scrittura della copia: %1").arg(fv::outside::fileReason(uscita_)));
    }

    // Restores the read position before returning: groups are written in the middle of the
    // sequential read in esegui, which must resume at the record it had reached.
    QByteArray rileggi(qint64 posizione)
    {
        const qint64 qui = ingresso_.pos();
        if (!ingresso_.seek(posizione))
            erroreLettura();
        const QByteArray blocco = ingresso_.read(LunghezzaRecord);
        if (blocco.size() != LunghezzaRecord || !ingresso_.seek(qui))
            erroreLettura();
        return blocco;
    }

    // The pending taxpayer is merged when the source answers for it.
    void fondi()
    {
        // An empty source is allowed and merges nobody, which leaves a plain copy with regrouped
        // records and fresh counts. An error raised by the source passes through and stops the
        // merge.
        const std::optional<DatiFusione> dati = fonte_ ? fonte_(codiceFiscale_) : std::nullopt;
        if (!dati)
            return;
        QList<RecordInAttesa> &b = attesa_[indiceTipo('B')];
        if (!b.isEmpty()) {
            QByteArray &recordB = b.last().testo;
            if (dati->numeroModuli) {
                // Latin-1 gives one byte per character, so the check for three bytes guarantees
                // that the replacement keeps the record at its fixed length.
                const QByteArray moduli = dati->numeroModuli->toLatin1();
                if (moduli.size() != 3)
                    errore(QStringLiteral("Il numero dei moduli \"%1\" non è di tre cifre.").arg(*dati->numeroModuli));
                recordB.replace(posizioni_.numeroModuli - 1, 3, moduli);
            }
            // Set whenever the source answers for the taxpayer, even when it gives no number of
            // modules or no D records. Columns count from 1 and bytes from 0, hence the
            // subtraction.
            recordB[posizioni_.indicatore - 1] = '1';
        }
        if (dati->recordD) {
            const QString &testo = *dati->recordD;
            // Absent D records leave the file's own in place, whereas an empty text is an error.
            // The length is tested in characters, which holds for the bytes too because
            // Windows-1252 uses one byte for each.
            if (testo.isEmpty() || testo.size() % LunghezzaRecord != 0)
                errore(QStringLiteral("I record D della dichiarazione di %1 non sono record di %2 caratteri.")
                           .arg(codiceFiscale_)
                           .arg(LunghezzaRecord));
            if (!fv::cp1252::canEncode(testo))
                errore(QStringLiteral("I record D della dichiarazione di %1 contengono caratteri che il file "
                                      "telematico non ammette.")
                           .arg(codiceFiscale_));
            const QByteArray byte = fv::cp1252::encode(testo);
            QList<RecordInAttesa> &d = attesa_[indiceTipo('D')];
            // All the D records of the input go, however many there were. A text of 3800
            // characters puts two in their place, cut at 0 and 1900, and the count in record Z
            // follows because it is taken at writing.
            d.clear();
            for (qsizetype i = 0; i < byte.size(); i += LunghezzaRecord)
                d.append(RecordInAttesa{-1, byte.mid(i, LunghezzaRecord)});
        }
    }

    // Merges the pending group, if any, and writes it in kind order.
    void chiudiGruppo()
    {
        // The code is empty until the first B. Records that stand between A and that B are
        // therefore written without a merge, still in kind order.
        if (!codiceFiscale_.isEmpty())
            fondi();
        for (int i = 0; i < numeroTipi; ++i) {
            for (const RecordInAttesa &r : attesa_[i]) {
                // Tested before counting, so that no count outgrows its nine digits and pushes the
                // later columns of record Z out of place.
                if (contatori_[i] >= conteggioMassimo)
                    errore(QStringLiteral("Il file contiene più di %1 record di tipo %2.")
                               .arg(conteggioMassimo)
                               .arg(QChar::fromLatin1(ordineTipi[i])));
                ++contatori_[i];
                scrivi(r.posizione >= 0 ? rileggi(r.posizione) : r.testo);
            }
            attesa_[i].clear();
        }
    }

    // Takes its own copy of the record and overwrites only the counts, whatever the input had
    // there: 12 becomes "000000012". The other columns stay as read.
    void scriviRecordZ(QByteArray blocco)
    {
        for (int i = 0; i < numeroTipi; ++i)
            blocco.replace(inizioConteggi + i * cifreConteggio, cifreConteggio,
                           QByteArray::number(contatori_[i]).rightJustified(cifreConteggio, '0'));
        scrivi(blocco);
    }

    QIODevice &ingresso_;
    QIODevice &uscita_;
    const PosizioniUnico &posizioni_;
    const FonteFusione &fonte_;
    // Records of the open group, one list per kind at the index given by indiceTipo. chiudiGruppo
    // empties them, so they never span two taxpayers.
    std::array<QList<RecordInAttesa>, numeroTipi> attesa_;
    ContatoriUnico contatori_{};
    QString codiceFiscale_;
};

// The first page of a file: at most one record.
QByteArray primoRecord(const QString &percorso)
{
    QFile f(percorso);
    // The isFile test keeps folders and devices from being opened. A file shorter than one record
    // gives the bytes it has, so callers must not rely on the full length.
    if (!QFileInfo(percorso).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.read(LunghezzaRecord);
}

// Runs `passo` with the record set of the rows of `codice` that `condizione`
// selects registered as "Dichiarazione"; false when they cannot be opened.
bool conRigheDichiarazione(const QString &codice, const QString &condizione, const std::function<void()> &passo)
{
    // `condizione` goes into the SQL as it is, so callers pass fixed text, not values that come
    // from a user or a file.
    QString sql;
    try {
        sql = QStringLiteral("SELECT * FROM ") + TabellaDelCodice(QStringLiteral("Dichiarazione0"), codice)
            + QStringLiteral(" WHERE ") + condizione + QStringLiteral(" ORDER BY Modulo, NomeCampo");
    } catch (const fv::FvError &) {
        return false; // a code that names no table
    }
    // A record set left under the key would stand in for these rows.
    ChiudiTabellaSeAperta(ChiaveDichiarazione);
    if (!ApriTabella(ChiaveDbIva, sql, dbOpenSnapshot, 4, ChiaveDichiarazione))
        return false;
    try {
        passo();
    } catch (...) {
        ChiudiTabellaSeAperta(ChiaveDichiarazione);
        throw;
    }
    ChiudiTabellaSeAperta(ChiaveDichiarazione);
    return true;
}

// The highest module that the return's stored rows fill, at least 1.
int moduliPresenti(const QString &codice)
{
    try {
        const QVariant n = DatabaseRegistrato(ChiaveDbIva)
                               .Valore(QStringLiteral("SELECT MAX(Modulo) FROM ")
                                       + TabellaDelCodice(QStringLiteral("Dichiarazione0"), codice));
        // An empty table gives a null maximum, which converts to 0 and is raised to 1; a table
        // that cannot be read ends at 1 as well.
        return std::clamp(n.toInt(), 1, 255);
    } catch (const fv::FvError &) {
        return 1;
    }
}

std::optional<DatiFusione> datiDichiarazione(const VoceCatalogo &voce)
{
    const QString codice = voce.codice.trimmed();
    DatiFusione dati;
    // Both queries register their rows under the same key, so they run one after the other and
    // cannot be nested. The result is ignored on purpose of the optionals: when the rows cannot be
    // opened, the field stays absent and the file's own data is kept.
    conRigheDichiarazione(codice, QStringLiteral("NomeCampo = 'B29'"), [&] {
        Recordset &rs = Tabella(ChiaveDichiarazione);
        const QString valore = rs.Eof() ? QString() : rs.Campo(QStringLiteral("Valore")).toString();
        // Without a sound number of modules (an import that did not carry
        // it) the return is read as the program reads it: the modules its
        // rows fill, one when they are all of the first. The content check
        // before the merge takes the same count (and leaves out a return
        // with more modules than the form has).
        const int64_t moduli = ModuliDaControllare(NumeroModuliArchiviato(valore), moduliPresenti(codice));
        // The limits 1 and 999 keep the text at the three digits that fondi demands: 2 becomes
        // "002".
        dati.numeroModuli = AllineaDestra(QString::number(std::clamp<int64_t>(moduli, 1, 999)), 3, QStringLiteral("0"));
    });
    conRigheDichiarazione(codice, QStringLiteral("NomeCampo LIKE 'V%' AND NOT NomeCampo LIKE 'VX%'"), [&] {
        dati.recordD = CreaRecordD(voce.codiceFiscale.trimmed(), false, true);
    });
    return dati;
}

void avanza()
{
    // Lets the window repaint during a long merge. It also delivers other pending events, so code
    // they start can run between two records.
    QCoreApplication::processEvents();
    AvanzaProgresso();
}

} // namespace

QString CartellaFusioneUnico()
{
    const QString impostata = TestoDiValore(LeggiImpostazione(QString::fromLatin1(ImpostazioneCartellaFusione), 1)).trimmed();
    // A relative path is passed over in favour of the default folder, so the copies do not depend
    // on the current directory.
    if (!impostata.isEmpty() && QDir::isAbsolutePath(impostata))
        return fv::places::withSlash(QDir::cleanPath(impostata));
    return fv::places::dataDir() + QStringLiteral("FISCALI.FV/INVIA/");
}

QString LeggiCodiceFornitura(const QString &percorso)
{
    const QByteArray r = primoRecord(percorso);
    if (!r.startsWith('A'))
        return {};
    return fv::cp1252::decode(r.mid(15, 5));
}

bool VerificaFileUnico(const QString &percorso)
{
    if (!ClassePercorso().Esiste(percorso)) {
        fv::MsgBox(QStringLiteral("Il file indicato ") + percorso.toUpper()
                       + QStringLiteral(" non esiste oppure è stato digitato errato."),
                   fv::vbCritical, titoloSelezione);
        return false;
    }
    const QString codice = LeggiCodiceFornitura(percorso).trimmed();
    // The length is tested first, so the indexing that follows stays within the text. The two
    // characters after "U" are free.
    if (codice.size() == 5 && codice[0] == u'U' && codice.mid(3) == u"16")
        return true;
    fv::MsgBox(QStringLiteral("Il file indicato ") + percorso.toUpper()
                   + QStringLiteral(" non è un file telematico Unico 20") + QStringLiteral("16") + u'.',
               fv::vbCritical, titoloSelezione);
    return false;
}

int32_t ContaRecord(const QString &percorso)
{
    const qint64 dimensione = ClassePercorso().Dimensione(percorso);
    qint64 n = dimensione / LunghezzaRecord;
    const qint64 resto = dimensione % LunghezzaRecord;
    // 2850 bytes are one record and a half: 1 is odd, so the answer is 2. 4750 bytes are two and a
    // half: 2 is even and stays.
    if (2 * resto > LunghezzaRecord || (2 * resto == LunghezzaRecord && n % 2 == 1))
        ++n;
    // Stops one below the largest value because EseguiFusioneUnico adds 1 to the answer for its
    // progress bar.
    return int32_t(std::min<qint64>(n, INT32_MAX - 1));
}

std::optional<PosizioniUnico> LeggiPosizioniUnico(const QString &fileTracciati, QString *motivo)
{
    const LettoreTracciati file(fileTracciati);
    // A missing key and a text that is no number both give 0, which is then reported as not given.
    const auto colonna = [&](const char *chiave) {
        const std::optional<QString> v = file.voce(sezionePosizioni, QString::fromLatin1(chiave));
        bool ok = false;
        const int n = v ? v->trimmed().toInt(&ok) : 0;
        return ok ? n : 0;
    };
    PosizioniUnico p{colonna("NumeroModuli"), colonna("Indicatore")};
    QString perche;
    // Zero is told apart from a wrong number, each with its own message. With NumeroModuli at 100
    // the field covers 100-102, so Indicatore at 101 is refused and 103 is accepted. The field's
    // three columns must end by 1897, so it starts at 1895 at the latest.
    if (p.numeroModuli == 0 || p.indicatore == 0)
        perche = QStringLiteral("le colonne del record B del file Unico in cui scrivere il numero dei moduli e "
                                "l'indicatore non sono indicate (voci NumeroModuli e Indicatore della sezione "
                                "FusioneUnico del file %1).")
                     .arg(fileTracciati);
    else if (p.numeroModuli < 18 || p.numeroModuli + 2 > LunghezzaRecord - 3 || p.indicatore < 18
             || p.indicatore > LunghezzaRecord - 3
             || (p.indicatore >= p.numeroModuli && p.indicatore <= p.numeroModuli + 2))
        perche = QStringLiteral("le colonne del numero dei moduli (%1) e dell'indicatore (%2) indicate nella sezione "
                                "FusioneUnico del file %3 non sono valide: devono essere comprese fra 18 e %4 e "
                                "non sovrapporsi.")
                     .arg(p.numeroModuli)
                     .arg(p.indicatore)
                     .arg(fileTracciati)
                     .arg(LunghezzaRecord - 3);
    if (perche.isEmpty())
        return p;
    if (motivo)
        *motivo = perche;
    return std::nullopt;
}

void DichiarazioniDelFileUnico(const QString &percorso, const QList<VoceCatalogo> &catalogo,
                               const std::function<void(const VoceCatalogo &)> &trovata,
                               const std::function<void()> &passo)
{
    // Keyed by the normalised fiscal code, with indexes into the catalogue as values, so each
    // record B costs one lookup instead of a scan of the whole catalogue.
    QMultiHash<QString, qsizetype> perCodiceFiscale;
    for (qsizetype i = catalogo.size() - 1; i >= 0; --i) // values() gives the last inserted first
        perCodiceFiscale.insert(ChiaveCodiceFiscale(catalogo[i].codiceFiscale), i);

    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        errore(fv::outside::fileReason(f));
    for (;;) {
        const QByteArray blocco = f.read(LunghezzaRecord);
        if (blocco.isEmpty())
            break;
        if (blocco[0] == 'B') {
            const QString cf = ChiaveCodiceFiscale(fv::cp1252::decode(blocco.mid(1, 16)));
            for (qsizetype i : perCodiceFiscale.values(cf))
                trovata(catalogo[i]);
        }
        if (passo)
            passo();
    }
    // The loop ends on an empty read for the end of the file and for a failure alike; only the
    // error state tells them apart.
    if (f.error() != QFileDevice::NoError)
        errore(fv::outside::fileReason(f));
}

ContatoriUnico FondiUnico(QIODevice &ingresso, QIODevice &uscita, const PosizioniUnico &posizioni,
                          const FonteFusione &fonte, const std::function<void()> &passo)
{
    Fusione fusione(ingresso, uscita, posizioni, fonte);
    fusione.esegui(passo);
    return fusione.contatori();
}

FonteFusione FonteDichiarazioniIva(const QList<VoceCatalogo> &scelte)
{
    // The list is captured by value, so the source remains usable after the caller's list is gone.
    // The database is read only when a record B matches, one taxpayer at a time.
    return [scelte](const QString &codiceFiscale) -> std::optional<DatiFusione> {
        for (const VoceCatalogo &v : scelte)
            if (ChiaveCodiceFiscale(v.codiceFiscale) == codiceFiscale)
                return datiDichiarazione(v);
        return std::nullopt;
    };
}

QString EseguiFusioneUnico(const QString &fileUnico, const QList<VoceCatalogo> &scelte,
                           const std::function<void(bool)> &attesa)
{
    // With nothing chosen the answer is empty and no message appears.
    if (scelte.isEmpty())
        return {};
    const fv::LavoroInCorso lavoro;
    QString motivo;
    // Settled before any folder is created or question asked, since without valid columns there is
    // nothing to write.
    const std::optional<PosizioniUnico> posizioni =
        LeggiPosizioniUnico(PercorsoFileTracciati(NomeFileTracciatiB), &motivo);
    if (!posizioni) {
        fv::MsgBox(QStringLiteral("La fusione non può essere eseguita: ") + motivo, fv::vbExclamation, titoloFusione);
        return {};
    }

    const QString cartella = CartellaFusioneUnico();
    if (!ClassePercorso().CreaDirectory(cartella)) {
        fv::MsgBox(QStringLiteral("Impossibile creare la cartella ") + cartella + u'.', fv::vbCritical, titoloFusione);
        return {};
    }
    const QString destinazione = cartella + ClassePercorso().file(fileUnico);
    const QFileInfo infoIngresso(fileUnico);
    const QFileInfo infoDestinazione(destinazione);
    if (infoDestinazione.exists()) {
        // Canonical paths see through links and different spellings of one file. They are compared
        // only when the target exists, because a missing file has an empty canonical path.
        if (infoDestinazione.canonicalFilePath() == infoIngresso.canonicalFilePath()) {
            fv::MsgBox(QStringLiteral("Il file indicato si trova già nella cartella ") + cartella
                           + QStringLiteral(" e la copia lo sostituirebbe: spostarlo in un'altra cartella e ripetere "
                                            "la fusione."),
                       fv::vbExclamation, titoloFusione);
            return {};
        }
        if (fv::MsgBox(QStringLiteral("Il file ") + destinazione
                           + QStringLiteral(" esiste già.\r\nSostituirlo con la nuova copia?"),
                       fv::vbYesNo | fv::vbQuestion | fv::vbDefaultButton2, titoloFusione)
            != fv::vbYes)
            return {};
    }

    // The returns go into the copy as the supply writer sends them: one
    // whose stored values fail the content check is named, and the user
    // merges the others or stops with nothing written.
    if (attesa)
        attesa(true);
    // Only the returns in `coerenti` reach the merge below; a taxpayer left out here keeps the
    // records of the input file.
    const ControlloArchiviate controllo = ControllaDichiarazioniArchiviate(scelte);
    if (!controllo.incoerenti.isEmpty()) {
        if (attesa)
            attesa(false);
        if (!ProseguireSenzaIncoerenti(controllo.incoerenti, !controllo.coerenti.isEmpty(), titoloFusione,
                                       QStringLiteral("Fusione dichiarazioni iva non eseguita."),
                                       (controllo.incoerenti.size() == 1
                                            ? QStringLiteral("Eseguire la fusione senza questa dichiarazione?")
                                            : QStringLiteral("Eseguire la fusione senza queste dichiarazioni?"))
                                           + QStringLiteral(" (No: la copia non viene scritta)")))
            return {};
        if (attesa)
            attesa(true);
    }
    MostraProgresso(0, ContaRecord(fileUnico) + 1,
                    QStringLiteral("Attendere prego, fusione dichiarazioni in corso...   "));
    // Carries the reason out of the block, so the message appears after both files are released,
    // the progress bar is hidden and the pointer is restored.
    QString erroreFusione;
    {
        QFile ingresso(fileUnico);
        // QSaveFile writes to a temporary file and puts it in place only on commit, so an earlier
        // copy survives a merge that fails halfway.
        QSaveFile uscita(destinazione);
        try {
            if (!ingresso.open(QIODevice::ReadOnly))
                errore(QStringLiteral("Errore nell'apertura del file %1: %2").arg(fileUnico, fv::outside::fileReason(ingresso)));
            if (!uscita.open(QIODevice::WriteOnly))
                errore(QStringLiteral("Errore nella creazione della copia %1: %2").arg(destinazione, fv::outside::fileReason(uscita)));
            FondiUnico(ingresso, uscita, *posizioni, FonteDichiarazioniIva(controllo.coerenti), avanza);
            if (!uscita.commit())
                errore(QStringLiteral("Errore nella scrittura della copia %1: %2").arg(destinazione, fv::outside::fileReason(uscita)));
        } catch (const fv::FvError &e) {
            // Discards what was written so far, whichever of the steps above raised the error.
            uscita.cancelWriting();
            erroreFusione = e.description();
        }
    }
    NascondiProgresso();
    if (attesa)
        attesa(false);
    if (!erroreFusione.isEmpty()) {
        fv::MsgBox(QStringLiteral("Fusione dichiarazioni iva non eseguita.\r\n") + erroreFusione, fv::vbCritical,
                   titoloFusione);
        return {};
    }
    fv::MsgBox(QStringList{QStringLiteral("Fusione dichiarazioni iva effettuata con successo."),
                           QStringLiteral("Attenzione!!"),
                           QStringLiteral("Nelle fasi di 'Controllo' e di 'Autentica' dal programma Entratel,"),
                           QStringLiteral("alla richiesta del nome file, digitare:"), QString(), destinazione}
                   .join(QStringLiteral("\r\n")),
               fv::vbInformation, titoloFusione);
    return destinazione;
}

} // namespace dicor
