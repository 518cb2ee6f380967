// The field look-ups on a card: the description label beside the field, the
// messages, the refused field, and a code already in use.
#include "HostElenco.h"

#include <QRegularExpression>

using namespace dicor;
using namespace explorertest;

namespace {

class RicercheSchedaTest : public HostElencoTest {
protected:
    QLabel *etichetta = nullptr;

    void avviaCon(const QVariantList &parametri, int larghezzaEtichetta = 120)
    {
        HostElencoTest::avvia(ElementiElenco(), QStringLiteral("dbProva"));
        etichetta = host->etichetta;
        etichetta->resize(larghezzaEtichetta, 20);
        // "@etichetta" stands for the label itself.
        QVariantList p = parametri;
        for (QVariant &v : p)
            if (v.toString() == u"@etichetta")
                v = QVariant::fromValue<QObject *>(etichetta);
        bar->aDati(0)->ParametriVari(p);
        bar->ModificaScheda(20, 1, false, 0);
        ASSERT_EQ(bar->Visualizza(), fvExplorerBar::VistaScheda);
        registro.clear();
    }
    bool valida(const QString &valore)
    {
        bar->aDati(0)->Valore(valore);
        bool annulla = false;
        bar->DatiValidate(annulla);
        return !annulla;
    }
    QColor sfondo() const { return etichetta->palette().color(QPalette::Window); }
};

TEST_F(RicercheSchedaTest, EtichettaDiDescrizione)
{
    avviaCon({"DecodificaRubrica", "dbProva", "@etichetta"});
    EXPECT_TRUE(valida("42"));
    EXPECT_EQ(etichetta->text(), "Rossi Mario");
    EXPECT_FALSE(etichetta->isHidden());
    EXPECT_EQ(sfondo(), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(etichetta->toolTip(), "Rossi Mario");
    EXPECT_EQ(etichetta->property("Tag").toString(), "120");

    // A name with "&" shows it once.
    EXPECT_TRUE(valida(kPartitaIvaBianchi));
    EXPECT_EQ(etichetta->text(), "Bianchi & Figli srl");
    EXPECT_EQ(bar->aDati(0)->Valore().toString(), "7");

    // A valid VAT number not in the address book: refused without a
    // message, the label red, the field keeps what was typed.
    EXPECT_FALSE(valida("01234567897"));
    EXPECT_TRUE(domande.asked().isEmpty());
    EXPECT_EQ(etichetta->text(), "**** Cliente inesistente! ****");
    EXPECT_EQ(sfondo(), QColor(0xFF, 0xC0, 0xC0));
    EXPECT_EQ(bar->aDati(0)->Valore().toString(), "01234567897");

    // An empty field hides the label and asks nothing of the database.
    EXPECT_TRUE(valida(""));
    EXPECT_TRUE(etichetta->isHidden());
    EXPECT_TRUE(etichetta->text().isEmpty());
    // A new record clears the card and its label.
    EXPECT_TRUE(valida("42"));
    ASSERT_FALSE(etichetta->isHidden());
    bar->aDati(0)->CampoModificato(false);
    pagina->Assegna("#CMD:Aggiungi");
    EXPECT_TRUE(registro.contains("msg:InsertMode"));
    EXPECT_TRUE(etichetta->isHidden());
}

TEST_F(RicercheSchedaTest, UnaDescrizioneLungaNonAllargaLEtichetta)
{
    avviaCon({"DecodificaRubrica", "dbProva", "etcCliente"}, 40);
    EXPECT_TRUE(valida("7"));
    EXPECT_EQ(etichetta->text(), "Bianchi & Figli srl");
    EXPECT_LE(etichetta->width(), 40);
    EXPECT_EQ(etichetta->toolTip(), "Bianchi & Figli srl");
    // A short one leaves it as narrow as its text.
    EXPECT_TRUE(valida("5"));
    EXPECT_LE(etichetta->width(), 40);
    EXPECT_EQ(etichetta->property("Tag").toString(), "40"); // the designed width, kept once
}

TEST_F(RicercheSchedaTest, VerificaRifiutaConUnMessaggio)
{
    avviaCon({"VerificaRubrica", "dbProva", "etcCliente"});
    domande.answer(fv::vbOK, "Cliente inesistente!");
    EXPECT_FALSE(valida("99"));
    ASSERT_EQ(domande.asked().size(), 1);
    EXPECT_EQ(domande.asked()[0].title, "Prova");
    EXPECT_TRUE(domande.asked()[0].style & fv::vbExclamation);
    EXPECT_FALSE(registro.contains("SchedaValidate"));
    EXPECT_TRUE(valida(kCodiceFiscaleRossi));
    EXPECT_EQ(bar->aDati(0)->Valore().toString(), "42");
}

TEST_F(RicercheSchedaTest, CodiceEsistente)
{
    avviaCon({"CodiceEsistente", "dbProva", "SELECT Id FROM Movimenti WHERE Descrizione = '@VALORE'"});
    // No: the card keeps its content and the validation stops.
    domande.answer(fv::vbNo, "Cliente esistente. Vuoi modificarlo?");
    EXPECT_FALSE(valida("Affitto"));
    EXPECT_TRUE(domande.asked()[0].style & fv::vbQuestion);
    EXPECT_EQ(bar->aDati(0)->Valore().toString(), "Affitto");
    EXPECT_EQ(bar->IDRecord(), 20);
    EXPECT_TRUE(etichetta->text().isEmpty()); // no label of its own
    // Yes: the record that uses the code is opened.
    domande.answer(fv::vbYes);
    EXPECT_FALSE(valida("Affitto"));
    EXPECT_TRUE(registro.contains("SchedaCarica:10"));
    EXPECT_EQ(bar->IDRecord(), 10);
    // The record's load runs the look-up again, silently: no second question.
    EXPECT_EQ(domande.asked().size(), 2);
    // A code in use by nobody passes.
    EXPECT_TRUE(valida("Nuovo"));
}

} // namespace
