#include "pages/ui/frmQuadroVA.h"

#include <QComboBox>

namespace dicor {

const QStringList &frmQuadroVA::ListaEventiEccezionali()
{
    static const QStringList righe{
        QStringLiteral("1 Vittime di richieste estorsive"),
        QStringLiteral("1    e dell'usura"),
        QStringLiteral("2 Piccole e medie imprese creditrici"),
        QStringLiteral("2    del soppresso EFIM"),
        QStringLiteral("3 Soggetti colpiti dagli eventi"),
        QStringLiteral("3    meteorici Campania nei giorni"),
        QStringLiteral("3    14, 15 e 16  Dicembre1999"),
        QStringLiteral("4 Sospensione dei termini relativi"),
        QStringLiteral("4    agli adempimenti e versamenti"),
        QStringLiteral("4    tributari in vista dello "),
        QStringLiteral("4    svolgimento del vertice G8, "),
        QStringLiteral("4    presso la città di Genova"),
        QStringLiteral("5 Soggetti colpiti dalla tromba d'aria"),
        QStringLiteral("5    nella Regione Lombardia in data"),
        QStringLiteral("5    7 luglio 2001"),
        QStringLiteral("6 Soggetti residenti o aventi sede"),
        QStringLiteral("6    operativa nei territori della"),
        QStringLiteral("6    provincia di Catania colpiti dall'"),
        QStringLiteral("6    eruzione del vulcano Etna"),
        QStringLiteral("7 Soggetti colpiti dagli eventi"),
        QStringLiteral("7    verificatisi a seguito dell'"),
        QStringLiteral("7    emergenza causata dall'"),
        QStringLiteral("7    encefalopatia spongiforme"),
        QStringLiteral("7    bovina (BSE)"),
        QStringLiteral("8 Soggetti colpiti dagli eventi"),
        QStringLiteral("8    alluvionali verificatisi nel"),
        QStringLiteral("8    territorio delle province di"),
        QStringLiteral("8    Avellino, Caserta, Napoli e"),
        QStringLiteral("8    Salerno nei giorni 22 agosto,"),
        QStringLiteral("8    5 settembre, 14 e 15 settembre"),
        QStringLiteral("8    2001"),
        QStringLiteral("9 Altri eventi eccezionali non previsti"),
        QStringLiteral("9    nei codici precedenti"),
    };
    return righe;
}

frmQuadroVA::frmQuadroVA()
    : FormQuadro(QStringLiteral("QuadroVA"))
{
    setWindowTitle(QStringLiteral("Quadro VA - INFORMAZIONI SULL'ATTIVITA'"));
}

void frmQuadroVA::InizializzaControlli()
{
    if (auto *eventi = qobject_cast<QComboBox *>(Controllo(QStringLiteral("VA010001"))))
        eventi->addItems(ListaEventiEccezionali());

    // In the page's binding order; styles and lengths come from the layout.
    for (const char *codice : {"VA001001", "VA001002", "VA001003", "VA001004", "VA001005", "VA002001", "VA003001",
                               "VA004001", "VA004002", "VA004003", "VA005001", "VA005002", "VA005003", "VA005004",
                               "VA010001", "VA011001", "VA011002", "VA012001", "VA012002", "VA013001", "VA014001",
                               "VA015001"})
        Collega(QString::fromLatin1(codice));
    auto f = [this](const char *codice) { return Campo(QString::fromLatin1(codice)); };

    f("VA002001")->TuttoMaiuscolo(true).Obbligatorio(true).Descrizione(QStringLiteral("Codice attività"));
    // Every code the list offers is accepted.
    f("VA010001")->LarghezzaCombo(175).ValoreMassimo(QVariant(9));
    f("VA010001")->Descrizione(QStringLiteral("Tabella eventi eccezionali"));
    f("VA012001")->ValoreMassimo(QVariant(2009));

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
