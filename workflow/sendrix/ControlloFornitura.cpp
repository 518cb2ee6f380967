/*
 * Checks that a supply's records come in a sound order and that the closing record Z agrees with
 * them. SequenzaFornitura is fed one record at a time and carries the last accepted type, the
 * running B and D totals and the first refusal; fine() turns that state into the outcome.
 * ControllaFornitura drives it from a device, stopping at the first refusal.
 */
#include "workflow/sendrix/ControlloFornitura.h"

namespace sendrix {

namespace {

// With record 0 the reason stands alone: fine() passes 0 because the stored refusal already begins
// with its record number.
EsitoControllo rifiuto(int64_t record, const QString &motivo)
{
    EsitoControllo e;
    e.messaggio = record > 0 ? QStringLiteral("Record %1: %2").arg(record).arg(motivo) : motivo;
    return e;
}

// A count of record Z: nine digits; nine blanks stand for 0 when allowed.
bool leggiConteggio(const QByteArray &campo, bool vuotoAmmesso, int64_t &valore)
{
    if (vuotoAmmesso && campo == QByteArray(9, ' ')) {
        valore = 0;
        return true;
    }
    valore = 0;
    // The callers pass nine bytes, so the value stays within 999999999 and cannot overflow.
    for (char c : campo) {
        if (c < '0' || c > '9')
            return false;
        valore = valore * 10 + (c - '0');
    }
    return true;
}

} // namespace

// Only 1 takes the singular, so 0 gives "0 dichiarazioni".
QString Quante(int64_t n, const char *singolare, const char *plurale)
{
    return QString::number(n) + u' ' + QString::fromUtf8(n == 1 ? singolare : plurale);
}

bool SequenzaFornitura::rifiuta(const QString &motivo)
{
    rifiuto_ = QStringLiteral("Record %1: %2").arg(numero_).arg(motivo);
    return false;
}

bool SequenzaFornitura::record(QByteArrayView r)
{
    // The first refusal stands: later records are neither counted nor judged.
    if (!rifiuto_.isEmpty())
        return false;
    // Counted before any check, so that a refusal names the record at hand, from 1, even a
    // truncated one.
    ++numero_;
    if (r.size() < LunghezzaRecord)
        return rifiuta(QStringLiteral("incompleto: %1 byte invece di %2 (file troncato).").arg(r.size()).arg(LunghezzaRecord));
    // Reads fixed offsets, so it must stay after the length check.
    if (r[LunghezzaRecord - 3] != 'A' || r[LunghezzaRecord - 2] != '\r' || r[LunghezzaRecord - 1] != '\n')
        return rifiuta(QStringLiteral("non termina con \"A\" e CR LF alle colonne 1898-1900."));
    if (chiuso_)
        return rifiuta(QStringLiteral("segue il record Z di chiusura."));
    const char tipo = r[0];
    switch (tipo) {
    case 'A':
        // '\0' means that no record has been accepted yet.
        if (precedente_ != '\0')
            return rifiuta(QStringLiteral("un record A può essere solo il primo del file."));
        esito_.codiceFornitura = QString::fromLatin1(r.sliced(15, 5));
        break;
    case 'B':
        if (precedente_ == '\0')
            return rifiuta(QStringLiteral("il file deve iniziare con il record A."));
        ++esito_.recordB;
        break;
    case 'D':
        if (precedente_ != 'B' && precedente_ != 'D')
            return rifiuta(QStringLiteral("un record D deve seguire il record B della sua dichiarazione."));
        ++esito_.recordD;
        break;
    case 'Z': {
        if (precedente_ == '\0')
            return rifiuta(QStringLiteral("il file deve iniziare con il record A."));
        int64_t b = 0;
        int64_t d = 0;
        if (!leggiConteggio(r.sliced(15, 9).toByteArray(), false, b) || !leggiConteggio(r.sliced(24, 9).toByteArray(), true, d))
            return rifiuta(QStringLiteral("i conteggi del record Z (colonne 16-33) non sono numeri."));
        // In a print file, zero counts skip the comparison: one B and three D records pass with
        // "000000000" and nine blanks. The blanks are still required below.
        const bool senzaConteggi = stampa_ && b == 0 && d == 0;
        if (!senzaConteggi && (b != esito_.recordB || d != esito_.recordD))
            return rifiuta(QStringLiteral("il record Z conta %1 record B e %2 record D, il file ne contiene %3 e %4.")
                               .arg(b)
                               .arg(d)
                               .arg(esito_.recordB)
                               .arg(esito_.recordD));
        // The counts as the writer writes them: a D count of 0 is nine
        // blanks, and nothing else is.
        if (d == 0 && r.sliced(24, 9) != QByteArrayView("         "))
            return rifiuta(QStringLiteral("colonne 25-33 del record Z: \"%1\" dove il programma scrive nove spazi, "
                                          "per una fornitura senza record D.")
                               .arg(QString::fromLatin1(r.sliced(24, 9))));
        chiuso_ = true;
        break;
    }
    default:
        // The cast keeps bytes above 0x7F positive: 0xE0 is told as code 224.
        return rifiuta(uchar(tipo) >= 0x20 && uchar(tipo) < 0x7F
                           ? QStringLiteral("tipo di record \"%1\" sconosciuto.").arg(QChar(tipo))
                           : QStringLiteral("tipo di record sconosciuto (codice %1).").arg(uchar(tipo)));
    }
    precedente_ = tipo;
    return true;
}

EsitoControllo SequenzaFornitura::fine()
{
    // A refusal comes first, since a refused file usually lacks its accepted Z too; its outcome
    // carries no counts or supply code.
    if (!rifiuto_.isEmpty())
        return rifiuto(0, rifiuto_);
    if (numero_ == 0)
        return rifiuto(0, QStringLiteral("Il file è vuoto."));
    if (!chiuso_)
        return rifiuto(0, QStringLiteral("Il file non termina con il record Z di chiusura (file troncato?)."));
    EsitoControllo esito = esito_;
    esito.valido = true;
    esito.messaggio = QStringLiteral("Fornitura %1 corretta: %2, %3 record D.")
                          .arg(esito.codiceFornitura.trimmed())
                          .arg(Dichiarazioni(esito.recordB))
                          .arg(esito.recordD);
    return esito;
}

EsitoControllo ControllaFornitura(QIODevice &file, bool stampa)
{
    SequenzaFornitura sequenza(stampa);
    for (;;) {
        // A short last read still goes to record(), which refuses it as truncated; an empty one
        // ends the loop and leaves the verdict to fine().
        const QByteArray r = file.read(LunghezzaRecord);
        if (r.isEmpty() || !sequenza.record(r))
            break;
    }
    return sequenza.fine();
}

} // namespace sendrix
