#pragma once
// What a termination of the program (a logout) must know for certain before
// it closes anything: which windows are in their own loop, and whether a
// window's own work is under way. Each is held, while it lasts, by an object
// on the stack of the code that runs it.
//
//     fv::LavoroInCorso lavoro;          // an upload, a pass over the returns,
//     ...                                // an import, writing a file, a wait
//
//     fv::CicloFinestra ciclo(&dialogo); // a window's own loop
//     dialogo.exec();
//
// A work stops only as its own stop ends it (its Esc key, its "Annulla" or
// "Interrompi"), at its next safe point; the termination gives it that stop
// and waits for it, and closes no window while a work or the loop of a
// window it has left is still on the stack.
#include <QObject>
#include <QPointer>
#include <QString>

namespace fv {

class LavoroInCorso {
public:
    LavoroInCorso();
    ~LavoroInCorso();
    LavoroInCorso(const LavoroInCorso &) = delete;
    LavoroInCorso &operator=(const LavoroInCorso &) = delete;

    // Whether any window's own work is under way.
    static bool Attivo();
};

class CicloFinestra {
public:
    explicit CicloFinestra(QObject *finestra);
    ~CicloFinestra();
    CicloFinestra(const CicloFinestra &) = delete;
    CicloFinestra &operator=(const CicloFinestra &) = delete;

    // The innermost loop still running: whether there is one, and its window
    // (null once the window is gone while its loop has not returned yet).
    static bool Aperto();
    static QObject *Ultima();
    // Whether `finestra` is in a loop of its own.
    static bool InCiclo(const QObject *finestra);

private:
    QPointer<QObject> finestra_;
    CicloFinestra *precedente_;
};

// The program has been asked to end (set once, by the termination).
void ImpostaTermineRichiesto(bool richiesto);
bool TermineRichiesto();

// A work's own stop question ("Si è sicuri di voler interrompere ...?"): true
// when its answer is Yes. Asked as every question is; once the program has
// been asked to end, the answer is Yes without asking, as the user's, so that
// the work ends after the item in hand.
bool ConfermaInterruzione(const QString &domanda, int stile, const QString &titolo);

} // namespace fv
