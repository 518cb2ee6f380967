#pragma once
// What the zip archive writer (cZip) and reader (cUnzip) share: the texts
// their hooks pass on, the run-time errors they raise, line-end translation
// of text entries and the DOS resolution of archive times.
#include "platform/FvError.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <ctime>
#include "classlib/LibreriaZip.h"

namespace fvzip {

// An archive open in libzip, discarded (left as it was) unless closed.
struct Archivio {
    zip_t *z = nullptr;
    Archivio() = default;
    Archivio(const Archivio &) = delete;
    Archivio &operator=(const Archivio &) = delete;
    ~Archivio()
    {
        if (z)
            fvzip::libzip().zip_discard(z);
    }
};

// Run-time error numbers raised by the two classes.
constexpr int32_t ErrMemoriaEsaurita = 7;
constexpr int32_t ErrIndiceFuoriIntervallo = 9; // subscript out of range
// An archive entry that would land outside the destination folder.
constexpr int32_t ErrElementoNonSicuro = fv::vbObjectError + 27101;

// The library's file name without extension: the source of its errors.
inline QString nomeLibreria() { return QStringLiteral("FVClass"); }

QString descrizioneErrore(int32_t numero);
// What a failure of the library tells, in Italian: what failed and, when the
// system refused it, the system's reason ("il file non può essere aperto:
// permesso negato").
QString motivoErrore(const zip_error_t &errore);
[[noreturn]] void sollevaErrore(int32_t numero, const QString &sorgente);

// A text handed to a message or service hook: passed on only when its ANSI
// form is 2 to 1023 bytes long, cut at its first NUL.
std::optional<QString> testoHook(const QString &testo);

// The events shared by the two classes. A handler's exception is ignored.
using GestoreProgresso = std::function<void(int32_t lCount, const QString &sMsg)>;
using GestoreAnnulla = std::function<void(const QString &sMsg, bool &bCancel)>;
// Raises Progress(1, text) when the text passes testoHook.
void riportaProgresso(const GestoreProgresso &gestore, const QString &messaggio);
// Raises Cancel(text, False) when the text passes testoHook; true when the
// handler cancelled.
bool chiediAnnullamento(const GestoreAnnulla &gestore, const QString &nome);
// Asks a text (password, comment) through `domanda`, which fills the text and
// the cancel flag. The answer trimmed; empty when there is no question, the
// handler failed, cancelled or gave blanks only.
QString chiediTesto(const std::function<void(QString &testo, bool &annulla)> &domanda);

// True when the bytes look like text (no NUL byte).
bool sembraTesto(const QByteArray &dati);
// Every line end (CR LF, lone LF, lone CR) becomes CR LF.
QByteArray aCrLf(const QByteArray &dati);
// The same over a text that arrives in pieces: a CR at the end of one piece
// is held back until the next piece shows whether an LF follows it.
class ConvertitoreCrLf {
public:
    // Appends the converted piece to `out`.
    void converti(const char *dati, qsizetype n, QByteArray &out);
    // Appends what is held back; call once after the last piece.
    void fine(QByteArray &out);

private:
    bool crInSospeso_ = false;
};
// Every CR LF becomes LF.
QByteArray aLf(const QByteArray &dati);

// Archive times keep even seconds: a file time brought to the resolution an
// archive stores.
inline time_t risoluzioneDos(time_t t) { return t & ~static_cast<time_t>(1); }

} // namespace fvzip
