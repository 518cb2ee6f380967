// The group's excess: debit or credit from the credits and debts
// transferred, and the bounds of the part set off and of the refund.
#include "pages/EccedenzaGruppo.h"
#include "platform/FvError.h"

#include <gtest/gtest.h>

using namespace dicor;
using fv::Currency;

namespace {
Currency euro(int64_t e) { return Currency::fromUnits(e); }
} // namespace

TEST(EccedenzaGruppo, DebitoOCreditoMaiEntrambi)
{
    struct Caso {
        const char *nome;
        int64_t crediti, debiti;   // VK20, VK21
        int64_t debito, credito;   // VK22, VK23
    } casi[] = {
        {"crediti pari ai debiti", 700, 700, 0, 0},
        {"tutto vuoto", 0, 0, 0, 0},
        {"crediti oltre i debiti", 1000, 400, 0, 600},
        {"debiti oltre i crediti", 400, 1000, 600, 0},
        {"solo crediti", 250, 0, 0, 250},
        {"solo debiti", 0, 90, 90, 0},
        {"crediti negativi", -100, 50, 150, 0},
        {"debiti negativi", 100, -50, 0, 150},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const EccedenzaGruppo e = CalcolaEccedenzaGruppo(euro(c.crediti), euro(c.debiti));
        EXPECT_EQ(e.debito, euro(c.debito));
        EXPECT_EQ(e.credito, euro(c.credito));
    }
    // Beyond the range of an amount the result is refused, never wrapped.
    EXPECT_THROW(CalcolaEccedenzaGruppo(Currency::max(), -euro(1)), fv::FvError);
}

TEST(EccedenzaGruppo, LimitiDellaCompensazioneEDelRimborso)
{
    struct Caso {
        const char *nome;
        Currency credito, compensato;     // VK23, VK24
        Currency compensabile, rimborsabile;
    } casi[] = {
        {"nessuna eccedenza a credito", euro(0), euro(0), euro(0), euro(0)},
        {"eccedenza di 600, 250 compensati", euro(600), euro(250), euro(600), euro(350)},
        {"tutto compensato", euro(600), euro(600), euro(600), euro(0)},
        {"compensato oltre l'eccedenza", euro(100), euro(250), euro(100), euro(-150)},
        {"oltre il massimo di un importo", Currency::max(), -euro(1), Currency::max(), Currency::max()},
        {"oltre il minimo di un importo", -euro(1), Currency::max(), -euro(1), Currency::min()},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const LimitiEccedenza l = LimitiEccedenzaCredito(c.credito, c.compensato);
        EXPECT_EQ(l.compensabile, c.compensabile);
        EXPECT_EQ(l.rimborsabile, c.rimborsabile);
    }
}
