#pragma once
// The calculation model of the return: every computed box of every page,
// described once. The sums and the rate lines of a page are data (which box
// feeds which total, at which rate); what a page works out beyond them (the
// deductible VAT of page VF, the excesses of page VK, the settlement of page
// VL, the balance of the communication) goes through the page's own pure
// function. Above the pages stands the chain of the whole return: the values
// that pass from page to page (VL1 to VL4, VT1, VX1 and VX2) and the lines
// that a save removes.
//
// Everything reads and writes through ValoriCalcolo, so that one model serves
// the open declaration in memory, a page editor's fields, the stored rows of
// a return and the D records of a supply file:
//  - the page editors bind their formulas from the page's description;
//  - every save (and so every import) recomputes the stored return with
//    RicalcolaValori;
//  - ControllaValori names every computed box whose stored value differs
//    from its recomputation and every typed value beyond its bound.
//
// Values the user typed are never changed here, except the lines that the
// save has always removed (VL10, VL21, VL30, VL35 and VL26 under their
// conditions).
#include "platform/Currency.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace dicor {

// The code of a box as the model names it ("VE023001"), with the same code
// packed in a whole number (up to 8 ASCII characters, upper case; 0 when it
// cannot be packed), worked out once: the checks of a supply read the boxes
// of a return by their packed codes, with no text work per box. It reads as
// its text wherever a text is wanted (the page editors bind by it).
class CodiceCampo {
public:
    CodiceCampo() = default;
    explicit CodiceCampo(const char *testo);
    explicit CodiceCampo(QString testo);
    const QString &testo() const { return testo_; }
    uint64_t chiave() const { return chiave_; }
    operator const QString &() const { return testo_; }

private:
    QString testo_;
    uint64_t chiave_ = 0;
};
using CodiciCampo = QList<CodiceCampo>;

struct Discordanza;

// The values of one return (or one communication): amounts by field code
// (upper case, "VE023001", "B35") and module (1 for a page without modules).
class ValoriCalcolo {
public:
    virtual ~ValoriCalcolo() = default;
    // The amount of a box; 0 when it is empty or not a number.
    virtual fv::Currency Importo(const QString &codice, int modulo) const = 0;
    // Whether a box holds anything (a ticked box, a text, an amount).
    virtual bool Pieno(const QString &codice, int modulo) const = 0;
    // Whether module `modulo` of the page of the letters "VD" holds no box.
    virtual bool QuadroVuoto(const QString &lettere, int modulo) const = 0;
    // Sets a computed box; 0 empties it.
    virtual void Imposta(const QString &codice, int modulo, fv::Currency valore) = 0;
    // The boxes whose stored text is a number beyond the range of an amount
    // (they read as 0), as findings of the content check.
    virtual void ImportiFuoriMisura(std::vector<Discordanza> &rilievi) const { (void)rilievi; }

    // The same by a code of the model: a table of packed codes reads it at
    // once; any other values read it by its text.
    virtual fv::Currency Importo(const CodiceCampo &codice, int modulo) const
    {
        return Importo(codice.testo(), modulo);
    }
    virtual bool Pieno(const CodiceCampo &codice, int modulo) const { return Pieno(codice.testo(), modulo); }
    virtual void Imposta(const CodiceCampo &codice, int modulo, fv::Currency valore)
    {
        Imposta(codice.testo(), modulo, valore);
    }
};

// A rate line: the tax is the taxable amount times the rate, rounded to
// whole euros (halves to the even euro); both feed their totals.
struct RigoAliquotaCalcolo {
    CodiceCampo imponibile;
    CodiceCampo imposta;
    fv::Currency aliquota; // percent: 7.3 for 7,3 %
    CodiceCampo totaleImponibile;
    CodiceCampo totaleImposta;
};

// A total: the rate lines that name it, plus the boxes of `piu`, less those
// of `meno`.
struct SommaCalcolo {
    CodiceCampo totale;
    CodiciCampo piu;
    CodiciCampo meno;
};

// What a page's own calculation finds beyond the bounds of a typed value.
struct Discordanza;
using Rilievi = std::vector<Discordanza>;

// One page of the model.
struct CalcoloPagina {
    QString chiave;   // the page's command key ("QuadroVE", "QuadroComunicazione")
    QString lettere;  // "VE"; empty for the communication
    bool conModuli = false;
    QList<RigoAliquotaCalcolo> aliquote;
    // In the order they are worked out: a total used by another comes first.
    QList<SommaCalcolo> somme;
    // The boxes the page's own calculation gives ("VF057002").
    CodiciCampo risultati;
    // The boxes other pages give it, which the page only shows ("VL001001").
    CodiciCampo daAltriQuadri;
    // The page's own calculation after its sums; may be empty. Bounds of
    // typed values it finds broken go into `rilievi` when given.
    // `moduli` is the return's module count.
    void (*calcolo)(ValoriCalcolo &valori, int modulo, int moduli, Rilievi *rilievi) = nullptr;

    // Every box the page computes itself: taxes, totals, results.
    QStringList Calcolati() const;
};

// Every page that computes anything, in the order the chain works them out.
const QList<CalcoloPagina> &ModelloCalcolo();
// The page of a command key ("QuadroVE"); nullptr when it computes nothing.
const CalcoloPagina *CalcoloDellaPagina(const QString &chiave);

// The tax of a rate line.
fv::Currency ImpostaAliquota(fv::Currency imponibile, fv::Currency aliquota);

// Works out module `modulo` of one page of a return of `moduli` modules: its
// rate lines, its totals, its own calculation. Raises fv::FvError
// (ErrOverflow) for amounts beyond range.
void CalcolaPagina(const CalcoloPagina &pagina, ValoriCalcolo &valori, int modulo, int moduli = 1,
                   Rilievi *rilievi = nullptr);

// The whole chain on a return of `moduli` modules (nothing for 0): every
// page of every module, then the values that pass between pages, the lines
// the save removes, module 1's settlement, pages VT and VX. Raises
// fv::FvError (ErrOverflow) for amounts beyond range.
void RicalcolaValori(ValoriCalcolo &valori, int moduli, Rilievi *rilievi = nullptr);
// The communication's balance (B37, B38 from B35, B36).
void RicalcolaComunicazione(ValoriCalcolo &valori);

// The highest module of the form: a return has at most this many.
inline constexpr int ModuliMassimi = 255;

// The module count that a check of a return's content works with, one rule
// wherever a return is checked: the count of the record B that is written
// or read (`numeroRecordB`) when it is 1 or more; otherwise the highest
// module that the return's page rows name (0 when none).
int64_t ModuliDaControllare(std::optional<int64_t> numeroRecordB, int64_t moduloPiuAlto);
// The element of the annual return's record B that holds its module count
// ("B29").
inline constexpr int ElementoModuliRecordB = 29;
// The module count of a record B's element as it stands: its digits, blanks
// around them allowed; nullopt for a blank, zero or garbled count.
std::optional<int64_t> NumeroModuliRecordB(QByteArrayView elemento);
// Whether page rows of module `modulo` belong in a return of `moduli`
// modules: 1 to that count and never beyond the form's largest module. A
// return with rows elsewhere, or counting more modules than the form has,
// cannot be checked: it is refused as it stands.
bool ModuloAmmesso(int64_t modulo, int64_t moduli);
// Why a return of `moduli` modules whose page rows name modules
// `moduloPiuBasso` to `moduloPiuAlto` cannot be checked; empty when it can.
QString ModuliNonAmmessi(int64_t moduli, int64_t moduloPiuBasso, int64_t moduloPiuAlto);

// One finding of the content check.
struct Discordanza {
    enum Tipo {
        Calcolato,   // a computed box disagrees with its sources
        FuoriLimite, // a typed value beyond its bound (atteso: the bound)
        Incalcolabile, // amounts beyond range: nothing could be recomputed
        FuoriMisura,   // a stored number beyond the range of an amount (testo)
        ModuliErrati,  // rows of modules the return cannot have (testo: why)
    } tipo = Calcolato;
    int modulo = 1; // 0 for a box of no module (the communication's)
    QString campo;
    fv::Currency memorizzato;
    fv::Currency atteso;
    QString testo;

    // "modulo 1, VF057002: 120 invece di 150" and the like.
    QString Testo() const;
    // What was found, without the box: "120 invece di 150".
    QString Rilievo() const;
};

// The content check: every stored number beyond the range of an amount,
// then every computed box of the return whose value differs from what the
// chain gives, and every typed value beyond its bound, in the order the
// chain meets them. Empty for a consistent return.
Rilievi ControllaValori(const ValoriCalcolo &valori, int moduli);
// The same for a communication: its balance, the boxes named without a
// module ("B37: 9.999 invece di 2.300").
Rilievi ControllaComunicazione(const ValoriCalcolo &valori);

// A table of amounts by code and module, open-addressed in one block of
// memory that is kept from one return to the next: the checks of a supply
// fill and empty it once per return. Codes are packed in a whole number
// (up to 8 ASCII characters, upper case).
class TabellaImporti {
public:
    struct Voce {
        uint64_t codice = 0;
        int modulo = 0;
        bool usata = false;
        bool pieno = false;
        fv::Currency importo;
    };
    // The slot of a code and module; nullptr when never set.
    Q_ALWAYS_INLINE const Voce *Trova(uint64_t codice, int modulo) const
    {
        if (quante_ == 0)
            return nullptr;
        for (size_t i = posizione(codice, modulo);; i = (i + 1) & maschera_) {
            const Voce &v = voci_[i];
            if (!v.usata)
                return nullptr;
            if (v.codice == codice && v.modulo == modulo)
                return &v;
        }
    }
    // The slot of a code and module, made when missing.
    Q_ALWAYS_INLINE Voce &Metti(uint64_t codice, int modulo)
    {
        if (quante_ >= capienza_)
            cresci();
        for (size_t i = posizione(codice, modulo);; i = (i + 1) & maschera_) {
            Voce &v = voci_[i];
            if (!v.usata) {
                v = Voce{codice, modulo, true, false, fv::Currency()};
                usate_[quante_++] = uint32_t(i);
                return v;
            }
            if (v.codice == codice && v.modulo == modulo)
                return v;
        }
    }
    // Room for `n` codes without growing (on an empty table).
    void Riserva(size_t n);
    void Svuota();
    template <typename F>
    void PerOgni(F &&f) const
    {
        for (size_t i = 0; i < quante_; ++i)
            f(voci_[usate_[i]]);
    }

private:
    size_t posizione(uint64_t codice, int modulo) const
    {
        // Codes differ mostly in their last digits: every bit of the code
        // and of the module is mixed into the high bits, which pick the slot.
        uint64_t h = (codice ^ (codice >> 29)) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ (h >> 32) ^ uint64_t(uint32_t(modulo))) * 0xC2B2AE3D27D4EB4FULL;
        return size_t(h >> spostamento_);
    }
    // Twice the slots (never more than half full), or the first ones.
    void cresci();
    void dimensiona(size_t posti);
    std::vector<Voce> voci_;
    size_t maschera_ = 0;
    size_t capienza_ = 0; // the codes it holds before it grows
    int spostamento_ = 63; // 64 - log2 of the slots
    // The slots in use, in the order they were taken: the first `quante_`.
    std::vector<uint32_t> usate_;
    size_t quante_ = 0;
};

// The code packed as TabellaImporti takes it, never 0; nullopt for a code
// longer than 8 characters or not in ASCII.
std::optional<uint64_t> ChiaveCodice(QStringView codice);
std::optional<uint64_t> ChiaveCodice(QByteArrayView codice);

// The values of one return held by the model itself: a compact table for
// the checks of stored rows and of supply files.
class ValoriInMemoria : public ValoriCalcolo {
public:
    fv::Currency Importo(const QString &codice, int modulo) const override;
    fv::Currency Importo(const CodiceCampo &codice, int modulo) const override;
    bool Pieno(const QString &codice, int modulo) const override;
    bool Pieno(const CodiceCampo &codice, int modulo) const override;
    bool QuadroVuoto(const QString &lettere, int modulo) const override;
    void Imposta(const QString &codice, int modulo, fv::Currency valore) override;
    void Imposta(const CodiceCampo &codice, int modulo, fv::Currency valore) override;
    void ImportiFuoriMisura(Rilievi &rilievi) const override;

    // A stored value as text (Italian format); an empty text leaves the box
    // empty. Codes longer than 8 characters are ignored.
    void ImpostaTesto(QStringView codice, int modulo, QStringView testo);
    // The same for a code and a value in ASCII/UTF-8 bytes.
    void ImpostaTesto(QByteArrayView codice, int modulo, QByteArrayView testo);
    void Svuota();
    // The highest module holding a box; 0 when none.
    int ModuloMassimo() const { return moduloMassimo_; }

private:
    void metti(uint64_t codice, int modulo, fv::Currency importo, bool pieno);
    // A stored value as text, in either form, under its packed code.
    template <typename Testo>
    void impostaTesto(uint64_t codice, int modulo, Testo testo);
    // A text that no reading of an amount takes: in a box that holds an
    // amount (CaselleModulo.h), a number too large for one is kept as a
    // finding.
    void illeggibile(uint64_t codice, int modulo, const QString &testo);
    TabellaImporti voci_;
    Rilievi fuoriMisura_;
    int moduloMassimo_ = 0;
    // The boxes of module 1 that hold something, by the letters of their
    // page ("VK": ('V' - 'A') * 26 + 'K' - 'A'): whether a page is empty is
    // asked for every return checked.
    std::array<uint32_t, 26 * 26> pienePrimoModulo_{};
};

} // namespace dicor
