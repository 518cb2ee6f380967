#include "workflow/ElencoSelezione.h"
#include "app/fvGestioneTabelle.h"
#include <algorithm>

namespace dicor {

QString VoceCatalogo::ragioneSociale() const
{
    return denominazione + QStringLiteral(" (") + codiceFiscale + u')';
}

QString VoceCatalogo::valuta() const
{
    return inLire ? QStringLiteral("L.") : QStringLiteral("€");
}

QString VoceCatalogo::intermediarioRecordB() const
{
    if (sintesiB)
        return sintesiB->intermediario.trimmed();
    return recordB.mid(1723, 16).trimmed();
}

bool VoceCatalogo::haRecordB() const
{
    if (sintesiB)
        return sintesiB->presente;
    return !recordB.trimmed().isEmpty();
}

bool LeggiCatalogo(OrdineCatalogo ordine, RecordBCatalogo recordB, const std::function<void(VoceCatalogo &&)> &voce,
                   const std::function<void(qsizetype)> &righe)
{
    if (!DatabaseAperto(ChiaveDbIva))
        return false;
    const bool intero = recordB == RecordBCatalogo::Intero;
    // Without the whole record: whether it holds more than white space (as
    // QString::trimmed sees it for these characters) and the intermediary.
    const QString colonneB = intero
        ? QStringLiteral("RecordB, NULL")
        : QStringLiteral("trim(coalesce(RecordB, ''), ' ' || char(9, 10, 11, 12, 13)) <> '', "
                         "substr(RecordB, 1724, 16)");
    const QString sql = QStringLiteral("SELECT ModelloInLire, Codice, Denominazione, CodiceFiscale, CodiceFornitura, "
                                       "CodiceFornituraIVC, CampiCompilati, ")
        + colonneB + QStringLiteral(", InvioComunicazione FROM Catalogo ORDER BY ")
        + (ordine == OrdineCatalogo::CodiceFiscale ? QStringLiteral("CodiceFiscale, Codice")
                                                   : QStringLiteral("ChiaveAnagrafica, Codice"));
    try {
        Database &db = DatabaseRegistrato(ChiaveDbIva);
        // A new archive has no catalogue until its first return is saved:
        // it lists nothing.
        if (!db.EsisteTabella(QStringLiteral("Catalogo")))
            return true;
        if (righe)
            righe(db.Valore(QStringLiteral("SELECT count(*) FROM Catalogo")).toLongLong());
        // One row at a time, straight to the caller.
        auto rs = db.Leggi(sql);
        while (rs->Avanza()) {
            VoceCatalogo v;
            const QVariant lire = rs->Campo(0);
            v.inLire = !lire.isNull() && lire.toBool();
            v.codice = rs->Testo(1);
            // Names stored with a trailing blank are shown without it.
            v.denominazione = rs->Testo(2).trimmed();
            v.codiceFiscale = rs->Testo(3);
            v.codiceFornitura = rs->Testo(4);
            v.codiceFornituraIVC = rs->Testo(5);
            v.campiCompilati = rs->Campo(6).toInt();
            if (intero)
                v.recordB = rs->Testo(7);
            else
                v.sintesiB = VoceCatalogo::SintesiRecordB{rs->Campo(7).toBool(), rs->Testo(8)};
            const QVariant invio = rs->Campo(9);
            v.invioComunicazione = !invio.isNull() && invio.toBool();
            voce(std::move(v));
        }
        return true;
    } catch (const fv::FvError &) {
        return false;
    }
}

std::optional<QList<VoceCatalogo>> LeggiCatalogo(OrdineCatalogo ordine, RecordBCatalogo recordB)
{
    QList<VoceCatalogo> voci;
    if (!LeggiCatalogo(
            ordine, recordB, [&](VoceCatalogo &&v) { voci.append(std::move(v)); },
            [&](qsizetype n) { voci.reserve(n); }))
        return std::nullopt;
    return voci;
}

QString ChiaveCodiceFiscale(const QString &codiceFiscale)
{
    return codiceFiscale.trimmed().toUpper();
}

std::optional<int> NumeroFornitura(const QString &testo)
{
    const QString t = testo.trimmed();
    int n = 0;
    int cifre = 0;
    for (QChar c : t) {
        if (!c.isDigit() || c.unicode() > 127)
            break;
        if (n < 100000)
            n = n * 10 + (c.unicode() - '0');
        ++cifre;
    }
    if (cifre == 0)
        return std::nullopt;
    return n;
}

QString TestoFornitura(int numero)
{
    return QStringLiteral("%1").arg(numero, 3, 10, QChar(u'0'));
}

int ProssimaFornitura(std::optional<int> piuAlto, const QList<int> &usati)
{
    const int prossima = piuAlto ? *piuAlto + 1 : 1;
    if (prossima <= 999)
        return prossima;
    for (int n = 1; n <= 999; ++n)
        if (!usati.contains(n))
            return n;
    return 999;
}

bool HaDichiarazioneAnnuale(const VoceCatalogo &voce)
{
    return voce.haRecordB() && voce.campiCompilati > 0;
}

bool HaDatiIntermediario(const VoceCatalogo &voce, bool comunicazione)
{
    if (comunicazione)
        return voce.invioComunicazione;
    return !voce.intermediarioRecordB().isEmpty();
}

void ElencoSelezione::Aggiungi(const VoceCatalogo &voce, const QString &stato)
{
    righe_.append({voce, stato, false, voce.codiceFornitura, false});
}

void ElencoSelezione::PreparaFornitura(const QList<VoceCatalogo> &catalogo, bool stampa, bool comunicazione)
{
    righe_.clear();
    righe_.reserve(catalogo.size());
    for (const VoceCatalogo &voce : catalogo)
        AccodaFornitura(voce, stampa, comunicazione);
}

void ElencoSelezione::AccodaFornitura(VoceCatalogo voce, bool stampa, bool comunicazione)
{
    if (!comunicazione && !HaDichiarazioneAnnuale(voce))
        return;
    RigaSelezione r;
    r.voce = std::move(voce);
    r.fornitura = comunicazione ? r.voce.codiceFornituraIVC : r.voce.codiceFornitura;
    if (r.fornitura.trimmed().compare(u"XXX", Qt::CaseInsensitive) == 0)
        r.fornitura.clear();
    righe_.append(std::move(r));
    const int i = int(righe_.size()) - 1;
    if (stampa) {
        Cambia(i);
    } else if (!HaDatiIntermediario(righe_[i].voce, comunicazione)) {
        righe_[i].stato = StatoSoloSingola;
        righe_[i].soloSingola = true;
    } else if (righe_[i].inviata()) {
        righe_[i].stato = StatoEsclusa;
    } else {
        Cambia(i);
    }
    // The row keeps of record B only whether it is there: the file reads
    // it again from the catalogue, and the intermediary's code has been
    // weighed above, once.
    VoceCatalogo &v = righe_[i].voce;
    v.sintesiB = VoceCatalogo::SintesiRecordB{v.haRecordB(), QString()};
    v.recordB = QString();
}

bool ElencoSelezione::Cambia(int riga)
{
    if (riga < 0 || riga >= righe_.size())
        return false;
    RigaSelezione &r = righe_[riga];
    if (r.stato == StatoSoloSingola)
        return false;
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
    if (riga.stato == StatoSoloSingola)
        return false;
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

void ElencoSelezione::SceltaSingola(int riga)
{
    if (riga < 0 || riga >= righe_.size())
        return;
    for (int i = 0; i < righe_.size(); ++i) {
        RigaSelezione &r = righe_[i];
        if (i == riga) {
            r.stato = StatoSingolaScelta;
            r.grassetto = true;
        } else {
            r.stato = r.soloSingola ? StatoSoloSingola : StatoEsclusa;
            r.grassetto = false;
        }
    }
}

QList<VoceCatalogo> ElencoSelezione::DaScrivere() const
{
    QList<VoceCatalogo> voci;
    for (const RigaSelezione &r : righe_)
        if (r.daScrivere())
            voci.append(r.voce);
    return voci;
}

qint64 ElencoSelezione::PesoSelezione() const
{
    qint64 peso = 0;
    for (const RigaSelezione &r : righe_)
        if (r.daScrivere())
            peso += std::max(r.voce.campiCompilati, 0) + 1;
    return peso;
}

std::optional<int> ElencoSelezione::FornituraPiuAlta() const
{
    std::optional<int> piuAlta;
    for (const RigaSelezione &r : righe_)
        if (const std::optional<int> n = NumeroFornitura(r.fornitura); n && (!piuAlta || *n > *piuAlta))
            piuAlta = n;
    return piuAlta;
}

QList<int> ElencoSelezione::FornitureUsate() const
{
    QList<int> usate;
    for (const RigaSelezione &r : righe_)
        if (const std::optional<int> n = NumeroFornitura(r.fornitura))
            usate.append(*n);
    return usate;
}

} // namespace dicor
