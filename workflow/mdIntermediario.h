#pragma once
// The intermediary who commits to the telematic filing: the data the wizard
// collects, the checks of its steps, the keystroke rule of its date field,
// and the pass that writes the data into every stored declaration (the
// section "IMPEGNO ALLA PRESENTAZIONE TELEMATICA" of the communication and of
// the annual return).
//
// Nothing here shows a window: questions and messages go through
// fv::interaction(), progress and the interrupt request through the hooks of
// AvanzamentoAssegnazione.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace dicor {

// Steps of the wizard.
enum PassoIntermediario : int {
    PassoIntroduzione = 0,
    PassoCodiceFiscale = 1,
    PassoNumeroCAF = 2,
    PassoDataImpegno = 3,
    PassoImpegnoFirma = 4,
    PassoRiepilogo = 5,
};

// What the wizard collects, with the initial state of its controls.
struct DatiIntermediario {
    bool comunicazione = false; // the annual VAT data communication
    bool dichiarazione = true;  // the annual return
    QString codiceFiscale;
    QString numeroCAF;
    QString dataImpegno; // "dd/mm/yyyy" once the step is checked; may be empty
    // Who prepared the returns: the taxpayer (true) or the one who sends them
    // (false). The two boxes of the step are exclusive, one always ticked.
    bool predispostaDalContribuente = false;
    bool firma = true;
};

inline constexpr int LunghezzaCodiceIntermediario = 16;
inline constexpr int LunghezzaNumeroCAF = 5;
inline constexpr int LunghezzaDataImpegno = 10;

// ------------------------------------------------------------ step checks

// Checks the step: false when it is acceptable (the wizard moves on), true
// when the user stays on it. Messages and the question on a missing date go
// through fv::interaction(). The fiscal code comes back in upper case without
// blanks, an accepted date as "dd/mm/yyyy" (empty when the user chose to go on
// without it).
bool ControllaPasso(int passo, DatiIntermediario &dati);

// The date as "dd/mm/yyyy" when the text reads as one (day, month, year;
// two-digit years 00-29 in the 2000s); empty when it does not.
QString DataImpegnoNormalizzata(const QString &testo);

// ------------------------------------------------------- date keystrokes

// What a key typed into the date field does.
struct EsitoTasto {
    enum Azione {
        Normale,   // the field handles the key itself (Backspace, Tab, ...)
        Scartato,  // the key is dropped, nothing changes
        Riscritto, // the key is consumed: the field gets `testo`, caret `cursore`
    } azione = Normale;
    QString testo;
    int cursore = 0;
};

// The rule of the date field for `tasto` typed into `testo` with the caret at
// `cursore` and `selezione` characters selected from it: control keys pass;
// any other key but a digit is dropped; a digit typed when the text has 1 or 4
// characters is appended followed by "/", one typed when it has 2 or 5 and
// does not end in "/" is appended after a "/" (caret at the end in both
// cases); any other digit replaces the selection or is inserted at the caret,
// unless the field is full.
EsitoTasto TastoDataImpegno(const QString &testo, int cursore, int selezione, QChar tasto);

// ----------------------------------------------------------------- summary

// The labels and values of the summary, in the order shown.
QList<QPair<QString, QString>> RiepilogoIntermediario(const DatiIntermediario &dati);

// ---------------------------------------------------------- fields written

// One field of the section: stored with its value, removed when the value
// is empty or "0"; the header it joins is then stored as the save stores
// it.
struct CampoIntermediario {
    QString nomeCampo;
    QString valore;
};
// The fields of the communication ("B40" to "B45") and of the annual return
// ("B89", "B91", "B87" removed, "B92", "B93"), in the order written.
QList<CampoIntermediario> CampiComunicazione(const DatiIntermediario &dati);
QList<CampoIntermediario> CampiDichiarazione(const DatiIntermediario &dati);

// ------------------------------------------------------------------ the pass

// Hooks of the running pass; any may be empty.
struct AvanzamentoAssegnazione {
    std::function<void(int massimo)> inizia; // the bar from 0 to `massimo`
    std::function<void()> avanza;            // one step further
    std::function<void()> cedi;              // let the window repaint
    std::function<bool()> interrotta;        // the user asked to stop
};

struct EsitoAssegnazione {
    bool elencoLeggibile = true; // false: the catalogue could not be read, nothing written
    QString erroreElenco;        // why it could not be read, as the user is told it
    bool interrotta = false;
    int aggiornate = 0;             // declarations written
    QStringList nonAggiornate;      // codes left as they were after a failure or a refusal
    QStringList motivi;             // why, for each of nonAggiornate in its order, in Italian
    // The header values of the declarations written that were stored
    // otherwise than their page keeps them (small letters, blanks before
    // them) and are now written as it does: "ROSSI: B13 (memorizzato come
    // \"MARIO\": \"mario\" scritto in maiuscolo)".
    QStringList riscritti;
};

// Writes the data into every declaration of the catalogue of "dbIVA". The
// open declaration is closed first (without saving). Each declaration is
// written in its own transaction: a failure leaves it as it was and the pass
// goes on with the next one. A table that does not exist, and a table whose
// header holds no more than one row (the fiscal code), is left alone. The
// header of every table written, with the intermediary's fields, is judged
// by the save's own check and written by the save's own row writing
// (IntestazioneAmmessa, ScriviIntestazione): each value is stored as the
// save stores it, every value stored otherwise than it stood is named
// (EsitoAssegnazione::riscritti), and a return holding a value the save
// refuses is left as it was, with the save's reason. The catalogue row gets
// InvioComunicazione when the communication was written and the annual
// return's record B, rebuilt from its header as written, when the annual
// return was written, and the fiscal code and name the save would write. A
// table that cannot be read is named as every damage is told. The interrupt
// request is looked at after each declaration.
EsitoAssegnazione AssegnaDatiIntermediario(const DatiIntermediario &dati, const AvanzamentoAssegnazione &avanzamento);

// The message that closes the pass, with its style (for fv::MsgBox, title
// TitoloDatiIntermediario), and the values written again as their page keeps
// them (the text ends by introducing them; for fv::MsgBoxElenco when there
// are any). Each declaration left as it was is named on a line of its own,
// with why.
struct MessaggioFine {
    QString testo;
    int stile = 0;
    QStringList elenco;
};
MessaggioFine MessaggioFineAssegnazione(const EsitoAssegnazione &esito);

inline const QString TitoloDatiIntermediario = QStringLiteral("Dati intermediario");

} // namespace dicor
