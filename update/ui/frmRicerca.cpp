/*
 * Runs one update search inside a modal window and shows how it goes. The first show queues Esegui
 * on the event loop; the search it starts reports back through the private VistaRicerca overrides,
 * which change the texts, the bar and the Annulla button. When the search returns, the window ends
 * its own modal display with Accepted or Rejected. From that first show until the search returns,
 * inCorso_ keeps the window from being closed.
 */
#include "update/ui/frmRicerca.h"
#include "platform/LavoroInCorso.h"
#include "update/StatoAggiornamento.h"
#include "update/ui/FinestraAggiornamento.h"
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <limits>

namespace {

using finestraaggiornamento::Twips;

// Progress in steps the bar can hold (its values are 32-bit).
int Passo(qint64 valore, qint64 massimo)
{
    if (massimo <= std::numeric_limits<int>::max())
        return static_cast<int>(valore);
    // The divisor is rounded up so that the largest step fits: for 5000000000 it is 2 + 1 = 3, and
    // the bar ends at 1666666666.
    return static_cast<int>(valore / (massimo / std::numeric_limits<int>::max() + 1));
}

} // namespace

// The search gets this window as its view before the labels and the bar exist, so it must not call
// back until Esegui starts it.
frmRicerca::frmRicerca(QWidget *parent) : QDialog(parent), ricerca_(*this)
{
    setObjectName(QStringLiteral("frmRicerca"));
    setWindowTitle(QStringLiteral("Aggiornamento automatico"));
    // A fixed tool window without minimise and maximise buttons.
    finestraaggiornamento::Prepara(*this, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint, 6255, 1425);

    const StatoAggiornamento &s = statoAggiornamento();
    QString info = QStringLiteral("Attendere prego, <PRG> sta ricercando gli aggiornamenti ...");
    info.replace(QStringLiteral("<PRG>"), s.NomeProgramma);
    // The space before the dots stays, so the text ends in "aggiornamenti Beta...".
    if (s.VersioneBeta)
        info.replace(QStringLiteral("..."), QStringLiteral("Beta..."));
    etcInfo = new QLabel(info, this);
    etcInfo->setObjectName(QStringLiteral("etcInfo"));
    etcInfo->setGeometry(Twips(120, 120, 6015, 735));
    etcInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    etcInfo->setWordWrap(true);

    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setGeometry(Twips(120, 480, 6015, 375));
    barProgress->setTextVisible(false);
    // The bar lies over the lower part of etcInfo, so it stays hidden until MostraProgresso shows
    // it.
    barProgress->hide();

    QPalette grigio = palette();
    grigio.setColor(QPalette::WindowText, Qt::darkGray);
    etcFTP = new QLabel(this);
    etcFTP->setObjectName(QStringLiteral("etcFTP"));
    etcFTP->setGeometry(Twips(120, 960, 4700, 255));
    etcFTP->setPalette(grigio);
    etcServer = new QLabel(this);
    etcServer->setObjectName(QStringLiteral("etcServer"));
    etcServer->setPalette(grigio);
    // Our fonts are taller than the design's 195 twips.
    etcServer->setGeometry(Twips(120, 1155, 4485, 255));

    cmdButton = new QPushButton(QStringLiteral("&Annulla"), this);
    cmdButton->setObjectName(QStringLiteral("cmdButton"));
    cmdButton->setGeometry(Twips(4920, 960, 1215, 375));
    cmdButton->setAutoDefault(false);
    cmdButton->setEnabled(false);
    connect(cmdButton, &QPushButton::clicked, this, [this] { ricerca_.Annulla(); });
}

frmRicerca::~frmRicerca() = default;

void frmRicerca::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The search runs once, on the first activation.
    if (!ricerca_.Avviata() && !inCorso_) {
        // Set before the timer fires, so that a second show in between does not queue another
        // search.
        inCorso_ = true;
        QTimer::singleShot(0, this, &frmRicerca::Esegui);
    }
}

void frmRicerca::Esegui()
{
    const fv::LavoroInCorso lavoro;
    ricerca_.EseguiRicerca();
    inCorso_ = false;
    // Hiding ends the modal display.
    done(ricerca_.EseguiAggiornamento ? QDialog::Accepted : QDialog::Rejected);
}

void frmRicerca::closeEvent(QCloseEvent *event)
{
    // The search runs to its end: Annulla is the way to stop a download.
    if (inCorso_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmRicerca::reject()
{
    // While a download runs, Esc is its Annulla.
    if (!inCorso_)
        QDialog::reject();
    else if (cmdButton->isEnabled())
        cmdButton->click();
}

void frmRicerca::MostraServer(const QString &testo)
{
    etcServer->setText(testo);
}

void frmRicerca::MostraInfo(const QString &testo)
{
    etcInfo->setText(testo);
}

void frmRicerca::MostraStatoFtp(const QString &testo)
{
    etcFTP->setText(testo);
}

void frmRicerca::MostraProgresso(bool visibile, qint64 massimo)
{
    // A maximum of 0 gives the range 0-1, because a QProgressBar with the range 0-0 shows a busy
    // indicator.
    barProgress->setRange(0, Passo(qMax<qint64>(massimo, 1), massimo));
    // The full 64-bit maximum is kept so that ImpostaProgresso scales each value by the same
    // divisor as the range.
    barProgress->setProperty("massimo", massimo);
    barProgress->setVisible(visibile);
}

void frmRicerca::ImpostaProgresso(qint64 valore)
{
    barProgress->setValue(Passo(valore, barProgress->property("massimo").toLongLong()));
}

void frmRicerca::AbilitaAnnulla(bool abilitato)
{
    cmdButton->setEnabled(abilitato);
}
