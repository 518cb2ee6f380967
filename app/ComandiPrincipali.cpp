#include "app/ComandiPrincipali.h"

#include <cmath>

namespace dicor {

QString TitoloProgramma()
{
    // The edition year sits in its own pieces so that the next edition
    // changes them alone.
    const QString anno = QStringLiteral("16");
    const QString periodo = QStringLiteral("15");
    return QStringLiteral("DICOR 20") + anno + QStringLiteral(" - Modello DICOR 20") + anno
        + QStringLiteral(" (Periodo d'imposta 20") + periodo
        + QStringLiteral(") e Comunicazione Annuale Dati IVA");
}

const QStringList &ChiaviPagine()
{
    static const QStringList chiavi = {
        QStringLiteral("QuadroComunicazione"), QStringLiteral("QuadroInformativa"),
        QStringLiteral("QuadroDatiAnagrafici"), QStringLiteral("QuadroAttestazioni"),
        QStringLiteral("QuadroVA"), QStringLiteral("QuadroVB"), QStringLiteral("QuadroVC"),
        QStringLiteral("QuadroVD"), QStringLiteral("QuadroVE"), QStringLiteral("QuadroVF"),
        QStringLiteral("QuadroVJ"), QStringLiteral("QuadroVH"), QStringLiteral("QuadroVK"),
        QStringLiteral("QuadroVL"), QStringLiteral("QuadroVT"), QStringLiteral("QuadroVX"),
        QStringLiteral("QuadroVO"),
    };
    return chiavi;
}

const QStringList &ChiaviConDichiarazione()
{
    static const QStringList chiavi = {
        QStringLiteral("Chiudi"), QStringLiteral("Salva"), QStringLiteral("SalvaConNome"),
        QStringLiteral("Elimina"), QStringLiteral("StampaSingolaIVC"),
        QStringLiteral("QuadroComunicazione"), QStringLiteral("StampaSingola"),
        QStringLiteral("QuadroInformativa"), QStringLiteral("QuadroDatiAnagrafici"),
        QStringLiteral("QuadroVT"), QStringLiteral("QuadroVX"), QStringLiteral("QuadroAttestazioni"),
        QStringLiteral("QuadroVA"), QStringLiteral("QuadroVB"), QStringLiteral("QuadroVC"),
        QStringLiteral("QuadroVD"), QStringLiteral("QuadroVE"), QStringLiteral("QuadroVF"),
        QStringLiteral("QuadroVJ"), QStringLiteral("QuadroVH"), QStringLiteral("QuadroVK"),
        QStringLiteral("QuadroVL"), QStringLiteral("QuadroVO"),
    };
    return chiavi;
}

const QStringList &PulsantiConDichiarazione()
{
    static const QStringList chiavi = {QStringLiteral("Chiudi"), QStringLiteral("Salva"),
                                       QStringLiteral("SalvaConNome"), QStringLiteral("EliminaIVA")};
    return chiavi;
}

bool RichiedeDichiarazioneAperta(const QString &chiave)
{
    static const QSet<QString> comandi = [] {
        QSet<QString> s = {QStringLiteral("Chiudi"),     QStringLiteral("Salva"),
                           QStringLiteral("SalvaConNome"), QStringLiteral("Elimina"),
                           QStringLiteral("EliminaIVA"), QStringLiteral("EliminaIVC"),
                           QStringLiteral("StampaSingola")};
        for (const QString &p : ChiaviPagine())
            s.insert(p);
        return s;
    }();
    return comandi.contains(chiave);
}

bool ComandoDisponibile(const QString &chiave, bool dichiarazioneAperta)
{
    if (RichiedeDichiarazioneAperta(chiave))
        return dichiarazioneAperta;
    if (chiave == QLatin1String("ConfigurazioneRete"))
        return !dichiarazioneAperta;
    return true;
}

namespace {

class Chiusa final : public LetturaDichiarazione {
public:
    bool aperta() const override { return false; }
    std::optional<QString> campoIntestazione(const QString &) const override { return std::nullopt; }
    bool paginaConDati(const QString &, int) const override { return false; }
    QString descrizione() const override { return QString(); }
    QString codiceCorrente() const override { return QString(); }
};

} // namespace

const LetturaDichiarazione &DichiarazioneChiusa()
{
    static const Chiusa chiusa;
    return chiusa;
}

namespace {
const LetturaDichiarazione *g_lettura = nullptr;
}

void ImpostaLetturaDichiarazione(const LetturaDichiarazione *lettura)
{
    g_lettura = lettura;
}

const LetturaDichiarazione &LetturaCorrente()
{
    return g_lettura ? *g_lettura : DichiarazioneChiusa();
}

int NumeroModuli(const LetturaDichiarazione &d)
{
    if (!d.aperta())
        return 0;
    const std::optional<QString> b29 = d.campoIntestazione(QStringLiteral("B29"));
    if (!b29)
        return 0;
    QString testo = b29->trimmed();
    testo.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valore = testo.toDouble(&ok);
    if (!ok || !std::isfinite(valore))
        return 0;
    // A byte: rounded half to even, 0..255; anything else cannot be read.
    const double arrotondato = std::nearbyint(valore);
    if (arrotondato < 0 || arrotondato > 255)
        return 0;
    return static_cast<int>(arrotondato);
}

QSet<QString> PagineConSegno(bool abilita, const LetturaDichiarazione &d)
{
    QSet<QString> segni;
    if (!abilita || !d.aperta())
        return segni;

    bool vaVb = false, ve = false, vf = false, vj = false, vl = false;
    const int moduli = NumeroModuli(d);
    for (int i = 1; i <= moduli; ++i) {
        vaVb = vaVb || d.paginaConDati(QStringLiteral("VA"), i) || d.paginaConDati(QStringLiteral("VB"), i);
        ve = ve || d.paginaConDati(QStringLiteral("VE"), i);
        vf = vf || d.paginaConDati(QStringLiteral("VF"), i);
        vj = vj || d.paginaConDati(QStringLiteral("VJ"), i);
        vl = vl || d.paginaConDati(QStringLiteral("VL"), i);
    }
    if (vaVb) {
        segni.insert(QStringLiteral("QuadroVA"));
        segni.insert(QStringLiteral("QuadroVB"));
    }
    if (ve) segni.insert(QStringLiteral("QuadroVE"));
    if (vf) segni.insert(QStringLiteral("QuadroVF"));
    if (vj) segni.insert(QStringLiteral("QuadroVJ"));
    if (vl) segni.insert(QStringLiteral("QuadroVL"));

    for (const char *pagina : {"VT", "VX", "VC", "VD", "VH", "VK", "VO"}) {
        const QString p = QString::fromLatin1(pagina);
        if (d.paginaConDati(p, 0))
            segni.insert(QStringLiteral("Quadro") + p);
    }
    return segni;
}

QString TestoContribuente(const QString &descrizione)
{
    if (descrizione.isEmpty())
        return QStringLiteral("CONTRIBUENTE: Nuova dichiarazione");
    return QStringLiteral("CONTRIBUENTE: ") + descrizione;
}

std::optional<QString> TestoModuli(const LetturaDichiarazione &d)
{
    const std::optional<QString> b29 = d.campoIntestazione(QStringLiteral("B29"));
    if (!b29)
        return std::nullopt;
    return QStringLiteral("Numero di moduli: ") + *b29 + QLatin1Char(' ');
}

QString TestoValuta()
{
    return QStringLiteral("VALUTA: Euro");
}

int NumeroVoceRecente(const QString &chiave)
{
    static const QString prefisso = QStringLiteral("MRUList");
    if (chiave.size() != prefisso.size() + 1 || !chiave.startsWith(prefisso))
        return 0;
    const QChar c = chiave.back();
    if (c < QLatin1Char('1') || c > QLatin1Char('0' + kVociRecenti))
        return 0;
    return c.unicode() - '0';
}

QString CodiceVoceRecente(const QString &voce)
{
    const qsizetype due = voce.indexOf(QLatin1Char(':'));
    if (due < 0)
        return QString();
    return voce.left(due).trimmed();
}

} // namespace dicor
