/*
 * Lists the stored returns that match a supply file the user names and merges the marked ones into
 * a copy of it. CaricaElencoUnico fills elenco_ and tabella_ side by side, so one row index serves
 * both. Changes of mark go to elenco_ first, and aggiornaRiga then copies the row to the grid.
 * Selection, menu and OK start disabled and are enabled by the first load that ends without error.
 * OK passes the marked entries to EseguiFusioneUnico, and the window closes afterwards.
 */
#include "workflow/ui/frmFusioneUnico.h"
#include "platform/LavoroInCorso.h"
#include "app/ui/GrigliaElenco.h"
#include "app/Progresso.h"
#include "classlib/ui/FVButton.h"
#include "platform/Twips.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "workflow/mdFusioneUnico.h"
#include "workflow/ui/AttesaFinestra.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <optional>

namespace dicor {

namespace {

using fv::px;

// One chooser shared by every window of this class, built at the first call. While it is empty,
// cmdSfoglia_Click falls back to sceltaPredefinita.
frmFusioneUnico::SceltaFile &sceltaFile()
{
    static frmFusioneUnico::SceltaFile scelta;
    return scelta;
}

// Gives an empty string when the user cancels, which is what ends the loop in cmdSfoglia_Click.
QString sceltaPredefinita(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("Tutti i file (*)"), nullptr,
                                        QFileDialog::ReadOnly);
}

// Handed to DichiarazioniDelFileUnico as its step callback. It runs pending events in the midst of
// the load, so paint and focus handlers can see a half-filled list: elenco_ and tabella_ must
// agree whenever it is called.
void passo()
{
    QCoreApplication::processEvents();
    AvanzaProgresso();
}

} // namespace

// The choice holds for windows already open as well as later ones, since it is read at each press
// of Sfoglia. An empty function brings the standard dialog back.
void frmFusioneUnico::ImpostaSceltaFile(SceltaFile scelta)
{
    sceltaFile() = std::move(scelta);
}

frmFusioneUnico::frmFusioneUnico(QWidget *parent) : FinestraElenco(parent)
{
    setObjectName(QStringLiteral("frmFusioneUnico"));
    setWindowTitle(QStringLiteral("Crea fornitura telematica: fusione ad Unico 2010"));
    setFixedSize(px(9600), px(5400));

    etcLabel_ = new QLabel(QStringLiteral("File telematico Unico 2010"), this);
    etcLabel_->setObjectName(QStringLiteral("etcLabel_1"));
    etcLabel_->setGeometry(px(120), px(120), px(3000), 18);

    txtUnico_ = new QLineEdit(this);
    txtUnico_->setObjectName(QStringLiteral("txtUnico"));
    txtUnico_->setGeometry(px(120), px(420), px(8000), 24);
    // The filter is installed while cmdSeleziona_ is still null. It touches that button on focus
    // changes alone, and those come once the window is shown, after CreaComandi has made it.
    txtUnico_->installEventFilter(this);
    connect(txtUnico_, &QLineEdit::returnPressed, this, &frmFusioneUnico::CaricaElencoUnico);

    cmdSfoglia_ = new QPushButton(QStringLiteral("S&foglia"), this);
    cmdSfoglia_->setObjectName(QStringLiteral("cmdSfoglia"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter in the file box
    // could press Sfoglia instead of just loading the list.
    cmdSfoglia_->setAutoDefault(false);
    cmdSfoglia_->setGeometry(px(8220), px(420), px(1260), 24);
    connect(cmdSfoglia_, &QPushButton::clicked, this, &frmFusioneUnico::cmdSfoglia_Click);

    tabella_ = new QTableWidget(0, NumeroColonne, this);
    CreaGriglia(tabella_, QRect(px(120), px(900), px(9360), px(3600)));
    const struct {
        const char *testo;
        Qt::Alignment allineamento;
        int larghezza;
    } intestazioni[] = {
        {"CREA", Qt::AlignCenter, 45},
        {"     ", Qt::AlignCenter, 30},
        {"COD. ", Qt::AlignCenter, 80},
        {"DENOMINAZIONE,RAGIONE SOCIALE ovvero COGNOME e NOME", Qt::AlignLeft | Qt::AlignVCenter, 0},
        {"FORNITURA CREATA", Qt::AlignCenter, 130},
    };
    // The entries follow ColonnaElenco from ColCrea to ColFornitura. The name's width of 0 is a
    // placeholder: the Stretch mode set below gives that column the space the others leave.
    for (int c = 0; c < 5; ++c) {
        auto *h = new QTableWidgetItem(QString::fromUtf8(intestazioni[c].testo));
        h->setTextAlignment(intestazioni[c].allineamento);
        tabella_->setHorizontalHeaderItem(c, h);
        tabella_->setColumnWidth(c, intestazioni[c].larghezza);
    }
    // Columns 5 to 7 are filled by aggiornaRiga like the rest but are not shown.
    for (int c = ColCampi; c < NumeroColonne; ++c)
        tabella_->setColumnHidden(c, true);
    tabella_->horizontalHeader()->setStretchLastSection(false);
    tabella_->horizontalHeader()->setSectionResizeMode(ColDenominazione, QHeaderView::Stretch);
    // The classic width cuts the name's heading with the fonts of today (the
    // bar below takes its place from the window's width).
    AllargaPerIntestazioni(tabella_, {cmdSfoglia_}, {txtUnico_});

    // Must come before the three disabling calls below, which use the buttons and the bar it
    // creates.
    CreaComandi(px(4650), {{SelezionaInviate, "Selezione dichiarazioni già inviate"},
                           {SelezionaTutte, "Selezione tutte le dichiarazioni"}});
    // Nothing to select until a file is loaded.
    cmdSeleziona_->setEnabled(false);
    cmdOpzioni_->setEnabled(false);
    cmdButton_->fvokenabled(false);
}

// Returns when the window has closed. The constructor has already fixed the size, so the centre
// can be worked out before showing: on a free area of 1920 by 1040 at the origin, a 600 by 400
// window goes to 959 - 299 = 660 and 519 - 199 = 320.
void frmFusioneUnico::Mostra(QWidget *owner)
{
    frmFusioneUnico finestra(owner);
    if (const QScreen *schermo = owner ? owner->screen() : QGuiApplication::primaryScreen())
        finestra.move(schermo->availableGeometry().center() - finestra.rect().center());
    fv::CicloFinestra ciclo(&finestra);
    finestra.exec();
}

void frmFusioneUnico::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    txtUnico_->setFocus();
}

bool frmFusioneUnico::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtUnico_) {
        // Enter in the file box loads the list and never marks a row.
        if (event->type() == QEvent::FocusIn)
            cmdSeleziona_->setDefault(false);
        else if (event->type() == QEvent::FocusOut)
            cmdSeleziona_->setDefault(true);
    }
    // The focus events are only observed. Passing them on leaves the box its normal handling.
    return QDialog::eventFilter(watched, event);
}

// The enabled state of cmdOpzioni doubles as the "list loaded" flag, here and in cambioRiga.
bool frmFusioneUnico::menuAttivo() const
{
    return cmdOpzioni_->isEnabled();
}

// Asks again after a file that VerificaFileUnico refuses, until one passes or the user cancels. A
// cancel leaves the box and the list as they were.
void frmFusioneUnico::cmdSfoglia_Click()
{
    const SceltaFile &scelta = sceltaFile();
    for (;;) {
        const QString percorso = scelta ? scelta(this) : sceltaPredefinita(this);
        if (percorso.isEmpty())
            break;
        if (VerificaFileUnico(percorso)) {
            // The path goes into the box first because CaricaElencoUnico reads it from there.
            txtUnico_->setText(percorso);
            CaricaElencoUnico();
            break;
        }
    }
    txtUnico_->setFocus();
}

// Reached from Sfoglia and from Enter in the file box, hence its own check of the path. A refused
// path returns before anything is cleared, so the previous list stays.
void frmFusioneUnico::CaricaElencoUnico()
{
    const fv::LavoroInCorso lavoro;
    const QString percorso = txtUnico_->text();
    if (!VerificaFileUnico(percorso))
        return;
    // The list is emptied before the grid: removing rows can move the current cell and run
    // cambioRiga, which then finds no valid row to read.
    elenco_.Svuota();
    tabella_->setRowCount(0);
    bool errore = false;
    // The returns stored cannot be matched with a catalogue that could not
    // be read: told as such, never as a file matching none.
    QString erroreCatalogo;
    {
        // The block ends the wait before the focus is set and any message box opens.
        AttesaFinestra attesa(this);
        MostraProgresso(0, ContaRecord(percorso) + 1,
                        QStringLiteral("Attendere prego, lettura dichiarazioni Unico in corso...   "));
        const std::optional<QList<VoceCatalogo>> catalogo = LeggiCatalogo(OrdineCatalogo::CodiceFiscale);
        if (!catalogo) {
            erroreCatalogo = ErroreLetturaCatalogo();
            errore = true;
        }
        try {
            if (catalogo)
                DichiarazioniDelFileUnico(
                    percorso, *catalogo,
                    [this](const VoceCatalogo &voce) {
                        // A return that already has a supply code starts as NO and has to be
                        // marked by hand; one whose code is empty or all blanks starts as SI.
                        const bool inviata = !voce.codiceFornitura.trimmed().isEmpty();
                        elenco_.Aggiungi(voce, inviata ? QStringLiteral("NO") : QStringLiteral("SI"));
                        // The new row goes at the end, matching the entry just added to elenco_,
                        // so aggiornaRiga finds it under the same index.
                        const int riga = tabella_->rowCount();
                        tabella_->insertRow(riga);
                        aggiornaRiga(riga);
                    },
                    passo);
        } catch (const fv::FvError &) {
            errore = true;
        }
        // Placed after the catch so that the progress goes away on success and on error alike.
        NascondiProgresso();
    }
    if (!errore) {
        cmdSeleziona_->setEnabled(true);
        cmdOpzioni_->setEnabled(true);
        cmdButton_->fvokenabled(true);
        tabella_->setEnabled(true);
    }
    tabella_->setFocus();
    if (tabella_->rowCount() > 0)
        tabella_->setCurrentCell(0, ColCrea);
    // Called outright because an empty grid gives no change of cell: with no rows the current row
    // is -1, and after a good load this disables cmdSeleziona again.
    cambioRiga();
    // A catalogue failure sets errore too, so its own message has to be tested first.
    if (!erroreCatalogo.isEmpty())
        fv::MsgBox(QStringLiteral("Impossibile leggere l'elenco delle dichiarazioni archiviate.\r\n") + erroreCatalogo,
                   fv::vbCritical, windowTitle());
    else if (errore)
        fv::MsgBox(QStringLiteral("Errore nell'apertura del file ") + percorso
                       + QStringLiteral("! Verificare la correttezza del file specificato."),
                   fv::vbCritical, QStringLiteral("Errore apertura"));
}

// The texts stand in column order, from ColCrea to ColCodiceFiscale; a new column needs its entry
// at the same position here.
void frmFusioneUnico::aggiornaRiga(int riga)
{
    const RigaSelezione &r = elenco_.Riga(riga);
    const QString testi[NumeroColonne] = {
        r.stato,
        r.voce.valuta(),
        r.voce.codice,
        r.voce.ragioneSociale(),
        r.voce.codiceFornitura,
        QString::number(r.voce.campiCompilati),
        r.voce.recordB,
        r.voce.codiceFiscale.trimmed(),
    };
    for (int c = 0; c < NumeroColonne; ++c)
        cella(riga, c)->setText(testi[c]);
    QTableWidgetItem *crea = tabella_->item(riga, ColCrea);
    QFont f = crea->font();
    f.setBold(r.grassetto);
    crea->setFont(f);
}

// The grid owns an item once setItem has taken it, and deletes it with its row.
QTableWidgetItem *frmFusioneUnico::cella(int riga, int colonna)
{
    QTableWidgetItem *it = tabella_->item(riga, colonna);
    if (!it) {
        it = new QTableWidgetItem;
        it->setTextAlignment(colonna == ColDenominazione ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        tabella_->setItem(riga, colonna, it);
    }
    return it;
}

// Sets the button's caption and state for the current row. The range check comes first in both
// conditions, so Riga is never asked for row -1. An entry without a code cannot be marked.
void frmFusioneUnico::cambioRiga()
{
    const int riga = tabella_->currentRow();
    const bool valida = riga >= 0 && riga < elenco_.Conta();
    cmdSeleziona_->setText(valida && elenco_.Riga(riga).selezionata() ? QStringLiteral("&Escludi")
                                                                       : QStringLiteral("&Seleziona"));
    if (cmdOpzioni_->isEnabled())
        cmdSeleziona_->setEnabled(valida && !elenco_.Riga(riga).voce.codice.isEmpty());
}

// Switches the mark and moves down one row, so repeated presses walk the list. With 3 rows, row 1
// leads to row 2, while row 2 stays current; the closing cambioRiga then refreshes the caption
// that no change of cell would update.
void frmFusioneUnico::cmdSeleziona_Click()
{
    const int riga = tabella_->currentRow();
    if (riga < 0 || riga >= elenco_.Conta())
        return;
    tabella_->selectRow(riga);
    if (elenco_.Cambia(riga))
        aggiornaRiga(riga);
    if (riga + 1 < tabella_->rowCount())
        tabella_->setCurrentCell(riga + 1, ColCrea);
    cambioRiga();
}

void frmFusioneUnico::mnuSelect_Click(int index)
{
    const int corrente = tabella_->currentRow();
    {
        AttesaFinestra attesa(this);
        // Painting is held back so that a bulk change redraws the grid once, not row by row.
        tabella_->setUpdatesEnabled(false);
        for (int riga : elenco_.ApplicaMenu(index))
            aggiornaRiga(riga);
        tabella_->setUpdatesEnabled(true);
    }
    if (corrente >= 0)
        tabella_->setCurrentCell(corrente, ColCrea);
    cambioRiga();
    tabella_->setFocus();
}

// OK with no marked row closes without merging, as Annulla does.
void frmFusioneUnico::cmdButton_ButtonClick(int index)
{
    if (index == FVButton::OK && elenco_.NumeroSelezionate() > 0)
        EseguiFusione();
    close();
}

void frmFusioneUnico::EseguiFusione()
{
    QList<VoceCatalogo> scelte;
    for (const RigaSelezione &r : elenco_.Righe())
        if (r.selezionata())
            scelte.append(r.voce);
    // Optional, so the wait can begin and end as EseguiFusioneUnico reports through the callback;
    // one still present ends with this function.
    std::optional<AttesaFinestra> attesa;
    copiaScritta_ = EseguiFusioneUnico(txtUnico_->text(), scelte, [&](bool inCorso) {
        if (inCorso)
            attesa.emplace(this);
        else
            attesa.reset();
    });
}

} // namespace dicor
