#pragma once
// The content check of a supply file of annual returns: for every return
// (its record B and the D records after it) the stored boxes go through the
// program's calculation model, and every computed box whose value differs
// from its recomputation, and every typed value beyond its bound, is named.
// A supply of communications carries no D records: nothing to check.
#include <QByteArray>
#include <QStringList>

namespace sendrix {

struct EsitoContenuto {
    int dichiarazioni = 0; // annual returns checked
    int incoerenti = 0;    // returns with at least one finding
    // One line per finding: "Dichiarazione 2 (RSSMRA80A01H501U): modulo 1,
    // VF057002: 120 invece di 150".
    QStringList rilievi;
    bool valido() const { return incoerenti == 0; }
};

// Where record B of an annual return holds its module count (element 29):
// the first column (from 0) and the width; a negative column when the
// record layout is not known.
struct ColonneModuli {
    int inizio = -1;
    int larghezza = 0;
};

// The file as a whole, already accepted by ControllaFornitura. A return is
// worked out over the module count of its record B, as the program's save
// does: a count that is not a whole number 1..255 means nothing is computed,
// and so nothing is checked. Without the layout, over the modules of its D
// records.
EsitoContenuto ControllaContenuto(const QByteArray &file, ColonneModuli moduli = {});

} // namespace sendrix
