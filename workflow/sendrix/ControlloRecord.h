#pragma once
// What the program's writer could have written: the check of every record of
// a supply, byte by byte, against the record layouts and the form. The
// companion accepts a file only when each record passes it, and the writer
// runs the same check over the records of every return before it writes
// them, leaving out a return that fails it: so the two can never disagree.
//
// A record is refused for its form (a "structure" defect) when it holds a
// byte that is no character of the records (a control character, a byte
// that Windows-1252 leaves undefined), something other than blanks where the
// layout has only blanks, a supply code other than "IVA16" or "IVC10", a
// numeric element of record B that is not digits alone (a sign included), a
// D record slot whose code is no box of the form or stands in a module its
// page does not have, a value with a sign in a field whose type has none
// (only "NU" amounts have one), or a slot after an empty one. It is refused
// for its content when a field that the layouts type as a fiscal code or a
// VAT number fails the program's own check of it (classlib/FVCodiceFiscale.h).
//
// What needs a layout that is missing is not checked: the caller says that
// the file cannot be checked (Tracciati::mancanti).
#include "workflow/sendrix/TracciatiFornitura.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace sendrix {

// The records of one file, in their order; the records of a file already
// accepted by ControllaFornitura (whole records, in a sound sequence).
class RecordScrivibili {
public:
    // Receives every value of the D records once it is whole (a value that
    // goes on in the next slots of its code, "+", joined): code, module and
    // value as they stand in the slots.
    using Valore = std::function<void(QByteArrayView codice, int modulo, QByteArrayView valore)>;

    explicit RecordScrivibili(const Tracciati &tracciati, Valore valore = {});

    // Record A sets the kind of the file; a supply of communications has no
    // D records. A record of another file kind (the writer's own check of one
    // return) is told with `comunicazioni`.
    void impostaComunicazioni(bool comunicazioni) { comunicazioni_ = comunicazioni; }
    bool comunicazioni() const { return comunicazioni_; }

    // Checks the next record; the module of a D record (columns 18-25) is
    // the caller's to check first. False once the record is refused for its
    // form: difetto() says why (columns from 1).
    bool record(QByteArrayView r);
    // The return whose records came last is over: its last value is handed
    // on and checked. False as record().
    bool chiudi();

    // Why the last record was refused for its form; empty when it was not.
    const QString &difetto() const { return difetto_; }
    // The content defects found since the last call, one per field, as
    // "elemento 2 (CodiceFiscale): ..." or "modulo 1, VB001001: ...".
    QStringList prendiRilievi() { return std::exchange(rilievi_, {}); }

private:
    bool rifiuta(QString motivo);
    bool bytes(QByteArrayView r, int da, int a);
    bool spazi(QByteArrayView r, int da, int a);
    bool recordA(QByteArrayView r);
    bool recordB(QByteArrayView r);
    bool recordD(QByteArrayView r, int64_t modulo);
    bool deposita();
    void identificativo(bool codiceFiscale, QByteArrayView valore, const QString &dove);

    // An element of record B, as the check reads it.
    struct ElementoB {
        enum Genere : quint8 { Testo, Cifre, AllineatoADestra, CodiceFiscale, PartitaIva } genere = Testo;
        int inizio = 0;
        int larghezza = 0;
        int numero = 0;
        QString nome;
    };
    const QList<ElementoB> &elementiB() const { return elementiB_[comunicazioni_ ? 1 : 0]; }

    const Tracciati &tracciati_;
    QList<ElementoB> elementiB_[2];
    Valore valore_;
    bool comunicazioni_ = false;
    QString difetto_;
    QStringList rilievi_;
    QByteArray codiceFiscaleD_; // the last fiscal code of a D header checked
    // The value that the next slots may go on with: its code, its module,
    // its type and its text (a view into the record or, once joined, into
    // unito_).
    QByteArrayView codiceSospeso_;
    const Tracciati::TipoD *tipoSospeso_ = nullptr;
    QByteArrayView testoSospeso_;
    QByteArray unito_;
    int64_t moduloSospeso_ = 0;
    bool sospesoProsegue_ = false; // it may go on in the next record
};

} // namespace sendrix
