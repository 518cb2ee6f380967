#include "update/ui/frmAvvisaRicerca.h"
#include "update/MainUpdate.h"
#include "update/ui/FinestraAggiornamento.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

using finestraaggiornamento::Twips;

frmAvvisaRicerca::frmAvvisaRicerca(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAvvisaRicerca"));
    setWindowTitle(QStringLiteral("Aggiornamento automatico"));
    finestraaggiornamento::Prepara(
        *this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint, 6255, 1785);

    // Tab order: the message, the two buttons, the check box.
    etcInfo = new QLabel(QStringLiteral(" sta per iniziare la ricerca degli aggiornamenti."), this);
    etcInfo->setObjectName(QStringLiteral("etcInfo"));
    etcInfo->setGeometry(Twips(120, 120, 6015, 735));
    etcInfo->setWordWrap(true);
    etcInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdButton[0] = new QPushButton(QStringLiteral("&Controlla adesso"), this);
    cmdButton[0]->setGeometry(Twips(3120, 1320, 1455, 375));
    cmdButton[1] = new QPushButton(QStringLiteral("&Ignora"), this);
    cmdButton[1]->setGeometry(Twips(4680, 1320, 1455, 375));
    for (int i = 0; i < 2; ++i) {
        cmdButton[i]->setObjectName(QStringLiteral("cmdButton%1").arg(i));
        cmdButton[i]->setAutoDefault(false);
        connect(cmdButton[i], &QPushButton::clicked, this, [this, i] { cmdButton_Click(i); });
    }
    cmdButton[0]->setDefault(true);

    chkManuale = new QCheckBox(QStringLiteral("Non cercare automaticamente gli aggiornamenti"), this);
    chkManuale->setObjectName(QStringLiteral("chkManuale"));
    chkManuale->setGeometry(Twips(120, 840, 3855, 255));
    // Our fonts run wider than the design's: a text never gets cut, the
    // buttons grow to the left and keep their right edge.
    chkManuale->resize(qMax(chkManuale->width(), chkManuale->sizeHint().width()), chkManuale->height());
    int destra = cmdButton[1]->geometry().right();
    for (int i = 1; i >= 0; --i) {
        QRect r = cmdButton[i]->geometry();
        r.setWidth(qMax(r.width(), cmdButton[i]->sizeHint().width()));
        r.moveRight(destra);
        cmdButton[i]->setGeometry(r);
        destra = r.left() - fv::px(4680 - 3120 - 1455) - 1;
    }
    setTabOrder(cmdButton[0], cmdButton[1]);
    setTabOrder(cmdButton[1], chkManuale);

    // Load.
    const StatoAggiornamento &s = statoAggiornamento();
    QString testo = s.NomeProgramma + etcInfo->text();
    if (s.VersioneBeta) {
        testo.chop(1);
        testo += QStringLiteral(" versione Beta.");
    }
    etcInfo->setText(testo);
    etcInfo->setToolTip(QStringLiteral("Versione attuale: ") + s.VersioneProgramma);
    MainUpdate::LeggiConfigurazione();
    AggiornaAdesso = false;
}

void frmAvvisaRicerca::cmdButton_Click(int index)
{
    AggiornaAdesso = index == 0;
    // Hiding ends the modal display; the caller reads the result.
    done(AggiornaAdesso ? QDialog::Accepted : QDialog::Rejected);
}

void frmAvvisaRicerca::reject()
{
    cmdButton_Click(1);
}

void frmAvvisaRicerca::closeEvent(QCloseEvent *event)
{
    // The close box counts as "Ignora"; the window only hides so that the
    // caller can still read the result and unload it.
    event->ignore();
    cmdButton_Click(1);
}

void frmAvvisaRicerca::Unload()
{
    if (chkManuale->isChecked()) {
        statoAggiornamento().FrequenzaVerifica = FrequenzaManuale;
        MainUpdate::SalvaConfigurazione();
    }
}
