#include "pages/ui/frmQuadroVE.h"

#include "pageimages/LayoutPagina.h"

namespace dicor {

namespace {

// The rate lines: taxable amount, rate in percent; the tax is column 2.
struct Aliquota {
    const char *imponibile;
    const char *imposta;
    double aliquota;
};
constexpr Aliquota RighiAliquota[] = {
    {"VE001001", "VE001002", 2},   {"VE002001", "VE002002", 4},   {"VE003001", "VE003002", 7},
    {"VE004001", "VE004002", 7.3}, {"VE005001", "VE005002", 7.5}, {"VE006001", "VE006002", 8.3},
    {"VE007001", "VE007002", 8.5}, {"VE008001", "VE008002", 8.8}, {"VE009001", "VE009002", 12.3},
    {"VE020001", "VE020002", 4},   {"VE021001", "VE021002", 10},  {"VE022001", "VE022002", 22},
};

} // namespace

frmQuadroVE::frmQuadroVE()
    : FormQuadro(QStringLiteral("QuadroVE"))
{
    setWindowTitle(QStringLiteral("Quadro VE - DETERMINAZIONE DEL VOLUME D'AFFARI"));
}

void frmQuadroVE::InizializzaControlli()
{
    // Every box is an amount in whole euros, bound in ascending code order:
    // each rate line's tax and every total except VE35 after its sources.
    for (const CampoPagina &c : Layout()->campi)
        if (FVControls *f = Collega(c.codice, FvTextBoxVALUTA))
            f->Decimali(0).Descrizione(c.etichetta);
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };

    FVControls *ve23imposta = f("VE023002");
    for (const Aliquota &r : RighiAliquota)
        RigoAliquota(f(r.imponibile), f(r.imposta), r.aliquota, f("VE023001"), ve23imposta);
    ve23imposta->AggiungiFormula(FvSOMMA, f("VE025002"));
    f("VE024002")->AggiungiFormula(FvSOMMA, f("VE025002"));
    for (const char *voce :
         {"VE035002", "VE035003", "VE035004", "VE035005", "VE035006", "VE035007", "VE035008", "VE035009"})
        f(voce)->AggiungiFormula(FvSOMMA, f("VE035001"));
    for (const char *rigo : {"VE023001", "VE030001", "VE031001", "VE032001", "VE033001", "VE034001", "VE035001",
                             "VE036001", "VE037001", "VE038001"})
        f(rigo)->AggiungiFormula(FvSOMMA, f("VE050001"));
    f("VE039001")->AggiungiFormula(FvSOTTRAI, f("VE050001"));
    f("VE040001")->AggiungiFormula(FvSOTTRAI, f("VE050001"));
}

void frmQuadroVE::DopoCaricamento()
{
    // VE35 is bound before its items: its stored value is never counted
    // beside them, and VE50 follows.
    for (const char *totale : {"VE035001", "VE050001"})
        if (FVControls *f = Campo(QString::fromLatin1(totale)))
            f->RicalcolaTotale();
}

} // namespace dicor
