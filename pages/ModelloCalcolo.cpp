#include "pages/ModelloCalcolo.h"
#include "pages/CaselleModulo.h"

#include "pages/CalcoloQuadroVF.h"
#include "pages/EccedenzaGruppo.h"
#include "pages/LiquidazioneVL.h"
#include "pages/RipartizioneVT.h"
#include "pages/SaldoComunicazione.h"
#include "platform/ParoleDiByte.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <QVarLengthArray>

namespace dicor {

using fv::Currency;

namespace {

// The code of a line and a column ("VF", 34, 9 -> "VF034009"); a code
// written whole is campo<"VF034009">(), below.
CodiceCampo campo(const char *pagina, int rigo, int colonna)
{
    return CodiceCampo(QStringLiteral("%1%2%3")
                           .arg(QLatin1String(pagina))
                           .arg(rigo, 3, 10, QLatin1Char('0'))
                           .arg(colonna, 3, 10, QLatin1Char('0')));
}

CodiciCampo colonna(const char *pagina, int da, int a, int col)
{
    CodiciCampo l;
    for (int r = da; r <= a; ++r)
        l << campo(pagina, r, col);
    return l;
}

// Columns `da` to `a` of one line.
CodiciCampo riga(const char *pagina, int rigo, int da, int a)
{
    CodiciCampo l;
    for (int col = da; col <= a; ++col)
        l << campo(pagina, rigo, col);
    return l;
}

CodiciCampo codici(const QStringList &testi)
{
    CodiciCampo l;
    for (const QString &t : testi)
        l << CodiceCampo(t);
    return l;
}

Currency percento(const char *testo)
{
    return *Currency::fromDecimalString(QString::fromLatin1(testo));
}

// Rate lines `primo`, `primo`+1, ... of `pagina` at the given rates, into
// the totals of line `totale`.
void righiAliquota(CalcoloPagina &p, const char *pagina, int primo, std::initializer_list<const char *> aliquote,
                   int totale)
{
    int rigo = primo;
    for (const char *a : aliquote) {
        p.aliquote.append({campo(pagina, rigo, 1), campo(pagina, rigo, 2), percento(a), campo(pagina, totale, 1),
                           campo(pagina, totale, 2)});
        ++rigo;
    }
}

// A code written in the source as a template argument: campo<"VE025002">()
// is made once, and the chain that runs for every return of a supply reads
// the box by its packed code.
template <size_t N>
struct Letterale {
    char testo[N];
    constexpr Letterale(const char (&t)[N]) { std::copy_n(t, N, testo); }
};

template <Letterale L>
const CodiceCampo &campo()
{
    static const CodiceCampo k(L.testo);
    return k;
}

template <Letterale L>
Currency importo(const ValoriCalcolo &v, int modulo = 1)
{
    return v.Importo(campo<L>(), modulo);
}

template <Letterale L>
bool pieno(const ValoriCalcolo &v, int modulo = 1)
{
    return v.Pieno(campo<L>(), modulo);
}

template <Letterale L>
void imposta(ValoriCalcolo &v, int modulo, Currency valore)
{
    v.Imposta(campo<L>(), modulo, valore);
}

// An empty box is never beyond its bound: the page checks only what is typed.
void oltreLimite(Rilievi *rilievi, const QString &campo, int modulo, Currency valore, Currency limite)
{
    if (rilievi && !valore.isZero() && valore > limite)
        rilievi->push_back({Discordanza::FuoriLimite, modulo, campo, valore, limite});
}

// ------------------------------------------------------------ own calculations

void calcolaVF(ValoriCalcolo &v, int modulo, int, Rilievi *)
{
    // The codes of lines VF30 and VF34, made once.
    struct Codici {
        CodiceCampo metodo[8], vf034[8];
        Codici()
        {
            for (int i = 0; i < 8; ++i) {
                metodo[i] = campo("VF", 30, i + 1);
                vf034[i] = campo("VF", 34, i + 1);
            }
        }
    };
    static const Codici k;
    DatiCalcoloVF d;
    for (size_t i = 0; i < 8; ++i) {
        d.metodo[i] = v.Pieno(k.metodo[i], modulo);
        d.vf034[i] = v.Importo(k.vf034[i], modulo);
    }
    d.vf023002 = importo<"VF023002">(v, modulo);
    d.vf031002 = importo<"VF031002">(v, modulo);
    d.vf032001 = pieno<"VF032001">(v, modulo);
    d.vf033001 = pieno<"VF033001">(v, modulo);
    d.vf035001 = importo<"VF035001">(v, modulo);
    d.vf036001 = importo<"VF036001">(v, modulo);
    d.vf052002 = importo<"VF052002">(v, modulo);
    d.vf053002 = pieno<"VF053002">(v, modulo);
    d.vf055002 = importo<"VF055002">(v, modulo);
    d.vf056002 = importo<"VF056002">(v, modulo);
    // Page VE of the same module.
    d.ve040001 = importo<"VE040001">(v, modulo);
    d.ve033001 = importo<"VE033001">(v, modulo);
    d.ve025002 = importo<"VE025002">(v, modulo);
    const RisultatoCalcoloVF r = CalcolaQuadroVF(d);
    imposta<"VF034009">(v, modulo, Currency::fromUnits(r.vf034009));
    imposta<"VF037001">(v, modulo, r.vf037001);
    imposta<"VF057002">(v, modulo, r.vf057002);
}

void calcolaVD(ValoriCalcolo &v, int modulo, int, Rilievi *rilievi)
{
    oltreLimite(rilievi, campo<"VD055001">(), modulo, importo<"VD055001">(v, modulo),
                importo<"VD053001">(v, modulo) - importo<"VD054001">(v, modulo));
}

void calcolaVK(ValoriCalcolo &v, int modulo, int, Rilievi *rilievi)
{
    EccedenzaGruppo e;
    try {
        e = CalcolaEccedenzaGruppo(importo<"VK020001">(v, modulo), importo<"VK021001">(v, modulo));
    } catch (const fv::FvError &) {
        // Credits and debts too far apart for an amount: no excess, as the
        // page shows none.
    }
    imposta<"VK022001">(v, modulo, e.debito);
    imposta<"VK023001">(v, modulo, e.credito);
    const Currency vk24 = importo<"VK024001">(v, modulo);
    const LimitiEccedenza limiti = LimitiEccedenzaCredito(e.credito, vk24);
    oltreLimite(rilievi, campo<"VK024001">(), modulo, vk24, limiti.compensabile);
    oltreLimite(rilievi, campo<"VK025001">(), modulo, importo<"VK025001">(v, modulo), limiti.rimborsabile);
}

// The amounts of page VL that the settlement reads, in the order of their
// codes; `risultato` marks what the settlement gives (the other boxes it
// sets are typed ones).
struct CampoLiquidazione {
    CodiceCampo codice;
    bool risultato = false;
};

const std::vector<CampoLiquidazione> &campiLiquidazione()
{
    static const std::vector<CampoLiquidazione> campi = [] {
        // Section 2's balances, section 3's debit and credit lines as the
        // settlement sums them, then its results and what bounds them.
        QStringList letti{QStringLiteral("VL003001"), QStringLiteral("VL004001"), QStringLiteral("VL008001"),
                          QStringLiteral("VL009001")};
        for (const std::span<const QString> righi : {RighiDebitoVL(), RighiCreditoVL()})
            letti.append(QStringList(righi.begin(), righi.end()));
        for (int rigo = 32; rigo <= 39; ++rigo)
            letti << QStringLiteral("VL%1").arg(rigo * 1000 + 1, 6, 10, QLatin1Char('0'));
        const QStringList risultati{QStringLiteral("VL026001"), QStringLiteral("VL032001"), QStringLiteral("VL033001"),
                                    QStringLiteral("VL038001"), QStringLiteral("VL039001")};
        std::vector<CampoLiquidazione> l;
        for (const QString &k : std::as_const(letti))
            l.push_back({CodiceCampo(k), risultati.contains(k)});
        return l;
    }();
    return campi;
}

// The previous year's excess credit VL26 of every module; module 1's
// settlement, over every module's tax due and tax credit.
void calcolaVL(ValoriCalcolo &v, int modulo, int moduli, Rilievi *rilievi)
{
    if (modulo != 1) {
        imposta<"VL026001">(v, modulo, importo<"VL008001">(v, modulo) - importo<"VL009001">(v, modulo));
        return;
    }
    const std::vector<CampoLiquidazione> &campi = campiLiquidazione();
    IngressoLiquidazione in;
    in.moduli = std::max(moduli, 1);
    in.moduloCorrente = 1;
    for (const CampoLiquidazione &k : campi)
        if (const Currency a = v.Importo(k.codice, 1); !a.isZero())
            in.schermo.emplace_hint(in.schermo.end(), k.codice.testo(), a);
    in.memorizzati.resize(size_t(in.moduli));
    for (int i = 1; i <= in.moduli; ++i) {
        ImportiVL &m = in.memorizzati[size_t(i - 1)];
        if (const Currency a = importo<"VL003001">(v, i); !a.isZero())
            m.emplace(campo<"VL003001">().testo(), a);
        if (const Currency a = importo<"VL004001">(v, i); !a.isZero())
            m.emplace(campo<"VL004001">().testo(), a);
    }
    const EsitoLiquidazione esito = CalcolaLiquidazione(in);
    // Both in the order of the codes: each field of the outcome is found
    // further on in the list.
    auto k = campi.begin();
    for (const auto &[testo, stato] : esito.schermo) {
        while (k != campi.end() && k->codice.testo() < testo)
            ++k;
        const bool noto = k != campi.end() && k->codice.testo() == testo;
        const CodiceCampo altro = noto ? CodiceCampo() : CodiceCampo(testo);
        const CodiceCampo &casella = noto ? k->codice : altro;
        if (stato.valore && noto && k->risultato) {
            v.Imposta(casella, 1, *stato.valore);
            continue;
        }
        const Currency digitato = v.Importo(casella, 1);
        // A typed value the page would empty stays, and is reported.
        if (stato.valore && digitato != *stato.valore && rilievi)
            rilievi->push_back({Discordanza::FuoriLimite, 1, testo, digitato, *stato.valore});
        else if (stato.massimo)
            oltreLimite(rilievi, testo, 1, digitato, *stato.massimo);
    }
}

void calcolaComunicazione(ValoriCalcolo &v, int, int, Rilievi *)
{
    const SaldoComunicazione s = CalcolaSaldoComunicazione(importo<"B35">(v), importo<"B36">(v));
    imposta<"B37">(v, 1, s.dovuta);
    imposta<"B38">(v, 1, s.credito);
}

CalcoloPagina nuovaPagina(const QString &chiave, const QString &lettere, bool conModuli)
{
    CalcoloPagina p;
    p.chiave = chiave;
    p.lettere = lettere;
    p.conModuli = conModuli;
    return p;
}

QList<CalcoloPagina> costruisciModello()
{
    QList<CalcoloPagina> modello;

    CalcoloPagina ve = nuovaPagina(QStringLiteral("QuadroVE"), QStringLiteral("VE"), true);
    righiAliquota(ve, "VE", 1, {"2", "4", "7", "7.3", "7.5", "8.3", "8.5", "8.8", "12.3"}, 23);
    righiAliquota(ve, "VE", 20, {"4", "10", "22"}, 23);
    ve.somme = {
        {campo<"VE023001">(), {}, {}},
        {campo<"VE023002">(), {}, {}},
        {campo<"VE025002">(), {campo<"VE023002">(), campo<"VE024002">()}, {}},
        {campo<"VE035001">(), riga("VE", 35, 2, 9), {}},
        {campo<"VE050001">(),
         {campo<"VE023001">(), campo<"VE030001">(), campo<"VE031001">(), campo<"VE032001">(), campo<"VE033001">(),
          campo<"VE034001">(), campo<"VE035001">(), campo<"VE036001">(), campo<"VE037001">(), campo<"VE038001">()},
         {campo<"VE039001">(), campo<"VE040001">()}},
    };
    modello.append(ve);

    CalcoloPagina vj = nuovaPagina(QStringLiteral("QuadroVJ"), QStringLiteral("VJ"), true);
    vj.somme = {{campo<"VJ020002">(), colonna("VJ", 1, 19, 2), {}}};
    modello.append(vj);

    CalcoloPagina vf = nuovaPagina(QStringLiteral("QuadroVF"), QStringLiteral("VF"), true);
    righiAliquota(vf, "VF", 1, {"2", "4", "7", "7.3", "7.5", "8.3", "8.5", "8.8", "10", "12.3", "22"}, 21);
    righiAliquota(vf, "VF", 39, {"2", "4", "7", "7.3", "7.5", "8.3", "8.5", "8.8", "12.3"}, 49);
    vf.somme = {
        {campo<"VF021001">(), colonna("VF", 12, 19, 1), {campo<"VF020001">()}},
        {campo<"VF021002">(), {}, {}},
        {campo<"VF023002">(), {campo<"VF021002">(), campo<"VF022002">()}, {}},
        {campo<"VF049001">(), {}, {}},
        {campo<"VF049002">(), {campo<"VF048002">()}, {}},
        {campo<"VF052002">(), {campo<"VF049002">(), campo<"VF050002">(), campo<"VF051002">()}, {}},
    };
    vf.risultati = {campo<"VF034009">(), campo<"VF037001">(), campo<"VF057002">()};
    vf.calcolo = calcolaVF;
    modello.append(vf);

    CalcoloPagina vc = nuovaPagina(QStringLiteral("QuadroVC"), QStringLiteral("VC"), false);
    for (int col = 1; col <= 6; ++col)
        vc.somme.append({campo("VC", 13, col), colonna("VC", 1, 12, col), {}});
    modello.append(vc);

    CalcoloPagina vd = nuovaPagina(QStringLiteral("QuadroVD"), QStringLiteral("VD"), false);
    vd.somme = {
        {campo<"VD001001">(), colonna("VD", 2, 21, 2), {}},
        {campo<"VD051001">(), colonna("VD", 31, 50, 2), {}},
        {campo<"VD053001">(), {campo<"VD051001">(), campo<"VD052001">()}, {}},
        {campo<"VD056001">(), {campo<"VD053001">()}, {campo<"VD054001">(), campo<"VD055001">()}},
    };
    vd.calcolo = calcolaVD;
    modello.append(vd);

    CalcoloPagina vk = nuovaPagina(QStringLiteral("QuadroVK"), QStringLiteral("VK"), false);
    vk.risultati = {campo<"VK022001">(), campo<"VK023001">()};
    vk.calcolo = calcolaVK;
    modello.append(vk);

    CalcoloPagina vl = nuovaPagina(QStringLiteral("QuadroVL"), QStringLiteral("VL"), true);
    vl.daAltriQuadri = {campo<"VL001001">(), campo<"VL002001">(), campo<"VL003001">(), campo<"VL004001">()};
    for (const CampoLiquidazione &k : campiLiquidazione())
        if (k.risultato)
            vl.risultati << k.codice;
    vl.calcolo = calcolaVL;
    modello.append(vl);

    CalcoloPagina vt = nuovaPagina(QStringLiteral("QuadroVT"), QStringLiteral("VT"), false);
    vt.daAltriQuadri = {campo<"VT001001">(), campo<"VT001002">()};
    vt.somme = {
        {campo<"VT001003">(), codici(CampiRegioniVT(1)), {}},
        {campo<"VT001004">(), codici(CampiRegioniVT(2)), {}},
        {campo<"VT001005">(), {campo<"VT001001">()}, {campo<"VT001003">()}},
        {campo<"VT001006">(), {campo<"VT001002">()}, {campo<"VT001004">()}},
    };
    modello.append(vt);

    CalcoloPagina vx = nuovaPagina(QStringLiteral("QuadroVX"), QStringLiteral("VX"), false);
    vx.daAltriQuadri = {campo<"VX001001">(), campo<"VX002001">()};
    vx.somme = {{campo<"VX005001">(), {campo<"VX002001">()}, {campo<"VX004001">()}}};
    modello.append(vx);

    CalcoloPagina comunicazione = nuovaPagina(QStringLiteral("QuadroComunicazione"), QString(), false);
    comunicazione.risultati = {campo<"B37">(), campo<"B38">()};
    comunicazione.calcolo = calcolaComunicazione;
    modello.append(comunicazione);
    return modello;
}

// The pages of the chain, found once.
struct PagineCatena {
    const CalcoloPagina *ve, *vj, *vf, *vc, *vd, *vk, *vl, *vt, *vx, *comunicazione;
};

const CalcoloPagina *pagina(const char *chiave)
{
    return CalcoloDellaPagina(QString::fromLatin1(chiave));
}

const PagineCatena &catena()
{
    static const PagineCatena p{pagina("QuadroVE"), pagina("QuadroVJ"), pagina("QuadroVF"),
                                pagina("QuadroVC"), pagina("QuadroVD"), pagina("QuadroVK"),
                                pagina("QuadroVL"), pagina("QuadroVT"), pagina("QuadroVX"),
                                pagina("QuadroComunicazione")};
    return p;
}

bool stessoCodice(const CodiceCampo &a, const CodiceCampo &b)
{
    return a.chiave() != 0 ? a.chiave() == b.chiave() : a.testo() == b.testo();
}

// ------------------------------------------------------------ content check

// The values as stored, with the chain's writes laid over them. One is kept
// for the checks of a thread, its tables from one return to the next.
class Sovrapposti : public ValoriCalcolo {
public:
    Sovrapposti()
    {
        scritti_.Riserva(512);
        ordine_.reserve(512);
    }

    void Inizia(const ValoriCalcolo &base)
    {
        base_ = &base;
        scritti_.Svuota();
        ordine_.clear();
    }

    Currency Importo(const QString &codice, int modulo) const override
    {
        const TabellaImporti::Voce *v = scritta(ChiaveCodice(codice).value_or(0), modulo);
        return v ? v->importo : base_->Importo(codice, modulo);
    }
    Currency Importo(const CodiceCampo &codice, int modulo) const override
    {
        const TabellaImporti::Voce *v = scritta(codice.chiave(), modulo);
        return v ? v->importo : base_->Importo(codice, modulo);
    }
    bool Pieno(const QString &codice, int modulo) const override
    {
        const TabellaImporti::Voce *v = scritta(ChiaveCodice(codice).value_or(0), modulo);
        return v ? !v->importo.isZero() : base_->Pieno(codice, modulo);
    }
    bool Pieno(const CodiceCampo &codice, int modulo) const override
    {
        const TabellaImporti::Voce *v = scritta(codice.chiave(), modulo);
        return v ? !v->importo.isZero() : base_->Pieno(codice, modulo);
    }
    bool QuadroVuoto(const QString &lettere, int modulo) const override
    {
        // The chain writes computed boxes only, which never decide whether a
        // page is empty (page VD's totals come from its lines).
        return base_->QuadroVuoto(lettere, modulo);
    }
    void Imposta(const QString &codice, int modulo, Currency valore) override
    {
        Imposta(CodiceCampo(codice), modulo, valore);
    }
    void Imposta(const CodiceCampo &codice, int modulo, Currency valore) override
    {
        if (codice.chiave() == 0)
            return;
        TabellaImporti::Voce &v = scritti_.Metti(codice.chiave(), modulo);
        if (!v.pieno) {
            v.pieno = true;
            ordine_.push_back({codice, modulo});
        }
        v.importo = valore;
    }

    // The boxes written with a value other than the stored one.
    void Differenze(Rilievi &rilievi) const
    {
        for (const auto &[codice, modulo] : ordine_) {
            const Currency memorizzato = base_->Importo(codice, modulo);
            const Currency atteso = scritta(codice.chiave(), modulo)->importo;
            if (memorizzato != atteso)
                rilievi.push_back({Discordanza::Calcolato, modulo, codice.testo(), memorizzato, atteso});
        }
    }

private:
    const TabellaImporti::Voce *scritta(uint64_t chiave, int modulo) const
    {
        return chiave != 0 ? scritti_.Trova(chiave, modulo) : nullptr;
    }
    const ValoriCalcolo *base_ = nullptr;
    TabellaImporti scritti_;
    std::vector<std::pair<CodiceCampo, int>> ordine_;
};

// The code's bytes, upper case, in a whole number; 0 for a code of more
// than 8 characters or of a character beyond ASCII (a plain word: the row
// of every stored value asks for one).
template <typename Car>
uint64_t chiaveCodice(const Car *dati, qsizetype n)
{
    if constexpr (sizeof(Car) == 1) {
        // Eight bytes in ASCII, upper case, with no blank at either end (a
        // stored page code) are the key as they stand.
        if (n == 8 && dati[0] != Car(' ') && dati[7] != Car(' ')) {
            uint64_t x;
            std::memcpy(&x, dati, 8);
            if ((x & fv::parole::Alti) == 0 && fv::parole::Minuscole(x) == 0)
                return qFromBigEndian(x);
        }
    }
    // Stored codes may carry blanks around them.
    while (n > 0 && dati[0] == Car(' ')) {
        ++dati;
        --n;
    }
    while (n > 0 && dati[n - 1] == Car(' '))
        --n;
    if (n == 0 || n > 8)
        return 0;
    uint64_t k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        auto ch = static_cast<uint32_t>(dati[i]);
        if (ch >= 0x80)
            return 0;
        if (ch >= 'a' && ch <= 'z')
            ch -= 'a' - 'A';
        k = (k << 8) | ch;
    }
    return k;
}

// The number written by 1 to 8 digits, read as one word (the first digit
// in its lowest byte): the digits move to the top, the '0's above them are
// no figure, and pairs, quartets and the two halves are summed at once.
Q_ALWAYS_INLINE uint64_t valoreDiOttoCifre(const char *p, qsizetype n)
{
    uint64_t x = 0;
    if (n >= 4) {
        x = uint64_t(qFromLittleEndian<quint32>(p)) | uint64_t(qFromLittleEndian<quint32>(p + n - 4)) << ((n - 4) * 8);
    } else {
        for (qsizetype k = 0; k < n; ++k)
            x |= uint64_t(uchar(p[k])) << (8 * k);
    }
    if (n < 8) {
        const int spostamento = int(8 - n) * 8;
        x = (x << spostamento) | (fv::parole::Uno * '0' >> (64 - spostamento));
    }
    x -= fv::parole::Uno * '0';
    x = (x * 10) + (x >> 8);
    x = (((x & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)))
         + (((x >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))))
        >> 32;
    return x;
}

// The number written by 1 to 14 digits.
uint64_t valoreDelleCifre(const char *p, qsizetype n)
{
    if (n <= 8)
        return valoreDiOttoCifre(p, n);
    return valoreDiOttoCifre(p, n - 8) * 100000000ULL + valoreDiOttoCifre(p + n - 8, 8);
}

// A stored value as an amount, where its characters decide it at once: a
// whole number from its digits, no amount for a text holding a letter (a
// name, a tax code). False for anything else, which the Italian reading
// decides. `pieno` tells whether the value holds anything but blanks.
template <typename Car>
bool leggiImporto(const Car *dati, qsizetype n, std::optional<Currency> &importo, bool &pieno)
{
    const auto bianco = [](uint32_t ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
    qsizetype i = 0;
    while (i < n && bianco(uint32_t(dati[i])))
        ++i;
    while (n > i && bianco(uint32_t(dati[n - 1])))
        --n;
    pieno = i < n;
    importo.reset();
    if (!pieno)
        return true;
    const bool negativo = dati[i] == Car('-');
    if (negativo)
        ++i;
    // At most 14 digits: well within the range of an amount.
    if constexpr (sizeof(Car) == 1) {
        if (n - i >= 1 && n - i <= 14 && fv::parole::TutteCifre(dati + i, n - i)) {
            const int64_t u = int64_t(valoreDelleCifre(dati + i, n - i));
            importo = Currency::fromRaw((negativo ? -u : u) * Currency::Scale);
            return true;
        }
    }
    int64_t u = 0;
    qsizetype j = i;
    for (; j < n && j - i < 15; ++j) {
        const uint32_t cifra = uint32_t(dati[j]) - '0';
        if (cifra > 9)
            break;
        u = u * 10 + cifra;
    }
    if (j == n && j > i && j - i <= 14) {
        importo = Currency::fromRaw((negativo ? -u : u) * Currency::Scale);
        return true;
    }
    for (; j < n; ++j) {
        const auto ch = static_cast<uint32_t>(dati[j]) | 0x20;
        if (ch >= 'a' && ch <= 'z')
            return true;
    }
    return false;
}

} // namespace

CodiceCampo::CodiceCampo(const char *testo) : CodiceCampo(QString::fromLatin1(testo)) {}

CodiceCampo::CodiceCampo(QString testo) : testo_(std::move(testo)), chiave_(ChiaveCodice(testo_).value_or(0)) {}

QStringList CalcoloPagina::Calcolati() const
{
    QStringList l;
    for (const RigoAliquotaCalcolo &r : aliquote)
        l << r.imposta;
    for (const SommaCalcolo &s : somme)
        l << s.totale;
    for (const CodiceCampo &k : risultati)
        l << k;
    return l;
}

const QList<CalcoloPagina> &ModelloCalcolo()
{
    static const QList<CalcoloPagina> modello = costruisciModello();
    return modello;
}

const CalcoloPagina *CalcoloDellaPagina(const QString &chiave)
{
    for (const CalcoloPagina &p : ModelloCalcolo())
        if (p.chiave.compare(chiave, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Currency ImpostaAliquota(Currency imponibile, Currency aliquota)
{
    return imponibile.percent(aliquota).rounded(0);
}

void CalcolaPagina(const CalcoloPagina &pagina, ValoriCalcolo &valori, int modulo, int moduli, Rilievi *rilievi)
{
    // What the rate lines give their totals (a page has a few totals).
    QVarLengthArray<std::pair<const CodiceCampo *, Currency>, 8> daiRighi;
    const auto aggiungi = [&daiRighi](const CodiceCampo &totale, Currency importo) {
        for (auto &[k, v] : daiRighi)
            if (stessoCodice(*k, totale)) {
                v += importo;
                return;
            }
        daiRighi.append({&totale, importo});
    };
    for (const RigoAliquotaCalcolo &r : pagina.aliquote) {
        const Currency imponibile = valori.Importo(r.imponibile, modulo);
        const Currency tassa = ImpostaAliquota(imponibile, r.aliquota);
        valori.Imposta(r.imposta, modulo, tassa);
        aggiungi(r.totaleImponibile, imponibile);
        aggiungi(r.totaleImposta, tassa);
    }
    for (const SommaCalcolo &s : pagina.somme) {
        Currency totale;
        for (const auto &[k, v] : daiRighi)
            if (stessoCodice(*k, s.totale))
                totale = v;
        for (const CodiceCampo &k : s.piu)
            totale += valori.Importo(k, modulo);
        for (const CodiceCampo &k : s.meno)
            totale -= valori.Importo(k, modulo);
        valori.Imposta(s.totale, modulo, totale);
    }
    if (pagina.calcolo)
        pagina.calcolo(valori, modulo, moduli, rilievi);
}

void RicalcolaValori(ValoriCalcolo &v, int moduli, Rilievi *rilievi)
{
    if (moduli <= 0)
        return;
    const PagineCatena &pagine = catena();
    // The pages of every module, page VE before page VF, which reads it.
    for (int i = 1; i <= moduli; ++i)
        for (const CalcoloPagina *p : {pagine.ve, pagine.vj, pagine.vf})
            CalcolaPagina(*p, v, i, moduli, rilievi);
    for (const CalcoloPagina *p : {pagine.vc, pagine.vd, pagine.vk})
        CalcolaPagina(*p, v, 1, moduli, rilievi);

    // The values that pass from page to page, module by module.
    Currency vt1, vt2;
    const bool vkVuoto = v.QuadroVuoto(QStringLiteral("VK"), 1);
    // The group's control lasted the whole year: the code of line VK2 is 3
    // to 6 and line VK1 counts 12 months.
    const Currency codiceVK2 = importo<"VK002001">(v);
    const bool gruppoTuttoLAnno = codiceVK2 >= Currency::fromUnits(3) && codiceVK2 <= Currency::fromUnits(6)
                                  && importo<"VK001002">(v) == Currency::fromUnits(12);
    for (int i = 1; i <= moduli; ++i) {
        const Currency vl1 = importo<"VE025002">(v, i) + importo<"VJ020002">(v, i);
        const Currency vl2 = importo<"VF057002">(v, i);
        imposta<"VL001001">(v, i, vl1);
        imposta<"VL002001">(v, i, vl2);
        imposta<"VL003001">(v, i, vl1 > vl2 ? vl1 - vl2 : Currency());
        imposta<"VL004001">(v, i, vl1 > vl2 ? Currency() : vl2 - vl1);

        // When the group's control lasted the whole year the excess credit
        // that cannot be transferred goes.
        if (gruppoTuttoLAnno)
            imposta<"VL010001">(v, i, Currency());
        // Credits and debts transferred within a group only with page VK's
        // controlling company.
        if (vkVuoto || importo<"VK001001">(v).isZero()) {
            imposta<"VL021001">(v, i, Currency());
            imposta<"VL030001">(v, i, Currency());
        }
        vt1 += importo<"VE023001">(v, i);
        vt2 += importo<"VE025002">(v, i);
    }
    if (v.QuadroVuoto(QStringLiteral("VD"), 1))
        imposta<"VL035001">(v, 1, Currency());

    for (int i = 1; i <= moduli; ++i)
        CalcolaPagina(*pagine.vl, v, i, moduli, rilievi);

    // The previous year's excess credit goes when the value in hand (the code
    // of line VK2, or the credit of lines VL8 - VL9 after a whole year of
    // group control) is 12.
    for (int i = 1; i <= moduli; ++i) {
        Currency inMano = codiceVK2;
        if (gruppoTuttoLAnno)
            inMano = std::max(importo<"VL008001">(v, i) - importo<"VL009001">(v, i), Currency());
        if (inMano == Currency::fromUnits(12))
            imposta<"VL026001">(v, i, Currency());
    }

    imposta<"VT001001">(v, 1, vt1);
    imposta<"VT001002">(v, 1, vt2);
    CalcolaPagina(*pagine.vt, v, 1, moduli, rilievi);

    const Currency d = importo<"VL038001">(v) - importo<"VL039001">(v) - importo<"VL040001">(v);
    imposta<"VX001001">(v, 1, d.isNegative() ? Currency() : d);
    imposta<"VX002001">(v, 1, d.isNegative() ? -d : Currency());
    CalcolaPagina(*pagine.vx, v, 1, moduli, rilievi);
}

void RicalcolaComunicazione(ValoriCalcolo &valori)
{
    CalcolaPagina(*catena().comunicazione, valori, 1);
}

int64_t ModuliDaControllare(std::optional<int64_t> numeroRecordB, int64_t moduloPiuAlto)
{
    return numeroRecordB && *numeroRecordB >= 1 ? *numeroRecordB : std::max<int64_t>(moduloPiuAlto, 0);
}

std::optional<int64_t> NumeroModuliRecordB(QByteArrayView elemento)
{
    const QByteArrayView cifre = elemento.trimmed();
    // More digits than any count holds are as garbled as a letter.
    if (cifre.isEmpty() || cifre.size() > 18)
        return std::nullopt;
    int64_t n = 0;
    for (const char c : cifre) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n >= 1 ? std::optional<int64_t>(n) : std::nullopt;
}

bool ModuloAmmesso(int64_t modulo, int64_t moduli)
{
    return modulo >= 1 && modulo <= moduli && modulo <= ModuliMassimi;
}

QString ModuliNonAmmessi(int64_t moduli, int64_t moduloPiuBasso, int64_t moduloPiuAlto)
{
    if (moduli > ModuliMassimi)
        return QStringLiteral("il numero dei moduli (%1) supera il massimo di %2").arg(moduli).arg(ModuliMassimi);
    for (const int64_t m : {moduloPiuBasso, moduloPiuAlto}) {
        if (m < 1)
            return QStringLiteral("il modulo %1 non è un numero di modulo").arg(m);
        if (m > ModuliMassimi)
            return QStringLiteral("il modulo %1 supera il massimo di %2 moduli").arg(m).arg(ModuliMassimi);
        if (m > moduli)
            return QStringLiteral("il modulo %1 supera il numero dei moduli della dichiarazione (%2)").arg(m).arg(moduli);
    }
    return {};
}

namespace {

// The findings of `ricalcola` run over the stored values: the numbers beyond
// an amount's range, the computed boxes that differ, the bounds it reports.
template <typename Ricalcolo>
Rilievi controlla(const ValoriCalcolo &valori, Ricalcolo &&ricalcola)
{
    Rilievi rilievi;
    valori.ImportiFuoriMisura(rilievi);
    Rilievi limiti;
    thread_local Sovrapposti ricalcolati;
    ricalcolati.Inizia(valori);
    try {
        ricalcola(ricalcolati, limiti);
    } catch (const fv::FvError &) {
        rilievi.push_back({Discordanza::Incalcolabile, 1, QString(), Currency(), Currency()});
        return rilievi;
    }
    ricalcolati.Differenze(rilievi);
    rilievi.insert(rilievi.end(), limiti.begin(), limiti.end());
    return rilievi;
}

} // namespace

Rilievi ControllaValori(const ValoriCalcolo &valori, int moduli)
{
    return controlla(valori, [moduli](ValoriCalcolo &v, Rilievi &limiti) { RicalcolaValori(v, moduli, &limiti); });
}

Rilievi ControllaComunicazione(const ValoriCalcolo &valori)
{
    Rilievi rilievi = controlla(valori, [](ValoriCalcolo &v, Rilievi &) { RicalcolaComunicazione(v); });
    // The communication has no modules.
    for (Discordanza &d : rilievi)
        d.modulo = 0;
    return rilievi;
}

QString Discordanza::Rilievo() const
{
    const auto testo = [](Currency a) { return fv::italiano::formatAmount(a, a.fraction() == 0 ? 0 : 2); };
    switch (tipo) {
    case Calcolato:
        return testo(memorizzato) + QStringLiteral(" invece di ") + testo(atteso);
    case FuoriLimite:
        return testo(memorizzato) + QStringLiteral(" oltre il limite di ") + testo(atteso);
    case FuoriMisura:
        return this->testo + QStringLiteral(" supera il massimo di un importo (")
            + testo(Currency::fromUnits(Currency::max().units())) + u')';
    case ModuliErrati:
        return this->testo;
    case Incalcolabile:
        break;
    }
    return QStringLiteral("importi fuori dai limiti: i valori calcolati non possono essere verificati");
}

QString Discordanza::Testo() const
{
    // Those of no box say no place.
    if (tipo == ModuliErrati || tipo == Incalcolabile)
        return Rilievo();
    const QString dove = modulo > 0 ? QStringLiteral("modulo %1, %2").arg(modulo).arg(campo) : campo;
    return dove + QStringLiteral(": ") + Rilievo();
}

// ------------------------------------------------------------ TabellaImporti

void TabellaImporti::dimensiona(size_t posti)
{
    voci_.assign(posti, Voce{});
    maschera_ = posti - 1;
    capienza_ = posti / 2;
    spostamento_ = 64 - std::countr_zero(posti);
    usate_.assign(capienza_, 0);
    quante_ = 0;
}

void TabellaImporti::cresci()
{
    std::vector<Voce> vecchie;
    vecchie.swap(voci_);
    dimensiona(vecchie.empty() ? 512 : vecchie.size() * 2);
    for (const Voce &v : vecchie)
        if (v.usata)
            Metti(v.codice, v.modulo) = v;
}

void TabellaImporti::Riserva(size_t n)
{
    if (quante_ != 0)
        return;
    size_t posti = 512;
    while (posti < n * 2)
        posti *= 2;
    if (voci_.size() < posti)
        dimensiona(posti);
}

void TabellaImporti::Svuota()
{
    // Only the slots in use: a table grown for a large return stays as
    // cheap to empty as the next return is small.
    for (size_t i = 0; i < quante_; ++i)
        voci_[usate_[i]] = Voce{};
    quante_ = 0;
}

std::optional<uint64_t> ChiaveCodice(QStringView codice)
{
    const uint64_t k = chiaveCodice(reinterpret_cast<const char16_t *>(codice.utf16()), codice.size());
    return k != 0 ? std::optional<uint64_t>(k) : std::nullopt;
}

std::optional<uint64_t> ChiaveCodice(QByteArrayView codice)
{
    const uint64_t k = chiaveCodice(codice.data(), codice.size());
    return k != 0 ? std::optional<uint64_t>(k) : std::nullopt;
}

// ------------------------------------------------------------ ValoriInMemoria

namespace {

// The page of an eight-character code whose first two are letters, as
// ValoriInMemoria counts its boxes; -1 for any other code.
int paginaDelCodice(uint64_t codice)
{
    const uint32_t a = uint32_t(codice >> 56) - 'A', b = (uint32_t(codice >> 48) & 0xFF) - 'A';
    return a < 26 && b < 26 ? int(a * 26 + b) : -1;
}

} // namespace

Q_ALWAYS_INLINE void ValoriInMemoria::metti(uint64_t codice, int modulo, Currency importo, bool pieno)
{
    if (!pieno) {
        // An empty box needs no slot; one it had stays, emptied.
        if (const TabellaImporti::Voce *v = voci_.Trova(codice, modulo); v && v->pieno) {
            TabellaImporti::Voce &w = voci_.Metti(codice, modulo);
            w.pieno = false;
            w.importo = Currency();
            if (const int p = paginaDelCodice(codice); modulo == 1 && p >= 0)
                --pienePrimoModulo_[size_t(p)];
        }
        return;
    }
    TabellaImporti::Voce &v = voci_.Metti(codice, modulo);
    if (!v.pieno && modulo == 1)
        if (const int p = paginaDelCodice(codice); p >= 0)
            ++pienePrimoModulo_[size_t(p)];
    v.pieno = true;
    v.importo = importo;
    moduloMassimo_ = std::max(moduloMassimo_, modulo);
}

Currency ValoriInMemoria::Importo(const QString &codice, int modulo) const
{
    const std::optional<uint64_t> k = ChiaveCodice(codice);
    const TabellaImporti::Voce *v = k ? voci_.Trova(*k, modulo) : nullptr;
    return v ? v->importo : Currency();
}

Currency ValoriInMemoria::Importo(const CodiceCampo &codice, int modulo) const
{
    const TabellaImporti::Voce *v = codice.chiave() != 0 ? voci_.Trova(codice.chiave(), modulo) : nullptr;
    return v ? v->importo : Currency();
}

bool ValoriInMemoria::Pieno(const QString &codice, int modulo) const
{
    const std::optional<uint64_t> k = ChiaveCodice(codice);
    const TabellaImporti::Voce *v = k ? voci_.Trova(*k, modulo) : nullptr;
    return v && v->pieno;
}

bool ValoriInMemoria::Pieno(const CodiceCampo &codice, int modulo) const
{
    const TabellaImporti::Voce *v = codice.chiave() != 0 ? voci_.Trova(codice.chiave(), modulo) : nullptr;
    return v && v->pieno;
}

bool ValoriInMemoria::QuadroVuoto(const QString &lettere, int modulo) const
{
    const std::optional<uint64_t> k = ChiaveCodice(lettere);
    if (!k || lettere.size() != 2)
        return true;
    if (const int p = paginaDelCodice(*k << 48); modulo == 1 && p >= 0)
        return pienePrimoModulo_[size_t(p)] == 0;
    // The letters stand in the first two of the code's eight bytes.
    bool vuoto = true;
    voci_.PerOgni([&](const TabellaImporti::Voce &v) {
        if (v.pieno && v.modulo == modulo && (v.codice >> 48) == *k && (v.codice >> 56) != 0)
            vuoto = false;
    });
    return vuoto;
}

void ValoriInMemoria::Imposta(const QString &codice, int modulo, Currency valore)
{
    if (const std::optional<uint64_t> k = ChiaveCodice(codice))
        metti(*k, modulo, valore, !valore.isZero());
}

void ValoriInMemoria::Imposta(const CodiceCampo &codice, int modulo, Currency valore)
{
    if (codice.chiave() != 0)
        metti(codice.chiave(), modulo, valore, !valore.isZero());
}

namespace {

// Whether a value holds anything but white space, as a text field counts
// it: blanks beyond ASCII (a no-break space) are white space too, in either
// form of the text. `pieno` is what the reading of the amount found with
// ASCII blanks alone.
bool valorePieno(QStringView testo, bool) { return !testo.trimmed().isEmpty(); }

bool valorePieno(QByteArrayView testo, bool pieno)
{
    if (!pieno)
        return false;
    if (!fv::parole::TuttiAscii(testo.data(), testo.size()))
        return valorePieno(QString::fromUtf8(testo), pieno);
    return true;
}

const char16_t *caratteri(QStringView testo) { return reinterpret_cast<const char16_t *>(testo.utf16()); }
const char *caratteri(QByteArrayView testo) { return testo.data(); }
QString testoIntero(QStringView testo) { return testo.toString(); }
QString testoIntero(QByteArrayView testo) { return QString::fromUtf8(testo); }

// A stored value as an amount, whether it holds anything, and whether it is
// text that no amount reads: one rule for both forms of the text.
struct ValoreLetto {
    Currency importo;
    bool pieno;
    bool illeggibile;
};

template <typename Testo>
ValoreLetto valoreDelTesto(Testo testo)
{
    std::optional<Currency> a;
    bool pieno = false;
    bool illeggibile = false;
    if (!leggiImporto(caratteri(testo), testo.size(), a, pieno)) {
        a = fv::italiano::parseAmount(testoIntero(testo));
        illeggibile = !a;
    }
    return {a.value_or(Currency()), valorePieno(testo, pieno), illeggibile};
}

} // namespace

void ValoriInMemoria::illeggibile(uint64_t codice, int modulo, const QString &testo)
{
    // Only a box that holds an amount can hold one too large: a text box
    // keeps any text, a long string of digits included.
    const CasellaModulo *casella = CasellaDelModulo(codice);
    if (!casella || !casella->importo)
        return;
    const QString t = testo.trimmed();
    // Digits and the separators of an amount that no amount holds; anything
    // else is no number at all.
    if (fv::italiano::parseNumber(t).has_value()) {
        QByteArray nome;
        for (int b = 56; b >= 0; b -= 8)
            if (const char ch = char((codice >> b) & 0xFF))
                nome.append(ch);
        fuoriMisura_.push_back({Discordanza::FuoriMisura, modulo, QString::fromLatin1(nome), Currency(), Currency(), t});
    }
}

template <typename Testo>
void ValoriInMemoria::impostaTesto(uint64_t codice, int modulo, Testo testo)
{
    if (codice == 0)
        return;
    const ValoreLetto v = valoreDelTesto(testo);
    if (v.illeggibile)
        illeggibile(codice, modulo, testoIntero(testo));
    metti(codice, modulo, v.importo, v.pieno);
}

void ValoriInMemoria::ImpostaTesto(QStringView codice, int modulo, QStringView testo)
{
    impostaTesto(chiaveCodice(reinterpret_cast<const char16_t *>(codice.utf16()), codice.size()), modulo, testo);
}

void ValoriInMemoria::ImpostaTesto(QByteArrayView codice, int modulo, QByteArrayView testo)
{
    impostaTesto(chiaveCodice(codice.data(), codice.size()), modulo, testo);
}

void ValoriInMemoria::ImportiFuoriMisura(Rilievi &rilievi) const
{
    rilievi.insert(rilievi.end(), fuoriMisura_.begin(), fuoriMisura_.end());
}

void ValoriInMemoria::Svuota()
{
    voci_.Svuota();
    fuoriMisura_.clear();
    moduloMassimo_ = 0;
    pienePrimoModulo_.fill(0);
}

} // namespace dicor
