#include "classlib/fvZipComune.h"
#include "platform/Cp1252.h"

namespace fvzip {

QString descrizioneErrore(int32_t numero)
{
    switch (numero) {
    case fv::ErrOverflow:
        return QStringLiteral("Overflow");
    case ErrMemoriaEsaurita:
        return QStringLiteral("Memoria esaurita");
    case ErrIndiceFuoriIntervallo:
        return QStringLiteral("Indice non compreso nell'intervallo");
    default:
        return QStringLiteral("Errore %1").arg(numero);
    }
}

void sollevaErrore(int32_t numero, const QString &sorgente)
{
    throw fv::FvError(numero, sorgente, descrizioneErrore(numero));
}

std::optional<QString> testoHook(const QString &testo)
{
    QByteArray ansi = fv::cp1252::encode(testo);
    const qsizetype n = ansi.size();
    if (n < 2 || n > 1023)
        return std::nullopt;
    const qsizetype nul = ansi.indexOf('\0');
    if (nul >= 0)
        ansi.truncate(nul);
    return fv::cp1252::decode(ansi);
}

void riportaProgresso(const GestoreProgresso &gestore, const QString &messaggio)
{
    const std::optional<QString> testo = testoHook(messaggio);
    if (!testo || !gestore)
        return;
    try {
        gestore(1, *testo);
    } catch (...) {
    }
}

bool chiediAnnullamento(const GestoreAnnulla &gestore, const QString &nome)
{
    const std::optional<QString> testo = testoHook(nome);
    if (!testo || !gestore)
        return false;
    bool annulla = false;
    try {
        gestore(*testo, annulla);
    } catch (...) {
    }
    return annulla;
}

QString chiediTesto(const std::function<void(QString &testo, bool &annulla)> &domanda)
{
    if (!domanda)
        return QString();
    QString testo;
    bool annulla = false;
    try {
        domanda(testo, annulla);
    } catch (...) {
        return QString();
    }
    testo = testo.trimmed();
    return annulla ? QString() : testo;
}

bool sembraTesto(const QByteArray &dati)
{
    return !dati.contains('\0');
}

QByteArray aCrLf(const QByteArray &dati)
{
    QByteArray out;
    out.reserve(dati.size() + dati.size() / 16);
    for (qsizetype i = 0; i < dati.size(); ++i) {
        const char c = dati[i];
        if (c == '\r') {
            out.append("\r\n");
            if (i + 1 < dati.size() && dati[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.append("\r\n");
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray aLf(const QByteArray &dati)
{
    QByteArray out = dati;
    out.replace("\r\n", "\n");
    return out;
}

} // namespace fvzip
