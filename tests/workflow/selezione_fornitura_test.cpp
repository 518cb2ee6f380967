// The list of the supply and print files: how its rows start, how the user's
// marks move between "SI", "NO", "NO*" and "SI*", the weight of a selection
// and the supply number proposed.
#include "workflow/ElencoSelezione.h"
#include <gtest/gtest.h>

using namespace dicor;

namespace {

const QString conIntermediario = QString(1723, u' ') + QStringLiteral("NTRMDR70C03L219U") + QString(161, u' ');
const QString senzaIntermediario = QStringLiteral("B") + QString(1899, u' ');

struct Riga {
    const char *codice;
    QString recordB;
    const char *fornitura;
    const char *fornituraIVC = "";
    bool invio = false;
    int campi = 1; // page rows of the annual return at its last save
};

QList<VoceCatalogo> catalogo(const QList<Riga> &righe)
{
    QList<VoceCatalogo> voci;
    for (const Riga &r : righe) {
        VoceCatalogo v;
        v.codice = QString::fromLatin1(r.codice);
        v.denominazione = QStringLiteral("DITTA ") + v.codice;
        v.recordB = r.recordB;
        v.codiceFornitura = QString::fromLatin1(r.fornitura);
        v.codiceFornituraIVC = QString::fromLatin1(r.fornituraIVC);
        v.invioComunicazione = r.invio;
        v.campiCompilati = r.campi;
        voci.append(v);
    }
    return voci;
}

QString stati(const ElencoSelezione &e)
{
    QStringList s;
    for (const RigaSelezione &r : e.Righe())
        s << r.stato;
    return s.join(u' ');
}

} // namespace

TEST(SelezioneFornitura, StatiIniziali)
{
    const QList<VoceCatalogo> voci = catalogo({
        {"NUOVA", conIntermediario, ""},
        {"INVIATA", conIntermediario, "004", "002", true},
        {"SENZA", senzaIntermediario, "", "", true},
        {"VUOTA", QStringLiteral("   "), ""}, // no record B: not an annual return to send
        {"SEGNATA", conIntermediario, "XXX", "XXX", true},
        // Only the communication: the annual return holds no page row.
        {"COMUNICA", senzaIntermediario, "", "", true, 0},
    });
    const struct {
        bool stampa;
        bool comunicazione;
        const char *stati;
        const char *forniture;
    } casi[] = {
        {false, false, "SI NO NO* SI", ",004,,"},
        {false, true, "NO* NO SI NO* SI SI", ",002,,,,"},
        {true, false, "SI SI SI SI", ",004,,"},
        {true, true, "SI SI SI SI SI SI", ",002,,,,"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(testing::Message() << "stampa " << c.stampa << " comunicazione " << c.comunicazione);
        ElencoSelezione e;
        e.PreparaFornitura(voci, c.stampa, c.comunicazione);
        EXPECT_EQ(stati(e), QString::fromLatin1(c.stati));
        QStringList forniture;
        for (const RigaSelezione &r : e.Righe()) {
            forniture << r.fornitura;
            // No text of record B stays in the list; whether it is there does.
            EXPECT_TRUE(r.voce.recordB.isEmpty());
            ASSERT_TRUE(r.voce.sintesiB.has_value());
            EXPECT_TRUE(r.voce.sintesiB->intermediario.isEmpty());
            EXPECT_EQ(r.voce.haRecordB(), r.voce.codice != u"VUOTA");
            // Bold only where the loading selected the row.
            EXPECT_EQ(r.grassetto, r.stato == u"SI");
            EXPECT_EQ(r.soloSingola, r.stato == u"NO*");
        }
        EXPECT_EQ(forniture.join(u','), QString::fromLatin1(c.forniture));
    }
}

TEST(SelezioneFornitura, SceltaDellUtenteEDalMenu)
{
    // Rows: SI not sent, NO sent, NO* not sent, NO* sent.
    const QList<VoceCatalogo> voci = catalogo({
        {"A", conIntermediario, ""},
        {"B", conIntermediario, "003"},
        {"C", senzaIntermediario, ""},
        {"D", senzaIntermediario, "005"},
    });
    const struct {
        int voceMenu;
        const char *stati;
    } casi[] = {
        {SelezionaNonInviate, "SI NO NO* NO*"}, {SelezionaInviate, "SI SI NO* NO*"},
        {SelezionaTutte, "SI SI NO* NO*"},     {EscludiNonInviate, "NO NO NO* NO*"},
        {EscludiInviate, "SI NO NO* NO*"},     {EscludiTutte, "NO NO NO* NO*"},
        {InvertiSelezione, "NO SI NO* NO*"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.voceMenu);
        ElencoSelezione e;
        e.PreparaFornitura(voci, false, false);
        e.ApplicaMenu(c.voceMenu);
        EXPECT_EQ(stati(e), QString::fromLatin1(c.stati));
    }

    ElencoSelezione e;
    e.PreparaFornitura(voci, false, false);
    // The user's own mark never moves a "NO*" row: the window asks first.
    EXPECT_FALSE(e.Cambia(2));
    EXPECT_TRUE(e.Cambia(0));
    EXPECT_TRUE(e.Cambia(1));
    EXPECT_EQ(stati(e), "NO SI NO* NO*");

    // Chosen alone: every other row excluded, "NO*" rows keep their mark.
    e.SceltaSingola(3);
    EXPECT_EQ(stati(e), "NO NO NO* SI*");
    EXPECT_TRUE(e.Riga(3).grassetto);
    EXPECT_FALSE(e.Riga(1).grassetto);
    ASSERT_EQ(e.DaScrivere().size(), 1);
    EXPECT_EQ(e.DaScrivere().at(0).codice, "D");
    // "SI*" counts as selected for the file but not for the menu.
    EXPECT_EQ(e.NumeroSelezionate(), 0);
}

TEST(SelezioneFornitura, PesoDellaSelezione)
{
    ElencoSelezione e;
    e.PreparaFornitura(catalogo({{"A", conIntermediario, "", "", false, 120},
                                 {"B", conIntermediario, "", "", false, 1},
                                 {"C", conIntermediario, "001", "", false, 50},
                                 {"D", senzaIntermediario, "", "", false, 9}}),
                       false, false);
    EXPECT_EQ(e.PesoSelezione(), 121 + 2);
    e.ApplicaMenu(EscludiTutte);
    EXPECT_EQ(e.PesoSelezione(), 0);
    e.SceltaSingola(3);
    EXPECT_EQ(e.PesoSelezione(), 10);
}

TEST(SelezioneFornitura, CodiceFornituraProposto)
{
    const struct {
        QList<const char *> forniture;
        int proposta;
    } casi[] = {
        {{}, 1},
        {{"", "XXX"}, 1},
        {{"007", "003", "XXX"}, 8},
        {{" 12", "9"}, 13},
        {{"998", "999", "001", "002"}, 3}, // after 999 the lowest free number
    };
    for (const auto &c : casi) {
        QList<Riga> righe;
        for (const char *f : c.forniture)
            righe.append({"X", conIntermediario, f});
        ElencoSelezione e;
        e.PreparaFornitura(catalogo(righe), false, false);
        EXPECT_EQ(ProssimaFornitura(e.FornituraPiuAlta(), e.FornitureUsate()), c.proposta);
    }
    EXPECT_EQ(TestoFornitura(8), "008");
    EXPECT_EQ(NumeroFornitura(QStringLiteral("12A")), 12);
    EXPECT_EQ(NumeroFornitura(QStringLiteral("XXX")), std::nullopt);
}

// The rows kept compact come back whole, as they were added: every text
// (beyond ASCII, empty, the whole record B), the marks and the numbers.
TEST(SelezioneFornitura, LeRigheTornanoComeSonoStateAggiunte)
{
    const QString recordBIntero = QStringLiteral("B") + QString(1722, u'x') + QStringLiteral("NTRMDR70C03L219U")
                                  + QString(161, u' ');
    QList<VoceCatalogo> voci;
    for (int i = 0; i < 4; ++i) {
        VoceCatalogo v;
        v.codice = QStringLiteral("C%1").arg(i);
        v.inLire = i == 1;
        v.campiCompilati = 10 * i;
        v.invioComunicazione = i == 2;
        voci.append(v);
    }
    voci[0].denominazione = QStringLiteral("CAFFÈ DELL'ANGOLO € S.N.C.");
    voci[0].codiceFiscale = QStringLiteral("RSSMRA80A01H501U");
    voci[0].codiceFornitura = QStringLiteral("007");
    voci[0].recordB = recordBIntero;
    voci[1].codiceFornituraIVC = QStringLiteral("XXX");
    voci[2].sintesiB = VoceCatalogo::SintesiRecordB{true, QStringLiteral("NTRMDR70C03L219U")};
    voci[3].sintesiB = VoceCatalogo::SintesiRecordB{false, QString()};
    const QString stati[] = {StatoSelezionata, StatoEsclusa, QStringLiteral("SI"), QString()};

    ElencoSelezione e;
    for (int i = 0; i < voci.size(); ++i)
        e.Aggiungi(voci[i], stati[i]);
    ASSERT_EQ(e.Conta(), voci.size());
    for (int i = 0; i < voci.size(); ++i) {
        SCOPED_TRACE(i);
        const RigaSelezione r = e.Riga(i);
        const VoceCatalogo &a = voci[i];
        EXPECT_EQ(r.voce.codice, a.codice);
        EXPECT_EQ(r.voce.denominazione, a.denominazione);
        EXPECT_EQ(r.voce.codiceFiscale, a.codiceFiscale);
        EXPECT_EQ(r.voce.codiceFornitura, a.codiceFornitura);
        EXPECT_EQ(r.voce.codiceFornituraIVC, a.codiceFornituraIVC);
        EXPECT_EQ(r.voce.recordB, a.recordB);
        EXPECT_EQ(r.voce.sintesiB.has_value(), a.sintesiB.has_value());
        EXPECT_EQ(r.voce.haRecordB(), a.haRecordB());
        EXPECT_EQ(r.voce.intermediarioRecordB(), a.intermediarioRecordB());
        EXPECT_EQ(r.voce.inLire, a.inLire);
        EXPECT_EQ(r.voce.campiCompilati, a.campiCompilati);
        EXPECT_EQ(r.voce.invioComunicazione, a.invioComunicazione);
        EXPECT_EQ(r.stato, stati[i]);
        EXPECT_EQ(r.fornitura, a.codiceFornitura);
    }
    // What goes into the file is the very rows marked.
    const QList<VoceCatalogo> scritte = e.DaScrivere();
    ASSERT_EQ(scritte.size(), 2);
    EXPECT_EQ(scritte[0].recordB, recordBIntero);
    EXPECT_EQ(scritte[1].codice, "C2");
    EXPECT_EQ(e.PesoSelezione(), 0 + 1 + 20 + 1);
    EXPECT_EQ(e.FornituraPiuAlta(), 7);
    e.Svuota();
    EXPECT_EQ(e.Conta(), 0);
    EXPECT_TRUE(e.DaScrivere().isEmpty());
}
