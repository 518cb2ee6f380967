#include "support/ui/frmTeleAssistenza.h"
#include "support/ui/FinestraAssistenza.h"

#include "app/ServiziComandi.h"
#include "classlib/ui/FVControls.h"
#include "explorer/ui/fvExplorerBar.h"
#include "platform/Interaction.h"
#include "platform/ui/FinestraFissa.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QtMath>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace dicor {

namespace {

const QString kConnetti = QStringLiteral("&Connetti");
const QString kCollega = QStringLiteral("&Collega");

// The notice, line by line, with the runs of each line that are bold.
struct RigaAvviso {
    const char *testo;
    std::initializer_list<const char *> grassetto;
};

const RigaAvviso kAvviso[] = {
    {"A garanzia del cliente, si dichiara quanto segue:", {"garanzia del cliente"}},
    {"", {}},
    {"1. Il monitor del cliente non verrà mai oscurato, per cui il cliente, sul proprio monitor, vedrà sempre "
     "tutte le operazioni che il supporter eseguirà.",
     {"mai oscurato"}},
    {"2. Il cliente potrà sempre utilizzare mouse e tastiera, anche se, a volte, sarà invitato a non usarli.",
     {"mouse e tastiera"}},
    {"3. Eventuali trasferimenti di file che dovessero rendersi necessari, dovranno essere esplicitamente "
     "autorizzati dal cliente.",
     {"esplicitamente autorizzati"}},
    {"4. Non verrà mai eseguita alcuna registrazione nè rimarrà alcuna traccia, dopo la disconnessione, delle "
     "operazioni effettuate.",
     {"mai", "registrazione", "traccia"}},
    {"", {}},
    {"Ogni operazione eseguita ha il solo scopo di rispondere alle esigenze del cliente.",
     {"Ogni operazione eseguita ha il solo scopo di rispondere alle esigenze del cliente."}},
};

QPointer<frmTeleAssistenza> &FinestraAperta()
{
    static QPointer<frmTeleAssistenza> finestra;
    return finestra;
}

} // namespace

frmTeleAssistenza::frmTeleAssistenza(QWidget *parent)
    : QWidget(parent, fv::FlagFinestraFissa)
{
    setObjectName(QStringLiteral("frmTeleAssistenza"));
    setWindowTitle(QStringLiteral("TeleAssistenza"));
    setFixedSize(Px(this, 9540, true), Px(this, 6045, false));

    avvio.AvviaProgramma = AvviaProgrammaStaccato();
    avvio.ApriIndirizzo = [](const QUrl &indirizzo) { return QDesktopServices::openUrl(indirizzo); };

    // The input card: the notice and the consent box. The control places
    // the frame and shows it.
    corInput0 = new QGroupBox(QStringLiteral("TeleAssistenza"), this);
    corInput0->setObjectName(QStringLiteral("corInput0"));
    corInput0->hide();
    rtfInfo = new QTextEdit(corInput0);
    rtfInfo->setObjectName(QStringLiteral("rtfInfo"));
    rtfInfo->setReadOnly(true);
    rtfInfo->setFocusPolicy(Qt::NoFocus);
    chkAccetto = new QCheckBox(QStringLiteral("Autorizzo l'intervento di assistenza sul mio Pc"), corInput0);
    chkAccetto->setObjectName(QStringLiteral("chkAccetto"));
    chkAccetto->setProperty("Tag", QStringLiteral("*")); // the card's first field
    chkAccetto->setAutoFillBackground(true);
    QPalette sfondo = chkAccetto->palette();
    sfondo.setColor(QPalette::Window, palette().color(QPalette::Window));
    chkAccetto->setPalette(sfondo);
    ScriviAvviso();

    fvExplorerBar1 = new fvExplorerBar(this, this);

    // OK follows the consent box, whoever changes it.
    connect(chkAccetto, &QCheckBox::toggled, this, [this](bool spuntata) {
        fvExplorerBar1->ButtonOK()->setEnabled(spuntata);
    });
    // The window sees its keys before its controls do.
    qApp->installEventFilter(this);
}

frmTeleAssistenza *frmTeleAssistenza::Mostra()
{
    QPointer<frmTeleAssistenza> &finestra = FinestraAperta();
    if (!finestra) {
        finestra = new frmTeleAssistenza();
        finestra->setAttribute(Qt::WA_DeleteOnClose);
    }
    finestra->show();
    finestra->raise();
    finestra->activateWindow();
    return finestra;
}

QStringList frmTeleAssistenza::TestoAvviso()
{
    QStringList righe;
    for (const RigaAvviso &r : kAvviso)
        righe << QString::fromUtf8(r.testo);
    return righe;
}

void frmTeleAssistenza::ScriviAvviso()
{
    QFont carattere(QStringLiteral("Arial"));
    carattere.setPointSize(10);
    rtfInfo->document()->setDefaultFont(carattere);
    rtfInfo->clear();
    QTextCursor cursore(rtfInfo->document());
    QTextCharFormat normale;
    QTextCharFormat grassetto;
    grassetto.setFontWeight(QFont::Bold);
    bool prima = true;
    for (const RigaAvviso &r : kAvviso) {
        if (!prima)
            cursore.insertBlock();
        prima = false;
        const QString testo = QString::fromUtf8(r.testo);
        qsizetype da = 0;
        for (const char *g : r.grassetto) {
            const QString parte = QString::fromUtf8(g);
            const qsizetype dove = testo.indexOf(parte, da);
            cursore.insertText(testo.mid(da, dove - da), normale);
            cursore.insertText(parte, grassetto);
            da = dove + parte.size();
        }
        cursore.insertText(testo.mid(da), normale);
    }
    rtfInfo->moveCursor(QTextCursor::Start);
}

ModoTeleAssistenza frmTeleAssistenza::Modo() const
{
    return fvExplorerBar1->ButtonOK()->text() == kCollega ? ModoTeleAssistenza::Collega
                                                          : ModoTeleAssistenza::Connetti;
}

// ---- The control's events ---------------------------------------------------

void frmTeleAssistenza::InizializzaForm(QString &cDatabase, int &nInput)
{
    cDatabase.clear(); // no list
    nInput = 1;
}

void frmTeleAssistenza::InizializzaInput(DatiInput &aDati)
{
    if (!aDati.isEmpty() && aDati[0])
        aDati[0]->FVOggetto(chkAccetto);
}

void frmTeleAssistenza::SchedaAzzera(DatiInput &, QString &)
{
    chkAccetto->setChecked(false);
}

void frmTeleAssistenza::SchedaVisualizza(DatiInput &, int32_t &, int &)
{
    fvExplorerBar1->ButtonOK()->setText(kConnetti);
    fvExplorerBar1->ButtonOK()->setEnabled(false);
}

void frmTeleAssistenza::SchedaModificata(DatiInput &, bool &lModificata)
{
    lModificata = false; // nothing to save
}

void frmTeleAssistenza::SchedaValidate(DatiInput &, bool &Annulla, int &)
{
    // A tool or an address that cannot be used is told now, and the window
    // stays open.
    if (const auto errore = VerificaTeleAssistenza(Modo())) {
        fv::MsgBox(*errore, fv::vbExclamation);
        Annulla = true;
    }
}

void frmTeleAssistenza::SchedaConferma(DatiInput &, int32_t &)
{
    if (const auto errore = EseguiTeleAssistenza(Modo(), avvio))
        fv::MsgBox(*errore, fv::vbExclamation);
}

// ---- Window -------------------------------------------------------------------

void frmTeleAssistenza::DisponiScheda()
{
    // The notice fills the card above the consent box, which stands centred
    // at the card's foot.
    const QSize card = corInput0->size();
    const QSize consenso = chkAccetto->sizeHint();
    const int margine = Px(this, 60, true);
    const int yConsenso = std::max(0, card.height() - consenso.height() - Px(this, 30, false));
    chkAccetto->setGeometry(std::max(0, (card.width() - consenso.width()) / 2), yConsenso, consenso.width(),
                            consenso.height());
    rtfInfo->setGeometry(margine, Px(this, 30, false), std::max(0, card.width() - 2 * margine),
                         std::max(0, yConsenso - Px(this, 105, false)));

    // Where the desktop's font is wider than the one the window was drawn
    // for, the window grows so that the whole notice shows.
    // The box's own area: its viewport may not have followed yet while the
    // card is hidden.
    const QSize area = rtfInfo->contentsRect().size();
    QTextDocument *avviso = rtfInfo->document();
    avviso->setTextWidth(area.width());
    const int manca = qCeil(avviso->size().height()) - area.height();
    const int crescitaMassima = Px(this, 2000, false);
    if (manca > 0 && crescita_ + manca <= crescitaMassima) {
        crescita_ += manca;
        // Not from inside the control's own layout pass, which is running now.
        QTimer::singleShot(0, this, [this, manca] { setFixedHeight(height() + manca); });
    }
}

bool frmTeleAssistenza::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == corInput0 && event->type() == QEvent::Resize) {
        DisponiScheda();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *tasto = static_cast<QKeyEvent *>(event);
        if (w && w->window() == this && tasto->key() == Qt::Key_F12 &&
            tasto->modifiers().testFlag(Qt::ControlModifier))
            fvExplorerBar1->ButtonOK()->setText(kCollega);
    }
    return QWidget::eventFilter(watched, event);
}

void frmTeleAssistenza::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    CentraAllaPrimaApertura(this, centrata_);
}

void RegistraTeleAssistenza()
{
    serviziComandi().MostraTeleAssistenza = [] { frmTeleAssistenza::Mostra(); };
}

} // namespace dicor
