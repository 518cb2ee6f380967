#pragma once
// The list of stored returns from which the telematic windows let the user
// choose: the catalogue rows of the declaration database and, over them, the
// marks "SI" and "NO" that the user sets one row at a time or in bulk from the
// options menu. Nothing here draws: the windows show the rows and call the
// marking routines.
#include <QList>
#include <QString>
#include <optional>

namespace dicor {

// One row of table Catalogo as the selection windows use it.
struct VoceCatalogo {
    bool inLire = false;
    QString codice;
    QString denominazione;
    QString codiceFiscale;
    QString codiceFornitura;
    QString codiceFornituraIVC;
    int campiCompilati = 0;
    QString recordB;
    bool invioComunicazione = false;

    // Name and fiscal code as the lists show them: "NAME (FISCALCODE)".
    QString ragioneSociale() const;
    // "L." for a return kept in lire, else "€".
    QString valuta() const;
};

enum class OrdineCatalogo { ChiaveAnagrafica, CodiceFiscale };

// Every catalogue row of the declaration database ("dbIVA"), in the given
// order; nullopt when the catalogue cannot be read.
std::optional<QList<VoceCatalogo>> LeggiCatalogo(OrdineCatalogo ordine);

// A fiscal code as the lists compare it: without blanks around, upper case.
QString ChiaveCodiceFiscale(const QString &codiceFiscale);

// The items of the options menu that mark or unmark many rows at once.
enum VoceMenuSelezione : int {
    SelezionaNonInviate = 2,
    SelezionaInviate = 3,
    SelezionaTutte = 4,
    EscludiNonInviate = 8,
    EscludiInviate = 9,
    EscludiTutte = 10,
    InvertiSelezione = 12,
};

struct RigaSelezione {
    VoceCatalogo voce;
    QString stato;          // "SI", "NO", ...
    bool grassetto = false; // set "SI" by the user's marking
    bool selezionata() const { return stato == u"SI"; }
    // A row whose return already went into a supply.
    bool inviata() const { return !voce.codiceFornitura.trimmed().isEmpty(); }
};

class ElencoSelezione {
public:
    void Svuota() { righe_.clear(); }
    void Aggiungi(const VoceCatalogo &voce, const QString &stato);
    int Conta() const { return int(righe_.size()); }
    const RigaSelezione &Riga(int i) const { return righe_.at(i); }
    const QList<RigaSelezione> &Righe() const { return righe_; }

    // Marks a row that is not "SI" and holds a code ("SI", bold), or unmarks
    // a row marked "SI" ("NO", plain). False when nothing changed.
    bool Cambia(int riga);
    // Whether a bulk item switches a row.
    static bool CambiaConMenu(int voceMenu, const RigaSelezione &riga);
    // Applies a bulk item to every row; answers the rows it switched.
    QList<int> ApplicaMenu(int voceMenu);
    int NumeroSelezionate() const;

private:
    QList<RigaSelezione> righe_;
};

} // namespace dicor
