#pragma once
// Every page of both returns, described once: the Modifica menu, the page
// toolbar, the editors' registry, the check marks, loading, saving and the
// recalculation all go through this table, so that a new page is one row.
//
// The rows follow the order of the Modifica menu: the communication, the
// frontispiece pages (which edit the header fields of collIVA), then the
// pages VA to VO. One last row, the list of the pages that hold data
// ("V1000001" in collV1), has no editor and no command: it is stored and
// loaded with the pages.
#include "app/mdDatiDichiarazione.h"

#include <QList>
#include <QString>

namespace dicor {

// The groups of the Modifica menu and of the page toolbar, separated from
// one another.
enum class SezionePagina {
    Comunicazione,
    Frontespizio,
    Quadri,
    Nascosta, // no command, no editor
};

struct DescrizionePagina {
    // The two letters that begin the page's field codes ("VA"); empty for
    // the communication and the frontispiece pages.
    QString lettere;
    // The command key ("QuadroVA"); empty for the hidden row.
    QString chiave;
    // The page id of its picture and layout ("QuadroVA", "ModelloCAD").
    QString paginaId;
    // The editor's window name ("frmQuadroVA").
    QString nomeForm;
    QString testoMenu;    // "Quadro V&A"
    QString suggerimento; // the page toolbar's tooltip
    int icona = -1;       // number of the command picture
    SezionePagina sezione = SezionePagina::Quadri;
    // Pages of one group share one check mark: all are marked when any of
    // them holds data. Empty: the page carries no mark.
    QString gruppoSegno;
    // The place of the page among the rows of a saved declaration (1 first);
    // 0 for the pages whose fields are header fields.
    int ordineSalvataggio = 0;
    // The pages whose values depend on this one, named in the notice shown
    // after its editor saves ("VF e il quadro VT"); empty when none do.
    QString quadriDipendenti;
    // The page's values: one collection, or one per module.
    DatiQuadro *dati = nullptr;
    ArrayModuli *moduli = nullptr;

    bool conModuli() const { return moduli != nullptr; }
    // The values of module `modulo` (the single collection for module 1 of
    // a page without modules); nullptr where the page has no such module.
    // The values are the open declaration's, not the catalogue's.
    DatiQuadro *modulo(int modulo) const;
};

// Every row, in the order of the Modifica menu.
const QList<DescrizionePagina> &CatalogoPagine();

// The row of a command key, a window name, or the letters of the field codes
// ("VA"); nullptr when no row has it.
const DescrizionePagina *PaginaDaChiave(const QString &chiave);
const DescrizionePagina *PaginaDaForm(const QString &nomeForm);
const DescrizionePagina *PaginaDaLettere(QStringView lettere);

// The rows with letters (pages VA to VO and the hidden list), in the order
// they are written when a declaration is saved.
const QList<const DescrizionePagina *> &PagineInOrdineDiSalvataggio();

} // namespace dicor
