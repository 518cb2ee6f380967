/*
 * Imports declarations from a folder, either in a window that logs the work or with the window
 * never shown. On first showing, showEvent queues ImportaOrbita2, which imports the communication
 * if its file is there and otherwise runs ImportaDichiarazioni. AggiungiLog processes events
 * during that run, so the button, Esc and the close box can act in the midst of it. They then only
 * set flags: annulla_ is read by the import through a callback, and chiudiAllaFine_ closes the
 * window at the end.
 */
#include "workflow/ui/frmImportazione.h"
#include "platform/LavoroInCorso.h"
#include "platform/ui/FinestraFissa.h"
#include "app/ServiziComandi.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneStringhe.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdGenerale.h"
#include "classlib/ui/FVButton.h"
#include "app/ui/FinestraPrincipaleQt.h"
#include "platform/Interaction.h"
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace dicor {

namespace {

const QString kIntestazione = QStringLiteral("Attendere prego, importazione dati dichiarazione da ORBITA 2");
const QString kIntestazioneImpostazioni = QStringLiteral("Attendere prego, importazione dati dichiarazione da ORBITA XP");

// The heading once the run is over: that it ended, and how.
QString intestazioneFinale(const EsitoImportazione &esito)
{
    // The singular is for exactly 1, so zero reads "0 dichiarazioni importate".
    const auto quanti = [](qsizetype n, const char *uno, const char *piu) {
        return QString::number(n) + u' ' + QString::fromUtf8(n == 1 ? uno : piu);
    };
    // The count of imports is always given, the other two only when not zero. With 3 imports, 1
    // with errors and 2 files refused, the text ends "3 dichiarazioni importate, 1 con errori, 2
    // file non importati".
    QStringList parti;
    parti << quanti(esito.importati, "dichiarazione importata", "dichiarazioni importate");
    if (!esito.importatiConErrori.isEmpty())
        parti << quanti(esito.importatiConErrori.size(), "con errori", "con errori");
    if (!esito.nonImportati.isEmpty())
        parti << quanti(esito.nonImportati.size(), "file non importato", "file non importati");
    return (esito.annullata ? QStringLiteral("Importazione dati annullata dall'utente: ")
                            : QStringLiteral("Importazione dati terminata: "))
        + parti.join(QStringLiteral(", "));
}

} // namespace

frmImportazione::frmImportazione(QWidget *parent)
    : QDialog(parent, fv::FlagFinestraFissa)
{
    setObjectName(QStringLiteral("frmImportazione"));
    setWindowTitle(QStringLiteral("Importazione dati"));
    setFixedSize(560, 380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    etcLabel = new QLabel(kIntestazione, this);
    etcLabel->setObjectName(QStringLiteral("etcLabel"));
    etcLabel->setAlignment(Qt::AlignCenter);
    QFont grassetto = etcLabel->font();
    grassetto.setBold(true);
    etcLabel->setFont(grassetto);
    layout->addWidget(etcLabel);

    txtInfo = new QPlainTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(txtInfo, 1);

    cmdButton = new FVButton(this);
    cmdButton->setObjectName(QStringLiteral("cmdButton"));
    // Annulla alone is visible at first; ImportaOrbita2 replaces it with OK when the run is over.
    for (int i = 0; i < FVButton::NumeroPulsanti; ++i)
        cmdButton->ImpostaVisibile(i, i == FVButton::Annulla);
    layout->addWidget(cmdButton, 0, Qt::AlignRight);
    connect(cmdButton, &FVButton::ButtonClick, this, &frmImportazione::cmdButton_ButtonClick);
}

// A window can receive more than one show event, so avviata_ lets only the first start the import.
// The timer has this window as its context and does not fire if the window is destroyed first.
void frmImportazione::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!avviata_) {
        avviata_ = true;
        // Once the window is on screen.
        QTimer::singleShot(0, this, [this] { ImportaOrbita2(); });
    }
}

// The cursor is moved to the end first because insertPlainText writes at the cursor, which a click
// of the user may have moved. No line break is added, so the text must bring its own.
void frmImportazione::AggiungiLog(const QString &testo)
{
    txtInfo->setUpdatesEnabled(false);
    txtInfo->moveCursor(QTextCursor::End);
    txtInfo->insertPlainText(testo);
    txtInfo->moveCursor(QTextCursor::End);
    txtInfo->setUpdatesEnabled(true);
    txtInfo->verticalScrollBar()->setValue(txtInfo->verticalScrollBar()->maximum());
    // Besides repainting, this delivers clicks and keys: cmdButton_ButtonClick, reject and
    // closeEvent can run before the call returns.
    QCoreApplication::processEvents();
}

// Works the same shown or hidden, and returns only when the import is over.
void frmImportazione::ImportaOrbita2()
{
    const fv::LavoroInCorso lavoro;
    // Set here too, so that showing the window after a direct call does not start a second import.
    avviata_ = true;
    const QString cartella = CartellaFileImportazione(cPath, origine);
    if (origine == OrigineImportazione::Impostazioni) {
        etcLabel->setText(kIntestazioneImpostazioni);
        // Paints the new heading before the work below occupies the thread.
        QCoreApplication::processEvents();
    }

    // The communication's file decides the branch. This path leaves esito_ untouched and cannot be
    // cancelled, as it passes no callbacks.
    if (!CercaFile(cartella + FileComunicazione).isEmpty()) {
        const bool importata = ImportaComunicazione(cartella);
        done(importata ? QDialog::Accepted : QDialog::Rejected);
        // The window is out of the way before the page opens.
        hide();
        if (importata)
            MostraComunicazioneImportata();
        return;
    }

    // While this is true, reject and closeEvent put off closing. It must cover the whole call,
    // whose callbacks use this window.
    inEsecuzione_ = true;
    AvanzamentoImportazione avanzamento;
    avanzamento.log = [this](const QString &testo) { AggiungiLog(testo); };
    avanzamento.annullata = [this] { return annulla_; };
    esito_ = ImportaDichiarazioni(cartella, avanzamento);
    inEsecuzione_ = false;

    cmdButton->fvannullavisible(false);
    cmdButton->fvokvisible(true);
    etcLabel->setText(intestazioneFinale(esito_));
    // Enter closes the window.
    QPushButton *chiudi = cmdButton->PulsanteDi(FVButton::OK);
    chiudi->setDefault(true);
    chiudi->setFocus();
    // Set after the run, when it no longer stops anything: it makes the next press of the button
    // close the window. Without it, the first OK would only set the flag.
    annulla_ = true;
    // From the settings: the main window shows the last declaration imported.
    if (origine == OrigineImportazione::Impostazioni && !esito_.ultimoCodice.isEmpty())
        ApriDichiarazione(esito_.ultimoCodice, false);
    // Carries out a close asked for during the run. The result is Accepted even if the import was
    // stopped.
    if (chiudiAllaFine_)
        done(QDialog::Accepted);
}

// The index is ignored because the flags tell the meaning. During the run a press asks for a stop,
// and further presses change nothing; afterwards a press closes the window.
void frmImportazione::cmdButton_ButtonClick(int)
{
    if (annulla_ && !inEsecuzione_) {
        done(QDialog::Accepted);
        return;
    }
    annulla_ = true;
}

void frmImportazione::reject()
{
    // Esc and the close box: while the import runs they ask it to stop after
    // the file in hand, and the window closes once it has.
    if (inEsecuzione_) {
        annulla_ = true;
        chiudiAllaFine_ = true;
        return;
    }
    QDialog::reject();
}

void frmImportazione::closeEvent(QCloseEvent *e)
{
    if (inEsecuzione_) {
        annulla_ = true;
        chiudiAllaFine_ = true;
        // An accepted close would hide the window while the import is still writing to its log.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void MostraComunicazioneImportata()
{
    const QString pagina = QStringLiteral("frmComunicazione");
    if (serviziComandi().MostraPagina)
        serviziComandi().MostraPagina(pagina);
    else
        fv::MsgBox(QStringLiteral("Opzione non ancora disponibile!"), fv::vbInformation);
}

void RegistraImportazioni()
{
    servizi().ImportaDichiarazionePrecedente = [] { ImportaDichiarazionePrecedente(); };
    servizi().PrendiNoteAnnoPrecedente = [] { return PrendiNoteAnnoPrecedente(); };
    // The window is never shown, so no show event would start the import and it is called
    // directly.
    serviziAvvio().ImportaNascosto = [](const QString &percorso) {
        frmImportazione finestra(FinestraPrincipaleQt());
        finestra.cPath = percorso;
        finestra.origine = OrigineImportazione::RigaComando;
        finestra.ImportaOrbita2();
    };
    serviziAvvio().MostraImportazione = [](const QString &percorso, bool daImpostazioni) {
        frmImportazione finestra(FinestraPrincipaleQt());
        finestra.cPath = percorso;
        finestra.origine = daImpostazioni ? OrigineImportazione::Impostazioni : OrigineImportazione::RigaComando;
        fv::CicloFinestra ciclo(&finestra);
        // The import starts from showEvent inside this call, which returns once the window has
        // closed.
        finestra.exec();
    };
}

} // namespace dicor
