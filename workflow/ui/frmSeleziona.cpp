/*
 * Lets the user mark stored returns in a grid and writes the marked ones to a file. On the first
 * show the catalogue is read into elenco_; the grid model holds no texts of its own but asks
 * elenco_ through callbacks, so a changed row must be announced to modello_. The selection
 * commands work on elenco_, and OK gathers its rows and weight into a request whose outcome
 * decides whether the window closes. IsStampa and IsComunicazione steer the headings, the supply
 * number and the request, and must be set before the first show, because the preparation runs
 * once.
 */
#include "workflow/ui/frmSeleziona.h"
#include "platform/LavoroInCorso.h"
#include "app/ServiziComandi.h"
#include "app/ui/FinestraPrincipaleQt.h"
#include "classlib/ui/FVControls.h"
#include "classlib/ui/FVButton.h"
#include "pages/ui/FormQuadro.h"
#include "platform/Interaction.h"
#include "platform/Twips.h"
#include "workflow/ProgrammaTelematico.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/ui/AttesaFinestra.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <algorithm>
#include <optional>

namespace dicor {

namespace {

using fv::px;

const QColor rossoScuro(0x80, 0x00, 0x00);

// A grid shorter than this (heading included) is shown with empty lines.
constexpr int righeMinime = 10;
constexpr int righeConVuote = 14;

// The text also serves as a measure: Attiva sizes each column from it with the heading's font, so
// the blanks at the end of some texts widen their columns.
struct Intestazione {
    const char *testo;
    Qt::Alignment allineamento;
};
// Entry c heads column c, so the order here must follow the Col... numbers used to fill the cells.
const Intestazione intestazioniFornitura[] = {
    {"CREA", Qt::AlignCenter},
    {"    ", Qt::AlignCenter},
    {"CODICE         ", Qt::AlignCenter},
    {"DENOMINAZIONE, RAGIONE SOCIALE, COGNOME, NOME", Qt::AlignLeft | Qt::AlignVCenter},
    {"FORNITURA CREATA", Qt::AlignCenter},
};
// One entry fewer than for the supply: a column past the last entry gets an empty heading and is
// hidden by Attiva.
const Intestazione intestazioniStampa[] = {
    {"STAMPA", Qt::AlignCenter},
    {"VALUTA", Qt::AlignCenter},
    {"CODICE               ", Qt::AlignCenter},
    {"DENOMINAZIONE,RAGIONE SOCIALE ovvero COGNOME e NOME            ", Qt::AlignLeft | Qt::AlignVCenter},
};

} // namespace

// Builds the widgets for both jobs. The flags are still at their defaults here, so the grid, the
// note and the supply number stay hidden until Attiva knows the job.
frmSeleziona::frmSeleziona(QWidget *parent) : FinestraElenco(parent)
{
    setObjectName(QStringLiteral("frmSeleziona"));
    setWindowTitle(QStringLiteral("Crea file telematico"));
    setFixedSize(px(9600), px(6150));

    etcLabel0_ = new QLabel(QStringLiteral("Codice fornitura in creazione:"), this);
    etcLabel0_->setObjectName(QStringLiteral("etcLabel_0"));
    etcLabel0_->setGeometry(px(120), px(230), px(3000), 20);
    etcLabel0_->hide();

    txtCodiceFornitura_ = new QLineEdit(QStringLiteral("001"), this);
    txtCodiceFornitura_->setObjectName(QStringLiteral("txtCodiceFornitura"));
    txtCodiceFornitura_->setGeometry(px(3150), px(180), px(900), 24);
    txtCodiceFornitura_->setAlignment(Qt::AlignCenter);
    QFont grassetto = txtCodiceFornitura_->font();
    grassetto.setBold(true);
    txtCodiceFornitura_->setFont(grassetto);
    QPalette tavolozza = txtCodiceFornitura_->palette();
    tavolozza.setColor(QPalette::Text, rossoScuro);
    txtCodiceFornitura_->setPalette(tavolozza);
    txtCodiceFornitura_->hide();
    // The control watches the field, and CreaFileTelematico asks it through TestoCorretto before
    // using the number. Three characters and the range 0 to 999 go together; change both or
    // neither.
    objCodiceFornitura_ = new FVControls(txtCodiceFornitura_, FvTextBoxNUMERI, this);
    objCodiceFornitura_->Lunghezza(3)
        .ValoreMinimo(QVariant(0))
        .ValoreMassimo(QVariant(999))
        .Obbligatorio(true)
        .Descrizione(QStringLiteral("Codice della fornitura telematica in preparazione"));

    modello_.ImpostaColonne(QList<ModelloGrigliaElenco::Colonna>(NumeroColonne));
    auto *griglia = new QTableView(this);
    griglia->setModel(&modello_);
    CreaGriglia(griglia, QRect(px(120), px(700), px(9360), px(3900)));
    // Attiva lets the name column take the spare width; a stretched last section would compete
    // with it for that space.
    flxElenco_->horizontalHeader()->setStretchLastSection(false);
    flxElenco_->hide();

    etcInfo_ = new QLabel(QString::fromUtf8("* Dichiarazioni inviabili solo singolarmente, poichè mancano i dati del'"
                                            "intermediario per la trasmissione telematica!"),
                          this);
    etcInfo_->setObjectName(QStringLiteral("etcInfo"));
    etcInfo_->setWordWrap(true);
    etcInfo_->setGeometry(px(120), px(4680), px(9360), 36);
    QPalette info = etcInfo_->palette();
    info.setColor(QPalette::WindowText, rossoScuro);
    etcInfo_->setPalette(info);
    etcInfo_->hide();

    // Must come before the loop below, which finds the menu's actions by their object names.
    CreaComandi(px(5400));
    // The items on sent returns mean nothing to a print.
    for (int indice : {SelezionaNonInviate, SelezionaInviate, EscludiNonInviate, EscludiInviate})
        vociSoloFornitura_.append(mnuOpzioni_->findChild<QAction *>(QStringLiteral("mnuSelect_%1").arg(indice)));
}

frmSeleziona::~frmSeleziona() = default;

// A window can be shown more than once; the later show events find attivato_ set and leave the
// list and the selection as they are.
void frmSeleziona::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Attiva();
}

// The order matters: headings and widths first, then the catalogue into elenco_, then the model's
// rows, and last the current row and the proposed supply number, which both need the loaded list.
void frmSeleziona::Attiva()
{
    if (attivato_)
        return;
    // Set before the work starts, so a nested call returns at once instead of loading the list
    // twice.
    attivato_ = true;
    for (QAction *a : vociSoloFornitura_)
        a->setVisible(!IsStampa);
    // Input and repainting stay off while list and model disagree. Both come back on below even
    // after a failed read.
    setEnabled(false);
    flxElenco_->setUpdatesEnabled(false);

    if (IsStampa)
        setWindowTitle(IsComunicazione ? QStringLiteral("Stampa comunicazioni annuali dati IVA")
                                       : QStringLiteral("Stampa dichiarazioni"));
    else
        setWindowTitle(QStringLiteral("Crea fornitura telematica")
                       + (IsComunicazione ? QString() : QStringLiteral(": presentazione autonoma")));
    // The heading texts give the column widths.
    const QFontMetrics metrica(flxElenco_->horizontalHeader()->font());
    const auto intestazioni = IsStampa ? QList<Intestazione>(std::begin(intestazioniStampa), std::end(intestazioniStampa))
                                       : QList<Intestazione>(std::begin(intestazioniFornitura),
                                                             std::end(intestazioniFornitura));
    QList<ModelloGrigliaElenco::Colonna> colonne;
    for (int c = 0; c < NumeroColonne; ++c) {
        const bool presente = c < intestazioni.size();
        colonne.append({presente ? QString::fromUtf8(intestazioni[c].testo) : QString(),
                        presente ? intestazioni[c].allineamento : Qt::Alignment(Qt::AlignCenter)});
    }
    modello_.ImpostaColonne(colonne);
    // The 16 pixels are room around the text: a heading 40 pixels wide gives a column of 56.
    // ColValuta is hidden in both jobs, although the print headings name it.
    for (int c = 0; c < NumeroColonne; ++c) {
        flxElenco_->setColumnWidth(c, metrica.horizontalAdvance(colonne[c].intestazione) + 16);
        flxElenco_->setColumnHidden(c, c >= intestazioni.size() || c == ColValuta);
    }
    flxElenco_->horizontalHeader()->setSectionResizeMode(ColDenominazione, QHeaderView::Stretch);
    // The classic width cuts the name's heading with the fonts of today; the
    // window, placed before it grew, stays centred where it was.
    if (const int crescita = AllargaPerIntestazioni(flxElenco_, {cmdButton_}, {etcInfo_}))
        move(x() - crescita / 2, y());

    // The list shows no record B: only what it needs of it is read, and
    // each row goes straight into the list.
    elenco_.Svuota();
    // Each entry is moved into the list, not copied. The second callback empties the list before
    // reserving room, so rows from an earlier start cannot remain beside the new ones.
    const bool letto = LeggiCatalogo(
        OrdineCatalogo::ChiaveAnagrafica, RecordBCatalogo::Sintesi,
        [this](VoceCatalogo &&voce) { elenco_.AccodaFornitura(std::move(voce), IsStampa, IsComunicazione); },
        [this](qsizetype righe) {
            elenco_.Svuota();
            elenco_.Riserva(righe);
        });
    // A read that stops halfway would leave a list that looks complete; it is emptied instead, and
    // the user is told once the window is ready.
    if (!letto)
        elenco_.Svuota();
    const int righe = elenco_.Conta();
    // The rows show from the list itself: the state, the code, name and
    // fiscal code, the supply; bold once marked by the user, red when chosen
    // alone, grey when it may go only alone. The grey is named by its group,
    // since the window may be disabled now.
    modello_.Imposta(
        righe,
        [this](int riga, int colonna) {
            switch (colonna) {
            case ColCrea: return elenco_.Stato(riga);
            case ColCodice: return elenco_.Codice(riga);
            case ColDenominazione: return elenco_.RagioneSociale(riga);
            case ColFornitura: return elenco_.Fornitura(riga);
            default: return QString();
            }
        },
        righeMinime, righeConVuote);
    const QBrush grigio = flxElenco_->palette().brush(QPalette::Disabled, QPalette::Text);
    modello_.ImpostaAspetto(
        [this, grigio](int riga) {
            ModelloGrigliaElenco::Aspetto a;
            a.grassetto = elenco_.Grassetto(riga);
            const QString &stato = elenco_.Stato(riga);
            if (stato == StatoSingolaScelta)
                a.colore = QBrush(Qt::red);
            else if (stato == StatoSoloSingola)
                a.colore = grigio;
            return a;
        },
        flxElenco_->font());
    bool soloSingole = false;
    // One row that may go only alone is enough to show the note. It is decided here from the
    // loaded rows and does not follow later selections.
    for (int r = 0; r < righe; ++r)
        soloSingole = soloSingole || elenco_.SoloSingola(r);
    etcInfo_->setVisible(soloSingole);

    setEnabled(true);
    flxElenco_->setUpdatesEnabled(true);
    flxElenco_->show();
    flxElenco_->setFocus();
    // The model's row count includes the empty filler rows, so even an empty list can have a
    // current row. Code that reads elenco_ must therefore check against Conta().
    if (modello_.rowCount() > 0)
        flxElenco_->setCurrentIndex(modello_.index(0, ColCrea));
    cambioRiga();
    if (!IsStampa) {
        // The numbers in use are kept because they serve twice: to propose the next number here
        // and to go with the request when the file is written.
        fornitureNote_ = elenco_.FornitureUsate();
        txtCodiceFornitura_->setText(TestoFornitura(ProssimaFornitura(elenco_.FornituraPiuAlta(), fornitureNote_)));
        etcLabel0_->show();
        txtCodiceFornitura_->show();
    }
    // Comes last so that the message appears over a window already enabled and drawn.
    if (!letto)
        fv::MsgBox(QStringLiteral("Impossibile leggere l'elenco delle dichiarazioni archiviate.\r\n")
                       + ErroreLetturaCatalogo(),
                   fv::vbCritical, windowTitle());
}

void frmSeleziona::aggiornaRiga(int riga)
{
    modello_.RigheCambiate(riga, riga);
}

// Gives -1 when there is no current cell, and may give a filler row beyond elenco_.Conta();
// callers check both ends before reading the list.
int frmSeleziona::rigaCorrente() const
{
    return flxElenco_->currentIndex().row();
}

void frmSeleziona::cambioRiga()
{
    const int riga = rigaCorrente();
    // The range is tested before Selezionata is asked, so a filler row or no row at all shows
    // "Seleziona".
    const bool si = riga >= 0 && riga < elenco_.Conta() && elenco_.Selezionata(riga);
    cmdSeleziona_->setText(si ? QStringLiteral("&Escludi") : QStringLiteral("&Seleziona"));
}

// A row outside the grid leaves the current cell where it is: with 14 rows, a move to row 14 stays
// on row 13. The button text is renewed in either case, since the same row may have changed state.
void frmSeleziona::spostaSu(int riga)
{
    if (riga >= 0 && riga < modello_.rowCount())
        flxElenco_->setCurrentIndex(modello_.index(riga, ColCrea));
    cambioRiga();
}

// A normal row is toggled and the current cell moves down, so repeated presses run through the
// list. A row that may go only alone needs a yes first; a no leaves the selection untouched and
// moves on. A filler row changes nothing.
void frmSeleziona::cmdSeleziona_Click()
{
    const int riga = rigaCorrente();
    if (riga < 0)
        return;
    flxElenco_->selectRow(riga);
    if (riga < elenco_.Conta()) {
        // The reference points into elenco_, so it is used only for the question, before
        // SceltaSingola alters the list.
        const RigaSelezione &r = elenco_.Riga(riga);
        if (r.stato == StatoSoloSingola) {
            const QString domanda =
                QStringLiteral("La dichiarazione selezionata non contiene i dati dell'intermediario per la trasmissione "
                               "telematica: può essere inviata soltanto singolarmente, tutte le altre dichiarazioni "
                               "selezionate verranno ignorate.")
                + QStringLiteral("\r\n\r\n") + QStringLiteral("Si vuole procedere alla creazione del file telematico "
                                                              "della sola dichiarazione ")
                + r.voce.codice + QStringLiteral(" - ") + r.voce.ragioneSociale()
                + QStringLiteral(" e alla esclusione di tutte le altre ?");
            if (fv::MsgBox(domanda, fv::vbYesNo | fv::vbExclamation, QStringLiteral("Attenzione")) != fv::vbYes) {
                spostaSu(riga + 1);
                return;
            }
            // The choice of one row affects the others too, hence the notice for the whole list.
            elenco_.SceltaSingola(riga);
            modello_.RigheCambiate(0, elenco_.Conta() - 1);
            cambioRiga();
            // Takes the same path as the OK button, so a write that can be retried leaves the
            // window open with this single choice in place.
            cmdButton_ButtonClick(FVButton::OK);
            return;
        }
        if (elenco_.Cambia(riga))
            aggiornaRiga(riga);
    }
    spostaSu(riga + 1);
}

void frmSeleziona::mnuSelect_Click(int index)
{
    // Noted before the grid is hidden, to return to the same row afterwards.
    const int corrente = rigaCorrente();
    {
        AttesaFinestra attesa(this);
        flxElenco_->hide();
        const QList<int> cambiate = elenco_.ApplicaMenu(index);
        // One notice covers the span between the lowest and highest changed row: changes in 2, 7
        // and 4 announce 2 to 7. The test for empty protects the two dereferences.
        if (!cambiate.isEmpty())
            modello_.RigheCambiate(*std::min_element(cambiate.begin(), cambiate.end()),
                                   *std::max_element(cambiate.begin(), cambiate.end()));
        flxElenco_->show();
    }
    spostaSu(corrente);
    flxElenco_->setFocus();
}

void frmSeleziona::cmdButton_ButtonClick(int index)
{
    // The file is attempted only for OK with a selection of some weight; otherwise the window just
    // closes. A false result keeps it open.
    if (index == FVButton::OK && elenco_.PesoSelezione() > 0 && !CreaFileTelematico())
        return;
    close();
}

bool frmSeleziona::CreaFileTelematico()
{
    // True although nothing was written: the user cannot mend this from here, so the window
    // closes, as it does after Errore.
    if (!VerificaProgrammaStampa())
        return true;
    RichiestaFile richiesta;
    richiesta.stampa = IsStampa;
    richiesta.comunicazione = IsComunicazione;
    if (!IsStampa) {
        const std::optional<int> numero = NumeroFornitura(txtCodiceFornitura_->text());
        // Both tests must pass, since *numero is read just after. The window stays open with the
        // focus on the field to correct.
        if (!objCodiceFornitura_->TestoCorretto() || !numero) {
            txtCodiceFornitura_->setFocus();
            return false;
        }
        richiesta.numeroFornitura = *numero;
        richiesta.fornitureNote = fornitureNote_;
        // Writes the number back in its standard form, so the field shows what is really being
        // sent.
        txtCodiceFornitura_->setText(TestoFornitura(*numero));
    }
    richiesta.voci = elenco_.DaScrivere();
    richiesta.peso = elenco_.PesoSelezione();

    std::optional<AttesaFinestra> attesa;
    // The prefix picks the free function; without it the name would find this method. The callback
    // opens and closes the wait as the work asks, and the optional also ends it when the function
    // returns.
    const EsitoFile esito = dicor::CreaFileTelematico(richiesta, [&](bool inCorso) {
        if (inCorso)
            attesa.emplace(this);
        else
            attesa.reset();
    });
    switch (esito.stato) {
    case EsitoFile::Scritto:
        fileScritto_ = esito.percorso;
        if (!IsStampa) {
            // Off the screen while the companion is run; the caller closes the window after the
            // return.
            hide();
            // While the companion checks the supply the main window takes no
            // command, as while it prints.
            std::optional<AttesaFinestra> principale;
            if (QWidget *finestra = FinestraPrincipaleQt())
                principale.emplace(finestra);
            EseguiProgrammaTelematico({esito.percorso}, TitoloFileTelematico,
                                      QStringLiteral("il controllo della fornitura %1 nel programma Sendrix")
                                          .arg(QFileInfo(esito.percorso).fileName()));
        }
        return true;
    // The number was taken meanwhile. The numbers in use are read again for the next attempt, the
    // new number is shown, and the selection stays for another OK.
    case EsitoFile::Occupato: {
        QList<int> usate;
        FornituraPiuAltaArchiviata(IsComunicazione, &usate);
        fornitureNote_ = usate;
        txtCodiceFornitura_->setText(TestoFornitura(esito.nuovoNumero));
        return false;
    }
    case EsitoFile::Rinunciato:
        return false;
    case EsitoFile::Errore:
        break;
    }
    return true;
}

void RegistraSelezione()
{
    // The window lives on the stack, so each call starts with a fresh list and selection. The
    // flags are set before exec, which shows the window and so starts Attiva.
    serviziComandi().MostraSelezione = [](bool isStampa, bool isComunicazione) {
        frmSeleziona finestra(FinestraPrincipaleQt());
        finestra.IsStampa = isStampa;
        finestra.IsComunicazione = isComunicazione;
        // Puts the window's middle on the middle of the usable screen: an area centred at (959,
        // 519) and a window of 640 by 410, whose own centre is (319, 204), give the position (640,
        // 315).
        if (const QScreen *schermo = QGuiApplication::primaryScreen())
            finestra.move(schermo->availableGeometry().center() - finestra.rect().center());
        fv::CicloFinestra ciclo(&finestra);
        finestra.exec();
    };
}

} // namespace dicor
