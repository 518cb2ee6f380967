#pragma once
// The configuration that a menu page carries in hidden elements found by id,
// read once when the page has loaded, in a fixed order. Every required
// element is checked before anything is applied, so a faulty page is
// reported once and changes nothing.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>
#include <variant>

namespace dicor {

class VariabiliGlobali;

// What a loaded page shows of itself: the text of every element that has an
// id, and the client width of its body in pixels.
struct ElementiPagina {
    QHash<QString, QString> testi;
    int larghezzaCorpo = 0;

    bool Contiene(const QString &id) const { return testi.contains(id); }
};

// The button bar of one input card.
struct PulsantiScheda {
    int nPulsanti = 0;           // 0 none, 1 Modifica, 2 Aggiungi + Elimina, 3+ all three
    bool lSchedeInterne = false; // the buttons work through internal sub-cards

    bool operator==(const PulsantiScheda &) const = default;
};

struct ConfigurazionePagina {
    int nSchedeInput = 0;
    QString comandoSchedeInput;          // caption of OK on the input cards
    QStringList titoliSchedeInput;       // one per input card
    QVector<PulsantiScheda> pulsantiScheda; // one per input card
    int nSchedeStampa = 0;
    QStringList titoliSchedeStampa;      // one per print card (empty when missing)
    long idHelp = 0;
    QStringList macro;
    QStringList variabili;
    QString sqlSelect, sqlFrom, sqlWhere;
    QVariantList parametriWhere;         // the values of the "?" of sqlWhere
    // With a list (sqlFrom not empty):
    QStringList chiaviRicerca;           // a single empty entry when there are none
    QStringList campiIntestazione;
    std::optional<QString> titoloElenco; // nullopt when the page lacks it

    bool Elenco() const { return !sqlFrom.isEmpty(); }
    // Sum of the buttons of every card.
    int TotalePulsanti() const;
};

// Why a page cannot be used.
struct ErrorePagina {
    QString elemento; // the element at fault (empty: the page as a whole)
    QString motivo;   // Italian text for the user
};

// Reads the configuration in the page's fixed order. The hidden input
// txtInterfaceVB, through which the page receives messages, is required too.
std::variant<ConfigurazionePagina, ErrorePagina> LeggiConfigurazione(const ElementiPagina &pagina);

// A count of the page: a whole number 0..255 written in digits (blanks around
// it allowed); nullopt otherwise.
std::optional<int> LeggiConteggio(const QString &testo);
// A button-bar setting: a number (empty text is 0), optionally followed by
// "*"; nullopt when it is no such text.
std::optional<PulsantiScheda> LeggiPulsantiScheda(const QString &testo);

// The three query parts with their placeholders replaced (QueryElenco.h):
// {name} in the select part and a [name] that stands for a table in the from
// part are names written in place; [name] in the where part becomes a bound
// parameter (parametriWhere). A name that has no value, a value that is not a
// plain name where a name is expected, or a value anywhere but in the where
// part is an error of the page.
std::optional<ErrorePagina> SostituisciSegnapostiElenco(ConfigurazionePagina &configurazione,
                                                        const VariabiliGlobali &valori);

} // namespace dicor
