#include "workflow/sendrix/ControlloFornitura.h"

namespace sendrix {

namespace {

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
    for (char c : campo) {
        if (c < '0' || c > '9')
            return false;
        valore = valore * 10 + (c - '0');
    }
    return true;
}

} // namespace

QString Quante(int64_t n, const char *singolare, const char *plurale)
{
    return QString::number(n) + u' ' + QString::fromUtf8(n == 1 ? singolare : plurale);
}

EsitoControllo ControllaFornitura(QIODevice &file, bool stampa)
{
    EsitoControllo esito;
    int64_t numero = 0;
    char precedente = '\0';
    bool chiuso = false;
    for (;;) {
        const QByteArray r = file.read(LunghezzaRecord);
        if (r.isEmpty())
            break;
        ++numero;
        if (r.size() < LunghezzaRecord)
            return rifiuto(numero, QStringLiteral("incompleto: %1 byte invece di %2 (file troncato).")
                                       .arg(r.size())
                                       .arg(LunghezzaRecord));
        if (r[LunghezzaRecord - 3] != 'A' || r[LunghezzaRecord - 2] != '\r' || r[LunghezzaRecord - 1] != '\n')
            return rifiuto(numero, QStringLiteral("non termina con \"A\" e CR LF alle colonne 1898-1900."));
        if (chiuso)
            return rifiuto(numero, QStringLiteral("segue il record Z di chiusura."));
        const char tipo = r[0];
        switch (tipo) {
        case 'A':
            if (precedente != '\0')
                return rifiuto(numero, QStringLiteral("un record A può essere solo il primo del file."));
            esito.codiceFornitura = QString::fromLatin1(r.mid(15, 5));
            break;
        case 'B':
            if (precedente == '\0')
                return rifiuto(numero, QStringLiteral("il file deve iniziare con il record A."));
            ++esito.recordB;
            break;
        case 'D':
            if (precedente != 'B' && precedente != 'D')
                return rifiuto(numero, QStringLiteral("un record D deve seguire il record B della sua "
                                                      "dichiarazione."));
            ++esito.recordD;
            break;
        case 'Z': {
            if (precedente == '\0')
                return rifiuto(numero, QStringLiteral("il file deve iniziare con il record A."));
            int64_t b = 0;
            int64_t d = 0;
            if (!leggiConteggio(r.mid(15, 9), false, b) || !leggiConteggio(r.mid(24, 9), true, d))
                return rifiuto(numero, QStringLiteral("i conteggi del record Z (colonne 16-33) non sono numeri."));
            const bool senzaConteggi = stampa && b == 0 && d == 0;
            if (!senzaConteggi && (b != esito.recordB || d != esito.recordD))
                return rifiuto(numero, QStringLiteral("il record Z conta %1 record B e %2 record D, il file ne "
                                                      "contiene %3 e %4.")
                                           .arg(b)
                                           .arg(d)
                                           .arg(esito.recordB)
                                           .arg(esito.recordD));
            chiuso = true;
            break;
        }
        default:
            return rifiuto(numero, uchar(tipo) >= 0x20 && uchar(tipo) < 0x7F
                                       ? QStringLiteral("tipo di record \"%1\" sconosciuto.").arg(QChar(tipo))
                                       : QStringLiteral("tipo di record sconosciuto (codice %1).").arg(uchar(tipo)));
        }
        precedente = tipo;
    }
    if (numero == 0)
        return rifiuto(0, QStringLiteral("Il file è vuoto."));
    if (!chiuso)
        return rifiuto(0, QStringLiteral("Il file non termina con il record Z di chiusura (file troncato?)."));
    esito.valido = true;
    esito.messaggio = QStringLiteral("Fornitura %1 corretta: %2, %3 record D.")
                          .arg(esito.codiceFornitura.trimmed())
                          .arg(Dichiarazioni(esito.recordB))
                          .arg(esito.recordD);
    return esito;
}

} // namespace sendrix
