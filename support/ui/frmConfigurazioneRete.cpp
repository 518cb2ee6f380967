/*
 * Builds and runs a modal wizard of four stacked pages whose result is the folder path for the
 * archives. Each button goes through cmdNav_Click, which checks the page being left when going
 * forward and hands over to VaiAlPasso; that method swaps the pages and brings buttons, title,
 * focus and the list up to date. The list is searched anew only while lRicercaUnita is set, and
 * voci_ holds its entries in row order, so a ticked row leads back to its entry. PreparaRiepilogo
 * turns that entry into cNuovoPercorso. Both input paths must be set before the first show, when
 * the introduction is worded from them.
 */
#include "support/ui/frmConfigurazioneRete.h"
#include "platform/LavoroInCorso.h"
#include "platform/ui/FinestraFissa.h"
#include "platform/Twips.h"
#include "app/mdGenerale.h"
#include "app/ui/frmMain.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dicor {

namespace {

// ImpostaTitoloPasso also uses this as the first half of each page's title, followed by " - " and
// the page's name.
const QString kTitolo = QStringLiteral("Localizzazione archivi");
const QString kAttenzione = QStringLiteral("Attenzione");
// The column of the drive list that holds the kind of drive.
constexpr int kColonnaTipo = 5;
// The width of the text beside each step's picture, in pixels.
constexpr int kLarghezzaTesto = 470;

// A wrapped text has no natural width of its own. With the width fixed its height follows from the
// words, which the constructor relies on when it takes the window's size at its end.
QLabel *etichetta(const QString &testo, QWidget *genitore, bool grassetto = false)
{
    auto *l = new QLabel(testo, genitore);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFixedWidth(kLarghezzaTesto);
    if (grassetto) {
        // font() only gives read access, so bold is set on a copy that is handed back. The summary
        // page later tells headings from values by this flag.
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The desktop theme is asked first; where it has no icon of that name, the style's standard
// picture is used. The style belongs to the application object, which must exist by now.
QIcon icona(const char *tema, QStyle::StandardPixmap riserva)
{
    return QIcon::fromTheme(QLatin1String(tema), QApplication::style()->standardIcon(riserva));
}

// Strips the slashes at both ends after turning backslashes round, so that the callers can add
// exactly one "/" behind: "\ARCHIVI.FV\Dicor2016\" becomes "ARCHIVI.FV/Dicor2016". Slashes inside
// the text stay, and a text of slashes alone comes out empty. What is put in front has to bring
// its own separator.
QString senzaBarre(QString testo)
{
    testo.replace(u'\\', u'/');
    while (testo.startsWith(u'/'))
        testo.remove(0, 1);
    while (testo.endsWith(u'/'))
        testo.chop(1);
    return testo;
}

} // namespace

// All pages are built once and live as long as the window, so ticks and texts survive going back
// and forth. The widgets belong to their Qt parents and need no delete here.
frmConfigurazioneRete::frmConfigurazioneRete(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kTitolo);
    setWindowFlags(fv::FlagFinestraFissa);
    setModal(true);

    // The position counts: icon number 1 is the first picture and 7 the last. RiempiElenco leaves
    // a row without a picture when its number lies outside that range.
    imlUnita = {
        icona("computer", QStyle::SP_ComputerIcon),           // Computer
        icona("media-floppy", QStyle::SP_DriveFDIcon),        // DrvFloppy
        icona("drive-harddisk", QStyle::SP_DriveHDIcon),      // DrvHard
        icona("media-optical", QStyle::SP_DriveCDIcon),       // DrvCD
        icona("drive-removable-media", QStyle::SP_DriveHDIcon), // DrvRemoveable
        icona("folder-remote", QStyle::SP_DriveNetIcon),      // DrvNetwork
        icona("media-flash", QStyle::SP_DriveHDIcon),         // DrvRam
    };

    auto *principale = new QVBoxLayout(this);
    principale->setContentsMargins(0, 0, 0, 0);
    principale->setSpacing(0);
    auto *passi = new QStackedWidget(this);
    principale->addWidget(passi);

    // Reads imlUnita, which therefore has to be filled before this point. The icon numbers count
    // from 1, hence the - 1.
    const QIcon figure[4] = {
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
        imlUnita.at(IconaComputer - 1),
        imlUnita.at(IconaDiscoFisso - 1),
        QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton),
    };
    // Accessible names for screen readers; the titles seen on the window are those of
    // ImpostaTitoloPasso and differ in part.
    const char *didascalie[4] = {"Introduzione", "Funzione computer", "Selezione unità", "Operazione completata"};
    QVBoxLayout *contenuto[4] = {};
    for (int i = 0; i < 4; ++i) {
        fraStep[i] = new QFrame(passi);
        fraStep[i]->setObjectName(QStringLiteral("fraStep%1").arg(i));
        fraStep[i]->setFrameShape(QFrame::NoFrame);
        fraStep[i]->setAccessibleName(QString::fromUtf8(didascalie[i]));
        // VaiAlPasso enables the page it shows and disables the one it leaves, so no more than one
        // page takes input.
        fraStep[i]->setEnabled(false);
        auto *riga = new QHBoxLayout(fraStep[i]);
        riga->setContentsMargins(0, 0, 12, 8);
        imgStep[i] = new QLabel(fraStep[i]);
        imgStep[i]->setFixedWidth(110);
        imgStep[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        imgStep[i]->setContentsMargins(0, 24, 0, 0);
        // An icon may answer a picture smaller than the size asked for; scaled() brings it up to
        // 64 pixels so that the four pages look alike.
        imgStep[i]->setPixmap(figure[i].pixmap(64, 64).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Without this the Window colour set below would not be painted, since a label lets its
        // parent show through.
        imgStep[i]->setAutoFillBackground(true);
        QPalette tavolozza = imgStep[i]->palette();
        tavolozza.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
        imgStep[i]->setPalette(tavolozza);
        riga->addWidget(imgStep[i]);
        riga->addSpacing(12);
        contenuto[i] = new QVBoxLayout;
        contenuto[i]->setContentsMargins(0, 12, 0, 0);
        riga->addLayout(contenuto[i]);
        riga->addStretch();
        passi->addWidget(fraStep[i]);
    }

    // Step 0: introduction.
    lblStep[0] = etichetta(QStringLiteral(
        "Questa funzione permette di impostare l'unità di memorizzazione dei dati. E' possibile scegliere di "
        "memorizzare i dati in un'unità locale del computer in uso e permettere l'accesso agli altri utenti della "
        "rete (funzionalità SERVER) oppure se accedere ai dati memorizzati in un'unità condivisa di un altro "
        "computer della rete (funzionalità CLIENT)."), fraStep[0]);
    contenuto[0]->addWidget(lblStep[0]);
    contenuto[0]->addStretch();

    // Step 1: the computer's function.
    lblStep[2] = etichetta(QStringLiteral(
        "Impostare la funzionalità del computer in uso. Selezionare SERVER se i dati sono o saranno memorizzati in "
        "un'unità locale di questo computer a cui gli utenti degli altri computer potranno accedere, ovvero "
        "selezionare CLIENT se si vuole accedere ai dati memorizzati in un'unità condivisa di un'altro computer "
        "della rete."), fraStep[1]);
    etcLabel[2] = etichetta(QStringLiteral("Funzione computer"), fraStep[1], true);
    chkServer = new QCheckBox(
        QStringLiteral("SERVER (gli archivi sono/saranno memorizzati in un'unità locale di questo computer)"),
        fraStep[1]);
    // Ticked before the toggled signals are connected, so funzione_Click does not run while
    // chkClient is still null.
    chkServer->setChecked(true);
    chkClient = new QCheckBox(
        QStringLiteral("CLIENT (gli archivi sono/saranno memorizzati in un'unità condivisa di un altro computer"),
        fraStep[1]);
    etcLabel[1] = new QLabel(QStringLiteral("della rete)"), fraStep[1]);
    // Under the check box's text, as the end of its caption.
    etcLabel[1]->setIndent(chkClient->style()->pixelMetric(QStyle::PM_IndicatorWidth)
                           + chkClient->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    // A label's index is not its page: lblStep[2] stands on page 1 and lblStep[1] on page 2.
    contenuto[1]->addWidget(lblStep[2]);
    contenuto[1]->addSpacing(16);
    contenuto[1]->addWidget(etcLabel[2]);
    contenuto[1]->addSpacing(6);
    contenuto[1]->addWidget(chkServer);
    contenuto[1]->addSpacing(6);
    contenuto[1]->addWidget(chkClient);
    contenuto[1]->addWidget(etcLabel[1]);
    contenuto[1]->addStretch();
    // Connected to toggled and not to clicked, so that a change made by code moves the other box
    // too; AggiornaElencoUnita depends on this when it falls back to SERVER.
    connect(chkServer, &QCheckBox::toggled, this, [this] { funzione_Click(chkServer, chkClient); });
    connect(chkClient, &QCheckBox::toggled, this, [this] { funzione_Click(chkClient, chkServer); });

    // Step 2: the drive or share.
    lblStep[1] = etichetta(QStringLiteral("Selezionare l'unità di archiviazione dei dati."), fraStep[2]);
    etcLabel[0] = etichetta(QStringLiteral("Unità destinazione archivi"), fraStep[2], true);
    lswUnita = new QTreeWidget(fraStep[2]);
    lswUnita->setRootIsDecorated(false);
    lswUnita->setSortingEnabled(false);
    lswUnita->setUniformRowHeights(true);
    lswUnita->setSelectionMode(QAbstractItemView::SingleSelection);
    lswUnita->setIconSize(QSize(16, 16));
    lswUnita->setFixedWidth(kLarghezzaTesto);
    lswUnita->setMinimumHeight(170);
    lswUnita->header()->setStretchLastSection(false);
    lswUnita->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lswUnita->setTextElideMode(Qt::ElideMiddle);
    // AggiornaElencoUnita shows the list once it is filled; during a search the message and the
    // busy bar take its place.
    lswUnita->hide();
    etcLabel[8] = etichetta(QString(), fraStep[2], true);
    etcLabel[8]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    etcLabel[8]->hide();
    aniRicerca = new QProgressBar(fraStep[2]);
    aniRicerca->setRange(0, 0); // a busy bar where the search animation plays
    aniRicerca->setTextVisible(false);
    aniRicerca->setFixedWidth(kLarghezzaTesto);
    aniRicerca->hide();
    contenuto[2]->addWidget(lblStep[1]);
    contenuto[2]->addSpacing(8);
    contenuto[2]->addWidget(etcLabel[0]);
    contenuto[2]->addSpacing(4);
    contenuto[2]->addWidget(lswUnita, 1);
    contenuto[2]->addWidget(etcLabel[8]);
    contenuto[2]->addWidget(aniRicerca);
    contenuto[2]->addStretch();
    // A click on the tick itself arrives as itemChanged, a click anywhere in the row as
    // itemClicked, so either is enough to choose a drive. When both arrive for one click, the
    // second run sets the same state again.
    connect(lswUnita, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int colonna) {
                if (colonna == 0)
                    lswUnita_ItemCheck(item);
            });
    connect(lswUnita, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { lswUnita_ItemCheck(item); });

    // Step 3: the summary.
    etcLabel[3] = etichetta(
        QStringLiteral("Localizzazione guidata archivi completa. Sono state raccolte le seguenti informazioni:"),
        fraStep[3]);
    etcLabel[5] = etichetta(QStringLiteral("Configurazione computer"), fraStep[3], true);
    etcConfigurazione = etichetta(QString(), fraStep[3]);
    etcLabel[6] = etichetta(QStringLiteral("Unità di archiviazione"), fraStep[3], true);
    etcUnita = etichetta(QString(), fraStep[3]);
    etcLabel[7] = etichetta(QStringLiteral("Cartella dati"), fraStep[3], true);
    etcCartella = etichetta(QString(), fraStep[3]);
    etcLabel[4] = etichetta(QStringLiteral("Premere 'FINE' per confermare le nuove impostazioni, 'INDIETRO' per "
                                           "correggere/modificare le informazioni, 'ANNULLA' per annullare "
                                           "l'operazione."),
                            fraStep[3]);
    contenuto[3]->addWidget(etcLabel[3]);
    for (QLabel *coppia : {etcLabel[5], etcConfigurazione, etcLabel[6], etcUnita, etcLabel[7], etcCartella}) {
        // A bold label is a heading: the gap goes before it, and its value follows closely.
        if (coppia->font().bold())
            contenuto[3]->addSpacing(10);
        contenuto[3]->addWidget(coppia);
    }
    etcConfigurazione->setIndent(12);
    etcUnita->setIndent(12);
    etcCartella->setIndent(12);
    contenuto[3]->addSpacing(16);
    contenuto[3]->addWidget(etcLabel[4]);
    contenuto[3]->addStretch();

    // The button bar under a white and a grey line.
    auto *grigia = new QFrame(this);
    grigia->setFixedHeight(1);
    grigia->setStyleSheet(QStringLiteral("background: #808080"));
    auto *bianca = new QFrame(this);
    bianca->setFixedHeight(1);
    bianca->setStyleSheet(QStringLiteral("background: #ffffff"));
    principale->addWidget(grigia);
    principale->addWidget(bianca);
    picNav = new QWidget(this);
    auto *pulsanti = new QHBoxLayout(picNav);
    pulsanti->setContentsMargins(12, 8, 12, 8);
    pulsanti->addStretch();
    // Place 0 is unused because cmdNav counts from 1, as do the codes in cmdNav_Click.
    const char *testi[5] = {nullptr, "Annulla", "< &Indietro", "&Avanti >", "&Fine"};
    for (int i = 1; i <= 4; ++i) {
        cmdNav[i] = new QPushButton(QString::fromUtf8(testi[i]), picNav);
        cmdNav[i]->setObjectName(QStringLiteral("cmdNav%1").arg(i));
        cmdNav[i]->setMinimumWidth(90);
        pulsanti->addWidget(cmdNav[i]);
        if (i == 1)
            pulsanti->addSpacing(12);
        connect(cmdNav[i], &QPushButton::clicked, this, [this, i] { cmdNav_Click(i); });
    }
    cmdNav[3]->setDefault(true);
    principale->addWidget(picNav);

    // 7125 x 5025 twips, or what the texts need when that is more.
    const QSize voluta = sizeHint().expandedTo(QSize(fv::px(7125), fv::px(5025)));
    // Taken when all pages are in, because the stack answers the measure of its largest page.
    // Fixed, the window does not change size between pages.
    setFixedSize(voluta);
}

// The load waits for the first show because the caller fills in the paths after the constructor.
// Later show events, as after a restore, find caricata_ set and keep page and position.
void frmConfigurazioneRete::showEvent(QShowEvent *e)
{
    if (!caricata_) {
        caricata_ = true;
        if (const QScreen *schermo = screen())
            move(schermo->availableGeometry().center() - rect().center());
        Carica();
    }
    QDialog::showEvent(e);
}

// The direction 0 tells VaiAlPasso that this is the first opening. lRicercaUnita makes the first
// visit to page 2 search for drives.
void frmConfigurazioneRete::Carica()
{
    lRiepilogoPronto = false;
    VaiAlPasso(0, 0);
    lRicercaUnita = true;
    // Enter goes forward, not to the first button of the bar.
    cmdNav[3]->setFocus();
}

// The path may be filled already: PreparaRiepilogo writes it as soon as the summary is shown,
// before Fine is pressed, so leaving from the last page has to empty it again.
void frmConfigurazioneRete::reject()
{
    cNuovoPercorso.clear();
    QDialog::reject();
}

void frmConfigurazioneRete::cmdNav_Click(int indice)
{
    // Only going forward is checked; the user may go back or leave with a page half filled.
    // PassoNonValido has no test for the summary and lets Fine through.
    if ((indice == 3 || indice == 4) && PassoNonValido())
        return;
    switch (indice) {
    case 1:
        reject();
        break;
    case 2:
        // The directions 1 here and 2 below matter only in being other than 0; VaiAlPasso makes no
        // further use of them.
        VaiAlPasso(static_cast<int16_t>(nPasso - 1), 1);
        break;
    case 3:
        VaiAlPasso(static_cast<int16_t>(nPasso + 1), 2);
        break;
    case 4:
        accept();
        break;
    }
}

// Prepares the new page, then swaps. The order matters: nPasso must still name the old page when
// its frame is disabled, and lRiepilogoPronto must be settled before AggiornaPulsanti reads it. A
// number outside 0 to 3 changes nothing.
void frmConfigurazioneRete::VaiAlPasso(int16_t nNuovo, int nDirezione)
{
    if (nNuovo < 0 || nNuovo > 3)
        return;
    switch (nNuovo) {
    case 0:
        // The note is appended to the label's text, so it is written at the first opening only;
        // coming back with Indietro would otherwise add it again.
        if (nDirezione == 0 && !cPercorsoPrecedente.isEmpty()) {
            const QString tipo =
                RadiceDiscoFisso(cPercorsoPrecedente, fonte.unita) ? QStringLiteral("locale") : QStringLiteral("condivisa");
            lblStep[0]->setText(lblStep[0]->text() + QStringLiteral("\n\nNOTA. Attualmente i dati sono memorizzati "
                                                                    "nella cartella ")
                                + cCartellaArchivi + QStringLiteral(" posizionata nell'unità ") + tipo + u' '
                                + cPercorsoPrecedente + u'.');
        }
        break;
    case 2:
        // On this page another row may be ticked, which makes an earlier summary out of date; Fine
        // stays off until page 3 has built it anew.
        lRiepilogoPronto = false;
        cmdNav[4]->setDefault(false);
        cmdNav[3]->setDefault(true);
        break;
    case 3:
        PreparaRiepilogo();
        lRiepilogoPronto = true;
        // Enter presses the button that leads on: Fine on the summary, Avanti before it.
        cmdNav[3]->setDefault(false);
        cmdNav[4]->setDefault(true);
        break;
    }
    fraStep[nPasso]->setEnabled(false);
    // The stack is not kept as a member: adding a page to it made it the page's parent, so it can
    // be found from there.
    auto *passi = static_cast<QStackedWidget *>(fraStep[nNuovo]->parentWidget());
    passi->setCurrentWidget(fraStep[nNuovo]);
    fraStep[nNuovo]->setEnabled(true);
    AggiornaPulsanti(nNuovo);
    ImpostaTitoloPasso(nNuovo);
}

// The one place that changes nPasso. Fine follows lRiepilogoPronto, not the page number.
void frmConfigurazioneRete::AggiornaPulsanti(int16_t n)
{
    nPasso = n;
    cmdNav[2]->setEnabled(n != 0);
    cmdNav[3]->setEnabled(n != 3);
    cmdNav[4]->setEnabled(lRiepilogoPronto);
}

// Does more than the title: on page 2 it may search for drives, handle pending events and open a
// message box. VaiAlPasso therefore calls it last, with the page on show and nPasso up to date.
void frmConfigurazioneRete::ImpostaTitoloPasso(int16_t n)
{
    static const char *titoli[4] = {"Introduzione", "Configurazione computer", "Scelta unità", "Fine"};
    setWindowTitle(kTitolo + QStringLiteral(" - ") + QString::fromUtf8(titoli[n]));
    switch (n) {
    case 1:
        chkServer->setFocus();
        break;
    case 2:
        AggiornaElencoUnita();
        lswUnita->setFocus();
        break;
    case 3:
        cmdNav[4]->setFocus();
        break;
    }
}

// The row must be current, selected and ticked, which lswUnita_ItemCheck sets together. Moving to
// another row with the arrow keys, without ticking it, therefore answers nullptr. The pointer
// leads into voci_ and holds only until RiempiElenco replaces that list.
const VoceUnita *frmConfigurazioneRete::VoceSelezionata() const
{
    QTreeWidgetItem *item = lswUnita->currentItem();
    if (!item || !item->isSelected() || item->checkState(0) != Qt::Checked)
        return nullptr;
    const int indice = lswUnita->indexOfTopLevelItem(item);
    return indice >= 0 && indice < voci_.size() ? &voci_.at(indice) : nullptr;
}

bool frmConfigurazioneRete::PassoNonValido()
{
    // Answers true in every case, so a check can show its message and refuse the step in one
    // return.
    const auto rifiuta = [](const QString &messaggio) {
        fv::MsgBox(messaggio, fv::vbOKOnly | fv::vbCritical, kAttenzione);
        return true;
    };
    switch (nPasso) {
    case 1:
        if (!chkServer->isChecked() && !chkClient->isChecked())
            return rifiuta(QStringLiteral("E' obbligatorio selezionare la funzione operativa di questo computer!"));
        return false;
    case 2: {
        const VoceUnita *voce = VoceSelezionata();
        if (!voce)
            return rifiuta(QStringLiteral("E' obbligatorio selezionare una unità di memorizzazione degli archivi!"));
        // The column number is that of the drive list, so the kind is checked for SERVER alone.
        if (chkServer->isChecked()) {
            // Only fixed disks and network disks: the kind must be one of
            // the two, word for word.
            const QString tipo = voce->colonne.value(kColonnaTipo);
            if (tipo != TipoDiscoFisso && tipo != TipiDrive::Rete)
                return rifiuta(QStringLiteral("L'unità selezionata ('") + voce->colonne.value(0)
                               + QStringLiteral("') non è valida: non è possibile selezionare come destinazione "
                                                "un'unita di tipo '")
                               + tipo + QStringLiteral("'. Selezionare una nuova unità."));
        }
        // Built just as in PreparaRiepilogo, so the folder tested is the folder answered: base
        // "/mnt/dati/" with "ARCHIVI.FV/Dicor2016" gives "/mnt/dati/ARCHIVI.FV/Dicor2016/". An
        // empty reason means that it can be used.
        const QString cartella = voce->base + senzaBarre(cCartellaArchivi) + u'/';
        const QString motivo = MotivoCartellaNonUtilizzabile(cartella, fonte.attesaMs);
        if (!motivo.isEmpty())
            return rifiuta(QStringLiteral("Non è possibile usare la cartella '") + cartella
                           + QStringLiteral("' per gli archivi: ") + motivo
                           + QStringLiteral(". Selezionare una nuova unità."));
        // A place that can be used, but by one workstation at a time.
        if (const QString avviso = AvvisoUnaPostazioneAllaVolta(*voce, fonte); !avviso.isEmpty())
            fv::MsgBox(avviso, fv::vbOKOnly | fv::vbInformation, QStringLiteral("Avvertimento"));
        // The notice above only informs; the step counts as valid all the same.
        return false;
    }
    default:
        return false;
    }
}

void frmConfigurazioneRete::PreparaRiepilogo()
{
    const VoceUnita *voce = VoceSelezionata();
    // Without a chosen entry the path is emptied, so that no earlier answer is left in it.
    if (!voce) {
        cNuovoPercorso.clear();
        return;
    }
    if (chkServer->isChecked()) {
        etcConfigurazione->setText(QStringLiteral("SERVER"));
        etcUnita->setText(voce->colonne.value(0) + QStringLiteral(" [") + voce->colonne.value(1) + u']');
    } else {
        etcConfigurazione->setText(QStringLiteral("CLIENT"));
        etcUnita->setText(voce->nomeRemoto + QStringLiteral(" [") + voce->cartella + u']');
    }
    cNuovoPercorso = voce->base + senzaBarre(cCartellaArchivi) + u'/';
    etcCartella->setText(cNuovoPercorso);
}

// Keeps exactly one box ticked. setChecked makes the other box send its own toggled, which comes
// back here with the roles swapped; by then the first box already has the value wanted, nothing
// changes and the exchange ends.
void frmConfigurazioneRete::funzione_Click(QCheckBox *cliccata, QCheckBox *altra)
{
    // The two functions have different lists, so the next visit to page 2 has to search again.
    lRicercaUnita = true;
    altra->setChecked(!cliccata->isChecked());
}

void frmConfigurazioneRete::AggiornaElencoUnita()
{
    // With no change of function since the last search, the list and its tick are kept.
    if (lRicercaUnita) {
        lblStep[1]->hide();
        lswUnita->hide();
        etcLabel[0]->hide();
        cmdNav[3]->setEnabled(false);
        etcLabel[8]->setText(chkServer->isChecked()
                                 ? QStringLiteral("Attendere prego, ricerca unità locali in corso...")
                                 : QStringLiteral("Attendere prego, ricerca unità di rete condivise in corso..."));
        etcLabel[8]->show();
        aniRicerca->show();
        // Lets the message and the bar be painted before the search starts. Clicks handled here
        // find Avanti disabled.
        QCoreApplication::processEvents();

        if (chkServer->isChecked())
            ElencaUnitaLocali();
        else
            ElencaCondivisioni();

        aniRicerca->hide();
        etcLabel[8]->hide();
        lblStep[1]->show();
        etcLabel[0]->show();
        lswUnita->show();
        AdattaColonne(); // shown, the list has its final width
        cmdNav[3]->setEnabled(true);
        lswUnita->viewport()->update();
        lRicercaUnita = false;
    }
    if (chkClient->isChecked() && lswUnita->topLevelItemCount() == 0) {
        fv::MsgBox(QStringLiteral("Non è stata rilevata nessuna unità di rete condivisa. La configurazione verrà "
                                  "impostata a SERVER e sarà possibile selezionare soltanto un'unità locale di "
                                  "archiviazione!"),
                   fv::vbOKOnly | fv::vbInformation, QStringLiteral("Avvertimento"));
        // Ticking SERVER runs funzione_Click at once, which unticks CLIENT and sets lRicercaUnita
        // again, so the call below lists the local drives. It cannot come back here, since CLIENT
        // is now off.
        chkServer->setChecked(true);
        AggiornaElencoUnita();
    }
}

void frmConfigurazioneRete::ElencaUnitaLocali()
{
    // The qualified name is needed: inside the class the plain one would find this very method.
    RiempiElenco(dicor::ElencaUnitaLocali(fonte, cPercorsoPrecedente));
}

void frmConfigurazioneRete::ElencaCondivisioni()
{
    RiempiElenco(dicor::ElencaCondivisioni(fonte, cPercorsoPrecedente));
}

void frmConfigurazioneRete::RiempiElenco(const ElencoUnita &elenco)
{
    lInSelezione = true; // filling is no user's tick
    lswUnita->clear();
    lswUnita->setColumnCount(static_cast<int>(elenco.intestazioni.size()));
    lswUnita->setHeaderLabels(elenco.intestazioni);
    for (int c = 0; c < elenco.allineaDestra.size(); ++c) {
        // More than looks: AdattaColonne recognises the size columns by the right alignment of
        // their headings.
        const Qt::Alignment a = (elenco.allineaDestra.at(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        lswUnita->headerItem()->setTextAlignment(c, a);
    }
    const QColor grigio = palette().color(QPalette::Disabled, QPalette::WindowText);
    for (const VoceUnita &v : elenco.voci) {
        auto *item = new QTreeWidgetItem(lswUnita, v.colonne);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // An item shows a tick box only once it has a check state.
        item->setCheckState(0, Qt::Unchecked);
        for (int c = 0; c < elenco.allineaDestra.size(); ++c)
            if (elenco.allineaDestra.at(c))
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (v.icona > 0 && v.icona <= imlUnita.size())
            item->setIcon(0, imlUnita.at(v.icona - 1));
        if (v.grigia)
            item->setForeground(0, grigio);
    }
    // One entry for each row, in the same order; VoceSelezionata uses the row number as index, so
    // sorting the rows would break the link.
    voci_ = elenco.voci;
    lInSelezione = false;
    // Goes the way of a user's tick, which is why the guard is dropped first and voci_ is already
    // filled. A negative number preselects nothing.
    if (elenco.preselezionata >= 0)
        lswUnita_ItemCheck(lswUnita->topLevelItem(elenco.preselezionata));
    AdattaColonne();
}

void frmConfigurazioneRete::AdattaColonne()
{
    // Every column as wide as its heading and its entries. The sizes come
    // into view whole, headings included: when the columns up to the last
    // size do not fit, the text columns before it (names, labels, paths)
    // give up the room, shortened in the middle. What follows the sizes is
    // reached by scrolling sideways.
    QHeaderView *intestazione = lswUnita->header();
    // Stays -1 when no heading is right-aligned; the total is then 0 and no column is narrowed.
    int ultimaDimensione = -1;
    for (int c = 0; c < lswUnita->columnCount(); ++c) {
        lswUnita->resizeColumnToContents(c);
        intestazione->resizeSection(c, std::max(intestazione->sectionSize(c), intestazione->sectionSizeHint(c)));
        if (lswUnita->headerItem()->textAlignment(c) & Qt::AlignRight)
            ultimaDimensione = c;
    }
    int totale = 0;
    QList<int> testuali;
    for (int c = 0; c <= ultimaDimensione; ++c) {
        totale += intestazione->sectionSize(c);
        if (!(lswUnita->headerItem()->textAlignment(c) & Qt::AlignRight))
            testuali.append(c);
    }
    // A list not yet laid out may have no viewport width; its own width less the frame is used
    // then.
    const int spazio = lswUnita->viewport()->width() > 0 ? lswUnita->viewport()->width()
                                                          : lswUnita->width() - 2 * lswUnita->frameWidth();
    // Columns of 300 (text), 120 (text) and 90 (size) in a space of 470 are 40 too wide: the first
    // gives 8 pixels five times and ends at 260, if its heading allows it.
    int eccesso = totale - spazio;
    // The widest text column gives first, down to what its heading needs.
    while (eccesso > 0) {
        int largo = -1;
        for (int c : std::as_const(testuali)) {
            const int minimo = intestazione->sectionSizeHint(c);
            if (intestazione->sectionSize(c) > minimo
                && (largo < 0 || intestazione->sectionSize(c) > intestazione->sectionSize(largo)))
                largo = c;
        }
        // All text columns are down to their headings; the rest is left to sideways scrolling, and
        // without this exit the loop would not end.
        if (largo < 0)
            break;
        const int cede = std::min(eccesso, intestazione->sectionSize(largo) - intestazione->sectionSizeHint(largo));
        // Small steps let columns of similar width shrink in turn: of 200 and 190, the first goes
        // to 184 in two steps, then the second to 182.
        const int passo = std::max(1, std::min(cede, 8));
        intestazione->resizeSection(largo, intestazione->sectionSize(largo) - passo);
        eccesso -= passo;
    }
}

// Makes the ticks behave like radio buttons: the row is ticked whatever its state was, so clicking
// a ticked box does not clear it. The guard is needed because setCheckState sends itemChanged,
// which leads back here.
void frmConfigurazioneRete::lswUnita_ItemCheck(QTreeWidgetItem *item)
{
    if (lInSelezione || !item)
        return;
    lInSelezione = true;
    const int scelto = lswUnita->indexOfTopLevelItem(item);
    for (int i = 0; i < lswUnita->topLevelItemCount(); ++i)
        lswUnita->topLevelItem(i)->setCheckState(0, i == scelto ? Qt::Checked : Qt::Unchecked);
    lswUnita->setCurrentItem(item);
    item->setSelected(true);
    lswUnita->scrollToItem(item);
    lInSelezione = false;
}

QString MostraConfigurazioneRete(const QString &percorsoPrecedente, const QString &cartellaArchivi,
                                 QWidget *proprietario)
{
    frmConfigurazioneRete finestra(proprietario);
    finestra.cPercorsoPrecedente = percorsoPrecedente;
    finestra.cCartellaArchivi = cartellaArchivi;
    {
        // Held in a block of its own, so that it is gone before the answer is read and the window
        // destroyed.
        fv::CicloFinestra ciclo(&finestra);
        finestra.exec();
    }
    // The result of exec() is not needed: reject() empties the path, so a path that is not empty
    // means Fine.
    return finestra.cNuovoPercorso;
}

void RegistraConfigurazioneRete()
{
    // The main window is asked for at each call, not when the function is registered.
    serviziAvvio().ConfigurazioneRete = [](const QString &percorsoPrecedente, const QString &cartellaArchivi) {
        return MostraConfigurazioneRete(percorsoPrecedente, cartellaArchivi, frmMain::Istanza());
    };
}

} // namespace dicor
