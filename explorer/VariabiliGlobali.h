#pragma once
// The program-wide named values that the explorer control's menu pages, list
// queries and look-ups refer to by name. The program that hosts the control
// puts the values there; names compare without regard to letter case.
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace dicor {

class VariabiliGlobali {
public:
    void Imposta(const QString &chiave, const QVariant &valore);
    void Rimuovi(const QString &chiave);
    void Svuota();
    bool Contiene(const QString &chiave) const;
    // The value under `chiave`; nullopt when there is none.
    std::optional<QVariant> Valore(const QString &chiave) const;
    // The value as text ("True" / "False" for a truth value); nullopt when
    // there is none.
    std::optional<QString> Testo(const QString &chiave) const;

private:
    // Lower-case name -> value.
    QMap<QString, QVariant> valori_;
};

// The one collection of the program, created empty on first use.
VariabiliGlobali &colVariabiliGlobali();

// A value as the pages and queries see it: "True" or "False" for a truth
// value, otherwise its text as the Italian settings write it.
QString TestoVariabile(const QVariant &valore);

} // namespace dicor
