#pragma once
// fvExplorerBar: turns its host window into a browser of records and input
// cards driven by an HTML menu page.
//
// The control fills its host. At its left the menu pane shows the host's
// menu page (explorer/PosizionePagina.h); at its right stand the header
// strip, the title of the card in view, the host's frames and the command
// buttons OK, Chiudi and Guida. The page is the host's configuration too: it
// is read once when it has loaded, then the host hears InizializzaForm and
// InizializzaInput and the first card or the list is shown. The page sends
// commands by assigning its title (explorer/ProtocolloPagina.h); the control
// answers with messages and the values of the page's macros and variables.
//
// Host contract: the host window's objectName is "frm" + the name of its
// page; its input-card frames are children named "corInput0", "corInput1",
// ... (print cards "corStampa<n>", sub-cards "corScheda<n>", the list grid
// "dbgElenco", card grids "grdInput<n>"); it handles the events of
// EventiExplorerBar. Create the control after the host has its name.
//
// While the host is loaded the window active before it is disabled; it is
// enabled again when the host closes, before a main-window command asked
// by the page ("#MNU:") runs.
//
// The sources, by concern: fvExplorerBar.cpp (the frame: parts, layout,
// keys, command buttons, the host's life), fvExplorerBarPagina.cpp (the
// menu page and its commands), fvExplorerBarViste.cpp (views, cards and
// sub-cards), fvExplorerBarRecord.cpp (the record cycle on the cards),
// fvExplorerBarElenco.cpp (the record list) and fvExplorerBarRicerche.cpp
// (field look-ups and validation).
#include "explorer/ConfigurazionePagina.h"
#include "explorer/ProtocolloPagina.h"
#include "explorer/QueryElenco.h"
#include "explorer/ui/EventiExplorerBar.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QFrame;
class QGroupBox;
class QLineEdit;
class QTableView;

namespace dicor {

class PaginaMenu;
class ElencoRecord;
class CursoreElenco;
class Database;
class FVInternalButton;
class ModelloElenco;

class fvExplorerBar : public QWidget {
    Q_OBJECT
public:
    // Views.
    enum : int32_t { VistaNessuna = 0, VistaScheda = 2, VistaElenco = 3, VistaStampa = 4 };
    static constexpr int Nessuna = 255;                    // no card
    static constexpr int32_t IDNuovoRecord = 0x7FFFFFFF;   // a new record was asked for

    // Makes the menu pages (the program's is the browser engine; tests put
    // an in-memory page). An empty function restores the browser engine.
    using FabbricaPagina = std::function<PaginaMenu *(QWidget *contenitore, QObject *parent)>;
    static void ImpostaFabbricaPagina(FabbricaPagina fabbrica);

    // Places the control on `host` and locates and loads the host's page.
    // `eventi`: the host's handlers (nullptr: the host itself when it
    // implements EventiExplorerBar).
    explicit fvExplorerBar(QWidget *host, EventiExplorerBar *eventi = nullptr);
    ~fvExplorerBar() override;

    // ---- Properties ----------------------------------------------------
    int SchedaInput() const { return schedaInput_; }
    void SchedaInput(int n);
    int32_t Visualizza() const { return visualizza_; }
    void Visualizza(int32_t v);
    int SchedaStampa() const { return schedaStampa_; }
    void SchedaStampa(int n);
    QPushButton *ButtonOK() const { return cmdButton_[0]; }
    QPushButton *ButtonANNULLA() const { return cmdButton_[1]; }
    int32_t IDRecord() const;
    DatiInput aDatis() const { return aDatiInput_; }
    // Whether the menu pane is enabled; setting it enables or disables the
    // pane, OK and Chiudi together and sets the host's pointer.
    bool Enabled() const;
    void Enabled(bool v);
    PaginaMenu *HTMLMenu() const { return pagina_; }
    bool MostraTitoliScheda() const { return mostraTitoliScheda_; }
    void MostraTitoliScheda(bool v);

    // Public variables.
    bool DisabilitaTastoESC = false;
    bool DisabilitaAutoIns = false;
    bool ContinuaSuConferma = false;

    // ---- Methods -------------------------------------------------------
    void Intestazione(const QString &cIntestazione);
    void ModificaScheda(int32_t nID, int32_t nChiusura, bool lSingoloInput, int nScheda);
    void AggiungiScheda(bool lSingoloInput, int32_t nChiusura);
    void Conferma();
    void RisolviMacro();
    void DatiValidate(bool &Cancel, int nControllo = Nessuna, bool lAncheSeDisabilitato = false);
    // Wrapper nDato (an empty slot gets a new one); nullptr outside 0 .. nDati - 1.
    FVControls *aDati(int nDato);
    void ApriSezione(const QString &cSezione);
    // Takes input card nScheda (from 1) out of use: its frame is disabled
    // and its menu items disappear for good.
    void NascondiSchedaInput(int nScheda);
    void ChiudiSezione(const QString &cSezione);
    // Shows the host as a look-up dialog (modal) and answers the Id of the
    // record chosen, 0 when none: the choice's column nValoreRitorno (from 1)
    // goes into Chiave, a label Descrizione shows the description.
    int32_t Ricerca(int32_t Ordine, QLineEdit *Chiave, QWidget *Descrizione, bool SetFocus, int nValoreRitorno,
                    QString cValoreDaCercare);

    // ---- Record list ----------------------------------------------------
    // Reads the list's statement from the page again (with the named values
    // as they are now) and runs it, staying on the record that was current.
    // False when the statement failed; the list then keeps its rows.
    bool RileggeDatabase();
    // Moves the list to the record with that Id; false when it has none.
    bool PosizionaRecord(int32_t nIDRecord);

    // ---- Internal sub-cards -----------------------------------------------
    // The button bar under the card grids; nullptr when the page asks for none.
    FVInternalButton *ButtonSchedaInterna() const;
    // A press of the bar's button 0 Aggiungi, 1 Modifica, 2 Elimina: on a
    // card whose bar works through sub-cards it opens the sub-card (or asks
    // the host to delete the grid's row); otherwise the grid grdInput<n> of
    // the card receives Insert, Enter or Delete.
    void cmdGrid_Click(int nButton);
    // As the bar's Modifica.
    void ModificaSchedaInterna();

    // ---- State that the page reading left -------------------------------
    int TotaleSchedeInput() const { return nSchedeInput_; }
    int TotaleSchedeStampa() const { return nSchedeStampa_; }
    bool PaginaLetta() const { return nSchedeInput_ != Nessuna; }
    const ConfigurazionePagina &Configurazione() const { return configurazione_; }
    // The page's file path; empty when no page was found.
    QString PercorsoPagina() const { return percorsoPagina_; }
    QWidget *Host() const { return objForm_; }
    QLabel *Titolo() const { return etcTitolo_; }
    QLabel *BarraTitolo() const { return barTitle_; }
    // The main-window command that runs after the host has closed.
    QString ComandoInSospeso() const { return cEsegueMenu_; }

signals:
    // The page could not be used: the host was given back its pointer and
    // its enabled state, and `messaggio` was shown to the user.
    void PaginaNonDisponibile(const QString &messaggio);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- Views --------------------------------------------------------------
    // Shows input card nScheda (0-based; 255 is card 0, a nested frame's
    // index its card's); cTitolo empty: the frame's caption.
    virtual void MostraSchedaInput(int nScheda, QString cTitolo);
    virtual void MostraElenco(QString cTitolo);
    // 0 show, 1 hide, 2 close and return to the previous view.
    virtual void MostraSchedaStampa(int32_t nModo);
    // Has the host print print card SchedaStampa, when a printer is installed.
    void StampaScheda();
    // Tab stops and first focus of the view shown.
    void ImpostaTabulazione();
    // Places the sub-card button bar under the grid of the card shown.
    void PosizionaPulsantiGriglia();

    // ---- Record cycle -------------------------------------------------------
    // Saves the card as nChiusura says (0 confirm, 1 never, 2 ask, other:
    // when modified); lSeModificata: only a modified card is saved. True:
    // the caller goes on; false: it stops (refused field or Cancel).
    virtual bool SalvaScheda(int32_t nChiusura, bool lSeModificata);
    // Starts a new record (also the next one after a new one was confirmed);
    // false when the host refused it or the card could not be left.
    virtual bool NuovaScheda();
    // Empties the wrappers and has the host set its defaults.
    void AzzeraScheda(QString &cIntestazione);
    // Has the host load the list's current row (or its own record) and
    // answers the card to show (0-based).
    int CaricaScheda(int nScheda);
    // Clears, loads and shows a record on input card nScheda (page command
    // "Modifica", OK in the list, start-up without a list).
    virtual void ApriScheda(int nScheda);
    // The list's previous and next record on the card; deleting the record.
    virtual void RecordPrecedente();
    virtual void RecordSuccessivo();
    virtual void EliminaRecord();
    // Asks the host whether the list's current row may be opened (2) or
    // deleted (3).
    bool VerificaSelezione(int32_t Operazione);
    // A "#CMD:" command; false when it stopped before the macros are sent.
    virtual bool EseguiComandoControllo(const QString &cComando, int nScheda);
    // Opens the record nID of the list on its card (a new one when absent).
    virtual void ApriRecordElenco(int32_t nID);
    // The list's first view at start-up.
    virtual void AvviaElenco();
    // The record set behind the list; nullptr while there is none.
    virtual ElencoRecord *RecordsetElenco() const;
    // The Id of the list's current row, 0 when none; a column's text.
    virtual int32_t IDRigaElenco() const;
    virtual QString TestoColonnaElenco(int colonna) const;
    // The look-up of a field with look-up parameters: 0 passes, 1 refuses,
    // 2 refuses and ends the validation at once.
    virtual int EseguiMacroCampo(FVControls *campo);
    // The command buttons.
    virtual void PremiPulsante(int indice);

    // ---- Record list --------------------------------------------------------
    // The list statement with the order in force.
    TestoSql SqlElenco() const;
    // The grid's look and its columns from the page's ColumnGrid<n>.
    void ImpostaColonneElenco();
    // Orders the list by the page's order n (from 1), then searches again.
    void OrdinaElenco(int n);
    // Searches or filters by the page's search text (txtRicerca, chkFiltro).
    void RicercaElenco();
    void FiltroElenco();
    // The list grid; nullptr without a list.
    QTableView *GrigliaElenco() const;
    // The order clause in force.
    QString cOrdine_;

    // ---- Internal sub-cards -------------------------------------------------
    // 1 or 2 opens the sub-card of the current card, 0 or 3 closes it.
    void MostraSchedaInterna(int32_t nOperazione);
    // The bar's three operations as on a card that works through sub-cards.
    void OperazioneSchedaInterna(int nButton);
    // Lays out the control's own parts.
    virtual void DisponiControlli();
    // Twips to pixels and back, at the screen's logical resolution.
    int Px(int twips, bool orizzontale) const;
    double TwipsPixel(bool orizzontale) const;

    EventiExplorerBar *eventi() const { return eventi_; }
    void InviaAllaPagina(const QString &cMessaggio);
    // Closes the host from the program's side.
    void ScaricaHost();
    // Whether the host may close now; `daUtente`: closed from its window
    // (close box, window menu) rather than by program code.
    bool RichiestaChiusura(bool daUtente);

    // State.
    int32_t visualizza_ = VistaNessuna;
    int schedaInput_ = Nessuna;
    int schedaStampa_ = Nessuna;
    bool mostraTitoliScheda_ = true;
    int32_t idRecord_ = 0;
    int nSchedeInput_ = Nessuna;
    int nSchedeStampa_ = 0;
    DatiInput aDatiInput_;
    ConfigurazionePagina configurazione_;
    QString cEsegueMenu_;
    QString cUltimoTitolo_;
    QString cPercorsoProgramma_;
    int32_t nIDRichiesto_ = 0;
    int nSchedaRichiesta_ = 0;
    bool lRicercaAttiva_ = false;
    bool lModoRicerca_ = false;
    int32_t nOrdineRicerca_ = 0;
    QString cValoreRicerca_;
    int32_t nOperazioneInterna_ = 0;
    bool lNuovaScheda_ = false;
    bool recordNonSalvato_ = false; // the card holds a new record not stored yet
    bool lInEsecuzione_ = false;
    long idHelp_ = 0;
    // The sub-card button bar and its buttons Aggiungi, Modifica, Elimina;
    // nullptr while the page asks for none.
    QPointer<QWidget> cmdGrid_;
    std::array<QPointer<QWidget>, 3> pulsantiGriglia_{};
    QString cDatabase_;
    ElementiPagina elementi_; // what the page showed when it last loaded

private:
    FVControls *NuovoCampo();

    QPointer<QWidget> objForm_;
    EventiExplorerBar *eventi_ = nullptr;
    PaginaMenu *pagina_ = nullptr;
    QWidget *picHelp_ = nullptr;
    QLabel *barTitle_ = nullptr;
    QLabel *etcTitolo_ = nullptr;
    std::array<QPushButton *, 3> cmdButton_{};
    QPushButton *cmdRicerca_ = nullptr;
    QFrame *lineButton_ = nullptr;
    bool intestazioneRialzata_ = false;
    bool disposizioneInCorso_ = false;
    int sinistraPagina_ = -10; // left edge of the page in its pane, pixels
    int larghezzaCorpo_ = 0;
    bool paginaInErrore_ = false;

    QString nomePagina_;        // X of "frmX"
    QString percorsoPagina_;    // the page loaded (the browser's Tag)
    bool paginaEstratta_ = false;
    bool caricato_ = false;     // the host's Load has run
    bool attesaInCorso_ = false; // the host is disabled with the wait pointer
    bool scaricato_ = false;
    QPointer<QWidget> finestraPrecedente_;

    // The list's own database connection, cursor and grid model.
    std::unique_ptr<Database> dbElenco_;
    std::unique_ptr<CursoreElenco> cursore_;
    ModelloElenco *modello_ = nullptr;
    QPointer<QTableView> objGrid_;
    bool sincronizzaGriglia_ = false;
    bool colonneDellaPagina_ = false; // the page laid out the grid's columns
    // The look-ups run by a card reset or a record load only refresh their
    // labels: no message, no question.
    bool ricercheSilenziose_ = false;

    void CaricaPagina();
    void PreparaElenco();
    void ElencoCambiato(bool righe);
    void RicercaLetta(const QString &testo, bool filtro, bool daRicerca);
    void RiqueryElenco(const TestoSql &query);
    void LarghezzeColonneElenco();
    void FuocoGriglia();
    // The list grid (or a part of it) has the keyboard focus.
    bool GrigliaConFuoco() const;
    void ScorriRecord(bool avanti);
    void DocumentoCompletato(bool ok, const ElementiPagina &elementi);
    void AdattaLarghezzaPagina(int larghezzaCorpo);
    void LeggiConfigurazionePagina(const ElementiPagina &elementi);
    void PaginaInErrore(const QString &messaggio);
    void FineAttesa();
    void TitoloCambiato(const QString &titolo);
    void EseguiComandoPagina(const QString &titolo);
    void CaricamentoHost();
    void ScaricamentoHost();
    bool GestisciTasto(QKeyEvent *e, bool rilascio);
    QGroupBox *Cornice(const QString &tipo, int indice) const;
    QString TopicGuida() const;
    StatoVista Stato() const;
};

} // namespace dicor
