#pragma once
// Small text routines shared by the record builders, the catalogue, the
// imports and the start-up code.
#include "platform/Currency.h"
#include <QString>
#include <QVariant>

namespace dicor {

// Upper-cased, trimmed of blanks, only A-Z and 0-9 kept (and inner blanks
// unless senzaSpazi).
QString SoloAlfanumerici(const QString &testo, bool senzaSpazi);
// Right alignment in `lunghezza` characters with the first character of
// `riempimento`; a longer text loses its beginning. Throws FvError(5) for a
// negative length or an empty fill.
QString AllineaDestra(const QString &testo, int lunghezza, const QString &riempimento);
// Left alignment; a longer text loses its end.
QString AllineaSinistra(const QString &testo, int lunghezza, const QString &riempimento);
// As AllineaSinistra after turning any value into text (null -> empty;
// numbers and dates in the Italian way).
QString AllineaSinistraVar(const QVariant &valore, int lunghezza, const QString &riempimento);
// A number of digits only is right-aligned with blanks; anything else is
// returned upper-cased and trimmed, unpadded.
QString AllineaNumero(const QString &testo, int lunghezza);
// True when every character is 0-9 (also for the empty text).
bool SoloCifre(const QString &testo);
// The amount written in `testo` (Italian rules); 0 when it is not one.
fv::Currency ValutaSicura(const QString &testo);
// Name (without folder) of the first file matching `modello`, whose last part
// may hold * and ?; names compare without regard to case. Empty when none or
// on any error. attributi: 0 normal files; 16 also folders; 2 also hidden ones.
QString CercaFile(const QString &modello, int attributi = 0);

// Text of any value as the Italian settings write it.
QString TestoDiValore(const QVariant &valore);

} // namespace dicor
