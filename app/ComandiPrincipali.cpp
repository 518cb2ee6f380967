#include "app/ComandiPrincipali.h"

#include "app/mdDatiDichiarazione.h"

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

bool DichiarazioneAperta()
{
    return !CodiceDichiarazione().isEmpty();
}

namespace {

// Module `modulo` of a page holds a value; a missing module holds none.
bool conDati(const ArrayModuli &pagina, int modulo)
{
    return modulo >= 1 && modulo <= pagina.UBound() && !pagina(modulo).isEmpty();
}

} // namespace

QSet<QString> PagineConSegno(bool abilita)
{
    QSet<QString> segni;
    if (!abilita)
        return segni;

    bool vaVb = false, ve = false, vf = false, vj = false, vl = false;
    const int moduli = qMax(0, ByteModuli());
    for (int i = 1; i <= moduli; ++i) {
        vaVb = vaVb || conDati(collVA, i) || conDati(collVB, i);
        ve = ve || conDati(collVE, i);
        vf = vf || conDati(collVF, i);
        vj = vj || conDati(collVJ, i);
        vl = vl || conDati(collVL, i);
    }
    if (vaVb) {
        segni.insert(QStringLiteral("QuadroVA"));
        segni.insert(QStringLiteral("QuadroVB"));
    }
    if (ve) segni.insert(QStringLiteral("QuadroVE"));
    if (vf) segni.insert(QStringLiteral("QuadroVF"));
    if (vj) segni.insert(QStringLiteral("QuadroVJ"));
    if (vl) segni.insert(QStringLiteral("QuadroVL"));

    const std::pair<const char *, const DatiQuadro *> singole[] = {
        {"QuadroVT", &collVT}, {"QuadroVX", &collVX}, {"QuadroVC", &collVC}, {"QuadroVD", &collVD},
        {"QuadroVH", &collVH}, {"QuadroVK", &collVK}, {"QuadroVO", &collVO},
    };
    for (const auto &[chiave, pagina] : singole)
        if (!pagina->isEmpty())
            segni.insert(QString::fromLatin1(chiave));
    return segni;
}

QString TestoContribuente(const QString &descrizione)
{
    if (descrizione.isEmpty())
        return QStringLiteral("CONTRIBUENTE: Nuova dichiarazione");
    return QStringLiteral("CONTRIBUENTE: ") + descrizione;
}

std::optional<QString> TestoModuli()
{
    const QVariant b29 = collIVA.Valore(QStringLiteral("B29"));
    if (!b29.isValid())
        return std::nullopt;
    return QStringLiteral("Numero di moduli: ") + TestoDato(b29) + QLatin1Char(' ');
}

QString TestoValuta()
{
    return QStringLiteral("VALUTA: Euro");
}

QString TestoVoceRecente(const QString &didascalia)
{
    if (!didascalia.startsWith(QLatin1Char('&')))
        return QString(didascalia).replace(QLatin1Char('&'), QLatin1String("&&"));
    return QLatin1Char('&') + didascalia.mid(1).replace(QLatin1Char('&'), QLatin1String("&&"));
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
