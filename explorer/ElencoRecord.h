#pragma once
// The record set behind the explorer control's list, as the record cycle on
// the input cards moves and reads it: a cursor over the rows of the list's
// query with a position before the first row and after the last. The list
// itself (query, grid, look-ups) provides it; tests use an in-memory one.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace dicor {

// A field of the current row with the kind that decides its text in the
// card header.
struct CampoElenco {
    enum Tipo { Valuta, Data, Altro };
    Tipo tipo = Altro;
    QVariant valore; // Valuta: Currency raw value (qint64); Data: QDate; null: no value
};

class ElencoRecord {
public:
    virtual ~ElencoRecord() = default;

    virtual int Conteggio() const = 0;     // rows of the list
    // Position of the current row from 1; 0 or less when there is none.
    virtual int Posizione() const = 0;
    virtual bool PrimaDellInizio() const = 0; // before the first row
    virtual bool DopoLaFine() const = 0;      // after the last row
    // Moves; each returns false when the move failed (nothing changed).
    virtual bool Primo() = 0;
    virtual bool Ultimo() = 0;
    virtual bool Precedente() = 0;
    virtual bool Successivo() = 0;
    // Runs the query again and stands on its first row.
    virtual void Riesegui() = 0;
    // Searches the row with that Id from the current row onwards; stands
    // after the last row when there is none.
    virtual void TrovaId(int32_t id) = 0;
    // The Id of the current row; nullopt when there is none.
    virtual std::optional<int32_t> Id() const = 0;
    // The named field of the current row; nullopt when the query lacks it.
    virtual std::optional<CampoElenco> Campo(const QString &nome) const = 0;
};

// The card header of a loaded record: each of the page's header fields, in
// order and trimmed, as text by its kind (amounts "Euro #,##0.00", dates
// dd/mm/yyyy), joined with " - ". A field without a value adds nothing but
// keeps its separator; a field that the query lacks counts as one without a
// value.
QString TestoIntestazione(const QStringList &campiIntestazione, const ElencoRecord &elenco);

// Moves to the record `id` from the first row, as after a save or delete:
// re-query, first, search.
void RitrovaRecord(ElencoRecord &elenco, int32_t id);

} // namespace dicor
