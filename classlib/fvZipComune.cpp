/*
 * Turns library failures and run-time error numbers into Italian texts, passes messages and
 * questions to callbacks, and translates line ends. Message and cancel callbacks share one filter,
 * testoHook, so a text it refuses never reaches a handler; questions skip it, since they carry
 * text inwards. Exceptions from handlers stop here and do not reach the caller. Line ends can be
 * converted in one call or piece by piece, where the converter's single flag carries a pending CR
 * between calls.
 */
#include "classlib/fvZipComune.h"
#include "platform/Cp1252.h"
#include "platform/OutsideFile.h"

namespace fvzip {

QString motivoErrore(const zip_error_t &errore)
{
    const int codice = libzip().zip_error_code_zip(&errore);
    QString motivo;
    switch (codice) {
    case ZIP_ER_MULTIDISK: motivo = QStringLiteral("archivio diviso su più dischi"); break;
    case ZIP_ER_RENAME: motivo = QStringLiteral("il file temporaneo non può essere rinominato"); break;
    case ZIP_ER_CLOSE: motivo = QStringLiteral("il file non può essere chiuso"); break;
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: motivo = QStringLiteral("errore di posizionamento nel file"); break;
    case ZIP_ER_READ: motivo = QStringLiteral("errore di lettura"); break;
    case ZIP_ER_WRITE: motivo = QStringLiteral("errore di scrittura"); break;
    case ZIP_ER_CRC: motivo = QStringLiteral("il controllo dei dati (CRC) non corrisponde"); break;
    case ZIP_ER_NOENT: motivo = QStringLiteral("il file non esiste"); break;
    case ZIP_ER_EXISTS: motivo = QStringLiteral("il file esiste già"); break;
    case ZIP_ER_OPEN: motivo = QStringLiteral("il file non può essere aperto"); break;
    case ZIP_ER_TMPOPEN: motivo = QStringLiteral("il file temporaneo non può essere creato"); break;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: motivo = QStringLiteral("dati compressi non validi"); break;
    case ZIP_ER_MEMORY: motivo = QStringLiteral("memoria insufficiente"); break;
    case ZIP_ER_COMPNOTSUPP: motivo = QStringLiteral("metodo di compressione non gestito"); break;
    case ZIP_ER_EOF: motivo = QStringLiteral("il file finisce prima del previsto"); break;
    case ZIP_ER_NOZIP: motivo = QStringLiteral("il file non è un archivio compresso"); break;
    case ZIP_ER_INCONS: motivo = QStringLiteral("l'archivio non è coerente"); break;
    case ZIP_ER_REMOVE: motivo = QStringLiteral("il file non può essere eliminato"); break;
    case ZIP_ER_ENCRNOTSUPP: motivo = QStringLiteral("metodo di cifratura non gestito"); break;
    case ZIP_ER_RDONLY: motivo = QStringLiteral("l'archivio è in sola lettura"); break;
    case ZIP_ER_NOPASSWD: motivo = QStringLiteral("manca la password"); break;
    case ZIP_ER_WRONGPASSWD: motivo = QStringLiteral("password errata"); break;
    case ZIP_ER_CANCELLED: motivo = QStringLiteral("operazione annullata"); break;
    // Codes without a case keep their number in the message, so they can still be told apart.
    default: motivo = QStringLiteral("errore %1 della libreria degli archivi compressi").arg(codice); break;
    }
    const int sistema = libzip().zip_error_code_system(&errore);
    // The system code means something only for errors of the system type, so the reason is
    // appended under both conditions.
    if (libzip().zip_error_system_type(&errore) == ZIP_ET_SYS && sistema != 0)
        motivo += QStringLiteral(": ") + fv::outside::systemReason(sistema);
    return motivo;
}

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
    // The length is tested before the cut at NUL, so the result can be shorter than 2: "a", NUL,
    // "b" is 3 bytes, passes and yields "a".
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
        // The flag is passed by reference, so a handler that sets it and then throws still
        // cancels.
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
        // Unlike chiediAnnullamento, a throw here discards whatever the handler had already filled
        // in.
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
    // Leaves room for one added byte in every 16, plus a CR LF for a CR held from the previous
    // piece; denser line ends just make the buffer grow.
    out.reserve(out.size() + n + n / 16 + 2);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = dati[i];
        if (crInSospeso_) {
            crInSospeso_ = false;
            out.append("\r\n");
            // The LF belongs to the held CR, whose CR LF is already written. Any other character
            // falls through: with CR CR, the second one is held in turn, giving two line ends.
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
    // A CR that ends the text has no next character to release it; without this call that line end
    // would be lost.
    if (crInSospeso_)
        out.append("\r\n");
    crInSospeso_ = false;
}

QByteArray aCrLf(const QByteArray &dati)
{
    QByteArray out;
    ConvertitoreCrLf c;
    c.converti(dati.constData(), dati.size(), out);
    // Needed even for a single piece: "a" CR leaves only "a" in out until this call adds CR LF.
    c.fine(out);
    return out;
}

QByteArray aLf(const QByteArray &dati)
{
    QByteArray out = dati;
    // A lone CR stays as it is, so this does not undo aCrLf for text that had one.
    out.replace("\r\n", "\n");
    return out;
}

} // namespace fvzip
