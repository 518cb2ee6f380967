#include "workflow/mdIntermediario.h"

#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/ServiziEsterni.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/FVCodiceFiscale.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"
#include "platform/OutsideFile.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdTelematico.h"

#include <QSet>
#include <optional>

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

// A return the save would refuse as it stands: nothing of it is written.
struct Rifiutata {
    QString motivo;
};

// The header rows ("B...") of one table of the declaration, as the save
// reads them into the header, and how many rows there are.
struct Intestazione {
    QString tabella; // quoted, for a statement
    DatiQuadro quadro;
    int righe = 0;
};

// Reads the header of one table of the declaration; none when the table is
// not there (or the code can name no table): that part of the declaration
// is left alone. A table that cannot be read raises FvError with the words
// that tell the damage.
std::optional<Intestazione> leggiIntestazione(const QString &famiglia, const QString &codice,
                                              const AvanzamentoAssegnazione &av)
{
    Intestazione i;
    QString nome;
    try {
        nome = NomeTabellaDelCodice(famiglia, codice);
        i.tabella = TabellaDelCodice(famiglia, codice);
    } catch (const fv::FvError &) {
        return std::nullopt;
    }
    Database &db = DatabaseRegistrato(ChiaveDbIva);
    bool esiste = false;
    // In the order the opening of the return reads them: the later of two
    // rows of one code is the one the save keeps.
    LeggiTabella(ChiaveDbIva, nome, [&] {
        i.quadro.Clear();
        i.righe = 0;
        esiste = db.EsisteTabella(nome);
        if (!esiste)
            return;
        const auto rs = db.OpenRecordset(QStringLiteral("SELECT NomeCampo, Valore FROM ") + i.tabella
                                             + QStringLiteral(" WHERE substr(NomeCampo, 1, 1) = 'B' ORDER BY "
                                                              "NomeCampo, Modulo"),
                                         dbOpenForwardOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            ++i.righe;
            AggiungiDato(i.quadro, rs->Campo(0).toString(), TestoDiValore(rs->Campo(1)));
        }
    });
    if (!esiste)
        return std::nullopt;
    if (av.cedi)
        av.cedi();
    return i;
}

// The value of a header box as its text, empty when there is none.
QString testoDi(const DatiQuadro &quadro, const QString &codice)
{
    const mdDato *d = quadro.Trova(codice);
    return d ? TestoDiValore(d->Valore) : QString();
}

// The header with the intermediary's fields, brought to what the save
// stores: judged by the save's own check, which refuses it (Rifiutata, with
// the save's words) where the save would refuse the return. Every value
// stored otherwise than it stood is named in `riscritti` with the
// declaration's code.
void comeLaSalva(const QString &codice, DatiQuadro &intestazione, const QList<CampoIntermediario> &campi,
                 ModuloDiCasella modello, QStringList &riscritti)
{
    // A field of the section given as "0" is none.
    for (const CampoIntermediario &c : campi)
        AggiungiDato(intestazione, c.nomeCampo, c.valore == QLatin1String("0") ? QString() : c.valore);
    const DatiQuadro prima = intestazione;
    QString errore;
    QList<ModificaFrontespizio> modifiche;
    if (!IntestazioneAmmessa(intestazione, modello, &errore, &modifiche))
        throw Rifiutata{errore};
    const bool comunicazione = modello == ModuloDiCasella::Comunicazione;
    const QString chi = codice.trimmed() + u':';
    QSet<QString> dalleRegole;
    for (const ModificaFrontespizio &m : std::as_const(modifiche))
        dalleRegole.insert(m.codice);
    // Each value as its box keeps it, then the header as its pages would
    // store it, each change named once.
    for (const mdDato &d : prima) {
        if (dalleRegole.contains(d.NomeCampo))
            continue;
        const QString valore = TestoDiValore(d.Valore);
        const QString scritto = testoDi(intestazione, d.NomeCampo);
        if (scritto == valore)
            continue;
        if (scritto.isEmpty()) {
            riscritti << QStringLiteral("%1 %2: \"%3\" tolto: la pagina lo lascia vuoto")
                             .arg(chi, NomeDellaCasella(d.NomeCampo, 0, comunicazione), valore);
            continue;
        }
        QString motivo = ComeLaPaginaLoTiene(d.NomeCampo, modello, valore).motivo;
        if (motivo.isEmpty())
            motivo = scritto == valore.trimmed() ? QStringLiteral("scritto senza spazi")
                                                 : QStringLiteral("scritto come lo scrive la sua pagina");
        riscritti << QStringLiteral("%1 %2: memorizzato come \"%3\": \"%4\" %5")
                         .arg(chi, NomeDellaCasella(d.NomeCampo, 0, comunicazione), scritto, valore, motivo);
    }
    for (const ModificaFrontespizio &m : std::as_const(modifiche))
        riscritti << QStringLiteral("%1 %2").arg(chi, NotaDelFrontespizio(m));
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
// Both headers are judged before anything is written: a return the save
// would refuse raises Rifiutata and stays as it was. The header values
// written otherwise than they stood go to `riscritti`.
bool aggiornaDichiarazione(const QString &codice, const DatiIntermediario &dati, const AvanzamentoAssegnazione &av,
                           QStringList &riscritti)
{
    QStringList note;
    std::optional<Intestazione> comunicazione = leggiIntestazione(kFamigliaComunicazione, codice, av);
    // Only the fiscal code: a communication never filled in.
    const bool scriviComunicazione = dati.comunicazione && comunicazione && comunicazione->righe > 1;
    if (scriviComunicazione)
        comeLaSalva(codice, comunicazione->quadro, CampiComunicazione(dati), ModuloDiCasella::Comunicazione, note);
    if (dati.comunicazione && comunicazione && av.avanza)
        av.avanza();
    std::optional<Intestazione> dichiarazione = leggiIntestazione(kFamigliaDichiarazione, codice, av);
    const bool scriviDichiarazione = dati.dichiarazione && dichiarazione && dichiarazione->righe > 1;
    // The catalogue row follows the headers as now stored, as a save would
    // write it: the fiscal code and the name the list shows and sorts by,
    // and the record B that decides whether the return may join a supply of
    // several returns.
    QList<QPair<QString, QVariant>> catalogo;
    if (scriviDichiarazione) {
        comeLaSalva(codice, dichiarazione->quadro, CampiDichiarazione(dati), ModuloDiCasella::Dichiarazione, note);
        catalogo.append({QStringLiteral("RecordB"), recordBDalleRighe(dichiarazione->quadro)});
    }
    if (dati.dichiarazione && dichiarazione && av.avanza)
        av.avanza();
    if (!scriviComunicazione && !scriviDichiarazione)
        return false;

    if (scriviComunicazione)
        catalogo.append({QStringLiteral("InvioComunicazione"), true});
    const AnagraficaCatalogo anagrafica = AnagraficaDelCatalogo(dichiarazione ? dichiarazione->quadro : DatiQuadro(),
                                                                comunicazione ? comunicazione->quadro : DatiQuadro());
    if (anagrafica.codiceFiscale)
        catalogo.append({QStringLiteral("CodiceFiscale"), *anagrafica.codiceFiscale});
    catalogo.append({QStringLiteral("Denominazione"), anagrafica.denominazione});
    catalogo.append({QStringLiteral("ChiaveAnagrafica"), anagrafica.chiaveAnagrafica});

    Transazione t(ChiaveDbIva);
    Database &db = DatabaseRegistrato(ChiaveDbIva);
    if (scriviComunicazione)
        ScriviIntestazione(db, comunicazione->tabella, comunicazione->quadro);
    if (scriviDichiarazione)
        ScriviIntestazione(db, dichiarazione->tabella, dichiarazione->quadro);
    impostaCatalogo(codice, catalogo);
    t.Conferma();
    riscritti << note;
    return true;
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
        const QString codice = QString(dati.codiceFiscale).remove(u' ');
        // Nor a code the save refuses in the boxes it goes to (eleven zeros
        // pass the check of a VAT number): every return would be refused.
        for (const auto &[casella, modulo] : {std::pair{u"B89", ModuloDiCasella::Dichiarazione},
                                             std::pair{u"B40", ModuloDiCasella::Comunicazione}})
            if (const RegolaCasella *r = RegolaDellaCasella(casella, modulo); r && !DifettoDelValore(*r, codice).isEmpty())
                return avverti(QStringLiteral("Il dato inserito non è un codice fiscale valido!"));
        dati.codiceFiscale = codice;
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
        } catch (const Rifiutata &r) {
            esito.nonAggiornate << codice;
            esito.motivi << r.motivo;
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
            // In the program's words, never the system's own (English).
            esito.motivi << (errore ? errore->description()
                                    : QStringLiteral("errore imprevisto (%1)").arg(fv::outside::exceptionReason(e)));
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
