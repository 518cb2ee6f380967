#include "app/mdDatiDichiarazione.h"
#include "app/FinestraPrincipale.h"
#include "app/fvGestioneStringhe.h"
#include "platform/FvError.h"
#include "platform/ItalianText.h"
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

ArrayModuli *const kArrayModuli[] = {&collVA, &collVB, &collVE, &collVF, &collVJ, &collVL, &collV1};
DatiQuadro *const kQuadriSingoli[] = {&collIVA, &collIVC, &collVC, &collVD, &collVH, &collVK, &collVO, &collVT, &collVX};

bool interoBreve(const QVariant &v)
{
    // The small integers of the model (a check box's 1, a module count).
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

bool intero(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return interoBreve(v);
    }
}

bool importo(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<fv::Currency>();
}

bool testo(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

// The value as an amount; nullopt when it is not a number.
std::optional<fv::Currency> comeImporto(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    try {
        if (importo(v))
            return v.value<fv::Currency>();
        if (intero(v))
            return fv::Currency::fromUnits(v.toLongLong());
        switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            if (!std::isfinite(v.toDouble()))
                return std::nullopt;
            return fv::Currency::fromDecimalString(QString::number(v.toDouble(), 'f', 6));
        case QMetaType::Bool:
            return fv::Currency::fromUnits(v.toBool() ? -1 : 0);
        case QMetaType::QString:
            return fv::italiano::parseAmount(v.toString());
        default:
            return std::nullopt;
        }
    } catch (const fv::FvError &) {
        return std::nullopt;
    }
}

} // namespace

// --- DatiQuadro --------------------------------------------------------------

bool DatiQuadro::Contiene(const QString &chiave) const
{
    return indice_.contains(piega(chiave));
}

const mdDato *DatiQuadro::Trova(const QString &chiave) const
{
    auto it = indice_.constFind(piega(chiave));
    if (it == indice_.constEnd())
        return nullptr;
    return &elementi_.at(it.value());
}

QVariant DatiQuadro::Valore(const QString &chiave) const
{
    const mdDato *d = Trova(chiave);
    return d ? d->Valore : QVariant();
}

void DatiQuadro::Aggiungi(const mdDato &dato)
{
    const QString k = piega(dato.NomeCampo);
    if (indice_.contains(k))
        throw fv::FvError(457, QStringLiteral("DatiQuadro"),
                          QStringLiteral("Chiave già associata a un elemento dell'insieme: '%1'.").arg(dato.NomeCampo));
    const uint64_t n = prossimo_++;
    elementi_.emplace(n, dato);
    indice_.insert(k, n);
}

bool DatiQuadro::Rimuovi(const QString &chiave)
{
    auto it = indice_.find(piega(chiave));
    if (it == indice_.end())
        return false;
    elementi_.erase(it.value());
    indice_.erase(it);
    return true;
}

void DatiQuadro::Clear()
{
    elementi_.clear();
    indice_.clear();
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
    return const_cast<ArrayModuli &>(*this)(modulo);
}

void ArrayModuli::Ridimensiona(int n)
{
    moduli_.resize(static_cast<size_t>(std::max(n, 1)));
}

void ArrayModuli::Azzera()
{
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
    return TrimSpazi(TestoDiValore(valore));
}

QString CodiceDichiarazione()
{
    QString c = CodiceCorrente;
    while (c.endsWith(u' '))
        c.chop(1);
    return c;
}

void InizializzaDati()
{
    righeNonGestite.clear();
    for (ArrayModuli *a : kArrayModuli)
        a->Azzera();
    for (DatiQuadro *q : kQuadriSingoli)
        q->Clear();
}

int ByteModuli()
{
    const QVariant v = collIVA.Valore(QStringLiteral("B29"));
    if (!v.isValid())
        return -1;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    const auto c = comeImporto(v);
    if (!c)
        return -1;
    const fv::Currency r = c->rounded(0);
    if (r < fv::Currency() || r > fv::Currency::fromUnits(255))
        return -1;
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
    if (n == collVA.UBound())
        return;
    for (ArrayModuli *a : kArrayModuli)
        a->Ridimensiona(n);
}

void AggiungiDato(DatiQuadro &quadro, QString &nomeCampo, const QVariant &valore)
{
    nomeCampo = TrimSpazi(nomeCampo);
    quadro.Rimuovi(nomeCampo);
    if ((importo(valore) && valore.value<fv::Currency>().isZero()) || (interoBreve(valore) && valore.toInt() == 0))
        return;
    if (testo(valore) && valore.toString().isEmpty())
        return;
    quadro.Aggiungi(mdDato{nomeCampo, valore});
}

void AggiungiDato(DatiQuadro &quadro, const QString &nomeCampo, const QVariant &valore)
{
    QString nome = nomeCampo;
    AggiungiDato(quadro, nome, valore);
}

fv::Currency ValoreImporto(const DatiQuadro &quadro, const QString &nomeCampo)
{
    const auto c = comeImporto(quadro.Valore(nomeCampo));
    return c ? *c : fv::Currency();
}

namespace {

QString nome(const DatiQuadro &q, const char *a, const char *b, const char *c)
{
    QString out;
    for (const char *codice : {a, b, c}) {
        const mdDato *d = q.Trova(QString::fromLatin1(codice));
        if (d)
            out += TrimSpazi(TestoDiValore(d->Valore)) + u' ';
    }
    return TrimSpazi(out);
}

} // namespace

QString DescrizioneDichiarazione(bool conCodice, bool conCodiceFiscale)
{
    QString t = nome(collIVA, "B14", "B12", "B13");
    if (t.isEmpty())
        t = nome(collIVC, "B9", "B10", "B11");
    if (conCodiceFiscale) {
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
    if (codice.startsWith(u'B')) {
        AggiungiDato(collIVA, codice, valore);
        if (codice == QLatin1String("B29")) {
            const auto n = comeImporto(valore);
            if (n && *n > fv::Currency::fromUnits(1))
                RidimensionaModuli();
        }
        return true;
    }
    const QString pagina = codice.left(2);
    const std::pair<const char *, DatiQuadro *> singoli[] = {
        {"VC", &collVC}, {"VD", &collVD}, {"VH", &collVH}, {"VK", &collVK},
        {"VO", &collVO}, {"VT", &collVT}, {"VX", &collVX},
    };
    for (const auto &[p, quadro] : singoli)
        if (pagina == QLatin1String(p)) {
            AggiungiDato(*quadro, codice, valore);
            return true;
        }
    const std::pair<const char *, ArrayModuli *> perModulo[] = {
        {"VA", &collVA}, {"VB", &collVB}, {"VE", &collVE}, {"VF", &collVF},
        {"VJ", &collVJ}, {"VL", &collVL}, {"V1", &collV1},
    };
    for (const auto &[p, array] : perModulo)
        if (pagina == QLatin1String(p)) {
            if (modulo < 1 || modulo > 255)
                return false;
            if (modulo > array->UBound())
                for (ArrayModuli *a : kArrayModuli)
                    a->Ridimensiona(modulo);
            AggiungiDato((*array)(modulo), codice, valore);
            return true;
        }
    return codice.isEmpty();
}

void ChiudiDichiarazione(bool silenzioso)
{
    CodiceCorrente = QString(10, u' ');
    DichiarazioneNuova = false;
    InizializzaDati();
    if (!silenzioso) {
        finestraPrincipale().TogliSegnoRecente();
        finestraPrincipale().AggiornaStatusBar();
    }
    finestraPrincipale().AttivaOpzione(0, false);
}

} // namespace dicor
