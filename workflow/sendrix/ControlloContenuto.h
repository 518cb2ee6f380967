#pragma once
// The content check of a supply file: every return is what the program's
// writer writes for its values (ControlloRecord.h), and for every annual return
// (its record B and the D records after it) the stored boxes go through the
// program's calculation model, and every computed box whose value differs
// from its recomputation, every typed value beyond its bound and every
// number too large for an amount is named. A communication's record B goes
// through the model of its balance the same way. A value that goes on in the
// next slots of its code ("+") is read whole, as the print shows it.
//
// A return is worked out over one module count, the rule of every check of
// the program: the count of its record B when it is a number of 1 or more,
// else the modules its D records name. A D record of a module outside that
// count, or beyond the form's largest module, leaves the return nothing to
// be checked against: the file is refused for its structure, at once, so
// that no stray number sets the work to be done.
#include "workflow/sendrix/ControlloFornitura.h"
#include "workflow/TracciatiFornitura.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sendrix {

struct EsitoContenuto {
    int dichiarazioni = 0; // returns and communications checked
    int incoerenti = 0;    // those with at least one finding
    // One line per finding: "Dichiarazione 2 (RSSMRA80A01H501U): modulo 1,
    // VF057002: 120 invece di 150".
    QStringList rilievi;
    // A refusal for the structure ("Record 4: ..."); empty when there is
    // none. Nothing else is told then.
    QString struttura;
    bool comunicazioni = false; // a supply of communications (record A "IVC10")
    // When a return cannot be checked (a code whose type the record-type
    // file does not give): why, naming the code and the file. Nothing else
    // is told then.
    QString nonControllabile;
    // The check of the sequence of the records (ControllaFornitura), made
    // in the same reading by the check of a device.
    EsitoControllo fornitura;
    bool valido() const { return incoerenti == 0 && struttura.isEmpty() && nonControllabile.isEmpty(); }
};

// The file as a whole, already accepted by ControllaFornitura, with the
// record layouts (none by default: a return is then worked out over the
// modules of its D records, and what only the layouts place, such as a
// communication's amounts, is not checked). Linear in its size.
EsitoContenuto ControllaContenuto(const QByteArray &file, const Tracciati &tracciati = Tracciati());

// The whole check of a supply file in one reading of `file`, from its
// current position, one return at a time: the sequence of its records
// (`fornitura`, as ControllaFornitura) and, while it holds, their content
// as above. The memory does not grow with the file. A refusal of the
// sequence outweighs anything the content check found.
EsitoContenuto ControllaContenuto(QIODevice &file, const Tracciati &tracciati);

} // namespace sendrix
