// The window-free rules of the main window's commands.
#include "app/CatalogoPagine.h"
#include "app/ComandiPrincipali.h"
#include "app/ServiziComandi.h"
#include "app/mdDatiDichiarazione.h"
#include "common/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace dicor;

namespace {

// The open declaration emptied before and after each case.
class SegniDelModello : public ::testing::Test {
protected:
    void SetUp() override { svuota(); }
    void TearDown() override { svuota(); }
    static void svuota()
    {
        // Ten blanks stand for no open declaration: DichiarazioneAperta() is expected to be false
        // on this value and true once a code such as "ROSSI01   " replaces it.
        CodiceCorrente = QString(10, u' ');
        InizializzaDati();
    }
};

} // namespace

TEST(RegoleComandi, TitoloComposto)
{
    EXPECT_EQ(TitoloProgramma(),
              QStringLiteral("DICOR 2016 - Modello DICOR 2016 (Periodo d'imposta 2015) e Comunicazione Annuale Dati IVA"));
}

TEST_F(SegniDelModello, SegniDellePagine)
{
    using Dati = std::vector<std::pair<const char *, int>>; // (field, module); module 0 = single page
    const struct {
        const char *nome;
        // An invalid QVariant here means that the B29 entry is removed, which is a different case
        // from an unreadable value such as "tre". Both leave the per-module pages without a mark.
        QVariant b29;
        Dati dati;
        // Passed straight to PagineConSegno; when false, the expected set is empty even though the
        // data would mark QuadroVE and QuadroVO.
        bool abilita;
        // A set, so the order in which pages are found plays no part in the comparison.
        QSet<QString> attesi;
    } casi[] = {
        {"VB soltanto segna VA e VB", 1, {{"VB001001", 1}}, true, {"QuadroVA", "QuadroVB"}},
        {"VA soltanto segna VA e VB", 1, {{"VA002001", 1}}, true, {"QuadroVA", "QuadroVB"}},
        {"VE soltanto", 1, {{"VE001001", 1}}, true, {"QuadroVE"}},
        {"VL nel modulo 3 di 3", 3, {{"VL001001", 3}}, true, {"QuadroVL"}},
        {"moduli oltre il numero dei moduli", 2, {{"VL001001", 3}, {"VF001001", 3}}, true, {}},
        {"pagine singole", 1,
         {{"VT001001", 0}, {"VX001001", 0}, {"VC001001", 0}, {"VD001001", 0}, {"VH001001", 0}, {"VK001001", 0},
          {"VO001001", 0}},
         true, {"QuadroVT", "QuadroVX", "QuadroVC", "QuadroVD", "QuadroVH", "QuadroVK", "QuadroVO"}},
        {"pagine per modulo", 2, {{"VF001001", 2}, {"VJ001001", 1}}, true, {"QuadroVF", "QuadroVJ"}},
        {"senza numero di moduli restano le pagine singole", QVariant(), {{"VE001001", 1}, {"VO001001", 0}}, true,
         {"QuadroVO"}},
        {"numero di moduli illeggibile", QStringLiteral("tre"), {{"VE001001", 1}, {"VO001001", 0}}, true, {"QuadroVO"}},
        {"non abilitata: nessun segno", 1, {{"VE001001", 1}, {"VO001001", 0}}, false, {}},
    };
    for (const auto &c : casi) {
        // The rows go into shared state, so without this the fields of one case would still mark
        // pages in the next.
        svuota();
        // Module 0 exists only in this table: such a field is loaded with module 1, like the first
        // module of a per-module page. What tells them apart is the page, as the cases without a
        // usable B29 show: VE001001 loses its mark and VO001001 keeps it.
        for (const auto &[campo, modulo] : c.dati) // loaded as stored rows
            CaricaRigaDichiarazione(QString::fromLatin1(campo), QStringLiteral("1"), modulo == 0 ? 1 : modulo);
        if (c.b29.isValid())
            AggiungiDato(collIVA, QStringLiteral("B29"), c.b29);
        else
            collIVA.Rimuovi(QStringLiteral("B29"));
        // B29 limits which modules count: VL001001 in module 3 marks QuadroVL when B29 is 3, but
        // nothing when B29 is 2. VA and VB are marked together, whichever of the two holds the
        // data.
        EXPECT_EQ(PagineConSegno(c.abilita), c.attesi) << c.nome;
    }
    svuota();
    EXPECT_TRUE(PagineConSegno(true).isEmpty());
}

TEST(RegoleComandi, DisponibilitaSecondoLoStato)
{
    const struct {
        const char *chiave;
        // Expected answer with the second argument false; the next field is the answer with it
        // true. ConfigurazioneRete is the one row that is refused while a declaration is open.
        bool senzaDichiarazione;
        bool conDichiarazione;
    } casi[] = {
        {"Salva", false, true},          {"SalvaConNome", false, true},   {"Chiudi", false, true},
        {"Elimina", false, true},        {"EliminaIVA", false, true},     {"EliminaIVC", false, true},
        {"StampaSingola", false, true},  {"QuadroVA", false, true},       {"QuadroComunicazione", false, true},
        {"QuadroInformativa", false, true},
        {"ConfigurazioneRete", true, false},
        {"StampaSingolaIVC", true, true}, {"NuovoIVA", true, true},        {"Apri", true, true},
        {"MRUList1", true, true},        {"CreaTelematico", true, true},  {"Esci", true, true},
        {"quadrova", true, true}, // not a command at all: nothing to refuse
    };
    for (const auto &c : casi) {
        // Keys are case-sensitive: "QuadroVA" is refused without a declaration, while "quadrova"
        // matches no command and is therefore let through in both states.
        EXPECT_EQ(ComandoDisponibile(QString::fromLatin1(c.chiave), false), c.senzaDichiarazione) << c.chiave;
        EXPECT_EQ(ComandoDisponibile(QString::fromLatin1(c.chiave), true), c.conDichiarazione) << c.chiave;
    }
}

TEST(RegoleComandi, VociRecenti)
{
    const struct {
        const char *chiave;
        // Zero means that the key is no recent entry. Only the exact prefix followed by a single
        // digit from 1 to 4 counts, so "MRUList12" gives 0 rather than 1 or 12.
        int numero;
    } chiavi[] = {{"MRUList1", 1}, {"MRUList4", 4}, {"MRUList0", 0}, {"MRUList5", 0},
                  {"MRUList12", 0}, {"mrulist1", 0}, {"MRUList", 0}, {"", 0}};
    for (const auto &c : chiavi)
        EXPECT_EQ(NumeroVoceRecente(QString::fromLatin1(c.chiave)), c.numero) << c.chiave;

    const struct {
        const char *voce;
        // The code ends at the first colon, so a later one in the name ("SOCIETA' ALFA: BETA SRL")
        // does not lengthen it. Without a colon the result is empty.
        const char *codice;
    } voci[] = {
        {"ROSSI01: ROSSI MARIO (RSSMRA80A01H501U)", "ROSSI01"},
        {"ROSSI01: SOCIETA' ALFA: BETA SRL (01234567890)", "ROSSI01"},
        {"ROSSI01: ", "ROSSI01"},
        {"senza due punti", ""},
        {"", ""},
    };
    for (const auto &v : voci)
        EXPECT_EQ(CodiceVoceRecente(QString::fromLatin1(v.voce)), QString::fromLatin1(v.codice)) << v.voce;

    // The caption's own ampersand is the accelerator; the entry's are text.
    const struct {
        const char *didascalia;
        const char *testo;
    } didascalie[] = {
        {"&1)  ROSSI01: ROSSI MARIO (RSSMRA80A01H501U)", "&1)  ROSSI01: ROSSI MARIO (RSSMRA80A01H501U)"},
        {"&2)  ALFA: ROSSI & C. SNC (01234567890)", "&2)  ALFA: ROSSI && C. SNC (01234567890)"},
        {"&3)  A&B: A&&B SRL", "&3)  A&&B: A&&&&B SRL"},
    };
    // Qt shows "&&" as one literal ampersand, so each ampersand after the leading one is doubled,
    // even those already in pairs: "A&&B" in the entry becomes "A&&&&B".
    for (const auto &d : didascalie)
        EXPECT_EQ(TestoVoceRecente(QString::fromLatin1(d.didascalia)), QString::fromLatin1(d.testo)) << d.didascalia;
}

TEST_F(SegniDelModello, TestiDellaBarraDiStato)
{
    EXPECT_EQ(TestoContribuente(QString()), QStringLiteral("CONTRIBUENTE: Nuova dichiarazione"));
    // The text is appended as it stands, so its own leading blank gives two spaces after the
    // colon.
    EXPECT_EQ(TestoContribuente(QStringLiteral(" (RSSMRA80A01H501U)")),
              QStringLiteral("CONTRIBUENTE:  (RSSMRA80A01H501U)"));

    EXPECT_FALSE(DichiarazioneAperta());
    // With no declaration open there is no text at all, which differs from an empty one.
    EXPECT_EQ(TestoModuli(), std::nullopt);
    CodiceCorrente = QStringLiteral("ROSSI01   ");
    EXPECT_TRUE(DichiarazioneAperta());
    AggiungiDato(collIVA, QStringLiteral("B29"), QStringLiteral("3"));
    EXPECT_EQ(TestoModuli(), QStringLiteral("Numero di moduli: 3 "));
    // Adding under an existing key replaces the value, and the count may be stored as text ("3")
    // or as a number (1).
    AggiungiDato(collIVA, QStringLiteral("B29"), 1);
    EXPECT_EQ(TestoModuli(), QStringLiteral("Numero di moduli: 1 "));
}

TEST(RegoleComandi, CollegamentiDalleImpostazioniDiInstallazione)
{
    fvtest::TempHome casa;
    const QByteArray prima = qgetenv("DICOR_PROGRAM_DIR");
    const QString programma = casa.path() + "programma/";
    QDir().mkpath(programma);
    // Set before the first read, so that the defaults come from an empty folder and not from the
    // settings of a real installation.
    qputenv("DICOR_PROGRAM_DIR", programma.toUtf8());

    const QString sito = IndirizzoSitoWeb();
    const QString posta = IndirizzoPostaAssistenza();
    EXPECT_TRUE(sito.startsWith("https://"));
    EXPECT_TRUE(posta.contains('@'));

    QFile ini(programma + "Collegamenti.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Collegamenti]\nSitoWeb=https://esempio.it/dicor\nPostaAssistenza=   \n");
    // Closed before the next read, since buffered text might not have reached the file yet. The
    // new address must show although the functions were already called once, so they cannot keep
    // their first answer.
    ini.close();
    EXPECT_EQ(IndirizzoSitoWeb(), "https://esempio.it/dicor");
    EXPECT_EQ(IndirizzoPostaAssistenza(), posta); // a blank setting keeps the default

    // A null array means that the variable was not set, as opposed to set but empty, so it is
    // removed instead of being set to an empty value.
    if (prima.isNull())
        qunsetenv("DICOR_PROGRAM_DIR");
    else
        qputenv("DICOR_PROGRAM_DIR", prima);
}

// The menus and toolbars name only commands of the registry, and every page
// of the catalogue is in the Modifica menu and on the page toolbar once.
TEST(RegoleComandi, MenuEBarreNominanoSoloComandiDelRegistro)
{
    QMap<QString, int> pagineNelMenu, pagineSullaBarra;
    // Filled by the menu loop and needed by the toolbar loop, so the menu must be walked first.
    QSet<QString> sottomenu;
    for (const VoceMenu &v : VociMenu()) {
        if (v.tipo == VoceMenu::Tipo::Sottomenu)
            sottomenu.insert(v.chiave);
        // Submenu keys are only collected; the registry check is for entries that run a command.
        if (v.tipo != VoceMenu::Tipo::Voce)
            continue;
        EXPECT_NE(TrovaComando(v.chiave), nullptr) << v.chiave.toStdString();
        if (PaginaDaChiave(v.chiave))
            ++pagineNelMenu[v.chiave];
    }
    for (const PulsanteBarra &p : PulsantiBarre()) {
        if (p.chiave.isEmpty())
            continue;
        EXPECT_NE(TrovaComando(p.chiave), nullptr) << p.chiave.toStdString();
        // A button with a drop-down must name a submenu that the menu really has.
        if (!p.tendina.isEmpty()) {
            EXPECT_TRUE(sottomenu.contains(p.tendina)) << p.tendina.toStdString();
        }
        if (PaginaDaChiave(p.chiave)) {
            EXPECT_EQ(p.barra, 1) << p.chiave.toStdString();
            ++pagineSullaBarra[p.chiave];
        }
    }
    // Walking the catalogue finds missing pages too: value() gives 0 for a key never counted, and
    // 2 for a page listed twice, so both fail.
    for (const QString &k : ChiaviPagine()) {
        EXPECT_EQ(pagineNelMenu.value(k), 1) << k.toStdString();
        EXPECT_EQ(pagineSullaBarra.value(k), 1) << k.toStdString();
        EXPECT_TRUE(RichiedeDichiarazioneAperta(k)) << k.toStdString();
    }
    // A page added to the catalogue needs this number raised, besides its menu entry and its
    // button on bar 1.
    EXPECT_EQ(ChiaviPagine().size(), 17);
}
