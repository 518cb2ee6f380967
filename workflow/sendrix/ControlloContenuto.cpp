/*
 * Checks the content of a supply file record by record, both for records that cannot stand as
 * written and for values that disagree. A record B opens a return, its D records add values to a
 * shared store, and the next B, the Z or the end of the file closes the return and runs the value
 * check. Records must therefore arrive in file order, with fine() called once at the end. A
 * structural refusal ends the content check, while disagreements between values are collected and
 * the reading goes on. The version that reads a device also checks the sequence of the records and
 * keeps only a part of the file in memory.
 */
#include "workflow/sendrix/ControlloContenuto.h"

#include "pages/ModelloCalcolo.h"
#include "workflow/sendrix/ControlloFornitura.h"
#include "workflow/ControlloRecord.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <optional>

namespace sendrix {

namespace {

using namespace recordD;

// Where an element of a record B stands: its first column (from 0) and its
// width; a negative column when the record layout is not known.
struct ColonneElemento {
    int inizio = -1;
    int larghezza = 0;
};

ColonneElemento colonne(const Tracciati::Elemento *e) { return e ? ColonneElemento{e->inizio, e->larghezza} : ColonneElemento{}; }

// The text of an element of a record, when the layout places it within it.
std::optional<QByteArrayView> elemento(QByteArrayView record, ColonneElemento c)
{
    // An element may end exactly at the record's end: column 1890 with width 10 gives 1900 and
    // passes, width 11 does not. Without this test sliced would be called out of range.
    if (c.inizio < 0 || c.larghezza <= 0 || c.inizio + c.larghezza > LunghezzaRecord)
        return std::nullopt;
    return record.sliced(c.inizio, c.larghezza);
}

QString codiceFiscale(QByteArrayView record) { return QString::fromLatin1(record.sliced(1, 16)).trimmed(); }

class Controllo {
public:
    explicit Controllo(const Tracciati &tracciati)
        : numeroModuli_(colonne(tracciati.elementoB(false, dicor::ElementoModuliRecordB))),
          scrivibili_(tracciati, [this](QByteArrayView codice, int modulo, QByteArrayView valore) {
              valori_.ImpostaTesto(codice, modulo, valore);
          })
    {
        const QList<Tracciati::Elemento> &comunicazione = tracciati.elementiB(true);
        // The list counts from 0 and the codes from 1, so the entry at index 34 becomes "B35".
        for (qsizetype i = 0; i < comunicazione.size(); ++i)
            if (comunicazione[i].tipo == u"NN")
                importiComunicazione_.append({"B" + QByteArray::number(i + 1), colonne(&comunicazione[i])});
    }

    // False once the file is refused for its structure or cannot be checked.
    bool record(QByteArrayView r, int64_t numero)
    {
        switch (r[0]) {
        case 'A':
            if (!scrivibili_.record(r))
                return rifiuta(numero, scrivibili_.difetto());
            // Must be known before the first record B, since it decides whether values are
            // gathered from the D records or from record B alone.
            esito_.comunicazioni = scrivibili_.comunicazioni();
            return true;
        case 'B':
            // The previous return is closed before the number and fiscal code change, because its
            // messages are built from them.
            if (!chiudi())
                return false;
            ++numero_;
            dentro_ = true;
            codiceFiscale_ = codiceFiscale(r);
            rilieviRecord_.clear();
            if (!scrivibili_.record(r))
                return rifiuta(numero, scrivibili_.difetto());
            // A deep copy: the view may point into a reading buffer that is overwritten before
            // this return is closed.
            recordB_ = r.toByteArray();
            if (!esito_.comunicazioni)
                inizia(r, numero);
            // inizia reports a refusal only through the structure text, so that text is what tells
            // the caller to stop.
            return esito_.struttura.isEmpty();
        case 'D':
            // With an open annual return the module number is checked before the record is passed
            // on; any other D record goes straight to the record check.
            if (!esito_.comunicazioni && aperta_)
                aggiungi(r, numero);
            else if (!scrivibili_.record(r))
                return rifiuta(numero, scrivibili_.difetto());
            return esito_.struttura.isEmpty();
        default:
            if (!chiudi())
                return false;
            // Cleared only after chiudi, so defects of the last return still name it while a
            // refusal of the closing record names none.
            dentro_ = false;
            if (!scrivibili_.record(r))
                return rifiuta(numero, scrivibili_.difetto());
            return r[0] != 'Z' || scrivibili_.fineFile() || rifiuta(numero, scrivibili_.difetto());
        }
    }

    EsitoContenuto fine()
    {
        // Closes the last return of a file that ends without a Z. After a Z the stored record B is
        // already empty, so the return is not counted twice.
        if (esito_.struttura.isEmpty() && esito_.nonControllabile.isEmpty())
            chiudi();
        return std::move(esito_);
    }

private:
    // " (dichiarazione K, CF)" for a record of a return.
    QString diChi() const
    {
        return dentro_ ? QStringLiteral(" (dichiarazione %1, %2)").arg(numero_).arg(codiceFiscale_) : QString();
    }

    bool rifiuta(int64_t numero, const QString &motivo)
    {
        esito_.struttura = QStringLiteral("Record %1: %2%3.").arg(numero).arg(motivo, diChi());
        aperta_ = false;
        return false;
    }

    void inizia(QByteArrayView recordB, int64_t numero)
    {
        valori_.Svuota();
        aperta_ = true;
        moduloPiuAlto_ = 0;
        const std::optional<QByteArrayView> campo = elemento(recordB, numeroModuli_);
        // Stays empty when the layout has no such element or its text gives no number; aggiungi
        // and chiudi both cope with that.
        numeroRecordB_ = campo ? dicor::NumeroModuliRecordB(*campo) : std::nullopt;
        if (numeroRecordB_ && *numeroRecordB_ > dicor::ModuliMassimi)
            rifiuta(numero, dicor::ModuliNonAmmessi(*numeroRecordB_, 1, 1));
    }

    void aggiungi(QByteArrayView recordD, int64_t numero)
    {
        const QByteArrayView campo = recordD.sliced(colonnaModulo, 8);
        const std::optional<int64_t> letto = dicor::NumeroModuliRecordB(campo);
        // An unreadable number is passed on as 0, and the message below then quotes the columns as
        // they stand instead of naming a module.
        const int64_t modulo = letto.value_or(0);
        // Without a count in record B the return has the modules its D
        // records name, up to the form's largest.
        const int64_t moduli = numeroRecordB_.value_or(dicor::ModuliMassimi);
        if (!dicor::ModuloAmmesso(modulo, moduli)) {
            rifiuta(numero, letto ? QStringLiteral("record D: ") + dicor::ModuliNonAmmessi(moduli, modulo, modulo)
                                  : QStringLiteral("il numero del modulo del record D (colonne 18-25, \"%1\") "
                                                   "non è un numero di modulo")
                                        .arg(QString::fromLatin1(campo)));
            return;
        }
        moduloPiuAlto_ = std::max(moduloPiuAlto_, modulo);
        if (!scrivibili_.record(recordD))
            rifiuta(numero, scrivibili_.difetto());
    }

    // The return read last is over: its records read back and written
    // again, then the check of its values.
    bool chiudi()
    {
        // The order matters: a return that cannot be checked stops everything, then the defects of
        // form are gathered, and only a return that passed has its values compared.
        const bool scritta = scrivibili_.chiudi();
        if (!scrivibili_.nonControllabile().isEmpty()) {
            esito_.nonControllabile = scrivibili_.nonControllabile() + diChi();
            aperta_ = false;
            return false;
        }
        // A return refused for its form is named with every defect found.
        QStringList struttura;
        for (const DifettoRecord &d : scrivibili_.difetti()) {
            // A content defect goes to both lists. The structure list is used only if the return
            // is refused; otherwise these lines are reported with the value findings.
            if (d.contenuto)
                rilieviRecord_ << QStringLiteral("record %1, %2").arg(d.record).arg(d.testo);
            struttura << QStringLiteral("Record %1: %2%3.").arg(d.record).arg(d.testo, diChi());
        }
        // Past the first defects, how many more there are.
        if (const int64_t altri = scrivibili_.altriDifetti(); altri > 0) {
            const QString piu = AltriDifetti(altri);
            rilieviRecord_ << piu;
            struttura << piu + diChi() + u'.';
        }
        if (!scritta) {
            esito_.struttura = struttura.join(u'\n');
            aperta_ = false;
            return false;
        }
        // True before the first record B and after a return already closed: there is nothing to
        // check.
        if (recordB_.isEmpty())
            return true;
        if (esito_.comunicazioni) {
            comunicazione(recordB_);
        } else if (aperta_) {
            // Takes both the count declared in record B, which may be absent, and the highest
            // module met in the D records.
            const int moduli = int(dicor::ModuliDaControllare(numeroRecordB_, moduloPiuAlto_));
            riporta(QStringLiteral("Dichiarazione"), dicor::ControllaValori(valori_, moduli));
        }
        aperta_ = false;
        recordB_.clear();
        return true;
    }

    void comunicazione(QByteArrayView recordB)
    {
        valori_.Svuota();
        // The amounts are stored under module 1, and one that the layout does not place within the
        // record is left out.
        for (const auto &[codice, colonne] : importiComunicazione_)
            if (const std::optional<QByteArrayView> testo = elemento(recordB, colonne))
                valori_.ImpostaTesto(QByteArrayView(codice), 1, *testo);
        riporta(QStringLiteral("Comunicazione"),
                importiComunicazione_.isEmpty() ? dicor::Rilievi() : dicor::ControllaComunicazione(valori_));
    }

    void riporta(const QString &cosa, const dicor::Rilievi &rilievi)
    {
        // Every checked return counts once here and at most once as inconsistent: one with three
        // findings adds 1, 1 and three lines.
        ++esito_.dichiarazioni;
        if (rilievi.empty() && rilieviRecord_.isEmpty())
            return;
        ++esito_.incoerenti;
        const QString chi = QStringLiteral("%1 %2 (%3): ").arg(cosa).arg(numero_).arg(codiceFiscale_);
        for (const QString &r : std::as_const(rilieviRecord_))
            esito_.rilievi << chi + r;
        for (const dicor::Discordanza &d : rilievi)
            esito_.rilievi << chi + d.Testo();
        rilieviRecord_.clear();
    }

    const ColonneElemento numeroModuli_;
    // The amounts of the communication's record B: field code ("B35") and place.
    QList<std::pair<QByteArray, ColonneElemento>> importiComunicazione_;
    EsitoContenuto esito_;
    dicor::ValoriInMemoria valori_;
    // Declared after valori_, which its callback fills, so the store is built first and destroyed
    // last.
    RecordScrivibili scrivibili_;
    QStringList rilieviRecord_;
    std::optional<int64_t> numeroRecordB_;
    int64_t moduloPiuAlto_ = 0;
    QString codiceFiscale_;
    QByteArray recordB_; // of the return being read
    int numero_ = 0;
    // Set only for annual returns; in a file of communications it stays false.
    bool aperta_ = false;
    bool dentro_ = false; // between a record B and the next B or Z
};

} // namespace

EsitoContenuto ControllaContenuto(const QByteArray &file, const Tracciati &tracciati)
{
    Controllo controllo(tracciati);
    int64_t numero = 0;
    // Only whole records are read: of 4000 bytes two records are checked and the last 200 are left
    // alone.
    for (qsizetype inizio = 0; inizio + LunghezzaRecord <= file.size(); inizio += LunghezzaRecord)
        if (!controllo.record(QByteArrayView(file).sliced(inizio, LunghezzaRecord), ++numero))
            break;
    return controllo.fine();
}

EsitoContenuto ControllaContenuto(QIODevice &file, const Tracciati &tracciati)
{
    SequenzaFornitura sequenza;
    Controllo controllo(tracciati);
    bool contenuto = true; // no refusal of the content yet
    int64_t numero = 0;
    // Records are read a few hundred at a time into one buffer.
    constexpr qsizetype perLettura = 256;
    QByteArray blocco(perLettura * LunghezzaRecord, Qt::Uninitialized);
    qsizetype pieno = 0;
    for (bool finito = false; !finito;) {
        // A read may end inside a record. If 5000 bytes arrive, two records are used and 1200
        // bytes move to the start. Less than one record is ever carried over, so the size asked
        // for is never 0. A failed read ends the loop like the end of the file.
        const qint64 letti = file.read(blocco.data() + pieno, blocco.size() - pieno);
        if (letti <= 0)
            finito = true;
        else
            pieno += letti;
        qsizetype inizio = 0;
        for (; inizio + LunghezzaRecord <= pieno; inizio += LunghezzaRecord) {
            const QByteArrayView r = QByteArrayView(blocco).sliced(inizio, LunghezzaRecord);
            // A refusal of the sequence drops whatever the content check had found and returns the
            // sequence result alone.
            if (!sequenza.record(r))
                return EsitoContenuto{.fornitura = sequenza.fine()};
            // After a content refusal the records still go through the sequence check, down to the
            // end of the file.
            if (contenuto)
                contenuto = controllo.record(r, ++numero);
        }
        // The incomplete last piece is handed to the sequence check too, which decides on it.
        if (finito && inizio < pieno && !sequenza.record(QByteArrayView(blocco).sliced(inizio, pieno - inizio)))
            return EsitoContenuto{.fornitura = sequenza.fine()};
        // What is left of a record goes to the buffer's start.
        std::memmove(blocco.data(), blocco.constData() + inizio, size_t(pieno - inizio));
        pieno -= inizio;
    }
    EsitoContenuto esito = controllo.fine();
    esito.fornitura = sequenza.fine();
    return esito;
}

} // namespace sendrix
