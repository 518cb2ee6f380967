#pragma once
// The remote-assistance window: a fixed notice of what the support staff
// will and will not do, and the consent box. OK ("&Connetti") is enabled
// only while the box is ticked and starts the remote-support tool;
// Ctrl+F12 (with any other modifiers) turns OK into "&Collega", which opens
// the tool's download address instead. Every view the explorer control
// shows puts OK back to "&Connetti" and disables it.
//
// The window is modeless and has no owner. It hosts the explorer control,
// which fills it, shows the menu page and the one input card, owns OK and
// closes the window after a confirmed card. The window has no list and no
// database; it answers the control's events and starts the tool
// (support/TeleAssistenza.h).
#include "explorer/ui/EventiExplorerBar.h"
#include "support/TeleAssistenza.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QTextEdit;

namespace dicor {

class fvExplorerBar;

class frmTeleAssistenza : public QWidget, public EventiExplorerBar {
    Q_OBJECT
public:
    explicit frmTeleAssistenza(QWidget *parent = nullptr);

    // Shows the program's one remote-assistance window, modeless and without
    // owner; when it is already open it is brought to the front.
    static frmTeleAssistenza *Mostra();

    // How the tool is started and the address opened: the desktop's unless a
    // test sets its own before OK is pressed.
    AvvioTeleAssistenza avvio;

    fvExplorerBar *fvExplorerBar1 = nullptr;
    QGroupBox *corInput0 = nullptr;
    QTextEdit *rtfInfo = nullptr;
    QCheckBox *chkAccetto = nullptr;

    // The notice, one entry per line.
    static QStringList TestoAvviso();

    // ---- The control's events ----------------------------------------------
    void InizializzaForm(QString &cDatabase, int &nInput) override;
    void InizializzaInput(DatiInput &aDati) override;
    void SchedaAzzera(DatiInput &aDati, QString &cIntestazione) override;
    void SchedaVisualizza(DatiInput &aDati, int32_t &nTipo, int &nScheda) override;
    void SchedaModificata(DatiInput &aDati, bool &lModificata) override;
    void SchedaValidate(DatiInput &aDati, bool &Annulla, int &nControllo) override;
    void SchedaConferma(DatiInput &aDati, int32_t &IDRecord) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    ModoTeleAssistenza Modo() const;
    void ScriviAvviso();
    void DisponiScheda();

    bool centrata_ = false;
    int crescita_ = 0; // pixels added to the window's height for the notice
};

// Makes the window the program's command "TeleAssistenza".
void RegistraTeleAssistenza();

} // namespace dicor
