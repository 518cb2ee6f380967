/*
 * Reads the stored returns from the catalogue table one row at a time and keeps them in a compact
 * list whose marks decide which go into a supply or print file. Rows from LeggiCatalogo can be
 * passed to Aggiungi or AccodaFornitura, which both store them through accoda; Cambia, ApplicaMenu
 * and SceltaSingola then change the marks, and DaScrivere gathers the marked rows. Three
 * containers must stay in step: righe_ holds the flags, testi_ the texts at the same row position,
 * stati_ the marks that rows refer to by index. The reason for a failed read lives in one shared
 * text, so fetch it before reading again.
 */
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
    // Positions count from 0 here and from 1 in the SQL substr, so 1723 and 1724 name the same
    // character. A record shorter than that gives an empty text.
    return recordB.mid(1723, 16).trimmed();
}

bool VoceCatalogo::haRecordB() const
{
    if (sintesiB)
        return sintesiB->presente;
    return !recordB.trimmed().isEmpty();
}

namespace {

// One text serves both overloads of LeggiCatalogo, since the one returning a list goes through the
// other. Each call clears it first, so an old failure never outlives a later successful read.
QString &erroreLettura()
{
    static QString e;
    return e;
}

} // namespace

QString ErroreLetturaCatalogo()
{
    return erroreLettura();
}

bool LeggiCatalogo(OrdineCatalogo ordine, RecordBCatalogo recordB, const std::function<void(VoceCatalogo &&)> &voce,
                   const std::function<void(qsizetype)> &righe)
{
    erroreLettura().clear();
    if (!DatabaseAperto(ChiaveDbIva)) {
        erroreLettura() = QStringLiteral("Impossibile leggere l'elenco delle dichiarazioni: l'archivio delle "
                                         "dichiarazioni non è aperto.");
        return false;
    }
    const bool intero = recordB == RecordBCatalogo::Intero;
    // Without the whole record: whether it holds more than white space (as
    // QString::trimmed sees it for these characters) and the intermediary.
    const QString colonneB = intero
        ? QStringLiteral("RecordB, NULL")
        : QStringLiteral("trim(coalesce(RecordB, ''), ' ' || char(9, 10, 11, 12, 13)) <> '', "
                         "substr(RecordB, 1724, 16)");
    // Codice as second sort key gives rows that share the first key a settled order. The fields
    // are read below by position, so a column added or moved here shifts the numbers passed to
    // Campo and Testo.
    const QString sql = QStringLiteral("SELECT ModelloInLire, Codice, Denominazione, CodiceFiscale, CodiceFornitura, "
                                       "CodiceFornituraIVC, CampiCompilati, ")
        + colonneB + QStringLiteral(", InvioComunicazione FROM Catalogo ORDER BY ")
        + (ordine == OrdineCatalogo::CodiceFiscale ? QStringLiteral("CodiceFiscale, Codice")
                                                   : QStringLiteral("ChiaveAnagrafica, Codice"));
    try {
        Database &db = DatabaseRegistrato(ChiaveDbIva);
        // Read again whole, told by `righe` first, when it looked damaged on
        // a mount that showed it late.
        LeggiTabella(ChiaveDbIva, ChiaveCatalogo, [&] {
            // A new archive has no catalogue until its first return is
            // saved: it lists nothing.
            if (!db.EsisteTabella(ChiaveCatalogo))
                return;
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
                // Both forms of the query fill columns 7 and 8 (the whole record is followed by a
                // NULL), which keeps InvioComunicazione at 9 either way. Only one of recordB and
                // sintesiB is set, and haRecordB and intermediarioRecordB rely on that to pick
                // their source.
                if (intero)
                    v.recordB = rs->Testo(7);
                else
                    v.sintesiB = VoceCatalogo::SintesiRecordB{rs->Campo(7).toBool(), rs->Testo(8)};
                const QVariant invio = rs->Campo(9);
                v.invioComunicazione = !invio.isNull() && invio.toBool();
                voce(std::move(v));
            }
        });
        return true;
    } catch (const fv::FvError &e) {
        // Only FvError becomes a false result; an exception of another type, such as one thrown by
        // the caller's own functions, passes through.
        erroreLettura() = TabellaNonLetta(ChiaveDbIva, ChiaveCatalogo, e);
        return false;
    }
}

std::optional<QList<VoceCatalogo>> LeggiCatalogo(OrdineCatalogo ordine, RecordBCatalogo recordB)
{
    QList<VoceCatalogo> voci;
    if (!LeggiCatalogo(
            ordine, recordB, [&](VoceCatalogo &&v) { voci.append(std::move(v)); },
            [&](qsizetype n) {
                // The count can arrive a second time when the table is read again; without
                // clearing, the rows of the first attempt would stay and appear twice.
                voci.clear();
                voci.reserve(n);
            }))
        return std::nullopt;
    return voci;
}

QString ChiaveCodiceFiscale(const QString &codiceFiscale)
{
    return codiceFiscale.trimmed().toUpper();
}

// Reading stops at the first character that is not a digit: "007" gives 7, "12A" gives 12, "A12"
// gives nullopt.
std::optional<int> NumeroFornitura(const QString &testo)
{
    const QString t = testo.trimmed();
    int n = 0;
    int cifre = 0;
    for (QChar c : t) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value; the second test keeps to ASCII.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        // Once n reaches 100000 further digits are dropped, so n cannot overflow: "1234567" gives
        // 123456. They still count in cifre, which only tells "0" apart from no number.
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
    // Three is a minimum width: 7 gives "007", while 1000 would come out whole with four digits.
    return QStringLiteral("%1").arg(numero, 3, 10, QChar(u'0'));
}

// With 41 as the highest the answer is 42. With 999 the next would be 1000, so the gaps are
// searched: if 1, 2 and 999 are used, the answer is 3.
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

// The three containers are reset together. stati_ restarts with the empty mark at index 0, which
// is the index a new Compatta holds and the one indiceStato falls back on.
void ElencoSelezione::Svuota()
{
    righe_.clear();
    testi_.Svuota();
    stati_ = QStringList{QString()};
}

quint16 ElencoSelezione::indiceStato(const QString &stato)
{
    // The marks are a handful: each is kept once.
    qsizetype i = stati_.indexOf(stato);
    // Indexes are stored in 16 bits. When the table is full a new mark is not added, and i stays
    // -1, which the return below turns into 0, the empty mark.
    if (i < 0 && stati_.size() < 0xFFFF) {
        stati_.append(stato);
        i = stati_.size() - 1;
    }
    return quint16(std::max<qsizetype>(i, 0));
}

// Appends one row to righe_ and its texts to testi_. With senzaRecordB set, both the record text
// and the intermediary's code are left out, and only the presence flag survives.
void ElencoSelezione::accoda(const VoceCatalogo &voce, const QString &stato, quint8 fornitura, bool senzaRecordB)
{
    Compatta r;
    const QString *testi[NumeroTesti] = {&voce.codice,
                                         &voce.denominazione,
                                         &voce.codiceFiscale,
                                         &voce.codiceFornitura,
                                         &voce.codiceFornituraIVC,
                                         senzaRecordB ? nullptr : &voce.recordB,
                                         senzaRecordB || !voce.sintesiB ? nullptr : &voce.sintesiB->intermediario};
    // A left-out text is still added as an empty one: testo finds a text by row and position, so
    // each row must contribute exactly NumeroTesti entries, in the order of the enum.
    for (const QString *t : testi)
        testi_.Aggiungi(t ? t->toUtf8() : QByteArray());
    r.campiCompilati = voce.campiCompilati;
    r.stato = indiceStato(stato);
    r.fornitura = fornitura;
    r.sintesi = senzaRecordB ? qint8(voce.haRecordB() ? 1 : 0) : voce.sintesiB ? qint8(voce.sintesiB->presente) : -1;
    r.inLire = voce.inLire;
    r.invioComunicazione = voce.invioComunicazione;
    righe_.append(r);
    // This has to come after the append, because Fornitura looks the row up in righe_ and its text
    // in testi_. The flag is not updated later.
    righe_.last().inviata = !Fornitura(int(righe_.size()) - 1).trimmed().isEmpty();
}

QString ElencoSelezione::Fornitura(int i) const
{
    switch (righe_.at(i).fornitura) {
    case 1: return testo(i, TFornitura);
    case 2: return testo(i, TFornituraIVC);
    default: return QString();
    }
}

QString ElencoSelezione::RagioneSociale(int i) const
{
    VoceCatalogo v;
    v.denominazione = testo(i, TDenominazione);
    v.codiceFiscale = testo(i, TCodiceFiscale);
    return v.ragioneSociale();
}

// Rebuilds the row from the compact form. For rows added by AccodaFornitura the intermediary comes
// back empty, so HaDatiIntermediario must not be asked about an annual return rebuilt here;
// soloSingola already holds the answer.
VoceCatalogo ElencoSelezione::voce(int i) const
{
    const Compatta &r = righe_.at(i);
    VoceCatalogo v;
    v.inLire = r.inLire;
    v.codice = testo(i, TCodice);
    v.denominazione = testo(i, TDenominazione);
    v.codiceFiscale = testo(i, TCodiceFiscale);
    v.codiceFornitura = testo(i, TFornitura);
    v.codiceFornituraIVC = testo(i, TFornituraIVC);
    v.campiCompilati = r.campiCompilati;
    v.invioComunicazione = r.invioComunicazione;
    if (r.sintesi < 0)
        v.recordB = testo(i, TRecordB);
    else
        v.sintesiB = VoceCatalogo::SintesiRecordB{r.sintesi > 0, testo(i, TIntermediario)};
    return v;
}

RigaSelezione ElencoSelezione::Riga(int i) const
{
    const Compatta &r = righe_.at(i);
    return {voce(i), stati_.at(r.stato), r.grassetto, Fornitura(i), r.soloSingola};
}

QList<RigaSelezione> ElencoSelezione::Righe() const
{
    QList<RigaSelezione> righe;
    righe.reserve(righe_.size());
    for (int i = 0; i < righe_.size(); ++i)
        righe.append(Riga(i));
    return righe;
}

void ElencoSelezione::Aggiungi(const VoceCatalogo &voce, const QString &stato)
{
    accoda(voce, stato, 1, false);
}

void ElencoSelezione::PreparaFornitura(const QList<VoceCatalogo> &catalogo, bool stampa, bool comunicazione)
{
    Svuota();
    righe_.reserve(catalogo.size());
    for (const VoceCatalogo &voce : catalogo)
        AccodaFornitura(voce, stampa, comunicazione);
}

void ElencoSelezione::AccodaFornitura(const VoceCatalogo &voce, bool stampa, bool comunicazione)
{
    if (!comunicazione && !HaDichiarazioneAnnuale(voce))
        return;
    const QString &numero = comunicazione ? voce.codiceFornituraIVC : voce.codiceFornitura;
    // A number of "XXX", in either case and with blanks around it, stores 0 as the choice of
    // supply. Fornitura then gives an empty text and the row counts as not sent, so it can start
    // as "SI".
    const bool segnata = numero.trimmed().compare(u"XXX", Qt::CaseInsensitive) == 0;
    // The row keeps of record B only whether it is there: the file reads it
    // again from the catalogue, and the intermediary's code is weighed here,
    // once.
    accoda(voce, QString(), segnata ? 0 : comunicazione ? 2 : 1, true);
    const int i = int(righe_.size()) - 1;
    Compatta &r = righe_[i];
    // The order of the tests matters: printing ignores both the intermediary and earlier supplies,
    // and a row without the intermediary's data becomes "NO*" even if it was already sent. Cambia
    // turns the still empty mark into "SI", except for a row with a blank code, which keeps the
    // empty mark.
    if (stampa) {
        Cambia(i);
    } else if (!HaDatiIntermediario(voce, comunicazione)) {
        impostaStato(r, StatoSoloSingola);
        r.soloSingola = true;
    } else if (r.inviata) {
        impostaStato(r, StatoEsclusa);
    } else {
        Cambia(i);
    }
}

bool ElencoSelezione::Cambia(int riga)
{
    if (riga < 0 || riga >= righe_.size())
        return false;
    Compatta &r = righe_[riga];
    if (stati_.at(r.stato) == StatoSoloSingola)
        return false;
    if (selezionata(r)) {
        impostaStato(r, StatoEsclusa);
        r.grassetto = false;
        return true;
    }
    if (testo(riga, TCodice).trimmed().isEmpty())
        return false;
    impostaStato(r, StatoSelezionata);
    r.grassetto = true;
    return true;
}

namespace {

// Decides from the mark and the sent flag alone. SelezionaNonInviate, for example, switches a "NO"
// row that was not sent and leaves a "SI" row as it is, so repeating the item does not undo it. An
// unknown item switches nothing.
bool cambiaConMenu(int voceMenu, const QString &stato, bool inviata)
{
    if (stato == StatoSoloSingola)
        return false;
    const bool si = stato == StatoSelezionata;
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

} // namespace

bool ElencoSelezione::CambiaConMenu(int voceMenu, const RigaSelezione &riga)
{
    return cambiaConMenu(voceMenu, riga.stato, riga.inviata());
}

// Passing the menu test is not enough: Cambia can still refuse a row with a blank code, and such a
// row is not reported as switched.
QList<int> ElencoSelezione::ApplicaMenu(int voceMenu)
{
    QList<int> cambiate;
    for (int i = 0; i < righe_.size(); ++i)
        if (cambiaConMenu(voceMenu, stati_.at(righe_[i].stato), righe_[i].inviata) && Cambia(i))
            cambiate.append(i);
    return cambiate;
}

int ElencoSelezione::NumeroSelezionate() const
{
    int n = 0;
    for (const Compatta &r : righe_)
        n += selezionata(r) ? 1 : 0;
    return n;
}

void ElencoSelezione::SceltaSingola(int riga)
{
    // An index out of range leaves the existing choice untouched instead of clearing it.
    if (riga < 0 || riga >= righe_.size())
        return;
    for (int i = 0; i < righe_.size(); ++i) {
        Compatta &r = righe_[i];
        if (i == riga) {
            impostaStato(r, StatoSingolaScelta);
            r.grassetto = true;
        } else {
            // soloSingola outlives the change of mark, so a row that was "SI*" goes back to "NO*"
            // and not to a plain "NO".
            impostaStato(r, r.soloSingola ? StatoSoloSingola : StatoEsclusa);
            r.grassetto = false;
        }
    }
}

QList<VoceCatalogo> ElencoSelezione::DaScrivere() const
{
    QList<VoceCatalogo> voci;
    for (int i = 0; i < righe_.size(); ++i)
        if (daScrivere(righe_[i]))
            voci.append(voce(i));
    return voci;
}

// Two marked rows with 10 and 0 filled fields weigh 11 + 1 = 12. The added 1 makes a row without
// fields count too, and a negative count is taken as 0.
qint64 ElencoSelezione::PesoSelezione() const
{
    qint64 peso = 0;
    for (const Compatta &r : righe_)
        if (daScrivere(r))
            peso += std::max(r.campiCompilati, 0) + 1;
    return peso;
}

// Compares numbers, not texts, and skips rows whose supply text does not begin with a digit. The
// result fits the first argument of ProssimaFornitura, and FornitureUsate the second.
std::optional<int> ElencoSelezione::FornituraPiuAlta() const
{
    std::optional<int> piuAlta;
    for (int i = 0; i < righe_.size(); ++i)
        if (const std::optional<int> n = NumeroFornitura(Fornitura(i)); n && (!piuAlta || *n > *piuAlta))
            piuAlta = n;
    return piuAlta;
}

// A number shown by several rows appears once for each of them.
QList<int> ElencoSelezione::FornitureUsate() const
{
    QList<int> usate;
    for (int i = 0; i < righe_.size(); ++i)
        if (const std::optional<int> n = NumeroFornitura(Fornitura(i)))
            usate.append(*n);
    return usate;
}

} // namespace dicor
