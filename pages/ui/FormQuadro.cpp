#include "pages/ui/FormQuadro.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"

#include "app/CatalogoPagine.h"
#include "app/mdSalvaDichiarazione.h"
#include "pageimages/LayoutPagina.h"
#include "pageimages/cDicor2016.h"
#include "classlib/ui/FVButton.h"
#include "pages/ui/SchedeModuli.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace dicor {

namespace {

const QColor ColoreNonInUso(0xE4, 0xE4, 0xE4);

// The smallest type of a box that takes input, in points.
constexpr qreal PuntiMinimiInput = 6.5;
// What a box keeps free beside its text: the line edit's own margins, both
// sides, and the line round the box.
constexpr int MarginiCasella = 6;

// A text box of the page: no style frame (the printed boxes are small), but a
// thin line round it so that it reads as a box over the page picture.
class CasellaTesto : public QLineEdit {
public:
    explicit CasellaTesto(QWidget *parent) : QLineEdit(parent)
    {
        // Disabled boxes mostly hold computed totals: they stay readable.
        QPalette p = palette();
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
        setPalette(p);
        puntiFont_ = font().pointSizeF();
        puntiAdattati_ = puntiFont_;
        connect(this, &QLineEdit::textChanged, this, [this] {
            adattaFont();
            // A value put in the box (loaded, formatted, computed; not
            // typed) shows from its start: the end of a value wider than
            // the box scrolls out of view, never its start.
            if (!isModified() && !hasFocus())
                setCursorPosition(0);
        });
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLineEdit::resizeEvent(e);
        adattaFont();
    }
    void changeEvent(QEvent *e) override
    {
        QLineEdit::changeEvent(e);
        if (e->type() == QEvent::EnabledChange)
            adattaFont();
        // A size that the page gives the box is its own choice: the box
        // starts from it, and makes it smaller only where a value wider
        // than the box needs it.
        if (e->type() == QEvent::FontChange && !adattando_ && font().pointSizeF() != puntiAdattati_) {
            puntiFont_ = font().pointSizeF();
            tipoDellaPagina_ = true;
            adattaFont();
        }
    }
    void paintEvent(QPaintEvent *e) override
    {
        QLineEdit::paintEvent(e);
        QPainter p(this);
        p.setPen(isEnabled() ? QColor(0x78, 0x84, 0x90) : QColor(0xB4, 0xBA, 0xC0));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // The type fits the height of the printed box, so that no digit is cut
    // at the top or the bottom: its digits stand between the lines round the
    // box with a pixel free above and below. A value wider than the box is
    // shown whole in a smaller type rather than cut: in a box that only shows
    // it (a total that the typed amounts add up to) down to the smallest
    // type, in a box that takes input down to a type that still reads well.
    // A value wider still scrolls within the box, its start in view.
    void adattaFont()
    {
        if (puntiFont_ <= 0)
            return;
        const qreal minimo = isEnabled() ? PuntiMinimiInput : 5;
        const int spazio = width() - MarginiCasella;
        QFont f = font();
        f.setPointSizeF(puntiFont_);
        const auto troppoAlta = [this](const QFont &tipo) {
            const QFontMetrics m(tipo);
            return m.height() > height() + 1
                || m.tightBoundingRect(QStringLiteral("0123456789")).height() > height() - 4;
        };
        while (!tipoDellaPagina_ && f.pointSizeF() > 5 && troppoAlta(f))
            f.setPointSizeF(f.pointSizeF() - 0.5);
        while (f.pointSizeF() > minimo && QFontMetrics(f).horizontalAdvance(text()) > spazio)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        puntiAdattati_ = f.pointSizeF();
        if (f != font()) {
            adattando_ = true;
            setFont(f);
            adattando_ = false;
        }
    }
    qreal puntiFont_ = 0;      // the type's size before fitting (the page's own when it set one)
    qreal puntiAdattati_ = -1; // the size last fitted
    bool tipoDellaPagina_ = false; // the page chose the type: kept whatever the box's height
    bool adattando_ = false;
};

// The page picture. The box of a field that the page hides is printed as
// not in use (grey, hatched), so that no white box looks typeable where no
// control stands.
class ImmaginePagina : public QLabel {
public:
    using QLabel::QLabel;
    void Casella(const QRect &rect, QWidget *controllo) { caselle_.append({rect, controllo}); }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QLabel::paintEvent(e);
        QPainter p(this);
        for (const auto &[rect, controllo] : std::as_const(caselle_)) {
            if (!controllo || !controllo->isHidden())
                continue;
            p.fillRect(rect, ColoreNonInUso);
            p.fillRect(rect, QBrush(QColor(0xA8, 0xA8, 0xA8), Qt::BDiagPattern));
        }
    }

private:
    QList<std::pair<QRect, QPointer<QWidget>>> caselle_;
};

// The printed caption of a check box or an option button: a click on it
// acts as a click on the button, which takes the focus as it would.
class DidascaliaPulsante : public QWidget {
public:
    DidascaliaPulsante(QAbstractButton *pulsante, QWidget *parent)
        : QWidget(parent), osservato_(pulsante), pulsante_(pulsante)
    {
        setObjectName(pulsante->objectName() + QStringLiteral("_didascalia"));
        // Taken by a click only (the field being left is checked first, as
        // for any click), then handed on to the button; Tab passes it by.
        setFocusPolicy(Qt::ClickFocus);
        setCursor(Qt::PointingHandCursor);
        pulsante->installEventFilter(this);
        segui();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Compared as a plain object: the button may be half destroyed.
        if (o == osservato_ && (e->type() == QEvent::EnabledChange || e->type() == QEvent::ShowToParent
                                || e->type() == QEvent::HideToParent))
            segui();
        return QWidget::eventFilter(o, e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QWidget::focusInEvent(e);
        if (pulsante_ && pulsante_->isEnabled())
            pulsante_->setFocus(Qt::MouseFocusReason);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && pulsante_
            && pulsante_->isEnabled() && pulsante_->hasFocus()) {
            if (auto *b = qobject_cast<QAbstractButton *>(pulsante_.data()))
                b->click();
        }
    }

private:
    // Usable while the button is.
    void segui()
    {
        if (!pulsante_)
            return;
        setEnabled(pulsante_->isEnabled());
        setVisible(!pulsante_->isHidden());
    }
    const QObject *osservato_;
    // As a widget: while the button is destroyed only its widget part is left.
    QPointer<QWidget> pulsante_;
};

} // namespace

QPixmap CaricaImmaginePagina(const QString &paginaId)
{
    return QPixmap::fromImage(ImmagineDICOR2016(paginaId, QStringLiteral("DICOR2016")));
}


// ---------------------------------------------------------------------------
// Construction

FormQuadro::FormQuadro(const QString &nomeForm, const QString &paginaId, DatiQuadro *dati)
    : QDialog(nullptr), paginaId_(paginaId), dati_(dati)
{
    setObjectName(nomeForm);
    Costruisci();
}

FormQuadro::FormQuadro(const QString &nomeForm, const QString &paginaId, ArrayModuli *moduli)
    : QDialog(nullptr), paginaId_(paginaId), moduli_(moduli)
{
    setObjectName(nomeForm);
    Costruisci();
}

FormQuadro::FormQuadro(const QString &chiave) : QDialog(nullptr)
{
    const DescrizionePagina *pagina = PaginaDaChiave(chiave);
    Q_ASSERT(pagina);
    if (pagina) {
        setObjectName(pagina->nomeForm);
        paginaId_ = pagina->paginaId;
        dati_ = pagina->conModuli() ? nullptr : pagina->dati;
        moduli_ = pagina->moduli;
    }
    Costruisci();
}

FormQuadro::~FormQuadro()
{
    // Destroyed without closing (the program ending): release quietly.
    if (!scaricata_) {
        scaricata_ = true;
        for (FVControls *f : std::as_const(aControlli_)) {
            f->SePienoAzzera();
            f->SeVuotoAzzera();
        }
        qDeleteAll(aControlli_);
        aControlli_.clear();
        if (caricata_)
            AbilitaPrincipale(true, false);
    }
}

void FormQuadro::Costruisci()
{
    // A dialog as wide as its page that grows in height up to the whole
    // page, and maximises to as much of it as the screen holds. It has no
    // parent widget: the main window it belongs to is disabled while it is
    // open.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    layout_ = LayoutPagina(paginaId_);
    if (layout_)
        setWindowTitle(layout_->titolo);

    // The viewport's border is a frame of its own, so that picForm is exactly
    // the visible part of the page and the picture never covers the border.
    auto *cornice = new QFrame(this);
    cornice->setObjectName(QStringLiteral("corniceForm"));
    cornice->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    cornice->setLineWidth(2);
    picForm_ = new QFrame(cornice);
    picForm_->setObjectName(QStringLiteral("picForm"));
    picForm_->setFocusPolicy(Qt::NoFocus);
    picClient_ = new ImmaginePagina(picForm_);
    picClient_->setObjectName(QStringLiteral("picClient"));
    picClient_->setFocusPolicy(Qt::NoFocus);
    picClient_->installEventFilter(this);
    picClient_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CreaControlli();

    VScroll_ = new QScrollBar(Qt::Vertical, this);
    VScroll_->setObjectName(QStringLiteral("VScroll"));
    VScroll_->setFocusPolicy(Qt::NoFocus);
    VScroll_->setSingleStep(1);
    VScroll_->setRange(0, 0);
    VScroll_->hide();
    connect(VScroll_, &QScrollBar::valueChanged, this, &FormQuadro::ScorriPagina);
    picForm_->installEventFilter(this);

    if (moduli_) {
        tabModulo_ = new SchedeModuli(this);
        tabModulo_->hide();
        tabModulo_->PrimaDelCambio([this](int) {
            PrimaDiMemorizzare();
            const bool modificata = PaginaModificata(aControlli_);
            if (!SalvaPagina(DatiCorrenti(), aControlli_, false))
                return true;
            if (modificata)
                datiModificati_ = true;
            return false;
        });
        connect(tabModulo_, &QTabBar::currentChanged, this, &FormQuadro::CambioModulo);
    }

    cmdButton_ = new FVButton(this);
    cmdButton_->fvstampavisible(false);
    cmdButton_->fveliminavisible(false);
    connect(cmdButton_, &FVButton::ButtonClick, this, &FormQuadro::PulsanteQuadro);
}

void FormQuadro::CreaControlli()
{
    if (!layout_)
        return;
    // Option buttons are exclusive within their printed line.
    QHash<int, int> rigoDi;
    for (int r = 0; r < layout_->righi.size(); ++r)
        for (int i : layout_->righi[r].campi)
            rigoDi.insert(i, r);
    QHash<int, QButtonGroup *> gruppi;

    // Created in the page's reading order, which is so the tab order too.
    for (int i = 0; i < layout_->campi.size(); ++i) {
        const CampoPagina &c = layout_->campi[i];
        QWidget *w = nullptr;
        switch (c.tipo) {
        case TipoControllo::TextBox: {
            auto *t = new CasellaTesto(picClient_);
            t->setFrame(false);
            t->setAlignment(c.allineamento());
            w = t;
            break;
        }
        case TipoControllo::CheckBox:
            w = new QCheckBox(picClient_);
            break;
        case TipoControllo::ComboBox: {
            auto *cb = new QComboBox(picClient_);
            cb->setEditable(true);
            // What is typed stays as typed: no line of the list completes
            // it (a typed 5 is code 5, not the 50 that a line begins with)
            // and nothing typed joins the list.
            cb->setCompleter(nullptr);
            cb->setInsertPolicy(QComboBox::NoInsert);
            cb->lineEdit()->setAlignment(c.allineamento());
            w = cb;
            break;
        }
        case TipoControllo::OptionButton: {
            auto *o = new QRadioButton(picClient_);
            o->setAutoExclusive(false);
            const int r = rigoDi.value(i, -1);
            QButtonGroup *&g = gruppi[r];
            if (!g)
                g = new QButtonGroup(this);
            g->addButton(o);
            w = o;
            break;
        }
        }
        w->setObjectName(c.codice);
        w->setAccessibleName(c.etichetta);
        if (c.tipo == TipoControllo::CheckBox || c.tipo == TipoControllo::OptionButton) {
            // The indicator whole, centred on the printed box. A box smaller
            // than the style's indicator gets an indicator of its own size,
            // so that boxes printed close together never overlap.
            const int lato = std::min(c.rect.width(), c.rect.height());
            const int stile = w->style()->pixelMetric(c.tipo == TipoControllo::CheckBox
                                                          ? QStyle::PM_IndicatorWidth
                                                          : QStyle::PM_ExclusiveIndicatorWidth,
                                                      nullptr, w);
            // Ticked or not, a box that takes a click is white; one that
            // does not is grey.
            QPalette tavolozza = w->palette();
            tavolozza.setColor(QPalette::Active, QPalette::Base, Qt::white);
            tavolozza.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
            tavolozza.setColor(QPalette::Disabled, QPalette::Base, ColoreNonInUso);
            w->setPalette(tavolozza);
            QRect r;
            if (lato < stile) {
                w->setStyleSheet(QStringLiteral("%1::indicator { width: %2px; height: %2px; }")
                                     .arg(QString::fromLatin1(w->metaObject()->className()))
                                     .arg(lato));
                r = c.rect;
            } else {
                r = QRect(QPoint(), w->sizeHint().expandedTo(c.rect.size()));
                r.moveCenter(c.rect.center());
            }
            w->setGeometry(r);
        } else {
            w->setGeometry(c.rect);
        }
        static_cast<ImmaginePagina *>(picClient_)->Casella(c.rect, w);
        if (auto *pulsante = qobject_cast<QAbstractButton *>(w); pulsante && !c.rectDidascalia.isEmpty())
            (new DidascaliaPulsante(pulsante, picClient_))->setGeometry(c.rectDidascalia);
        controlli_.insert(c.codice.toCaseFolded(), w);
    }
}

// ---------------------------------------------------------------------------
// Loading and layout

void FormQuadro::Carica()
{
    if (caricata_ || scaricata_)
        return;
    caricata_ = true;
    if (moduli_) {
        moduloCorrente_ = 1;
        PreparaSchedeModuli();
        MemorizzaIstantanea();
    }
    ImpostaPagina();
    InizializzaControlli();
    if (dati_ == &collIVA || dati_ == &collIVC) {
        FrontespizioComeLeSuePagine();
        // Closed while its message was open: nothing is loaded.
        if (scaricata_)
            return;
    }
    CaricaValori();
}

void FormQuadro::FrontespizioComeLeSuePagine()
{
    // A header that no page could have stored (an earlier version's, a file
    // written by hand) is brought to what the header rule keeps before any
    // page shows it, and the user is told what went: the page, the save,
    // the writer and the companion then keep the same box of two. The whole
    // header, not only this page's boxes: the rule's links cross the pages.
    const bool comunicazione = dati_ == &collIVC;
    const ModuloDiCasella modello = comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione;
    QStringList note;
    for (const ModificaFrontespizio &m : FrontespizioComeLePagine(*dati_, modello))
        note << NotaDelFrontespizio(m);
    // Then what the save would make of the values of this page's own boxes,
    // in its words: a text longer than its box is shown cut to it, a value
    // its box refuses (a control-body code 0) is shown as stored, to be
    // corrected before the page is confirmed. A box the page computes (the
    // communication's balance) shows and stores what it computes, never
    // what was stored.
    QStringList rifiuti;
    if (layout_) {
        for (const CampoPagina &c : layout_->campi) {
            const mdDato *d = dati_->Trova(c.codice);
            const RegolaCasella *regola = d ? RegolaDellaCasella(c.codice, modello) : nullptr;
            const QWidget *controllo = Controllo(c.codice);
            if (!regola || !controllo || controllo->property(FVControls::ProprietaSoloVisualizzato).toBool())
                continue;
            const QString testo = TrimSpazi(TestoDato(d->Valore));
            if (DifettoDelValore(*regola, testo).isEmpty())
                continue;
            const ValoreGiudicato g = GiudicaValore(regola, c.codice, 0, comunicazione, testo);
            if (!g.rifiuto.isEmpty())
                rifiuti << g.rifiuto;
            else if (!g.nota.isEmpty())
                note << g.nota;
        }
    }
    if (note.isEmpty() && rifiuti.isEmpty())
        return;
    QString testa = comunicazione ? QStringLiteral("La comunicazione memorizzata non è come la scrive la sua pagina")
                                  : QStringLiteral("Il frontespizio memorizzato non è come lo scrivono le sue pagine");
    if (!note.isEmpty())
        testa += QStringLiteral(": la pagina mostra i dati come saranno salvati, con questi valori tolti o cambiati");
    if (!rifiuti.isEmpty())
        testa += (note.isEmpty() ? QStringLiteral(": ") : QStringLiteral("; "))
            + QStringLiteral("i valori che non possono essere salvati vanno corretti prima di confermare la pagina");
    fv::MsgBoxElenco(testa + u':', note + rifiuti, QString(), fv::vbExclamation, windowTitle());
}

void FormQuadro::CaricaValori()
{
    inCaricamento_ = true;
    CaricaPagina(DatiCorrenti(), aControlli_);
    VisualizzaSezioneRiepilogo();
    DopoCaricamento();
    AzzeraDipendenti();
    inCaricamento_ = false;
    CaricamentoConcluso();
}

void FormQuadro::PreparaSchedeModuli()
{
    if (!tabModulo_)
        return;
    const int n = std::max(0, ByteModuli());
    if (n < 2) {
        tabModulo_->hide();
        return;
    }
    const QSignalBlocker blocco(tabModulo_);
    for (int i = 1; i <= n; ++i) {
        QString didascalia = QStringLiteral("Attività ") + QString::number(i);
        // Every page with modules shows the activity codes of page VA.
        if (i <= collVA.UBound()) {
            const QString codice = TestoDato(collVA(i).Valore(QStringLiteral("VA002001")));
            if (!codice.isEmpty())
                didascalia = QStringLiteral("Attività ") + codice;
        }
        if (tabModulo_->count() < i)
            tabModulo_->addTab(QString());
        tabModulo_->setTabText(i - 1, didascalia);
    }
    tabModulo_->setCurrentIndex(0);
    tabModulo_->show();
}

void FormQuadro::ImpostaPagina()
{
    AbilitaPrincipale(false, false);

    const QPixmap immagine = CaricaImmaginePagina(paginaId_);
    picClient_->setPixmap(immagine);
    picClient_->resize(immagine.size());
    picClient_->move(0, 0);

    geometria_ = GeometriaPagina();
    geometria_.immagine = immagine.size();
    geometria_.bordoVista = 2;
    geometria_.larghezzaBarra = VScroll_->sizeHint().width();
    const QScreen *schermo = screen() ? screen() : QGuiApplication::primaryScreen();
    geometria_.schermo = schermo ? schermo->geometry().size() : QSize(1024, 768);
    geometria_.conSchede = tabModulo_ && !tabModulo_->isHidden();
    geometria_.altezzaSchede = tabModulo_ ? tabModulo_->sizeHint().height() : 0;
    geometria_.Calcola();
    const GeometriaPagina &g = geometria_;
    setMinimumSize(g.areaInterna);
    setMaximumSize(g.areaInterna.width(), g.AltezzaMassimaArea());
    resize(g.areaInterna);
    DisponiParti(g);
    move(g.posizioneFinestra);
}

void FormQuadro::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (caricata_ && !geometria_.areaInterna.isEmpty())
        DisponiParti(geometria_.Allungata(height()));
}

void FormQuadro::DisponiParti(const GeometriaPagina &g)
{
    QRect cornice = g.vista;
    if (g.conBarra)
        cornice.setWidth(cornice.width() - g.larghezzaBarra);
    picForm_->parentWidget()->setGeometry(cornice);
    picForm_->setGeometry(cornice.adjusted(0, 0, -2 * g.bordoVista, -2 * g.bordoVista)
                              .translated(-cornice.topLeft() + QPoint(g.bordoVista, g.bordoVista)));

    if (g.conBarra) {
        // The page stays where it was, as far as the new range allows.
        VScroll_->setRange(0, g.massimo);
        VScroll_->setPageStep(g.passoPagina);
        VScroll_->setGeometry(g.barra);
        VScroll_->show();
        VScroll_->raise();
    } else {
        // The whole page is in view: nothing is left to scroll, whatever
        // asks the bar to move (the wheel, a field coming into view).
        VScroll_->hide();
        VScroll_->setRange(0, 0);
    }
    if (g.conSchede)
        tabModulo_->setGeometry(g.schede);
    ScorriPagina();
    cmdButton_->move(g.posizioneBottoni);
    cmdButton_->ZOrder();
}

void FormQuadro::ScorriPagina()
{
    picClient_->move(0, -VScroll_->value());
}

// ---------------------------------------------------------------------------
// Fields

DatiQuadro &FormQuadro::DatiCorrenti()
{
    if (!moduli_)
        return *dati_;
    if (moduloCorrente_ > moduli_->UBound())
        moduli_->Ridimensiona(moduloCorrente_);
    return (*moduli_)(moduloCorrente_);
}

QWidget *FormQuadro::Controllo(const QString &codice) const
{
    return controlli_.value(codice.trimmed().toCaseFolded(), nullptr);
}

void FormQuadro::RegistraLegami(PaginaFrontespizio pagina)
{
    for (const LegameFrontespizio &l : LegamiDellaPagina(pagina)) {
        FVControls *sorgente = Campo(l.sorgente);
        if (!sorgente)
            continue;
        QList<FVControls *> bersagli;
        for (const QString &b : l.bersagli)
            bersagli << Campo(b);
        if (l.tipo == LegameFrontespizio::Tipo::SePienoAzzera)
            sorgente->SePienoAzzera(bersagli);
        else
            sorgente->SeVuotoAzzera(bersagli);
        // Registered after loading, an exclusion acts at the first edit of
        // its source, never at the check of a box left as loaded: the
        // header loaded is the rule's already, and what the user types wins.
        sorgente->LegamiApplicati();
    }
}

FVControls *FormQuadro::Campo(const QString &codice) const
{
    const QWidget *w = Controllo(codice);
    if (!w)
        return nullptr;
    for (FVControls *f : aControlli_)
        if (f->FVOggetto() == w)
            return f;
    return nullptr;
}

FVControls *FormQuadro::Collega(const QString &codice, enumSTILE stile)
{
    QWidget *w = Controllo(codice);
    if (!w)
        return nullptr;
    // A drop-down list offers the lines its layout gives it.
    const CampoPagina *campo = layout_ ? layout_->campo(codice) : nullptr;
    if (auto *elenco = qobject_cast<QComboBox *>(w); elenco && campo && elenco->count() == 0)
        elenco->addItems(campo->voci);
    auto *f = new FVControls(w, stile, this);
    f->ScrollBar(VScroll_);
    // The bounds the layout gives the box, once it has its style (only a
    // number, amount or date style keeps one); the box's rule has the same.
    if (campo && campo->minimo)
        f->ValoreMinimo(QVariant(*campo->minimo));
    if (campo && campo->massimo)
        f->ValoreMassimo(QVariant(*campo->massimo));
    // A box the page requires, by the name its message gives it: the same
    // layout tells the checks of the supplies to require it.
    if (campo && !campo->obbligatorio.isEmpty())
        f->Obbligatorio(true).Descrizione(campo->obbligatorio);
    // The rule of the box: what no supply file may hold is refused here,
    // while the user is at the field, judged as the save will store it (a
    // list line's code without the blank before it). A control character a
    // paste brought in is refused as it stands, as the imports refuse it:
    // the user sees and mends it.
    const bool comunicazione = layout_ && layout_->nome.compare(QLatin1String("ModelloCAD"), Qt::CaseInsensitive) == 0;
    if (const RegolaCasella *regola = RegolaDellaCasella(
            codice, comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione)) {
        f->Controllo([regola](const QString &valore) {
            if (QString d = DifettoDeiCaratteri(valore); !d.isEmpty())
                return d;
            return DifettoDelValore(*regola, ValoreDellaCasella(*regola, valore));
        });
        // A box the page keeps in capitals (a code, every box of some
        // pages) is typed and loaded so, never refused for it.
        if (regola->maiuscolo)
            f->TuttoMaiuscolo(true);
    }
    aControlli_.append(f);
    return f;
}

FVControls *FormQuadro::Collega(const QString &codice)
{
    const CampoPagina *campo = layout_ ? layout_->campo(codice) : nullptr;
    if (!campo)
        return nullptr;
    static const std::pair<StileCampo, enumSTILE> stili[] = {
        {StileCampo::Normale, FvTextBoxNORMALE},
        {StileCampo::Valuta, FvTextBoxVALUTA},
        {StileCampo::Data, FvTextBoxDATA},
        {StileCampo::CodiceFiscale, FvTextBoxCODICEFISCALE},
        {StileCampo::PartitaIva, FvTextBoxPARTITAIVA},
        {StileCampo::Numeri, FvTextBoxNUMERI},
        {StileCampo::CodiceAlfanumerico, FvTextBoxCODICEALFANUMERICO},
    };
    enumSTILE stile = FvTextBoxNORMALE;
    for (const auto &[s, e] : stili)
        if (s == campo->stile)
            stile = e;
    FVControls *f = Collega(codice, stile);
    // A style always before its bounds: only a number, amount or date style
    // keeps one.
    if (f && campo->lunghezza > 0)
        f->Lunghezza(campo->lunghezza);
    if (f && campo->decimali >= 0)
        f->Decimali(campo->decimali);
    return f;
}

QList<QList<FVControls *>> FormQuadro::CollegaRighi(const QString &prefisso, int da, int a)
{
    QList<QList<FVControls *>> righi;
    for (int n = da; n <= a; ++n) {
        QList<FVControls *> campi;
        const QString codice = prefisso + QString::number(n);
        if (layout_)
            for (const RigoPagina &r : layout_->righi)
                if (r.codice.compare(codice, Qt::CaseInsensitive) == 0)
                    for (int i : r.campi)
                        if (FVControls *f = Collega(layout_->campi.at(i).codice))
                            campi.append(f);
        righi.append(campi);
    }
    return righi;
}

FVControls *FormQuadro::AttivaRicalcolo()
{
    if (txtHidden_)
        return txtHidden_;
    auto *nascosto = new QLineEdit(picClient_);
    nascosto->setObjectName(QStringLiteral("txtHidden"));
    nascosto->setGeometry(0, 0, 1, 1);
    nascosto->hide();
    txtHidden_ = new FVControls(nascosto, FvTextBoxVALUTA, this);
    connect(nascosto, &QLineEdit::textChanged, this, &FormQuadro::RicalcolaPagina);
    return txtHidden_;
}

void FormQuadro::RicalcolaPagina()
{
    if (scaricata_ || inRicalcolo_)
        return;
    const QScopedValueRollback<bool> inCorso(inRicalcolo_, true);
    Ricalcola();
}

void FormQuadro::SoloPrimoModulo(const QList<FVControls *> &campi)
{
    for (FVControls *f : campi)
        if (f && !soloPrimoModulo_.contains(f))
            soloPrimoModulo_.append(f);
}

void FormQuadro::RigoAliquota(FVControls *imponibile, FVControls *imposta, double aliquota,
                              FVControls *totaleImponibile, FVControls *totaleImposta)
{
    imponibile->AggiungiFormula(FvSOMMA, imposta, aliquota);
    imponibile->AggiungiFormula(FvSOMMA, totaleImponibile);
    imposta->AggiungiFormula(FvSOMMA, totaleImposta);
}

void FormQuadro::RigoAliquota(FVControls *imponibile, FVControls *imposta, fv::Currency aliquota,
                              FVControls *totaleImponibile, FVControls *totaleImposta)
{
    if (!imponibile || !imposta)
        return;
    imponibile->AggiungiFormula(FvSOMMA, imposta, aliquota);
    if (totaleImponibile)
        imponibile->AggiungiFormula(FvSOMMA, totaleImponibile);
    if (totaleImposta)
        imposta->AggiungiFormula(FvSOMMA, totaleImposta);
}

void FormQuadro::FormuleDalModello()
{
    const CalcoloPagina *pagina = CalcoloDellaPagina(paginaId_);
    if (!pagina)
        return;
    for (const RigoAliquotaCalcolo &r : pagina->aliquote)
        RigoAliquota(Campo(r.imponibile), Campo(r.imposta), r.aliquota, Campo(r.totaleImponibile),
                     Campo(r.totaleImposta));
    for (const SommaCalcolo &s : pagina->somme) {
        FVControls *totale = Campo(s.totale);
        if (!totale)
            continue;
        for (const QString &k : s.piu)
            if (FVControls *f = Campo(k))
                f->AggiungiFormula(FvSOMMA, totale);
        for (const QString &k : s.meno)
            if (FVControls *f = Campo(k))
                f->AggiungiFormula(FvSOTTRAI, totale);
    }
}

void FormQuadro::SoloVisualizzato(FVControls *campo)
{
    QWidget *w = campo ? campo->FVOggetto() : nullptr;
    if (!w)
        return;
    w->setProperty(FVControls::ProprietaSoloVisualizzato, true);
    w->setEnabled(false);
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

void FormQuadro::DatiModificati()
{
    if (moduli_)
        datiModificati_ = true;
}

void FormQuadro::MemorizzaIstantanea()
{
    if (!moduli_)
        return;
    istantanea_ = *moduli_;
    codiceIstantanea_ = CodiceCorrente;
    datiModificati_ = false;
}

void FormQuadro::VisualizzaSezioneRiepilogo()
{
    if (!moduli_ || ByteModuli() == 0)
        return;
    const bool primo = moduloCorrente_ == 1;
    for (FVControls *f : std::as_const(soloPrimoModulo_)) {
        f->FVOggetto()->setVisible(primo);
        if (!primo) {
            f->Valore(QVariant());
            f->CampoModificato(false);
        }
    }
}

void FormQuadro::ClicSullaPagina(const QPoint &punto)
{
    // A press reaches the picture when it lands on no box that takes it: a
    // grey box among them. Such a click takes the focus off the field, once
    // the field passes its check as for any click, so that what is typed
    // next goes into no box rather than into the field the user meant to
    // leave.
    QWidget *sotto = picClient_->childAt(punto);
    while (sotto && sotto->parentWidget() != picClient_)
        sotto = sotto->parentWidget();
    if (!sotto || sotto->isEnabled() || !controlli_.contains(sotto->objectName().toCaseFolded()))
        return;
    QWidget *fuoco = focusWidget();
    if (!fuoco || fuoco == picClient_)
        return;
    for (FVControls *f : std::as_const(aControlli_))
        if (QWidget *w = f->FVOggetto(); w && (w == fuoco || w->isAncestorOf(fuoco)) && !f->TestoCorretto())
            return;
    picClient_->setFocus(Qt::MouseFocusReason);
}

// ---------------------------------------------------------------------------
// Module switch

void FormQuadro::CambioModulo(int indice)
{
    if (scaricata_ || indice < 0)
        return;
    const int modulo = indice + 1;
    if (modulo == moduloCorrente_)
        return;
    moduloCorrente_ = modulo;
    CaricaValori();
    // From the tabs the focus moves on as a Tab key press moves it.
    if (tabModulo_->hasFocus())
        focusNextChild();
}

// ---------------------------------------------------------------------------
// Button bar and closing

void FormQuadro::PulsanteQuadro(int indice)
{
    if (scaricata_)
        return;
    if (indice == FVButton::OK || indice == FVButton::Annulla || indice == FVButton::Applica)
        PrimaDiMemorizzare();
    switch (indice) {
    case FVButton::OK:
        if (SalvaPagina(DatiCorrenti(), aControlli_, true)) {
            MemorizzaIstantanea();
            ChiudiQuadro();
        }
        break;
    case FVButton::Annulla:
        if (!ChiediChiusura())
            ChiudiQuadro();
        break;
    case FVButton::Applica:
        if (SalvaPagina(DatiCorrenti(), aControlli_, true))
            MemorizzaIstantanea();
        break;
    default:
        break;
    }
}

void FormQuadro::AzzeraDipendenti()
{
    // A value stored in a field whose controlling field is empty was left
    // behind by an earlier edit: it is not shown, and not stored again.
    for (FVControls *f : std::as_const(aControlli_))
        f->AzzeraDipendenti();
    for (FVControls *f : std::as_const(aControlli_))
        f->CampoModificato(false);
}

void FormQuadro::ChiudiQuadro()
{
    daCodice_ = true;
    close();
    daCodice_ = false;
    // A page never shown still closes: close() only runs on a shown window.
    if (!scaricata_ && !isVisible())
        Scarica();
}

void FormQuadro::reject()
{
    // Esc closes the page at once, dropping the edits.
    ChiudiQuadro();
}

void FormQuadro::closeEvent(QCloseEvent *e)
{
    if (!scaricata_ && !daCodice_ && caricata_) {
        PrimaDiMemorizzare();
        if (ChiediChiusura()) {
            e->ignore();
            return;
        }
    }
    Scarica();
    e->accept();
}

bool FormQuadro::ChiediChiusura()
{
    switch (DomandaChiusura(DatiCorrenti(), aControlli_, datiModificati_)) {
    case EsitoChiusura::ChiudiSalvata:
        MemorizzaIstantanea();
        return false;
    case EsitoChiusura::Chiudi:
        return false;
    default:
        return true;
    }
}

void FormQuadro::Scarica()
{
    if (scaricata_)
        return;
    scaricata_ = true;
    AllaChiusura();
    for (FVControls *f : std::as_const(aControlli_)) {
        f->SePienoAzzera();
        f->SeVuotoAzzera();
    }
    soloPrimoModulo_.clear();
    // Closed without saving: what the page changed in its modules is
    // dropped, as the edits on screen are (unless the declaration is no
    // longer the one the page was opened on).
    if (datiModificati_ && istantanea_ && codiceIstantanea_ == CodiceCorrente)
        *moduli_ = *istantanea_;
    datiModificati_ = false;
    istantanea_.reset();
    RilasciaControlli();
    emit Scaricato();
}

void FormQuadro::RilasciaControlli()
{
    qDeleteAll(aControlli_);
    aControlli_.clear();
    AbilitaPrincipale(true, true);
}

void FormQuadro::AbilitaPrincipale(bool abilita, bool fuoco)
{
    QWidget *principale = FinestraPrincipaleQt();
    if (!principale || principale == this)
        return;
    principale->setEnabled(abilita);
    if (fuoco && principale->isVisible()) {
        principale->activateWindow();
        principale->setFocus();
    }
}

bool FormQuadro::eventFilter(QObject *o, QEvent *e)
{
    if (o == picClient_ && e->type() == QEvent::MouseButtonPress)
        ClicSullaPagina(static_cast<QMouseEvent *>(e)->position().toPoint());
    if (o == picForm_ && e->type() == QEvent::Wheel && VScroll_ && !VScroll_->isHidden()
        && VScroll_->maximum() > 0) {
        // Wheel turns that no field took: three lines of the page per notch.
        const auto *w = static_cast<QWheelEvent *>(e);
        constexpr int PixelPerScatto = 40;
        const int passi = w->angleDelta().y();
        if (passi != 0) {
            VScroll_->setValue(VScroll_->value() - passi * PixelPerScatto / 120);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace dicor
