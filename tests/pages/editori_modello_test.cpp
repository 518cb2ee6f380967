// Every page editor against the calculation model: after typing, what the
// page shows in each box it computes equals what the model computes from the
// same values.
#include "PaginaFixture.h"

#include "app/mdRicalcolo.h"
#include "pages/ModelloCalcolo.h"
#include "pages/ui/frmComunicazione.h"
#include "pages/ui/frmQuadroVC.h"
#include "pages/ui/frmQuadroVD.h"
#include "pages/ui/frmQuadroVE.h"
#include "pages/ui/frmQuadroVF.h"
#include "pages/ui/frmQuadroVJ.h"
#include "pages/ui/frmQuadroVK.h"
#include "pages/ui/frmQuadroVL.h"
#include "pages/ui/frmQuadroVT.h"
#include "pages/ui/frmQuadroVX.h"

#include <functional>
#include <memory>

using namespace dicor;

namespace {

struct Voce {
    const char *codice;
    const char *testo;
};

struct CasoEditore {
    const char *nome;
    const char *chiave; // the page's command key
    std::function<std::unique_ptr<FormQuadro>()> crea;
    std::vector<Voce> memorizzati; // stored before the page opens (any page)
    std::vector<Voce> digitati;    // typed on the page, in this order
};

template <class P>
std::function<std::unique_ptr<FormQuadro>()> editore()
{
    return [] { return std::make_unique<P>(); };
}

class EditoriEModello : public fvtest::PaginaTest {};

} // namespace

TEST_F(EditoriEModello, OgniPaginaMostraCioCheIlModelloCalcola)
{
    const CasoEditore casi[] = {
        {"VE", "QuadroVE", editore<frmQuadroVE>(), {},
         {{"VE001001", "1225"}, {"VE009001", "333"}, {"VE022001", "1000"}, {"VE024002", "5"}, {"VE035003", "10"},
          {"VE039001", "100"}, {"VE040001", "50"}}},
        {"VF senza metodo", "QuadroVF", editore<frmQuadroVF>(), {},
         {{"VF001001", "1000"}, {"VF011001", "100"}, {"VF012001", "50"}, {"VF020001", "30"}, {"VF022002", "8"},
          {"VF056002", "3"}}},
        {"VF operazioni esenti", "QuadroVF", editore<frmQuadroVF>(),
         {{"VE040001", "1000000"}, {"VE033001", "200000"}},
         {{"VF030003", "1"}, {"VF001001", "10000"}, {"VF022002", "55"}}},
        {"VJ", "QuadroVJ", editore<frmQuadroVJ>(), {}, {{"VJ001002", "10"}, {"VJ005002", "7"}, {"VJ019002", "5"}}},
        {"VC", "QuadroVC", editore<frmQuadroVC>(), {},
         {{"VC001001", "10"}, {"VC012001", "5"}, {"VC003006", "7"}, {"VC004002", "9"}}},
        {"VD", "QuadroVD", editore<frmQuadroVD>(), {},
         {{"VD002002", "100"}, {"VD021002", "50"}, {"VD031002", "40"}, {"VD052001", "10"}, {"VD054001", "5"},
          {"VD055001", "20"}}},
        {"VK", "QuadroVK", editore<frmQuadroVK>(), {},
         {{"VK001001", "01234567897"}, {"VK020001", "100"}, {"VK021001", "30"}}},
        {"VL", "QuadroVL", editore<frmQuadroVL>(), {{"VL001001", "1000"}, {"VL003001", "1000"}},
         {{"VL008001", "300"}, {"VL009001", "100"}, {"VL022001", "300"}, {"VL034001", "100"}}},
        {"VT", "QuadroVT", editore<frmQuadroVT>(), {{"VT001001", "1000"}, {"VT001002", "220"}},
         {{"VT002001", "100"}, {"VT022001", "50"}, {"VT002002", "22"}}},
        {"VX", "QuadroVX", editore<frmQuadroVX>(), {{"VX002001", "500"}}, {{"VX004001", "200"}}},
        {"Comunicazione", "QuadroComunicazione", editore<frmComunicazione>(), {}, {{"B35", "300"}, {"B36", "100"}}},
    };
    for (const CasoEditore &k : casi) {
        SCOPED_TRACE(k.nome);
        InizializzaDati();
        AggiungiDato(collIVA, "B2", QStringLiteral("RSSMRA80A01H501U"));
        Moduli(1);
        const CalcoloPagina *modello = CalcoloDellaPagina(QString::fromLatin1(k.chiave));
        ASSERT_NE(modello, nullptr);
        const bool comunicazione = modello->lettere.isEmpty();
        ValoriDichiarazioneAperta archivio(comunicazione);
        ValoriInMemoria valori;
        for (const Voce &v : k.memorizzati) {
            const fv::Currency a = *fv::Currency::fromDecimalString(QString::fromLatin1(v.testo));
            archivio.Imposta(QString::fromLatin1(v.codice), 1, a);
            valori.Imposta(QString::fromLatin1(v.codice), 1, a);
        }

        std::unique_ptr<FormQuadro> pagina = k.crea();
        Mostra(*pagina);
        for (const Voce &v : k.digitati) {
            FVControls *f = pagina->Campo(QString::fromLatin1(v.codice));
            ASSERT_NE(f, nullptr) << v.codice;
            if (f->TipoControllo() == QLatin1String("CheckBox"))
                f->Valore(1);
            else
                Digita(*pagina, QString::fromLatin1(v.codice), QString::fromLatin1(v.testo));
        }

        // The model from what the page holds in every box it does not compute.
        const QStringList calcolati = modello->Calcolati();
        for (FVControls *f : pagina->aControlli()) {
            const QString codice = f->FVOggetto()->objectName().toUpper();
            if (calcolati.contains(codice) || !f->CampoPieno())
                continue;
            if (f->TipoControllo() == QLatin1String("CheckBox"))
                valori.Imposta(codice, 1, fv::Currency::fromUnits(1));
            else if (!f->Importo().isZero())
                valori.Imposta(codice, 1, f->Importo());
            else
                valori.ImpostaTesto(QStringView(codice), 1, TestoDato(f->Valore()));
        }
        CalcolaPagina(*modello, valori, 1, 1);

        int confrontati = 0;
        for (const QString &codice : calcolati) {
            const FVControls *f = pagina->Campo(codice);
            if (!f)
                continue;
            ++confrontati;
            EXPECT_EQ(f->Importo(), valori.Importo(codice, 1)) << codice.toStdString();
        }
        EXPECT_GT(confrontati, 0);
        pagina->ChiudiQuadro();
    }
}
