/*
 * Switches the bar between list, input card and print card, and keeps title, buttons, frames, tab
 * order and focus in step. Opening a view sets visualizza_ and announces it to the host through
 * SchedaVisualizza; ImpostaTabulazione reads that state, so it has to run after the change.
 * MostraSchedaInterna lays a sub-card over an input card, and while nOperazioneInterna_ is not
 * zero the tab order is confined to it. schedaInput_ and schedaStampa_ count from zero, with
 * Nessuna for no card.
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

// ---- Views ----------------------------------------------------------------

void fvExplorerBar::MostraSchedaInput(int nScheda, QString cTitolo)
{
    // Mode 1 puts the print card away without choosing a view, since this method sets its own
    // further down.
    if (visualizza_ == VistaStampa)
        MostraSchedaStampa(1);
    // Nessuna opens the first card. A number from 10 up is a frame's and is reduced to its card:
    // 30 gives 30 / 10 - 1 = 2.
    if (nScheda == Nessuna)
        nScheda = 0;
    else if (nScheda >= 10)
        nScheda = nScheda / 10 - 1;
    QGroupBox *cornice = Cornice(QStringLiteral("corInput"), nScheda);
    if (cTitolo.isEmpty() && cornice)
        cTitolo = cornice->title();
    if (nScheda != schedaInput_) {
        if (cornice) {
            Sfondo(cornice, Qt::white);
            cornice->show();
        }
        // A sub-card left open on an earlier visit must not cover the card when it comes up again.
        if (QGroupBox *interna = Cornice(QStringLiteral("corScheda"), nScheda))
            interna->hide();
        schedaInput_ = nScheda;
    }
    etcTitolo_->setText(cTitolo);
    if (cornice)
        cornice->raise();
    // The tag holds the button's normal caption, which the print view and the look-up list
    // overwrite.
    cmdButton_[0]->setText(Tag(cmdButton_[0]));
    cmdButton_[0]->show();
    cmdButton_[1]->setText(QStringLiteral("&Annulla"));
    // Needs schedaInput_ already set, as the button bar is moved into that card's frame.
    PosizionaPulsantiGriglia();
    visualizza_ = VistaScheda;
    // The page counts cards from one, so card 0 is announced as 1.
    InviaAllaPagina(MessaggioEditMode(schedaInput_ + 1));
    ImpostaTabulazione();
    RisolviMacro();
    // The handler gets copies, so its changes do not reach the bar's state. The call stands last
    // because the bar may not survive it.
    int32_t tipo = VistaScheda;
    int scheda = schedaInput_;
    eventi_->SchedaVisualizza(aDatiInput_, tipo, scheda);
}

// Returns to the list and leaves no input card current. A bar without a list has no such view, so
// it keeps the current one and only refreshes tab order and macros.
void fvExplorerBar::MostraElenco(QString cTitolo)
{
    if (!configurazione_.Elenco()) {
        ImpostaTabulazione();
        RisolviMacro();
        return;
    }
    if (visualizza_ == VistaStampa)
        MostraSchedaStampa(1);
    schedaInput_ = Nessuna;
    if (objForm_)
        if (QWidget *griglia = objForm_->findChild<QWidget *>(QStringLiteral("dbgElenco")))
            griglia->raise();
    cmdButton_[0]->setText(lModoRicerca_ ? QStringLiteral("&Seleziona") : Tag(cmdButton_[0]));
    // On the list the first button is needed to choose a row in look-up mode, or when there are no
    // input cards; otherwise it is hidden.
    cmdButton_[0]->setVisible(lModoRicerca_ || nSchedeInput_ == 0);
    cmdButton_[1]->setText(QStringLiteral("&Chiudi"));
    visualizza_ = VistaElenco;
    InviaAllaPagina(MessaggioEditModeOff());
    Intestazione(QString());
    QPointer<fvExplorerBar> io(this);
    int32_t tipo = VistaElenco;
    int scheda = Nessuna;
    eventi_->SchedaVisualizza(aDatiInput_, tipo, scheda);
    if (!io)
        return;
    if (cTitolo.isEmpty())
        cTitolo = configurazione_.titoloElenco.value_or(QString());
    etcTitolo_->setText(mostraTitoliScheda_ ? cTitolo : QString());
    ImpostaTabulazione();
    RisolviMacro();
}

// Mode 0 opens the print card, mode 1 closes it for a caller about to set another view, and mode 2
// closes it and restores the view beneath. Without print cards only tab order and macros are
// refreshed.
void fvExplorerBar::MostraSchedaStampa(int32_t nModo)
{
    if (nSchedeStampa_ > 0) {
        if (schedaStampa_ == Nessuna)
            schedaStampa_ = 0;
        QGroupBox *cornice = Cornice(QStringLiteral("corStampa"), schedaStampa_);
        if (!cornice) {
            // A print card without a frame is printed at once, without a view.
            StampaScheda();
            if (objForm_)
                objForm_->setFocus();
            return;
        }
        // Any mode other than 0 hides the frame; the branches below differ in what they restore.
        cornice->setVisible(nModo == 0);
        if (nModo == 0) {
            cornice->raise();
            cmdButton_[0]->setText(QStringLiteral("&Stampa"));
            cmdButton_[0]->show();
            cmdButton_[1]->setText(QStringLiteral("&Annulla"));
            visualizza_ = VistaStampa;
            QPointer<fvExplorerBar> io(this);
            int32_t tipo = VistaStampa;
            int scheda = schedaStampa_;
            eventi_->SchedaVisualizza(aDatiInput_, tipo, scheda);
            if (!io)
                return;
            etcTitolo_->setText(cornice->title());
        } else if (nModo == 1) {
            schedaStampa_ = Nessuna;
        } else if (nModo == 2) {
            schedaStampa_ = Nessuna;
            // schedaInput_ is left untouched while the print card is open, so it tells what lay
            // beneath: Nessuna for the list, otherwise the card to return to. Title, buttons and
            // view are put back to match.
            if (schedaInput_ == Nessuna) {
                etcTitolo_->setText(configurazione_.titoloElenco.value_or(QString()));
                cmdButton_[0]->setText(lModoRicerca_ ? QStringLiteral("&Seleziona") : Tag(cmdButton_[0]));
                cmdButton_[0]->setVisible(nSchedeInput_ == 0 || lModoRicerca_);
                cmdButton_[1]->setText(QStringLiteral("&Chiudi"));
                visualizza_ = VistaElenco;
            } else {
                QGroupBox *input = Cornice(QStringLiteral("corInput"), schedaInput_);
                etcTitolo_->setText(input ? input->title() : QString());
                cmdButton_[0]->setText(Tag(cmdButton_[0]));
                cmdButton_[0]->show();
                cmdButton_[1]->setText(QStringLiteral("&Annulla"));
                visualizza_ = VistaScheda;
            }
        }
    }
    ImpostaTabulazione();
    RisolviMacro();
}

// Hands the print card to the host's handler, with help and both buttons disabled meanwhile so
// that a handler that processes events cannot be started again from them. Without a default
// printer nothing happens.
void fvExplorerBar::StampaScheda()
{
    if (NomeStampantePredefinita().isEmpty())
        return;
    QPointer<fvExplorerBar> io(this);
    picHelp_->setEnabled(false);
    // WA_ForceDisabled is the button's own setting, while isEnabled would also reflect a disabled
    // parent and the button would then be restored as disabled for good.
    const bool okAbilitato = !cmdButton_[0]->testAttribute(Qt::WA_ForceDisabled);
    const bool annullaAbilitato = !cmdButton_[1]->testAttribute(Qt::WA_ForceDisabled);
    cmdButton_[0]->setEnabled(false);
    cmdButton_[1]->setEnabled(false);
    if (objForm_)
        objForm_->setCursor(Qt::WaitCursor);
    int scheda = schedaStampa_;
    eventi_->Stampa(scheda);
    if (!io)
        return;
    picHelp_->setEnabled(true);
    cmdButton_[0]->setEnabled(okAbilitato);
    cmdButton_[1]->setEnabled(annullaAbilitato);
    if (objForm_)
        objForm_->unsetCursor();
}

// Places the add, modify and delete bar under the grid of the current card, or hides it if the
// card is configured with no buttons.
void fvExplorerBar::PosizionaPulsantiGriglia()
{
    if (!cmdGrid_ || schedaInput_ < 0 || schedaInput_ >= nSchedeInput_)
        return;
    const int n = schedaInput_;
    const int p = n < configurazione_.pulsantiScheda.size() ? configurazione_.pulsantiScheda[n].nPulsanti : 0;
    cmdGrid_->setVisible(p != 0);
    if (p == 0)
        return;
    // setParent hides the widget, so the show at the end is required. It also precedes the move,
    // whose coordinates are relative to the frame.
    if (QGroupBox *cornice = Cornice(QStringLiteral("corInput"), n))
        cmdGrid_->setParent(cornice);
    // A count of 1 shows Modifica alone, 2 shows Aggiungi and Elimina, and 3 or more shows all
    // three.
    const bool visibili[3] = {p > 1, p != 2, p > 1}; // Aggiungi, Modifica, Elimina
    if (auto *barra = qobject_cast<FVInternalButton *>(cmdGrid_.data())) {
        barra->fvAggiungiVisible(visibili[0]);
        barra->fvEliminaVisible(visibili[2]);
        barra->fvModificaVisible(visibili[1]);
    } else {
        for (int i = 0; i < 3; ++i)
            if (pulsantiGriglia_[i])
                pulsantiGriglia_[i]->setVisible(visibili[i]);
    }
    // Aligns the right edges: a grid at x 20 and 400 wide with a bar 90 wide puts the bar at 20 +
    // 400 - 90 = 330.
    if (QWidget *griglia = objForm_ ? objForm_->findChild<QWidget *>(QStringLiteral("grdInput%1").arg(n)) : nullptr)
        cmdGrid_->move(griglia->x() + griglia->width() - cmdGrid_->width(),
                       griglia->y() + griglia->height() + Px(100, false));
    cmdGrid_->setFocusPolicy(Qt::NoFocus);
    cmdGrid_->show();
}

namespace {

// The index of a control's frame of kind `tipo` ("corInput<k>"), or -1.
int IndiceCornice(const QWidget *controllo, const QString &tipo)
{
    const QWidget *contenitore = controllo->parentWidget();
    if (!contenitore)
        return -1;
    const auto nome = NomeEIndice(contenitore->objectName());
    return nome && nome->first == tipo ? nome->second : -1;
}

// Whether frame number k belongs to the card. Besides the card's own number this accepts its inner
// frames, numbered from 10 up by tens: 25 belongs to card 1, since 25 / 10 - 1 = 1. A k of -1,
// meaning no such frame, is refused.
bool NellaScheda(int k, int scheda)
{
    return k >= 0 && (k == scheda || (k >= 10 && k / 10 - 1 == scheda));
}

// Whether a control was a tab stop as the host made it; remembered the first
// time it is seen, since the tab order then changes it.
bool TabStopOriginale(QWidget *w)
{
    static const char *kTabStop = "fvTabStop";
    QVariant v = w->property(kTabStop);
    if (!v.isValid()) {
        v = bool(w->focusPolicy() & Qt::TabFocus);
        w->setProperty(kTabStop, v);
        // The whole policy is kept, not just the tab bit, so that TabStop can restore exactly what
        // the host set.
        w->setProperty("fvPoliticaFuoco", int(w->focusPolicy()));
    }
    return v.toBool();
}

// Turning a stop off removes only the tab bit, so the control can still take the focus by a click
// if it could before. Controls that were not tab stops are left alone, even when attivo is true.
void TabStop(QWidget *w, bool attivo)
{
    if (!TabStopOriginale(w))
        return;
    const auto originale = Qt::FocusPolicy(w->property("fvPoliticaFuoco").toInt());
    w->setFocusPolicy(attivo ? originale : Qt::FocusPolicy(originale & ~Qt::TabFocus));
}

bool AbilitatoEVisibile(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled) && !w->isHidden();
}

} // namespace

// Leaves as tab stops only the controls of the current view and gives the focus to one of them. It
// depends on visualizza_, schedaInput_, schedaStampa_ and nOperazioneInterna_, so callers update
// those first.
void fvExplorerBar::ImpostaTabulazione()
{
    if (!objForm_)
        return;
    QWidget *scelto = nullptr;
    const auto controlli = objForm_->findChildren<QWidget *>();
    const bool scheda = visualizza_ == VistaScheda, stampa = visualizza_ == VistaStampa;
    for (QWidget *c : controlli) {
        // The control's own parts are not the host's controls.
        if (c == this || isAncestorOf(c))
            continue;
        // On the list the grid is the single tab stop and takes the focus.
        if (visualizza_ == VistaElenco) {
            const bool griglia = c->objectName() == u"dbgElenco";
            TabStop(c, griglia);
            if (griglia)
                scelto = c;
            continue;
        }
        if (!scheda && !stampa)
            continue;
        bool dentro;
        if (scheda) {
            dentro = NellaScheda(IndiceCornice(c, QStringLiteral("corInput")), schedaInput_);
            // The button bar sits inside the card's frame but stays out of the tab order, as its
            // actions belong to the grid.
            if (c->objectName() == u"cmdGridButton" || c == cmdGrid_)
                dentro = false;
            // With a sub-card open its controls replace those of the card beneath, so the user
            // cannot tab out of it.
            if (nOperazioneInterna_ != 0)
                dentro = IndiceCornice(c, QStringLiteral("corScheda")) == schedaInput_;
        } else {
            dentro = NellaScheda(IndiceCornice(c, QStringLiteral("corStampa")), schedaStampa_);
        }
        TabStop(c, dentro);
        // The first usable control is taken, but one tagged with an asterisk replaces it. If
        // several carry the tag, the last one found wins.
        if (dentro && AbilitatoEVisibile(c) && (!scelto || Tag(c) == u"*"))
            scelto = c;
    }
    if (scelto && scelto->focusPolicy() != Qt::NoFocus)
        scelto->setFocus(Qt::OtherFocusReason);
}

// nScheda counts from one here, as the page does: 3 disables the frame corInput2 and hides the
// menu items ending in 3.
void fvExplorerBar::NascondiSchedaInput(int nScheda)
{
    if (QGroupBox *cornice = Cornice(QStringLiteral("corInput"), nScheda - 1))
        cornice->setEnabled(false);
    const QString n = QString::number(nScheda);
    for (const QString &id : {QStringLiteral("itmONScheda") + n, QStringLiteral("itmScheda") + n}) {
        pagina_->ImpostaVisualizzazione(id, QStringLiteral("none"));
        pagina_->NascondiSempre(id);
    }
    // The page's script contains a statement that displays the item, so it is rewritten too;
    // otherwise running it would bring the item back.
    pagina_->SostituisciNelPrimoScript(QStringLiteral("itmScheda%1.style.display = \"block\";").arg(n),
                                       QStringLiteral("itmScheda%1.style.display = \"none\";").arg(n));
}

// ---- Internal sub-cards ---------------------------------------------------

FVInternalButton *fvExplorerBar::ButtonSchedaInterna() const
{
    // Null when the bar is another kind of widget, so callers need a fallback.
    return qobject_cast<FVInternalButton *>(cmdGrid_.data());
}

void fvExplorerBar::ModificaSchedaInterna()
{
    cmdGrid_Click(1);
}

// Handles the bar's buttons: 0 adds, 1 modifies, 2 deletes. Cards with internal sub-cards go
// through OperazioneSchedaInterna; on the others the grid receives Insert, Return or Delete.
void fvExplorerBar::cmdGrid_Click(int nButton)
{
    const int n = schedaInput_;
    if (n >= 0 && n < configurazione_.pulsantiScheda.size() && configurazione_.pulsantiScheda[n].lSchedeInterne) {
        OperazioneSchedaInterna(nButton);
        return;
    }
    // The card's grid handles the operation as a key.
    static const Qt::Key tasti[3] = {Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete};
    if (nButton < 0 || nButton > 2 || !objForm_)
        return;
    QWidget *griglia = objForm_->findChild<QWidget *>(QStringLiteral("grdInput%1").arg(n));
    if (!griglia)
        return;
    griglia->setFocus();
    // Posted rather than sent, so the grid handles the keys after this click has finished. The
    // event queue takes ownership of the two events and deletes them.
    QCoreApplication::postEvent(griglia, new QKeyEvent(QEvent::KeyPress, tasti[nButton], Qt::NoModifier));
    QCoreApplication::postEvent(griglia, new QKeyEvent(QEvent::KeyRelease, tasti[nButton], Qt::NoModifier));
}

// Announces the operation to the host, which may change the card number, and then opens or closes
// the sub-card. Buttons 0 and 1 become operations 1 and 2 of MostraSchedaInterna.
void fvExplorerBar::OperazioneSchedaInterna(int nButton)
{
    QPointer<fvExplorerBar> io(this);
    int scheda = schedaInput_;
    if (nButton == 0 || nButton == 1) {
        // What the host makes of the operation does not change it.
        int32_t operazione = nButton + 1;
        eventi_->SchedaInternaVisualizza(aDatiInput_, scheda, operazione);
        if (!io)
            return;
        schedaInput_ = scheda;
        MostraSchedaInterna(nButton + 1);
    } else if (nButton == 2) {
        bool annulla = false;
        eventi_->SchedaInternaElimina(aDatiInput_, scheda, annulla);
        if (!io)
            return;
        schedaInput_ = scheda;
        // A row can be deleted straight from the grid, so there is a sub-card to close only if one
        // is open.
        if (!annulla && nOperazioneInterna_ != 0)
            MostraSchedaInterna(3);
    }
}

// Operations 1 and 2 open the sub-card of the current card, 0 and 3 close it. Help and the button
// bar are disabled in between, so no second operation can start from the bar.
void fvExplorerBar::MostraSchedaInterna(int32_t nOperazione)
{
    QGroupBox *sottoScheda = Cornice(QStringLiteral("corScheda"), schedaInput_);
    auto abilitaBarra = [this](bool v) {
        if (auto *barra = ButtonSchedaInterna())
            barra->Enabled(v);
        else if (cmdGrid_)
            cmdGrid_->setEnabled(v);
    };
    if (nOperazione == 1 || nOperazione == 2) {
        // Both ways of opening store 2; the tests in this code only ask whether the value is zero.
        nOperazioneInterna_ = 2;
        picHelp_->setEnabled(false);
        abilitaBarra(false);
        if (sottoScheda) {
            Sfondo(sottoScheda, Qt::white);
            sottoScheda->show();
            sottoScheda->raise();
            // The form gets the forbidden cursor below, and a cursor set on the sub-card itself
            // keeps it from being inherited there.
            sottoScheda->setCursor(Qt::ArrowCursor);
        }
        if (objForm_)
            objForm_->setCursor(Qt::ForbiddenCursor);
    } else if (nOperazione == 0 || nOperazione == 3) {
        nOperazioneInterna_ = 0;
        picHelp_->setEnabled(true);
        abilitaBarra(true);
        if (sottoScheda)
            sottoScheda->hide();
        if (objForm_)
            objForm_->unsetCursor();
    }
    ImpostaTabulazione();
    // ImpostaTabulazione has just focused a field of the sub-card. When modifying, the focus moves
    // on to the cancel button; when adding, it stays in the field.
    if (nOperazione == 2 && cmdButton_[1]->isEnabled() && cmdButton_[1]->isVisible())
        cmdButton_[1]->setFocus();
}

} // namespace dicor
