#include "workflow/ElencoSelezione.h"
#include "app/fvGestioneTabelle.h"

namespace dicor {

QString VoceCatalogo::ragioneSociale() const
{
    return denominazione + QStringLiteral(" (") + codiceFiscale + u')';
}

QString VoceCatalogo::valuta() const
{
    return inLire ? QStringLiteral("L.") : QStringLiteral("€");
}

std::optional<QList<VoceCatalogo>> LeggiCatalogo(OrdineCatalogo ordine)
{
    if (!DatabaseAperto(ChiaveDbIva))
        return std::nullopt;
    const QString sql = QStringLiteral("SELECT ModelloInLire, Codice, Denominazione, CodiceFiscale, CodiceFornitura, "
                                       "CodiceFornituraIVC, CampiCompilati, RecordB, InvioComunicazione "
                                       "FROM Catalogo ORDER BY ")
        + (ordine == OrdineCatalogo::CodiceFiscale ? QStringLiteral("CodiceFiscale, Codice")
                                                   : QStringLiteral("ChiaveAnagrafica, Codice"));
    try {
        auto rs = DatabaseRegistrato(ChiaveDbIva).OpenRecordset(sql, dbOpenSnapshot);
        QList<VoceCatalogo> voci;
        voci.reserve(rs->RecordCount());
        for (; !rs->Eof(); rs->MoveNext()) {
            VoceCatalogo v;
            const QVariant lire = rs->Campo(0);
            v.inLire = !lire.isNull() && lire.toBool();
            v.codice = rs->Campo(1).toString();
            v.denominazione = rs->Campo(2).toString();
            v.codiceFiscale = rs->Campo(3).toString();
            v.codiceFornitura = rs->Campo(4).toString();
            v.codiceFornituraIVC = rs->Campo(5).toString();
            v.campiCompilati = rs->Campo(6).toInt();
            v.recordB = rs->Campo(7).toString();
            const QVariant invio = rs->Campo(8);
            v.invioComunicazione = !invio.isNull() && invio.toBool();
            voci.append(std::move(v));
        }
        return voci;
    } catch (const fv::FvError &) {
        return std::nullopt;
    }
}

QString ChiaveCodiceFiscale(const QString &codiceFiscale)
{
    return codiceFiscale.trimmed().toUpper();
}

void ElencoSelezione::Aggiungi(const VoceCatalogo &voce, const QString &stato)
{
    righe_.append({voce, stato, false});
}

bool ElencoSelezione::Cambia(int riga)
{
    if (riga < 0 || riga >= righe_.size())
        return false;
    RigaSelezione &r = righe_[riga];
    if (r.selezionata()) {
        r.stato = QStringLiteral("NO");
        r.grassetto = false;
        return true;
    }
    if (r.voce.codice.trimmed().isEmpty())
        return false;
    r.stato = QStringLiteral("SI");
    r.grassetto = true;
    return true;
}

bool ElencoSelezione::CambiaConMenu(int voceMenu, const RigaSelezione &riga)
{
    const bool si = riga.selezionata();
    const bool inviata = riga.inviata();
    switch (voceMenu) {
    case SelezionaNonInviate: return !si && !inviata;
    case SelezionaInviate: return !si && inviata;
    case SelezionaTutte: return !si;
    case EscludiNonInviate: return si && !inviata;
    case EscludiInviate: return si && inviata;
    case EscludiTutte: return si;
    case InvertiSelezione: return true;
    default: return false;
    }
}

QList<int> ElencoSelezione::ApplicaMenu(int voceMenu)
{
    QList<int> cambiate;
    for (int i = 0; i < righe_.size(); ++i)
        if (CambiaConMenu(voceMenu, righe_[i]) && Cambia(i))
            cambiate.append(i);
    return cambiate;
}

int ElencoSelezione::NumeroSelezionate() const
{
    int n = 0;
    for (const RigaSelezione &r : righe_)
        n += r.selezionata() ? 1 : 0;
    return n;
}

} // namespace dicor
