#pragma once
// The page rows of a full annual return: every field code of the type file
// beside the program with a value of its kind in module 1, and the fields of
// the pages with modules (VA, VE, VF, VJ, VL) again in every further module.
// Every value is one its box may hold (pages/RegoleCaselle.h), the computed
// boxes hold what the calculation model gives and the typed values keep
// within their bounds, as a saved return does.
#include "classlib/cInifile.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"
#include "platform/ItalianText.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QList>

namespace benchdicor {

inline QList<dicor::RigaPagina> righeDichiarazioneCompleta(int moduli)
{
    cInifile tipi;
    tipi.setPath(dicor::PercorsoFileTracciati(dicor::NomeFileTipiD));
    tipi.setSection(QStringLiteral("RecordD"));
    QList<dicor::RigaPagina> modulo1, altri;
    for (const auto &[codice, voce] : tipi.SectionEntries()) {
        if (!codice.startsWith(u'V') || codice.size() != 8)
            continue;
        // A value that the rule of the box takes (pages/RegoleCaselle.h).
        const dicor::RegolaCasella *regola = dicor::RegolaDellaCasella(codice);
        if (!regola)
            continue;
        const auto fino = [&](const char *testo) {
            const QString t = QString::fromLatin1(testo);
            return regola->lunghezza > 0 ? t.left(regola->lunghezza) : t;
        };
        using G = dicor::RegolaCasella::Genere;
        QString valore;
        switch (regola->genere) {
        case G::Importo:
            valore = QStringLiteral("1234567");
            break;
        case G::Spunta:
            valore = QStringLiteral("1");
            break;
        case G::Data:
            valore = QStringLiteral("31/12/2015");
            break;
        case G::CodiceFiscale:
            valore = regola->lunghezza == 0 || regola->lunghezza >= 16 ? QStringLiteral("RSSMRA80A01H501U")
                                                                       : QStringLiteral("01234567897");
            break;
        case G::PartitaIva:
            valore = QStringLiteral("01234567897");
            break;
        case G::Cifre:
        case G::Scelta:
            // A number within the bounds its page keeps.
            valore = regola->conLimiti() ? QString::number(std::max(regola->minimo, 1)) : fino("1234567");
            break;
        case G::Sesso:
            valore = QStringLiteral("M");
            break;
        case G::Codice:
            valore = codice == u"V1000001" ? QStringLiteral("VAVBVCVDVEVFVJVHVKVLVTVXVO") : fino("ABC123");
            break;
        case G::Testo:
            valore = fino("DESCRIZIONE DI UNA RIGA DI PROVA");
            break;
        }
        modulo1.append({codice, valore, 1});
        const QString quadro = codice.left(2);
        if (quadro == u"VA" || quadro == u"VE" || quadro == u"VF" || quadro == u"VJ" || quadro == u"VL")
            altri.append({codice, valore, 1});
    }
    QList<dicor::RigaPagina> righe = modulo1;
    for (int m = 2; m <= moduli; ++m)
        for (dicor::RigaPagina r : altri) {
            r.modulo = m;
            righe.append(r);
        }

    // As a save leaves it: computed boxes worked out, typed values brought
    // within the bounds that the results give them.
    dicor::ValoriInMemoria valori;
    for (const dicor::RigaPagina &r : righe)
        valori.ImpostaTesto(QStringView(r.nomeCampo), r.modulo, QStringView(r.valore));
    for (int giro = 0; giro < 8; ++giro) {
        dicor::RicalcolaValori(valori, moduli);
        const dicor::Rilievi rilievi = dicor::ControllaValori(valori, moduli);
        if (rilievi.empty())
            break;
        for (const dicor::Discordanza &d : rilievi)
            if (d.tipo == dicor::Discordanza::FuoriLimite)
                valori.Imposta(d.campo, d.modulo, std::max(d.atteso, fv::Currency()));
    }
    QList<dicor::RigaPagina> coerenti;
    for (dicor::RigaPagina r : righe) {
        if (!valori.Pieno(r.nomeCampo, r.modulo))
            continue;
        const std::optional<fv::Currency> scritto = fv::italiano::parseAmount(r.valore);
        const fv::Currency calcolato = valori.Importo(r.nomeCampo, r.modulo);
        if (scritto && *scritto != calcolato)
            r.valore = fv::italiano::amountText(calcolato);
        coerenti.append(r);
    }
    return coerenti;
}

} // namespace benchdicor
