/*
 * Runs the look-ups attached to input fields, validates the fields of the current view and lets
 * the whole bar serve as a modal look-up window. EseguiMacroCampo applies a look-up's result to
 * the field and its description label; DatiValidate calls it field by field, stops at the first
 * failure and leaves the last word to the host. Ricerca shows the host form, waits until it is
 * hidden and reads the choice from idRecord_. While ricercheSilenziose_ is set, look-ups update
 * the fields without opening message boxes.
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

// ---- Field look-ups -------------------------------------------------------

int fvExplorerBar::EseguiMacroCampo(FVControls *campo)
{
    // The return value is the look-up's outcome, which DatiValidate reads: 1 marks the field as
    // wrong, 2 stops the validation without pointing at a field.
    if (!campo)
        return 0;
    // The first parameter names the look-up, and that name decides which parameter holds the
    // label. A negative index means there is no label.
    const QVariantList parametri = campo->ParametriVari().toList();
    const QString nome = parametri.value(0).toString();
    // The description label: the control itself or its name on the host.
    QLabel *etichetta = nullptr;
    const int indice = IndiceEtichetta(nome);
    if (indice >= 0) {
        const QVariant v = parametri.value(indice);
        if (auto *o = v.value<QObject *>())
            etichetta = qobject_cast<QLabel *>(o);
        else if (objForm_ && !v.toString().isEmpty())
            etichetta = objForm_->findChild<QLabel *>(v.toString());
    }
    if (etichetta) {
        // Its designed width is kept once, before anything changes it.
        if (Tag(etichetta).isEmpty())
            etichetta->setProperty(kTag, QString::number(etichetta->width()));
        // Looked-up text is shown literally; with QLabel's automatic format, data that resembles
        // HTML would be rendered. The label is also emptied and hidden, so nothing of an earlier
        // look-up remains.
        etichetta->setTextFormat(Qt::PlainText);
        etichetta->clear();
        etichetta->hide();
        etichetta->setFrameShape(QFrame::NoFrame);
        Sfondo(etichetta, QColor(QRgb(ColoreDescrizione)));
    }
    // The look-up works on a copy of the field's state and returns what to change, so the widgets
    // are written only here.
    CampoRicerca dati{campo->Valore(), campo->CampoPieno(), campo->Descrizione()};
    const RisultatoRicerca r = EseguiRicercaCampo(parametri, dati, colVariabiliGlobali());
    if (r.nuovoValore)
        campo->Valore(*r.nuovoValore);
    if (etichetta) {
        etichetta->setText(r.etichetta);
        if (r.nonTrovato)
            Sfondo(etichetta, QColor(QRgb(ColoreNonTrovato)));
        etichetta->setVisible(r.etichettaVisibile);
        // The label grows with its text up to its designed width; the
        // tooltip holds the whole text.
        const int progettata = Tag(etichetta).toInt();
        // Sized to the new text first, then capped: with a designed width of 200, a text needing
        // 320 is cut to 200 and one needing 140 gets 140.
        etichetta->adjustSize();
        if (etichetta->width() > progettata)
            etichetta->resize(progettata, etichetta->height());
        etichetta->setToolTip(r.etichetta);
    }
    // The field and its label are up to date by now; what follows needs the user, which loading or
    // clearing a card must not.
    if (ricercheSilenziose_)
        return r.esito;
    const QString titolo = objForm_ ? objForm_->windowTitle() : QString();
    if (!r.messaggio.isEmpty())
        fv::MsgBox(r.messaggio, fv::vbExclamation, titolo);
    // The look-up found a record that already exists. On yes it is opened with mode 1, so the card
    // being filled in is left without saving.
    if (r.esito == RicercaGestita && r.idEsistente != 0) {
        QPointer<fvExplorerBar> io(this);
        const auto risposta = fv::MsgBox(campo->Descrizione() + QStringLiteral(" esistente. Vuoi modificarlo?"),
                                         fv::vbQuestion | fv::vbYesNo, titolo);
        if (io && risposta == fv::vbYes)
            ModificaScheda(r.idEsistente, 1, false, 0);
    }
    return r.esito;
}

// Checks one field, or all of them when nControllo is Nessuna. Cancel is only ever set to true
// here, so the caller must pass it in as false.
void fvExplorerBar::DatiValidate(bool &Cancel, int nControllo, bool lAncheSeDisabilitato)
{
    if (aDatiInput_.isEmpty())
        return;
    // Only fields directly inside a frame of the current view count. In the list view nothing is
    // admitted, so no field is checked and no handler is called.
    QStringList ammessi;
    if (visualizza_ == VistaScheda)
        ammessi = {QStringLiteral("corInput"), QStringLiteral("corScheda")};
    else if (visualizza_ == VistaStampa)
        ammessi = {QStringLiteral("corStampa")};
    const int primo = nControllo == Nessuna ? 0 : nControllo;
    const int ultimo = nControllo == Nessuna ? int(aDatiInput_.size()) - 1 : nControllo;
    FVControls *errato = nullptr;
    for (int i = primo; i <= ultimo && i < aDatiInput_.size(); ++i) {
        FVControls *campo = aDatiInput_[i];
        QWidget *controllo = campo ? campo->FVOggetto() : nullptr;
        if (!controllo || !controllo->parentWidget())
            continue;
        const auto contenitore = NomeEIndice(controllo->parentWidget()->objectName());
        if (!contenitore || !ammessi.contains(contenitore->first))
            continue;
        // isHidden and WA_ForceDisabled tell the control's own state, not its parents', so a field
        // on a card that is not in front is still checked.
        if (controllo->isHidden())
            continue;
        if (controllo->testAttribute(Qt::WA_ForceDisabled) && !lAncheSeDisabilitato)
            continue;
        if (!campo->TestoCorretto(false, false)) {
            Cancel = true;
            errato = campo;
            break;
        }
        if (campo->ParametriVari().isValid()) {
            const int esito = EseguiMacroCampo(campo);
            if (esito == 2) {
                Cancel = true;
                return;
            }
            if (esito == 1) {
                Cancel = true;
                errato = campo;
                break;
            }
        }
    }
    if (Cancel) {
        if (errato) {
            QWidget *controllo = errato->FVOggetto();
            const auto contenitore = NomeEIndice(controllo->parentWidget()->objectName());
            if (visualizza_ == VistaScheda && contenitore && contenitore->first == u"corInput") {
                // Frames numbered 10 or more carry their card in the tens: 23 gives 23 / 10 - 1 =
                // 1, the second card. Lower numbers are the card itself.
                int scheda = contenitore->second;
                if (scheda >= 10)
                    scheda = scheda / 10 - 1;
                if (scheda != schedaInput_)
                    MostraSchedaInput(scheda, QString());
            }
            // Comes after the change of card, because MostraSchedaInput moves the focus to a
            // control of its own choosing.
            controllo->setFocus();
        }
        return;
    }
    // The host's check runs only when the fields have passed theirs, so it can count on
    // well-formed input.
    if (visualizza_ == VistaScheda)
        eventi_->SchedaValidate(aDatiInput_, Cancel, nControllo);
    else if (visualizza_ == VistaStampa)
        eventi_->StampaValidate(aDatiInput_, Cancel, nControllo);
}

// Returns the id of the chosen record, or 0 when the window was closed without a choice.
// nValoreRitorno is the column to return, counted from one.
int32_t fvExplorerBar::Ricerca(int32_t Ordine, QLineEdit *Chiave, QWidget *Descrizione, bool SetFocus,
                               int nValoreRitorno, QString cValoreDaCercare)
{
    if (cValoreDaCercare.isEmpty() && Chiave)
        cValoreDaCercare = Chiave->text();
    // Set before the form is shown, since the list view takes its button caption and visibility
    // from this flag.
    lModoRicerca_ = true;
    nOrdineRicerca_ = Ordine;
    cValoreRicerca_ = cValoreDaCercare;
    QPointer<fvExplorerBar> io(this);
    // Events handled during the wait may destroy the form or the bar, so both are held by QPointer
    // and either loss ends the loop.
    QPointer<QWidget> host = objForm_;
    if (host) {
        host->setWindowModality(Qt::ApplicationModal);
        host->show();
        QEventLoop attesa;
        // A selection or a close hides the host (look-up mode keeps it loaded).
        while (host && host->isVisible() && io)
            attesa.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!io)
        return 0;
    auto *etichetta = qobject_cast<QLabel *>(Descrizione);
    if (idRecord_ != 0) {
        // Column numbers drop by one for the list: 2 reads column index 1. The host may then alter
        // the text and decide whether the focus moves on.
        QString cReturn = TestoColonnaElenco(nValoreRitorno - 1).trimmed();
        bool lTabKey = true;
        eventi_->F2Conferma(cReturn, lTabKey);
        if (Chiave)
            Chiave->setText(cReturn);
        // The label shows the companion of the returned value: the second column when the first is
        // returned, the first column in the other cases.
        if (nValoreRitorno == 1 && etichetta) {
            etichetta->setText(TestoColonnaElenco(1));
            etichetta->show();
            Sfondo(etichetta, QColor(0xE0, 0xE0, 0xE0));
        } else if (nValoreRitorno != 1 && etichetta) {
            etichetta->setText(TestoColonnaElenco(0));
        }
        if (lTabKey && Chiave)
            if (QWidget *seguente = Chiave->nextInFocusChain())
                seguente->setFocus(Qt::TabFocusReason);
    } else if (etichetta && nValoreRitorno == 1) {
        etichetta->hide();
    }
    // Read before ScaricaHost, so that unloading the form cannot affect the result.
    const int32_t scelto = idRecord_;
    lModoRicerca_ = false;
    ScaricaHost();
    // Without a choice the user returns to the key field to try again.
    if (SetFocus && scelto == 0 && Chiave)
        Chiave->setFocus();
    return scelto;
}

} // namespace dicor
