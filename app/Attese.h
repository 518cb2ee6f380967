#pragma once
// The waits of the program's thread for something outside the program: a
// network mount's memory of a file to pass, a staging folder of another
// user to stand still, another installation to finish its turn on the
// archive. In the main window such a wait says what it waits for and where
// (a message in the status bar, with a bar of the time gone), and the
// window's events keep running meanwhile: it repaints, it can be moved, its
// timers tick; but no command can be started until the wait is over (the
// main window's commands are refused, no click or key reaches any window,
// and a window is not closed). On any other thread, and where no main window
// shows it (the companion, the command-line tools, the tests of the core),
// the wait is a plain sleep.
//
//     AttesaConMessaggio attesa(QStringLiteral("Attesa che ... '%1'...").arg(cartella), durata);
//     while (...)
//         attesa.pausa(50);
#include <QString>
#include <atomic>

namespace dicor {

// What the main window does for a wait.
class VisualizzaAttesa {
public:
    virtual ~VisualizzaAttesa() = default;
    // A wait begins (waits may nest): `messaggio` says what for and where,
    // `durata` how long it lasts at most (ms; 0 when that is not known).
    // False when no window can show it now: the wait is then a plain sleep,
    // and fine() is not called.
    virtual bool inizia(const QString &messaggio, qint64 durata) = 0;
    // Lets the window's events run for `millisecondi`, or until
    // `interrompi` (if given) is set.
    virtual void pausa(qint64 millisecondi, const std::atomic<bool> *interrompi) = 0;
    // The wait begun last is over.
    virtual void fine() = 0;
};

// Installs the display (not owned; nullptr removes it). Returns the previous.
VisualizzaAttesa *ImpostaVisualizzaAttesa(VisualizzaAttesa *v);

// True while a wait shows in the main window: commands are refused then.
bool AttesaInCorso();

// One wait, with its message. The window shows it from its first pause to
// its destruction.
class AttesaConMessaggio {
public:
    explicit AttesaConMessaggio(QString messaggio, qint64 durata = 0);
    ~AttesaConMessaggio();
    AttesaConMessaggio(const AttesaConMessaggio &) = delete;
    AttesaConMessaggio &operator=(const AttesaConMessaggio &) = delete;

    // Waits `millisecondi`, in the window with its events running, or sleeps;
    // returns early once `interrompi` (if given) is set.
    void pausa(qint64 millisecondi, const std::atomic<bool> *interrompi = nullptr);

private:
    QString messaggio_;
    qint64 durata_ = 0;
    bool guardata_ = false; // whether the window was asked
    bool mostrata_ = false; // whether the window shows it
};

// The texts of the waits: `cartella` as the user sees it (native
// separators, without the separator at its end).
QString CartellaPerMessaggio(const QString &cartella);

} // namespace dicor
