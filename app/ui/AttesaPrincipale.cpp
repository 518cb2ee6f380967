#include "app/ui/AttesaPrincipale.h"
#include "app/ui/frmMain.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <limits>

namespace dicor {

namespace {

// How often the bar moves while the events run.
constexpr qint64 kFetta = 50;
// How long after the program is idle again the windows asked to close
// during a wait are closed (ms).
constexpr int kConsegna = 20;

int comeIntero(qint64 valore)
{
    return static_cast<int>(std::clamp<qint64>(valore, 0, std::numeric_limits<int>::max()));
}

} // namespace

const QString PrefissoChiusuraRinviata = QStringLiteral("Chiusura al termine dell'attesa. ");

AttesaPrincipale::AttesaPrincipale()
{
    precedente_ = ImpostaVisualizzaAttesa(this);
    consegna_.setSingleShot(true);
    consegna_.setTimerType(Qt::PreciseTimer);
    consegna_.setInterval(kConsegna);
    connect(&consegna_, &QTimer::timeout, this, [this] { chiudiOra(); });
}

AttesaPrincipale::~AttesaPrincipale()
{
    while (!livelli_.isEmpty())
        fine();
    VisualizzaAttesa *attuale = ImpostaVisualizzaAttesa(precedente_);
    if (attuale != this)
        ImpostaVisualizzaAttesa(attuale);
}

bool AttesaPrincipale::inizia(const QString &messaggio, qint64 durata)
{
    if (livelli_.isEmpty()) {
        frmMain *f = frmMain::Istanza();
        if (!f || !f->isVisible())
            return false;
        finestra_ = f;
        const QProgressBar *barra = f->barProgress();
        const QLabel *msg = f->pannello(QStringLiteral("MSG"));
        prima_.barra = barra->isVisible();
        prima_.minimo = barra->minimum();
        prima_.massimo = barra->maximum();
        prima_.valore = barra->value();
        prima_.messaggioVisibile = !msg->isHidden();
        prima_.messaggio = msg->text();
        comandi_.clear();
        for (QWidget *w : {static_cast<QWidget *>(f->menuBar()), static_cast<QWidget *>(f->barraStrumenti(0)),
                           static_cast<QWidget *>(f->barraStrumenti(1))}) {
            if (!w)
                continue;
            comandi_.append({w, !w->testAttribute(Qt::WA_ForceDisabled)});
            w->setEnabled(false);
        }
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        livelloInizio_ = QThread::currentThread()->loopLevel();
    }
    Livello l;
    l.messaggio = messaggio;
    l.durata = comeIntero(durata);
    l.tempo.start();
    livelli_.append(l);
    mostraUltima();
    return true;
}

void AttesaPrincipale::pausa(qint64 millisecondi, const std::atomic<bool> *interrompi)
{
    const QDeadlineTimer scadenza(millisecondi);
    // Wakes the loop at every slice, whatever else comes.
    QTimer sveglia;
    sveglia.setSingleShot(true);
    while (!scadenza.hasExpired() && !(interrompi && interrompi->load())) {
        sveglia.start(comeIntero(std::min(kFetta, scadenza.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        aggiornaBarra();
    }
}

void AttesaPrincipale::fine()
{
    if (livelli_.isEmpty())
        return;
    livelli_.removeLast();
    if (!livelli_.isEmpty()) {
        mostraUltima();
        return;
    }
    ripristina();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    // What the user asked to close meanwhile closes once the work the wait
    // was part of is over: not now, with that work still under way.
    if (!chiusure_.isEmpty() && !inOzio_)
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            inOzio_ = connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { chiudiRinviate(); });
}

bool AttesaPrincipale::siPuoChiudere() const
{
    // Idle with no wait under way, in the loop the wait began from or the
    // program's own, not in one that a message or a dialog opened since.
    return livelli_.isEmpty() && QThread::currentThread()->loopLevel() <= std::max(livelloInizio_, 1);
}

void AttesaPrincipale::chiudiRinviate()
{
    // Until the program is idle the work that led to the wait may still be
    // running. The event loop comes here also with something of that work
    // ready to run (a step of it posted, a timer of it due), which may open
    // a message whose own loop would then run the closes: they are done a
    // moment later, after whatever is ready now, and only if the program is
    // still idle where they may close.
    if (siPuoChiudere() && !consegna_.isActive())
        consegna_.start();
}

void AttesaPrincipale::chiudiOra()
{
    // Still idle where they may close: otherwise the next idle moment of
    // the loop tries again.
    if (!siPuoChiudere())
        return;
    // A window closes only with no other modal window over it.
    QList<QPointer<QWidget>> daChiudere;
    QWidget *modale = QApplication::activeModalWidget();
    for (qsizetype i = chiusure_.size() - 1; i >= 0; --i) {
        QWidget *w = chiusure_[i];
        // A window gone or hidden meanwhile has nothing left to close.
        if (w && w->isVisible()) {
            if (modale && modale != w)
                continue;
            daChiudere.append(w);
        }
        chiusure_.removeAt(i);
    }
    if (chiusure_.isEmpty()) {
        disconnect(inOzio_);
        inOzio_ = {};
    }
    for (const QPointer<QWidget> &w : std::as_const(daChiudere))
        if (w && w->isVisible())
            w->close();
}

void AttesaPrincipale::mostraUltima()
{
    if (!finestra_ || livelli_.isEmpty())
        return;
    const Livello &l = livelli_.constLast();
    // A wait of unknown length: a bar that only says it is under way.
    finestra_->mostra(0, l.durata, chiusure_.isEmpty() ? l.messaggio : PrefissoChiusuraRinviata + l.messaggio);
    aggiornaBarra();
}

void AttesaPrincipale::aggiornaBarra()
{
    if (!finestra_ || livelli_.isEmpty())
        return;
    const Livello &l = livelli_.constLast();
    if (l.durata > 0)
        finestra_->imposta(comeIntero(std::min<qint64>(l.tempo.elapsed(), l.durata)));
}

void AttesaPrincipale::ripristina()
{
    frmMain *f = finestra_;
    finestra_.clear();
    for (const auto &[w, abilitato] : std::as_const(comandi_))
        if (w && abilitato)
            w->setEnabled(true);
    comandi_.clear();
    if (!f)
        return;
    if (prima_.barra) {
        f->mostra(prima_.minimo, prima_.massimo, prima_.messaggio);
        f->imposta(prima_.valore);
        f->pannello(QStringLiteral("MSG"))->setVisible(prima_.messaggioVisibile);
    } else {
        f->nascondi();
    }
    // Enabled again, every submenu enables the item that opens it: the
    // state's rules are applied once more.
    f->AttivaOpzione(0, f->DichiarazioneAttiva());
}

bool AttesaPrincipale::eventFilter(QObject *oggetto, QEvent *evento)
{
    switch (evento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    case QEvent::Close:
        // A window closed now would take away what the wait is for: it
        // closes when the wait is over.
        if (oggetto->isWidgetType() && static_cast<QWidget *>(oggetto)->isWindow()) {
            evento->ignore();
            auto *finestra = static_cast<QWidget *>(oggetto);
            if (!chiusure_.contains(finestra)) {
                chiusure_.append(finestra);
                mostraUltima();
            }
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(oggetto, evento);
}

} // namespace dicor
