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

void ConvertitoreCrLf::converti(const char *dati, qsizetype n, QByteArray &out)
{
    out.reserve(out.size() + n + n / 16 + 2);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = dati[i];
        if (crInSospeso_) {
            crInSospeso_ = false;
            out.append("\r\n");
            if (c == '\n')
                continue;
        }
        if (c == '\r')
            crInSospeso_ = true;
        else if (c == '\n')
            out.append("\r\n");
        else
            out.append(c);
    }
}

void ConvertitoreCrLf::fine(QByteArray &out)
{
    if (crInSospeso_)
        out.append("\r\n");
    crInSospeso_ = false;
}

QByteArray aCrLf(const QByteArray &dati)
{
    QByteArray out;
    ConvertitoreCrLf c;
    c.converti(dati.constData(), dati.size(), out);
    c.fine(out);
    return out;
}

QByteArray aLf(const QByteArray &dati)
{
    QByteArray out = dati;
    out.replace("\r\n", "\n");
    return out;
}

} // namespace fvzip
