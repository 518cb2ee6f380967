#include "app/mdSalvaDichiarazione.h"
#include "app/CatalogoPagine.h"
#include "app/FinestraPrincipale.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdRicalcolo.h"
#include "pages/RegoleCaselle.h"
#include "pages/SaldoComunicazione.h"
#include "platform/Interaction.h"
#include "platform/OutsideFile.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace dicor {

namespace {

const QString &kDb = ChiaveDbIva;
const QString &kDichiarazione = ChiaveDichiarazione;
const QString &kComunicazione = ChiaveComunicazione;
const QString &kCatalogo = ChiaveCatalogo;
const QString kFamigliaDichiarazione = QStringLiteral("Dichiarazione0");
const QString kFamigliaComunicazione = QStringLiteral("Comunicazione0");
const QString kTitoloElimina = QStringLiteral("Elimina dichiarazione");
const QString kTitoloSalva = QStringLiteral("Salva dichiarazione");

// A table that could not be opened: ApriTabella has told the user already.
struct TabellaNonAperta {};
// The code of a declaration not stored yet belongs to a stored one by now.
struct CodiceGiaMemorizzato {};

// The catalogue row of a code. Codes are stored trimmed and compare without
// regard to case (the column's own rule), so the row is found through the
// catalogue's unique index.
const QString kRigaCatalogo = QStringLiteral("SELECT * FROM Catalogo WHERE Codice = ?");

} // namespace

// The save asks it inside its transaction, which holds the file's write
// lock, so no other installation can add the code between this answer and
// the commit.
bool CodiceMemorizzato(Database &db, const QString &codice)
{
    return db.EsisteTabella(kCatalogo)
           && db.Valore(QStringLiteral("SELECT count(*) FROM Catalogo WHERE Codice = ?"), {codice}).toLongLong() > 0;
}

void ControllaCatalogoDelCodice(const QString &codice)
{
    LeggiTabella(kDb, kCatalogo, [&] { CodiceMemorizzato(DatabaseRegistrato(kDb), codice); });
}

namespace {

// Opens a table of the open declaration for writing, afresh.
void apriPerScrivere(const QString &origine, const QString &chiave, const QVariantList &parametri = {})
{
    ChiudiTabellaSeAperta(chiave);
    if (!ApriTabella(kDb, origine, dbOpenDynaset, 0, chiave, true, parametri))
        throw TabellaNonAperta{};
}

// Makes a table of the declaration ready to be written again, empty, and
// answers its quoted name. The table itself stays: dropping and creating
// tables would change the file's schema, which every installation then reads
// again whole. A missing one is created from its template.
QString tabellaVuota(Database &db, const QString &famiglia, const QString &codice, const QString &chiave)
{
    const QString tabella = TabellaDelCodice(famiglia, codice);
    if (db.EsisteTabella(NomeTabellaDelCodice(famiglia, codice))) {
        db.Execute(QStringLiteral("DELETE FROM ") + tabella);
    } else {
        apriPerScrivere(tabella, chiave);
        ChiudiTabella(chiave);
    }
    return tabella;
}

// The statement that adds one row to a table of the declaration; prepared
// once, it serves every row of every save.
QString inserimentoRiga(const QString &tabella)
{
    return QStringLiteral("INSERT INTO ") + tabella + QStringLiteral(" (NomeCampo, Valore, Modulo) VALUES (?, ?, ?)");
}

// Closes the tables of the open declaration's save when it ends, before its
// transaction ends: declared after the transaction, it runs first.
struct ChiudiTabelleDelSalvataggio {
    ~ChiudiTabelleDelSalvataggio()
    {
        for (const QString &k : {kDichiarazione, kComunicazione, kCatalogo})
            ChiudiTabellaSeAperta(k);
    }
};

// A save that failed, told under the title of the save's other refusals;
// the return stays open as it was, to be saved again.
void riferisci(const QString &codice, const fv::FvError &e)
{
    if (e.number() == ErrDbBloccato) {
        int attesa = Database::AttesaPredefinita();
        try {
            attesa = DatabaseRegistrato(kDb).AttesaBlocco();
        } catch (const fv::FvError &) {
        }
        const int secondi = std::max(1, (attesa + 999) / 1000);
        fv::MsgBox(QStringLiteral("La dichiarazione '") + codice
                       + QStringLiteral("' non è stata salvata: l'archivio delle dichiarazioni è in uso da un'altra "
                                        "postazione, che lo sta modificando, e non si è liberato entro %1.\r\n"
                                        "Quanto inserito non è andato perso: salvare di nuovo più tardi.")
                             .arg(secondi == 1 ? QStringLiteral("un secondo") : QStringLiteral("%1 secondi").arg(secondi)),
                   fv::vbCritical, kTitoloSalva);
        return;
    }
    fv::MsgBox(QStringLiteral("Errore nel salvataggio della dichiarazione '") + codice
                   + QStringLiteral("': la dichiarazione non è stata salvata.\r\nErrore ") + QString::number(e.number())
                   + u' ' + e.description(),
               fv::vbCritical, kTitoloSalva);
}

// The header, then module by module every page in its order of the saved
// declaration (the pages without modules with module 1). The header rows are
// not counted.
int righeDichiarazione(Database &db, const QString &tabella, int n)
{
    int conta = 0;
    const QString inserimento = inserimentoRiga(tabella);
    {
        const auto scrittura = db.Scrivi(inserimento);
        ScriviDati(*scrittura, collIVA, 1);
        for (int i = 1; i <= n; ++i)
            for (const DescrizionePagina *p : PagineInOrdineDiSalvataggio())
                if (p->conModuli() || i == 1)
                    conta += ScriviDati(*scrittura, *p->modulo(i), i);
    }
    // The rows the model has no place for go back exactly as they were read.
    for (const RigaNonGestita &r : righeNonGestite)
        db.Execute(inserimento, {r.NomeCampo, r.Valore, r.Modulo});
    return conta;
}

void copiaCodiceFiscale()
{
    const QString b2 = QStringLiteral("B2");
    if (!collIVA.Contiene(b2) && collIVC.Contiene(b2))
        AggiungiDato(collIVA, b2, collIVC.Valore(b2));
    if (!collIVC.Contiene(b2) && collIVA.Contiene(b2))
        AggiungiDato(collIVC, b2, collIVA.Valore(b2));
}

void scriviCatalogo(const QString &codice, int campiCompilati)
{
    apriPerScrivere(kRigaCatalogo, kCatalogo, {codice});
    Recordset &rs = Tabella(kCatalogo);
    if (rs.Eof()) {
        rs.AddNew();
        rs.ImpostaCampo(QStringLiteral("Codice"), codice);
    } else {
        rs.Edit();
    }
    const AnagraficaCatalogo anagrafica = AnagraficaDelCatalogo(collIVA, collIVC);
    if (anagrafica.codiceFiscale)
        rs.ImpostaCampo(QStringLiteral("CodiceFiscale"), *anagrafica.codiceFiscale);
    const mdDato *b40 = collIVC.Trova(QStringLiteral("B40"));
    rs.ImpostaCampo(QStringLiteral("InvioComunicazione"), b40 != nullptr && !TestoDiValore(b40->Valore).isEmpty());
    rs.ImpostaCampo(QStringLiteral("Denominazione"), anagrafica.denominazione);
    rs.ImpostaCampo(QStringLiteral("ChiaveAnagrafica"), anagrafica.chiaveAnagrafica);
    rs.ImpostaCampo(QStringLiteral("CampiCompilati"), campiCompilati);
    if (servizi().CreaRecordB)
        rs.ImpostaCampo(QStringLiteral("RecordB"), servizi().CreaRecordB(false));
    AggiornaRecord(kCatalogo);
    ChiudiTabella(kCatalogo);
}

QString codiceOCorrente(const QString &codice)
{
    return codice.isEmpty() ? CodiceDichiarazione() : codice;
}

QString testoODescrizione(const QString &testo)
{
    return testo.isEmpty() ? DescrizioneDichiarazione(true, true) : testo;
}

bool eCorrente(const QString &codice)
{
    return !codice.isEmpty() && codice == CodiceDichiarazione();
}

// The tables a save or a deletion of `codice` writes: the declaration's
// two, and the catalogue with `catalogo`.
QStringList tabelleDelCodice(const QString &codice, bool catalogo)
{
    QStringList tabelle{NomeTabellaDelCodice(kFamigliaDichiarazione, codice),
                        NomeTabellaDelCodice(kFamigliaComunicazione, codice)};
    if (catalogo)
        tabelle.prepend(kCatalogo);
    return tabelle;
}

// Raises FvError when one of `tabelle` cannot be read, before anything is
// written to them. The catalogue is looked up for `codice` as well, as the
// save and the deletion look it up (through its index, so it costs little):
// a damage found there is told as the catalogue's.
void controllaLeggibili(const QString &codice, const QStringList &tabelle)
{
    for (const QString &tabella : tabelle)
        if (tabella != kCatalogo)
            ControllaTabellaLeggibile(kDb, tabella);
    if (tabelle.contains(kCatalogo))
        ControllaCatalogoDelCodice(codice);
}

// A deletion that failed, before or while it ran: nothing was deleted.
void eliminazioneFallita(const QString &codice, const fv::FvError &e)
{
    riferisci(QStringLiteral("Errore nell'eliminazione della dichiarazione '") + codice +
                  QStringLiteral("': nessun dato è stato eliminato."),
              e);
}

// Whether `tabelle` may be written, before the user is asked to confirm a
// deletion: a table that cannot be read is told, and nothing is deleted.
bool eliminabili(const QString &codice, const QStringList &tabelle)
{
    if (!DatabaseAperto(kDb))
        return true; // the deletion tells it, as ever
    try {
        controllaLeggibili(codice, tabelle);
        return true;
    } catch (const fv::FvError &e) {
        eliminazioneFallita(codice, e);
        return false;
    }
}

// Deletes, in one transaction, what `opera` deletes; reports a failure.
template <typename F>
bool inTransazione(const QString &codice, F opera)
{
    try {
        Transazione t(kDb);
        ChiudiTabelleDelSalvataggio tabelle;
        opera(DatabaseRegistrato(kDb));
        t.Conferma();
        return true;
    } catch (const fv::FvError &e) {
        eliminazioneFallita(codice, e);
        return false;
    }
}

bool eliminaDati(const QString &codice, const QString &testo, bool comunicazione)
{
    const QString c = codiceOCorrente(codice);
    const QString t = testoODescrizione(testo);
    const QString domanda =
        comunicazione ? QStringLiteral("Si è sicuri di voler eliminare il dati Comunicazione Annuale Dati") +
                            QStringLiteral("\r\n") + c + QStringLiteral(" - ") + t + QStringLiteral(" ?")
                      : QStringLiteral("Si è sicuri di voler eliminare il dati Dichiarazione Annuale ") +
                            QStringLiteral("\r\n") + c + QStringLiteral(" - ") + t + QStringLiteral(" ?");
    const QString famiglia = comunicazione ? kFamigliaComunicazione : kFamigliaDichiarazione;
    QString tabella;
    try {
        tabella = NomeTabellaDelCodice(famiglia, c);
    } catch (const fv::FvError &) {
        // Told by the deletion below, as ever.
    }
    if (!tabella.isEmpty() && !eliminabili(c, {tabella}))
        return false;
    if (fv::MsgBox(domanda, fv::vbCritical | fv::vbYesNo, kTitoloElimina) != fv::vbYes)
        return false;
    const bool ok = inTransazione(c, [&](Database &db) {
        // A part never saved has nothing to clear.
        if (db.EsisteTabella(NomeTabellaDelCodice(famiglia, c)))
            db.Execute(QStringLiteral("DELETE FROM ") + TabellaDelCodice(famiglia, c) +
                           QStringLiteral(" WHERE NomeCampo IS NULL OR NomeCampo <> ?"),
                       {QStringLiteral("B2")});
    });
    if (!ok)
        return false;
    if (eCorrente(c))
        ChiudiDichiarazione(false);
    return true;
}

// A code or a text without the blanks at its ends, where it lies.
QStringView senzaSpaziAiLati(QStringView t)
{
    while (!t.isEmpty() && t.front() == u' ')
        t = t.sliced(1);
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    return t;
}

// One collection of the open declaration judged by the rules of its boxes,
// its items from `da` on. A value is read where it lies: only one that must
// be corrected or refused is copied. `comunicazione` says the form of the
// header codes, `modulo` the module of a page with modules. A header
// (`intestazione`) keeps each value as it is stored, without the blanks at
// its ends: its record B is built from it. A text cut to its box is told in
// `note`.
bool valoriAmmessi(DatiQuadro &quadro, DatiQuadro::const_iterator da, ModuloDiCasella modello, int modulo,
                   QString *errore, QStringList *note, bool intestazione = false)
{
    struct Correzione {
        QString codice;
        QString valore;
    };
    std::vector<Correzione> correzioni;
    const bool comunicazione = modello == ModuloDiCasella::Comunicazione;
    for (auto it = da; it != quadro.end(); ++it) {
        const mdDato &d = *it;
        if (!d.Valore.isValid())
            continue;
        const QStringView codice = senzaSpaziAiLati(d.NomeCampo);
        const RegolaCasella *regola = RegolaDellaCasella(codice, modello);
        // A page code stored in small letters is the same box.
        if (!regola) {
            if (const QString maiuscolo = codice.toString().toUpper(); maiuscolo != codice)
                regola = RegolaDellaCasella(maiuscolo, modello);
        }
        // An amount as the pages and the recalculation hand it over, judged
        // by its box's rule without its text.
        if (regola && regola->genere == RegolaCasella::Genere::Importo
            && d.Valore.metaType() == QMetaType::fromType<fv::Currency>()
            && ImportoAmmesso(*regola, *static_cast<const fv::Currency *>(d.Valore.constData())))
            continue;
        // Its text as it is stored (TestoDato): a text, as most values are,
        // without its blanks where it lies.
        QString altro;
        QStringView testo;
        bool conSpazi = false;
        if (d.Valore.metaType().id() == QMetaType::QString) {
            const QString &scritto = *static_cast<const QString *>(d.Valore.constData());
            testo = senzaSpaziAiLati(scritto);
            conSpazi = intestazione && testo.size() != scritto.size();
        } else {
            altro = TestoDato(d.Valore);
            testo = altro;
        }
        // Nearly every value is kept as it stands.
        if (regola ? DifettoDelValore(*regola, testo).isEmpty() : DifettoDeiCaratteri(testo).isEmpty()) {
            if (conSpazi)
                correzioni.push_back({d.NomeCampo, testo.toString()});
            continue;
        }
        ValoreGiudicato g = GiudicaValore(regola, codice.toString(), modulo, comunicazione, testo);
        if (!g.rifiuto.isEmpty()) {
            if (errore)
                *errore = std::move(g.rifiuto);
            return false;
        }
        if (note && !g.nota.isEmpty())
            *note << std::move(g.nota);
        correzioni.push_back({d.NomeCampo, std::move(g.valore)});
    }
    for (Correzione &c : correzioni) {
        if (c.valore.isEmpty())
            quadro.Rimuovi(c.codice);
        else
            quadro.ImpostaValore(c.codice, c.valore);
    }
    return true;
}

} // namespace

ValoreGiudicato GiudicaValore(const RegolaCasella *regola, const QString &codice, int modulo, bool comunicazione,
                              QStringView testo)
{
    ValoreGiudicato g;
    QString pulito = testo.toString();
    for (QChar &c : pulito)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    QString difetto;
    if (!regola) {
        // An element no page edits: only its characters are the rule's.
        difetto = DifettoDeiCaratteri(pulito);
        g.valore = std::move(pulito);
    } else {
        g.valore = ValoreDellaCasella(*regola, testo);
        difetto = DifettoDelValore(*regola, g.valore);
        // A text longer than its box loses its end: told.
        const QString intero = TrimSpazi(pulito);
        if (difetto.isEmpty() && regola->genere == RegolaCasella::Genere::Testo && regola->lunghezza > 0
            && intero.size() > regola->lunghezza)
            g.nota = ModificaFrontespizio{codice, intero, g.valore,
                                          QStringLiteral("la casella tiene al più %1 caratteri").arg(regola->lunghezza)}
                         .nota(NomeDellaCasella(codice, modulo, comunicazione));
    }
    if (!difetto.isEmpty()) {
        QString mostrato = g.valore;
        for (QChar &c : mostrato)
            if (c.unicode() < 0x20)
                c = u' ';
        g.rifiuto = NomeDellaCasella(codice, modulo, comunicazione)
            + QStringLiteral(" non può contenere \"%1\": %2.").arg(mostrato, difetto);
    }
    return g;
}

namespace {

// Where the collections of the pages stood once their values were judged:
// the module count, and the mark of each collection in the order they are
// judged.
struct ValoriGiudicati {
    int moduli = 0;
    std::vector<uint64_t> marche;
};

// The values of the open declaration judged by the rules of their boxes.
// With `giudicati`, a page's collection is judged only from its mark on:
// the values written since (every value is written by AggiungiDato, which
// puts it after the marks); those before it were judged already and have
// not changed. The header and the communication, which are short and whose
// balance is set again here, are judged whole. `marche`, when given, takes
// the marks of the pages once judged.
bool giudicaValori(QString *errore, const ValoriGiudicati *giudicati, ValoriGiudicati *marche,
                   QStringList *note = nullptr)
{
    // The communication's balance as its page keeps it: worked out from the
    // VAT on sales and the VAT deducted, never a figure of its own (a stale
    // one may be below zero).
    const QString dovuta = QStringLiteral("B37"), credito = QStringLiteral("B38");
    if (collIVC.Contiene(dovuta) || collIVC.Contiene(credito)) {
        const SaldoComunicazione saldo = CalcolaSaldoComunicazione(ValoreImporto(collIVC, QStringLiteral("B35")),
                                                                   ValoreImporto(collIVC, QStringLiteral("B36")));
        for (const auto &[codice, importo] : {std::pair{dovuta, saldo.dovuta}, std::pair{credito, saldo.credito}}) {
            if (!collIVC.Contiene(codice))
                continue;
            if (importo.isZero())
                collIVC.Rimuovi(codice);
            else
                collIVC.ImpostaValore(codice, QVariant::fromValue(importo));
        }
    }
    // First each header as its pages would store it, as a page loading it
    // would: one identity, nothing that depends on a box left empty,
    // telephone, fax and sex as the page keeps them (a sex letter that is
    // no M or F goes, named, as the pages drop it). What the rule drops or
    // changes goes to `note`. Once per save: the judgement after the
    // recalculation (`giudicati`) finds the headers as the rule left them,
    // no header box being computed.
    const std::pair<DatiQuadro *, ModuloDiCasella> intestazioni[] = {
        {&collIVA, ModuloDiCasella::Dichiarazione}, {&collIVC, ModuloDiCasella::Comunicazione}};
    for (const auto &[quadro, modulo] : intestazioni) {
        if (giudicati)
            break;
        for (const ModificaFrontespizio &m : FrontespizioComeLePagine(*quadro, modulo)) {
            if (note)
                *note << NotaDelFrontespizio(m);
        }
    }
    // Then each value of the headers by the rule of its box.
    QStringList *tagli = giudicati ? nullptr : note;
    if (!valoriAmmessi(collIVA, collIVA.begin(), ModuloDiCasella::Dichiarazione, 0, errore, tagli, true)
        || !valoriAmmessi(collIVC, collIVC.begin(), ModuloDiCasella::Comunicazione, 0, errore, tagli, true))
        return false;

    const int n = collVA.UBound();
    // Modules added or taken away since: every page is judged whole.
    if (giudicati && giudicati->moduli != n)
        giudicati = nullptr;
    if (marche) {
        marche->moduli = n;
        marche->marche.clear();
    }
    size_t k = 0;
    for (const DescrizionePagina *p : PagineInOrdineDiSalvataggio())
        for (int i = 1; i <= (p->conModuli() ? n : 1); ++i, ++k) {
            DatiQuadro &quadro = *p->modulo(i);
            const auto da = giudicati && k < giudicati->marche.size() ? quadro.DopoLaMarca(giudicati->marche[k])
                                                                       : quadro.begin();
            if (!valoriAmmessi(quadro, da, ModuloDiCasella::Dichiarazione, p->conModuli() ? i : 0, errore, tagli))
                return false;
            if (marche)
                marche->marche.push_back(quadro.Marca());
        }
    return true;
}

// The values of the open declaration as a save found them. The save brings
// them to what it stores (the headers as their pages keep them, each value
// as its box keeps it, the recalculation, the fiscal code in both headers)
// before it can still be refused: a save refused puts them back, so that it
// leaves the open return as it was, and the next save that goes through
// makes the same changes and names them. A copy of a collection shares its
// items until the save changes it: only what the save changes is copied.
class ValoriPrimaDelSalvataggio {
public:
    ValoriPrimaDelSalvataggio()
        : iva_(collIVA), ivc_(collIVC), nuova_(DichiarazioneNuova)
    {
        for (const DescrizionePagina *p : PagineInOrdineDiSalvataggio()) {
            if (p->moduli)
                moduli_.emplace_back(p->moduli, *p->moduli);
            else if (p->dati)
                singole_.emplace_back(p->dati, *p->dati);
        }
    }
    void ripristina()
    {
        collIVA = std::move(iva_);
        collIVC = std::move(ivc_);
        DichiarazioneNuova = nuova_;
        for (auto &[dove, valori] : moduli_)
            *dove = std::move(valori);
        for (auto &[dove, valori] : singole_)
            *dove = std::move(valori);
    }

private:
    DatiQuadro iva_, ivc_;
    bool nuova_;
    std::vector<std::pair<ArrayModuli *, ArrayModuli>> moduli_;
    std::vector<std::pair<DatiQuadro *, DatiQuadro>> singole_;
};

} // namespace

bool ValoriAmmessi(QString *errore)
{
    return giudicaValori(errore, nullptr, nullptr);
}

bool IntestazioneAmmessa(DatiQuadro &intestazione, ModuloDiCasella modulo, QString *errore,
                         QList<ModificaFrontespizio> *modifiche)
{
    // As the save: first the header as its pages would store it, then each
    // value by the rule of its box.
    QList<ModificaFrontespizio> m = FrontespizioComeLePagine(intestazione, modulo);
    if (!valoriAmmessi(intestazione, intestazione.begin(), modulo, 0, errore, nullptr, true))
        return false;
    if (modifiche)
        *modifiche = std::move(m);
    return true;
}

void ScriviIntestazione(Database &db, const QString &tabella, const DatiQuadro &intestazione)
{
    db.Execute(QStringLiteral("DELETE FROM ") + tabella + QStringLiteral(" WHERE substr(NomeCampo, 1, 1) = 'B'"));
    ScriviDati(*db.Scrivi(inserimentoRiga(tabella)), intestazione, 1);
}

int ScriviDati(Scrittura &inserimento, const DatiQuadro &quadro, int modulo)
{
    int conta = 0;
    inserimento.Intero(3, modulo);
    for (const mdDato &d : quadro) {
        if (!d.Valore.isValid())
            continue;
        inserimento.Testo(1, TrimSpazi(d.NomeCampo));
        inserimento.Testo(2, TestoDato(d.Valore));
        inserimento.Esegui();
        ++conta;
    }
    return conta;
}

bool SalvaDichiarazione()
{
    const QString codice = CodiceDichiarazione();
    ValoriPrimaDelSalvataggio prima;
    // Every way out but the commit leaves the open return as it was.
    auto rifiutato = qScopeGuard([&prima] { prima.ripristina(); });
    try {
        // An amount beyond the range of the recalculation fails the save
        // like any other error, before anything is written.
        RidimensionaModuli();
        // Nothing that no supply may hold is stored: the values typed, then
        // what the recalculation works out from them (only the values it
        // wrote: those it left as they were have been judged already).
        QString errore;
        ValoriGiudicati giudicati;
        QStringList note;
        const bool ammessi = giudicaValori(&errore, nullptr, &giudicati, &note);
        if (ammessi)
            RicalcolaDichiarazione();
        if (!ammessi || !giudicaValori(&errore, &giudicati, nullptr)) {
            fv::MsgBox(errore + QStringLiteral("\r\nLa dichiarazione '") + codice
                           + QStringLiteral("' non è stata salvata: correggere il valore e salvare di nuovo."),
                       fv::vbCritical, kTitoloSalva);
            return false;
        }
        // Every module in hand is written: the arrays follow "B29" whenever
        // it is a valid count, and keep their modules when it is not.
        const int n = collVA.UBound();
        // Nothing is written into a table that cannot be read.
        controllaLeggibili(codice, tabelleDelCodice(codice, true));
        Transazione t(kDb);
        ChiudiTabelleDelSalvataggio tabelle;
        Database &db = DatabaseRegistrato(kDb);
        if (DichiarazioneNuova && CodiceMemorizzato(db, codice))
            throw CodiceGiaMemorizzato{};
        const QString dichiarazione = tabellaVuota(db, kFamigliaDichiarazione, codice, kDichiarazione);
        const QString comunicazione = tabellaVuota(db, kFamigliaComunicazione, codice, kComunicazione);

        copiaCodiceFiscale();

        const int campiCompilati = righeDichiarazione(db, dichiarazione, n);
        ScriviDati(*db.Scrivi(inserimentoRiga(comunicazione)), collIVC, 1);

        scriviCatalogo(codice, campiCompilati);
        t.Conferma();
        rifiutato.dismiss();
        DichiarazioneNuova = false;
        // The recent declarations name the return as its catalogue row now does.
        finestraPrincipale().AggiornaRecente(codice, VoceRecenteDichiarazione());
        // What the header's pages would not have stored as it stood.
        if (!note.isEmpty())
            fv::MsgBoxElenco(QStringLiteral("La dichiarazione '") + codice
                                 + QStringLiteral("' è stata salvata come la scrivono le sue pagine: questi valori "
                                                  "sono stati tolti o cambiati:"),
                             note, QString(), fv::vbExclamation, kTitoloSalva);
        return true;
    } catch (const TabellaNonAperta &) {
        return false;
    } catch (const CodiceGiaMemorizzato &) {
        fv::MsgBox(QStringLiteral("Un'altra postazione ha memorizzato nel frattempo una dichiarazione con il codice '") +
                       codice +
                       QStringLiteral("': la dichiarazione non è stata salvata e quella memorizzata non è stata "
                                      "modificata.\r\nPer conservare i dati inseriti, salvare la dichiarazione con "
                                      "un altro codice (Salva con nome)."),
                   fv::vbCritical, kTitoloSalva);
        return false;
    } catch (const fv::FvError &e) {
        riferisci(codice, e);
        return false;
    } catch (const std::exception &e) {
        riferisci(codice,
                  fv::FvError(ErrDbGenerico, QStringLiteral("SalvaDichiarazione"), fv::outside::exceptionReason(e)));
        return false;
    }
}

bool SalvaDichiarazioneConNome()
{
    const auto risposta = fv::InputBox(
        QStringLiteral("Inserire un codice di 10 caratteri da assegnare alla nuova dichiarazione."), kTitoloSalva);
    const QString codice = TrimSpazi(risposta.value_or(QString()).toUpper().left(10));
    if (codice.size() < 3) {
        fv::MsgBox(QStringLiteral("Codice dichiarazione non valido"), fv::vbCritical, kTitoloSalva);
        return false;
    }
    // The recent entry ("CODICE: name") is read back up to its first colon:
    // a code holding one would open another taxpayer from that entry.
    if (codice.contains(u':')) {
        fv::MsgBox(QStringLiteral("Codice dichiarazione non valido: il carattere \":\" non è ammesso"),
                   fv::vbCritical, kTitoloSalva);
        return false;
    }
    ChiudiTabellaSeAperta(kCatalogo);
    // A code that cannot be looked up is not saved under: the declaration
    // stored under it would be overwritten.
    if (!ApriTabella(kDb, kRigaCatalogo, dbOpenSnapshot, 0, kCatalogo,
                     true, {codice}))
        return false;
    const bool esiste = !Tabella(kCatalogo).Eof();
    ChiudiTabella(kCatalogo);
    if (esiste) {
        fv::MsgBox(QStringLiteral("Codice dichiarazione già esistente!"), fv::vbCritical, kTitoloSalva);
        return true;
    }
    const QString precedente = CodiceCorrente;
    const bool precedenteNuova = DichiarazioneNuova;
    CodiceCorrente = AllineaSinistra(codice, 10, QStringLiteral(" "));
    // Another installation may store the code between the look-up above and
    // the save: the save checks it again under the write lock.
    DichiarazioneNuova = true;
    if (!SalvaDichiarazione()) {
        CodiceCorrente = precedente;
        DichiarazioneNuova = precedenteNuova;
        return false;
    }
    finestraPrincipale().AggiungiRecente(VoceRecenteDichiarazione());
    finestraPrincipale().DisplayMRUList();
    return true;
}

bool EliminaDichiarazione(const QString &codice, const QString &testo)
{
    const QString c = codiceOCorrente(codice);
    const QString t = testoODescrizione(testo);
    if (c.isEmpty())
        return false;
    const QString domanda = QStringLiteral("Si è sicuri di voler eliminare il contribuente \r\n") + c +
                            QStringLiteral(" - ") + t +
                            QStringLiteral("\r\ne le dichiarazioni compilate (Comunicazione Dati e Dichiarazione "
                                           "annuale) ?");
    QStringList tabelle;
    try {
        tabelle = tabelleDelCodice(c, true);
    } catch (const fv::FvError &) {
        // Told by the deletion below, as ever.
    }
    if (!tabelle.isEmpty() && !eliminabili(c, tabelle))
        return false;
    if (fv::MsgBox(domanda, fv::vbCritical | fv::vbYesNo, kTitoloElimina) != fv::vbYes)
        return false;
    const bool ok = inTransazione(c, [&](Database &db) {
        if (db.EsisteTabella(kCatalogo))
            db.Execute(QStringLiteral("DELETE FROM Catalogo WHERE Codice = ?"), {c});
        db.EliminaTabella(NomeTabellaDelCodice(kFamigliaDichiarazione, c));
        db.EliminaTabella(NomeTabellaDelCodice(kFamigliaComunicazione, c));
    });
    if (!ok)
        return false;
    if (eCorrente(c))
        ChiudiDichiarazione(false);
    return true;
}

bool EliminaDatiDichiarazione(const QString &codice, const QString &testo)
{
    return eliminaDati(codice, testo, false);
}

bool EliminaDatiComunicazione(const QString &codice, const QString &testo)
{
    return eliminaDati(codice, testo, true);
}

} // namespace dicor
