#pragma once
// The one open declaration, in memory: the header fields of the annual VAT
// return and of the communication, the fields of every page (one collection
// per module where a page has modules) and the code under which it is stored.
//
// Field codes: "V" + page letter + three-digit line + three-character column
// ("VA004003", "VX00408A"); header codes "B" + element number of record B,
// with at most one suffix letter ("B2", "B24m", "B19p"); "V1000001" is the
// list of the pages that hold data.
//
// Values are kept as the writer handed them (fv::Currency amounts, int 1 for
// a check box, text, dates); values loaded from the database are text in the
// fixed Italian format (fv::italiano), whatever the machine's settings.
#include "pages/RegoleFrontespizio.h"
#include "platform/Currency.h"
#include <optional>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <map>
#include <memory>
#include <QHash>
#include <vector>

namespace dicor {

// One stored field value.
struct mdDato {
    QString NomeCampo;
    QVariant Valore;
};

// A key of DatiQuadro: hashed and compared without regard to letter case,
// the letters folded as they are read, so that no folded copy is made.
struct ChiaveSenzaCaso {
    QString testo;
};
bool operator==(const ChiaveSenzaCaso &a, const ChiaveSenzaCaso &b);
size_t qHash(const ChiaveSenzaCaso &chiave, size_t seme);

// A keyed collection of mdDato: keys compare without regard to letter case,
// iteration follows insertion order, and an absent key means the field is
// empty (or zero).
class DatiQuadro {
    using Mappa = std::map<uint64_t, mdDato>;

public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = mdDato;
        using difference_type = std::ptrdiff_t;
        using pointer = const mdDato *;
        using reference = const mdDato &;
        const_iterator() = default;
        explicit const_iterator(Mappa::const_iterator it) : it_(it) {}
        reference operator*() const { return it_->second; }
        pointer operator->() const { return &it_->second; }
        const_iterator &operator++() { ++it_; return *this; }
        const_iterator operator++(int) { auto t = *this; ++it_; return t; }
        const_iterator &operator--() { --it_; return *this; }
        bool operator==(const const_iterator &o) const { return it_ == o.it_; }
        bool operator!=(const const_iterator &o) const { return it_ != o.it_; }

    private:
        Mappa::const_iterator it_;
    };

    int Count() const { return static_cast<int>(dati().elementi.size()); }
    bool isEmpty() const { return dati().elementi.empty(); }
    bool Contiene(const QString &chiave) const;
    // The item under `chiave`, nullptr when absent.
    const mdDato *Trova(const QString &chiave) const;
    // The value under `chiave`; an invalid QVariant when absent.
    QVariant Valore(const QString &chiave) const;
    // Adds at the end; a key already present raises FvError(457).
    void Aggiungi(const mdDato &dato);
    // Removes any item under the same key and adds `dato` at the end.
    void Sostituisci(mdDato &&dato);
    // Removes the item; false when it was absent (no error).
    bool Rimuovi(const QString &chiave);
    // Gives the item under `chiave` another value where it stands (its place
    // in the order is kept); false when it is absent.
    bool ImpostaValore(const QString &chiave, const QVariant &valore);
    void Clear();

    const_iterator begin() const { return const_iterator(dati().elementi.begin()); }
    const_iterator end() const { return const_iterator(dati().elementi.end()); }

    // A mark of the collection as it stands: DopoLaMarca(marca) then gives,
    // in order, every item added since (by Aggiungi, Sostituisci and so by
    // AggiungiDato, which is how values are written), and none of those
    // that were there already. ImpostaValore gives an item another value
    // where it stands: such an item is not among them.
    uint64_t Marca() const { return dati().prossimo; }
    const_iterator DopoLaMarca(uint64_t marca) const { return const_iterator(dati().elementi.lower_bound(marca)); }

private:
    struct Dati {
        Mappa elementi;                         // by insertion number
        QHash<ChiaveSenzaCaso, uint64_t> indice; // key -> insertion number
        uint64_t prossimo = 0;
    };
    // A copy of a collection shares its items until one of the two is
    // changed: the save keeps the open return as it found it, to put it
    // back when it is refused, and copies only the collections it changes.
    // None: empty.
    std::shared_ptr<Dati> d_;

    const Dati &dati() const { return d_ ? *d_ : nessuno(); }
    static const Dati &nessuno();
    // The items, this collection's own, to be changed.
    Dati &modificabili();
};

// The array 1..n of one page's modules. Index 0 is never used; every element
// 1..n exists (possibly empty).
class ArrayModuli {
public:
    ArrayModuli() { Ridimensiona(1); }
    int UBound() const { return static_cast<int>(moduli_.size()); }
    // Module `modulo` (1..UBound); anything else raises FvError(9).
    DatiQuadro &operator()(int modulo);
    const DatiQuadro &operator()(int modulo) const;
    // Bounds 1..n, keeping the modules that remain; new ones are empty.
    void Ridimensiona(int n);
    // Bounds 1..1 with an empty module.
    void Azzera();

private:
    std::vector<DatiQuadro> moduli_;
};

// The open declaration (one per run).
extern DatiQuadro collIVA; // header of the annual return
extern DatiQuadro collIVC; // the communication
extern ArrayModuli collVA;
extern ArrayModuli collVB;
extern DatiQuadro collVC;
extern DatiQuadro collVD;
extern ArrayModuli collVE;
extern ArrayModuli collVF;
extern ArrayModuli collVJ;
extern DatiQuadro collVH;
extern DatiQuadro collVK;
extern ArrayModuli collVL;
extern ArrayModuli collV1; // per module only "V1000001"
extern DatiQuadro collVO;
extern DatiQuadro collVT;
extern DatiQuadro collVX;
// A stored row of the annual return that the model has no place for (a code
// of no known page, a page module outside 1..255): kept exactly as it was
// read, and written back unchanged by every save, so that it is never lost.
struct RigaNonGestita {
    QVariant NomeCampo;
    QVariant Valore;
    QVariant Modulo;
};
extern std::vector<RigaNonGestita> righeNonGestite;
// The code of the open declaration, exactly 10 characters padded with
// blanks; all blanks when none is open.
extern QString CodiceCorrente;

// True while the open declaration was made by "new" (or is being saved
// under another code) and has not been stored yet: its save then creates the
// catalogue row, and is refused when another installation has stored a
// declaration under the same code meanwhile. Set false by a save that
// committed and by ChiudiDichiarazione.
extern bool DichiarazioneNuova;

// CodiceCorrente without its trailing blanks.
QString CodiceDichiarazione();

// Empties every collection (the rows kept unchanged too); the per-module
// arrays get one empty module. CodiceCorrente is left as it is.
void InizializzaDati();
// Brings the per-module arrays to the module count "B29" of collIVA.
// "B29" absent: one module. "B29" present but not a count from 1 to 255
// (0, above 255, not a number): the arrays keep the modules they hold, so that
// a wrong count never throws modules away.
void RidimensionaModuli();
// The module count an amount stands for: the amount rounded (ties to even)
// when it lies in 0..255; nullopt otherwise.
std::optional<int> NumeroModuli(fv::Currency importo);
// The module count "B29" of collIVA when it is a whole number 0..255
// (amounts are rounded, ties to even); -1 otherwise (absent included).
int ByteModuli();
// Sets one field: the code is trimmed (also in the caller's variable), any
// item under it removed, and the new value added unless it is an amount or a
// small integer (int) equal to 0 or an empty text. Every other value (dates,
// truth values, long integers, doubles) is added also when zero.
void AggiungiDato(DatiQuadro &quadro, QString &nomeCampo, const QVariant &valore);
void AggiungiDato(DatiQuadro &quadro, const QString &nomeCampo, const QVariant &valore);
// The field as an amount (Italian number format for texts); 0 when absent or
// not a number.
fv::Currency ValoreImporto(const DatiQuadro &quadro, const QString &nomeCampo);
// The stored value of one field of the open declaration, as its page last
// stored it (an open page's unsaved edits are not there): a page code from
// the page of its first two letters, module `modulo` of a page with modules
// (a page without modules has module 1 only); a "B" code from collIVA, as
// module 1. An invalid QVariant when the field is empty or there is no such
// page or module. Pages read other pages' fields through it ("VK001001").
QVariant ValoreDichiarazione(const QString &nomeCampo, int modulo = 1);
// The name of the open declaration: company name, or surname and first name,
// of the annual return (else of the communication); with the fiscal code in
// parentheses and/or preceded by the code and ": ".
QString DescrizioneDichiarazione(bool conCodice, bool conCodiceFiscale);
// The columns of a declaration's catalogue row that its headers give, as the
// returns list shows and sorts them: the fiscal code "B2" of the annual
// return (else of the communication; none without either), the name as
// DescrizioneDichiarazione gives it, cut to the column, and its sort key.
// Every road that writes a header writes these from what it stored.
struct AnagraficaCatalogo {
    std::optional<QString> codiceFiscale;
    QString denominazione;
    QString chiaveAnagrafica;
};
AnagraficaCatalogo AnagraficaDelCatalogo(const DatiQuadro &dichiarazione, const DatiQuadro &comunicazione);
// The open declaration's entry in the recent declarations: its code, ": ",
// its name and fiscal code as its catalogue row has them (the fiscal code in
// parentheses, when there is one).
QString VoceRecenteDichiarazione();
// Closes the open declaration: blank code, every collection released;
// unless silent the recent-list mark and the status bar are refreshed; the
// declaration commands are always disabled.
void ChiudiDichiarazione(bool silenzioso);

// Puts one stored row of the annual return into the model: "B" codes into
// collIVA ("B29" above 1 sizes the per-module arrays at once), page codes by
// their first two characters into the page's collection (element `modulo` of
// a page with modules; a module above the arrays' size grows them, so no
// stored row is left out); any other code, or a module outside 1..255, is
// skipped and the answer is false: the model cannot hold that row (the
// caller keeps it in righeNonGestite). Rows arrive ordered by code, then
// module.
bool CaricaRigaDichiarazione(const QString &nomeCampo, const QVariant &valore, int modulo);

// Text of a value as it is stored (Italian format, blanks trimmed).
QString TestoDato(const QVariant &valore);
// Blanks (only ' ') trimmed at both ends.
QString TrimSpazi(const QString &testo);

// A header collection (collIVA, or with Comunicazione collIVC) brought to
// what its pages would store (pages/RegoleFrontespizio.h), in place: a value
// dropped leaves the collection, one changed keeps its place, one added goes
// at the end. Answers every value dropped or changed, and any the pages
// could hold in no form (left as it stood, for the caller to refuse).
QList<ModificaFrontespizio> FrontespizioComeLePagine(DatiQuadro &intestazione, ModuloDiCasella modulo);
// The note of a value the header rule dropped or changed, as every road
// tells it to the user (the save, the header pages loading, the opening,
// the imports, the wizard): the box in its one wording (NomeDellaCasella),
// a value given whole by the page of its boxes and what it is
// ("Dati anagrafici, sesso memorizzato come lettera (B24)").
QString NotaDelFrontespizio(const ModificaFrontespizio &m);

} // namespace dicor
