/*
 * Keeps the one open declaration in global collections and gives the operations that load, read,
 * write, resize and close it. Rows go in through CaricaRigaDichiarazione, single fields through
 * AggiungiDato, and both end in poniDato, where empty values become absent keys. DatiQuadro pairs
 * a map ordered by insertion number with an index by key, and copies its items only when a shared
 * collection is changed. The per-module arrays must all have the same length, so they are resized
 * together through the page catalogue and collVA is measured for all of them. The header boxes
 * also yield the name and fiscal code shown for the declaration, and an adapter lets the header
 * rules edit a collection in place.
 */
#include "app/mdDatiDichiarazione.h"
#include "app/CatalogoPagine.h"
#include "app/FinestraPrincipale.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneStringhe.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"
#include <algorithm>
#include <cmath>

namespace dicor {

DatiQuadro collIVA;
DatiQuadro collIVC;
ArrayModuli collVA;
ArrayModuli collVB;
DatiQuadro collVC;
DatiQuadro collVD;
ArrayModuli collVE;
ArrayModuli collVF;
ArrayModuli collVJ;
DatiQuadro collVH;
DatiQuadro collVK;
ArrayModuli collVL;
ArrayModuli collV1;
DatiQuadro collVO;
DatiQuadro collVT;
DatiQuadro collVX;
QString CodiceCorrente(10, u' ');
std::vector<RigaNonGestita> righeNonGestite;
bool DichiarazioneNuova = false;

namespace {

// Every per-module array grows and shrinks together.
void ridimensionaTutti(int n)
{
    // Only arrays that a catalogue row points to are resized. One left out would keep its old
    // length while RidimensionaModuli, looking at collVA alone, took the sizes as equal.
    for (const DescrizionePagina &p : CatalogoPagine())
        if (p.moduli)
            p.moduli->Ridimensiona(n);
}

bool importo(const QVariant &v)
{
    // Tests the exact type held, with no conversion: a text such as "0" is not an amount here, so
    // poniDato stores it.
    return v.metaType() == QMetaType::fromType<fv::Currency>();
}

bool testo(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

// The value as an amount; nullopt when it is not a number.
std::optional<fv::Currency> comeImporto(const QVariant &v)
{
    return fv::importoDiValore(v);
}

} // namespace

// --- DatiQuadro --------------------------------------------------------------

namespace {

constexpr char16_t minuscolaAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

size_t mescola(size_t h, char16_t c)
{
    // The character is mixed in before the multiplication, so the order of the characters counts.
    // Equal keys must pass the same sequence of folded characters through here.
    return (h ^ c) * 0x100000001b3ULL;
}

} // namespace

// Field codes are ASCII: their letters are folded one by one. A key with any
// other character is hashed through its folded copy, which gives an ASCII
// letter the same value as the fast path does.
size_t qHash(const ChiaveSenzaCaso &k, size_t seme)
{
    const QString &chiave = k.testo;
    size_t h = 0xcbf29ce484222325ULL ^ seme;
    for (const QChar c : chiave) {
        if (c.unicode() >= 0x80) {
            // What was hashed so far is dropped and the whole key starts again from the seed. A
            // key with the Kelvin sign (U+212A), which folds to "k", must get the hash of the same
            // key written with a plain K, because the comparison finds them equal.
            h = 0xcbf29ce484222325ULL ^ seme;
            for (const QChar p : chiave.toCaseFolded())
                h = mescola(h, p.unicode());
            return h;
        }
        h = mescola(h, minuscolaAscii(c.unicode()));
    }
    return h;
}

bool operator==(const ChiaveSenzaCaso &ka, const ChiaveSenzaCaso &kb)
{
    const QString &a = ka.testo, &b = kb.testo;
    if (a.size() == b.size()) {
        qsizetype i = 0;
        for (; i < a.size(); ++i) {
            const char16_t x = a[i].unicode(), y = b[i].unicode();
            // The OR reaches 0x80 as soon as either character is outside ASCII; the pair is then
            // left to Qt's comparison below, as are keys of different lengths.
            if ((x | y) >= 0x80)
                break;
            if (minuscolaAscii(x) != minuscolaAscii(y))
                return false;
        }
        if (i == a.size())
            return true;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const DatiQuadro::Dati &DatiQuadro::nessuno()
{
    // One constant empty set serves every collection that holds nothing yet, so reading such a
    // collection allocates nothing.
    static const Dati vuoti;
    return vuoti;
}

DatiQuadro::Dati &DatiQuadro::modificabili()
{
    // To be called before changing items: it creates them on first use and copies them when
    // another collection shares them. The copy keeps the insertion numbers and `prossimo`, so a
    // mark taken before is still good. Iterators found earlier may belong to the shared items, so
    // look keys up after this call.
    if (!d_)
        d_ = std::make_shared<Dati>();
    else if (d_.use_count() > 1)
        d_ = std::make_shared<Dati>(*d_);
    return *d_;
}

bool DatiQuadro::Contiene(const QString &chiave) const
{
    return dati().indice.contains(ChiaveSenzaCaso{chiave});
}

const mdDato *DatiQuadro::Trova(const QString &chiave) const
{
    const Dati &d = dati();
    const auto it = d.indice.constFind(ChiaveSenzaCaso{chiave});
    if (it == d.indice.constEnd())
        return nullptr;
    // The pointer outlives additions and removals of other items, since map nodes do not move. It
    // ends when this item is replaced or removed or the collection is cleared, and after a write
    // that had to copy shared items it still points to the old ones.
    return &d.elementi.at(it.value());
}

QVariant DatiQuadro::Valore(const QString &chiave) const
{
    const mdDato *d = Trova(chiave);
    return d ? d->Valore : QVariant();
}

void DatiQuadro::Aggiungi(const mdDato &dato)
{
    Dati &d = modificabili();
    const qsizetype prima = d.indice.size();
    // A single lookup both inserts and tests: operator[] adds a missing key, so an unchanged size
    // means the key was there. The throw comes before any item or number has changed.
    uint64_t &n = d.indice[ChiaveSenzaCaso{dato.NomeCampo}];
    if (d.indice.size() == prima)
        throw fv::FvError(457, QStringLiteral("DatiQuadro"),
                          QStringLiteral("Chiave già associata a un elemento dell'insieme: '%1'.").arg(dato.NomeCampo));
    n = d.prossimo;
    d.elementi.emplace_hint(d.elementi.end(), d.prossimo++, dato);
}

void DatiQuadro::Sostituisci(mdDato &&dato)
{
    Dati &d = modificabili();
    const qsizetype prima = d.indice.size();
    uint64_t &n = d.indice[ChiaveSenzaCaso{dato.NomeCampo}];
    // The old item goes by its old number before the index takes the new one. With B2 at 0 and B12
    // at 1, replacing B2 gives it number 2: the order becomes B12, B2, and DopoLaMarca(2) finds
    // it.
    if (d.indice.size() == prima)
        d.elementi.erase(n);
    n = d.prossimo;
    d.elementi.emplace_hint(d.elementi.end(), d.prossimo++, std::move(dato));
}

bool DatiQuadro::ImpostaValore(const QString &chiave, const QVariant &valore)
{
    // A key that is not there changes nothing, and so copies nothing.
    if (!d_ || (d_.use_count() > 1 && !Contiene(chiave)))
        return false;
    Dati &d = modificabili();
    const auto it = d.indice.constFind(ChiaveSenzaCaso{chiave});
    if (it == d.indice.constEnd())
        return false;
    d.elementi.at(it.value()).Valore = valore;
    return true;
}

bool DatiQuadro::Rimuovi(const QString &chiave)
{
    if (!d_ || (d_.use_count() > 1 && !Contiene(chiave)))
        return false;
    Dati &d = modificabili();
    const auto it = d.indice.find(ChiaveSenzaCaso{chiave});
    if (it == d.indice.end())
        return false;
    // The item goes first because its number is read from the index entry erased next. The number
    // is not used again, so the order and the marks of the other items hold.
    d.elementi.erase(it.value());
    d.indice.erase(it);
    return true;
}

void DatiQuadro::Clear()
{
    // Example: with mark 5 taken, Clear keeps `prossimo` at 5, the next item gets number 5, and
    // DopoLaMarca(5) finds it.
    if (!d_)
        return;
    // What is added afterwards still comes after every mark taken before.
    const uint64_t prossimo = d_->prossimo;
    if (d_.use_count() > 1) {
        // Shared items belong to the other collection too, so this one takes a new empty set and
        // leaves them untouched.
        d_ = std::make_shared<Dati>();
    } else {
        d_->elementi.clear();
        d_->indice.clear();
    }
    d_->prossimo = prossimo;
}

// --- ArrayModuli ---------------------------------------------------------------

DatiQuadro &ArrayModuli::operator()(int modulo)
{
    if (modulo < 1 || modulo > UBound())
        throw fv::FvError(9, QStringLiteral("mdDatiDichiarazione"),
                          QStringLiteral("Indice non compreso nell'intervallo: modulo %1.").arg(modulo));
    return moduli_[static_cast<size_t>(modulo - 1)];
}

const DatiQuadro &ArrayModuli::operator()(int modulo) const
{
    // The cast only reuses the range check and the lookup; the other overload changes nothing
    // itself.
    return const_cast<ArrayModuli &>(*this)(modulo);
}

void ArrayModuli::Ridimensiona(int n)
{
    // A count of 0 or less still leaves module 1. Shrinking drops the last modules with their
    // data, and any resize can move the rest, so do not hold a reference to a module across it.
    moduli_.resize(static_cast<size_t>(std::max(n, 1)));
}

void ArrayModuli::Azzera()
{
    // Resizing alone would keep module 1 with its data. The new module numbers its items from 0
    // again, unlike DatiQuadro::Clear, so marks taken before must not be used on it.
    moduli_.clear();
    moduli_.resize(1);
}

// --- the model's operations -----------------------------------------------------------

QString TrimSpazi(const QString &testo)
{
    qsizetype b = 0, e = testo.size();
    while (b < e && testo[b] == u' ')
        ++b;
    while (e > b && testo[e - 1] == u' ')
        --e;
    return testo.mid(b, e - b);
}

QString TestoDato(const QVariant &valore)
{
    // A text, as most values are, is trimmed where it lies.
    if (testo(valore))
        return TrimSpazi(*static_cast<const QString *>(valore.constData()));
    return TrimSpazi(TestoDiValore(valore));
}

QString CodiceDichiarazione()
{
    // Only the padding at the end goes; a blank in front would stay. With no declaration open the
    // result is empty.
    QString c = CodiceCorrente;
    while (c.endsWith(u' '))
        c.chop(1);
    return c;
}

void InizializzaDati()
{
    righeNonGestite.clear();
    collIVA.Clear();
    collIVC.Clear();
    // The page collections are reached through the catalogue alone, so a collection without a row
    // there would carry its data into the next declaration.
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (p.moduli)
            p.moduli->Azzera();
        else if (p.dati)
            p.dati->Clear();
    }
}

int ByteModuli()
{
    const QVariant v = collIVA.Valore(QStringLiteral("B29"));
    if (!v.isValid())
        return -1;
    // An absent, unreadable or out-of-range count gives -1, which keeps these cases apart from a
    // stored count of 0.
    const auto c = comeImporto(v);
    return c ? NumeroModuli(*c).value_or(-1) : -1;
}

std::optional<int> NumeroModuli(fv::Currency importo)
{
    // Rounding comes before the range check: 255.4 becomes 255 and is accepted, 255.5 becomes 256
    // and is refused, and -0.5 becomes 0 and is accepted.
    const fv::Currency r = importo.rounded(0);
    if (r < fv::Currency() || r > fv::Currency::fromUnits(255))
        return std::nullopt;
    return static_cast<int>(r.units());
}

void RidimensionaModuli()
{
    int n = 1;
    if (collIVA.Contiene(QStringLiteral("B29"))) {
        const int b = ByteModuli();
        // A count outside 1..255 cannot be the number of modules: the
        // modules in hand stay.
        n = b >= 1 ? b : collVA.UBound();
    }
    // With arrays of 5 modules, a "B29" of 3 drops modules 4 and 5 with their data, while a "B29"
    // of 0 gives n = 5 and changes nothing.
    if (n == collVA.UBound())
        return;
    ridimensionaTutti(n);
}

namespace {

// AggiungiDato for a code already trimmed.
void poniDato(DatiQuadro &quadro, const QString &codice, const QVariant &valore)
{
    // An empty field is kept as no item at all. Texts are not trimmed or read as numbers here, so
    // "0" or a lone blank is stored.
    if ((importo(valore) && valore.value<fv::Currency>().isZero()) || (fv::interoBreve(valore) && valore.toInt() == 0) ||
        (testo(valore) && static_cast<const QString *>(valore.constData())->isEmpty())) {
        quadro.Rimuovi(codice);
        return;
    }
    // The item moves to the end even when its value is the same as before, so DopoLaMarca reports
    // every field written, not only those that changed.
    quadro.Sostituisci(mdDato{codice, valore});
}

} // namespace

void AggiungiDato(DatiQuadro &quadro, QString &nomeCampo, const QVariant &valore)
{
    nomeCampo = TrimSpazi(nomeCampo);
    poniDato(quadro, nomeCampo, valore);
}

void AggiungiDato(DatiQuadro &quadro, const QString &nomeCampo, const QVariant &valore)
{
    poniDato(quadro, TrimSpazi(nomeCampo), valore);
}

fv::Currency ValoreImporto(const DatiQuadro &quadro, const QString &nomeCampo)
{
    const mdDato *d = quadro.Trova(nomeCampo);
    const auto c = d ? comeImporto(d->Valore) : std::nullopt;
    // Absent, unreadable and truly zero fields look the same to the caller; Trova tells whether an
    // item is there.
    return c ? *c : fv::Currency();
}

QVariant ValoreDichiarazione(const QString &nomeCampo, int modulo)
{
    // Upper case is needed for the test on "B" and the page letters; the lookup ignores case, so
    // "B24M" still finds "B24m".
    const QString codice = TrimSpazi(nomeCampo).toUpper();
    if (codice.startsWith(u'B'))
        return modulo == 1 ? collIVA.Valore(codice) : QVariant();
    const DescrizionePagina *pagina = PaginaDaLettere(codice.left(2));
    const DatiQuadro *quadro = pagina ? pagina->modulo(modulo) : nullptr;
    return quadro ? quadro->Valore(codice) : QVariant();
}

namespace {

QString nome(const DatiQuadro &q, const char *a, const char *b, const char *c)
{
    QString out;
    for (const char *codice : {a, b, c}) {
        const mdDato *d = q.Trova(QString::fromLatin1(codice));
        // Each box found adds its text and one blank, and the last blank is trimmed on return:
        // "ALFA" and "BETA" give "ALFA BETA". All three boxes are joined when all are present.
        if (d)
            out += TrimSpazi(TestoDiValore(d->Valore)) + u' ';
    }
    return TrimSpazi(out);
}

} // namespace

namespace {

QString nomeDelleIntestazioni(const DatiQuadro &dichiarazione, const DatiQuadro &comunicazione)
{
    const QString t = nome(dichiarazione, "B14", "B12", "B13");
    // The communication is used only when the annual return yields no name at all; boxes of the
    // two are never mixed.
    return t.isEmpty() ? nome(comunicazione, "B9", "B10", "B11") : t;
}

} // namespace

AnagraficaCatalogo AnagraficaDelCatalogo(const DatiQuadro &dichiarazione, const DatiQuadro &comunicazione)
{
    AnagraficaCatalogo a;
    const QString b2 = QStringLiteral("B2");
    // Presence decides, not content: a "B2" in the annual return is taken even if its text is
    // blank, and the communication is not consulted.
    if (const mdDato *cf = dichiarazione.Trova(b2) ? dichiarazione.Trova(b2) : comunicazione.Trova(b2))
        a.codiceFiscale = TestoDato(cf->Valore);
    // Stored as shown: no blank after the name.
    a.denominazione = nomeDelleIntestazioni(dichiarazione, comunicazione).left(59).trimmed();
    a.chiaveAnagrafica = SoloAlfanumerici(a.denominazione, true);
    return a;
}

QString VoceRecenteDichiarazione()
{
    const AnagraficaCatalogo a = AnagraficaDelCatalogo(collIVA, collIVC);
    QString voce = TrimSpazi(CodiceCorrente) + QStringLiteral(": ") + a.denominazione;
    if (a.codiceFiscale)
        voce += QStringLiteral(" (") + TrimSpazi(*a.codiceFiscale) + u')';
    return voce;
}

QString DescrizioneDichiarazione(bool conCodice, bool conCodiceFiscale)
{
    QString t = nomeDelleIntestazioni(collIVA, collIVC);
    if (conCodiceFiscale) {
        // Only the annual return is searched for the fiscal code here, and the name is not cut, so
        // the result can differ from VoceRecenteDichiarazione.
        const mdDato *cf = collIVA.Trova(QStringLiteral("B2"));
        if (cf)
            t += QStringLiteral(" (") + TrimSpazi(TestoDiValore(cf->Valore)) + u')';
    }
    if (conCodice)
        t = TrimSpazi(CodiceCorrente) + QStringLiteral(": ") + t;
    return t;
}

bool CaricaRigaDichiarazione(const QString &nomeCampo, const QVariant &valore, int modulo)
{
    const QString codice = TrimSpazi(nomeCampo);
    // Case matters here, unlike in ValoreDichiarazione: a code beginning with a small "b" is not
    // taken as a header field.
    if (codice.startsWith(u'B')) {
        poniDato(collIVA, codice, valore);
        if (codice == QLatin1String("B29")) {
            const auto n = comeImporto(valore);
            // The row must already be stored, because RidimensionaModuli reads the count back from
            // collIVA. Header codes sort before page codes, so the arrays are normally sized
            // before any page row arrives.
            if (n && *n > fv::Currency::fromUnits(1))
                RidimensionaModuli();
        }
        return true;
    }
    const DescrizionePagina *pagina = PaginaDaLettere(QStringView(codice).left(2));
    if (pagina && pagina->conModuli()) {
        if (modulo < 1 || modulo > 255)
            return false;
        // Stored rows win over the count: with "B29" at 3, a row of module 5 grows every array to
        // 5, not just its own page's.
        if (modulo > pagina->moduli->UBound())
            ridimensionaTutti(modulo);
        poniDato((*pagina->moduli)(modulo), codice, valore);
        return true;
    }
    if (pagina) {
        poniDato(*pagina->dati, codice, valore);
        return true;
    }
    // A code that is empty once trimmed is stored nowhere and still answers true, so it does not
    // count as a row the model cannot hold.
    return codice.isEmpty();
}

void ChiudiDichiarazione(bool silenzioso)
{
    // The model is emptied before the window is called, so whatever the window reads from it
    // already shows no open declaration.
    CodiceCorrente = QString(10, u' ');
    DichiarazioneNuova = false;
    InizializzaDati();
    if (!silenzioso) {
        finestraPrincipale().TogliSegnoRecente();
        finestraPrincipale().AggiornaStatusBar();
    }
    finestraPrincipale().AttivaOpzione(0, false);
}

namespace {

// A blank or a control character.
bool vuoto(QChar c)
{
    // Characters above 0x7F, the no-break space among them, count as content.
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

// A collection of the declaration as the header rule reads and changes it.
class IntestazioneDiQuadro : public IntestazioneDaRegolare {
public:
    // Only a reference is held: the collection must outlive this object, and changes reach it at
    // once.
    explicit IntestazioneDiQuadro(DatiQuadro &quadro) : quadro_(quadro) {}
    CaselleRiempite riempite() const override
    {
        CaselleRiempite r;
        for (const mdDato &d : quadro_) {
            if (!d.Valore.isValid())
                continue;
            const QString testo = TestoDato(d.Valore);
            // One character that is not blank is enough to make a box filled; a value of tabs
            // alone leaves it out.
            if (std::any_of(testo.begin(), testo.end(), [](QChar c) { return !vuoto(c); }))
                r.aggiungi(QStringView(d.NomeCampo).trimmed());
        }
        return r;
    }
    // A control character is a blank, as the save reads it: a box holding
    // nothing else is empty.
    QString valore(const QString &codice) const override
    {
        const mdDato *d = quadro_.Trova(codice);
        if (!d)
            return {};
        QString testo = TestoDato(d->Valore);
        // Works on a copy, so the stored value keeps its control characters. A tab between "A" and
        // "B" reads as "A B", and tabs at the ends disappear with the final trim.
        for (QChar &c : testo)
            if (vuoto(c))
                c = u' ';
        return TrimSpazi(testo);
    }
    void imposta(const QString &codice, const QString &valore) override
    {
        if (valore.isEmpty())
            quadro_.Rimuovi(codice);
        else if (!quadro_.ImpostaValore(codice, valore))
            AggiungiDato(quadro_, codice, valore);
    }

private:
    DatiQuadro &quadro_;
};

} // namespace

QList<ModificaFrontespizio> FrontespizioComeLePagine(DatiQuadro &intestazione, ModuloDiCasella modulo)
{
    IntestazioneDiQuadro i(intestazione);
    // The cast selects the overload that works on the interface; its edits land in `intestazione`
    // through the adapter, so only the list of changes is returned.
    return FrontespizioComeLePagine(static_cast<IntestazioneDaRegolare &>(i), modulo);
}

QString NotaDelFrontespizio(const ModificaFrontespizio &m)
{
    const bool comunicazione = m.modulo == ModuloDiCasella::Comunicazione;
    const QString intero = ValoreIntero(m.codice, m.modulo);
    if (intero.isEmpty())
        return m.nota(NomeDellaCasella(m.codice, 0, comunicazione));
    // No box shows a value given whole: the page of its boxes says where.
    std::optional<CasellaDiPagina> dove;
    // The page lookup may not be installed, or may find no page. The note then starts with the
    // description itself, its first letter made a capital.
    if (const auto &cerca = servizi().CasellaDellaPagina)
        dove = cerca(m.codice, comunicazione);
    return m.nota(dove ? dove->pagina + QStringLiteral(", ") + intero : intero.left(1).toUpper() + intero.mid(1));
}

} // namespace dicor
