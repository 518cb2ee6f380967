#pragma once
// The header as its pages keep it: which boxes of the frontispiece (the
// annual return's Informativa, Dati anagrafici and Attestazioni) and of the
// communication exclude each other or depend on another, written once as
// data. The pages register their exclusions (SePienoAzzera) and
// dependencies (SeVuotoAzzera) from it, and every road that stores a header
// without the pages (the save, the imports, the previous year's header taken
// on opening, the intermediary wizard) and the check of record B bring the
// header to what the pages would store with FrontespizioComeLePagine.
//
// What the pages keep, and so the rule:
//   - a taxpayer is a person or an entity, never both: where a surname (B12)
//     and a denomination (B14) meet, surname and name stay and the
//     denomination goes (what the Informativa keeps on loading), its legal
//     nature (B25) with it; no first name, birth data or sex without a
//     surname, no legal nature without a denomination, no declarant data
//     without the declarant's fiscal code (B66); one sex tick of two, the
//     sex as its tick: a letter ("B24", "B72" "M" or "F", as record B, an
//     earlier version or last year's header gives it) becomes the tick, and
//     goes where a tick is there already;
//     the CAF's responsible person and the professional exclude each other
//     (the professional stays, as the Attestazioni keep them on loading),
//     no CAF's code without its responsible person (B94), no fiscal code
//     or signature of a control-body row without its subject code (B33,
//     B36, B39, B42, B45);
//   - in the communication: a surname (B10) drops the denomination (B9), a
//     denomination without a surname drops the first name (B11); no
//     declarant data (B19, B20) without its fiscal code (B18), no
//     intermediary data (B41 to B45) without its fiscal code (B40); one
//     commitment tick of two (B42, B43);
//   - telephone and fax as the page keeps them: a prefix of at most 4 digits
//     (B19p, B20p) and a number of at most 8 (B19n, B20n). A whole value
//     ("B19", "B20", as an earlier version or an import gives it) is split
//     into them as TelefonoComeLaPagina reads it, else it goes.
// Nothing the rule meets stops a save: what cannot be kept goes, named.
// What a page stores again as loaded (the kind of declaration ticked more
// than once) stays. A header page loading a header the rule would change
// brings it to the rule's form first and names what went.
#include "pages/RegoleCaselle.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <bitset>
#include <optional>
#include <utility>

namespace dicor {

// The header pages, each with its links in the order it registers them.
enum class PaginaFrontespizio : quint8 { Informativa, DatiAnagrafici, Attestazioni, Comunicazione };

struct LegameFrontespizio {
    // SePienoAzzera: filling the source empties the targets. SeVuotoAzzera:
    // the targets are enabled only while the source is filled.
    enum class Tipo : quint8 { SePienoAzzera, SeVuotoAzzera };
    // How a stored header is brought to what the page keeps: Sempre, the
    // link holds for every stored header (for an exclusion, the box the
    // page loads last wins); Mai, the page stores the boxes as loaded.
    enum class Memorizzato : quint8 { Sempre, Mai };

    Tipo tipo;
    QString sorgente;
    QStringList bersagli;
    Memorizzato memorizzato;
};

// The element of record B a header box stands in: "B24m" in 24, "B19p" in
// 19; 0 for a name without digits after its letter.
int ElementoDellaCasella(QStringView codice);

// The links of a page, in the order the page registers them.
const QList<LegameFrontespizio> &LegamiDellaPagina(PaginaFrontespizio pagina);

// The boxes of a header that hold a value, gathered in one pass over it
// before the rule looks up any box: by the element of record B each stands
// in ("B24m" in 24), the two ticks of one element both filled, and a
// value the page keeps in two boxes given whole (a telephone or fax "B19",
// "B20"; a sex letter "B24", "B72").
class CaselleRiempite {
public:
    // A box that holds a value (blanks alone are none).
    void aggiungi(QStringView codice);
    // The same by its element and the small letter after it ("B24m": 24
    // and 'm'; none for "B24"), for a caller that has the element already.
    void aggiungi(int elemento, QChar suffisso = {});
    const std::bitset<128> &elementi() const { return elementi_; }
    bool dueSpunteDiUnElemento() const { return dueSpunte_; }
    bool elementoIntero() const { return elementoIntero_; }
    bool operator==(const CaselleRiempite &) const = default;

private:
    // What both take, inlined in each.
    void segna(int elemento, QChar suffisso);
    std::bitset<128> elementi_, maschile_, femminile_;
    bool dueSpunte_ = false;
    bool elementoIntero_ = false;
};

// A header as the rule reads and changes it.
class IntestazioneDaRegolare {
public:
    virtual ~IntestazioneDaRegolare() = default;
    // Every box that holds a value, to CaselleRiempite::aggiungi: the rule
    // looks no further into a header its links leave as it is, nearly
    // every one.
    virtual CaselleRiempite riempite() const = 0;
    // The value of a box ("B12", "B24m"), without the blanks at its ends;
    // empty when the header holds none.
    virtual QString valore(const QString &codice) const = 0;
    // Gives the box a value (empty: the box is emptied).
    virtual void imposta(const QString &codice, const QString &valore) = 0;
};

// One value the rule dropped or changed.
struct ModificaFrontespizio {
    QString codice;
    QString prima;
    QString dopo; // empty: dropped; else how it is now written
    QString motivo;
    // The boxes a value given whole was written into ("B19p", "B19n";
    // "B24m").
    QStringList impostate;
    // The header it belongs to.
    ModuloDiCasella modulo = ModuloDiCasella::Dichiarazione;

    // The note, the box named `luogo` as the program names boxes to the
    // user (NomeDellaCasella: "Dati anagrafici, casella B14 (Denominazione
    // o ragione sociale)"): "<luogo>: \"SOCIETA\" tolto: c'è il cognome
    // (B12)"; a tick or signature by its box alone: "<luogo>: barratura
    // tolta: manca ..."; a value written otherwise: "<luogo>: \"F\" scritto
    // come sesso F (B24f): ...".
    QString nota(const QString &luogo) const;
};

// A value the page keeps in two boxes, given whole, as the notes name it
// where no box of a page shows it: "telefono memorizzato intero (B19)",
// "sesso memorizzato come lettera (B24)"; empty for any other code.
QString ValoreIntero(QStringView codice, ModuloDiCasella modulo);

// Brings the header to what the pages would store (see above), in place,
// and answers every value dropped or changed, in the order it was met.
// Cheap: a few look-ups of the boxes that have links.
QList<ModificaFrontespizio> FrontespizioComeLePagine(IntestazioneDaRegolare &intestazione, ModuloDiCasella modulo);

// Whether FrontespizioComeLePagine may drop anything from a header whose
// filled elements are `pieni` (bit n: element n
// holds a value; a box "B24m" stands in element 24): two elements whose
// boxes exclude each other, or an element whose box needs an empty one.
// False: the links leave that header as it is (a value given whole is the
// caller's to look at). Cheap: FrontespizioComeLePagine asks it first
// of every header.
bool LegamiDaApplicare(const std::bitset<128> &pieni, ModuloDiCasella modulo);

// A telephone or fax number given whole as the page keeps it: prefix and
// number, digits only, within 4 and 8. Groups of digits separated by blanks,
// "/", "-" or "." ("0461 12 34 56", "0461-1234 567") are the prefix (the
// first) and the number (the rest, joined); digits alone, up to record B's
// 12, are read as record B reads them: the number their last 8, the prefix
// what comes before ("3331234567": "33" and "31234567"). A control
// character (a TAB) is read as a blank, as the save reads it in any text.
// None for anything else (letters, a group too long).
std::optional<std::pair<QString, QString>> TelefonoComeLaPagina(QStringView valore);

// The header as a plain list of boxes and values, in their order: for the
// check of a record B read back and for the tests.
class IntestazioneInElenco : public IntestazioneDaRegolare {
public:
    QList<std::pair<QString, QString>> voci;
    CaselleRiempite riempite() const override;
    QString valore(const QString &codice) const override;
    void imposta(const QString &codice, const QString &valore) override;
};

} // namespace dicor
