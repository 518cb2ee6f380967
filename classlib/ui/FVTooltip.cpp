/*
 * Draws a small tip window beside a widget and keeps it there while the widget moves, scrolls or
 * goes out of view. FVTooltip holds the settings and hands them to an FVFinestraTip on Create,
 * which must come before Show. A tip opens either by hover, through a delay timer and with a timed
 * closing, or on demand through Show, where it stays until Hide. Both ways end in apri, and event
 * filters on the tool and its ancestors then drive riposiziona. The open flag is kept apart from
 * the window's visibility, so a tip hidden with its tool can come back.
 */
#include "classlib/ui/FVTooltip.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// Reserved as extra top margin in the constructor and left free above the body in forma; the two
// must agree or the labels would run over the stem.
constexpr int AltezzaPunta = 10; // height of a balloon's stem
// posizionePer shifts the window left by this amount and forma draws the stem there, so the stem
// ends on the requested point.
constexpr int ScostoPunta = 16;  // distance of the stem from the balloon's left edge

// Gives a null pixmap for TTNoIcon, which aggiornaContenuto takes as the sign to hide the icon
// label.
QPixmap pixmapIcona(ttIconType icona)
{
    QStyle::StandardPixmap sp;
    switch (icona) {
    case TTIconInfo: sp = QStyle::SP_MessageBoxInformation; break;
    case TTIconWarning: sp = QStyle::SP_MessageBoxWarning; break;
    case TTIconError: sp = QStyle::SP_MessageBoxCritical; break;
    default: return QPixmap();
    }
    return QApplication::style()->standardIcon(sp).pixmap(16, 16);
}

} // namespace

// Sixty average characters of the application font, so the limit grows with the font size.
int FVFinestraTip::LarghezzaMassimaTesto()
{
    return QFontMetrics(QApplication::font()).averageCharWidth() * 60;
}

// For example 0x00E1FFFF gives red 255, green 255, blue 225; the top byte is ignored.
QColor fvColoreBGR(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------

FVFinestraTip::FVFinestraTip(QWidget *tool, bool balloon, bool centrato, QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      tool_(tool), balloon_(balloon), centrato_(centrato)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("FVFinestraTip"));

    auto *griglia = new QGridLayout(this);
    const int margine = 6;
    griglia->setContentsMargins(margine, margine + (balloon_ ? AltezzaPunta : 0), margine, margine);
    griglia->setHorizontalSpacing(6);
    griglia->setVerticalSpacing(3);
    lblIcona_ = new QLabel(this);
    lblTitolo_ = new QLabel(this);
    QFont f = lblTitolo_->font();
    f.setBold(true);
    lblTitolo_->setFont(f);
    lblTesto_ = new QLabel(this);
    // Plain text keeps markup characters in a message, such as "<", visible as typed.
    lblTesto_->setTextFormat(Qt::PlainText);
    lblTitolo_->setTextFormat(Qt::PlainText);
    // A long title or text (a field's whole label) wraps within a width
    // that reads at a glance, instead of running off the balloon.
    for (QLabel *l : {lblTitolo_, lblTesto_}) {
        l->setWordWrap(true);
        l->setMaximumWidth(LarghezzaMassimaTesto());
    }
    griglia->addWidget(lblIcona_, 0, 0);
    griglia->addWidget(lblTitolo_, 0, 1);
    griglia->addWidget(lblTesto_, 1, 0, 1, 2);

    timerComparsa_ = new QTimer(this);
    timerComparsa_->setSingleShot(true);
    timerDurata_ = new QTimer(this);
    timerDurata_->setSingleShot(true);
    // The tool may have been destroyed since the delay began, hence the check of the pointer
    // before its geometry is used.
    connect(timerComparsa_, &QTimer::timeout, this, [this] {
        if (!tool_ || !sottoPuntatore_)
            return;
        QPoint p;
        if (centrato_)
            p = tool_->mapToGlobal(QPoint(tool_->width() / 2, tool_->height()));
        else
            p = QCursor::pos() + QPoint(0, 20);
        apri(p, true);
    });
    connect(timerDurata_, &QTimer::timeout, this, &FVFinestraTip::chiudi);

    if (tool_)
        tool_->installEventFilter(this);
    aggiornaContenuto();
}

FVFinestraTip::~FVFinestraTip()
{
    if (tool_)
        tool_->removeEventFilter(this);
    for (const QPointer<QWidget> &w : std::as_const(antenati_))
        if (w)
            w->removeEventFilter(this);
}

// Runs at each opening, so a tool moved to another parent is followed from then on. The list ends
// with the window itself, and an unchanged list leaves the installed filters alone.
void FVFinestraTip::seguiAntenati()
{
    QList<QPointer<QWidget>> antenati;
    for (QWidget *w = tool_ ? tool_->parentWidget() : nullptr; w; w = w->isWindow() ? nullptr : w->parentWidget())
        antenati << w;
    if (antenati == antenati_)
        return;
    for (const QPointer<QWidget> &w : std::as_const(antenati_))
        if (w)
            w->removeEventFilter(this);
    antenati_ = antenati;
    for (const QPointer<QWidget> &w : std::as_const(antenati_))
        w->installEventFilter(this);
}

QRect FVFinestraTip::parteInVista() const
{
    if (!tool_ || !tool_->isVisible())
        return {};
    QWidget *finestra = tool_->window();
    if (finestra->isMinimized() || !finestra->isVisible())
        return {};
    // The tool's rectangle, clipped by every widget that holds it.
    QRect r = tool_->rect();
    QPoint scosto;
    // scosto is the tool's offset within the ancestor being tested, so translating by its negative
    // brings that ancestor's rectangle into tool coordinates. A tool 20 high at y 95 in a parent
    // 100 high keeps 5 rows.
    for (QWidget *w = tool_; !w->isWindow(); w = w->parentWidget()) {
        scosto += w->pos();
        r &= w->parentWidget()->rect().translated(-scosto);
    }
    // A tip points at a box of which at least half is in view.
    if (r.isEmpty() || 2 * r.height() < tool_->height())
        return {};
    return r;
}

QPoint FVFinestraTip::posizionePer(const QPoint &punto) const
{
    QPoint pos = balloon_ ? punto - QPoint(ScostoPunta, 0) : punto;
    if (centrato_)
        pos = punto - QPoint(width() / 2, 0);
    // Keeps the whole tip within the usable area of the screen that holds the point. With an area
    // from 0 to 1919 and a tip 300 wide, x is at most 1619. The inner qMax keeps the upper bound
    // from falling below the lower one when the tip is larger than the screen; the top-left corner
    // then wins.
    if (QScreen *schermo = QGuiApplication::screenAt(punto)) {
        const QRect area = schermo->availableGeometry();
        pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() - width())));
        pos.setY(qBound(area.top(), pos.y(), qMax(area.top(), area.bottom() - height())));
    }
    return pos;
}

void FVFinestraTip::riposiziona()
{
    if (!aperto_ || !tool_)
        return;
    const QRect vista = parteInVista();
    if (vista.isEmpty()) {
        // Only the window is hidden: aperto_ stays true, so a later event on the tool or an
        // ancestor can show the tip again.
        hide();
        return;
    }
    // The stem points at the top of the part of the box in view.
    const QPoint punto(puntoNelTool_.x(), std::max(puntoNelTool_.y(), vista.top()));
    move(posizionePer(tool_->mapToGlobal(punto)));
    if (!isVisible()) {
        show();
        raise();
    }
}

void FVFinestraTip::impostaTitolo(ttIconType icona, const QString &titolo)
{
    icona_ = icona;
    titolo_ = titolo;
    aggiornaContenuto();
}

void FVFinestraTip::impostaTesto(const QString &testo)
{
    testo_ = testo;
    aggiornaContenuto();
}

void FVFinestraTip::impostaSfondo(const QColor &c)
{
    sfondo_ = c;
    aggiornaContenuto();
}

void FVFinestraTip::impostaColoreTesto(const QColor &c)
{
    coloreTesto_ = c;
    aggiornaContenuto();
}

// Running timers are not touched: the delay is read at the next pointer entry, the duration at the
// next apri.
void FVFinestraTip::impostaTempi(int durataVisibile, int ritardoComparsa)
{
    durata_ = durataVisibile;
    ritardo_ = ritardoComparsa;
}

// An invalid colour means the default, looked up at each call so that a changed application
// palette is picked up at the next repaint.
QColor FVFinestraTip::sfondoEffettivo() const
{
    return sfondo_.isValid() ? sfondo_ : QApplication::palette().color(QPalette::ToolTipBase);
}

QColor FVFinestraTip::testoEffettivo() const
{
    return coloreTesto_.isValid() ? coloreTesto_ : QApplication::palette().color(QPalette::ToolTipText);
}

// Every content setter ends here. Hidden labels take no room in the layout, so a tip without title
// and icon shrinks to its text. The explicit update is needed because a colour change alone leaves
// the size as it was and would trigger no repaint.
void FVFinestraTip::aggiornaContenuto()
{
    const QPixmap px = pixmapIcona(icona_);
    lblIcona_->setPixmap(px);
    lblIcona_->setVisible(!px.isNull());
    lblTitolo_->setText(titolo_);
    lblTitolo_->setVisible(!titolo_.isEmpty());
    lblTesto_->setText(testo_);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, testoEffettivo());
    for (QLabel *l : {lblTitolo_, lblTesto_})
        l->setPalette(pal);
    adjustSize();
    update();
}

// The order matters: the pending hover opening is cancelled first, the size is settled before
// posizionePer reads width and height, and aperto_ is set before riposiziona, which does nothing
// on a closed tip. The point is stored relative to the tool so that it survives later moves.
void FVFinestraTip::apri(const QPoint &punto, bool nascondiDopoDurata)
{
    timerComparsa_->stop();
    adjustSize();
    aperto_ = true;
    if (tool_) {
        puntoNelTool_ = tool_->mapFromGlobal(punto);
        seguiAntenati();
        riposiziona();
    } else {
        move(posizionePer(punto));
        show();
        raise();
    }
    if (nascondiDopoDurata && durata_ > 0)
        timerDurata_->start(durata_);
    else
        timerDurata_->stop();
}

void FVFinestraTip::chiudi()
{
    timerComparsa_->stop();
    timerDurata_->stop();
    aperto_ = false;
    hide();
}

// Works in two passes: the first moves an open tip along with its tool, the second handles
// hovering and looks at the tool alone. The events are only observed and still reach their
// widgets.
bool FVFinestraTip::eventFilter(QObject *watched, QEvent *event)
{
    // The tool or a widget that holds it moved, changed size, was shown or
    // hidden, or its window was minimised or restored: an open tip goes
    // with the tool, keeps pointing at it, and waits out of sight while the
    // tool is out of view.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        if (aperto_ && (watched == tool_ || antenati_.contains(qobject_cast<QWidget *>(watched))))
            riposiziona();
        break;
    default:
        break;
    }
    if (watched == tool_) {
        switch (event->type()) {
        case QEvent::Enter:
            sottoPuntatore_ = true;
            // A tip already on screen, such as a message opened by Show, is not replaced by a
            // timed hover opening.
            if (!isVisible())
                timerComparsa_->start(qMax(0, ritardo_));
            break;
        case QEvent::Leave:
            sottoPuntatore_ = false;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            timerComparsa_->stop();
            // The running duration timer marks a tip opened by hover. One opened through Show has
            // it stopped, so leaving or clicking the tool does not close it.
            if (timerDurata_->isActive())
                chiudi();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Shared by the mask and the painting, so both follow one outline. The half pixels centre the
// 1-pixel pen on the pixel grid: a 200 by 60 window gets a body from (0.5, 10.5) to (199.5, 59.5).
// The stem reaches 1 pixel into the body so that united merges them without a line between.
QPainterPath FVFinestraTip::forma() const
{
    const QRectF corpo = QRectF(rect()).adjusted(0.5, AltezzaPunta + 0.5, -0.5, -0.5);
    QPainterPath fumetto;
    fumetto.addRoundedRect(corpo, 6, 6);
    QPainterPath punta;
    punta.moveTo(ScostoPunta, 0.5);
    punta.lineTo(ScostoPunta + 12, corpo.top() + 1);
    punta.lineTo(ScostoPunta + 2, corpo.top() + 1);
    punta.closeSubpath();
    return fumetto.united(punta);
}

void FVFinestraTip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!balloon_)
        return;
    // The window takes the balloon's own shape: without a compositor (a
    // plain window manager, a thin client) a translucent window shows black
    // where it is not painted, so its corners and the band beside the stem
    // would hide what lies beneath. Shaped, they show it on any desktop.
    QBitmap sagoma(size());
    sagoma.fill(Qt::color0);
    QPainter p(&sagoma);
    // The outline is drawn as well as filled, so that the mask does not cut off the border that
    // paintEvent draws.
    p.setPen(QPen(Qt::color1, 1));
    p.setBrush(Qt::color1);
    p.drawPath(forma());
    // Painting on the bitmap must end before it is used as the mask.
    p.end();
    setMask(sagoma);
}

void FVFinestraTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, balloon_);
    const QColor bordo = testoEffettivo();
    p.setPen(QPen(bordo, 1));
    p.setBrush(sfondoEffettivo());
    if (!balloon_) {
        // A 1-pixel pen draws one column and one row beyond the rectangle's size, so it is reduced
        // by 1 to keep the right and bottom edges inside the window.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    p.drawPath(forma());
}

// ---------------------------------------------------------------------------

FVTooltip::FVTooltip() = default;

FVTooltip::~FVTooltip() { Destroy(); }

// Style, centring and times are read only here, so changing them later takes effect at the next
// Create. The new window is a child of the tool's window and dies with it; finestra_ then becomes
// null by itself.
bool FVTooltip::Create(QWidget *tool)
{
    Destroy();
    if (!tool)
        return false;
    auto *f = new FVFinestraTip(tool, style_ == TTBalloon, centered_, tool->window());
    finestra_ = f;
    f->impostaTesto(tipText_);
    // A title or an icon set beforehand shows; colours left at 0 keep the
    // default look.
    if (!title_.isEmpty() || icon_ != TTNoIcon)
        f->impostaTitolo(icon_, title_);
    if (foreColor_ != 0)
        f->impostaColoreTesto(fvColoreBGR(foreColor_));
    if (backColor_ != 0)
        f->impostaSfondo(fvColoreBGR(backColor_));
    f->impostaTempi(visibleTime_, delayTime_);
    return true;
}

// An existing window is updated only once both title and icon are set, whichever comes last; until
// then the value is just stored for Create.
void FVTooltip::Icon(ttIconType i)
{
    icon_ = i;
    if (finestra_ && !title_.isEmpty() && icon_ != TTNoIcon)
        finestra_->impostaTitolo(icon_, title_);
}

void FVTooltip::Title(const QString &t)
{
    title_ = t;
    if (finestra_ && !title_.isEmpty() && icon_ != TTNoIcon)
        finestra_->impostaTitolo(icon_, title_);
}

void FVTooltip::ForeColor(quint32 bgr)
{
    foreColor_ = bgr;
    if (finestra_)
        finestra_->impostaColoreTesto(fvColoreBGR(bgr));
}

void FVTooltip::BackColor(quint32 bgr)
{
    backColor_ = bgr;
    if (finestra_)
        finestra_->impostaSfondo(fvColoreBGR(bgr));
}

void FVTooltip::TipText(const QString &t)
{
    tipText_ = t;
    if (finestra_)
        finestra_->impostaTesto(t);
}

// The pointer is cleared before the deletion, so finestra_ never refers to a window being
// destroyed. Calling it again, or after the owner has deleted the window, does nothing.
void FVTooltip::Destroy()
{
    if (finestra_) {
        FVFinestraTip *f = finestra_;
        finestra_ = nullptr;
        f->hide();
        delete f;
    }
}

void FVTooltip::Show(QWidget *control)
{
    // isHidden tests the control's own state: one out of sight because its page was hidden still
    // opens the tip, which riposiziona keeps hidden until the tool is back in view.
    if (control && control->isHidden()) {
        Hide();
        return;
    }
    if (!finestra_)
        return;
    const QPoint punto = control ? control->mapToGlobal(QPoint(control->width(), 0)) : QCursor::pos();
    finestra_->apri(punto, false);
}

void FVTooltip::Hide()
{
    if (finestra_)
        finestra_->chiudi();
}
