// The support window on the real explorer control (an in-memory page), end
// to end against a throw-away FTP server: sending with and without the
// database, test mode there and back, a server that refuses writing, an
// interrupted send, receiving answers (lower-case names, unknown protocols,
// answers already read, a package that tries to leave its folder), replies and
// the history grid.
#include "AmbienteAssistenza.h"
#include "PaginaInMemoria.h"
#include "app/ServiziComandi.h"
#include "classlib/cUnzip.h"
#include "app/ui/AvvioProgramma.h"
#include "common/ArchivioZavorrato.h"
#include "common/MessaggiVeri.h"
#include "common/ScriptedInteraction.h"
#include "explorer/PaginaFinta.h"
#include "explorer/PaginaMenu.h"
#include "explorer/PosizionePagina.h"
#include "explorer/ui/fvExplorerBar.h"
#include "ftp/ServerFtp.h"
#include "platform/Places.h"
#include "support/ui/frmServizioAssistenza.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QTableWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <zip.h>

using namespace dicor;
using fvtest::ServerFtp;

namespace {

// The support window open on the screen, if any.
frmServizioAssistenza *FinestraAperta()
{
    // The scan runs to the end without a break, so if several top-level widgets match, the last
    // one listed wins. With no match the result stays null, which the timer callbacks test before
    // they use it.
    frmServizioAssistenza *finestra = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<frmServizioAssistenza *>(t))
            finestra = f;
    return finestra;
}

// The frozen clock that apri() gives to the window. kProtocollo is the number a new request gets
// at this moment (note the day, 20160315, at its start), so the two constants must change
// together, along with the literal 2016-03-15 10:00:00 expected in the history rows.
const QDateTime kAdesso(QDate(2016, 3, 15), QTime(10, 0, 0));
const QString kProtocollo = QStringLiteral("20160315-3600000");
// Longer than 49 characters, so a send with this text never raises the short-description question.
// It is plain ASCII, so its Latin-1 bytes can be compared directly with the content of the
// package.
const QString kDescrizione =
    QStringLiteral("Il programma non stampa il quadro VE quando la dichiarazione ha due moduli attivi.");

// One archive entry. The name goes into the zip exactly as given, which lets a test write
// lower-case names or names that contain "../".
struct Voce {
    QString nome;
    QByteArray dati;
};

// A zip archive written as given (names included), its entries dated `data`.
void ScriviZip(const QString &file, const QList<Voce> &voci, const QDateTime &data)
{
    // The limits test writes the same package name once per case, so an earlier archive must not
    // show through in the next one.
    QFile::remove(file);
    int errore = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errore);
    // ASSERT_* requires a function returning void and leaves that function alone: when it fails
    // here, the calling test is marked as failed but goes on running.
    ASSERT_NE(z, nullptr);
    for (const Voce &v : voci) {
        // libzip reads a buffer source when the archive is closed, not when it is added, so the
        // bytes must outlive this loop turn. The copy comes from malloc because the last argument
        // of zip_source_buffer, 1, hands it to libzip, which releases it with free(). The extra
        // byte keeps the request above zero for an empty entry, as malloc(0) may return null.
        char *copia = static_cast<char *>(malloc(static_cast<size_t>(v.dati.size()) + 1));
        memcpy(copia, v.dati.constData(), static_cast<size_t>(v.dati.size()));
        zip_source_t *s = zip_source_buffer(z, copia, static_cast<zip_uint64_t>(v.dati.size()), 1);
        // The returned index is negative on failure. On success the archive owns the source, so it
        // is not freed here.
        const zip_int64_t i = zip_file_add(z, v.nome.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0);
        // Without this the entry would carry the current time. The reception test needs a known
        // date, because the day recorded for an answer comes out equal to the day set here.
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), static_cast<time_t>(data.toSecsSinceEpoch()), 0);
    }
    // Closing is the step that writes the file to disk: before it, nothing added above can be read
    // back.
    ASSERT_EQ(zip_close(z), 0);
}

// Returns empty bytes both for an empty file and for one that cannot be opened, so a missing file
// shows up as wrong content and not as an error.
QByteArray Leggi(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A package unpacked: entry name -> bytes.
std::map<QString, QByteArray> Spacchetta(const QString &pacchetto, const QString &cartella)
{
    // The names are collected first with empty bytes, then the package is unpacked and each file
    // is read back from the folder. An entry that never reached the disk therefore keeps its key
    // with empty data, and the size of the map still counts it.
    std::map<QString, QByteArray> voci;
    cUnzip u;
    u.setZipFile(pacchetto);
    // The directory is read before FileCount() and FileName() are used. The entries are numbered
    // from 1, so the loop includes FileCount() itself.
    EXPECT_EQ(u.Directory(), 0);
    for (int i = 1; i <= u.FileCount(); ++i)
        voci[u.FileName(i)] = QByteArray();
    u.setUnzipFolder(cartella);
    EXPECT_TRUE(u.Unzip());
    for (auto &[nome, dati] : voci)
        dati = Leggi(cartella + u'/' + nome);
    return voci;
}

// Shared ground for the window tests. SetUp prepares the server folders, a test writes any history
// rows it needs, apri() builds the window and completes its page, compila() fills the request and
// invia() sends it. The checks then look at the server's folders on disk, at the history rows and
// at the messages shown. The order of the members matters: the page is built from the
// environment's folder, and the window comes last because it uses the others.
class FinestraAssistenza : public ::testing::Test {
protected:
    // The default options serve the plain tests. Derived fixtures pass their own permissions or
    // byte limit, which must be known here because the server is built together with the fixture.
    explicit FinestraAssistenza(ServerFtp::Opzioni opzioni = {}) : server(opzioni) {}

    assistenzatest::Ambiente a;
    ServerFtp server;
    fvtest::ScriptedInteraction domande;
    // Takes its path from a.casa, so it must be declared after the environment.
    supportotest::PaginaInMemoria menu{a.casa.file(QStringLiteral("programma")),
                                       QStringLiteral("mnuServizioAssistenza.HTM")};
    QStringList &registro = menu.registro;
    explorertest::PaginaFinta *&pagina = menu.pagina;
    std::unique_ptr<frmServizioAssistenza> w;

    void SetUp() override
    {
        // A server that did not start ends the test here, before its body runs, instead of
        // producing misleading transfer failures later.
        ASSERT_TRUE(server.avviato());
        // The folders are made directly on disk, below the same "base/" that Configura() gives to
        // the window as its remote folder. If the two differed, the window would work in a place
        // that remota() does not look at.
        for (const char *c : {"base/ASSISTENZA/INVIO", "base/ASSISTENZA/RICEZIONE"})
            QDir().mkpath(server.radice() + QString::fromLatin1(c));
    }

    // The window is destroyed while the page, the server and the scripted answers it may still use
    // exist.
    void TearDown() override { w.reset(); }

    // The page numbers its titles from 1, whereas SchedaInput() and corInput count from 0:
    // TitoloSchedaInput1 is card 0, the history; card 1 is the request and card 2 the service card
    // shown at opening.
    static ElementiPagina Elementi()
    {
        ElementiPagina e = explorertest::ElementiValidi(3);
        e.testi[QStringLiteral("TitoloSchedaInput1")] = QStringLiteral("Cronologia");
        e.testi[QStringLiteral("TitoloSchedaInput2")] = QStringLiteral("Richiesta assistenza");
        e.testi[QStringLiteral("TitoloSchedaInput3")] = QStringLiteral("Servizio assistenza");
        return e;
    }

    // Cleared by tests that want no settings, or that write different ones themselves and must not
    // have them overwritten.
    bool configurato = true; // apri() writes the connection settings
    // The order counts. The settings are written before the window exists, the clock is replaced
    // before any request can take its number, and the window must be shown before its page is
    // checked and completed. The 200 ms lock wait keeps the database-in-use test short.
    void apri()
    {
        if (configurato)
            a.Configura(server.host(), server.utente(), server.password(), QStringLiteral("base/"));
        w = std::make_unique<frmServizioAssistenza>();
        w->orologio = [] { return kAdesso; };
        w->attesaBloccoMs = 200;
        w->show();
        ASSERT_NE(pagina, nullptr);
        // The in-memory page does not finish loading by itself: this call delivers the elements,
        // with the card titles that the window then works with.
        pagina->Completa(Elementi());
    }
    // Asks the current window for the button at each call, so it remains right after w has been
    // replaced. This is the explorer bar's button, distinct from the window's own cmdButton[0].
    QPushButton *ok() const { return w->fvExplorerBar1->ButtonOK(); }
    // The folder as seen on disk, not through FTP. It ends with a slash, so callers append a file
    // name directly.
    QString remota(const QString &cartella) const
    {
        return server.radice() + QStringLiteral("base/ASSISTENZA/") + cartella + u'/';
    }
    // Sorted by name, so tests can compare the whole list with a fixed one. Upper-case letters
    // come before the underscore, and the underscore before lower-case letters.
    QStringList fileRemoti(const QString &cartella) const
    {
        return QDir(remota(cartella)).entryList(QDir::Files, QDir::Name);
    }
    // The request card filled in.
    void compila(const QString &descrizione = kDescrizione)
    {
        // The link is followed only if the request card is not in front yet. A reply or a test
        // request that has already been prepared keeps its protocol and its mode.
        if (w->fvExplorerBar1->SchedaInput() != 1)
            w->CliccaLink(14);
        w->txtMittente->setText(QStringLiteral("Rossi S.r.l."));
        w->txtUtente->setText(QStringLiteral("Mario"));
        // In a reply the subject field is disabled and holds "RE: " with the original subject,
        // which must stay as the window wrote it.
        if (w->txtOggetto->isEnabled())
            w->txtOggetto->setText(QStringLiteral("Stampa quadro VE"));
        w->txtProblema->setPlainText(descrizione);
    }
    // OK with the internet question confirmed; `esito` the text of the last message.
    void invia(const QString &esito = QStringLiteral("inviata con successo"))
    {
        domande.answer(fv::vbOK, QStringLiteral("accertarsi di essere connessi"));
        if (!esito.isEmpty())
            domande.answer(fv::vbOK, esito);
        ok()->click();
        // An answer left in the queue means that an expected message never came. The list of
        // messages shown is printed to tell what happened instead.
        EXPECT_EQ(domande.pending(), 0) << domande.messages().join(u'|').toStdString();
    }
    // The private temporary folder holds no request, copy or package.
    void temporaneaPulita()
    {
        QDirIterator it(fv::places::tempDir(), QDir::Files, QDirIterator::Subdirectories);
        QStringList restati;
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.endsWith(QStringLiteral(".FVB"), Qt::CaseInsensitive) || f.contains(QStringLiteral("/Dicor2016/")))
                restati << f;
        }
        EXPECT_TRUE(restati.isEmpty()) << restati.join(u' ').toStdString();
    }
};

// ---- Opening and the cards ---------------------------------------------------------

TEST_F(FinestraAssistenza, SiApreSulServizioConLeSchedeDellaPagina)
{
    apri();
    EXPECT_EQ(w->windowTitle(), "Servizio assistenza");
    EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 2);
    // corInput is indexed like SchedaInput(), so the frame at 2 belongs to the card just checked.
    EXPECT_TRUE(w->corInput[2]->isVisible());
    EXPECT_FALSE(ok()->isVisible());
    EXPECT_TRUE(registro.contains(QStringLiteral("sempre:itmScheda3")));
    EXPECT_TRUE(w->chkInviaArchivi->isChecked());
    EXPECT_FALSE(w->RichiesteAperte());

    // History: no request yet.
    w->CliccaLink(16);
    // Link 16 leads to the history. With no rows the grid gives way to a label, and the reply
    // button has nothing to act on.
    EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 0);
    EXPECT_TRUE(w->etcNessunaRichiesta->isVisible());
    EXPECT_FALSE(w->grdCronologia->isVisible());
    EXPECT_FALSE(w->cmdButton[1]->isEnabled());

    // A new request takes its number and offers "&Invia".
    w->cmdButton[2]->click();
    EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 1);
    // The number can be predicted because apri() replaced the window's clock.
    EXPECT_EQ(w->Protocollo(), kProtocollo);
    EXPECT_EQ(w->txtOggetto->toolTip(), "Protocollo: " + kProtocollo);
    EXPECT_TRUE(ok()->isVisible());
    EXPECT_EQ(ok()->text(), "&Invia");
    // The test-mode box is hidden on an ordinary new request; it appears when the card is reached
    // through link 17.
    EXPECT_FALSE(w->chkProva->isVisible());
    // Without history Chiudi stays; the window's own Annulla is hidden.
    EXPECT_TRUE(w->fvExplorerBar1->ButtonANNULLA()->isVisible());
    EXPECT_FALSE(w->cmdButton[0]->isVisible());

    // Receiving with nothing sent tells why.
    domande.answer(fv::vbOK, QStringLiteral("non è stata inviata nessuna richiesta!"));
    // Starts the reception through the command that the page itself issues, whereas other tests
    // use CliccaLink(15).
    pagina->Assegna(QStringLiteral("#CMD:RicezioneMessaggi1"));
    EXPECT_EQ(domande.pending(), 0);
}

TEST_F(FinestraAssistenza, DescrizioneCortaChiedeConfermaFinoA49Caratteri)
{
    // The two sides of the limit. With 49 characters the first question is about the short
    // description; with 50 it is already the one about the connection. Both are cancelled, so
    // neither round sends or records anything.
    for (const int lunghezza : {49, 50}) {
        SCOPED_TRACE(lunghezza);
        apri();
        compila(QString(lunghezza, u'd'));
        // Leaves the database out, so the questions depend on the description alone.
        w->chkInviaArchivi->setChecked(false);
        if (lunghezza < 50)
            domande.answer(fv::vbCancel, QStringLiteral("potrebbero non essere sufficenti"));
        else
            domande.answer(fv::vbCancel, QStringLiteral("accertarsi di essere connessi"));
        ok()->click();
        EXPECT_EQ(domande.pending(), 0);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 1);
        EXPECT_TRUE(fileRemoti(QStringLiteral("INVIO")).isEmpty());
        EXPECT_TRUE(a.Righe().empty());
        // The next round opens its own window, with a new card and no text carried over.
        w.reset();
    }
}

// The system asks the program to end (a logout) while the window, opened
// as the program opens it (modal, over the main window), says that no
// answer is expected: the message is answered as by its Esc key, the window
// goes only once its message is over, and the program ends as its main
// window's close box ends it.
TEST_F(FinestraAssistenza, LaRichiestaDiTermineColSuoMessaggioApertoChiudeIlProgramma)
{
    // The settings are written by hand because Mostra() creates the window here, not apri().
    a.Configura(server.host(), server.utente(), server.password(), QStringLiteral("base/"));
    FinestreQt qt;
    qt.MostraFinestraPrincipale();
    fvtest::MessaggiVeri messaggi;
    // Runs when the first real message box appears, so the request to end arrives while that box
    // is still open.
    messaggi.alPrimo = [&qt] { qt.RichiediTermine(); };
    // Becomes null when the window is deleted, which lets the test tell a closed window from a
    // destroyed one.
    QPointer<frmServizioAssistenza> finestra;
    // Mostra() blocks in its modal loop, so it is started from a timer once the program's loop
    // runs. The second timer, 50 ms later, fires inside that modal loop and finds the window
    // already open.
    QTimer::singleShot(0, [&qt] { frmServizioAssistenza::Mostra(qt.principale()); });
    QTimer::singleShot(50, [this, &finestra] {
        finestra = FinestraAperta();
        ASSERT_TRUE(finestra);
        ASSERT_NE(pagina, nullptr);
        pagina->Completa(Elementi());
        // The message has to open over an active window, so the activation is awaited before the
        // command is issued.
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra));
        pagina->Assegna(QStringLiteral("#CMD:RicezioneMessaggi1"));
    });
    // Returns when the program ends. All the steps above happen inside this call, and exit code 0
    // stands for a regular end.
    EXPECT_EQ(fvtest::CicloDelProgramma(), 0);
    ASSERT_EQ(messaggi.mostrati.size(), 1) << messaggi.mostrati.join(u'\n').toStdString();
    EXPECT_TRUE(messaggi.mostrati[0].contains(QStringLiteral("Non sono attesi messaggi")));
    EXPECT_EQ(messaggi.proprietario, QStringLiteral("frmServizioAssistenza"));
    // The deletion may come a little after the loop has ended, so it is awaited rather than
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finestra.isNull(); }));
    EXPECT_FALSE(qt.principale()->isVisible());
}

TEST_F(FinestraAssistenza, SenzaImpostazioniIlServizioNonEConfigurato)
{
    configurato = false;
    a.Riga("Dicor2016", kProtocollo, "I", "A", "2016-03-15 10:00:00", "Aperta");
    apri();
    compila();
    domande.answer(fv::vbOK, QStringLiteral("non è configurato"));
    ok()->click();
    domande.answer(fv::vbOK, QStringLiteral("non è configurato"));
    w->CliccaLink(15);
    EXPECT_EQ(domande.pending(), 0);
    // The one row is the one written above: the refused send added none.
    EXPECT_EQ(a.Righe().size(), 1u);
    EXPECT_TRUE(w->isVisible());
}

// ---- Sending ---------------------------------------------------------------------------

TEST_F(FinestraAssistenza, InvioConLaCopiaDegliArchivi)
{
    apri();
    compila();
    invia();
    // A successful send closes the window, whereas a failed or interrupted one leaves it open with
    // its card.
    EXPECT_FALSE(w->isVisible());

    const QString nome = "Dicor2016-" + kProtocollo + ".FVB";
    EXPECT_EQ(fileRemoti(QStringLiteral("INVIO")), QStringList({nome}));
    const auto voci = Spacchetta(remota(QStringLiteral("INVIO")) + nome, a.casa.file(QStringLiteral("letto")));
    ASSERT_EQ(voci.size(), 2u);
    // The request travels as Latin-1 text with CR LF line ends, under fixed headings, and the
    // description runs to the end of the file without a final line break.
    EXPECT_EQ(voci.at(QStringLiteral("RICHIESTA.TMP")),
              QByteArray("OGGETTO:\r\nStampa quadro VE\r\nDESCRIZIONE:\r\n") + kDescrizione.toLatin1());
    // The database is packed under an upper-case name. The mark read from the unpacked copy proves
    // that it is a readable database with the original content, not merely a file of that name.
    const QString copia = a.casa.file(QStringLiteral("letto/MODELLODICOR.MDB"));
    EXPECT_EQ(assistenzatest::SegnoDatabase(copia), "ORIGINALE");

    const auto righe = a.Righe();
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].programma, "Dicor2016");
    EXPECT_EQ(righe[0].utente, "Mario");
    EXPECT_EQ(righe[0].protocollo, kProtocollo);
    EXPECT_EQ(righe[0].oggetto, "Stampa quadro VE");
    EXPECT_EQ(righe[0].descrizione, kDescrizione);
    EXPECT_TRUE(righe[0].allegati);
    EXPECT_EQ(righe[0].tipo, "I");
    EXPECT_EQ(righe[0].stato, "A");
    EXPECT_EQ(righe[0].dataOra, "2016-03-15 10:00:00");
    // For the first message of a protocol, the time of the last activity equals the time of the
    // message itself.
    EXPECT_EQ(righe[0].ultimo, righe[0].dataOra);

    // Nothing written into the shared data folder, nothing left behind.
    EXPECT_EQ(QDir(a.dati).entryList(QDir::Files), QStringList({"ModelloDicor.mdb"}));
    temporaneaPulita();
}

TEST_F(FinestraAssistenza, InvioSenzaArchiviNonProvaIlBlocco)
{
    apri();
    compila();
    // A click rather than setChecked(), so the box changes as it would under the user's hand.
    w->chkInviaArchivi->click();
    ASSERT_FALSE(w->chkInviaArchivi->isChecked());
    // Another installation writing does not matter without the database.
    sqlite3 *altra = nullptr;
    sqlite3_open(QFile::encodeName(a.dati + FileDatabaseDichiarazioni).constData(), &altra);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it until the rollback, as
    // another installation would in the middle of a save. The send must succeed while the lock is
    // held.
    ASSERT_EQ(sqlite3_exec(altra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    invia();
    sqlite3_exec(altra, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(altra);

    const QString nome = "Dicor2016-" + kProtocollo + ".FVB";
    const auto voci = Spacchetta(remota(QStringLiteral("INVIO")) + nome, a.casa.file(QStringLiteral("letto")));
    // One entry, the request text: without the database there is no empty or partial copy in the
    // package.
    ASSERT_EQ(voci.size(), 1u);
    EXPECT_EQ(voci.begin()->first, "RICHIESTA.TMP");
    ASSERT_EQ(a.Righe().size(), 1u);
    EXPECT_FALSE(a.Righe()[0].allegati);
}

TEST_F(FinestraAssistenza, DatabaseInUsoChiedeDiRiprovare)
{
    apri();
    compila();
    sqlite3 *altra = nullptr;
    sqlite3_open(QFile::encodeName(a.dati + FileDatabaseDichiarazioni).constData(), &altra);
    ASSERT_EQ(sqlite3_exec(altra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Retried once, then given up: nothing sent.
    domande.answer(fv::vbOK, QStringLiteral("nessun altro utente utilizzi il programma"));
    domande.answer(fv::vbCancel, QStringLiteral("nessun altro utente utilizzi il programma"));
    ok()->click();
    EXPECT_EQ(domande.pending(), 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(fileRemoti(QStringLiteral("INVIO")).isEmpty());

    // Once the other installation is done, the same card goes.
    sqlite3_exec(altra, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(altra);
    // Uses the card as it was left, without calling compila() again: giving up must not have
    // cleared the text.
    invia();
    EXPECT_EQ(fileRemoti(QStringLiteral("INVIO")).size(), 1);
    EXPECT_EQ(a.Righe().size(), 1u);
}

// One kind of refusing server. The name becomes part of the test's name, so it has to consist of
// letters and digits.
struct CasoRifiuto {
    const char *nome;
    const char *permessi; // pyftpdlib's letters
};

class ServerCheRifiuta : public FinestraAssistenza, public ::testing::WithParamInterface<CasoRifiuto> {
protected:
    // GetParam() may be used this early because GoogleTest sets the parameter before it builds the
    // fixture.
    ServerCheRifiuta() : FinestraAssistenza(ServerFtp::Opzioni{.permessi = QString::fromLatin1(GetParam().permessi)}) {}
};

TEST_P(ServerCheRifiuta, InvioNonRiuscitoDettoSenzaRigaESenzaResti)
{
    apri();
    compila();
    domande.answer(fv::vbOK, QStringLiteral("accertarsi di essere connessi"));
    // The failure is announced by one message after the connection question. The checks below also
    // make sure that no success was reported and that the password appears in no text shown.
    domande.answer(fv::vbOK, QStringLiteral("non è stata inviata"));
    ok()->click();
    EXPECT_EQ(domande.pending(), 0) << domande.messages().join(u'|').toStdString();
    EXPECT_FALSE(domande.messages().join(u'|').contains(QStringLiteral("successo")));
    EXPECT_FALSE(domande.messages().join(u'|').contains(server.password()));
    EXPECT_TRUE(a.Righe().empty());
    EXPECT_TRUE(fileRemoti(QStringLiteral("INVIO")).isEmpty()) << fileRemoti(QStringLiteral("INVIO")).join(u' ').toStdString();
    temporaneaPulita();
    // The card stays with what was written, to try again.
    EXPECT_TRUE(w->isVisible());
    // After the failure the fields are enabled again, the send button is back and the progress
    // frame is gone, so a second try starts from the same state as the first.
    EXPECT_EQ(w->txtProblema->toPlainText(), kDescrizione);
    EXPECT_TRUE(w->txtProblema->isEnabled());
    EXPECT_TRUE(ok()->isVisible());
    EXPECT_FALSE(w->corProgress->isVisible());
}

// The two servers fail at different steps. With "elr" storing a file is already refused. The
// second set lacks just "f", the right to rename, so the file arrives under its temporary name and
// the last step fails; it keeps "d", the right to delete, which the window needs to remove that
// file.
INSTANTIATE_TEST_SUITE_P(Permessi, ServerCheRifiuta,
                         ::testing::Values(CasoRifiuto{"SoloLettura", "elr"},
                                           // The upload goes, the rename does not: the temporary file goes away.
                                           CasoRifiuto{"SenzaRinomina", "elradmwMT"}),
                         [](const auto &info) { return std::string(info.param.nome); });

class InvioLento : public FinestraAssistenza {
protected:
    // The byte limit works together with Zavorra(): a slow server and a package that stays large
    // give the timers time to act in the middle of the upload.
    InvioLento() : FinestraAssistenza(ServerFtp::Opzioni{.limiteByte = 64 * 1024}) {}

    // A database that does not shrink in the package: the upload takes a while.
    void Zavorra() { fvtest::AggiungiZavorra(a.dati + FileDatabaseDichiarazioni); }
    // Whether the upload's temporary file is on the server.
    bool TemporaneoSulServer() const
    {
        // The upload runs under a name with a leading underscore and the ending .TMP, and the file
        // becomes .FVB at the end. Finding this name therefore means that the transfer has begun
        // and is not complete. It matches the ordinary protocol, not a test one.
        return fileRemoti(QStringLiteral("INVIO")).contains("_Dicor2016-" + kProtocollo + ".TMP");
    }
};

TEST_F(InvioLento, AnnullaInterrompeECancellaIlFileTemporaneo)
{
    Zavorra();
    apri();
    // This row is added after the window has opened, so the history has to be loaded again. With a
    // history present, the window shows its own Annulla, which the checks during the upload
    // expect.
    a.Riga("Dicor2016", QStringLiteral("20160101-1"), "I", "A", "2016-01-01 09:00:00", "Prima");
    w->CaricaCronologia();
    compila();
    bool temporaneoVisto = false;
    QTimer sorveglia;
    QElapsedTimer trascorso;
    // Once the upload is under way (its temporary file on the server, bytes
    // counted on the bar), or after 30 seconds at most, Esc interrupts it.
    QObject::connect(&sorveglia, &QTimer::timeout, w.get(), [&] {
        temporaneoVisto = TemporaneoSulServer();
        // Goes on waiting until both signs are there. After 30 seconds it proceeds regardless: Esc
        // is still pressed, the test comes to an end and temporaneoVisto reports that the file was
        // not seen.
        if (!(temporaneoVisto && w->barProgress->value() > 4000) && trascorso.elapsed() < 30000)
            return;
        // Stopped before the key is pressed: the question that follows also processes events, and
        // another tick would run these checks and press Esc a second time.
        sorveglia.stop();
        EXPECT_TRUE(w->cmdButton[0]->isVisible());
        EXPECT_FALSE(ok()->isVisible());
        EXPECT_FALSE(w->txtProblema->isEnabled());
        // The progress frame in front, whole, with the step and the transfer line.
        EXPECT_TRUE(w->corProgress->isVisible());
        EXPECT_TRUE(w->rect().contains(w->corProgress->geometry()));
        EXPECT_TRUE(w->barProgress->isVisible());
        EXPECT_EQ(w->etcUserInfo->text(), "Invio archivi al Servizio Assistenza in corso...");
        // A label whose preferred width exceeds its actual width would show its text cut off.
        EXPECT_LE(w->etcUserInfo->sizeHint().width(), w->etcUserInfo->width());
        EXPECT_TRUE(w->etcFTPInfo->text().contains(QStringLiteral("Kb/Sec)"))) << w->etcFTPInfo->text().toStdString();
        w->grab().save(QDir(QStringLiteral(DICOR_BIN_DIR)).filePath("schermata_ServizioAssistenzaInvio.png"));
        QTest::keyClick(w->txtUtente, Qt::Key_Escape);
    });
    // The watch starts when the upload itself begins, so the time spent copying and packing the
    // database does not count towards the 30 seconds.
    w->osservaFtp = [&](const QString &operazione) {
        if (operazione == u"UploadFile") {
            trascorso.start();
            sorveglia.start(50);
        }
    };
    domande.answer(fv::vbOK, QStringLiteral("accertarsi di essere connessi"));
    domande.answer(fv::vbYes, QStringLiteral("Si è sicuri di voler interrompere"));
    domande.answer(fv::vbOK, QStringLiteral("interrotta dall'utente"));
    ok()->click();
    EXPECT_EQ(domande.pending(), 0) << domande.messages().join(u'|').toStdString();
    // Three questions in all: the connection, the confirmation of the interruption and the notice
    // that it was interrupted. No success or failure message is added to them.
    EXPECT_EQ(domande.asked().size(), 3);
    // Guards against a vacuous pass: the server folder found empty below proves a deletion only if
    // the temporary file was there before.
    EXPECT_TRUE(temporaneoVisto);
    EXPECT_TRUE(fileRemoti(QStringLiteral("INVIO")).isEmpty());
    // The row written at the start is still alone, so the interrupted request was not recorded.
    EXPECT_EQ(a.Righe().size(), 1u);
    temporaneaPulita();
    EXPECT_TRUE(w->isVisible());
}

// The system asks the program to end (a logout) while the window, opened as
// the program opens it (modal, over the main window, going when closed),
// sends a request on a slow link: nothing is asked, the upload stops as the
// window's Annulla with Yes stops it, leaving nothing on the server, in the
// history or in the temporary folder; the window goes only once its send is
// over, and only then does the program end as its main window's close box
// ends it.
TEST_F(InvioLento, LaRichiestaDiTermineDuranteLInvioLoInterrompeEChiudeIlProgramma)
{
    Zavorra();
    a.Configura(server.host(), server.utente(), server.password(), QStringLiteral("base/"));
    a.Riga("Dicor2016", QStringLiteral("20160101-1"), "I", "A", "2016-01-01 09:00:00", "Prima");
    FinestreQt qt;
    qt.MostraFinestraPrincipale();
    QPointer<frmServizioAssistenza> finestra;
    bool inInvio = false;
    bool richiestaInInvio = false;
    // Starts as true so that the test also fails if the main window is never closed and the
    // observer below never runs.
    bool finestraAllaChiusura = true;
    // Called when the main window closes. It notes whether the support window still existed at
    // that moment, which settles the order of the two.
    fvtest::OsservaChiusura chiusura(qt.principale(), [&] { finestraAllaChiusura = !finestra.isNull(); });
    QTimer sorveglia;
    // Once the upload is under way (its temporary file on the server), the
    // request comes.
    QObject::connect(&sorveglia, &QTimer::timeout, [&] {
        if (!TemporaneoSulServer())
            return;
        sorveglia.stop();
        // Records whether the send was still on the stack when the request came: inInvio is true
        // just between the two assignments around the click below.
        richiestaInInvio = inInvio;
        qt.RichiediTermine();
    });
    QTimer::singleShot(0, [&qt] { frmServizioAssistenza::Mostra(qt.principale()); });
    // Both timers are due at once and fire in the order they were started. The first enters the
    // modal loop of Mostra(), and this one then runs inside it, with the window open.
    QTimer::singleShot(0, [&] {
        finestra = FinestraAperta();
        ASSERT_TRUE(finestra);
        ASSERT_NE(pagina, nullptr);
        pagina->Completa(Elementi());
        // Set here because Mostra() builds the window itself. It must precede the new request,
        // whose number comes from this clock and gives the name that TemporaneoSulServer() looks
        // for.
        finestra->orologio = [] { return kAdesso; };
        finestra->osservaFtp = [&](const QString &operazione) {
            if (operazione == u"UploadFile")
                sorveglia.start(20);
        };
        finestra->CliccaLink(14);
        finestra->txtMittente->setText(QStringLiteral("Rossi S.r.l."));
        finestra->txtUtente->setText(QStringLiteral("Mario"));
        finestra->txtOggetto->setText(QStringLiteral("Stampa quadro VE"));
        finestra->txtProblema->setPlainText(kDescrizione);
        domande.answer(fv::vbOK, QStringLiteral("accertarsi di essere connessi"));
        inInvio = true;
        // Returns when the send is over, here because it was interrupted by the request to end.
        finestra->fvExplorerBar1->ButtonOK()->click();
        inInvio = false;
    });
    EXPECT_EQ(fvtest::CicloDelProgramma(), 0);
    EXPECT_TRUE(richiestaInInvio);
    EXPECT_FALSE(finestraAllaChiusura);
    EXPECT_TRUE(finestra.isNull());
    EXPECT_FALSE(qt.principale()->isVisible());
    EXPECT_EQ(domande.pending(), 0);
    // The single question is the one about the connection: ending the program interrupts the
    // upload without asking for confirmation and without a closing message.
    EXPECT_EQ(domande.asked().size(), 1) << domande.messages().join(u'|').toStdString();
    EXPECT_TRUE(fileRemoti(QStringLiteral("INVIO")).isEmpty());
    EXPECT_EQ(a.Righe().size(), 1u);
    temporaneaPulita();
}

// ---- Test mode there and back ------------------------------------------------------------

TEST_F(FinestraAssistenza, ProvaDiTrasmissioneAndataERitorno)
{
    apri();
    // Link 17 opens the request card in test mode. compila() then finds the card in front and does
    // not follow link 14, so the mode is kept.
    w->CliccaLink(17);
    EXPECT_TRUE(w->chkProva->isChecked());
    EXPECT_TRUE(w->chkProva->isVisible());
    EXPECT_TRUE(w->chkProva->isEnabled());
    compila();
    invia();
    // A test carries the normal number with PROVA appended, here 20160315-3600000PROVA. The suffix
    // appears in the package name as well as in the history.
    const QString protocollo = kProtocollo + QStringLiteral("PROVA");
    const QString nome = "Dicor2016-" + protocollo + ".FVB";
    // A test package is placed straight in RICEZIONE, where answers are looked for, so the way
    // back can be tried without anyone replying.
    EXPECT_TRUE(fileRemoti(QStringLiteral("INVIO")).isEmpty());
    ASSERT_EQ(fileRemoti(QStringLiteral("RICEZIONE")), QStringList({nome}));
    const auto voci = Spacchetta(remota(QStringLiteral("RICEZIONE")) + nome, a.casa.file(QStringLiteral("letto")));
    // The package holds a fixed confirmation text in place of the description, while the history
    // row keeps what the user wrote.
    EXPECT_TRUE(voci.at(QStringLiteral("RICHIESTA.TMP")).endsWith("ricevuto correttamente dal Servizio Assistenza!"));
    ASSERT_EQ(a.Righe().size(), 1u);
    EXPECT_EQ(a.Righe()[0].protocollo, protocollo);
    EXPECT_EQ(a.Righe()[0].descrizione, kDescrizione);

    // The next window fetches the test package as its answer: no question
    // about data files, and the package is deleted from the server.
    w.reset();
    apri();
    EXPECT_TRUE(w->RichiesteAperte());
    domande.answer(fv::vbOK, QStringLiteral("ricercare risposte"));
    domande.answer(fv::vbYes, QStringLiteral("1 nuovo messaggio dal Servizio Assistenza.\r\nSi desidera riceverlo"));
    pagina->Assegna(QStringLiteral("#CMD:RicezioneMessaggi1"));
    EXPECT_EQ(domande.pending(), 0) << domande.messages().join(u'|').toStdString();
    // Two messages from the send and two from the reception. The count shows that the question
    // about attached data files was not asked, although the package is marked as having
    // attachments.
    EXPECT_EQ(domande.asked().size(), 4) << domande.messages().join(u'|').toStdString();
    // A test package is deleted after reading, unlike a real answer, which stays on the server
    // under a name that begins with "__".
    EXPECT_TRUE(fileRemoti(QStringLiteral("RICEZIONE")).isEmpty());
    const auto righe = a.Righe();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[1].tipo, "R");
    EXPECT_EQ(righe[1].protocollo, protocollo);
    EXPECT_EQ(righe[1].descrizione, TestoProvaTrasmissione);
    EXPECT_TRUE(righe[1].allegati);
    // The answer closes its protocol, so both the request and the answer itself are in state C.
    for (const auto &r : righe)
        EXPECT_EQ(r.stato, "C");
    // Receiving a test must leave the working database alone.
    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "ORIGINALE");
    EXPECT_FALSE(w->RichiesteAperte());
    EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 0);
    EXPECT_TRUE(w->fvExplorerBar1->Enabled());

    // A reply to a test protocol is a test again, without the closed-protocol warning.
    w->grdCronologia->selectRow(0);
    w->cmdButton[1]->click();
    EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 1);
    EXPECT_EQ(w->Protocollo(), protocollo);
    EXPECT_TRUE(w->chkProva->isChecked());
    EXPECT_FALSE(w->chkProva->isEnabled());
    // When there is a history to go back to, the window's own Annulla takes the place of the bar's
    // button.
    EXPECT_TRUE(w->cmdButton[0]->isVisible());
    EXPECT_FALSE(w->fvExplorerBar1->ButtonANNULLA()->isVisible());
}

// ---- Receiving -------------------------------------------------------------------------

TEST_F(FinestraAssistenza, RicezioneDiUnaRispostaConIlDatabase)
{
    const QString p = QStringLiteral("20160310-1111111");
    a.Riga("Dicor2016", p, "I", "A", "2016-03-10 09:00:00", "Stampa", "La richiesta");
    // An open request of another program. Its protocol matches one of the packages below, yet that
    // package must be left alone and the row must stay open.
    a.Riga("Unico2016", QStringLiteral("20160310-2222222"), "I", "A", "2016-03-10 09:00:00", "Altrui");
    const QString ricezione = remota(QStringLiteral("RICEZIONE"));
    assistenzatest::CreaDatabaseDichiarazioni(a.casa.file(QStringLiteral("nuovo.mdb")), QStringLiteral("NUOVO"));
    // The date inside the package, deliberately different from the file time set further down: the
    // day of the recorded answer comes from here, the time of day from the file on the server.
    const QDateTime dataFile(QDate(2016, 3, 20), QTime(8, 0));
    // The whole name is in lower case, as some servers return it, and must still match the
    // protocol. The text contains the Latin-1 bytes for "é" and "ì", which the history has to show
    // as those letters.
    ScriviZip(ricezione + "dicor2016-" + p.toLower() + ".fvb",
              {{QStringLiteral("RICHIESTA.TMP"), QByteArray("OGGETTO:\r\n\r\nDESCRIZIONE:\r\nCorretto, perch\xE9 s\xEC.")},
               {QStringLiteral("MODELLODICOR.MDB"), Leggi(a.casa.file(QStringLiteral("nuovo.mdb")))}},
              dataFile);
    // Left on the server: another program's protocol, an unknown one, one already read.
    for (const QString &altro : {QStringLiteral("Dicor2016-20160310-2222222.FVB"), QStringLiteral("Dicor2016-SCONOSCIUTO.FVB"),
                                 "__Dicor2016-" + p + ".FVB"})
        ScriviZip(ricezione + altro, {{QStringLiteral("RICHIESTA.TMP"), QByteArray("x")}}, dataFile);
    // With entries dated 20 March 08:00 and a file time of 21 March 15:45, the answer is expected
    // at 20 March 15:45. Taking both parts from one source would give a different result.
    const QDateTime orario(QDate(2016, 3, 21), QTime(15, 45));
    QFile lista(ricezione + "dicor2016-" + p.toLower() + ".fvb");
    ASSERT_TRUE(lista.open(QIODevice::ReadWrite));
    // Set after the archive is written, since writing it would replace the file time.
    lista.setFileTime(orario, QFileDevice::FileModificationTime);
    lista.close();

    apri();
    ASSERT_TRUE(w->RichiesteAperte());
    domande.answer(fv::vbOK, QStringLiteral("ricercare risposte"));
    domande.answer(fv::vbYes, QStringLiteral("1 nuovo messaggio"));
    domande.answer(fv::vbOK, QStringLiteral("contiene allegati archivi dati"));
    // Accepting the data files leads to a further message about the safety copy, made before the
    // database is replaced.
    domande.answer(fv::vbOK, QStringLiteral("Copia di sicurezza"));
    w->CliccaLink(15);
    EXPECT_EQ(domande.pending(), 0) << domande.messages().join(u'|').toStdString();

    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "NUOVO");
    // The old database survives next to the new one under a .bak name, and its mark shows that the
    // copy was taken before the replacement.
    const QStringList copie = QDir(a.dati).entryList({QStringLiteral("ModelloDicor_*.bak")}, QDir::Files);
    ASSERT_EQ(copie.size(), 1);
    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + copie[0]), "ORIGINALE");

    const auto righe = a.Righe();
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[2].tipo, "R");
    EXPECT_EQ(righe[2].protocollo, p);
    EXPECT_EQ(righe[2].descrizione, QStringLiteral("Corretto, perché sì."));
    EXPECT_TRUE(righe[2].allegati);
    EXPECT_EQ(righe[2].dataOra, "2016-03-20 15:45:00");
    // Request and answer, rows 0 and 2, are closed together and share the time of last activity.
    // Row 1 belongs to the other program and is checked separately.
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(righe[i].stato, "C");
        EXPECT_EQ(righe[i].ultimo, "2016-03-20 15:45:00");
    }
    EXPECT_EQ(righe[1].stato, "A");

    // The answer just read is renamed with "__" in front and otherwise keeps the spelling it had.
    // The three other packages keep their names. In this order "D" precedes "_", and "__D"
    // precedes "__d".
    EXPECT_EQ(fileRemoti(QStringLiteral("RICEZIONE")),
              QStringList({"Dicor2016-20160310-2222222.FVB", "Dicor2016-SCONOSCIUTO.FVB", "__Dicor2016-" + p + ".FVB",
                           "__dicor2016-" + p.toLower() + ".fvb"}));
    // False although the Unico2016 row is still open: only this program's requests count.
    EXPECT_FALSE(w->RichiesteAperte());
    EXPECT_TRUE(w->fvExplorerBar1->Enabled());
    EXPECT_FALSE(w->corProgress->isVisible());

    // Nothing new now.
    a.Riga("Dicor2016", QStringLiteral("20160312-1"), "I", "A", "2016-03-12 09:00:00", "Ancora");
    w->CaricaCronologia();
    domande.answer(fv::vbOK, QStringLiteral("ricercare risposte"));
    domande.answer(fv::vbOK, QStringLiteral("Nessun messaggio nuovo!"));
    w->CliccaLink(15);
    EXPECT_EQ(domande.pending(), 0);
}

TEST_F(FinestraAssistenza, RifiutareGliAllegatiRegistraLaRispostaSenzaCopiare)
{
    const QString p = QStringLiteral("20160310-1111111");
    a.Riga("Dicor2016", p, "I", "A", "2016-03-10 09:00:00", "Stampa");
    assistenzatest::CreaDatabaseDichiarazioni(a.casa.file(QStringLiteral("nuovo.mdb")), QStringLiteral("NUOVO"));
    ScriviZip(remota(QStringLiteral("RICEZIONE")) + "Dicor2016-" + p + ".FVB",
              {{QStringLiteral("RICHIESTA.TMP"), QByteArray("OGGETTO:\r\n\r\nDESCRIZIONE:\r\nVedi allegato")},
               {QStringLiteral("ModelloDicor.mdb"), Leggi(a.casa.file(QStringLiteral("nuovo.mdb")))}},
              QDateTime(QDate(2016, 3, 20), QTime(8, 0)));
    apri();
    domande.answer(fv::vbOK, QStringLiteral("ricercare risposte"));
    domande.answer(fv::vbYes, QStringLiteral("1 nuovo messaggio"));
    // Cancel refuses the attached files, not the answer: the text is recorded, while the database
    // keeps its original mark.
    domande.answer(fv::vbCancel, QStringLiteral("contiene allegati archivi dati"));
    w->CliccaLink(15);
    EXPECT_EQ(domande.pending(), 0);
    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "ORIGINALE");
    const auto righe = a.Righe();
    ASSERT_EQ(righe.size(), 2u);
    // The row says what the package contained, even though nothing was copied.
    EXPECT_TRUE(righe[1].allegati);
    EXPECT_EQ(righe[1].descrizione, "Vedi allegato");
}

TEST_F(FinestraAssistenza, UnPacchettoCheEsceDallaCartellaFermaLaRicezione)
{
    const QString p = QStringLiteral("20160310-1111111");
    a.Riga("Dicor2016", p, "I", "A", "2016-03-10 09:00:00", "Stampa");
    const QString nome = "Dicor2016-" + p + ".FVB";
    // The first entry is a regular request, so the package is refused for the other two names,
    // which climb out of the unpacking folder.
    ScriviZip(remota(QStringLiteral("RICEZIONE")) + nome,
              {{QStringLiteral("RICHIESTA.TMP"), QByteArray("OGGETTO:\r\n\r\nDESCRIZIONE:\r\nx")},
               {QStringLiteral("../../ModelloDicor.mdb"), QByteArray("sovrascritto")},
               {QStringLiteral("../fuori.txt"), QByteArray("fuori")}},
              QDateTime(QDate(2016, 3, 20), QTime(8, 0)));
    apri();
    domande.answer(fv::vbOK, QStringLiteral("ricercare risposte"));
    domande.answer(fv::vbYes, QStringLiteral("1 nuovo messaggio"));
    domande.answer(fv::vbOK, QStringLiteral("non è valido"));
    w->CliccaLink(15);
    EXPECT_EQ(domande.pending(), 0) << domande.messages().join(u'|').toStdString();
    // Nothing has advanced: no answer recorded, the request still open and the package on the
    // server under its original name, so it will be offered again at the next reception.
    EXPECT_EQ(a.Righe().size(), 1u);
    EXPECT_EQ(a.Righe()[0].stato, "A");
    EXPECT_EQ(fileRemoti(QStringLiteral("RICEZIONE")), QStringList({nome}));
    EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "ORIGINALE");
    // The whole test folder is searched, because "../" may lead to a different level depending on
    // where the unpacking folder lies.
    QDirIterator it(a.casa.path(), {QStringLiteral("fuori.txt")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext());
    EXPECT_TRUE(w->fvExplorerBar1->Enabled());
}

// An answer is taken only up to what an answer may be: a package larger than
// that stops its download, one that expands beyond it is not unpacked; the
// reception stops with the reason, records nothing and leaves the answer on
// the server.
TEST_F(FinestraAssistenza, UnaRispostaOltreILimitiFermaLaRicezione)
{
    const QString p = QStringLiteral("20160310-1111111");
    const QString nome = "Dicor2016-" + p + ".FVB";
    // Random bytes hardly compress, so 300 KB stay well above the 64 KB allowed for a package.
    // They remain below the 1 MB expansion limit, which leaves the package size as the limit that
    // stops this case.
    QByteArray casuale(300 * 1024, '\0');
    for (char &c : casuale)
        c = static_cast<char>(QRandomGenerator::global()->generate());
    const QByteArray richiesta("OGGETTO:\r\n\r\nDESCRIZIONE:\r\nx");
    const struct {
        const char *caso;
        QList<Voce> voci;
        const char *messaggio;
    } casi[] = {
        {"pacchetto troppo grande", {{QStringLiteral("RICHIESTA.TMP"), richiesta}, {QStringLiteral("ModelloDicor.mdb"), casuale}},
         "supera la dimensione ammessa per una risposta"},
        {"espansione troppo grande",
         {{QStringLiteral("RICHIESTA.TMP"), richiesta}, {QStringLiteral("ModelloDicor.mdb"), QByteArray(4 * 1024 * 1024, '\0')}},
         "oltre il limite"},
        {"troppe voci",
         [&] {
             // The request text plus MassimoVociRisposta small files make exactly one entry too
             // many, while both sizes stay low.
             QList<Voce> v{{QStringLiteral("RICHIESTA.TMP"), richiesta}};
             for (int i = 0; i < MassimoVociRisposta; ++i)
                 v.append({QStringLiteral("voce%1.txt").arg(i), QByteArray("x")});
             return v;
         }(),
         "oltre il limite"},
    };
    a.Riga("Dicor2016", p, "I", "A", "2016-03-10 09:00:00", "Stampa");
    apri();
    // The limits are lowered on this window so that small packages are enough to exceed them. They
    // must be set before the first reception.
    w->massimoPacchettoRisposta = 64 * 1024;
    w->massimoEspansioneRisposta = 1024 * 1024;
    // All the cases run in the same window with the same request and package name. This works
    // because a stopped reception leaves the request open, and it also shows that one failure does
    // not hinder the next try.
    for (const auto &c : casi) {
        ScriviZip(remota(QStringLiteral("RICEZIONE")) + nome, c.voci, QDateTime(QDate(2016, 3, 20), QTime(8, 0)));
        domande.answer(fv::vbOK, QStringLiteral("ricercare risposte"));
        domande.answer(fv::vbYes, QStringLiteral("1 nuovo messaggio"));
        domande.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
        w->CliccaLink(15);
        EXPECT_EQ(domande.pending(), 0) << c.caso << ": " << domande.messages().join(u'|').toStdString();
        EXPECT_EQ(a.Righe().size(), 1u) << c.caso;
        EXPECT_EQ(fileRemoti(QStringLiteral("RICEZIONE")), QStringList({nome})) << c.caso;
        EXPECT_EQ(assistenzatest::SegnoDatabase(a.dati + FileDatabaseDichiarazioni), "ORIGINALE") << c.caso;
        // Looks for anything below a Dicor2016 folder and for .mdb files anywhere in the temporary
        // tree, so a partly unpacked answer would be noticed.
        QDirIterator it(fv::places::tempDir(), QDir::Files, QDirIterator::Subdirectories);
        QStringList restati;
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.contains(QStringLiteral("/Dicor2016/")) || f.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive))
                restati << f;
        }
        EXPECT_TRUE(restati.isEmpty()) << c.caso << ": " << restati.join(u' ').toStdString();
        EXPECT_TRUE(w->fvExplorerBar1->Enabled()) << c.caso;
    }
}

TEST_F(FinestraAssistenza, ConnessioneFallitaFermaLaRicezione)
{
    a.Riga("Dicor2016", kProtocollo, "I", "A", "2016-03-10 09:00:00", "Stampa");
    // The settings are written below with a wrong password, and apri() must not replace them with
    // the right ones.
    configurato = false;
    a.Configura(server.host(), server.utente(), QStringLiteral("sbagliata"), QStringLiteral("base/"));
    apri();
    domande.answer(fv::vbOK, QStringLiteral("ricercare risposte"));
    domande.answer(fv::vbOK, QStringLiteral("Non è stato possibile collegarsi"));
    w->CliccaLink(15);
    EXPECT_EQ(domande.pending(), 0) << domande.messages().join(u'|').toStdString();
    // The message may explain that the connection failed, but must not repeat the password that
    // was tried.
    EXPECT_FALSE(domande.messages().join(u'|').contains(QStringLiteral("sbagliata")));
    EXPECT_EQ(a.Righe().size(), 1u);
    EXPECT_TRUE(w->fvExplorerBar1->Enabled());
}

// ---- Replies and the history ---------------------------------------------------------------

TEST_F(FinestraAssistenza, CronologiaARaggruppamentiColoratiERisposta)
{
    // Three rows in two protocols become five grid rows, since each group gets a header: 0 and 1
    // for P2, then 2 to 4 for P1. The subject of P1 is 50 characters long on purpose, for the
    // reply further down.
    a.Riga("Dicor2016", QStringLiteral("P1"), "I", "C", "2016-03-01 10:00:00", QString(50, u'c'), "Prima");
    a.Riga("Dicor2016", QStringLiteral("P1"), "R", "C", "2016-03-01 10:00:00", QString(), "Risposta");
    a.Riga("Dicor2016", QStringLiteral("P2"), "I", "A", "2016-03-05 10:00:00", "Aperta", "Seconda");
    apri();
    w->CliccaLink(16);
    QTableWidget *g = w->grdCronologia;
    ASSERT_TRUE(g->isVisible());
    ASSERT_EQ(g->rowCount(), 5);
    // The open group first, its header with five blanks in front.
    EXPECT_EQ(g->item(0, 0)->text(), "     Oggetto: Aperta");
    EXPECT_EQ(g->columnSpan(0, 0), 3);
    // Open groups are tinted red and closed ones grey, and the message rows are lighter than their
    // header: FFE0E0 and FFF0F0 against F0F0F0 and FAFAFA.
    EXPECT_EQ(g->item(0, 0)->background().color(), QColor(0xFF, 0xE0, 0xE0));
    EXPECT_EQ(g->item(1, 0)->text(), "Mario");
    EXPECT_EQ(g->item(1, 1)->text(), "05/03/16 10:00\nSeconda");
    EXPECT_EQ(g->item(1, 0)->background().color(), QColor(0xFF, 0xF0, 0xF0));
    // The header of a closed group has an icon and no leading blanks.
    EXPECT_EQ(g->item(2, 0)->text(), "Oggetto: " + QString(50, u'c'));
    EXPECT_EQ(g->item(2, 0)->background().color(), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_FALSE(g->item(2, 0)->icon().isNull());
    EXPECT_EQ(g->item(4, 0)->text(), "Assistenza");
    EXPECT_EQ(g->item(4, 0)->background().color(), QColor(0xFA, 0xFA, 0xFA));
    // Column 3 holds the protocol on every row, headers included. It is hidden from the user, like
    // columns 4 and 5.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(g->item(r, 3)->text(), r < 2 ? "P2" : "P1") << r;
    for (int c : {3, 4, 5})
        EXPECT_TRUE(g->isColumnHidden(c));
    EXPECT_EQ(g->rowHeight(0), 25);
    EXPECT_GE(g->rowHeight(1), 18);

    // A reply to the closed protocol asks first; No leaves everything.
    EXPECT_FALSE(w->cmdButton[1]->isEnabled());
    // Row 3 is the original request of P1, the closed protocol, so the reply has to ask for
    // confirmation.
    g->selectRow(3);
    EXPECT_TRUE(w->cmdButton[1]->isEnabled());
    domande.answer(fv::vbNo, QStringLiteral("pratica già chiusa"));
    w->cmdButton[1]->click();
    EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 0);
    // Yes: the subject, too long with "RE: ", is cut with a message.
    domande.answer(fv::vbYes, QStringLiteral("pratica già chiusa"));
    domande.answer(fv::vbOK, QStringLiteral("accorciato"));
    w->cmdButton[1]->click();
    EXPECT_EQ(domande.pending(), 0);
    EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 1);
    EXPECT_EQ(w->Protocollo(), "P1");
    // "RE: " takes 4 characters, and with the 50 of the original subject the result would be 54.
    // It is cut to 50, so 46 of them remain after the prefix.
    EXPECT_EQ(w->txtOggetto->text(), "RE: " + QString(46, u'c'));
    EXPECT_FALSE(w->txtOggetto->isEnabled());
    EXPECT_FALSE(w->chkProva->isEnabled());
    EXPECT_FALSE(w->chkProva->isChecked());

    // Sent, it reopens the protocol.
    compila();
    w->chkInviaArchivi->setChecked(false);
    invia();
    const auto righe = a.Righe();
    ASSERT_EQ(righe.size(), 4u);
    EXPECT_EQ(righe[3].oggetto, "RE: " + QString(46, u'c'));
    EXPECT_EQ(righe[3].protocollo, "P1");
    // The reply and the two older rows of P1 return to state A. Row 2 is left out because it
    // belongs to P2, which was open all along.
    for (size_t i : {0u, 1u, 3u})
        EXPECT_EQ(righe[i].stato, "A") << i;
    // A reply goes out under the protocol it answers, not under a new number.
    EXPECT_EQ(fileRemoti(QStringLiteral("INVIO")), QStringList({"Dicor2016-P1.FVB"}));
}

TEST_F(FinestraAssistenza, AnnullaEdEscTornanoAllaCronologia)
{
    a.Riga("Dicor2016", QStringLiteral("P2"), "I", "A", "2016-03-05 10:00:00", "Aperta", "Seconda");
    apri();
    // The same window serves both rounds, so returning to the history must leave it ready for
    // another request.
    for (const bool esc : {false, true}) {
        w->CliccaLink(14);
        ASSERT_TRUE(w->cmdButton[0]->isVisible());
        if (esc)
            QTest::keyClick(w->txtUtente, Qt::Key_Escape);
        else
            w->cmdButton[0]->click();
        EXPECT_EQ(w->fvExplorerBar1->SchedaInput(), 0) << esc;
        EXPECT_TRUE(w->isVisible());
    }
    // Going back asks nothing here, since nothing was written on the card.
    EXPECT_TRUE(domande.asked().isEmpty());
}

// Esc closes the window opened as the program opens it, wherever the focus
// is (its menu page, its history, a button): nothing is left modal over the
// main window, whose commands work again.
TEST_F(FinestraAssistenza, EscChiudeLaFinestraOvunqueSiaIlFuoco)
{
    a.Configura(server.host(), server.utente(), server.password(), QStringLiteral("base/"));
    a.Riga("Dicor2016", QStringLiteral("P2"), "I", "A", "2016-03-05 10:00:00", "Aperta", "Seconda");
    const struct {
        const char *nome;
        std::function<QWidget *(frmServizioAssistenza *)> fuoco;
    } casi[] = {
        {"pagina del menu", [](frmServizioAssistenza *f) { return f->fvExplorerBar1->HTMLMenu()->Vista(); }},
        {"cronologia", [](frmServizioAssistenza *f) -> QWidget * { return f->grdCronologia; }},
        {"pulsante Chiudi", [](frmServizioAssistenza *f) -> QWidget * { return f->fvExplorerBar1->ButtonANNULLA(); }},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        QPointer<frmServizioAssistenza> finestra;
        // Queued before Mostra() is called further down, and run inside its modal loop.
        QTimer::singleShot(0, [&] {
            finestra = FinestraAperta();
            ASSERT_TRUE(finestra);
            ASSERT_NE(pagina, nullptr);
            pagina->Completa(Elementi());
            // Focus and keys depend on an active window, so the activation is awaited first.
            ASSERT_TRUE(QTest::qWaitForWindowActive(finestra));
            QWidget *fuoco = c.fuoco(finestra);
            ASSERT_NE(fuoco, nullptr);
            fuoco->setFocus();
            QTest::keyClick(fuoco, Qt::Key_Escape);
        });
        // Should Esc not close it, the test does not wait for ever.
        QTimer scadenza;
        scadenza.setSingleShot(true);
        QObject::connect(&scadenza, &QTimer::timeout, [&] {
            if (finestra)
                finestra->close();
        });
        scadenza.start(10000);
        frmServizioAssistenza::Mostra(nullptr);
        // The deadline is still running, which proves that Esc closed the window and not the
        // fallback above.
        EXPECT_TRUE(scadenza.isActive());
        EXPECT_TRUE(finestra.isNull());
        // No modal window remains, so input to the rest of the program is no longer blocked.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(domande.asked().isEmpty()) << domande.messages().join(u'|').toStdString();
}

TEST_F(FinestraAssistenza, IlComandoMostraLaFinestraModale)
{
    ServiziComandi &s = serviziComandi();
    // The table of commands is shared by the whole program, so the previous entry is kept and put
    // back at the end; otherwise later tests would find this one's registration.
    const auto prima = s.MostraServizioAssistenza;
    RegistraServizioAssistenza();
    ASSERT_TRUE(s.MostraServizioAssistenza);
    bool modale = false;
    // The command does not return while the window is open, so this timer examines the window from
    // inside the modal loop and then closes it.
    QTimer::singleShot(0, [&] {
        pagina->Completa(Elementi());
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmServizioAssistenza *>(t)) {
                modale = f->isModal();
                f->fvExplorerBar1->ButtonANNULLA()->click();
            }
    });
    s.MostraServizioAssistenza();
    EXPECT_TRUE(modale);
    s.MostraServizioAssistenza = prima;
}

// ---- The shipped page in the browser engine ------------------------------------------------

constexpr int kAttesaPagina = 120000;

// Runs without the fixture: no FTP server is needed, and the page comes from the program's own
// folder instead of memory.
TEST(ServizioAssistenzaPaginaSpedita, SchedeInteriEVisibili)
{
    assistenzatest::Ambiente a;
    fvtest::ScriptedInteraction domande;
    a.Riga("Dicor2016", QStringLiteral("P2"), "I", "A", "2016-03-05 10:00:00", "Aperta",
           "Una descrizione abbastanza lunga da andare a capo nella griglia della cronologia dei messaggi.");
    a.Riga("Dicor2016", QStringLiteral("P1"), "I", "C", "2016-03-01 10:00:00", "Chiusa", "Prima");
    a.Riga("Dicor2016", QStringLiteral("P1"), "R", "C", "2016-03-01 10:00:00", QString(), "Risposta");
    supportotest::CartellaProgramma programma(QStringLiteral(DICOR_BIN_DIR));
    {
        // The inner block destroys the window before the program folder, the scripted answers and
        // the environment that it uses.
        frmServizioAssistenza w;
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.fvExplorerBar1->PaginaLetta() && w.corInput[2]->isVisible(); },
                                    kAttesaPagina));
        const QRect finestra = w.rect();
        // Card 2 is in front at opening and needs no link. Link 17 shows the request card in test
        // mode, with its box visible and therefore measured too; link 16 shows the history.
        for (int scheda : {2, 1, 0}) {
            if (scheda == 1)
                w.CliccaLink(17);
            else if (scheda == 0)
                w.CliccaLink(16);
            // Lets the layout and the repainting settle before positions are measured.
            QTest::qWait(50);
            QGroupBox *c = w.corInput[scheda];
            ASSERT_TRUE(c->isVisible()) << scheda;
            // Everything is converted to window coordinates, so the card, its parts and the window
            // can be compared directly.
            const QRect area(c->mapTo(&w, QPoint(0, 0)), c->size());
            EXPECT_TRUE(finestra.contains(area)) << scheda;
            for (QWidget *parte : c->findChildren<QWidget *>()) {
                // Hidden parts have no meaningful position, and widgets nested more deeply are
                // skipped because the comparison concerns the card's direct children.
                if (!parte->isVisible() || parte->parentWidget() != c)
                    continue;
                const QRect r(parte->mapTo(&w, QPoint(0, 0)), parte->size());
                EXPECT_TRUE(area.contains(r)) << scheda << " " << parte->objectName().toStdString();
                // A label that wraps may be narrower than its preferred width without losing text,
                // so it is left out of this check.
                if (auto *l = qobject_cast<QLabel *>(parte); l && !l->wordWrap())
                    EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
                if (auto *b = qobject_cast<QAbstractButton *>(parte); b && !b->text().isEmpty())
                    EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
            }
            EXPECT_TRUE(w.grab().save(
                QDir(QStringLiteral(DICOR_BIN_DIR)).filePath(QStringLiteral("schermata_ServizioAssistenza%1.png").arg(scheda))));
        }
        // Which buttons are visible depends on the last card shown, so the hidden ones are
        // skipped.
        for (QPushButton *b : {w.fvExplorerBar1->ButtonOK(), w.fvExplorerBar1->ButtonANNULLA(), w.cmdButton[0]})
            if (b->isVisible())
                EXPECT_TRUE(finestra.contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size())));
        w.close();
    }
}

} // namespace
