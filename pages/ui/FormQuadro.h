#pragma once
// The page editor: a fixed dialog that shows the picture of a printed page
// in a scrolling viewport, with one input control over each box of the page,
// the module tabs on the pages with modules and the OK / Annulla / Applica
// button bar. Every page editor derives from it and adds its bindings.
//
// Inside the window: `picForm` (the viewport, a framed panel) holds
// `picClient` (the picture, sized to it), which holds the input controls,
// each named by its field code and placed from the page's layout
// (pageimages/LayoutPagina.h). `VScroll` moves `picClient` by whole pixels;
// a field that gets the focus scrolls itself into view through it.
//
// Life of a page:
//   auto *p = new frmQuadroVC;          // a derived page
//   p->Carica();                        // layout, bindings, values, extra step
//   p->show();                          // or exec() for a modal one
// A header page first brings the header to what the header rule keeps
// (pages/RegoleFrontespizio.h) and tells what it dropped or changed.
// Loading disables the main window (not the page); closing the page releases
// its field objects and enables and activates the main window again.
//
// Closing: OK stores the page and saves the declaration, closing only when
// every field passes; Applica does the same and stays open; Annulla and the
// close box ask (through DomandaChiusura) when a field was edited; Esc and
// ChiudiQuadro close at once and drop the edits.
//
// On a page with modules a module switch stores the module left in memory;
// those values, and any the page itself wrote into the model (DatiModificati),
// count as edits until the declaration is saved from the page: Annulla and
// the close box ask about them, and closing without saving (No, Esc,
// ChiudiQuadro) puts the page's modules back as they were loaded or last
// saved.
#include "pages/RegoleFrontespizio.h"
#include "app/mdDatiDichiarazione.h"
#include "app/ui/FinestraPrincipaleQt.h"
#include "pages/GeometriaPagina.h"
#include "pages/ui/mdServiziPagina.h"

#include "classlib/ui/FVControls.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>

#include <optional>

class QFrame;
class QLabel;
class QScrollBar;

namespace dicor {

class FVButton;
class SchedeModuli;
struct PageLayout;

// The picture of a page by its page id.
QPixmap CaricaImmaginePagina(const QString &paginaId);

class FormQuadro : public QDialog {
    Q_OBJECT
public:
    // A page with one collection of values (`dati`, not owned).
    // `nomeForm` is the window's name ("frmQuadroVC"), `paginaId` the page
    // id of its picture and layout ("QuadroVC"). The window has no parent
    // widget: the main window it belongs to is disabled while it is open.
    FormQuadro(const QString &nomeForm, const QString &paginaId, DatiQuadro *dati);
    // A page with modules: one collection per module of `moduli` (not owned).
    FormQuadro(const QString &nomeForm, const QString &paginaId, ArrayModuli *moduli);
    // The page of the catalogue under the command key `chiave`
    // ("QuadroInformativa"): its window name, page id and values.
    explicit FormQuadro(const QString &chiave);
    ~FormQuadro() override;

    // Loads the page: module tabs, layout, bindings, values, extra step.
    void Carica();

    const QString &PaginaId() const { return paginaId_; }
    const PageLayout *Layout() const { return layout_; }
    bool ConModuli() const { return moduli_ != nullptr; }
    // The module shown (1-based); 1 on a page without modules.
    int ModuloCorrente() const { return moduloCorrente_; }
    // The values of the page, or of the module shown.
    DatiQuadro &DatiCorrenti();
    const CampiPagina &aControlli() const { return aControlli_; }

    QFrame *picForm() const { return picForm_; }
    QLabel *picClient() const { return picClient_; }
    QScrollBar *VScroll() const { return VScroll_; }
    // nullptr on a page without modules.
    SchedeModuli *tabModulo() const { return tabModulo_; }
    FVButton *cmdButton() const { return cmdButton_; }
    // The control of a field code (letter case ignored); nullptr when none.
    QWidget *Controllo(const QString &codice) const;
    // The field object bound to a field code; nullptr when none.
    FVControls *Campo(const QString &codice) const;
    // Registers the exclusions (SePienoAzzera) and dependencies
    // (SeVuotoAzzera) of a header page from its one description
    // (pages/RegoleFrontespizio.h), in the order given there.
    void RegistraLegami(PaginaFrontespizio pagina);
    // The recalculation field (nullptr unless the page activated it).
    FVControls *txtHidden() const { return txtHidden_; }
    // The geometry used by the last layout.
    const GeometriaPagina &Geometria() const { return geometria_; }

    // A press of the button bar: 0 OK, 1 Annulla, 2 Applica; others nothing.
    void PulsanteQuadro(int indice);
    // Closes the page from code: no question, edits dropped.
    void ChiudiQuadro();
    // Moves the page to the scroll bar's value.
    void ScorriPagina();
    // True once the page is closed and its field objects released.
    bool Scaricata() const { return scaricata_; }

signals:
    // The page closed and released its field objects.
    void Scaricato();

protected:
    // The page's bindings: create the field objects with Collega (in the
    // page's binding order) and set their styles, limits, formulas,
    // exclusions and dependencies.
    virtual void InizializzaControlli() = 0;
    // The page's own step after every load and every module switch, once
    // the fields of module 1 only are shown or hidden (SoloPrimoModulo).
    virtual void DopoCaricamento() {}
    // The page's recalculation, run by every change of the recalculation
    // field (see AttivaRicalcolo) through RicalcolaPagina.
    virtual void Ricalcola() {}
    // Runs first when the page closes, before its field objects are released.
    virtual void AllaChiusura() {}
    // Runs once a load or a module switch is over: values, extra step,
    // summary section and dependent fields all in place.
    virtual void CaricamentoConcluso() {}
    // Runs right before the page is checked and stored (OK, Applica, a
    // module switch, the closing question), so that what the page computes
    // is current when it is stored.
    virtual void PrimaDiMemorizzare() {}
    // True while a load or a module switch is filling the fields, up to
    // CaricamentoConcluso.
    bool InCaricamento() const { return inCaricamento_; }

    // Binds a field object to the control of `codice` with a style, gives it
    // the page's scroll bar and appends it to aControlli. nullptr (and
    // nothing appended) when the page has no such control.
    FVControls *Collega(const QString &codice, enumSTILE stile);
    // The same with the style, length and decimals that the page's layout
    // gives the box.
    FVControls *Collega(const QString &codice);
    // Binds, line after line, the boxes of the printed lines `prefisso`
    // `da` to `a` ("VC" 1 to 12: VC1 ... VC12) with their layout defaults;
    // one list per line, its boxes left to right.
    QList<QList<FVControls *>> CollegaRighi(const QString &prefisso, int da, int a);
    // The recalculation field: a hidden amount field outside aControlli
    // whose every change runs Ricalcola. Pages make it the FvSOMMA target of
    // the fields whose edits must rerun their calculation.
    FVControls *AttivaRicalcolo();
    // Runs Ricalcola unless a run is under way or the page is closed: what
    // a run writes changes the recalculation field again, and one run is
    // enough. Pages run their recalculation from code through it.
    void RicalcolaPagina();
    // Fields that exist on module 1 only (a summary section, a whole page):
    // on a higher module they are hidden, emptied and left unmarked after
    // every load and module switch, so storing that module drops them. A
    // declaration without a number of modules shows them always.
    void SoloPrimoModulo(const QList<FVControls *> &campi);
    // The page changed values of its modules in the model beyond the fields
    // shown: they are saved with the next save from the page, asked about
    // when it is closed, and dropped when it is closed without saving.
    void DatiModificati();
    // A rate line: the taxable amount gives its tax at `aliquota` percent
    // (7.3 for 7,3 %, exact) and feeds `totaleImponibile`; the tax feeds
    // `totaleImposta`.
    static void RigoAliquota(FVControls *imponibile, FVControls *imposta, double aliquota,
                             FVControls *totaleImponibile, FVControls *totaleImposta);
    static void RigoAliquota(FVControls *imponibile, FVControls *imposta, fv::Currency aliquota,
                             FVControls *totaleImponibile, FVControls *totaleImposta);
    // Binds the rate lines and the totals that the calculation model
    // describes for this page (pages/ModelloCalcolo.h), among the fields
    // bound so far; a box the page does not bind is left out.
    void FormuleDalModello();
    // A field that the page only shows (a value another page gives it, a
    // result of the page): disabled and bold, as a total is, and left
    // disabled by the fields it depends on. Nothing happens for nullptr.
    static void SoloVisualizzato(FVControls *campo);

    void closeEvent(QCloseEvent *e) override;
    // A taller window shows more of the page.
    void resizeEvent(QResizeEvent *e) override;
    // The mouse wheel over the page scrolls it; a page that fits its
    // viewport (no scroll bar) stays put.
    bool eventFilter(QObject *o, QEvent *e) override;
    void reject() override;

private:
    void Costruisci();
    void CreaControlli();
    void PreparaSchedeModuli();
    void ImpostaPagina();
    // Places the viewport, its bar, the tabs and the button bar.
    void DisponiParti(const GeometriaPagina &g);
    void CambioModulo(int indice);
    // A press on the page picture at `punto` (picture pixels) that no box took.
    void ClicSullaPagina(const QPoint &punto);
    // A header page (its values collIVA or collIVC): the header brought to
    // the header rule's form, what was dropped or changed told.
    void FrontespizioComeLeSuePagine();
    void CaricaValori();
    void AzzeraDipendenti();
    void VisualizzaSezioneRiepilogo();
    bool ChiediChiusura();
    void MemorizzaIstantanea();
    void Scarica();
    void RilasciaControlli();
    void AbilitaPrincipale(bool abilita, bool fuoco);

    QString paginaId_;
    const PageLayout *layout_ = nullptr;
    DatiQuadro *dati_ = nullptr;
    ArrayModuli *moduli_ = nullptr;
    int moduloCorrente_ = 1;

    QFrame *picForm_ = nullptr;
    QLabel *picClient_ = nullptr;
    QScrollBar *VScroll_ = nullptr;
    SchedeModuli *tabModulo_ = nullptr;
    FVButton *cmdButton_ = nullptr;
    QHash<QString, QWidget *> controlli_; // by folded field code
    FVControls *txtHidden_ = nullptr;
    CampiPagina aControlli_;
    QList<FVControls *> soloPrimoModulo_;
    // The page's modules as loaded or last saved, and whether the model
    // holds changes of them that are not saved.
    std::optional<ArrayModuli> istantanea_;
    QString codiceIstantanea_;
    bool datiModificati_ = false;
    GeometriaPagina geometria_;

    bool caricata_ = false;
    bool scaricata_ = false;
    bool inCaricamento_ = false;
    bool inRicalcolo_ = false;
    bool daCodice_ = false;
};

} // namespace dicor
