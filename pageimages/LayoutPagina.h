#pragma once
// The layouts of the pages of both returns: for every page its size in
// pixels, its title, its printed lines with their labels and every box of the
// printed form with its field code, its place and the kind of control that
// edits it. The same layout draws the page picture (cDicor2016.h) and places
// the input controls of the page editors, so the two can never disagree.
//
// The layouts are data: one JSON file per page under pageimages/layouts/,
// built into the library as Qt resources and read once, at the first call.
// Rectangles are [x, y, width, height] in pixels of the picture. A file holds:
//   "pagina"        the page id; "ordine" its place in the form (1 first);
//                   "dimensione" [width, height] of the picture
//   "titolo", "descrizione", "intestazione" (the title band's rectangle)
//   "maiuscolo"     true for a page whose every box is kept in capitals: its
//                   fields turn what is typed or loaded to capitals, and the
//                   value is stored and written so (the rule of each box says
//                   it, pages/RegoleCaselle.h)
//   "elementi"      print only: {"tipo": "sezione" | "testo" | "paragrafo" |
//                   "cornice" | "segno", "rect", "testo", "stile", "allinea"}
//   "righi"         the printed lines in reading order: {"codice", "etichetta",
//                   "rect", optional "rect_etichetta", "campi": [...]}, each
//                   box {"codice", "controllo": "testo" | "casella" | "combo" |
//                   "opzione", "formato": "testo" | "importo" | "centrato" |
//                   "data", "rect", "didascalia", optional "rect_didascalia"
//                   (or "sopra": true for a caption just above the box),
//                   optional "stile" ("normale" | "valuta" | "data" |
//                   "codicefiscale" | "partitaiva" | "numeri" |
//                   "alfanumerico"; by default the one of the format),
//                   "lunghezza" and "decimali"; for a drop-down list
//                   "voci", its lines in order; "minimo" and "massimo",
//                   whole numbers, the bounds the input field keeps;
//                   "obbligatorio", the name the page gives a box it
//                   requires ("Il campo Partita iva è obbligatorio!")}.
// The lines and the bounds are also the rules' (pages/RegoleCaselle.h): a
// box accepts nothing its page refuses.
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

namespace dicor {

// The control that edits a box of the printed page.
enum class TipoControllo {
    TextBox,
    CheckBox,
    ComboBox,
    OptionButton,
};

// How the printed box shows its content: free text (left-aligned), an amount
// in whole euros (right-aligned, the page prints ",00" after the box), a code
// or a fiscal code (centred), a date (centred).
enum class FormatoCampo {
    Testo,
    Importo,
    Centrato,
    Data,
};

// How the input field of a box checks and shows what is typed (the page
// editors turn it into the field's style).
enum class StileCampo {
    Normale,
    Valuta,
    Data,
    CodiceFiscale,
    PartitaIva,
    Numeri,
    CodiceAlfanumerico,
};

// One box of the printed page.
struct CampoPagina {
    QString codice;          // the field code, also the control's name ("VA004003", "B24m")
    QRect rect;              // place on the page picture, in pixels
    TipoControllo tipo = TipoControllo::TextBox;
    FormatoCampo formato = FormatoCampo::Testo;
    QString didascalia;      // the box's own short caption ("Imposta", "Codice fiscale"); may be empty
    QString etichetta;       // full label: line code, line label and caption ("VE1 ... - Imposta")
    QString rigo;            // code of the printed line that holds it ("VE1"); empty on the frontispiece
    QRect rectDidascalia;    // where the picture prints the caption; empty when it does not
    // The input field's defaults: its style, its length (0: the style's
    // own) and its decimals (-1: the style's own; an amount has none).
    StileCampo stile = StileCampo::Normale;
    int lunghezza = 0;
    int decimali = -1;
    // A drop-down list's lines, in order; each entry's line begins with its
    // code (blanks may come first), as do the lines that go on with its
    // text; titles and blank lines carry none. Empty for other controls.
    QStringList voci;
    // The bounds the input field keeps (a number, an amount); none when unset.
    std::optional<int> minimo;
    std::optional<int> massimo;
    // The name of a box the page requires, as its message says it ("Il
    // campo Partita iva è obbligatorio!"): its field refuses OK while empty,
    // and no supply holds a return without it. Empty for any other box.
    QString obbligatorio;

    // Alignment of the text inside the control, from the format.
    Qt::Alignment allineamento() const;
};

// One printed line of the page: its code, its label and the boxes it holds.
struct RigoPagina {
    QString codice;          // "VC13"; empty for an unnumbered group of boxes
    QString etichetta;       // the printed label
    QRect rect;              // the band of the page the line occupies
    QRect rectEtichetta;     // where the label is printed; empty: beside the line code
    QList<int> campi;        // indexes into PageLayout::campi, left to right
};

// Print that belongs to the picture only: section bands, column headings,
// notes, paragraphs, frames, and the places of the marks of page VL.
struct ElementoPagina {
    enum class Tipo { Sezione, Testo, Paragrafo, Cornice, Segno };
    Tipo tipo = Tipo::Testo;
    QRect rect;
    QString testo;           // for a mark: its name ("VA")
    QString stile;           // Testo: "normale", "grassetto", "piccolo", "titolo", "corsivo", "grande"
    Qt::Alignment allineamento = Qt::AlignLeft | Qt::AlignVCenter;
};

struct PageLayout {
    QString nome;            // the page id ("QuadroVC", "ModelloCAD")
    int ordine = 0;          // place in the order of the form, 1 first
    QSize dimensione;        // size of the picture in pixels
    QString titolo;          // printed title ("QUADRO VC")
    QString descrizione;     // printed subtitle
    QRect intestazione;      // band of the title
    bool maiuscolo = false;  // every box of the page is kept in capitals
    QList<CampoPagina> campi;    // in the page's reading order
    QList<RigoPagina> righi;
    QList<ElementoPagina> elementi;

    // The box of a field code (letter case ignored, as the page data keys);
    // nullptr when the page has no such box.
    const CampoPagina *campo(const QString &codice) const;
    // The places of the marks (page VL), by name; an empty list elsewhere.
    QList<const ElementoPagina *> segni() const;
};

// The layout of a page by its page id, in any letter case: "ModelloCAD",
// "Informativa", "DatiAnagrafici", "Attestazioni", "QuadroVA" ... "QuadroVX".
// nullptr for any other name. The layouts live until the program ends. The
// first call reads every layout; a damaged built-in layout (a fault of the
// build, which the tests rule out) raises fv::FvError.
const PageLayout *LayoutPagina(const QString &nome);

// Every page layout, the communication first, then the frontispiece pages and
// the pages VA to VX in the order of the form.
const QList<const PageLayout *> &LayoutPagine();

} // namespace dicor
