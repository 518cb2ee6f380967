#include "app/mdApriDichiarazione.h"
#include "app/FinestraPrincipale.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneStringhe.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/FVCodiceFiscale.h"
#include "platform/Interaction.h"
#include <QDir>
#include <climits>

namespace dicor {

namespace {

const QString &kDb = ChiaveDbIva;
const QString &kCatalogo = ChiaveCatalogo;
const QString &kDichiarazione = ChiaveDichiarazione;
const QString &kComunicazione = ChiaveComunicazione;
const QString kTitoloNuova = QStringLiteral("Nuova dichiarazione");
const QString kTitoloApri = QStringLiteral("Apri dichiarazione");

// Every row of one table of the declaration, ordered by field code and
// module, read straight from the database; nullptr when the table is not
// there. With `crea` a missing table is created from its template first (the
// user is told when it cannot be). A table that is there but cannot be read
// raises FvError(ErrDbDanneggiato), and is never made anew.
std::unique_ptr<Lettura> apriRighe(const QString &famiglia, const QString &codice, const QString &chiave, bool crea)
{
    ChiudiTabellaSeAperta(chiave);
    QString tabella;
    try {
        tabella = TabellaDelCodice(famiglia, codice);
    } catch (const fv::FvError &) {
        return nullptr; // no table can carry such a code
    }
    ControllaTabellaLeggibile(kDb, NomeTabellaDelCodice(famiglia, codice));
    const QString sql = QStringLiteral("SELECT * FROM ") + tabella + QStringLiteral(" ORDER BY NomeCampo, Modulo");
    try {
        return DatabaseRegistrato(kDb).Leggi(sql);
    } catch (const fv::FvError &e) {
        if (ErroreDiDanno(e))
            throw;
    }
    if (!crea || !ApriTabella(kDb, sql, dbOpenSnapshot, 0, chiave, true))
        return nullptr;
    ChiudiTabellaSeAperta(chiave);
    try {
        return DatabaseRegistrato(kDb).Leggi(sql);
    } catch (const fv::FvError &e) {
        if (ErroreDiDanno(e))
            throw;
        return nullptr;
    }
}

// The name of a table of the declaration `codice`; empty when no table can
// carry such a code.
QString nomeTabella(const QString &famiglia, const QString &codice)
{
    try {
        return NomeTabellaDelCodice(famiglia, codice);
    } catch (const fv::FvError &) {
        return QString();
    }
}

// The module of a stored row: a whole number, else 0.
int moduloDi(const Lettura &righe, int colonna)
{
    if (const std::optional<qint64> m = righe.Intero(colonna))
        return *m >= INT_MIN && *m <= INT_MAX ? static_cast<int>(*m) : 0;
    bool ok = false;
    const int m = righe.Campo(colonna).toInt(&ok);
    return ok ? m : 0;
}

void ignoraErrori(const std::function<void()> &passo)
{
    try {
        if (passo)
            passo();
    } catch (...) {
    }
}

// Takes over the previous year's header, then what `poi` adds to it (the
// communication's names). Unless silent, the header is brought to what its
// pages would store (one identity: a denomination typed beside last year's
// surname goes) and the user is told of every value of it that was left
// out or changed on the way in; silent, the notes of the previous year stay
// for the caller, and the imports bring the header to the pages' form before
// their save, naming what it changed in their own report.
void importaAnnoPrecedente(bool silenzioso, const QString &titolo, const std::function<void()> &poi = {})
{
    ignoraErrori(servizi().ImportaDichiarazionePrecedente);
    if (poi)
        poi();
    if (silenzioso)
        return;
    QStringList note;
    if (servizi().PrendiNoteAnnoPrecedente)
        ignoraErrori([&note] { note = servizi().PrendiNoteAnnoPrecedente(); });
    for (const ModificaFrontespizio &m : FrontespizioComeLePagine(collIVA, ModuloDiCasella::Dichiarazione))
        note << NotaDelFrontespizio(m);
    if (!note.isEmpty())
        fv::MsgBoxElenco(QStringLiteral("Dalla dichiarazione dell'anno precedente alcuni valori non sono stati "
                                        "ripresi o sono stati modificati:"),
                         note, QString(), fv::vbExclamation, titolo);
}

// An annual return never filled (only one header field): it becomes a fresh
// annual return with the previous year's header and the communication's names.
void preparaDichiarazioneAnnuale(bool silenzioso)
{
    ignoraErrori([] { AggiungiDato(collIVA, QStringLiteral("B29"), 1); });
    importaAnnoPrecedente(silenzioso, kTitoloApri, [] {
        const std::pair<const char *, const char *> copie[] = {
            {"B9", "B14"}, {"B10", "B12"}, {"B11", "B13"}, {"B13", "B15"},
            {"B18", "B66"}, {"B19", "B67"}, {"B20", "B69"},
        };
        for (const auto &[da, a] : copie)
            ignoraErrori([&] {
                if (const mdDato *d = collIVC.Trova(QString::fromLatin1(da)))
                    AggiungiDato(collIVA, QString::fromLatin1(a), d->Valore);
            });
    });
}

// Stored rows of modules beyond the count "B29" have grown the per-module
// arrays while loading; the count follows them, so that the next save keeps
// those modules instead of dropping them.
void allineaNumeroModuli(const QString &codice, bool silenzioso)
{
    const int moduli = collVA.UBound();
    const int dichiarati = ByteModuli();
    if (dichiarati < 1 || moduli <= dichiarati)
        return;
    AggiungiDato(collIVA, QStringLiteral("B29"), QString::number(moduli));
    if (!silenzioso)
        fv::MsgBox(QStringLiteral("La dichiarazione '") + codice + QStringLiteral("' contiene dati di ") +
                       QString::number(moduli) + QStringLiteral(" moduli, ma il numero dei moduli indicato è ") +
                       QString::number(dichiarati) + QStringLiteral(": il numero dei moduli è stato portato a ") +
                       QString::number(moduli) + QStringLiteral("."),
                   fv::vbExclamation, kTitoloApri);
}

bool codiceFiscaleValido()
{
    const mdDato *cf = collIVA.Trova(QStringLiteral("B2"));
    if (!cf)
        return false;
    const QString testo = TestoDato(cf->Valore);
    return !testo.isEmpty() && FVCodiceFiscale::CodiceFiscaleOK(testo);
}

void copiaCodiceFiscale(const DatiQuadro &da, DatiQuadro &a)
{
    if (const mdDato *cf = da.Trova(QStringLiteral("B2")))
        AggiungiDato(a, QStringLiteral("B2"), cf->Valore);
}

} // namespace

QString CodiceNuovaDichiarazione(const QString &risposta)
{
    // Upper-cased one character for one, so that the cut to 10 is made on
    // the characters typed and the code can never come out longer.
    QString maiuscole = risposta;
    for (QChar &c : maiuscole)
        c = c.toUpper();
    return TrimSpazi(SoloAlfanumerici(maiuscole.left(10), true));
}

bool NuovaDichiarazione(bool perComunicazione)
{
    // Without the page that takes the new return's data there is nothing to
    // create: said before the open return is touched.
    if (!(perComunicazione ? servizi().MostraComunicazione : servizi().MostraInformativa)) {
        fv::MsgBox(QStringLiteral("Opzione non ancora disponibile!"), fv::vbInformation);
        return false;
    }
    ChiudiDichiarazione(false);

    ChiudiTabellaSeAperta(kCatalogo);
    // Without a catalogue there is no way to tell whether the code exists:
    // the user has been told why it could not be opened (or created). No
    // row is needed yet: the code is looked up once it is known.
    if (!ApriTabella(kDb, QStringLiteral("SELECT * FROM Catalogo LIMIT 0"), dbOpenSnapshot, 0, kCatalogo, true))
        return false;

    const auto risposta =
        fv::InputBox(QStringLiteral("Inserire un codice di 10 caratteri da assegnare alla nuova dichiarazione."),
                     kTitoloNuova, QString());
    const QString codice = CodiceNuovaDichiarazione(risposta.value_or(QString()));
    if (codice.size() < 3) {
        fv::MsgBox(QStringLiteral("Codice dichiarazione non valido"), fv::vbCritical, kTitoloNuova);
        ChiudiTabellaSeAperta(kCatalogo);
        return false;
    }

    bool esiste = false;
    try {
        LeggiTabella(kDb, kCatalogo, [&] { esiste = CodiceMemorizzato(DatabaseRegistrato(kDb), codice); });
    } catch (const fv::FvError &e) {
        // A catalogue that cannot be read takes no new return: told now,
        // before the page is filled in for nothing.
        if (ErroreDiDanno(e)) {
            ChiudiTabellaSeAperta(kCatalogo);
            fv::MsgBox(e.description(), fv::vbCritical, kTitoloNuova);
            return false;
        }
        // Not known to exist: the save looks the code up again under the
        // file's write lock and refuses it when it is stored by then.
    }
    ChiudiTabellaSeAperta(kCatalogo);
    if (esiste)
        return ApriDichiarazione(codice, false);

    CodiceCorrente = AllineaSinistra(codice, 10, QStringLiteral(" "));
    InizializzaDati();
    DichiarazioneNuova = true;
    finestraPrincipale().AttivaOpzione(0, true);
    finestraPrincipale().AggiornaStatusBar();

    if (perComunicazione) {
        AggiungiDato(collIVC, QStringLiteral("B12"), QStringLiteral("2015"));
        if (servizi().MostraComunicazione)
            servizi().MostraComunicazione();
        copiaCodiceFiscale(collIVC, collIVA);
    } else {
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        AggiungiDato(collV1(1), QStringLiteral("V1000001"), QStringLiteral(" "));
        if (servizi().MostraInformativa)
            servizi().MostraInformativa();
        copiaCodiceFiscale(collIVA, collIVC);
    }

    // The program was closed while the page was open (the page has saved
    // what its question was told to save): nothing is left to save into.
    if (!DatabaseAperto(kDb)) {
        ChiudiDichiarazione(true);
        return false;
    }
    if (!codiceFiscaleValido()) {
        ChiudiDichiarazione(false);
        return false;
    }
    if (!perComunicazione) {
        // The previous year's name wins over the one typed: the user is told
        // of both.
        const QString digitato = DescrizioneDichiarazione(false, false);
        importaAnnoPrecedente(false, kTitoloNuova);
        const QString ripreso = DescrizioneDichiarazione(false, false);
        if (!digitato.isEmpty() && !ripreso.isEmpty() && ripreso != digitato)
            fv::MsgBox(QStringLiteral("Il nome indicato nell'Informativa, \"") + digitato
                           + QStringLiteral("\", è stato sostituito da quello della dichiarazione dell'anno "
                                            "precedente, \"")
                           + ripreso + QStringLiteral("\"."),
                       fv::vbExclamation, kTitoloNuova);
    }
    const bool salvata = SalvaDichiarazione();
    // The status bar names the return as it now stands.
    finestraPrincipale().AggiornaStatusBar();
    if (!salvata) {
        // The user has been told why; the declaration stays open with
        // everything typed, so that it can be saved again (or under another
        // code when this one was taken meanwhile).
        return false;
    }
    finestraPrincipale().AggiungiRecente(VoceRecenteDichiarazione());
    finestraPrincipale().DisplayMRUList();
    return true;
}

bool ApriDichiarazione(const QString &codiceRichiesto, bool silenzioso)
{
    const QString codice = TrimSpazi(codiceRichiesto);
    // A return opened to be edited is told first, as the list of File >
    // Apri tells it, when the catalogue would refuse its save: the open
    // return stays as it is.
    if (!silenzioso && DatabaseAperto(kDb)) {
        try {
            ControllaCatalogoDelCodice(codice);
        } catch (const fv::FvError &e) {
            if (ErroreDiDanno(e)) {
                fv::MsgBox(e.description(), fv::vbCritical, kTitoloApri);
                return false;
            }
            // Any other failure is the opening's to tell, as ever.
        }
    }
    ChiudiDichiarazione(silenzioso);

    const QString nomeAnnuale = nomeTabella(QStringLiteral("Dichiarazione0"), codice);
    const QString nomeComunicazione = nomeTabella(QStringLiteral("Comunicazione0"), codice);
    QStringList nonGestite;
    // The table being read, for the message of a failure.
    QString inLettura;
    bool trovata = false;
    try {
        // Read afresh, both tables, when a table that looked damaged on a
        // mount is read again. A reading holds the file's shared lock until
        // it ends: both end before anything is shown.
        if (DatabaseAperto(kDb))
            LeggiTabella(kDb, inLettura, [&] {
                nonGestite.clear();
                InizializzaDati();
                inLettura = nomeAnnuale;
                std::unique_ptr<Lettura> annuale =
                    apriRighe(QStringLiteral("Dichiarazione0"), codice, kDichiarazione, silenzioso);
                inLettura = nomeComunicazione;
                std::unique_ptr<Lettura> comunicazione =
                    apriRighe(QStringLiteral("Comunicazione0"), codice, kComunicazione, silenzioso);
                trovata = annuale && comunicazione;
                if (!trovata)
                    return;
                inLettura = nomeAnnuale;
                // The columns found once by name, then read by position row by row.
                const auto colonna = [](const Lettura &righe, const QString &nome) {
                    const int i = righe.IndiceCampo(nome);
                    if (i < 0)
                        throw fv::FvError(ErrDbElementoNonTrovato, QStringLiteral("ApriDichiarazione"),
                                          QStringLiteral("Campo '%1' non trovato nell'insieme.").arg(nome));
                    return i;
                };
                Lettura &dichiarazione = *annuale;
                const int nomeCampo = colonna(dichiarazione, QStringLiteral("NomeCampo"));
                const int colonnaModulo = colonna(dichiarazione, QStringLiteral("Modulo"));
                const int colonnaValore = colonna(dichiarazione, QStringLiteral("Valore"));
                while (dichiarazione.Avanza()) {
                    const QString campo = dichiarazione.Testo(nomeCampo);
                    const QVariant valore = dichiarazione.Campo(colonnaValore);
                    if (!CaricaRigaDichiarazione(campo, valore, moduloDi(dichiarazione, colonnaModulo))) {
                        const QVariant modulo = dichiarazione.Campo(colonnaModulo);
                        righeNonGestite.push_back({dichiarazione.Campo(nomeCampo), valore, modulo});
                        nonGestite << TrimSpazi(campo) + QStringLiteral(" (modulo ") + modulo.toString() + u')';
                    }
                }
                inLettura = nomeComunicazione;
                Lettura &righeComunicazione = *comunicazione;
                const int nomeCampoC = colonna(righeComunicazione, QStringLiteral("NomeCampo"));
                const int valoreC = colonna(righeComunicazione, QStringLiteral("Valore"));
                while (righeComunicazione.Avanza())
                    AggiungiDato(collIVC, righeComunicazione.Testo(nomeCampoC), righeComunicazione.Campo(valoreC));
            });
    } catch (const fv::FvError &e) {
        // A table that cannot be read leaves no declaration half loaded; a
        // damaged one is named, never told as a declaration not found.
        ChiudiDichiarazione(true);
        const QString causa = ErroreDiDanno(e) ? e.description()
                                               : QStringLiteral("Errore ") + QString::number(e.number()) + u' '
                                                     + e.description();
        if (!silenzioso)
            fv::MsgBox(QStringLiteral("Impossibile leggere la dichiarazione '") + codice + QStringLiteral("'!\r\n")
                           + causa,
                       fv::vbCritical, QStringLiteral("Errore"));
        return false;
    }
    if (!trovata) {
        ChiudiDichiarazione(true);
        if (!silenzioso)
            fv::MsgBox(QStringLiteral("Impossibile trovare la dichiarazione '") + codice + QStringLiteral("'!"),
                       fv::vbCritical, QStringLiteral("Errore"));
        return false;
    }
    // Rows of an unknown page or of a module outside 1..255 have no place in
    // the model: they are kept aside as they are and every save writes them
    // back unchanged.
    if (!nonGestite.isEmpty() && !silenzioso)
        fv::MsgBox(QStringLiteral("La dichiarazione '") + codice +
                       QStringLiteral("' contiene dati che il programma non gestisce:\r\n") +
                       nonGestite.mid(0, 10).join(QStringLiteral(", ")) +
                       (nonGestite.size() > 10 ? QStringLiteral(", ...") : QString()) +
                       QStringLiteral("\r\nQuesti dati non sono modificabili e vengono conservati cos\u00ec come "
                                      "sono a ogni salvataggio."),
                   fv::vbExclamation, kTitoloApri);
    CodiceCorrente = AllineaSinistra(codice, 10, QStringLiteral(" "));

    const bool preparata = collIVA.Count() == 1;
    if (preparata)
        preparaDichiarazioneAnnuale(silenzioso);
    allineaNumeroModuli(codice, silenzioso);
    // The header taken over is stored at once, so that the next opening
    // finds it and neither takes it again nor tells its notes again (the
    // silent callers save what they open themselves). A save that fails has
    // told the user why; the return stays open as prepared.
    if (preparata && !silenzioso)
        SalvaDichiarazione();

    if (silenzioso)
        return true;
    finestraPrincipale().AggiungiRecente(VoceRecenteDichiarazione());
    finestraPrincipale().DisplayMRUList();
    finestraPrincipale().AttivaOpzione(0, true);
    finestraPrincipale().AggiornaStatusBar();
    return true;
}

void ApriElenco()
{
    ChiudiTabellaSeAperta(kCatalogo);
    // Only a catalogue that was read, or that is not there at all, is told
    // as empty; one that could not be read is told as such.
    if (!DatabaseAperto(kDb)) {
        fv::MsgBox(QStringLiteral("Impossibile leggere l'elenco delle dichiarazioni: l'archivio delle dichiarazioni '")
                       + QDir::toNativeSeparators(Percorsi(PercorsoArchivi) + QStringLiteral("ModelloDicor.mdb"))
                       + QStringLiteral("' non è aperto."),
                   fv::vbCritical, kTitoloApri);
        return;
    }
    bool vuoto = true;
    // One row at most tells whether there is any.
    if (ApriTabella(kDb, QStringLiteral("SELECT Codice FROM Catalogo LIMIT 1"), dbOpenSnapshot, 0, kCatalogo, false)) {
        vuoto = Tabella(kCatalogo).Eof();
        ChiudiTabellaSeAperta(kCatalogo);
    } else {
        const ErroreApertura errore = UltimoErroreApriTabella();
        QString causa;
        try {
            bool esiste = errore.numero == ErrDbDanneggiato;
            if (!esiste)
                LeggiTabella(kDb, kCatalogo, [&] { esiste = DatabaseRegistrato(kDb).EsisteTabella(kCatalogo); });
            if (esiste)
                causa = TabellaNonLetta(kDb, kCatalogo, fv::FvError(errore.numero, QString(), errore.descrizione));
        } catch (const fv::FvError &e) {
            causa = TabellaNonLetta(kDb, kCatalogo, e);
        }
        if (!causa.isEmpty()) {
            fv::MsgBox(causa, fv::vbCritical, kTitoloApri);
            return;
        }
    }
    if (vuoto) {
        fv::MsgBox(QStringLiteral("Nessuna dichiarazione memorizzata!"), fv::vbExclamation,
                   kTitoloApri);
        return;
    }
    if (servizi().MostraElenco)
        servizi().MostraElenco();
}

} // namespace dicor
