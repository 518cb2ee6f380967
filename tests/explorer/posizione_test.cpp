// Where a host's menu page comes from: the Menu folder, else the archive
// beside the program, unpacked into the private temporary folder.
#include "classlib/ZipFixture.h"
#include "explorer/PosizionePagina.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dicor;
using namespace zipfixture;

namespace {

// Exercises the lookup of a menu page on a throwaway tree that holds a program folder and a
// temporary folder. Each fixture test first places files, either loose in the Menu folder or
// packed with archivio(), then calls trova(), which yields a PaginaTrovata or an ErrorePagina. The
// tests check that result and also what was left on disk, because unpacking and clean-up are part
// of the behaviour. The two NomiPagina tests cover the naming and selection rules alone and need
// no files.
class PosizionePaginaTest : public ::testing::Test {
protected:
    // Owns the whole tree and deletes it when the fixture goes, so no file passes from one test to
    // the next.
    QTemporaryDir radice;
    // The closing slash matters: file names are appended directly to this path.
    QString programma() const { return radice.path() + QStringLiteral("/programma/"); }
    QString temporanea() const { return radice.path() + QStringLiteral("/tmp/"); }
    QString estratte() const { return CartellaPagineEstratte(temporanea()); }

    void SetUp() override
    {
        // Only the two parent folders are made here; estratte() is left out, so unpacking has to
        // create it.
        QDir().mkpath(programma());
        QDir().mkpath(temporanea());
    }
    void archivio(const std::vector<Voce> &voci) { creaZip(programma() + NomeArchivioMenu(), voci); }
    std::variant<PaginaTrovata, ErrorePagina> trova(const QString &finestra = QStringLiteral("frmServizioAssistenza"))
    {
        return TrovaPaginaMenu(finestra, programma(), temporanea());
    }
};

TEST(NomiPagina, DalNomeDellaFinestra)
{
    EXPECT_EQ(NomePaginaMenu(QStringLiteral("frmServizioAssistenza")), "mnuServizioAssistenza.HTM");
    EXPECT_EQ(NomePaginaMenu(QStringLiteral("frmTeleAssistenza")), "mnuTeleAssistenza.HTM");
    EXPECT_EQ(NomePaginaMenu(QStringLiteral("frmAltrofrm")), "mnuAltro.HTM"); // every "frm" goes
}

TEST(NomiPagina, VociDaEstrarre)
{
    const QString pagina = QStringLiteral("mnuTeleAssistenza.HTM");
    EXPECT_TRUE(VoceDaEstrarre(QStringLiteral("mnuTeleAssistenza.HTM"), pagina));
    // The host's own page matches in any case, while another page ending in ".HTM" is left in the
    // archive.
    EXPECT_TRUE(VoceDaEstrarre(QStringLiteral("MNUTELEASSISTENZA.HTM"), pagina));
    EXPECT_FALSE(VoceDaEstrarre(QStringLiteral("mnuServizioAssistenza.HTM"), pagina));
    EXPECT_TRUE(VoceDaEstrarre(QStringLiteral("menu.css"), pagina));
    EXPECT_TRUE(VoceDaEstrarre(QStringLiteral("TitleUp.svg"), pagina));
    EXPECT_TRUE(VoceDaEstrarre(QStringLiteral("altra.htm"), pagina)); // only ".HTM" exactly marks a page
}

TEST_F(PosizionePaginaTest, PrimaLaCartellaMenu)
{
    QDir().mkpath(programma() + QStringLiteral("Menu"));
    // Written in lower case although the computed name is mnuServizioAssistenza.HTM: the search
    // must ignore case and return the spelling found on disk.
    scriviFile(programma() + QStringLiteral("Menu/mnuservizioassistenza.htm"), "<html></html>");
    // The archive offers the same page, so the result shows that the folder wins.
    archivio({file("mnuServizioAssistenza.HTM", "dall'archivio")});
    const auto r = trova();
    ASSERT_TRUE(std::holds_alternative<PaginaTrovata>(r));
    const auto &p = std::get<PaginaTrovata>(r);
    EXPECT_EQ(p.percorso, programma() + QStringLiteral("Menu/mnuservizioassistenza.htm"));
    EXPECT_FALSE(p.estratta);
    EXPECT_FALSE(QFileInfo::exists(estratte()));

    // A page from the Menu folder is never removed.
    RimuoviPaginaEstratta(QString());
    EXPECT_TRUE(QFileInfo::exists(p.percorso));
}

TEST_F(PosizionePaginaTest, DallArchivioSoloLaPaginaDellaFinestra)
{
    archivio({file("mnuServizioAssistenza.HTM", "servizio"), file("mnuTeleAssistenza.HTM", "tele"),
              file("menu.css", "body{}"), file("TitleUp.svg", "<svg/>")});
    const auto r = trova();
    // The message is evaluated only when the assertion fails; std::get would throw if a page had
    // been found.
    ASSERT_TRUE(std::holds_alternative<PaginaTrovata>(r)) << std::get<ErrorePagina>(r).motivo.toStdString();
    const auto &p = std::get<PaginaTrovata>(r);
    EXPECT_TRUE(p.estratta);
    EXPECT_EQ(p.percorso, estratte() + QStringLiteral("mnuServizioAssistenza.HTM"));
    EXPECT_TRUE(p.percorso.startsWith(temporanea()));
    EXPECT_EQ(leggiFile(p.percorso), "servizio");
    QStringList presenti = QDir(estratte()).entryList(QDir::Files);
    // Sorting by character code puts "T" before "m", so the comparison does not depend on the
    // order the directory listing gives.
    presenti.sort();
    EXPECT_EQ(presenti, QStringList({"TitleUp.svg", "menu.css", "mnuServizioAssistenza.HTM"}));

    // After loading: the page and the style sheet go, the pictures stay.
    RimuoviPaginaEstratta(p.percorso);
    EXPECT_EQ(QDir(estratte()).entryList(QDir::Files), QStringList({"TitleUp.svg"}));
}

TEST_F(PosizionePaginaTest, UnaCopiaVecchiaVieneSostituita)
{
    QDir().mkpath(estratte());
    scriviFile(estratte() + QStringLiteral("mnuServizioAssistenza.HTM"), "vecchia");
    scriviFile(estratte() + QStringLiteral("TitleUp.svg"), "vecchia");
    archivio({file("mnuServizioAssistenza.HTM", "nuova"), file("TitleUp.svg", "nuova")});
    const auto r = trova();
    ASSERT_TRUE(std::holds_alternative<PaginaTrovata>(r));
    // Both the page and the picture must be overwritten: pictures survive the clean-up after
    // loading, so an old one can still lie there.
    EXPECT_EQ(leggiFile(estratte() + QStringLiteral("mnuServizioAssistenza.HTM")), "nuova");
    EXPECT_EQ(leggiFile(estratte() + QStringLiteral("TitleUp.svg")), "nuova");
}

TEST_F(PosizionePaginaTest, PaginaIntrovabile)
{
    // Neither folder nor archive.
    auto r = trova();
    ASSERT_TRUE(std::holds_alternative<ErrorePagina>(r));
    EXPECT_TRUE(std::get<ErrorePagina>(r).motivo.contains("mnuServizioAssistenza.HTM"));

    // An archive without the host's page.
    archivio({file("mnuTeleAssistenza.HTM", "tele"), file("menu.css", "x")});
    // Finding other entries in the archive is not enough; without the host's page the result is an
    // error that names it.
    r = trova();
    ASSERT_TRUE(std::holds_alternative<ErrorePagina>(r));
    EXPECT_TRUE(std::get<ErrorePagina>(r).motivo.contains("mnuServizioAssistenza.HTM"));

    // An archive that is no archive.
    scriviFile(programma() + NomeArchivioMenu(), "non sono uno zip");
    r = trova();
    EXPECT_TRUE(std::holds_alternative<ErrorePagina>(r));
}

TEST_F(PosizionePaginaTest, VociCheEsconoDallaCartellaRifiutate)
{
    // The good page comes first and the entry that climbs out of the folder second, so the refusal
    // has to cover the whole archive.
    archivio({file("mnuServizioAssistenza.HTM", "servizio"), file("../fuori.css", "x")});
    const auto r = trova();
    ASSERT_TRUE(std::holds_alternative<ErrorePagina>(r));
    EXPECT_FALSE(QFileInfo::exists(temporanea() + QStringLiteral("fuori.css")));
    // The valid page must not remain either: a refused archive leaves no partly unpacked result.
    EXPECT_FALSE(QFileInfo::exists(estratte() + QStringLiteral("mnuServizioAssistenza.HTM")));
}

} // namespace
