#pragma once
// The main window's part in the program's waits for what lies outside it
// (app/Attese.h): while one lasts, its message is in the status bar with a
// bar of the time gone (over whatever progress was shown, which comes back
// after it), the menu bar and the toolbars are disabled, the pointer is an
// hourglass, and the window's events keep running: it repaints and can be
// moved, timers tick; but no click or key reaches any window of the program
// and no window closes, so that nothing can start again what is under way.
// Without a visible main window a wait is a plain sleep.
#include "app/Attese.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class QWidget;

namespace dicor {

class frmMain;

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
};

} // namespace dicor
