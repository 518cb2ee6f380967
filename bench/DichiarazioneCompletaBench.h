#pragma once
// The page rows of a full annual return: every field code of the type file
// beside the program with a value of its kind in module 1, and the fields of
// the pages with modules (VA, VE, VF, VJ, VL) again in every further module.
// Every value is one its box may hold (pages/RegoleCaselle.h), the computed
// boxes hold what the calculation model gives and the typed values keep
// within their bounds, as a saved return does. Its headers, the one the
// benchmarks measured first and full ones, as the header pages keep them.
#include "classlib/cInifile.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"
#include "platform/ItalianText.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QList>

namespace benchdicor {

// A value the box of `codice` accepts (pages/RegoleCaselle.h): `predefinito`
// where its rule takes it; empty for a code of no box.
inline QString valoreDiProva(const QString &codice, dicor::ModuloDiCasella modulo, const QString &predefinito)
{
    using Genere = dicor::RegolaCasella::Genere;
    const dicor::RegolaCasella *regola = dicor::RegolaDellaCasella(codice, modulo);
    if (!regola)
        return {};
    switch (regola->genere) {
    case Genere::Spunta:
        return QStringLiteral("1");
    case Genere::Data:
        return QStringLiteral("31/12/2015");
    case Genere::CodiceFiscale:
        return QStringLiteral("RSSMRA80A01H501U");
    case Genere::PartitaIva:
        return QStringLiteral("01234567897");
    case Genere::Sesso:
        return QStringLiteral("M");
    case Genere::Cifre:
    case Genere::Scelta:
        // A number within the bounds its page keeps.
        if (regola->conLimiti())
            return QString::number(std::max(regola->minimo, 1));
        return predefinito.left(1);
    case Genere::Codice:
        return predefinito.left(1);
    case Genere::Importo:
    case Genere::Testo:
        break;
    }
    return predefinito;
}

// The headers the benchmarks measure side by side, each with the VAT number
// and the number of modules a supply requires. Breve: the one they measured
// first, a person's surname and name and the Attestazioni, with no sex, birth
// data, telephone or declarant. Persona: a full person's, with sex,
// birth data, telephone and fax, e-mail and a declarant with his sex, as
// Dati anagrafici keeps them. Ente: an entity's, with its VAT number, legal
// nature, telephone and a declarant. Every return's record B holds the sex as
// the save writes it, except Breve's.
enum class Intestazione { Breve, Persona, Ente };

inline const char *nomeIntestazione(Intestazione tipo)
{
    switch (tipo) {
    case Intestazione::Persona:
        return "persona";
    case Intestazione::Ente:
        return "ente";
    case Intestazione::Breve:
        break;
    }
    return "breve";
}

// The benchmarks' second argument: the header (0, 1, 2 as above).
inline Intestazione intestazioneDi(int64_t argomento)
{
    return argomento == 1 ? Intestazione::Persona : argomento == 2 ? Intestazione::Ente : Intestazione::Breve;
}

// The header of a full annual return: every box filled with a value it may
// hold, for a person or an entity as `tipo` says, with `moduli` modules.
inline QList<dicor::RigaPagina> intestazioneCompleta(Intestazione tipo, int moduli)
{
    QList<dicor::RigaPagina> righe;
    const auto aggiungi = [&righe](const char *codice, const char *valore) {
        righe.append({QString::fromLatin1(codice), QString::fromLatin1(valore), 1});
    };
    aggiungi("B2", tipo == Intestazione::Ente ? "01234567897" : "RSSMRA80A01H501U");
    righe.append({QStringLiteral("B29"), QString::number(moduli), 1});
    aggiungi("B15", "01234567897");
    if (tipo == Intestazione::Ente) {
        aggiungi("B14", "ROSSI COSTRUZIONI SRL");
        aggiungi("B25", "3");
    } else {
        aggiungi("B12", "ROSSI");
        aggiungi("B13", "MARIO");
    }
    if (tipo != Intestazione::Breve) {
        aggiungi("B18", "AMMINISTRAZIONE@ROSSI.IT");
        aggiungi("B19p", "0461");
        aggiungi("B19n", "123456");
        aggiungi("B20p", "0461");
        aggiungi("B20n", "654321");
        if (tipo == Intestazione::Persona) {
            aggiungi("B21", "ROMA");
            aggiungi("B22", "RM");
            aggiungi("B23", "01/01/1980");
            aggiungi("B24m", "1");
        }
        aggiungi("B66", "VRDGPP75B02F205E");
        aggiungi("B67", "1");
        aggiungi("B70", "VERDI");
        aggiungi("B71", "GIUSEPPE");
        aggiungi("B72m", "1");
        aggiungi("B73", "02/02/1975");
        aggiungi("B74", "MILANO");
        aggiungi("B75", "MI");
    }
    for (int b = 30; b < 60; ++b) {
        const QString codice = QStringLiteral("B%1").arg(b);
        if (const QString v = valoreDiProva(codice, dicor::ModuloDiCasella::Dichiarazione, QStringLiteral("1"));
            !v.isEmpty())
            righe.append({codice, v, 1});
    }
    return righe;
}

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
