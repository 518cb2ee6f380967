#include "pages/ModelloCalcolo.h"

#include "pages/CalcoloQuadroVF.h"
#include "pages/EccedenzaGruppo.h"
#include "pages/LiquidazioneVL.h"
#include "pages/RipartizioneVT.h"
#include "pages/SaldoComunicazione.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <QVarLengthArray>
#include <unordered_map>

namespace dicor {

using fv::Currency;

namespace {

// The code of a line and a column ("VF", 34, 9 -> "VF034009").
QString codice(const char *pagina, int rigo, int colonna)
{
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(pagina))
        .arg(rigo, 3, 10, QLatin1Char('0'))
        .arg(colonna, 3, 10, QLatin1Char('0'));
}

QString c(const char *testo) { return QString::fromLatin1(testo); }

QStringList colonna(const char *pagina, int da, int a, int col)
{
    QStringList l;
    for (int r = da; r <= a; ++r)
        l << codice(pagina, r, col);
    return l;
}

// Columns `da` to `a` of one line.
QStringList riga(const char *pagina, int rigo, int da, int a)
{
    QStringList l;
    for (int col = da; col <= a; ++col)
        l << codice(pagina, rigo, col);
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
        p.aliquote.append({codice(pagina, rigo, 1), codice(pagina, rigo, 2), percento(a), codice(pagina, totale, 1),
                           codice(pagina, totale, 2)});
        ++rigo;
    }
}

// The text of a code written in the source, made once: the chain runs for
// every return of a supply.
const QString &testoCodice(const char *codice)
{
    thread_local std::unordered_map<const char *, QString> fatti;
    auto it = fatti.find(codice);
    if (it == fatti.end())
        it = fatti.emplace(codice, QString::fromLatin1(codice)).first;
    return it->second;
}

Currency importo(const ValoriCalcolo &v, const char *codice, int modulo = 1)
{
    return v.Importo(testoCodice(codice), modulo);
}

void imposta(ValoriCalcolo &v, const char *codice, int modulo, Currency valore)
{
    v.Imposta(testoCodice(codice), modulo, valore);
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
    // The codes the calculation reads, made once.
    struct Codici {
        QString metodo[8], vf034[8], vf023002 = c("VF023002"), vf031002 = c("VF031002"), vf032001 = c("VF032001"),
                           vf033001 = c("VF033001"), vf035001 = c("VF035001"), vf036001 = c("VF036001"),
                           vf052002 = c("VF052002"), vf053002 = c("VF053002"), vf055002 = c("VF055002"),
                           vf056002 = c("VF056002"), ve040001 = c("VE040001"), ve033001 = c("VE033001"),
                           ve025002 = c("VE025002"), vf034009 = c("VF034009"), vf037001 = c("VF037001"),
                           vf057002 = c("VF057002");
        Codici()
        {
            for (int i = 0; i < 8; ++i) {
                metodo[i] = codice("VF", 30, i + 1);
                vf034[i] = codice("VF", 34, i + 1);
            }
        }
    };
    static const Codici k;
    DatiCalcoloVF d;
    for (size_t i = 0; i < 8; ++i) {
        d.metodo[i] = v.Pieno(k.metodo[i], modulo);
        d.vf034[i] = v.Importo(k.vf034[i], modulo);
    }
    d.vf023002 = v.Importo(k.vf023002, modulo);
    d.vf031002 = v.Importo(k.vf031002, modulo);
    d.vf032001 = v.Pieno(k.vf032001, modulo);
    d.vf033001 = v.Pieno(k.vf033001, modulo);
    d.vf035001 = v.Importo(k.vf035001, modulo);
    d.vf036001 = v.Importo(k.vf036001, modulo);
    d.vf052002 = v.Importo(k.vf052002, modulo);
    d.vf053002 = v.Pieno(k.vf053002, modulo);
    d.vf055002 = v.Importo(k.vf055002, modulo);
    d.vf056002 = v.Importo(k.vf056002, modulo);
    // Page VE of the same module.
    d.ve040001 = v.Importo(k.ve040001, modulo);
    d.ve033001 = v.Importo(k.ve033001, modulo);
    d.ve025002 = v.Importo(k.ve025002, modulo);
    const RisultatoCalcoloVF r = CalcolaQuadroVF(d);
    v.Imposta(k.vf034009, modulo, Currency::fromUnits(r.vf034009));
    v.Imposta(k.vf037001, modulo, r.vf037001);
    v.Imposta(k.vf057002, modulo, r.vf057002);
}

void calcolaVD(ValoriCalcolo &v, int modulo, int, Rilievi *rilievi)
{
    oltreLimite(rilievi, c("VD055001"), modulo, importo(v, "VD055001", modulo),
                importo(v, "VD053001", modulo) - importo(v, "VD054001", modulo));
}

void calcolaVK(ValoriCalcolo &v, int modulo, int, Rilievi *rilievi)
{
    EccedenzaGruppo e;
    try {
        e = CalcolaEccedenzaGruppo(importo(v, "VK020001", modulo), importo(v, "VK021001", modulo));
    } catch (const fv::FvError &) {
        // Credits and debts too far apart for an amount: no excess, as the
        // page shows none.
    }
    imposta(v, "VK022001", modulo, e.debito);
    imposta(v, "VK023001", modulo, e.credito);
    const Currency vk24 = importo(v, "VK024001", modulo);
    const LimitiEccedenza limiti = LimitiEccedenzaCredito(e.credito, vk24);
    oltreLimite(rilievi, c("VK024001"), modulo, vk24, limiti.compensabile);
    oltreLimite(rilievi, c("VK025001"), modulo, importo(v, "VK025001", modulo), limiti.rimborsabile);
}

// The amounts of page VL that the settlement reads.
const char *const CampiLiquidazione[] = {
    "VL003001", "VL004001", "VL008001", "VL009001", "VL020001", "VL021001", "VL022001", "VL023001",
    "VL024001", "VL025001", "VL026001", "VL027001", "VL028001", "VL029001", "VL030001", "VL031001",
    "VL032001", "VL033001", "VL034001", "VL035001", "VL036001", "VL037001", "VL038001", "VL039001",
};
// What the settlement gives; the other boxes it sets are typed ones.
const char *const RisultatiLiquidazione[] = {"VL026001", "VL032001", "VL033001", "VL038001", "VL039001"};

// Module 1's settlement, over every module's tax due and tax credit.
void calcolaVL(ValoriCalcolo &v, int modulo, int moduli, Rilievi *rilievi)
{
    if (modulo != 1)
        return;
    IngressoLiquidazione in;
    in.moduli = std::max(moduli, 1);
    in.moduloCorrente = 1;
    for (const char *k : CampiLiquidazione)
        if (const Currency a = importo(v, k, 1); !a.isZero())
            in.schermo[testoCodice(k)] = a;
    for (int i = 1; i <= in.moduli; ++i) {
        ImportiVL m;
        for (const char *k : {"VL003001", "VL004001"})
            if (const Currency a = importo(v, k, i); !a.isZero())
                m[testoCodice(k)] = a;
        in.memorizzati.push_back(std::move(m));
    }
    const EsitoLiquidazione esito = CalcolaLiquidazione(in);
    for (const auto &[campo, stato] : esito.schermo) {
        const bool risultato = std::any_of(std::begin(RisultatiLiquidazione), std::end(RisultatiLiquidazione),
                                           [&](const char *k) { return campo == QLatin1String(k); });
        if (stato.valore && risultato) {
            v.Imposta(campo, 1, *stato.valore);
            continue;
        }
        const Currency digitato = v.Importo(campo, 1);
        // A typed value the page would empty stays, and is reported.
        if (stato.valore && digitato != *stato.valore && rilievi)
            rilievi->push_back({Discordanza::FuoriLimite, 1, campo, digitato, *stato.valore});
        else if (stato.massimo)
            oltreLimite(rilievi, campo, 1, digitato, *stato.massimo);
    }
}

void calcolaComunicazione(ValoriCalcolo &v, int, int, Rilievi *)
{
    const SaldoComunicazione s = CalcolaSaldoComunicazione(importo(v, "B35"), importo(v, "B36"));
    imposta(v, "B37", 1, s.dovuta);
    imposta(v, "B38", 1, s.credito);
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
        {c("VE023001"), {}, {}},
        {c("VE023002"), {}, {}},
        {c("VE025002"), {c("VE023002"), c("VE024002")}, {}},
        {c("VE035001"), riga("VE", 35, 2, 9), {}},
        {c("VE050001"),
         {c("VE023001"), c("VE030001"), c("VE031001"), c("VE032001"), c("VE033001"), c("VE034001"), c("VE035001"),
          c("VE036001"), c("VE037001"), c("VE038001")},
         {c("VE039001"), c("VE040001")}},
    };
    modello.append(ve);

    CalcoloPagina vj = nuovaPagina(QStringLiteral("QuadroVJ"), QStringLiteral("VJ"), true);
    vj.somme = {{c("VJ020002"), colonna("VJ", 1, 19, 2), {}}};
    modello.append(vj);

    CalcoloPagina vf = nuovaPagina(QStringLiteral("QuadroVF"), QStringLiteral("VF"), true);
    righiAliquota(vf, "VF", 1, {"2", "4", "7", "7.3", "7.5", "8.3", "8.5", "8.8", "10", "12.3", "22"}, 21);
    righiAliquota(vf, "VF", 39, {"2", "4", "7", "7.3", "7.5", "8.3", "8.5", "8.8", "12.3"}, 49);
    vf.somme = {
        {c("VF021001"), colonna("VF", 12, 19, 1), {c("VF020001")}},
        {c("VF021002"), {}, {}},
        {c("VF023002"), {c("VF021002"), c("VF022002")}, {}},
        {c("VF049001"), {}, {}},
        {c("VF049002"), {c("VF048002")}, {}},
        {c("VF052002"), {c("VF049002"), c("VF050002"), c("VF051002")}, {}},
    };
    vf.risultati = {c("VF034009"), c("VF037001"), c("VF057002")};
    vf.calcolo = calcolaVF;
    modello.append(vf);

    CalcoloPagina vc = nuovaPagina(QStringLiteral("QuadroVC"), QStringLiteral("VC"), false);
    for (int col = 1; col <= 6; ++col)
        vc.somme.append({codice("VC", 13, col), colonna("VC", 1, 12, col), {}});
    modello.append(vc);

    CalcoloPagina vd = nuovaPagina(QStringLiteral("QuadroVD"), QStringLiteral("VD"), false);
    vd.somme = {
        {c("VD001001"), colonna("VD", 2, 21, 2), {}},
        {c("VD051001"), colonna("VD", 31, 50, 2), {}},
        {c("VD053001"), {c("VD051001"), c("VD052001")}, {}},
        {c("VD056001"), {c("VD053001")}, {c("VD054001"), c("VD055001")}},
    };
    vd.calcolo = calcolaVD;
    modello.append(vd);

    CalcoloPagina vk = nuovaPagina(QStringLiteral("QuadroVK"), QStringLiteral("VK"), false);
    vk.risultati = {c("VK022001"), c("VK023001")};
    vk.calcolo = calcolaVK;
    modello.append(vk);

    CalcoloPagina vl = nuovaPagina(QStringLiteral("QuadroVL"), QStringLiteral("VL"), true);
    vl.daAltriQuadri = {c("VL001001"), c("VL002001"), c("VL003001"), c("VL004001")};
    for (const char *k : RisultatiLiquidazione)
        vl.risultati << c(k);
    vl.calcolo = calcolaVL;
    modello.append(vl);

    CalcoloPagina vt = nuovaPagina(QStringLiteral("QuadroVT"), QStringLiteral("VT"), false);
    vt.daAltriQuadri = {c("VT001001"), c("VT001002")};
    vt.somme = {
        {c("VT001003"), CampiRegioniVT(1), {}},
        {c("VT001004"), CampiRegioniVT(2), {}},
        {c("VT001005"), {c("VT001001")}, {c("VT001003")}},
        {c("VT001006"), {c("VT001002")}, {c("VT001004")}},
    };
    modello.append(vt);

    CalcoloPagina vx = nuovaPagina(QStringLiteral("QuadroVX"), QStringLiteral("VX"), false);
    vx.daAltriQuadri = {c("VX001001"), c("VX002001")};
    vx.somme = {{c("VX005001"), {c("VX002001")}, {c("VX004001")}}};
    modello.append(vx);

    CalcoloPagina comunicazione = nuovaPagina(QStringLiteral("QuadroComunicazione"), QString(), false);
    comunicazione.risultati = {c("B37"), c("B38")};
    comunicazione.calcolo = calcolaComunicazione;
    modello.append(comunicazione);
    return modello;
}

const CalcoloPagina &pagina(const char *chiave)
{
    return *CalcoloDellaPagina(QString::fromLatin1(chiave));
}

// ------------------------------------------------------------ content check

// The values as stored, with the chain's writes laid over them.
class Sovrapposti : public ValoriCalcolo {
public:
    explicit Sovrapposti(const ValoriCalcolo &base)
        : base_(base), memoria_(dynamic_cast<const ValoriInMemoria *>(&base))
    {
        scritti_.Riserva(512);
        ordine_.reserve(512);
    }

    Currency Importo(const QString &codice, int modulo) const override
    {
        const std::optional<uint64_t> k = ChiaveCodice(codice);
        if (!k)
            return base_.Importo(codice, modulo);
        if (const TabellaImporti::Voce *v = scritti_.Trova(*k, modulo))
            return v->importo;
        if (memoria_) {
            const TabellaImporti::Voce *v = memoria_->Trova(*k, modulo);
            return v ? v->importo : Currency();
        }
        return base_.Importo(codice, modulo);
    }
    bool Pieno(const QString &codice, int modulo) const override
    {
        const TabellaImporti::Voce *v = scritta(codice, modulo);
        return v ? !v->importo.isZero() : base_.Pieno(codice, modulo);
    }
    bool QuadroVuoto(const QString &lettere, int modulo) const override
    {
        // The chain writes computed boxes only, which never decide whether a
        // page is empty (page VD's totals come from its lines).
        return base_.QuadroVuoto(lettere, modulo);
    }
    void Imposta(const QString &codice, int modulo, Currency valore) override
    {
        const std::optional<uint64_t> k = ChiaveCodice(codice);
        if (!k)
            return;
        TabellaImporti::Voce &v = scritti_.Metti(*k, modulo);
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
            const Currency memorizzato = base_.Importo(codice, modulo);
            const Currency atteso = scritta(codice, modulo)->importo;
            if (memorizzato != atteso)
                rilievi.push_back({Discordanza::Calcolato, modulo, codice, memorizzato, atteso});
        }
    }

private:
    const TabellaImporti::Voce *scritta(const QString &codice, int modulo) const
    {
        const std::optional<uint64_t> k = ChiaveCodice(codice);
        return k ? scritti_.Trova(*k, modulo) : nullptr;
    }
    const ValoriCalcolo &base_;
    const ValoriInMemoria *memoria_;
    TabellaImporti scritti_;
    std::vector<std::pair<QString, int>> ordine_;
};

// The code's bytes, upper case, in a whole number; nullopt for a code of
// more than 8 characters or of a character beyond ASCII.
template <typename Car>
std::optional<uint64_t> chiaveCodice(const Car *dati, qsizetype n)
{
    // Stored codes may carry blanks around them.
    while (n > 0 && dati[0] == Car(' ')) {
        ++dati;
        --n;
    }
    while (n > 0 && dati[n - 1] == Car(' '))
        --n;
    if (n == 0 || n > 8)
        return std::nullopt;
    uint64_t k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        auto ch = static_cast<uint32_t>(dati[i]);
        if (ch >= 0x80)
            return std::nullopt;
        if (ch >= 'a' && ch <= 'z')
            ch -= 'a' - 'A';
        k = (k << 8) | ch;
    }
    return k;
}

// A stored value as an amount: whole numbers straight from their digits,
// anything else through the Italian reading.
template <typename Car>
std::optional<Currency> leggiImporto(const Car *dati, qsizetype n, const std::function<QString()> &testo)
{
    qsizetype i = 0;
    while (i < n && dati[i] == Car(' '))
        ++i;
    while (n > i && dati[n - 1] == Car(' '))
        --n;
    if (i == n)
        return std::nullopt;
    const bool negativo = dati[i] == Car('-');
    if (negativo)
        ++i;
    if (i < n && n - i <= 14) {
        int64_t u = 0;
        bool cifre = true;
        for (qsizetype j = i; j < n && cifre; ++j) {
            const auto ch = static_cast<uint32_t>(dati[j]);
            cifre = ch >= '0' && ch <= '9';
            u = u * 10 + int64_t(ch - '0');
        }
        if (cifre)
            return Currency::fromUnits(negativo ? -u : u);
    }
    return fv::italiano::parseAmount(testo());
}

} // namespace

QStringList CalcoloPagina::Calcolati() const
{
    QStringList l;
    for (const RigoAliquotaCalcolo &r : aliquote)
        l << r.imposta;
    for (const SommaCalcolo &s : somme)
        l << s.totale;
    return l + risultati;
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
    QVarLengthArray<std::pair<const QString *, Currency>, 8> daiRighi;
    const auto aggiungi = [&daiRighi](const QString &totale, Currency importo) {
        for (auto &[k, v] : daiRighi)
            if (*k == totale) {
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
            if (*k == s.totale)
                totale = v;
        for (const QString &k : s.piu)
            totale += valori.Importo(k, modulo);
        for (const QString &k : s.meno)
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
    // The pages of every module, page VE before page VF, which reads it.
    for (int i = 1; i <= moduli; ++i)
        for (const char *p : {"QuadroVE", "QuadroVJ", "QuadroVF"})
            CalcolaPagina(pagina(p), v, i, moduli, rilievi);
    for (const char *p : {"QuadroVC", "QuadroVD", "QuadroVK"})
        CalcolaPagina(pagina(p), v, 1, moduli, rilievi);

    // The values that pass from page to page, module by module.
    Currency vt1, vt2;
    const bool vkVuoto = v.QuadroVuoto(QStringLiteral("VK"), 1);
    for (int i = 1; i <= moduli; ++i) {
        const Currency vl1 = importo(v, "VE025002", i) + importo(v, "VJ020002", i);
        const Currency vl2 = importo(v, "VF057002", i);
        imposta(v, "VL001001", i, vl1);
        imposta(v, "VL002001", i, vl2);
        imposta(v, "VL003001", i, vl1 > vl2 ? vl1 - vl2 : Currency());
        imposta(v, "VL004001", i, vl1 > vl2 ? Currency() : vl2 - vl1);

        // When the group's control lasted the whole year the excess credit
        // that cannot be transferred goes.
        const Currency codiceVK2 = importo(v, "VK002001");
        if (codiceVK2 >= Currency::fromUnits(3) && codiceVK2 <= Currency::fromUnits(6)
            && importo(v, "VK001002") == Currency::fromUnits(12))
            imposta(v, "VL010001", i, Currency());
        // Credits and debts transferred within a group only with page VK's
        // controlling company.
        if (vkVuoto || importo(v, "VK001001").isZero()) {
            imposta(v, "VL021001", i, Currency());
            imposta(v, "VL030001", i, Currency());
        }
        vt1 += importo(v, "VE023001", i);
        vt2 += importo(v, "VE025002", i);
    }
    if (v.QuadroVuoto(QStringLiteral("VD"), 1))
        imposta(v, "VL035001", 1, Currency());

    CalcolaPagina(pagina("QuadroVL"), v, 1, moduli, rilievi);

    // The previous year's excess credit goes when the value in hand (the code
    // of line VK2, or the credit of lines VL8 - VL9 after a whole year of
    // group control) is 12.
    for (int i = 1; i <= moduli; ++i) {
        Currency inMano = importo(v, "VK002001");
        if (inMano >= Currency::fromUnits(3) && inMano <= Currency::fromUnits(6)
            && importo(v, "VK001002") == Currency::fromUnits(12))
            inMano = std::max(importo(v, "VL008001", i) - importo(v, "VL009001", i), Currency());
        if (inMano == Currency::fromUnits(12))
            imposta(v, "VL026001", i, Currency());
    }

    imposta(v, "VT001001", 1, vt1);
    imposta(v, "VT001002", 1, vt2);
    CalcolaPagina(pagina("QuadroVT"), v, 1, moduli, rilievi);

    const Currency d = importo(v, "VL038001") - importo(v, "VL039001") - importo(v, "VL040001");
    imposta(v, "VX001001", 1, d.isNegative() ? Currency() : d);
    imposta(v, "VX002001", 1, d.isNegative() ? -d : Currency());
    CalcolaPagina(pagina("QuadroVX"), v, 1, moduli, rilievi);
}

void RicalcolaComunicazione(ValoriCalcolo &valori)
{
    CalcolaPagina(pagina("QuadroComunicazione"), valori, 1);
}

Rilievi ControllaValori(const ValoriCalcolo &valori, int moduli)
{
    Rilievi limiti;
    Sovrapposti ricalcolati(valori);
    try {
        RicalcolaValori(ricalcolati, moduli, &limiti);
    } catch (const fv::FvError &) {
        return {{Discordanza::Incalcolabile, 1, QString(), Currency(), Currency()}};
    }
    Rilievi rilievi;
    ricalcolati.Differenze(rilievi);
    rilievi.insert(rilievi.end(), limiti.begin(), limiti.end());
    return rilievi;
}

QString Discordanza::Testo() const
{
    const QString dove = QStringLiteral("modulo %1, %2").arg(modulo).arg(campo);
    const auto testo = [](Currency a) { return fv::italiano::formatAmount(a, a.fraction() == 0 ? 0 : 2); };
    switch (tipo) {
    case Calcolato:
        return dove + QStringLiteral(": ") + testo(memorizzato) + QStringLiteral(" invece di ") + testo(atteso);
    case FuoriLimite:
        return dove + QStringLiteral(": ") + testo(memorizzato) + QStringLiteral(" oltre il limite di ")
            + testo(atteso);
    case Incalcolabile:
        break;
    }
    return QStringLiteral("importi fuori dai limiti: i valori calcolati non possono essere verificati");
}

// ------------------------------------------------------------ TabellaImporti

size_t TabellaImporti::posizione(uint64_t codice, int modulo) const
{
    uint64_t h = codice * 0x9E3779B97F4A7C15ULL ^ uint64_t(uint32_t(modulo)) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    return size_t(h) & (voci_.size() - 1);
}

const TabellaImporti::Voce *TabellaImporti::Trova(uint64_t codice, int modulo) const
{
    if (voci_.empty())
        return nullptr;
    for (size_t i = posizione(codice, modulo);; i = (i + 1) & (voci_.size() - 1)) {
        const Voce &v = voci_[i];
        if (!v.usata)
            return nullptr;
        if (v.codice == codice && v.modulo == modulo)
            return &v;
    }
}

void TabellaImporti::cresci()
{
    std::vector<Voce> vecchie(voci_.empty() ? 512 : voci_.size() * 2);
    vecchie.swap(voci_);
    usate_ = 0;
    for (const Voce &v : vecchie)
        if (v.usata)
            Metti(v.codice, v.modulo) = v;
}

TabellaImporti::Voce &TabellaImporti::Metti(uint64_t codice, int modulo)
{
    // Never more than half full.
    if (voci_.empty() || (usate_ + 1) * 2 > voci_.size())
        cresci();
    for (size_t i = posizione(codice, modulo);; i = (i + 1) & (voci_.size() - 1)) {
        Voce &v = voci_[i];
        if (!v.usata) {
            v = Voce{codice, modulo, true, false, Currency()};
            ++usate_;
            return v;
        }
        if (v.codice == codice && v.modulo == modulo)
            return v;
    }
}

void TabellaImporti::Riserva(size_t n)
{
    if (usate_ != 0)
        return;
    size_t capacita = 512;
    while (capacita < n * 2)
        capacita *= 2;
    if (voci_.size() < capacita)
        voci_.assign(capacita, Voce{});
}

void TabellaImporti::Svuota()
{
    if (usate_ == 0)
        return;
    std::fill(voci_.begin(), voci_.end(), Voce{});
    usate_ = 0;
}

std::optional<uint64_t> ChiaveCodice(QStringView codice)
{
    return chiaveCodice(reinterpret_cast<const char16_t *>(codice.utf16()), codice.size());
}

// ------------------------------------------------------------ ValoriInMemoria

void ValoriInMemoria::metti(uint64_t codice, int modulo, Currency importo, bool pieno)
{
    if (!pieno) {
        // An empty box needs no slot; one it had stays, emptied.
        if (const TabellaImporti::Voce *v = voci_.Trova(codice, modulo); v && v->pieno) {
            TabellaImporti::Voce &w = voci_.Metti(codice, modulo);
            w.pieno = false;
            w.importo = Currency();
        }
        return;
    }
    TabellaImporti::Voce &v = voci_.Metti(codice, modulo);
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

bool ValoriInMemoria::Pieno(const QString &codice, int modulo) const
{
    const std::optional<uint64_t> k = ChiaveCodice(codice);
    const TabellaImporti::Voce *v = k ? voci_.Trova(*k, modulo) : nullptr;
    return v && v->pieno;
}

bool ValoriInMemoria::QuadroVuoto(const QString &lettere, int modulo) const
{
    const std::optional<uint64_t> k = ChiaveCodice(lettere);
    if (!k || lettere.size() != 2)
        return true;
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

void ValoriInMemoria::ImpostaTesto(QStringView codice, int modulo, QStringView testo)
{
    const std::optional<uint64_t> k = ChiaveCodice(codice);
    if (!k)
        return;
    const std::optional<Currency> a =
        leggiImporto(reinterpret_cast<const char16_t *>(testo.utf16()), testo.size(), [&] { return testo.toString(); });
    metti(*k, modulo, a.value_or(Currency()), !testo.trimmed().isEmpty());
}

void ValoriInMemoria::ImpostaTesto(QByteArrayView codice, int modulo, QByteArrayView testo)
{
    const std::optional<uint64_t> k = chiaveCodice(codice.data(), codice.size());
    if (!k)
        return;
    const std::optional<Currency> a =
        leggiImporto(testo.data(), testo.size(), [&] { return QString::fromUtf8(testo); });
    metti(*k, modulo, a.value_or(Currency()), !testo.trimmed().isEmpty());
}

void ValoriInMemoria::Svuota()
{
    voci_.Svuota();
    moduloMassimo_ = 0;
}

} // namespace dicor
