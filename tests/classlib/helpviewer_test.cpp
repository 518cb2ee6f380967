/*
 * Runs the real help reader and viewer on the built help file, with no recorder in between. The
 * first tests read the archive directly and check that topics, contents, index and search agree,
 * and that a damaged or absent file opens nothing. The later ones set a topic, keyword or popup on
 * HTMLHelp, which passes the request to QtHelpViewer, and then inspect the window found again
 * through windowFor. The properties must be set before the display call, since that call sends
 * what is held at that moment.
 */
#include "classlib/ChmArchive.h"
#include "classlib/HTMLHelp.h"
#include "classlib/ui/HelpViewerWindow.h"
#include "common/ScriptedInteraction.h"
#include "common/TempHome.h"
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// DICOR_BIN_DIR has to expand to a quoted string, because it is joined to the file name as
// adjacent literals at compile time.
const QString kChm = QStringLiteral(DICOR_BIN_DIR "/Dicor2016.chm");

TEST(HelpFile, HoldsEveryTopicTheProgramAsksFor)
{
    ChmArchive chm(kChm);
    ASSERT_TRUE(chm.isOpen());
    EXPECT_EQ(chm.defaultTopic(), QStringLiteral("/index.htm"));
    EXPECT_EQ(chm.title(), QStringLiteral("Guida di Dicor 2016"));

    // The history command, the two support windows of the explorer control
    // and one topic per page editor (its window name without "frm").
    QStringList asked{QStringLiteral("Upgrade.htm"), QStringLiteral("ServizioAssistenza.HTM"),
                      QStringLiteral("TeleAssistenza.HTM"), QStringLiteral("Comunicazione.HTM"),
                      QStringLiteral("Informativa.HTM"), QStringLiteral("DatiAnagrafici.HTM"),
                      QStringLiteral("Attestazioni.HTM")};
    // "VA" becomes "QuadroVA.HTM", while the archive lists "/QuadroVA.htm": resolve must add the
    // slash and ignore letter case.
    for (const char *q : {"VA", "VB", "VC", "VD", "VE", "VF", "VH", "VJ", "VK", "VL", "VO", "VT", "VX"})
        asked << QStringLiteral("Quadro") + QLatin1String(q) + QStringLiteral(".HTM");
    for (const QString &topic : asked)
        EXPECT_FALSE(chm.resolve(topic).isEmpty()) << topic.toStdString();

    // Every entry of the contents and of the index leads to a topic.
    const QList<ChmArchive::Entry> contents = chm.contents();
    // Seven fixed names and thirteen pages make 20 topics, so at least 20 entries are needed. The
    // check also keeps the next loop from passing on an empty contents list.
    ASSERT_GE(contents.size(), asked.size());
    for (const auto &e : contents + chm.index())
        EXPECT_FALSE(e.local.isEmpty()) << e.name.toStdString();
    EXPECT_TRUE(std::any_of(contents.begin(), contents.end(), [](const ChmArchive::Entry &e) {
        return e.name == QStringLiteral("Quadro VA") && e.local == QStringLiteral("/QuadroVA.htm") && e.depth == 1;
    }));

    // Two words in mixed case form one query, and exactly one topic may match it.
    const QList<ChmArchive::Entry> found = chm.search(QStringLiteral("PLAFOND esportazioni"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].local, QStringLiteral("/QuadroVC.htm"));
    EXPECT_EQ(found[0].name, QStringLiteral("Quadro VC - Esportatori e plafond"));
}

TEST(HelpFile, DamagedOrMissingFilesOpenNothing)
{
    fvtest::TempHome home;
    const QString bad = home.file(QStringLiteral("rotto.chm"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The signature is the right one but the 200 bytes after it are all 0xFF, so a reader that
    // checked only the first four bytes would go on with absurd header values.
    f.write(QByteArray("ITSF") + QByteArray(200, '\xff'));
    f.close();
    // The second path is never created, so damaged and absent files go through the same checks.
    for (const QString &path : {bad, home.file(QStringLiteral("manca.chm"))}) {
        ChmArchive chm(path);
        EXPECT_FALSE(chm.isOpen());
        EXPECT_FALSE(chm.read(QStringLiteral("index.htm")));
        EXPECT_TRUE(chm.contents().isEmpty());
    }
    QtHelpViewer viewer;
    // The request goes straight to the viewer, which answers with a zero handle: it was reached
    // but opened no window.
    HelpRequest r;
    r.file = bad;
    EXPECT_EQ(viewer.request(r), HelpWindowHandle(0));
    EXPECT_EQ(viewer.windowFor(bad), nullptr);
}

class ViewerTest : public ::testing::Test {
protected:
    fvtest::TempHome home;
    fvtest::ScriptedInteraction ui;
    QtHelpViewer viewer;
    QList<QUrl> opened;
    // Keeps a pointer to the viewer, so it has to be declared after it.
    HTMLHelp help{&viewer};
    void SetUp() override
    {
        // Outside links are collected in a list instead of starting the desktop's browser.
        viewer.setExternalOpener([this](const QUrl &u) { opened.append(u); });
        help.setCHMFile(kChm);
        help.setHHShowOnTop(true);
    }
    HelpViewerWindow *window() { return viewer.windowFor(kChm); }
};

TEST_F(ViewerTest, OpensANamedTopicInAnyLetterCaseAndTheDefaultOne)
{
    help.setHHTopicURL(QStringLiteral("quadrova.HTM"));
    help.HHDisplayTopicURL(0);
    HelpViewerWindow *w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(help.HHWndHandle(), reinterpret_cast<HelpWindowHandle>(w));
    EXPECT_EQ(w->currentTopic(), QStringLiteral("/QuadroVA.htm"));
    EXPECT_EQ(w->browser()->documentTitle(), QStringLiteral("Quadro VA - Informazioni sull'attività"));
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("codice attività")));

    // With no topic set, the viewer falls back to the archive's default one.
    help.setHHTopicURL(QString());
    help.HHDisplayTopicURL(0);
    EXPECT_EQ(window(), w); // the same window shows the next request
    EXPECT_EQ(w->currentTopic(), QStringLiteral("/index.htm"));
    EXPECT_EQ(w->browser()->documentTitle(), QStringLiteral("Guida di Dicor 2016"));

    // An unknown topic keeps the window open on a notice and leaves the current topic empty.
    help.setHHTopicURL(QStringLiteral("NonEsiste.htm"));
    help.HHDisplayTopicURL(0);
    EXPECT_TRUE(w->currentTopic().isEmpty());
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Argomento non trovato")));

    help.HHClose();
    // Pending events run before the viewer is asked whether it still knows the window.
    QApplication::processEvents();
    EXPECT_EQ(window(), nullptr);
}

TEST_F(ViewerTest, LinksInsideStayAndOutsideLinksGoToTheDesktop)
{
    help.setHHTopicURL(QStringLiteral("Istruzioni.htm"));
    help.HHDisplayTopicURL(0);
    HelpViewerWindow *w = window();
    ASSERT_NE(w, nullptr);
    // Emitting the signal takes the place of a mouse click. An absolute web address goes to the
    // opener and the page stays where it was.
    emit w->browser()->anchorClicked(QUrl(QStringLiteral("https://www.agenziaentrate.gov.it/")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("www.agenziaentrate.gov.it"));
    EXPECT_EQ(w->currentTopic(), QStringLiteral("/Istruzioni.htm"));

    emit w->browser()->anchorClicked(QUrl(QStringLiteral("index.htm")));
    EXPECT_EQ(w->currentTopic(), QStringLiteral("/index.htm"));
    emit w->browser()->anchorClicked(QUrl(QStringLiteral("QuadroVL.htm")));
    EXPECT_EQ(w->currentTopic(), QStringLiteral("/QuadroVL.htm"));
    // Still the one link from before: neither relative link reached the opener.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ViewerTest, LookupsAndTabs)
{
    // Keywords are separated by semicolons. The first finds nothing, so the second decides the
    // topic, whatever its letter case.
    help.setHHKeyword(QStringLiteral("nessuna;quadro vx"));
    help.HHDisplayKeyword(0);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->currentTopic(), QStringLiteral("/QuadroVX.htm"));

    help.setHHKeyword(QStringLiteral("inesistente"));
    help.setHHMsgText(QStringLiteral("Nessun argomento trovato."));
    // The answer is queued before the call, as the message is raised inside it.
    ui.answer(fv::vbOK, QStringLiteral("Nessun argomento trovato."));
    help.HHDisplayKeyword(0);

    // The keyword is still the one that finds nothing, so the default URL is what gets shown.
    help.setHHDefaultURL(QStringLiteral("Upgrade.htm"));
    help.HHDisplayKeyword(0);
    EXPECT_EQ(window()->currentTopic(), QStringLiteral("/Upgrade.htm"));

    // Switching between the tabs must not change the topic on display.
    help.HHDisplaySearch(0);
    help.HHDisplayIndex(0);
    help.HHDisplayContents(0);
    EXPECT_EQ(window()->currentTopic(), QStringLiteral("/Upgrade.htm"));
}

TEST_F(ViewerTest, TextPopupShowsItsTextInTheAskedFont)
{
    help.setHHPopupType(HH_TEXT_POPUP);
    help.setHHPopupText(QStringLiteral("Da 3 a 10 lettere o cifre"));
    help.setHHPopupTextBold(true);
    help.HHDisplayPopup(0);
    // The popup is a bare top-level label and the call returns no handle to it, so it is searched
    // for among the visible windows.
    QLabel *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *l = qobject_cast<QLabel *>(w); l && l->isVisible())
            shown = l;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("Da 3 a 10 lettere o cifre"));
    EXPECT_TRUE(shown->font().bold());
    // No size was set, so the default of 10 applies.
    EXPECT_EQ(shown->font().pointSize(), 10);
}

} // namespace
