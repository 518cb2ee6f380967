/*
 * Links the fields of the personal data page and guards changes to the number of modules. The
 * number last accepted is kept in moduliAccettati_: loading sets it, and each finished edit of B29
 * is compared with it. A reduction that would cut off modules holding data is put to the user, and
 * a refusal puts the accepted number back in the field.
 */
#include "pages/ui/frmDatiAnagrafici.h"

#include "app/CatalogoPagine.h"
#include "pageimages/LayoutPagina.h"
#include "platform/Interaction.h"

#include <QComboBox>
#include <QLineEdit>

namespace dicor {

const QStringList &frmDatiAnagrafici::ListaNaturaGiuridica()
{
    return LayoutPagina(QStringLiteral("DatiAnagrafici"))->campo(QStringLiteral("B25"))->voci;
}

const QStringList &frmDatiAnagrafici::ListaCodiceCarica()
{
    return LayoutPagina(QStringLiteral("DatiAnagrafici"))->campo(QStringLiteral("B67"))->voci;
}

int UltimoModuloConDati()
{
    int ultimo = 0;
    for (const DescrizionePagina &p : CatalogoPagine()) {
        // Only pages with modules in the Quadri section count.
        if (!p.conModuli() || p.sezione != SezionePagina::Quadri)
            continue;
        // Searches down from the top and stops above the best found so far: with ultimo at 3, a
        // page of 5 modules is tested at 5 and 4 only.
        for (int i = p.moduli->UBound(); i > ultimo; --i)
            if (!(*p.moduli)(i).isEmpty()) {
                ultimo = i;
                break;
            }
    }
    return ultimo;
}

frmDatiAnagrafici::frmDatiAnagrafici()
    : FormQuadro(QStringLiteral("QuadroDatiAnagrafici"))
{
    setWindowTitle(QStringLiteral("DATI ANAGRAFICI"));
}

void frmDatiAnagrafici::InizializzaControlli()
{
    // In the page's binding order; styles, lengths, lists, bounds and the
    // required boxes (the VAT number, the number of modules from 1 to 255)
    // come from the layout.
    for (const char *codice :
         {"B9",  "B10", "B11", "B12",  "B13",  "B14", "B15", "B16", "B17", "B18", "B19p", "B19n", "B20p", "B20n",
          "B21", "B22", "B23", "B24m", "B24f", "B25", "B29", "B30", "B31", "B54", "B66",  "B67",  "B68",  "B69",
          "B70", "B71", "B72m", "B72f", "B73", "B74", "B75", "B81", "B82", "B83", "B84", "B86",  "B98"})
        Collega(QString::fromLatin1(codice));
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };
    // Campo's result is used unchecked here, so B25 and B67 must stay in the list linked above.
    f("B25")->LarghezzaCombo(400).Descrizione(QStringLiteral("Natura giuridica"));
    f("B67")->LarghezzaCombo(310).Descrizione(QStringLiteral("Codice carica"));

    // Checked when editing ends, not at each keystroke: typing 12 would otherwise be judged at 1.
    if (auto *moduli = qobject_cast<QLineEdit *>(Controllo(QStringLiteral("B29"))))
        connect(moduli, &QLineEdit::editingFinished, this, &frmDatiAnagrafici::ControllaModuli);
}

void frmDatiAnagrafici::DopoCaricamento()
{
    // Exclusions and dependencies, registered after loading: the page
    // shows what is stored until a source field is edited.
    RegistraLegami(PaginaFrontespizio::DatiAnagrafici);
    // The starting point for ControllaModuli is at least 1, even when a lower number is stored.
    moduliAccettati_ = std::max(ByteModuli(), 1);
}

void frmDatiAnagrafici::ControllaModuli()
{
    FVControls *campo = Campo(QStringLiteral("B29"));
    if (!campo)
        return;
    bool ok = false;
    const int nuovi = campo->Valore().toString().trimmed().toInt(&ok);
    // Unreadable, out-of-range or unchanged numbers end here without a question, and the accepted
    // number stays as it was.
    if (!ok || nuovi < 1 || nuovi > 255 || nuovi == moduliAccettati_)
        return;
    const int ultimo = UltimoModuloConDati();
    // With 5 accepted and data up to module 4, entering 3 asks about modules 4 to 4, while
    // entering 4 passes silently.
    if (nuovi < moduliAccettati_ && ultimo > nuovi) {
        const QString testo = QStringLiteral("Riducendo il numero dei moduli a %1, i dati dei moduli da %2 a %3 "
                                             "saranno eliminati al salvataggio della dichiarazione.\n"
                                             "Continuare?")
                                  .arg(nuovi)
                                  .arg(nuovi + 1)
                                  .arg(ultimo);
        if (fv::MsgBox(testo, fv::vbQuestion | fv::vbYesNo, QStringLiteral("Numero di moduli")) != fv::vbYes) {
            campo->Valore(QString::number(moduliAccettati_));
            return;
        }
    }
    // Nothing is deleted here; the new number only becomes the one later edits are compared with.
    moduliAccettati_ = nuovi;
}

} // namespace dicor
