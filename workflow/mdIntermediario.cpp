#include "workflow/mdIntermediario.h"

#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "classlib/FVCodiceFiscale.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdTelematico.h"

namespace dicor {

namespace {

const QString kFamigliaDichiarazione = QStringLiteral("Dichiarazione0");
const QString kFamigliaComunicazione = QStringLiteral("Comunicazione0");
const QString kAvvertimento = QStringLiteral("Avvertimento");

QString uno(bool vero)
{
    return vero ? QStringLiteral("1") : QString();
}

bool avverti(const QString &testo)
{
    fv::MsgBox(testo, fv::vbCritical | fv::vbOKOnly, kAvvertimento);
    return true;
}

// ------------------------------------------------------------ the pass

// Opens the header rows ("B...") of one table of the declaration under
// `chiave`, ordered by field code. False when the table is not there (or the
// code can name no table): that part of the declaration is left alone.
bool apriIntestazione(const QString &famiglia, const QString &codice, const QString &chiave, int tipo)
{
    ChiudiTabellaSeAperta(chiave);
    QString tabella;
    try {
        tabella = TabellaDelCodice(famiglia, codice);
    } catch (const fv::FvError &) {
        return false;
    }
    if (!DatabaseRegistrato(ChiaveDbIva).EsisteTabella(NomeTabellaDelCodice(famiglia, codice)))
        return false;
    if (!ApriTabella(ChiaveDbIva,
                     QStringLiteral("SELECT * FROM ") + tabella +
                         QStringLiteral(" WHERE substr(NomeCampo, 1, 1) = 'B' ORDER BY NomeCampo"),
                     tipo, 0, chiave, false))
        throw fv::FvError(ErrDbImpossibileAprire, QStringLiteral("AssegnaDatiIntermediario"),
                          QStringLiteral("Impossibile leggere la tabella ") + tabella);
    return true;
}

// Writes one field into the record set under `chiave`: the first row of
// that code gets the value (a new row of module 1 when there is none); a
// value empty or "0" removes that row instead.
void ScriviCampo(const QString &nomeCampo, const QString &valore, const QString &chiave)
{
    Recordset &rs = Tabella(chiave);
    const bool trovato = CercaPrimo(QStringLiteral("NomeCampo = ?"), chiave, {nomeCampo});
    if (!valore.isEmpty() && valore != QLatin1String("0")) {
        if (trovato) {
            ModificaRecord(chiave);
        } else {
            NuovoRecord(chiave);
            rs.ImpostaCampo(QStringLiteral("NomeCampo"), nomeCampo);
            rs.ImpostaCampo(QStringLiteral("Modulo"), 1);
        }
        rs.ImpostaCampo(QStringLiteral("Valore"), valore);
        AggiornaRecord(chiave);
    } else if (trovato) {
        rs.Delete();
    }
}

void scriviCampi(const QList<CampoIntermediario> &campi, const QString &chiave)
{
    for (const CampoIntermediario &c : campi)
        ScriviCampo(c.nomeCampo, c.valore, chiave);
}

// The header rows under `chiave` as their pages keep them: every value
// stored otherwise, whatever its box (in small letters, after blanks, by an
// earlier edition or an import of then), is written again as the page and
// the save write it; then the header as a whole as its pages would store it
// (one identity, nothing that depends on an empty box, telephone, fax and
// sex as their pages keep them). Each is named in `riscritti` with the
// declaration's code. A value its box could not hold either stays as it is.
void comeLaPagina(const QString &codice, const QString &chiave, ModuloDiCasella modello, QStringList &riscritti)
{
    QList<CampoIntermediario> campi;
    DatiQuadro intestazione;
    Recordset &rs = Tabella(chiave);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const QString campo = rs.Campo(QStringLiteral("NomeCampo")).toString();
        const QString valore = TestoDiValore(rs.Campo(QStringLiteral("Valore")));
        const ValoreComeLaPagina v = ComeLaPaginaLoTiene(campo, modello, valore);
        if (!v.difetto.isEmpty() || v.valore == valore) {
            AggiungiDato(intestazione, campo, valore);
            continue;
        }
        campi.append({campo, v.valore});
        if (!v.valore.isEmpty())
            AggiungiDato(intestazione, campo, v.valore);
        const QString motivo = v.motivo.isEmpty() ? QStringLiteral("scritto senza spazi") : v.motivo;
        riscritti << (v.valore.isEmpty()
                          ? QStringLiteral("%1: %2 (memorizzato come \"%3\": la pagina lo lascia vuoto)")
                                .arg(codice.trimmed(), campo, valore)
                          : QStringLiteral("%1: %2 (memorizzato come \"%3\": \"%4\" %5)")
                                .arg(codice.trimmed(), campo, v.valore, valore, motivo));
    }
    scriviCampi(campi, chiave);
    QStringList toccati;
    for (const ModificaFrontespizio &m : FrontespizioComeLePagine(intestazione, modello)) {
        riscritti << QStringLiteral("%1: %2").arg(codice.trimmed(), NotaDelFrontespizio(m));
        // With the boxes a value given whole was written into.
        toccati << m.codice << m.impostate;
    }
    for (const QString &c : std::as_const(toccati)) {
        const mdDato *d = intestazione.Trova(c);
        ScriviCampo(c, d ? TestoDato(d->Valore) : QString(), chiave);
    }
}

// Sets columns of the catalogue row of `codice`.
void impostaCatalogo(const QString &codice, const QList<QPair<QString, QVariant>> &colonne)
{
    ChiudiTabellaSeAperta(ChiaveCatalogo);
    if (!ApriTabella(ChiaveDbIva, QStringLiteral("SELECT * FROM Catalogo WHERE Codice = ?"), dbOpenDynaset, 0, ChiaveCatalogo,
                     false, {codice}))
        throw fv::FvError(ErrDbImpossibileAprire, QStringLiteral("AssegnaDatiIntermediario"),
                          QStringLiteral("Impossibile aggiornare il catalogo"));
    Recordset &rs = Tabella(ChiaveCatalogo);
    if (rs.Eof())
        throw fv::FvError(ErrDbNessunRecordCorrente, QStringLiteral("AssegnaDatiIntermediario"),
                          QStringLiteral("Dichiarazione '") + codice + QStringLiteral("' non più in catalogo"));
    ModificaRecord(ChiaveCatalogo);
    for (const auto &[colonna, valore] : colonne)
        rs.ImpostaCampo(colonna, valore);
    AggiornaRecord(ChiaveCatalogo);
    ChiudiTabella(ChiaveCatalogo);
}

// The header rows of one table of the declaration as they are stored now,
// gathered in a collection of their own (the open declaration is not
// touched); empty when the table is not there.
DatiQuadro righeIntestazione(const QString &famiglia, const QString &codice, const QString &chiave,
                             const AvanzamentoAssegnazione &av)
{
    DatiQuadro intestazione;
    if (!apriIntestazione(famiglia, codice, chiave, dbOpenSnapshot))
        return intestazione;
    // Freshly opened, it stands on its first row, if any.
    for (Recordset &rs = Tabella(chiave); !rs.Eof(); rs.MoveNext()) {
        AggiungiDato(intestazione, rs.Campo(QStringLiteral("NomeCampo")).toString(),
                     rs.Campo(QStringLiteral("Valore")).toString());
        if (av.cedi)
            av.cedi();
    }
    ChiudiTabella(chiave);
    return intestazione;
}

// Record B of the annual return from its stored header rows.
QString recordBDalleRighe(const DatiQuadro &intestazione)
{
    CampiIntestazione campi;
    campi.reserve(intestazione.Count());
    for (const mdDato &d : intestazione)
        campi.append({d.NomeCampo, d.Valore});
    return CreaRecordB(campi, false, PercorsoFileTracciati(NomeFileTracciatiB));
}

void chiudiTabelle()
{
    for (const QString &k : {ChiaveComunicazione, ChiaveDichiarazione, ChiaveCatalogo})
        ChiudiTabellaSeAperta(k);
}

// One declaration, in one transaction. True when something was written.
// The header values written again as their page keeps them go to
// `riscritti`.
bool aggiornaDichiarazione(const QString &codice, const DatiIntermediario &dati, const AvanzamentoAssegnazione &av,
                           QStringList &riscritti)
{
    QList<QPair<QString, QVariant>> catalogo;
    IniziaTransazione(ChiaveDbIva);
    if (dati.comunicazione && apriIntestazione(kFamigliaComunicazione, codice, ChiaveComunicazione, dbOpenDynaset)) {
        // Only the fiscal code: a communication never filled in.
        if (Tabella(ChiaveComunicazione).RecordCount() > 1) {
            scriviCampi(CampiComunicazione(dati), ChiaveComunicazione);
            comeLaPagina(codice, ChiaveComunicazione, ModuloDiCasella::Comunicazione, riscritti);
            catalogo.append({QStringLiteral("InvioComunicazione"), true});
        }
        ChiudiTabella(ChiaveComunicazione);
        if (av.avanza)
            av.avanza();
    }
    // The catalogue row follows the headers as now stored, as a save would
    // write it: the fiscal code and the name the list shows and sorts by,
    // and the record B that decides whether the return may join a supply of
    // several returns.
    const auto catalogoDalleRighe = [&](bool annuale) {
        const DatiQuadro dichiarazione = righeIntestazione(kFamigliaDichiarazione, codice, ChiaveDichiarazione, av);
        const DatiQuadro comunicazione = righeIntestazione(kFamigliaComunicazione, codice, ChiaveComunicazione, av);
        if (annuale)
            catalogo.append({QStringLiteral("RecordB"), recordBDalleRighe(dichiarazione)});
        const AnagraficaCatalogo anagrafica = AnagraficaDelCatalogo(dichiarazione, comunicazione);
        if (anagrafica.codiceFiscale)
            catalogo.append({QStringLiteral("CodiceFiscale"), *anagrafica.codiceFiscale});
        catalogo.append({QStringLiteral("Denominazione"), anagrafica.denominazione});
        catalogo.append({QStringLiteral("ChiaveAnagrafica"), anagrafica.chiaveAnagrafica});
        impostaCatalogo(codice, catalogo);
    };
    bool annuale = false;
    if (dati.dichiarazione && apriIntestazione(kFamigliaDichiarazione, codice, ChiaveDichiarazione, dbOpenDynaset)) {
        annuale = Tabella(ChiaveDichiarazione).RecordCount() > 1;
        if (annuale) {
            scriviCampi(CampiDichiarazione(dati), ChiaveDichiarazione);
            comeLaPagina(codice, ChiaveDichiarazione, ModuloDiCasella::Dichiarazione, riscritti);
        }
        ChiudiTabella(ChiaveDichiarazione);
        if (annuale)
            catalogoDalleRighe(true);
        if (av.avanza)
            av.avanza();
    }
    const bool scritta = annuale || !catalogo.isEmpty();
    if (!annuale && scritta)
        catalogoDalleRighe(false);
    ConfermaTransazione(ChiaveDbIva);
    return scritta;
}

// The codes of the catalogue in its order; nullopt when it cannot be read,
// with `errore` saying why (the catalogue damaged: which file, what to do).
std::optional<QStringList> codiciCatalogo(QString &errore)
{
    QStringList codici;
    try {
        ChiudiTabellaSeAperta(ChiaveCatalogo);
        bool esiste = false;
        LeggiTabella(ChiaveDbIva, ChiaveCatalogo,
                     [&] { esiste = DatabaseRegistrato(ChiaveDbIva).EsisteTabella(ChiaveCatalogo); });
        if (!esiste)
            return codici;
        if (!ApriTabella(ChiaveDbIva, QStringLiteral("SELECT Codice FROM Catalogo ORDER BY rowid"), dbOpenSnapshot, 0,
                         ChiaveCatalogo)) {
            const ErroreApertura e = UltimoErroreApriTabella();
            errore = TabellaNonLetta(ChiaveDbIva, ChiaveCatalogo, fv::FvError(e.numero, QString(), e.descrizione));
            return std::nullopt;
        }
        for (Recordset &rs = Tabella(ChiaveCatalogo); !rs.Eof(); rs.MoveNext())
            codici << rs.Campo(0).toString();
        ChiudiTabella(ChiaveCatalogo);
    } catch (const fv::FvError &e) {
        ChiudiTabellaSeAperta(ChiaveCatalogo);
        errore = TabellaNonLetta(ChiaveDbIva, ChiaveCatalogo, e);
        return std::nullopt;
    }
    return codici;
}

} // namespace

// ------------------------------------------------------------ step checks

QString DataImpegnoNormalizzata(const QString &testo)
{
    const auto data = fv::italiano::parseDate(testo);
    return data ? fv::italiano::formatDate(*data) : QString();
}

bool ControllaPasso(int passo, DatiIntermediario &dati)
{
    switch (passo) {
    case PassoIntroduzione:
        if (!dati.comunicazione && !dati.dichiarazione)
            return avverti(QStringLiteral("E' obbligatorio selezionare almeno un tipo di dichiarazione!"));
        return false;
    case PassoCodiceFiscale: {
        dati.codiceFiscale = dati.codiceFiscale.toUpper();
        if (dati.codiceFiscale.trimmed().isEmpty())
            return avverti(QStringLiteral("E' obbligatorio selezionare il codice fiscale dell'intermediario!"));
        if (!FVCodiceFiscale::CodiceFiscaleOK(dati.codiceFiscale))
            return avverti(QStringLiteral("Il dato inserito non è un codice fiscale valido!"));
        // The check reads the code without its blanks: so is it written.
        dati.codiceFiscale.remove(u' ');
        return false;
    }
    case PassoDataImpegno: {
        if (dati.dataImpegno.trimmed().isEmpty()) {
            const auto risposta = fv::MsgBox(
                QStringLiteral("ATTENZIONE! Non è stata inserita la data dell'impegno alla trasmissione delle "
                               "dichiarazioni. La procedura di controllo del programma Entratel lo rileverà come "
                               "errore bloccante, determinando lo scarto delle dichiarazioni. Si vuole prosegiure "
                               "comunque?"),
                fv::vbCritical | fv::vbYesNo, QStringLiteral("AVVERTIMENTO"));
            if (risposta != fv::vbYes)
                return true;
            dati.dataImpegno.clear();
            return false;
        }
        const QString data = DataImpegnoNormalizzata(dati.dataImpegno);
        if (data.isEmpty())
            return true;
        dati.dataImpegno = data;
        return false;
    }
    default:
        return false;
    }
}

// ------------------------------------------------------- date keystrokes

EsitoTasto TastoDataImpegno(const QString &testo, int cursore, int selezione, QChar tasto)
{
    EsitoTasto esito;
    if (tasto.unicode() < 32 || tasto.unicode() == 127)
        return esito;
    if (tasto < u'0' || tasto > u'9') {
        esito.azione = EsitoTasto::Scartato;
        return esito;
    }
    const qsizetype n = testo.size();
    esito.azione = EsitoTasto::Riscritto;
    if (n == 1 || n == 4) {
        esito.testo = testo + tasto + u'/';
    } else if ((n == 2 || n == 5) && !testo.endsWith(u'/')) {
        esito.testo = testo + u'/' + tasto;
    } else {
        const int da = std::clamp(cursore, 0, static_cast<int>(n));
        const int quanti = std::clamp(selezione, 0, static_cast<int>(n) - da);
        esito.testo = testo.left(da) + tasto + testo.mid(da + quanti);
        esito.cursore = da + 1;
        if (esito.testo.size() > LunghezzaDataImpegno)
            return EsitoTasto{EsitoTasto::Scartato, QString(), 0};
        return esito;
    }
    esito.cursore = static_cast<int>(esito.testo.size());
    return esito;
}

// ----------------------------------------------------------------- summary

QList<QPair<QString, QString>> RiepilogoIntermediario(const DatiIntermediario &dati)
{
    const auto si = [](bool v) { return v ? QStringLiteral("SI") : QStringLiteral("NO"); };
    return {
        {QStringLiteral("Codice fiscale intermediario"), dati.codiceFiscale},
        {QStringLiteral("N. iscrizione all'albo dei C.A.F."), dati.numeroCAF},
        {QStringLiteral("Data dell'impegno"), dati.dataImpegno},
        {QStringLiteral("Dichiaraz. predisposta dal"),
         dati.predispostaDalContribuente ? QStringLiteral("Contribuente") : QStringLiteral("Soggetto che la trasmette")},
        {QStringLiteral("Firma intermediario"), dati.firma ? QStringLiteral("Presente") : QStringLiteral("Assente")},
        {QStringLiteral("Comunicazione annuale dati IVA"), si(dati.comunicazione)},
        {QStringLiteral("Dichiarazione annuale IVA"), si(dati.dichiarazione)},
    };
}

// ---------------------------------------------------------- fields written

QList<CampoIntermediario> CampiComunicazione(const DatiIntermediario &dati)
{
    return {
        {QStringLiteral("B40"), dati.codiceFiscale},
        {QStringLiteral("B41"), dati.numeroCAF},
        {QStringLiteral("B42"), uno(dati.predispostaDalContribuente)},
        {QStringLiteral("B43"), uno(!dati.predispostaDalContribuente)},
        {QStringLiteral("B44"), dati.dataImpegno},
        {QStringLiteral("B45"), uno(dati.firma)},
    };
}

QList<CampoIntermediario> CampiDichiarazione(const DatiIntermediario &dati)
{
    return {
        {QStringLiteral("B89"), dati.codiceFiscale},
        {QStringLiteral("B91"), dati.predispostaDalContribuente ? QStringLiteral("1") : QStringLiteral("2")},
        {QStringLiteral("B87"), QString()},
        {QStringLiteral("B92"), dati.dataImpegno},
        {QStringLiteral("B93"), uno(dati.firma)},
    };
}

// ------------------------------------------------------------------ the pass

EsitoAssegnazione AssegnaDatiIntermediario(const DatiIntermediario &dati, const AvanzamentoAssegnazione &av)
{
    EsitoAssegnazione esito;
    // The open declaration would keep the old data and write them back at
    // its next save.
    ChiudiDichiarazione(false);

    const auto codici = codiciCatalogo(esito.erroreElenco);
    if (!codici) {
        esito.elencoLeggibile = false;
        return esito;
    }
    if (av.inizia)
        av.inizia(static_cast<int>(codici->size()) * (dati.comunicazione && dati.dichiarazione ? 2 : 1));

    const auto interrotta = [&] { return av.interrotta && av.interrotta(); };
    for (const QString &codice : *codici) {
        if (av.cedi)
            av.cedi();
        const int livello = LivelloTransazione();
        QStringList riscritti;
        try {
            if (aggiornaDichiarazione(codice, dati, av, riscritti))
                ++esito.aggiornate;
            esito.riscritti << riscritti;
        } catch (const std::exception &e) {
            // fv::FvError included: the declaration stays as it was.
            chiudiTabelle();
            try {
                while (LivelloTransazione() > livello)
                    AnnullaTransazione(ChiaveDbIva);
            } catch (const std::exception &) {
            }
            esito.nonAggiornate << codice;
            const auto *errore = dynamic_cast<const fv::FvError *>(&e);
            esito.motivi << (errore ? errore->description()
                                    : QStringLiteral("errore imprevisto (%1)").arg(QString::fromLocal8Bit(e.what())));
        }
        if (interrotta())
            break;
    }
    esito.interrotta = interrotta();
    return esito;
}

MessaggioFine MessaggioFineAssegnazione(const EsitoAssegnazione &esito)
{
    if (!esito.elencoLeggibile)
        return {QStringLiteral("Impossibile leggere l'elenco delle dichiarazioni: nessun dato dell'intermediario è "
                               "stato assegnato.")
                    + (esito.erroreElenco.isEmpty() ? QString() : QStringLiteral("\r\n") + esito.erroreElenco),
                fv::vbCritical};
    const QString testa = esito.interrotta ? QStringLiteral("Assegnazione dati intermediario interrotta!")
                                           : QStringLiteral("Assegnazione dati intermediario effettuata con successo!");
    // The values written again as their page keeps them, one a line.
    const QString riscritti = esito.riscritti.size() == 1
        ? QStringLiteral("\r\n\r\nIl seguente valore è stato memorizzato come lo scrive la sua pagina:")
        : QStringLiteral("\r\n\r\nI seguenti valori sono stati memorizzati come li scrivono le loro pagine:");
    const auto conRiscritti = [&](const QString &testo, int stile) -> MessaggioFine {
        if (esito.riscritti.isEmpty())
            return {testo, stile, {}};
        return {testo + riscritti, stile, esito.riscritti};
    };
    if (esito.nonAggiornate.isEmpty())
        return conRiscritti(testa, fv::vbInformation);
    const QString incompleta = esito.interrotta ? testa : QStringLiteral("Assegnazione dati intermediario non completata!");
    // One return is spoken of as one.
    const QString quali = esito.nonAggiornate.size() == 1
        ? QStringLiteral("\r\n\r\nLa seguente dichiarazione non è stata aggiornata ed è rimasta com'era:")
        : QStringLiteral("\r\n\r\nLe seguenti dichiarazioni non sono state aggiornate e sono rimaste come erano:");
    // One a line, each with why.
    QString righe;
    for (qsizetype i = 0; i < esito.nonAggiornate.size(); ++i) {
        righe += QStringLiteral("\r\n") + esito.nonAggiornate[i].trimmed();
        if (const QString motivo = esito.motivi.value(i); !motivo.isEmpty())
            righe += QStringLiteral(": ") + motivo;
    }
    return conRiscritti(incompleta + quali + righe, fv::vbCritical);
}

} // namespace dicor
