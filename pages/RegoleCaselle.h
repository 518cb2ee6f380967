#pragma once
// What each box of the form may hold: one rule per box, the same wherever a
// value enters (the page fields while the user types and confirms, the
// imports, the save) and wherever it leaves (the writer of the supply file,
// the print, the companion that checks supply files).
//
// The rules are not written by hand: tools/CreaCaselleModulo.cpp builds them
// when the program is built, from the page layouts (pageimages/layouts: the
// control, the input style, the length) and from the record-type files
// (workflow/data: Dicor2016.INF gives the type of every box of the D records,
// Dicor2016.INI the element of record B behind every header box "B<n>").
// The table covers every box of the pages VA to VX, the list of the pages
// that hold data ("V1000001"), the frontispiece's boxes of the annual return
// ("B2", "B12", "B24m", "B19p" ...) and the communication's ("B2", "B9" to
// "B45"). The header boxes of the return and of the communication share
// codes ("B35" is a signature tick on the frontispiece, the VAT due on sales
// in the communication): say which form a code belongs to.
//
// What each kind of box accepts (an empty value, or blanks alone, is always
// accepted: the box is empty). Every value is in the characters the records
// allow: printable Windows-1252, so no TAB, line end or other control
// character, and no character Windows-1252 lacks.
//   Importo        whole euros as the program stores them: digits, with a
//                  leading "-" only where the box takes a sign (conSegno: the
//                  boxes of type "NU" of the D records); no "+", thousands
//                  point, decimals or leading zeros; within the range of an
//                  amount. The communication's amounts and the percentage of
//                  type "NP" take no sign. An amount with decimals whose
//                  whole euros (rounded as the page keeps them) would not fit
//                  the box, its bounds or the range of an amount is named
//                  for its size, not for its decimals.
//   Spunta         a tick box: "1" when ticked (an unticked box is empty).
//   Data           a date the Italian reading takes ("dd/mm/yyyy", kept in
//                  that form).
//   CodiceFiscale  capital letters and digits, at most 16 (a person's code,
//                  or a company's 11 digits); blanks only after it. Whether
//                  its check character is right is the fiscal-code check's
//                  business (classlib/FVCodiceFiscale.h), not the rule's.
//   PartitaIva     digits, letters only in the first three places (a
//                  foreign prefix), in capitals; blanks only after it.
//   Cifre          digits only (a number, a code of the list of a page, a
//                  year, a telephone number), no sign; blanks only after it.
//   Codice         a short code written in capitals (a province, an
//                  activity code, the list of pages): no small letters.
//   Scelta         a choice from a drop-down list of numbered entries: the
//                  entry's digits, possibly followed by a blank.
//   Testo          free text (names, addresses, foreign codes); in
//                  capitals, no small letter, where the page keeps the
//                  box so (maiuscolo: every box of the Informativa, of the
//                  Dati anagrafici and of the communication).
//   Sesso          the sex of record B ("B24", "B72"), which the page ticks
//                  in two boxes ("B24m", "B24f"): "M" or "F".
// Any kind but Testo: no blank before the value. And none is longer than
// lunghezza, when that is not 0.
//
// A box whose page keeps bounds carries them (minimo, massimo, as whole
// numbers): a drop-down list's codes from the lowest to the highest (or to
// the page's highest value, beyond the list), the highest and lowest values
// of a number box, the number of modules from 1. An amount, a number or a
// choice outside them is refused. They come from the page layouts, the very
// data the page fields take their lists and bounds from.
//
// Where the rules are used: the page fields (pages/ui/FormQuadro.cpp binds
// each field to its box's rule: FVControls refuses with a balloon), the
// imports (workflow/mdImportazione.cpp: corrected as the page would, or the
// line refused naming the box), the save (app/mdSalvaDichiarazione.h,
// ValoriAmmessi) and the checks of the records the writer writes and the
// companion reads (CaselleModulo.h gives the rule of a packed code).
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <limits>

namespace fv {
class Currency;
}

namespace dicor {

struct RegolaCasella {
    enum class Genere : quint8 { Importo, Spunta, Data, CodiceFiscale, PartitaIva, Cifre, Codice, Scelta, Testo, Sesso };
    static constexpr int SenzaMinimo = std::numeric_limits<int>::min();
    static constexpr int SenzaMassimo = std::numeric_limits<int>::max();
    // The form a box belongs to: a page of the annual return (its value goes
    // into a D record), the return's frontispiece (record B) or the
    // communication (its record B).
    enum class Modello : quint8 { Quadro, Frontespizio, Comunicazione };

    Genere genere = Genere::Testo;
    bool conSegno = false; // an amount that may be below zero
    // An amount in euros, as the page shows an amount; the percentage of
    // page VF is an Importo too, but none in euros.
    bool inEuro = false;
    int lunghezza = 0;     // at most so many characters; 0: none beyond the record field
    Modello modello = Modello::Quadro;
    // The type of the box in the record-type file ("NU", "CB", "AN", "CF" ...).
    char tipoRecord[3] = {};
    // The bounds the page keeps for the value read as a whole number, both
    // included; SenzaMinimo and SenzaMassimo where it keeps none.
    int minimo = SenzaMinimo;
    int massimo = SenzaMassimo;
    // The page keeps the box in capitals: its field turns what is typed or
    // loaded to capitals (a code, a fiscal code, a VAT number, and every box
    // of a page whose layout says so).
    bool maiuscolo = false;
    // A box its page requires: the name the page gives it ("Partita iva",
    // UTF-8), as in "Il campo Partita iva è obbligatorio!"; nullptr for a
    // box that may stay empty.
    const char *obbligatorio = nullptr;

    bool conLimiti() const { return minimo != SenzaMinimo || massimo != SenzaMassimo; }
};

// Which header boxes a "B" code names: those of the annual return or those
// of the communication. Page codes ("VA001001") are the annual return's.
enum class ModuloDiCasella : quint8 { Dichiarazione, Comunicazione };

// The rule of a box by its code as stored: page codes in capitals
// ("VE022001"; "ve022001" is no box), header codes as the pages name them
// ("B2", "B24m", "B19p"; the suffix letter in either case). nullptr for a code
// that is no box of that form.
const RegolaCasella *RegolaDellaCasella(QStringView codice,
                                        ModuloDiCasella modulo = ModuloDiCasella::Dichiarazione);

// Empty when the value may be stored and written in a box of the rule; else
// a short reason in Italian ("non è un importo", "il segno non è ammesso",
// "contiene un carattere non ammesso (TAB)" ...), to follow the box's name.
QString DifettoDelValore(const RegolaCasella &regola, QStringView valore);

// The same rule for a value as the records hold it, in Windows-1252 bytes:
// what DifettoDelValore answers for the text those bytes stand for. Read from
// the bytes themselves when they are all ASCII (nearly every value of a
// supply), with no text made unless there is a defect to name.
QString DifettoDeiByte(const RegolaCasella &regola, QByteArrayView valore);

// Whether an amount as the program holds it may stand in a box of the rule
// (an amount box): what DifettoDelValore answers for its text, worked out
// without the text. Whole euros, a sign only where the box takes one, within
// the box's length and bounds.
bool ImportoAmmesso(const RegolaCasella &regola, fv::Currency importo);

// Whether the one fault of the value is that it is a whole number too large
// for an amount in euros (digits, a sign where the box takes one, no leading
// zeros, beyond the range of the program's currency): the check of a
// supply's values leaves it to the check of its content, which names it
// beside the totals it upsets. Never for a box whose rule is no amount in
// euros (inEuro): its rule judges a number of any length.
bool SoloOltreLaValuta(const RegolaCasella &regola, QStringView valore);
// Whether the rule could call a value of `lunghezza` characters a whole
// number too large for an amount in euros, by its kind and length alone: a
// value for which this is false is never SoloOltreLaValuta.
inline bool ForseOltreLaValuta(const RegolaCasella &regola, qsizetype lunghezza)
{
    return regola.genere == RegolaCasella::Genere::Importo && regola.inEuro && lunghezza >= 15;
}
// The same for a value in Windows-1252 bytes, as DifettoDeiByte reads it.
bool SoloOltreLaValuta(const RegolaCasella &regola, QByteArrayView valore);

// Empty when every character of the value may stand in a record (printable
// Windows-1252); else the reason, as DifettoDelValore gives it. For values of
// header elements that no page edits.
QString DifettoDeiCaratteri(QStringView valore);

// The value as the page keeps it once typed: codes and identifiers in
// capitals without blanks, an amount in its stored form in whole euros
// ("1.000" -> "1000", "12,5" -> "12": ties to even, as the page rounds),
// a date as "dd/mm/yyyy", control characters turned to blanks, text without
// the blanks at its ends and then cut to the box's length (as it is stored:
// blanks dropped first, then cut, whatever the way in), in
// capitals where the page keeps the box so. A value the page would refuse
// (letters in an amount) comes back as it is, so DifettoDelValore still
// names its fault.
QString ValoreDellaCasella(const RegolaCasella &regola, QStringView valore);

// The name of a kind of box, for messages ("importo", "casella da barrare").
QString NomeDelGenere(RegolaCasella::Genere genere);

// Every rule of the table, the annual return's boxes first (pages, then
// frontispiece), then the communication's, each with its code; for the
// tests and tools that go over every box.
struct VoceRegola {
    QString codice;
    const RegolaCasella *regola;
};
const QList<VoceRegola> &TutteLeRegole();

// The boxes the pages of a form require (RegolaCasella::obbligatorio): those
// of the annual return's frontispiece and pages (the fiscal code B2, the VAT
// number B15, the number of modules B29, the activity code VA002001 of every
// module), or with Comunicazione the communication's (B2, B13, B14). The save
// stores a return without them; no supply holds one. The page layouts say
// which they are, the very data the page fields take their mandatory flag
// from. Made once.
const QList<VoceRegola> &CaselleObbligatorie(ModuloDiCasella modulo);

// What the checks of stored returns and supplies say of a required box that
// is empty: "manca: il campo Partita iva è obbligatorio".
QString MancaObbligatoria(const RegolaCasella &regola);

} // namespace dicor
