/*
 * Leads the user through six panels that collect an intermediary's data and then assigns them to
 * the stored returns. All panels exist from the start, and ImpostaPasso shows one at a time once
 * ControllaPasso has let the user go on. The widgets are the only store: Dati reads them afresh
 * for the checks, the summary and the assignment. The assignment runs inside the click on Fine and
 * yields to the event loop, so the buttons and the close box still answer; inEsecuzione_ changes
 * their meaning, and interruzione_ carries the wish to stop. The dialog ends through scarica,
 * whose flag makes closeEvent accept.
 */
#include "workflow/ui/frmWizardIntermediario.h"
#include "platform/LavoroInCorso.h"

#include "app/ServiziComandi.h"
#include "pageimages/cDicor2016.h"
#include "app/ui/FinestraPrincipaleQt.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace dicor {

namespace {

constexpr int kLarghezza = 790;
constexpr int kAltezza = 410;
// The part of the commitment picture that shows the intermediary's section.
constexpr int kAltezzaSezione = 122;

// The first text is the bold caption inside the panel, the second the window's title while that
// step is shown.
struct Passo {
    const char *didascalia;
    const char *titolo;
};

// Indexed by step number, so the order must match the Passo... constants, and a new step needs an
// entry here as well as a panel.
const Passo kPassi[6] = {
    {"Introduzione", "Assegnazione dati intemediario - Introduzione"},
    {"Codice fiscale intermediario", "Assegnazione dati intemediario - Codice fiscale dell'intermediario"},
    {"Numero iscrizione albo CAF", "Assegnazione dati intemediario - Numero iscrizione albo C.A.F."},
    {"Data dell'impegno", "Assegnazione dati intemediario - Data dell'impegno"},
    {"Impegno trasmissione e firma", "Assegnazione dati intemediario - Altri dati"},
    {"Operazione completata", "Assegnazione dati intemediario - Fine"},
};

// Plain text format keeps Qt from reading a "<" or "&" in the text as markup. The parent owns the
// label.
QLabel *testo(const QString &t, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel *didascalia(int passo, QWidget *parent)
{
    auto *l = testo(QString::fromUtf8(kPassi[passo].didascalia), parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}

// The picture of a step: the commitment section of the attestations page
// (steps 1 to 4) or the cover of the return (steps 0 and 5).
QLabel *immagine(int passo, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("imgPasso%1").arg(passo));
    l->setFrameShape(QFrame::Box);
    try {
        if (passo >= PassoCodiceFiscale && passo <= PassoImpegnoFirma) {
            const QImage pagina = ImmagineDICOR2016(QStringLiteral("IMPEGNO"));
            // Takes the top of the page at full width. The smaller height counts: a page 400 high
            // gives its first 122 rows, one of 100 is taken whole, where a larger request would
            // make copy pad the rest.
            l->setPixmap(QPixmap::fromImage(pagina.copy(0, 0, pagina.width(), std::min(kAltezzaSezione, pagina.height()))));
        } else {
            const QImage copertina = ImmagineDICOR2016(QStringLiteral("Logo"));
            // The width follows in proportion: a cover of 400 by 600 becomes 200 by 300.
            l->setPixmap(QPixmap::fromImage(copertina.scaledToHeight(300, Qt::SmoothTransformation)));
        }
    } catch (const std::exception &) {
        // A missing picture leaves the box empty; the step works the same.
    }
    // Two pixels more each way leave room for the frame's line on both sides. Without a picture a
    // box of 10 by 10 remains, so the layout still has its item.
    l->setFixedSize(l->pixmap().isNull() ? QSize(10, 10) : l->pixmap().size() + QSize(2, 2));
    return l;
}

} // namespace

// CustomizeWindowHint turns off the default title bar items, so just those listed appear. The
// order of the body matters: the panels are created before they are laid out, the buttons go below
// them, and the first ImpostaPasso uses both.
frmWizardIntermediario::frmWizardIntermediario(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmWizardIntermediario"));
    setModal(true);
    setFixedSize(kLarghezza, kAltezza);

    auto *principale = new QVBoxLayout(this);
    principale->setContentsMargins(0, 0, 0, 8);
    auto *pannelli = new QVBoxLayout;
    pannelli->setContentsMargins(10, 10, 10, 0);
    principale->addLayout(pannelli, 1);
    creaPassi();
    for (QWidget *p : fraPasso)
        pannelli->addWidget(p);
    creaNavigazione();

    // Load: every panel hidden, the finish flag cleared, the annual return
    // ticked and the communication not.
    fineAbilitato_ = false;
    chkDichiarazione->setEnabled(true);
    chkDichiarazione->setChecked(true);
    chkComunicazione->setChecked(false);
    // ImpostaPasso hides only the panel it leaves, so all of them have to be hidden before its
    // first call.
    for (QWidget *p : fraPasso) {
        p->setVisible(false);
        p->setEnabled(false);
    }
    ImpostaPasso(PassoIntroduzione, 0);
}

// Works through three local builders: laterale for the first and last step, conSezione for those
// between, and conCampo, which adds a single field to conSezione. Each returns what it made, so
// that the step can add to it or keep the pointer.
void frmWizardIntermediario::creaPassi()
{
    for (int i = 0; i < 6; ++i) {
        fraPasso[i] = new QWidget(this);
        fraPasso[i]->setObjectName(QStringLiteral("fraPasso%1").arg(i));
    }

    // Steps 0 and 5: the cover on the left, the texts beside it.
    const auto laterale = [this](int passo) {
        auto *riga = new QHBoxLayout(fraPasso[passo]);
        riga->setContentsMargins(0, 0, 0, 0);
        imgPasso[passo] = immagine(passo, fraPasso[passo]);
        riga->addWidget(imgPasso[passo], 0, Qt::AlignTop);
        auto *colonna = new QVBoxLayout;
        colonna->setSpacing(10);
        riga->addLayout(colonna, 1);
        colonna->addWidget(didascalia(passo, fraPasso[passo]));
        return colonna;
    };
    // Steps 1 to 4: the commitment section above, the texts below.
    const auto conSezione = [this](int passo, const QString &spiegazione) {
        auto *colonna = new QVBoxLayout(fraPasso[passo]);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(10);
        imgPasso[passo] = immagine(passo, fraPasso[passo]);
        colonna->addWidget(imgPasso[passo], 0, Qt::AlignHCenter);
        colonna->addWidget(didascalia(passo, fraPasso[passo]));
        colonna->addWidget(testo(spiegazione, fraPasso[passo]));
        return colonna;
    };
    // Steps 1 to 3: one text field under the explanation. `ammessi`: the
    // characters it takes (a key or a pasted text holding others is dropped).
    const auto conCampo = [this, conSezione](int passo, const QString &spiegazione, const QString &etichetta,
                                             const char *nome, int lunghezza, const char *ammessi, int larghezza) {
        QVBoxLayout *colonna = conSezione(passo, spiegazione);
        auto *testoCampo = new QLineEdit(fraPasso[passo]);
        testoCampo->setObjectName(QString::fromLatin1(nome));
        testoCampo->setMaxLength(lunghezza);
        testoCampo->setFixedWidth(larghezza);
        // Without a character set the field takes any text up to its length and is left to
        // ControllaPasso; this is the case of the fiscal code. Only fields with a set get the
        // event filter, and with it the selection on focus.
        if (ammessi) {
            // The set and the length make the pattern: "0-9" with a length of 5 gives [0-9]{0,5}.
            // The lower bound of 0 lets the field be empty while the user types. The field owns
            // its validator.
            testoCampo->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[%1]{0,%2}").arg(QLatin1String(ammessi)).arg(lunghezza)), testoCampo));
            testoCampo->installEventFilter(this);
        }
        auto *riga = new QHBoxLayout;
        auto *l = new QLabel(etichetta, fraPasso[passo]);
        l->setBuddy(testoCampo);
        riga->addWidget(l);
        riga->addWidget(testoCampo);
        riga->addStretch(1);
        colonna->addLayout(riga);
        colonna->addStretch(1);
        return testoCampo;
    };

    // 0: kinds of declaration.
    {
        QVBoxLayout *c = laterale(PassoIntroduzione);
        QWidget *p = fraPasso[PassoIntroduzione];
        c->addWidget(testo(QStringLiteral(
                               "Questa funzione permette di assegnare/modificare i dati del soggetto responsabile "
                               "della trasmissione telematica, compilando automaticamente la sezione \"IMPEGNO ALLA "
                               "PRESENTAZIONE TELEMATICA - Riservato all'intermediario\" di tutte dichiarazione "
                               "presenti. Le eventuali sezioni già compilate verranno corrette con i nuovi dati."),
                           p));
        c->addWidget(testo(QStringLiteral("E' possibile compilare la sezione per la comunicazione annuale dati iva, "
                                          "per la dichiarazione annuale o per entrambi."),
                           p));
        chkComunicazione = new QCheckBox(QStringLiteral("Comunicazione annuale dati IVA"), p);
        chkComunicazione->setObjectName(QStringLiteral("chkComunicazione"));
        chkDichiarazione = new QCheckBox(QStringLiteral("Dichiarazione annuale IVA"), p);
        chkDichiarazione->setObjectName(QStringLiteral("chkDichiarazione"));
        c->addSpacing(10);
        c->addWidget(chkComunicazione);
        c->addWidget(chkDichiarazione);
        c->addStretch(1);
    }

    // 1: the intermediary's fiscal code; 2: the CAF registration number,
    // digits only; 3: the commitment date, with its automatic "/".
    txtCodiceFiscale = conCampo(PassoCodiceFiscale,
                                QStringLiteral("Inserire il codice fiscale del intermediario che effettua la trasmissione."),
                                QStringLiteral("Codice fiscale dell'intermediario"), "txtCodiceFiscale",
                                LunghezzaCodiceIntermediario, nullptr, 200);
    txtNumeroCAF = conCampo(PassoNumeroCAF,
                            QStringLiteral("Indicare l'eventale numero di iscrizione all'albo dei C.A.F. "
                                           "dell'intermediario che effettua la trasmissione."),
                            QStringLiteral("N. iscrizione all'albo dei C.A.F."), "txtNumeroCAF", LunghezzaNumeroCAF,
                            "0-9", 80);
    txtDataPresentazione = conCampo(PassoDataImpegno,
                                    QStringLiteral("Indicare la data dell'impegno alla presentazione telematica delle "
                                                   "dichiarazioni."),
                                    QStringLiteral("Data dell'impegno"), "txtDataPresentazione", LunghezzaDataImpegno,
                                    "0-9/", 110);

    // 4: commitment kind and signature.
    {
        QVBoxLayout *c = conSezione(PassoImpegnoFirma,
                                    QStringLiteral("Indicare se le dichiarazioni sono state predisposte dai contribuenti "
                                                   "o dal soggetto che le trasmette, e la presenza o meno della firma "
                                                   "dell'intermediario."));
        const QString testi[3] = {
            QStringLiteral("Impegno a trasmettere in via telematica la dichiarazione predisposta dal contribuente"),
            QStringLiteral("Impegno a trasmettere in via telematica la dichiarazione del contribuente predisposta dal "
                           "soggetto che la trasmette"),
            QStringLiteral("FIRMA DELL'INTERMEDIARIO"),
        };
        for (int i = 0; i < 3; ++i) {
            chkInput[i] = new QCheckBox(testi[i], fraPasso[PassoImpegnoFirma]);
            chkInput[i]->setObjectName(QStringLiteral("chkInput%1").arg(i));
            c->addWidget(chkInput[i]);
        }
        c->addStretch(1);
        // The handlers below only mirror a click, so the start must already have exactly one of
        // the first two ticked.
        chkInput[0]->setChecked(false);
        chkInput[1]->setChecked(true);
        chkInput[2]->setChecked(true);
        // The first two are exclusive: one of them is always ticked.
        connect(chkInput[0], &QCheckBox::clicked, this, [this] { chkInput[1]->setChecked(!chkInput[0]->isChecked()); });
        // The signal clicked comes from the user's action and not from setChecked, so the two
        // handlers do not set each other off. Clearing one box ticks the other.
        connect(chkInput[1], &QCheckBox::clicked, this, [this] { chkInput[0]->setChecked(!chkInput[1]->isChecked()); });
    }

    // 5: the summary.
    {
        QVBoxLayout *c = laterale(PassoRiepilogo);
        QWidget *p = fraPasso[PassoRiepilogo];
        c->addWidget(testo(QStringLiteral("Creazione guidata assegnazione intermediario completa. Sono state raccolte "
                                          "le seguenti informazioni:"),
                           p));
        auto *griglia = new QGridLayout;
        griglia->setHorizontalSpacing(12);
        // Empty data are enough here, as only the row names and their number are wanted.
        // PreparaRiepilogo later fills the values by the same index, so the rows must keep their
        // number and order whatever the data, and must fit in lblRiepilogo.
        const auto righe = RiepilogoIntermediario(DatiIntermediario{});
        for (int i = 0; i < righe.size(); ++i) {
            griglia->addWidget(new QLabel(righe[i].first + u':', p), i, 0);
            lblRiepilogo[i] = new QLabel(p);
            lblRiepilogo[i]->setObjectName(QStringLiteral("lblRiepilogo%1").arg(i));
            lblRiepilogo[i]->setTextFormat(Qt::PlainText);
            QFont f = lblRiepilogo[i]->font();
            f.setBold(true);
            lblRiepilogo[i]->setFont(f);
            griglia->addWidget(lblRiepilogo[i], i, 1);
        }
        griglia->setColumnStretch(1, 1);
        c->addLayout(griglia);
        lblIstruzioni = testo(QStringLiteral("Premere 'FINE' per confermare l'assegnazione dei dati per l'impegno alla "
                                             "trasmissione telematica, 'INDIETRO' per correggere le impostazioni, "
                                             "'ANNULLA' per annullare l'operazione."),
                              p);
        c->addWidget(lblIstruzioni);
        // This text and the bar are made hidden; AssegnaDati shows them in place of the
        // instructions when the work starts.
        lblAttesa = testo(QStringLiteral("Attendere prego, assegnazione dati intermediario in corso...."), p);
        lblAttesa->setVisible(false);
        c->addWidget(lblAttesa);
        barProgress = new QProgressBar(p);
        barProgress->setObjectName(QStringLiteral("barProgress"));
        barProgress->setTextVisible(false);
        barProgress->setVisible(false);
        c->addWidget(barProgress);
        c->addStretch(1);
    }
}

void frmWizardIntermediario::creaNavigazione()
{
    auto *linea = new QFrame(this);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    layout()->addWidget(linea);

    // The index is the button number used throughout: 1 Annulla, 2 Indietro, 3 Avanti, 4 Fine.
    // Entry 0 only fills the gap.
    const QString testi[5] = {QString(), QStringLiteral("Annulla"), QStringLiteral("< &Indietro"),
                              QStringLiteral("&Avanti >"), QStringLiteral("&Fine")};
    auto *barra = new QHBoxLayout;
    barra->setContentsMargins(10, 0, 10, 0);
    for (int i = 1; i <= 4; ++i) {
        cmdNav[i] = new QPushButton(testi[i], this);
        cmdNav[i]->setObjectName(QStringLiteral("cmdNav%1").arg(i));
        // In a dialog a focused button with autoDefault would take the Enter key. With it off,
        // Enter goes to the default button that ImpostaPasso chooses.
        cmdNav[i]->setAutoDefault(false);
        cmdNav[i]->setMinimumWidth(96);
    }
    barra->addWidget(cmdNav[1]);
    barra->addStretch(1);
    barra->addWidget(cmdNav[2]);
    barra->addWidget(cmdNav[3]);
    barra->addSpacing(12);
    barra->addWidget(cmdNav[4]);
    // The cast holds because the constructor gave the window a QVBoxLayout; another kind of layout
    // there would break it.
    static_cast<QVBoxLayout *>(layout())->addLayout(barra);
    cmdNav[3]->setDefault(true);

    connect(cmdNav[1], &QPushButton::clicked, this, [this] {
        if (!inEsecuzione_)
            scarica();
    });
    // Going back makes no check, so an incomplete value does not hold the user on a step. It is
    // checked when Avanti leaves that step again.
    connect(cmdNav[2], &QPushButton::clicked, this, [this] {
        if (passo_ > PassoIntroduzione)
            ImpostaPasso(passo_ - 1, 1);
    });
    connect(cmdNav[3], &QPushButton::clicked, this, [this] { avanti(); });
    connect(cmdNav[4], &QPushButton::clicked, this, [this] { fine(); });
}

// ------------------------------------------------------------------ steps

void frmWizardIntermediario::ImpostaPasso(int passo, int direzione)
{
    // Callers pass 0 at the start, 1 for back and 2 for forward; the value has no effect here.
    Q_UNUSED(direzione);
    if (passo < PassoIntroduzione || passo > PassoRiepilogo)
        return;
    // Fine is granted on reaching the summary and withdrawn on stepping back to step 4. Since the
    // steps change one at a time, it stays off on all the earlier ones.
    if (passo == PassoImpegnoFirma) {
        fineAbilitato_ = false;
    } else if (passo == PassoRiepilogo) {
        // Filled at each arrival, so values corrected after going back appear in the summary.
        PreparaRiepilogo();
        fineAbilitato_ = true;
    }
    // Enter goes on: Avanti on every step that has it, Fine on the last.
    cmdNav[3]->setDefault(passo != PassoRiepilogo);
    cmdNav[4]->setDefault(passo == PassoRiepilogo);
    // Until ImpostaPulsanti runs, passo_ still names the step being left, so its panel must be
    // dealt with before that call. If both are the same step, the panel is not hidden but simply
    // enabled again below.
    fraPasso[passo_]->setEnabled(false);
    if (passo != passo_)
        fraPasso[passo_]->setVisible(false);
    // The panel is shown and enabled before ImpostaTitoloPasso gives the focus to its field,
    // because a disabled widget does not take the focus.
    fraPasso[passo]->setVisible(true);
    fraPasso[passo]->setEnabled(true);
    ImpostaTitoloPasso(passo);
    ImpostaPulsanti(passo);
}

void frmWizardIntermediario::ImpostaTitoloPasso(int passo)
{
    setWindowTitle(QString::fromUtf8(kPassi[passo].titolo));
    switch (passo) {
    case PassoCodiceFiscale:
        txtCodiceFiscale->setFocus();
        break;
    case PassoNumeroCAF:
        txtNumeroCAF->setFocus();
        break;
    case PassoDataImpegno:
        txtDataPresentazione->setFocus();
        break;
    case PassoImpegnoFirma:
        chkInput[0]->setFocus();
        break;
    default:
        break;
    }
}

void frmWizardIntermediario::ImpostaPulsanti(int passo)
{
    // From here on the new step is the current one for Avanti, Indietro and ControllaPasso.
    passo_ = passo;
    cmdNav[2]->setEnabled(passo != PassoIntroduzione);
    cmdNav[3]->setEnabled(passo != PassoRiepilogo);
    cmdNav[4]->setEnabled(fineAbilitato_);
    // On the summary there is no field to focus, so Fine takes it; this also moves it off Avanti,
    // just disabled.
    if (fineAbilitato_)
        cmdNav[4]->setFocus();
}

void frmWizardIntermediario::PreparaRiepilogo()
{
    // Reads the fields as they stand and relies on the row order creaPassi used for the labels.
    const auto righe = RiepilogoIntermediario(Dati());
    for (int i = 0; i < righe.size(); ++i)
        lblRiepilogo[i]->setText(righe[i].second);
}

DatiIntermediario frmWizardIntermediario::Dati() const
{
    DatiIntermediario d;
    d.comunicazione = chkComunicazione->isChecked();
    d.dichiarazione = chkDichiarazione->isChecked();
    d.codiceFiscale = txtCodiceFiscale->text();
    d.numeroCAF = txtNumeroCAF->text();
    d.dataImpegno = txtDataPresentazione->text();
    // Only the first box is read: the second is its opposite, kept so by the click handlers.
    d.predispostaDalContribuente = chkInput[0]->isChecked();
    d.firma = chkInput[2]->isChecked();
    return d;
}

// True means stay on the step, the reverse of what the name may suggest. The check works on a copy
// of the data, and what it leaves there goes back into the field of steps 1 and 3, so the user
// sees the value in the form the check gave it.
bool frmWizardIntermediario::ControllaPasso()
{
    DatiIntermediario d = Dati();
    const bool resta = dicor::ControllaPasso(passo_, d);
    QLineEdit *testoCampo = nullptr;
    if (passo_ == PassoCodiceFiscale) {
        txtCodiceFiscale->setText(d.codiceFiscale);
        testoCampo = txtCodiceFiscale;
    } else if (passo_ == PassoDataImpegno) {
        txtDataPresentazione->setText(d.dataImpegno);
        testoCampo = txtDataPresentazione;
    }
    // Selecting the refused text lets the next key replace it. Steps without a field here leave
    // the pointer null and get no focus change.
    if (resta && testoCampo) {
        testoCampo->setFocus();
        testoCampo->selectAll();
    }
    return resta;
}

// Does nothing during the assignment or on the last step, so passo_ + 1 never passes the summary.
void frmWizardIntermediario::avanti()
{
    if (inEsecuzione_ || passo_ >= PassoRiepilogo)
        return;
    if (!ControllaPasso())
        ImpostaPasso(passo_ + 1, 2);
}

// One button with two roles: during the assignment it is the interrupt button, otherwise it starts
// the work. The window closes after the assignment whatever its outcome, even an interruption,
// since AssegnaDati has already told the user the result.
void frmWizardIntermediario::fine()
{
    if (inEsecuzione_) {
        chiediInterruzione();
        return;
    }
    if (!fineAbilitato_ || ControllaPasso())
        return;
    AssegnaDati();
    scarica();
}

// ---------------------------------------------------------------- the pass

void frmWizardIntermediario::AssegnaDati()
{
    const fv::LavoroInCorso lavoro;
    // Both flags are set before the first processEvents, because from then on a click or the close
    // box can reach the handlers, which must find the work running and no old request to stop.
    inEsecuzione_ = true;
    interruzione_ = false;
    fraPasso[PassoRiepilogo]->setCursor(Qt::WaitCursor);
    lblIstruzioni->setVisible(false);
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1,
    // here and when the real number arrives.
    barProgress->setRange(0, 1);
    barProgress->setValue(0);
    barProgress->setVisible(true);
    lblAttesa->setVisible(true);
    // Hides Annulla, Indietro and Avanti. Fine stays, renamed, and its click now leads through
    // fine to chiediInterruzione.
    for (int i = 1; i <= 3; ++i)
        cmdNav[i]->setVisible(false);
    cmdNav[4]->setText(QStringLiteral("&Annulla"));
    // Lets the changed panel be drawn before the long work begins.
    QCoreApplication::processEvents();

    AvanzamentoAssegnazione avanzamento;
    avanzamento.inizia = [this](int massimo) {
        barProgress->setRange(0, std::max(massimo, 1));
        barProgress->setValue(0);
    };
    // Stops at the maximum: with a maximum of 5, a sixth step leaves the bar at 5.
    avanzamento.avanza = [this] { barProgress->setValue(std::min(barProgress->value() + 1, barProgress->maximum())); };
    // Here the clicks made during the work are handled. Without it the user's request could not
    // reach interruzione_, which the next callback reports.
    avanzamento.cedi = [] { QCoreApplication::processEvents(); };
    avanzamento.interrotta = [this] { return interruzione_; };
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(Dati(), avanzamento);

    fraPasso[PassoRiepilogo]->unsetCursor();
    // Cleared before the message, so that a later request to close is no longer taken for an
    // interruption.
    inEsecuzione_ = false;
    const MessaggioFine messaggio = MessaggioFineAssegnazione(esito);
    // The box with a list is used only when the outcome has something to list; otherwise the plain
    // message is enough.
    if (messaggio.elenco.isEmpty())
        fv::MsgBox(messaggio.testo, messaggio.stile, TitoloDatiIntermediario);
    else
        fv::MsgBoxElenco(messaggio.testo, messaggio.elenco, QString(), messaggio.stile, TitoloDatiIntermediario);
}

void frmWizardIntermediario::chiediInterruzione()
{
    // Once the stop is confirmed the question is not put again, however often the user presses. A
    // refusal leaves the flag clear, and the work goes on.
    if (interruzione_)
        return;
    if (fv::ConfermaInterruzione(QStringLiteral("Si è sicuri di voler interrompere l'assegnazione dei dati intermediario ?"),
                                 fv::vbCritical | fv::vbYesNo, TitoloDatiIntermediario)) {
        // Nothing stops at this point: the flag is read through the interrotta callback. The
        // window is hidden and not closed, because AssegnaDati is still running beneath this call
        // and uses its widgets.
        interruzione_ = true;
        hide();
    }
}

// ------------------------------------------------------- closing the window

void frmWizardIntermediario::scarica()
{
    // Set first, because closeEvent without it refuses the event and schedules this method again.
    // The result is Accepted for a cancel too; the caller does not look at it.
    scarica_ = true;
    done(QDialog::Accepted);
    close();
}

void frmWizardIntermediario::closeEvent(QCloseEvent *e)
{
    if (scarica_) {
        e->accept();
        return;
    }
    // The event is refused in both cases. Outside the assignment scarica is queued to run after
    // this event has ended, and its own close then comes back here with the flag set.
    e->ignore();
    // During the pass the close box is the interrupt button; before it, the
    // "Annulla" button.
    if (inEsecuzione_)
        chiediInterruzione();
    else
        QTimer::singleShot(0, this, [this] { scarica(); });
}

// The base method is not called, since it would hide the dialog at once, even with the assignment
// running.
void frmWizardIntermediario::reject()
{
    // Esc: "Annulla" before the pass, the interrupt button while it runs.
    if (inEsecuzione_)
        chiediInterruzione();
    else
        scarica();
}

// Serves the number and date fields, the two that conCampo gives a filter. Returning true keeps
// the event from the field; false lets it through.
bool frmWizardIntermediario::eventFilter(QObject *oggetto, QEvent *evento)
{
    // The selection is delayed until the event loop runs again, because the mouse press that gave
    // the focus is handled afterwards and would clear it. The field is the timer's context, so
    // nothing runs if it has been destroyed.
    if (evento->type() == QEvent::FocusIn) {
        // Getting the focus selects the whole text.
        if (auto *l = qobject_cast<QLineEdit *>(oggetto); l == txtNumeroCAF || l == txtDataPresentazione)
            QTimer::singleShot(0, l, [l] { l->selectAll(); });
        return false;
    }
    if (evento->type() != QEvent::KeyPress)
        return false;
    auto *tasto = static_cast<QKeyEvent *>(evento);

    // Keys without text, such as the arrows, and combinations with Ctrl or Alt keep their usual
    // effect, so copy and paste still work.
    if (oggetto == txtDataPresentazione && !tasto->text().isEmpty() &&
        !(tasto->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit *l = txtDataPresentazione;
        const bool selezione = l->hasSelectedText();
        // Passes the place and length the key would replace: in "12/05/2024" with "05" selected
        // that is 3 and 2; with no selection it is the cursor and 0.
        const EsitoTasto esito = TastoDataImpegno(l->text(), selezione ? l->selectionStart() : l->cursorPosition(),
                                                  selezione ? static_cast<int>(l->selectedText().size()) : 0,
                                                  tasto->text().at(0));
        // Three outcomes: the field handles the key itself, the text is rewritten here, or the key
        // is dropped without change.
        if (esito.azione == EsitoTasto::Normale)
            return false;
        if (esito.azione == EsitoTasto::Riscritto) {
            // setText leaves the cursor at the end, so its position is set afterwards.
            l->setText(esito.testo);
            l->setCursorPosition(esito.cursore);
        }
        // The key is used up here; let through, a character already written would be entered a
        // second time.
        return true;
    }
    return false;
}

void RegistraWizardIntermediario()
{
    // Each call builds a new wizard, so no data remain from the last one. The result of exec is
    // not needed, as the assignment is done inside the window.
    serviziComandi().AssegnaIntermediario = [] {
        frmWizardIntermediario wizard(FinestraPrincipaleQt());
        fv::CicloFinestra ciclo(&wizard);
        wizard.exec();
    };
}

} // namespace dicor
