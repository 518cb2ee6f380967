#pragma once
// Progress of a long operation in the main window's status bar. The caller
// starts the display, advances it after every step and ends it:
//
//     MostraProgresso(0, n + 1, "Creazione file telematico...");
//     for (...) { ...; AvanzaProgresso(); }
//     NascondiProgresso();
//
// Without a main window (tests, tools) the calls do nothing.
#include <QString>

namespace dicor {

class VisualizzaProgresso {
public:
    virtual ~VisualizzaProgresso() = default;
    virtual void mostra(int minimo, int massimo, const QString &messaggio) = 0;
    virtual void imposta(int valore) = 0;
    virtual int valore() const = 0;
    virtual void nascondi() = 0;
};

// Installs the display (not owned; nullptr removes it). Returns the previous.
VisualizzaProgresso *ImpostaVisualizzaProgresso(VisualizzaProgresso *v);

// Hides the taxpayer, currency and modules panels, shows `messaggio` in the
// message panel (an empty message leaves that panel as it was) and lays the
// bar, from `minimo` to `massimo` at 0, over the last panel.
void MostraProgresso(int minimo, int massimo, const QString &messaggio);
// Adds `passi` to the bar's value (never beyond its maximum) and lets the
// window repaint.
void AvanzaProgresso(int passi = 1);
// Sets the bar's value.
void ImpostaProgresso(int valore);
int ValoreProgresso();
// Hides the bar; the status bar shows the open return again.
void NascondiProgresso();

} // namespace dicor
