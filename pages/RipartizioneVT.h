#pragma once
// Line VT1 of page VT: the year's taxable operations (VT1.1) and their tax
// (VT1.2) split between final consumers and VAT-registered parties. The
// part towards final consumers is the sum of the regional lines VT2 to VT22
// (column 1 the taxable amount, column 2 the tax); the part towards
// VAT-registered parties is what the totals leave, negative when the
// regions exceed them.
#include "platform/Currency.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dicor {

// The codes of one column (1 taxable amount, 2 tax) of the regional lines,
// from VT2 (Abruzzo) to VT22 (Veneto).
QStringList CampiRegioniVT(int colonna);

struct RipartizioneVT {
    fv::Currency consumatori;        // VT001003
    fv::Currency impostaConsumatori; // VT001004
    fv::Currency soggettiIva;        // VT001005
    fv::Currency impostaSoggettiIva; // VT001006
};

// The split of line VT1 from the amount of each field code (VT1.1, VT1.2
// and the regional lines are read; an absent field answers 0).
RipartizioneVT RipartisciVT(const std::function<fv::Currency(const QString &codice)> &importo);

} // namespace dicor
