#include "pages/ui/frmQuadroVA.h"

#include "pageimages/LayoutPagina.h"

#include <QComboBox>

namespace dicor {

const QStringList &frmQuadroVA::ListaEventiEccezionali()
{
    return LayoutPagina(QStringLiteral("QuadroVA"))->campo(QStringLiteral("VA010001"))->voci;
}

frmQuadroVA::frmQuadroVA()
    : FormQuadro(QStringLiteral("QuadroVA"))
{
    setWindowTitle(QStringLiteral("Quadro VA - INFORMAZIONI SULL'ATTIVITA'"));
}

void frmQuadroVA::InizializzaControlli()
{
    // In the page's binding order; styles, lengths, the list of VA10 and the
    // bounds come from the layout.
    for (const char *codice : {"VA001001", "VA001002", "VA001003", "VA001004", "VA001005", "VA002001", "VA003001",
                               "VA004001", "VA004002", "VA004003", "VA005001", "VA005002", "VA005003", "VA005004",
                               "VA010001", "VA011001", "VA011002", "VA012001", "VA012002", "VA013001", "VA014001",
                               "VA015001"})
        Collega(QString::fromLatin1(codice));
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };

    // The activity code is required (the layout says so).
    f("VA002001")->TuttoMaiuscolo(true);
    // Every code the list offers is accepted (the layout's bound).
    f("VA010001")->LarghezzaCombo(175);
    f("VA010001")->Descrizione(QStringLiteral("Tabella eventi eccezionali"));

    // Each tax needs its taxable amount, the transferred credit the
    // taxpayer's part in extraordinary operations; that part excludes the
    // data of the entity it took over.
    f("VA001001")->SeVuotoAzzera({f("VA001002")});
    f("VA001003")->SePienoAzzera({f("VA001001"), f("VA001002")});
    f("VA001003")->SeVuotoAzzera({f("VA001004")});
    const char *const coppie[][2] = {
        {"VA005001", "VA005002"}, {"VA005003", "VA005004"}, {"VA011001", "VA011002"}, {"VA012001", "VA012002"}};
    for (const auto &c : coppie)
        f(c[0])->SeVuotoAzzera({f(c[1])});

    // Section 2: the summary of all activities, on module 1 only.
    SoloPrimoModulo(aControlli().mid(aControlli().indexOf(f("VA010001"))));
}

} // namespace dicor
