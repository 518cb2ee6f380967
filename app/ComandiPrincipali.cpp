/*
 * Turns command keys into actions and describes the menus and toolbars that offer those keys. A
 * key given to EseguiComando is looked up in a registry, checked against the open or closed state
 * of a return, and its handler runs; handlers reach other parts of the program through the
 * routines of serviziComandi() and the window through ContestoComandi. Registry, menu and buttons
 * are each built once, on first use, from fixed rows plus the rows of the page catalogue, and stay
 * constant afterwards. What changes while the program runs, such as check marks, status texts and
 * recent entries, is worked out anew at each call.
 */
#include "app/ComandiPrincipali.h"
#include "app/fvSistema.h"

#include "app/Attese.h"
#include "app/CatalogoPagine.h"
#include "app/ServiziComandi.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "platform/Interaction.h"
#include "platform/Places.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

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
    // Built at the first call and kept, so the returned reference stays valid. The hidden
    // catalogue row has an empty key and is left out.
    static const QStringList chiavi = [] {
        QStringList l;
        for (const DescrizionePagina &p : CatalogoPagine())
            if (!p.chiave.isEmpty())
                l << p.chiave;
        return l;
    }();
    return chiavi;
}

// Decides only how an item looks. Whether its command runs is a separate rule, checked by
// ComandoDisponibile, so an enabled item can still be refused. Propria answers false in both
// states: a caller that applies the rules again must not use this answer for recent entries the
// window has already enabled.
bool Abilitato(Abilitazione regola, bool dichiarazioneAperta)
{
    // No default branch, so a compiler can warn when a new rule is added without a case here.
    switch (regola) {
    case Abilitazione::Sempre:
        return true;
    case Abilitazione::Mai:
    case Abilitazione::Propria:
        return false;
    case Abilitazione::ConDichiarazione:
        return dichiarazioneAperta;
    case Abilitazione::SenzaDichiarazione:
        return !dichiarazioneAperta;
    }
    // Reached only by a value outside the enumeration; such an item is disabled.
    return false;
}

namespace {

void nonDisponibile()
{
    fv::MsgBox(QStringLiteral("Opzione non ancora disponibile!"), fv::vbInformation);
}

// Runs a routine of another part of the program when it is installed.
template <typename R, typename... A>
void esegui(const std::function<R(A...)> &routine, auto &&...argomenti)
{
    // An uninstalled routine is an empty std::function, and calling one would throw, hence the
    // test. The arguments are deduced apart from the routine's own parameter types, so they may
    // convert to them. Any result is discarded: a handler that needs the answer must call the
    // service directly, as "Aggiornamento" does.
    if (routine)
        routine(std::forward<decltype(argomenti)>(argomenti)...);
    else
        nonDisponibile();
}

void apriDocumento(const QString &documento)
{
    // Unlike esegui, this does nothing and shows no message when the routine is not installed.
    if (serviziComandi().ApriDocumento)
        serviziComandi().ApriDocumento(documento);
}

using Gestore = std::function<void(ContestoComandi &)>;

// A command that runs one routine of the command services with fixed
// arguments.
template <typename R, typename... A, typename... V>
Gestore servizio(std::function<R(A...)> ServiziComandi::*routine, V... valori)
{
    // Keeps a pointer to the member, not a copy of the routine, so the service is read at each run
    // and one installed after the registry was built is still found. The values are copied into
    // the handler, which outlives this call.
    return [routine, valori...](ContestoComandi &) { esegui(serviziComandi().*routine, valori...); };
}

// The authority's instruction documents do not come with the program: the
// user places them in the program folder.
Gestore istruzioni(const QString &nome)
{
    // The file is looked for at each run, so a document copied in while the program is running is
    // found the next time. Folder and name are joined as they stand, so the folder text must end
    // with its separator.
    return [nome](ContestoComandi &) {
        const QString cartella = fv::places::programDir();
        if (!QFileInfo(cartella + nome).isFile()) {
            fv::MsgBox(QStringLiteral("Il documento di istruzioni \"") + nome +
                           QStringLiteral("\" non \u00e8 installato.\nCopiarlo nella cartella del programma:\n") +
                           QDir::toNativeSeparators(cartella),
                       fv::vbExclamation, QStringLiteral("Istruzioni per la compilazione"));
            return;
        }
        apriDocumento(cartella + nome);
    };
}

// The support window works on the declaration database file itself: closed
// while it is open, opened again as start-up does however the window ends.
void servizioAssistenza(ContestoComandi &)
{
    // The steps depend on their order: test for the window first, so that a missing one leaves the
    // database untouched; take hold of the archive's lock; close the database; show the window.
    ServiziComandi &s = serviziComandi();
    if (!s.MostraServizioAssistenza) {
        nonDisponibile();
        return;
    }
    // The archive stays this installation's meanwhile (its lock, or its
    // presence mark): the window copies and replaces its file.
    const std::shared_ptr<BloccoArchivio> blocco = BloccoArchivioDi(QStringLiteral("dbIVA"));
    if (DatabaseAperto(QStringLiteral("dbIVA")))
        ChiudiDatabase(QStringLiteral("dbIVA"), false);
    // The destructor reopens the database on a normal return and when an exception unwinds the
    // window. It is declared after `blocco` and therefore destroyed before it, so the lock is
    // still held while the database is opened again. Keep this order of declarations.
    struct Riapri {
        ~Riapri() { ApriDatabase(PercorsoArchivi, QStringLiteral("ModelloDicor"), QStringLiteral("dbIVA"), QString(), true); }
    } riapri;
    s.MostraServizioAssistenza();
}

void esci(ContestoComandi &contesto)
{
    // Each step can rely on the earlier ones: a refused close or a page kept open returns before
    // ChiudiProgramma runs, and the window closes last. A service that is not installed is skipped
    // without a message.
    if (ChiusuraRifiutataDuranteAttesa())
        return;
    // The open pages first, each through its own question while the
    // database is still open: Annulla there keeps the program running.
    if (serviziComandi().ChiudiPagine && !serviziComandi().ChiudiPagine())
        return;
    if (serviziComandi().ChiudiProgramma)
        serviziComandi().ChiudiProgramma();
    contesto.Chiudi();
}

// Only an entry that the list holds opens anything; its code is the text
// before the first colon.
Gestore voceRecente(int n)
{
    // The entry is read when the command runs, not when it is built, so the handler follows a list
    // that changes. An empty entry, or one without a colon, gives an empty code and nothing
    // happens.
    return [n](ContestoComandi &contesto) {
        const QString codice = CodiceVoceRecente(contesto.VoceRecente(n));
        if (!codice.isEmpty())
            esegui(serviziComandi().ApriDichiarazione, codice, false);
    };
}

QList<Comando> costruisciComandi()
{
    using D = Disponibilita;
    using S = ServiziComandi;
    // Order does not matter here, since registro() files the rows by key, but the keys must be
    // distinct. The flags tell twin commands apart: NuovaDichiarazione and StampaDichiarazioni
    // take true for the communication, and so does the second argument of MostraSelezione.
    QList<Comando> c = {
        {QStringLiteral("NuovoIVA"), D::Sempre, servizio(&S::NuovaDichiarazione, false)},
        {QStringLiteral("NuovoIVC"), D::Sempre, servizio(&S::NuovaDichiarazione, true)},
        {QStringLiteral("Apri"), D::Sempre, servizio(&S::ApriElenco)},
        {QStringLiteral("Chiudi"), D::ConDichiarazione, servizio(&S::ChiudiDichiarazione, false)},
        {QStringLiteral("Salva"), D::ConDichiarazione, servizio(&S::SalvaDichiarazione)},
        {QStringLiteral("SalvaConNome"), D::ConDichiarazione, servizio(&S::SalvaDichiarazioneConNome)},
        {QStringLiteral("Elimina"), D::ConDichiarazione, servizio(&S::EliminaDichiarazione, QString(), QString())},
        {QStringLiteral("EliminaIVA"), D::ConDichiarazione, servizio(&S::EliminaDatiDichiarazione)},
        {QStringLiteral("EliminaIVC"), D::ConDichiarazione, servizio(&S::EliminaDatiComunicazione)},
        {QStringLiteral("StampaSingola"), D::ConDichiarazione, servizio(&S::StampaDichiarazioneCorrente)},
        {QStringLiteral("StampaTutte"), D::Sempre, servizio(&S::StampaDichiarazioni, false)},
        {QStringLiteral("StampaSingolaIVC"), D::Sempre,
         [](ContestoComandi &) {
             // With no code the selection of communications is offered, otherwise the current one
             // is printed. The code is trimmed, so one made only of blanks counts as no open
             // return here, while DichiarazioneAperta does not trim.
             if (CodiceDichiarazione().trimmed().isEmpty())
                 esegui(serviziComandi().StampaDichiarazioni, true);
             else
                 esegui(serviziComandi().StampaComunicazioneCorrente);
         }},
        {QStringLiteral("StampaTutteIVC"), D::Sempre, servizio(&S::StampaDichiarazioni, true)},
        {QStringLiteral("StampaElenco"), D::Sempre, [](ContestoComandi &) { nonDisponibile(); }},
        {QStringLiteral("Esci"), D::Sempre, esci},
        {QStringLiteral("AssegnaIntermediario"), D::Sempre, servizio(&S::AssegnaIntermediario)},
        {QStringLiteral("TelematicoComunicazione"), D::Sempre, servizio(&S::MostraSelezione, false, true)},
        {QStringLiteral("CreaTelematico"), D::Sempre, servizio(&S::MostraSelezione, false, false)},
        {QStringLiteral("FusioneUnico"), D::Sempre,
         [](ContestoComandi &) {
             fv::MsgBox(QStringLiteral("Opzione non disponibile in questa versione!"), fv::vbInformation,
                        QStringLiteral("Telematico"));
         }},
        {QStringLiteral("ConfigurazioneRete"), D::SenzaDichiarazione, servizio(&S::ConfiguraPercorsoArchivi, false)},
        {QStringLiteral("ServizioAssistenza"), D::Sempre, servizioAssistenza},
        {QStringLiteral("TeleAssistenza"), D::Sempre, servizio(&S::MostraTeleAssistenza)},
        {QStringLiteral("Aggiornamento"), D::Sempre,
         [](ContestoComandi &contesto) {
             // The routine's answer decides what follows: true ends the program through esci, so
             // the wait check and the questions of the open pages still apply and can keep it
             // running.
             if (!serviziComandi().ConfiguraAggiornamento)
                 nonDisponibile();
             else if (serviziComandi().ConfiguraAggiornamento(QString()))
                 esci(contesto);
         }},
        {QStringLiteral("Guida"), D::Sempre, servizio(&S::MostraGuida, QString())},
        {QStringLiteral("Storico"), D::Sempre, servizio(&S::MostraGuida, QStringLiteral("Upgrade.htm"))},
        {QStringLiteral("Informazioni"), D::Sempre, servizio(&S::MostraInformazioni)},
        {QStringLiteral("Internet"), D::Sempre, [](ContestoComandi &) { apriDocumento(IndirizzoSitoWeb()); }},
        {QStringLiteral("E-Mail"), D::Sempre,
         [](ContestoComandi &) { apriDocumento(QStringLiteral("mailto:") + IndirizzoPostaAssistenza()); }},
        {QStringLiteral("IstruzioniComunicazione"), D::Sempre, istruzioni(QStringLiteral("Comunicazione.pdf"))},
        {QStringLiteral("IstruzioniDichiarazione"), D::Sempre, istruzioni(QStringLiteral("Dichiarazione.pdf"))},
        {QString::fromUtf8("Novità"), D::Sempre, istruzioni(QString::fromUtf8("Novità.pdf"))},
        {QStringLiteral("IstruzioniRimborso"), D::Sempre, istruzioni(QStringLiteral("Rimborso.pdf"))},
    };
    // Gives "MRUList1" to "MRUList4", the same keys that costruisciMenu writes and
    // NumeroVoceRecente reads; the three must agree.
    for (int n = 1; n <= kVociRecenti; ++n)
        c.append({QStringLiteral("MRUList%1").arg(n), D::Sempre, voceRecente(n)});
    // A new catalogue row with a key gets its command here without further work. The window name
    // is copied into the handler.
    for (const DescrizionePagina &p : CatalogoPagine())
        if (!p.chiave.isEmpty())
            c.append({p.chiave, D::ConDichiarazione, servizio(&S::MostraPagina, p.nomeForm)});
    return c;
}

const QHash<QString, Comando> &registro()
{
    static const QHash<QString, Comando> comandi = [] {
        QHash<QString, Comando> h;
        // Inserting a key that is already present replaces the earlier command, so a catalogue
        // page that reused a fixed command's key would silently take its place.
        for (const Comando &c : costruisciComandi())
            h.insert(c.chiave, c);
        return h;
    }();
    return comandi;
}

} // namespace

const Comando *TrovaComando(const QString &chiave)
{
    // The hash is constant once built, so the returned pointer stays valid while the program runs
    // and callers may keep it.
    const auto it = registro().constFind(chiave);
    return it == registro().constEnd() ? nullptr : &*it;
}

bool RichiedeDichiarazioneAperta(const QString &chiave)
{
    const Comando *c = TrovaComando(chiave);
    // An unknown key gives false, and so does "StampaSingolaIVC", whose command is registered for
    // both states even though its menu item is enabled only with an open return.
    return c && c->disponibilita == Disponibilita::ConDichiarazione;
}

bool ComandoDisponibile(const QString &chiave, bool dichiarazioneAperta)
{
    const Comando *c = TrovaComando(chiave);
    if (!c)
        return true;
    switch (c->disponibilita) {
    case Disponibilita::ConDichiarazione:
        return dichiarazioneAperta;
    case Disponibilita::SenzaDichiarazione:
        return !dichiarazioneAperta;
    case Disponibilita::Sempre:
        break;
    }
    return true;
}

void EseguiComando(const QString &chiave, bool dichiarazioneAperta, ContestoComandi &contesto)
{
    // Comes before the lookup, so during such a wait every key is dropped without a message,
    // "Esci" included.
    if (AttesaInCorso())
        return;
    const Comando *c = TrovaComando(chiave);
    // A key without a command, such as a menu title, has passed no test and simply does nothing.
    // The last test guards against a record with an empty handler, which would throw if called.
    if (c && ComandoDisponibile(chiave, dichiarazioneAperta) && c->esegui)
        c->esegui(contesto);
}

namespace {

// The menu tree is written as a flat list: an element belongs to the nearest one above it with a
// lower level, so moving a row can move it to another submenu. The submenu "Elimina" and its first
// item share one key, so a search by key must also look at the type.
QList<VoceMenu> costruisciMenu()
{
    using T = VoceMenu::Tipo;
    using A = Abilitazione;
    const A con = A::ConDichiarazione;
    auto menu = [](const char *testo, const char *chiave) {
        return VoceMenu{T::Menu, 0, QString::fromLatin1(chiave), QString::fromUtf8(testo)};
    };
    auto sotto = [](const char *testo, const char *chiave, int icona = -1, A regola = A::Sempre) {
        return VoceMenu{T::Sottomenu, 1, QString::fromLatin1(chiave), QString::fromUtf8(testo), icona, regola};
    };
    // Here the key is read as UTF-8, unlike in the other helpers, because "Novità" has an accented
    // letter. Read as Latin-1 it would not match the registry's key and the item would do nothing.
    auto voce = [](int livello, const char *testo, const char *chiave, int icona = -1, A regola = A::Sempre) {
        return VoceMenu{T::Voce, livello, QString::fromUtf8(chiave), QString::fromUtf8(testo), icona, regola};
    };
    auto separatore = [](int livello, const char *chiave = "") {
        return VoceMenu{T::Separatore, livello, QString::fromLatin1(chiave)};
    };
    auto intestazione = [](int livello, const char *testo, const char *chiave = "") {
        return VoceMenu{T::Intestazione, livello, QString::fromLatin1(chiave), QString::fromUtf8(testo)};
    };

    QList<VoceMenu> m = {
        menu("&File", "mnuFile"),
        sotto("&Nuovo", "Nuovo", 0),
        voce(2, "Comunicazione annuale dati", "NuovoIVC"),
        voce(2, "Modello Iva annuale", "NuovoIVA"),
        voce(1, "&Apri", "Apri", 1),
        voce(1, "&Chiudi", "Chiudi", 2, con),
        separatore(1),
        voce(1, "&Salva", "Salva", 4, con),
        voce(1, "&Salva con nome", "SalvaConNome", -1, con),
        sotto("&Elimina", "Elimina", 26, con),
        voce(2, "Contribuente", "Elimina"),
        separatore(2),
        voce(2, "Comunicazione annuale dati", "EliminaIVC"),
        voce(2, "Modello Iva annuale", "EliminaIVA", -1, A::Mai),
        separatore(1),
        sotto("Stam&pa", "Stampa", 5),
        intestazione(2, "Comunicazione annuale dati"),
        voce(2, "&Dichiarazione corrente", "StampaSingolaIVC", -1, con),
        voce(2, "&Tutte le dichiarazioni", "StampaTutteIVC"),
        intestazione(2, "Dichiarazione annuale"),
        voce(2, "Dichiarazione &corrente", "StampaSingola", -1, con),
        voce(2, "Tutte &le dichiarazioni", "StampaTutte", -1, A::Mai),
        separatore(1),
    };
    // The recent entries: empty and hidden until the list fills them.
    for (int n = 1; n <= kVociRecenti; ++n)
        m.append(VoceMenu{T::Voce, 1, QStringLiteral("MRUList%1").arg(n), QString(), -1, A::Propria});
    m << separatore(1) << voce(1, "&Esci", "Esci", 3);

    m << menu("&Modifica", "mnuModifica");
    // Starts at the first group, so nothing is put before the communication. Going from
    // Comunicazione to Frontespizio adds the heading, from Frontespizio to Quadri a plain
    // separator.
    SezionePagina sezione = SezionePagina::Comunicazione;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        // Skipped before the groups are compared; otherwise the hidden row's own section would
        // leave a separator at the end of the menu.
        if (p.chiave.isEmpty())
            continue;
        if (p.sezione != sezione) {
            // The frontispiece opens the annual return's group.
            m << (sezione == SezionePagina::Comunicazione ? intestazione(1, "Dichiarazione annuale", "Separatore")
                                                          : separatore(1, "Separatore"));
            sezione = p.sezione;
        }
        m << VoceMenu{T::Voce, 1, p.chiave, p.testoMenu, -1, con};
    }

    m << menu("&Telematico", "mnuTelematico") << voce(1, "&Assegna dati intermediario", "AssegnaIntermediario")
      << separatore(1, "Separatore") << voce(1, "&Comunicazione annuale dati", "TelematicoComunicazione")
      << sotto("&Dichiarazione annuale", "TelematicoDichiarazione")
      << voce(2, "&Presentazione in via autonoma", "CreaTelematico");

    m << menu("&Strumenti", "mnuServizi")
      << voce(1, "Configurazione &rete", "ConfigurazioneRete", 30, A::SenzaDichiarazione)
      << voce(1, "&Aggiornamento programma", "Aggiornamento") << separatore(1)
      << voce(1, "&Servizio assistenza", "ServizioAssistenza") << voce(1, "&TeleAssistenza", "TeleAssistenza", 39);

    // Made apart from the list because the helper has no parameter for a shortcut.
    VoceMenu guida = voce(1, "&Guida utente", "Guida", 31);
    guida.scorciatoia = QStringLiteral("F1");
    m << menu("&?", "mnuHelp") << guida << sotto("Istruzioni per la &compilazione", "Istruzioni", 31)
      << voce(2, "&Comunicazione annuale dati", "IstruzioniComunicazione", 36)
      << intestazione(2, "Dichiarazione annuale") << voce(2, "&Novità del modello 2016", "Novità", 36)
      << voce(2, "&Istruzioni complete", "IstruzioniDichiarazione", 36) << separatore(1)
      << voce(1, "&Dezodivavav Falvena On Line", "Internet", 33)
      << voce(1, "Invia &E-Mail a Dezodivavav Falvena", "E-Mail", 35) << separatore(1)
      << voce(1, "&Storico aggiornamenti", "Storico", 34)
      << voce(1, "Informazioni su &DICOR 2016", "Informazioni", 32);
    return m;
}

QList<PulsanteBarra> costruisciPulsanti()
{
    const Abilitazione con = Abilitazione::ConDichiarazione;
    // Makes buttons of the file toolbar, bar 0. `tendina` must equal the key of a submenu in
    // costruisciMenu ("Nuovo", "Elimina", "Stampa").
    auto pulsante = [](const char *chiave, int icona, const char *suggerimento, const char *tendina = "",
                       Abilitazione regola = Abilitazione::Sempre) {
        return PulsanteBarra{0, QString::fromLatin1(chiave), icona, QString::fromUtf8(suggerimento),
                             QString::fromLatin1(tendina), regola};
    };
    // The default record is already a separator of bar 0: its key is empty.
    const PulsanteBarra separatore;
    QList<PulsanteBarra> b = {
        pulsante("NuovoIVA", 0, "Crea nuova dichiarazione", "Nuovo"),
        pulsante("Apri", 1, "Apre dichiarazione esistente"),
        pulsante("Chiudi", 2, "Chiude dichiarazione", "", con),
        separatore,
        pulsante("Salva", 4, "Salva dichiarazione corrente", "", con),
        pulsante("EliminaIVA", 26, "Elimina dichiarazione", "Elimina", con),
        separatore,
        pulsante("StampaSingola", 5, "Stampa dichiarazione", "Stampa"),
        separatore,
        pulsante("TeleAssistenza", 39, "TeleAssistenza"),
        separatore,
        pulsante("Esci", 3, "Esce dal programma"),
    };
    // The page toolbar: the pages by group, as in the Modifica menu.
    SezionePagina sezione = SezionePagina::Comunicazione;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        if (p.chiave.isEmpty())
            continue;
        if (p.sezione != sezione) {
            // Only the bar number is given, so the key stays empty and the record is a separator
            // of the page toolbar.
            b.append(PulsanteBarra{1});
            sezione = p.sezione;
        }
        // No rule is given, so the button keeps Sempre; whether a return is open is checked when
        // its command is run.
        b.append(PulsanteBarra{1, p.chiave, p.icona, p.suggerimento});
    }
    return b;
}

} // namespace

const QList<VoceMenu> &VociMenu()
{
    // The list holds rules and not states, so one constant copy serves for the whole run;
    // Abilitato turns a rule into a state.
    static const QList<VoceMenu> voci = costruisciMenu();
    return voci;
}

const QList<PulsanteBarra> &PulsantiBarre()
{
    static const QList<PulsanteBarra> pulsanti = costruisciPulsanti();
    return pulsanti;
}

bool DichiarazioneAperta()
{
    return !CodiceDichiarazione().isEmpty();
}

QSet<QString> PagineConSegno(bool abilita)
{
    // Works in two passes, because a page can be marked on account of another one. If only module
    // 2 of VB holds data, the first pass records the group shared by VA and VB, and the second
    // marks both.
    QSet<QString> segni;
    if (!abilita)
        return segni;

    // The groups that hold data: a page with modules counts modules 1 to
    // "B29", a single page its one collection.
    QSet<QString> gruppi;
    // A negative count becomes 0, so no module is looked at.
    const int moduli = qMax(0, ByteModuli());
    for (const DescrizionePagina &p : CatalogoPagine()) {
        // Pages without a group never enter the set, which is why the second pass cannot mark
        // them. A group already found is not searched again.
        if (p.gruppoSegno.isEmpty() || gruppi.contains(p.gruppoSegno))
            continue;
        // A page without modules is looked at once even when the module count is 0. With a count
        // of 3, a page with modules is tried for 1, 2 and 3 until one holds data; modulo() may
        // give nullptr, which counts as no data.
        for (int i = 1; i <= (p.conModuli() ? moduli : 1); ++i)
            if (const DatiQuadro *q = p.modulo(i); q && !q->isEmpty()) {
                gruppi.insert(p.gruppoSegno);
                break;
            }
    }
    for (const DescrizionePagina &p : CatalogoPagine())
        if (gruppi.contains(p.gruppoSegno))
            segni.insert(p.chiave);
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
    // Only an invalid value leaves the panel as it is; one that is present but blank still gives a
    // text.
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
    // Without a leading ampersand there is no accelerator to keep, so all of them are doubled. Qt
    // shows "&&" as one ampersand and takes a single one as the accelerator mark.
    if (!didascalia.startsWith(QLatin1Char('&')))
        return QString(didascalia).replace(QLatin1Char('&'), QLatin1String("&&"));
    // The first character is set aside before doubling: "&1)  ROSSI & C. SNC" becomes "&1)  ROSSI
    // && C. SNC".
    return QLatin1Char('&') + didascalia.mid(1).replace(QLatin1Char('&'), QLatin1String("&&"));
}

int NumeroVoceRecente(const QString &chiave)
{
    static const QString prefisso = QStringLiteral("MRUList");
    // Exactly one character may follow the prefix, so "MRUList" and "MRUList12" both give 0. This
    // holds only while kVociRecenti is at most 9.
    if (chiave.size() != prefisso.size() + 1 || !chiave.startsWith(prefisso))
        return 0;
    const QChar c = chiave.back();
    // With four entries the accepted range is '1' to '4'; "MRUList0" and "MRUList5" give 0.
    if (c < QLatin1Char('1') || c > QLatin1Char('0' + kVociRecenti))
        return 0;
    return c.unicode() - '0';
}

QString CodiceVoceRecente(const QString &voce)
{
    // Only the first colon counts: "A01 : ROSSI: SNC" gives "A01". An entry that begins with a
    // colon gives an empty code, which voceRecente treats like a missing one.
    const qsizetype due = voce.indexOf(QLatin1Char(':'));
    if (due < 0)
        return QString();
    return voce.left(due).trimmed();
}

bool ChiusuraRifiutataDuranteAttesa()
{
    // An empty name means that no started program is being waited for; otherwise the name is put
    // into the message.
    const QString attesa = ProgrammaAtteso();
    if (attesa.isEmpty())
        return false;
    fv::MsgBox(QStringLiteral("Impossibile chiudere il programma durante ") + attesa
                   + QStringLiteral(".\r\n\r\nChiudere prima la finestra del programma Sendrix, quindi chiudere di "
                                    "nuovo questo programma."),
               fv::vbExclamation, QString());
    // True means refused: the caller must give up closing, as esci does.
    return true;
}

} // namespace dicor
