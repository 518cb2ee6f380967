// The window-free rules of the main window's commands.
#include "app/ComandiPrincipali.h"
#include "app/ServiziComandi.h"
#include "common/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace dicor;

namespace {

// A return held in plain containers.
struct Dichiarazione : LetturaDichiarazione {
    bool apertaFlag = true;
    std::map<QString, QString> intestazione;
    std::set<std::pair<QString, int>> conDati; // (page, module); module 0 = single page
    bool aperta() const override { return apertaFlag; }
    std::optional<QString> campoIntestazione(const QString &c) const override
    {
        auto it = intestazione.find(c);
        return it == intestazione.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool paginaConDati(const QString &p, int m) const override { return conDati.count({p, m}) > 0; }
    QString descrizione() const override { return QString(); }
    QString codiceCorrente() const override { return QStringLiteral("ROSSI01"); }
};

} // namespace

TEST(RegoleComandi, TitoloComposto)
{
    EXPECT_EQ(TitoloProgramma(),
              QStringLiteral("DICOR 2016 - Modello DICOR 2016 (Periodo d'imposta 2015) e Comunicazione Annuale Dati IVA"));
}

TEST(RegoleComandi, NumeroModuliLettoComeByte)
{
    const struct {
        std::optional<QString> b29;
        int atteso;
    } casi[] = {
        {QStringLiteral("3"), 3},     {QStringLiteral(" 12 "), 12}, {QStringLiteral("255"), 255},
        {QStringLiteral("256"), 0},   {QStringLiteral("-1"), 0},    {QStringLiteral("abc"), 0},
        {QStringLiteral(""), 0},      {std::nullopt, 0},            {QStringLiteral("2,5"), 2},
        {QStringLiteral("3,5"), 4},
    };
    for (const auto &c : casi) {
        Dichiarazione d;
        if (c.b29)
            d.intestazione[QStringLiteral("B29")] = *c.b29;
        EXPECT_EQ(NumeroModuli(d), c.atteso) << c.b29.value_or(QStringLiteral("<assente>")).toStdString();
    }
    EXPECT_EQ(NumeroModuli(DichiarazioneChiusa()), 0);
}

TEST(RegoleComandi, SegniDellePagine)
{
    using Dati = std::set<std::pair<QString, int>>;
    const struct {
        const char *nome;
        QString b29;
        Dati dati;
        bool abilita;
        QSet<QString> attesi;
    } casi[] = {
        {"VB soltanto segna VA e VB", "1", {{"VB", 1}}, true, {"QuadroVA", "QuadroVB"}},
        {"VA soltanto segna VA e VB", "1", {{"VA", 1}}, true, {"QuadroVA", "QuadroVB"}},
        {"VE soltanto", "1", {{"VE", 1}}, true, {"QuadroVE"}},
        {"VL nel modulo 3 di 3", "3", {{"VL", 3}}, true, {"QuadroVL"}},
        {"modulo oltre il numero dei moduli", "2", {{"VL", 3}, {"VF", 3}}, true, {}},
        {"pagine singole", "1", {{"VT", 0}, {"VX", 0}, {"VC", 0}, {"VD", 0}, {"VH", 0}, {"VK", 0}, {"VO", 0}},
         true, {"QuadroVT", "QuadroVX", "QuadroVC", "QuadroVD", "QuadroVH", "QuadroVK", "QuadroVO"}},
        {"pagine per modulo", "2", {{"VF", 2}, {"VJ", 1}}, true, {"QuadroVF", "QuadroVJ"}},
        {"senza numero di moduli le pagine singole restano", "", {{"VE", 1}, {"VO", 0}}, true, {"QuadroVO"}},
        {"non abilitata: nessun segno", "1", {{"VE", 1}, {"VO", 0}}, false, {}},
    };
    for (const auto &c : casi) {
        Dichiarazione d;
        if (!c.b29.isEmpty())
            d.intestazione[QStringLiteral("B29")] = c.b29;
        d.conDati = c.dati;
        EXPECT_EQ(PagineConSegno(c.abilita, d), c.attesi) << c.nome;
    }
    EXPECT_TRUE(PagineConSegno(true, DichiarazioneChiusa()).isEmpty());
}

TEST(RegoleComandi, DisponibilitaSecondoLoStato)
{
    const struct {
        const char *chiave;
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
        EXPECT_EQ(ComandoDisponibile(QString::fromLatin1(c.chiave), false), c.senzaDichiarazione) << c.chiave;
        EXPECT_EQ(ComandoDisponibile(QString::fromLatin1(c.chiave), true), c.conDichiarazione) << c.chiave;
    }
}

TEST(RegoleComandi, VociRecenti)
{
    const struct {
        const char *chiave;
        int numero;
    } chiavi[] = {{"MRUList1", 1}, {"MRUList4", 4}, {"MRUList0", 0}, {"MRUList5", 0},
                  {"MRUList12", 0}, {"mrulist1", 0}, {"MRUList", 0}, {"", 0}};
    for (const auto &c : chiavi)
        EXPECT_EQ(NumeroVoceRecente(QString::fromLatin1(c.chiave)), c.numero) << c.chiave;

    const struct {
        const char *voce;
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
}

TEST(RegoleComandi, TestiDellaBarraDiStato)
{
    EXPECT_EQ(TestoContribuente(QString()), QStringLiteral("CONTRIBUENTE: Nuova dichiarazione"));
    EXPECT_EQ(TestoContribuente(QStringLiteral(" (RSSMRA80A01H501U)")),
              QStringLiteral("CONTRIBUENTE:  (RSSMRA80A01H501U)"));

    Dichiarazione d;
    EXPECT_EQ(TestoModuli(d), std::nullopt);
    d.intestazione[QStringLiteral("B29")] = QStringLiteral("3");
    EXPECT_EQ(TestoModuli(d), QStringLiteral("Numero di moduli: 3 "));
}

TEST(RegoleComandi, CollegamentiDalleImpostazioniDiInstallazione)
{
    fvtest::TempHome casa;
    const QByteArray prima = qgetenv("DICOR_PROGRAM_DIR");
    const QString programma = casa.path() + "programma/";
    QDir().mkpath(programma);
    qputenv("DICOR_PROGRAM_DIR", programma.toUtf8());

    const QString sito = IndirizzoSitoWeb();
    const QString posta = IndirizzoPostaAssistenza();
    EXPECT_TRUE(sito.startsWith("https://"));
    EXPECT_TRUE(posta.contains('@'));

    QFile ini(programma + "Collegamenti.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Collegamenti]\nSitoWeb=https://esempio.it/dicor\nPostaAssistenza=   \n");
    ini.close();
    EXPECT_EQ(IndirizzoSitoWeb(), "https://esempio.it/dicor");
    EXPECT_EQ(IndirizzoPostaAssistenza(), posta); // a blank setting keeps the default

    if (prima.isNull())
        qunsetenv("DICOR_PROGRAM_DIR");
    else
        qputenv("DICOR_PROGRAM_DIR", prima);
}
