/*
 * Moves the bar from record to record: saving, clearing, loading, stepping, deleting and opening
 * by id. SalvaScheda settles the open card first, then the list's cursor moves, VerificaSelezione
 * lets the host refuse the row, CaricaScheda fills the fields and MostraSchedaInput shows the
 * card. Storage itself is left to the host's event handlers, which may destroy the bar while they
 * run, hence the QPointer tests after them. idRecord_, recordNonSalvato_ and lNuovaScheda_ carry
 * the record's state between calls, with idRecord_ at 0 for a record not yet stored.
 */
#include "explorer/ui/fvExplorerBar.h"
#include "explorer/ui/fvExplorerBarInterno.h"

#include "app/ServiziComandi.h"
#include "app/fvSistema.h"
#include "app/mdGenerale.h"
#include "classlib/HTMLHelp.h"
#include "classlib/ui/FVControls.h"
#include "app/fvGestioneTabelle.h"
#include "explorer/CursoreElenco.h"
#include "explorer/ElencoRecord.h"
#include "explorer/GeometriaExplorer.h"
#include "explorer/PaginaMenu.h"
#include "explorer/PosizionePagina.h"
#include "explorer/StampantePredefinita.h"
#include "explorer/RicercheCampo.h"
#include "explorer/VariabiliGlobali.h"
#include "explorer/ui/FVInternalButton.h"
#include "explorer/ui/ModelloElenco.h"
#include "explorer/ui/PaginaMenuWeb.h"
#include "platform/Interaction.h"
#include "platform/Places.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

namespace dicor {

using namespace barra;

// ---- Record cycle ---------------------------------------------------------

bool fvExplorerBar::SalvaScheda(int32_t nChiusura, bool lSeModificata)
{
    // Mode 1 leaves without saving, mode 2 asks the user first, mode 0 saves without asking. True
    // tells the caller it may go on, not that something was stored.
    if (nChiusura == 1)
        return true;
    QPointer<fvExplorerBar> io(this);
    bool lModificata = false;
    for (FVControls *campo : std::as_const(aDatiInput_))
        if (campo && campo->CampoModificato()) {
            lModificata = true;
            break;
        }
    // The host is consulted after the field scan and before the flag decides whether there is
    // anything to save.
    eventi_->SchedaModificata(aDatiInput_, lModificata);
    if (!io)
        return false;
    // SalvaScheda(2, false) on an untouched card ends here without a question. Mode 0 with
    // lSeModificata false goes on and stores the card even when nothing changed.
    if ((nChiusura != 0 || lSeModificata) && !lModificata)
        return true;
    if (nChiusura == 2) {
        const auto risposta = fv::MsgBox(
            QStringLiteral("Alcuni dati sono stati modificati. Salvare le modifiche prima di chiudere?"),
            fv::vbYesNoCancel | fv::vbQuestion);
        // Cancel keeps the user on the card, while No returns true, so the caller moves on and the
        // edits are dropped.
        if (risposta == fv::vbCancel || !io)
            return false;
        if (risposta == fv::vbNo)
            return true;
    }
    bool annulla = false;
    // Nessuna checks all the fields of the card, and false leaves out the disabled ones.
    // DatiValidate puts the focus on a wrong field itself.
    DatiValidate(annulla, Nessuna, false);
    if (annulla || !io)
        return false;
    if (objForm_)
        objForm_->setCursor(Qt::WaitCursor);
    // The handler gets a copy of the id, which goes back into the member only once the bar is
    // known to exist. A record sent with 0 can thus return with its new id.
    int32_t id = idRecord_;
    eventi_->SchedaConferma(aDatiInput_, id);
    if (!io)
        return false;
    idRecord_ = id;
    recordNonSalvato_ = false;
    if (objForm_)
        objForm_->unsetCursor();
    if (configurazione_.Elenco())
        if (ElencoRecord *elenco = RecordsetElenco())
            RitrovaRecord(*elenco, idRecord_);
    return true;
}

// Returns true once the empty card is shown. A refusal by the host, a card that could not be left
// or the loss of the bar gives false.
bool fvExplorerBar::NuovaScheda()
{
    QPointer<fvExplorerBar> io(this);
    bool annulla = false;
    eventi_->SchedaAggiungi(annulla);
    if (!io)
        return false;
    if (annulla) {
        if (visualizza_ != VistaScheda)
            InviaAllaPagina(MessaggioEditModeOff());
        return false;
    }
    // Must come before idRecord_ is zeroed, because SalvaScheda stores the open card under that
    // id.
    if (visualizza_ == VistaScheda && (!SalvaScheda(2, false) || !io))
        return false;
    idRecord_ = 0;
    InviaAllaPagina(QStringLiteral("InsertMode"));
    QString cIntestazione = QStringLiteral("Nuovo inserimento");
    // The heading is passed by reference so that the host can replace it, which is why it is shown
    // only afterwards.
    AzzeraScheda(cIntestazione);
    if (!io)
        return false;
    Intestazione(cIntestazione);
    lNuovaScheda_ = !lModoRicerca_;
    // Stays set until SalvaScheda or CaricaScheda clears it. EliminaRecord relies on it to leave
    // the list's current row alone.
    recordNonSalvato_ = true;
    MostraSchedaInput(0, QString());
    return true;
}

void fvExplorerBar::AzzeraScheda(QString &cIntestazione)
{
    for (int i = 0; i < aDatiInput_.size(); ++i) {
        FVControls *campo = aDatiInput_[i];
        if (!campo || !campo->FVOggetto())
            continue;
        // False goes in before the empty text, so a control that accepts both ends up empty.
        campo->Valore(QVariant(false));
        campo->Valore(QVariant(QString()));
        // Running the look-up on the emptied value also refreshes the description label. The
        // silent flag makes EseguiMacroCampo return before its message boxes.
        if (campo->ParametriVari().isValid() && campo->FVOggetto()->isEnabled()) {
            ricercheSilenziose_ = true;
            EseguiMacroCampo(campo);
            ricercheSilenziose_ = false;
        }
    }
    QPointer<fvExplorerBar> io(this);
    eventi_->SchedaAzzera(aDatiInput_, cIntestazione);
    if (!io)
        return;
    // Done last, so that neither the clearing nor the host's default values count as edits and
    // make SalvaScheda ask about an untouched card.
    for (FVControls *campo : std::as_const(aDatiInput_))
        if (campo)
            campo->CampoModificato(false);
}

// Fills the fields with the current record and returns the zero-based card to show, or 0 if the
// bar is gone. The row's id replaces idRecord_ when there is a list; otherwise idRecord_ is used
// as it stands.
int fvExplorerBar::CaricaScheda(int nScheda)
{
    QPointer<fvExplorerBar> io(this);
    if (objForm_)
        objForm_->setCursor(Qt::WaitCursor);
    QString cIntestazione;
    ElencoRecord *elenco = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (elenco) {
        if (!configurazione_.campiIntestazione.isEmpty())
            cIntestazione = TestoIntestazione(configurazione_.campiIntestazione, *elenco);
        if (const auto id = elenco->Id())
            idRecord_ = *id;
    }
    int32_t id = idRecord_;
    // The host counts cards from one: card 0 is sent as 1, and a 3 set by the handler comes back
    // as 2.
    int scheda = nScheda + 1;
    eventi_->SchedaCarica(aDatiInput_, id, cIntestazione, scheda);
    if (!io)
        return 0;
    idRecord_ = id;
    nScheda = scheda - 1;
    recordNonSalvato_ = false;
    Intestazione(cIntestazione);
    for (int i = 0; i < aDatiInput_.size(); ++i) {
        FVControls *campo = aDatiInput_[i];
        if (!campo)
            continue;
        if (QWidget *controllo = campo->FVOggetto()) {
            const QString contenitore =
                controllo->parentWidget() ? NomeEIndice(controllo->parentWidget()->objectName())
                                                .value_or(std::make_pair(QString(), 0))
                                                .first
                                          : QString();
            // Fields directly in an input card get their look-up run for the description label.
            // Those of a sub-card are emptied instead, as they belong to no opened row yet.
            if (contenitore == u"corInput" && campo->ParametriVari().isValid() && controllo->isEnabled()) {
                ricercheSilenziose_ = true;
                EseguiMacroCampo(campo);
                ricercheSilenziose_ = false;
            }
            else if (contenitore == u"corScheda") {
                campo->Valore(QVariant(false));
                campo->Valore(QVariant(QString()));
            }
        }
        campo->CampoModificato(false);
    }
    if (objForm_)
        objForm_->unsetCursor();
    return nScheda;
}

// Opens the list's current row, or, without a list, clears the card and loads it for idRecord_. An
// empty list leads to a new record, provided the page has the add item.
void fvExplorerBar::ApriScheda(int nScheda)
{
    QPointer<fvExplorerBar> io(this);
    const bool elenco = configurazione_.Elenco();
    if (elenco) {
        ElencoRecord *rs = RecordsetElenco();
        if (!rs)
            return;
        if (rs->Conteggio() == 0) {
            if (elementi_.Contiene(QStringLiteral("mnuAggiungi")))
                NuovaScheda();
            return;
        }
        if (rs->Posizione() < 1)
            return;
        if (!VerificaSelezione(2) || !io)
            return;
    } else {
        QString vuota;
        AzzeraScheda(vuota);
        if (!io)
            return;
    }
    lNuovaScheda_ = false;
    const int n = CaricaScheda(nScheda);
    if (!io)
        return;
    MostraSchedaInput(n, QString());
    if (!io)
        return;
    // MostraSchedaInput has just put the focus inside the card, so this must follow it to leave
    // the focus on the cancel button.
    if (elenco && cmdButton_[1]->isEnabled() && objForm_ && objForm_->isVisible())
        cmdButton_[1]->setFocus();
}

void fvExplorerBar::RecordPrecedente()
{
    ScorriRecord(false);
}

void fvExplorerBar::RecordSuccessivo()
{
    ScorriRecord(true);
}

void fvExplorerBar::ScorriRecord(bool avanti)
{
    QPointer<fvExplorerBar> io(this);
    // Outside a card there is no card to save or load: only the list moves.
    const bool scheda = visualizza_ == VistaScheda;
    if (scheda && (!SalvaScheda(2, false) || !io))
        return;
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (!rs)
        return;
    if (!scheda) {
        // A step past either end is taken back, so the list keeps a current row: from row 10 of
        // 10, the next step goes past the end and Ultimo returns to 10.
        if (avanti && rs->Successivo() && rs->DopoLaFine())
            rs->Ultimo();
        else if (!avanti && rs->Precedente() && rs->PrimaDellInizio())
            rs->Primo();
        return;
    }
    if (avanti)
        rs->Successivo();
    else
        rs->Precedente();
    if (avanti ? rs->DopoLaFine() : rs->PrimaDellInizio()) {
        // At the end the card is not loaded again and keeps what it shows.
        if (avanti)
            rs->Ultimo();
        else
            rs->Primo();
        return;
    }
    // The cursor already stands on another record than the card shows, so a refusal falls back to
    // the list instead of leaving the two out of step.
    if (!VerificaSelezione(2)) {
        if (io)
            MostraElenco(QString());
        return;
    }
    if (!io)
        return;
    // Passing schedaInput_ keeps the same card open from one record to the next, unless the host
    // picks another.
    const int n = CaricaScheda(schedaInput_);
    if (io)
        MostraSchedaInput(n, QString());
}

void fvExplorerBar::EliminaRecord()
{
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (!rs || rs->Posizione() < 1)
        return;
    // A new record that was never stored is not a row of the list: the
    // list's current row is another record, and nothing is deleted.
    if (visualizza_ == VistaScheda && recordNonSalvato_)
        return;
    QPointer<fvExplorerBar> io(this);
    if (visualizza_ != VistaScheda && (!VerificaSelezione(3) || !io))
        return;
    const int32_t nID = rs->Id().value_or(0);
    int32_t nProssimo = 0;
    // Notes the id of the following row, then steps back so that the handler finds the cursor on
    // the row to delete. With rows 5, 7, 9 and 7 current, nProssimo is 9; with 9 current it is 0.
    if (rs->Successivo()) {
        nProssimo = rs->DopoLaFine() ? 0 : rs->Id().value_or(0);
        rs->Precedente();
    }
    int32_t id = nID;
    bool annulla = false;
    eventi_->SchedaElimina(aDatiInput_, id, annulla);
    if (!io || annulla)
        return;
    // Fetched again, because the handler may have caused the list to be replaced.
    rs = RecordsetElenco();
    if (rs) {
        if (nProssimo != 0) {
            RitrovaRecord(*rs, nProssimo);
            if (rs->DopoLaFine())
                rs->Ultimo();
        } else {
            // The deleted row was the last, so the list is run again and its new last row becomes
            // current.
            rs->Riesegui();
            rs->Ultimo();
        }
    }
    if (visualizza_ == VistaScheda) {
        MostraElenco(QString());
        if (!io)
            return;
    }
    AdattaLarghezzaPagina(larghezzaCorpo_);
}

// Asks the host whether the current row may be used: 2 is passed for opening, 3 for deleting.
// False means refused or bar destroyed, so callers test their QPointer before doing anything after
// a refusal.
bool fvExplorerBar::VerificaSelezione(int32_t Operazione)
{
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    int32_t nID = rs ? rs->Id().value_or(0) : 0;
    bool annulla = false;
    QPointer<fvExplorerBar> io(this);
    eventi_->SelezioneValidate(nID, annulla, Operazione);
    if (!io)
        return false;
    if (annulla)
        InviaAllaPagina(MessaggioEditModeOff());
    return !annulla;
}

// With lSingoloInput the request is merely stored in nIDRichiesto_ and nSchedaRichiesta_.
// Otherwise the open card is settled as nChiusura says and the record is opened at once.
void fvExplorerBar::ModificaScheda(int32_t nID, int32_t nChiusura, bool lSingoloInput, int nScheda)
{
    if (lSingoloInput) {
        nSchedaRichiesta_ = nScheda;
        nIDRichiesto_ = nID;
        // An id of -1 means no record is known yet: events are processed here until another call
        // stores a different id.
        if (nID == -1) {
            // Start-up or the host's unload ends the wait.
            QPointer<fvExplorerBar> io(this);
            while (io && nIDRichiesto_ == -1 && !scaricato_ && objForm_)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return;
    }
    if (visualizza_ == VistaScheda && !SalvaScheda(nChiusura, false))
        return;
    ApriRecordElenco(nID);
    nSchedaRichiesta_ = 0;
}

// Opens the row with this id on the card held in nSchedaRichiesta_. An id that is not in the list,
// or a bar without a list, starts a new record.
void fvExplorerBar::ApriRecordElenco(int32_t nID)
{
    QPointer<fvExplorerBar> io(this);
    ElencoRecord *rs = configurazione_.Elenco() ? RecordsetElenco() : nullptr;
    if (rs) {
        rs->Primo();
        rs->TrovaId(nID);
    }
    if (!rs || rs->DopoLaFine()) {
        NuovaScheda();
        return;
    }
    if (!VerificaSelezione(2)) {
        if (io && visualizza_ == VistaScheda)
            MostraElenco(QString());
        return;
    }
    if (!io)
        return;
    lNuovaScheda_ = false;
    const int n = CaricaScheda(nSchedaRichiesta_);
    if (io)
        MostraSchedaInput(n, QString());
}

// Passes true to ModificaScheda whatever lSingoloInput is, so the new record is stored as a
// request for card 0 and not opened from here.
void fvExplorerBar::AggiungiScheda(bool lSingoloInput, int32_t nChiusura)
{
    DisabilitaAutoIns = lSingoloInput;
    ModificaScheda(IDNuovoRecord, nChiusura, true, 0);
}

void fvExplorerBar::Conferma()
{
    PremiPulsante(0);
}

} // namespace dicor
