#pragma once
// What the zip archive writer (cZip) and reader (cUnzip) share: the texts
// their hooks pass on, the run-time errors they raise, line-end translation
// of text entries and the DOS resolution of archive times.
#include "platform/FvError.h"
#include <QByteArray>
#include <QString>
#include <optional>
#include <ctime>

namespace fvzip {

// Run-time error numbers raised by the two classes.
constexpr int32_t ErrMemoriaEsaurita = 7;
constexpr int32_t ErrIndiceFuoriIntervallo = 9; // subscript out of range
// An archive entry that would land outside the destination folder.
constexpr int32_t ErrElementoNonSicuro = fv::vbObjectError + 27101;

// The library's file name without extension: the source of its errors.
inline QString nomeLibreria() { return QStringLiteral("FVClass"); }

QString descrizioneErrore(int32_t numero);
[[noreturn]] void sollevaErrore(int32_t numero, const QString &sorgente);

// A text handed to a message or service hook: passed on only when its ANSI
// form is 2 to 1023 bytes long, cut at its first NUL.
std::optional<QString> testoHook(const QString &testo);

// True when the bytes look like text (no NUL byte).
bool sembraTesto(const QByteArray &dati);
// Every line end (CR LF, lone LF, lone CR) becomes CR LF.
QByteArray aCrLf(const QByteArray &dati);
// Every CR LF becomes LF.
QByteArray aLf(const QByteArray &dati);

// Archive times keep even seconds: a file time brought to the resolution an
// archive stores.
inline time_t risoluzioneDos(time_t t) { return t & ~static_cast<time_t>(1); }

} // namespace fvzip
