#pragma once
// The main window's part in the program's waits for what lies outside it
// (app/Attese.h): while one lasts, its message is in the status bar with a
// bar of the time gone (over whatever progress was shown, which comes back
// after it), the menu bar and the toolbars are disabled, the pointer is an
// hourglass, and the window's events keep running: it repaints and can be
// moved, timers tick; but no click or key reaches any window of the program
// and no window closes, so that nothing can start again what is under way.
// A window asked to close meanwhile (its close box, "Esci", the system's
// termination request) is closed once the wait and the work it was part of
// are over, and the status bar says so while the wait lasts.
// Without a visible main window a wait is a plain sleep.
#include "app/Attese.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace dicor {

class frmMain;

// Before the wait's message once a window was asked to close during it.
extern const QString PrefissoChiusuraRinviata;

// Installed while it exists (the display in place before comes back after).
class AttesaPrincipale : public QObject, public VisualizzaAttesa {
public:
    AttesaPrincipale();
    ~AttesaPrincipale() override;

    bool inizia(const QString &messaggio, qint64 durata) override;
    void pausa(qint64 millisecondi, const std::atomic<bool> *interrompi) override;
    void fine() override;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    struct Livello {
        QString messaggio;
        int durata = 0;
        QElapsedTimer tempo;
    };
    // The wait begun last, in the status bar.
    void mostraUltima();
    void aggiornaBarra();
    // What the status bar showed before the first wait, back again.
    void ripristina();
    // Idle again where the windows asked to close during a wait may close.
    bool siPuoChiudere() const;
    // The windows asked to close during a wait, closed once the program is
    // idle again where they may close: a moment later, when the event loop
    // has run what was ready, and only if it is still so.
    void chiudiRinviate();
    void chiudiOra();

    VisualizzaAttesa *precedente_ = nullptr;
    QList<Livello> livelli_;
    QPointer<frmMain> finestra_;
    struct {
        bool barra = false;
        int minimo = 0;
        int massimo = 0;
        int valore = 0;
        bool messaggioVisibile = false;
        QString messaggio;
    } prima_;
    // The menu bar and the toolbars, each with whether it was enabled.
    QList<QPair<QPointer<QWidget>, bool>> comandi_;
    // The windows asked to close during the wait, to close after it, and
    // the watch for the moment they may.
    QList<QPointer<QWidget>> chiusure_;
    QMetaObject::Connection inOzio_;
    QTimer consegna_;
    // The event loop's depth when the first wait began.
    int livelloInizio_ = 0;
};

} // namespace dicor
