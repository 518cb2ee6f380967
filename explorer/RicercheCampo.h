#pragma once
// The look-ups that an input field of the explorer control's cards can carry:
// when the field is checked, cleared or loaded its value is looked up in a
// database, and the look-up tells what the description label beside the field
// shows, what the field now holds, and whether the value is accepted.
//
// The host attaches a look-up by storing a parameter list in the field's
// input-field object; the first parameter names the look-up:
//   "DecodificaRubrica", "DecodificaRubricaConto", "VerificaRubrica",
//   "VerificaRubricaConto": database key, label        (table Rubrica)
//   "DecodificaCodice", "VerificaCodice": database key, query, label,
//       description field
//   "VerificaCodiceAlternativo": the same, then alternative query, table,
//       code field
//   "CodiceEsistente": database key, query
// A query stands for the field's value with "@VALORE" and, in the Verifica
// look-ups, for a named value with "[name]"; both reach the database as bound
// values. A query that fails counts as finding nothing; no look-up ever
// creates a table.
#include "explorer/QueryElenco.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace dicor {

class VariabiliGlobali;

// The first row that a look-up's statement found.
struct RigaTrovata {
    QStringList nomi;
    QVariantList valori;

    // A field by name without regard to case; invalid when missing.
    QVariant Campo(const QString &nome) const;
    QVariant Primo() const { return valori.value(0); }
};

// Runs a statement on the database registered under a key: the first row,
// nullopt when there is none or the statement failed.
using LettoreRiga = std::function<std::optional<RigaTrovata>(const QString &chiaveDatabase, const TestoSql &query)>;

// Through the registry of open record sets, under the key "tmpRS" as a
// snapshot: a "tmpRS" left open is closed first, and it is closed again
// before the answer, whatever happened.
std::optional<RigaTrovata> LeggiRigaRegistro(const QString &chiaveDatabase, const TestoSql &query);

// The field as a look-up sees it.
struct CampoRicerca {
    QVariant valore;
    bool pieno = false;
    QString descrizione; // the field's label, for the messages
};

enum EsitoRicercaCampo : int { RicercaAccettata = 0, RicercaRifiutata = 1, RicercaGestita = 2 };

struct RisultatoRicerca {
    int esito = RicercaAccettata;
    bool conEtichetta = false;     // the look-up has a description label
    bool etichettaVisibile = false;
    QString etichetta;             // the label's text
    bool nonTrovato = false;       // the label shows the not-found colour
    std::optional<QVariant> nuovoValore; // what the field now holds
    QString messaggio;             // shown with an exclamation mark
    int32_t idEsistente = 0;       // CodiceEsistente: the record that uses the code
};

// Position of the description label in the parameters of look-up `nome`;
// -1 when it has none (CodiceEsistente, or an unknown look-up).
int IndiceEtichetta(const QString &nome);

// The look-up that `parametri` names, on `campo`. An unknown name (or an
// empty list) accepts the value and touches nothing; a list too short for its
// look-up finds nothing.
RisultatoRicerca EseguiRicercaCampo(const QVariantList &parametri, const CampoRicerca &campo,
                                    const VariabiliGlobali &valori, const LettoreRiga &leggi = LeggiRigaRegistro);

// Colours of the description label (0xRRGGBB).
constexpr unsigned ColoreDescrizione = 0xE0E0E0;
constexpr unsigned ColoreNonTrovato = 0xFFC0C0;

} // namespace dicor
