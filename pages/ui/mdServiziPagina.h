#pragma once
// The page services: the only way a page editor moves data between its input
// fields and the declaration model. They know nothing of a particular page:
// they work on the page's list of field objects (each bound to a control whose
// objectName is the field code) and on one collection of the model.
//
// The list is the page's own order: the order in which fields are loaded,
// checked and stored. A null entry (a position without a control) is passed
// over.
#include "app/mdDatiDichiarazione.h"
#include <QList>

class FVControls;

namespace dicor {

using CampiPagina = QList<FVControls *>;

// Empties every field (so every total is recomputed from empty addends),
// then fills each field still empty from `quadro`, and marks every field
// unchanged. What the page computes wins over what was stored.
void CaricaPagina(const DatiQuadro &quadro, const CampiPagina &campi);
// Checks every field in list order: the first that fails gets the focus and
// the answer is false, with nothing stored. Otherwise stores every field into
// `quadro` (an empty field loses its stored value) and marks it unchanged;
// with `salva` the answer is SalvaDichiarazione's.
bool SalvaPagina(DatiQuadro &quadro, const CampiPagina &campi, bool salva);
// Asks whether to save a changed page that is being closed. True: the page
// stays open (Cancel, or Yes with a failed store or save).
bool ConfermaChiusura(DatiQuadro &quadro, const CampiPagina &campi);
// The same question, asked also when `altreModifiche` (the page changed
// values of the model outside the fields shown, such as another module's),
// with the answer told apart: close without saving, close after a save, or
// stay open.
enum class EsitoChiusura { Chiudi, ChiudiSalvata, Resta };
EsitoChiusura DomandaChiusura(DatiQuadro &quadro, const CampiPagina &campi, bool altreModifiche);
// True when any field was changed since it was loaded or stored.
bool PaginaModificata(const CampiPagina &campi);

} // namespace dicor
