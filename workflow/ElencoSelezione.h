#pragma once
// The list of stored returns from which the telematic windows let the user
// choose: the catalogue rows of the declaration database and, over them, the
// marks "SI" and "NO" that the user sets one row at a time or in bulk from the
// options menu. Nothing here draws: the windows show the rows and call the
// marking routines.
//
// The list of the supply and print files adds two marks: "NO*" for a return
// that lacks the intermediary's data and may go into a supply only alone, and
// "SI*" for such a return chosen alone. The file takes every row whose mark
// begins with "SI".
#include "app/TestiElenco.h"
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>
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
    // The stored record B (1,900 characters); empty when the row was read
    // without it, and then `sintesiB` says what the lists need of it.
    QString recordB;
    bool invioComunicazione = false;
    struct SintesiRecordB {
        bool presente = false;    // it holds more than blanks
        QString intermediario;    // characters 1724 to 1739 (the intermediary's fiscal code)
    };
    std::optional<SintesiRecordB> sintesiB;

    // Whether record B holds more than blanks.
    bool haRecordB() const;
    // The intermediary's fiscal code in record B, blanks trimmed.
    QString intermediarioRecordB() const;
    // Name and fiscal code as the lists show them: "NAME (FISCALCODE)".
    QString ragioneSociale() const;
    // "L." for a return kept in lire, else "€".
    QString valuta() const;
};

enum class OrdineCatalogo { ChiaveAnagrafica, CodiceFiscale };

// Whether the rows carry record B in full, or only what the lists need of it
// (the writer of the file reads it again for the returns it writes).
enum class RecordBCatalogo { Intero, Sintesi };

// Every catalogue row of the declaration database ("dbIVA"), in the given
// order; nullopt when the catalogue cannot be read.
std::optional<QList<VoceCatalogo>> LeggiCatalogo(OrdineCatalogo ordine,
                                                 RecordBCatalogo recordB = RecordBCatalogo::Intero);
// The same, each row handed to `voce` as it is read, once `righe` has been
// told how many rows the catalogue holds; false when the catalogue cannot be
// read (some rows may have been handed over by then). A catalogue that looked
// damaged on a mount that shows files late is read again whole: `righe` is
// then told again before its rows come again, and the caller begins afresh.
bool LeggiCatalogo(OrdineCatalogo ordine, RecordBCatalogo recordB, const std::function<void(VoceCatalogo &&)> &voce,
                   const std::function<void(qsizetype)> &righe = {});

// Why the last LeggiCatalogo could not read the catalogue, as the user is
// told it: the archive not open, or the catalogue damaged (which file, which
// table, what to do); empty when it was read.
QString ErroreLetturaCatalogo();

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

inline const QString StatoSelezionata = QStringLiteral("SI");
inline const QString StatoEsclusa = QStringLiteral("NO");
// A return without the intermediary's data, not selected / chosen alone.
inline const QString StatoSoloSingola = QStringLiteral("NO*");
inline const QString StatoSingolaScelta = QStringLiteral("SI*");

struct RigaSelezione {
    VoceCatalogo voce;
    QString stato;          // "SI", "NO", ...
    bool grassetto = false; // set "SI" by the user's marking
    // The number of the last supply that the list shows for the row (of the
    // annual return or of the communication); empty when none.
    QString fornitura;
    // The return may go into a supply only alone ("NO*", "SI*").
    bool soloSingola = false;

    bool selezionata() const { return stato == StatoSelezionata; }
    // The row goes into the file ("SI", "SI*").
    bool daScrivere() const { return stato.startsWith(StatoSelezionata); }
    // A row whose return already went into a supply.
    bool inviata() const { return !fornitura.trimmed().isEmpty(); }
};

// The supply number a text stands for: its leading digits, after blanks;
// nullopt when it begins with none ("", "XXX").
std::optional<int> NumeroFornitura(const QString &testo);
// The number in three digits ("007").
QString TestoFornitura(int numero);
// The number proposed for the next supply when `piuAlto` is the highest one
// stored (nullopt: none): the next one, or, after 999, the lowest of 1-999
// that `usati` does not hold (999 when all are).
int ProssimaFornitura(std::optional<int> piuAlto, const QList<int> &usati = {});

// Whether a catalogue row holds an annual return: its record B is stored and
// its last save wrote page rows (a client with only the communication has
// none), so that the lists of annual returns show it.
bool HaDichiarazioneAnnuale(const VoceCatalogo &voce);

// Whether a catalogue row may go into a supply of several returns: for a
// communication when it is marked for sending, for an annual return when its
// stored record B holds the intermediary's fiscal code (columns 1724-1739).
bool HaDatiIntermediario(const VoceCatalogo &voce, bool comunicazione);

// The rows are kept compact, as a list of thousands of returns wants them:
// their texts in one block of UTF-8, their marks in a few bytes; Riga makes
// a row whole when asked.
class ElencoSelezione {
public:
    void Svuota();
    // Adds a row; its supply number is that of the annual return.
    void Aggiungi(const VoceCatalogo &voce, const QString &stato);
    // Fills the list of a supply or print file from the catalogue rows, in
    // their order. Annual returns without a stored record B are left out.
    // The rows keep no text of record B (the writer of the file reads it
    // again): their `sintesiB` says only whether it is there.
    // A supply number "XXX" counts as none. Print: every row "SI". Supply: a
    // row without the intermediary's data "NO*", one that went into a supply
    // "NO", any other "SI".
    void PreparaFornitura(const QList<VoceCatalogo> &catalogo, bool stampa, bool comunicazione);
    // The same one row at a time, after the rows already there.
    void AccodaFornitura(const VoceCatalogo &voce, bool stampa, bool comunicazione);
    // Makes room for `righe` rows in all.
    void Riserva(qsizetype righe) { righe_.reserve(righe); }
    int Conta() const { return int(righe_.size()); }
    // Row `i` made whole, and every row so (a copy: the list keeps its own).
    RigaSelezione Riga(int i) const;
    QList<RigaSelezione> Righe() const;
    // What the list shows of a row, without making it whole: its mark, type
    // and single-return flag, code, name with fiscal code and supply number.
    const QString &Stato(int i) const { return stati_.at(righe_.at(i).stato); }
    bool Selezionata(int i) const { return selezionata(righe_.at(i)); }
    bool Grassetto(int i) const { return righe_.at(i).grassetto; }
    bool SoloSingola(int i) const { return righe_.at(i).soloSingola; }
    QString Codice(int i) const { return testo(i, TCodice); }
    QString RagioneSociale(int i) const;
    QString Fornitura(int i) const;

    // Marks a row that is not "SI" and holds a code ("SI", bold), or unmarks
    // a row marked "SI" ("NO", plain). A "NO*" row is left alone (it needs
    // the question of the window and SceltaSingola). False when nothing
    // changed.
    bool Cambia(int riga);
    // Whether a bulk item switches a row; never a "NO*" row.
    static bool CambiaConMenu(int voceMenu, const RigaSelezione &riga);
    // Applies a bulk item to every row; answers the rows it switched.
    QList<int> ApplicaMenu(int voceMenu);
    int NumeroSelezionate() const;
    // Chooses the row alone: "SI*" in bold; every other row "NO" (or "NO*"
    // when it lacks the intermediary's data), plain.
    void SceltaSingola(int riga);

    // The rows that go into the file, in their order.
    QList<VoceCatalogo> DaScrivere() const;
    // The sum over the rows that go into the file of their filled fields
    // plus 1: the length of the writer's progress; 0 when none goes.
    qint64 PesoSelezione() const;
    // The highest supply number the rows show; nullopt when none.
    std::optional<int> FornituraPiuAlta() const;
    // Every supply number the rows show.
    QList<int> FornitureUsate() const;

private:
    // The texts of a row, in this order in the block.
    enum Testo : quint8 { TCodice, TDenominazione, TCodiceFiscale, TFornitura, TFornituraIVC, TRecordB,
                          TIntermediario, NumeroTesti };
    struct Compatta {
        qint32 campiCompilati = 0;
        quint16 stato = 0;     // in stati_
        quint8 fornitura = 0;  // the supply number shown: 0 none, 1 that of the annual return, 2 of the communication
        qint8 sintesi = -1;    // record B: -1 kept as text, 0 absent, 1 there
        bool inLire = false;
        bool invioComunicazione = false;
        bool grassetto = false;
        bool soloSingola = false;
        bool inviata = false;
    };
    void accoda(const VoceCatalogo &voce, const QString &stato, quint8 fornitura, bool senzaRecordB);
    // Row `i`'s text `t`, and its whole catalogue row.
    QString testo(int i, Testo t) const { return testi_.Testo(i, t); }
    VoceCatalogo voce(int i) const;
    quint16 indiceStato(const QString &stato);
    void impostaStato(Compatta &r, const QString &stato) { r.stato = indiceStato(stato); }
    bool selezionata(const Compatta &r) const { return stati_.at(r.stato) == StatoSelezionata; }
    bool daScrivere(const Compatta &r) const { return stati_.at(r.stato).startsWith(StatoSelezionata); }

    QList<Compatta> righe_;
    // The texts of the rows, NumeroTesti to a row.
    TestiElenco testi_{NumeroTesti};
    // Every mark the rows hold, each once ("", "SI", "NO", ...).
    QStringList stati_{QString()};
};

} // namespace dicor
