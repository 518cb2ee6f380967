#pragma once
// The routines of the declaration model that load, check, store and close a
// page, as the page editors call them. The program installs them at start-up
// (they belong to the declaration model); until then loading does nothing,
// storing fails and closing never asks.
#include "app/mdDatiDichiarazione.h"

#include <QList>
#include <functional>

class FVControls;

namespace dicor {

// The field objects of a page in its binding order.
using ControlliPagina = QList<FVControls *>;

struct ServiziPagina {
    // Empties every field, then fills each still-empty one from `dati` by its
    // control's name and clears every field's modified flag.
    std::function<void(DatiQuadro &dati, const ControlliPagina &campi)> CaricaPagina;
    // Checks every field (the first failing one gets the focus: false, nothing
    // stored); stores the filled ones; with `salva` saves the declaration too.
    std::function<bool(DatiQuadro &dati, const ControlliPagina &campi, bool salva)> SalvaPagina;
    // True (do not close) when the user keeps the page open after being asked
    // whether to save edited fields.
    std::function<bool(DatiQuadro &dati, const ControlliPagina &campi)> ConfermaChiusura;
};

ServiziPagina &serviziPagina();

// The same routines, safe to call whether installed or not.
void CaricaPagina(DatiQuadro &dati, const ControlliPagina &campi);
bool SalvaPagina(DatiQuadro &dati, const ControlliPagina &campi, bool salva);
bool ConfermaChiusura(DatiQuadro &dati, const ControlliPagina &campi);

} // namespace dicor
