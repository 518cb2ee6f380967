// Local update packages: which package the folder walk chooses, and how the
// chosen one is verified and extracted.
#include "ConfigurazioneFixture.h"
#include "PacchettiProva.h"
#include "common/DischiDiProva.h"
#include "common/LimiteDimensioneFile.h"
#include "common/ScriptedInteraction.h"
#include "platform/Places.h"
#include "update/PacchettiLocali.h"
#include "update/PacchettoAggiornamento.h"
#include "platform/OutsideFile.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <random>
#include <unistd.h>

namespace {

using namespace pacchettiprova;
using zipfixture::contenuto;
using zipfixture::scriviFile;

// Fixture for the folder walk. Each test writes packages below radice, signs them with the one
// test key and then compares what a new RicercaPacchettiLocali chose. The installed version is
// 1.0.0 here, so a package must name something higher to be chosen at all.
class PacchettiLocali : public ConfigurazioneFixture {
protected:
    FirmaDiProva firma;
    // Ends with a slash, because the tests build paths by appending names directly to it.
    QString radice;
    // A package file signed by the maker's (test) key.
    void scriviPacchetto(const QString &percorso, const QByteArray &dati)
    {
        // The bytes must be on disk before signing, since firmaFile receives just the path.
        // Writing the file again later leaves a signature that no longer matches, which one of the
        // tests below does on purpose.
        scriviFile(percorso, dati);
        firma.firmaFile(percorso);
    }
    void SetUp() override
    {
        // The base SetUp has to run first because radice is built from home.
        ConfigurazioneFixture::SetUp();
        radice = home.path() + QStringLiteral("supporto/");
        QDir().mkpath(radice);
    }
    // The package chosen by a walk of the root folder, relative to it.
    QString scelto(int *esaminati = nullptr)
    {
        // A new search object for every call keeps the best version and the file count of an
        // earlier walk from carrying over into the next case.
        RicercaPacchettiLocali r;
        r.ParametriRicerca.cCartella = radice;
        r.CercaPacchetti(r.ParametriRicerca);
        if (esaminati)
            *esaminati = r.ParametriRicerca.nFileEsaminati;
        // Nothing chosen gives a null QString, which compares equal to the empty expected string
        // in the table, so such cases need no separate check.
        return r.cPacchettoScelto.isEmpty() ? QString() : QDir(radice).relativeFilePath(r.cPacchettoScelto);
    }
};

// One package to write, with its path relative to radice. The order in a case's list is the order
// of writing, not the order in which the walk meets the files.
struct File {
    const char *percorso;
    QByteArray contenuto;
};

// A block of exactly `lunghezza` bytes naming `versione`.
QByteArray bloccoLungo(const char *versione, int lunghezza)
{
    // The fixed text before the padding is 37 bytes for version 3.0.0: 16 for the header line, 14
    // for the version line's text and 7 for the line break and "Note=".
    QByteArray b = QByteArray("[Informazioni]\r\nVersione=") + versione + "\r\nNote=";
    // The 2 bytes held back are for the closing line break. For 20001 bytes and version 3.0.0 that
    // makes 20001 - 37 - 2 = 19962 filler letters.
    b += QByteArray(lunghezza - b.size() - 2, 'n');
    b += "\r\n";
    // The two boundary cases differ by a single byte, so a miscount here would test the wrong side
    // of the limit without anyone noticing.
    EXPECT_EQ(b.size(), lunghezza);
    return b;
}

TEST_F(PacchettiLocali, LaVisitaSceglieIlPiuNuovoStrettamenteSopraLaVersioneInstallata)
{
    // Filler put ahead of the block, so that the block has to be found near the end of a longer
    // file rather than at its start.
    const QByteArray corpo(5000, 'z');
    // The expected path is relative to radice and empty when nothing may be chosen. Some cases
    // rest on a detail: 1.10.0 would lose to 1.2.0 if compared as text, and in the tie at 2.0.0
    // the subfolder's package is written first, so winning by order of creation would give the
    // wrong result.
    const struct {
        const char *caso;
        std::vector<File> file;
        const char *atteso;
    } casi[] = {
        {"1.10.0 batte 1.2.0",
         {{"Dicor2016_aUPDATE.exe", corpo + blocco("1.2.0")}, {"Dicor2016_bUPDATE.exe", corpo + blocco("1.10.0")}},
         "Dicor2016_bUPDATE.exe"},
        {"la versione installata non si sceglie", {{"Dicor2016UPDATE.exe", corpo + blocco("1.0.0")}}, ""},
        {"a parità vince il primo incontrato: i file della cartella prima delle sottocartelle",
         {{"a/Dicor2016UPDATE.exe", corpo + blocco("2.0.0")}, {"Dicor2016_zUPDATE.exe", corpo + blocco("2.0.0")}},
         "Dicor2016_zUPDATE.exe"},
        {"più nuovo in una sottocartella",
         {{"a/b/Dicor2016UPDATE.exe", corpo + blocco("2.1.0")}, {"Dicor2016UPDATE.exe", corpo + blocco("2.0.0")}},
         "a/b/Dicor2016UPDATE.exe"},
        {"blocco di 20001 byte", {{"Dicor2016UPDATE.exe", corpo + bloccoLungo("3.0.0", 20001)}},
         "Dicor2016UPDATE.exe"},
        {"blocco di 20002 byte", {{"Dicor2016UPDATE.exe", corpo + bloccoLungo("3.0.0", 20002)}}, ""},
        {"file più corto della finestra, senza blocco", {{"Dicor2016UPDATE.exe", "corto"}}, ""},
        {"vale l'ultimo marcatore (più vecchio)",
         {{"Dicor2016UPDATE.exe", corpo + blocco("9.0.0") + "dati" + blocco("0.5.0")}}, ""},
        {"vale l'ultimo marcatore (più nuovo)",
         {{"Dicor2016UPDATE.exe", corpo + blocco("0.5.0") + "dati" + blocco("4.0.0")}}, "Dicor2016UPDATE.exe"},
        {"blocco senza Versione", {{"Dicor2016UPDATE.exe", corpo + "[Informazioni]\r\nNote=x\r\n"}}, ""},
        {"cartelle nascoste saltate", {{".nascosta/Dicor2016UPDATE.exe", corpo + blocco("5.0.0")}}, ""},
        {"nomi senza riguardo alle maiuscole",
         {{"dicor2016_2update.EXE", corpo + blocco("2.0.0")}, {"Dicor2016.msi", corpo + blocco("7.0.0")}},
         "dicor2016_2update.EXE"},
    };
    for (const auto &c : casi) {
        // Packages left from the previous case would still be candidates. The 1.10.0 package of
        // the first case, for example, would be chosen in the second, which expects nothing.
        QDir(radice).removeRecursively();
        QDir().mkpath(radice);
        for (const File &f : c.file)
            scriviPacchetto(radice + QLatin1String(f.percorso), f.contenuto);
        EXPECT_EQ(scelto(), QLatin1String(c.atteso)) << c.caso;
    }
}

TEST_F(PacchettiLocali, ICollegamentiSimboliciNonSonoSeguiti)
{
    const QByteArray corpo(100, 'z');
    const QString altrove = home.path() + QStringLiteral("altrove/");
    // Version 6.0.0 lies outside the root and beats the 2.0.0 inside it, so following the folder
    // link would change the choice.
    scriviPacchetto(altrove + QStringLiteral("Dicor2016UPDATE.exe"), corpo + blocco("6.0.0"));
    scriviPacchetto(radice + QStringLiteral("a/Dicor2016UPDATE.exe"), corpo + blocco("2.0.0"));
    // A loop back to the root, a link to a folder elsewhere and a link to a
    // package elsewhere.
    ASSERT_EQ(::symlink(QFile::encodeName(radice).constData(), QFile::encodeName(radice + "a/giro").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(altrove).constData(), QFile::encodeName(radice + "fuori").constData()), 0);
    // The link's name fits the package pattern, so the name gives the walk no reason to pass it
    // over; being a link must be what excludes it.
    ASSERT_EQ(::symlink(QFile::encodeName(altrove + "Dicor2016UPDATE.exe").constData(),
                        QFile::encodeName(radice + "Dicor2016_lUPDATE.exe").constData()),
              0);
    int esaminati = 0;
    EXPECT_EQ(scelto(&esaminati), QStringLiteral("a/Dicor2016UPDATE.exe"));
    // One file examined means that the loop did not bring the walk back to the same package and
    // that the linked packages were not counted either.
    EXPECT_EQ(esaminati, 1);
}

TEST_F(PacchettiLocali, UnaCartellaMancanteNonDaNulla)
{
    RicercaPacchettiLocali r;
    r.ParametriRicerca.cCartella = radice + QStringLiteral("non-esiste");
    r.CercaPacchetti(r.ParametriRicerca);
    EXPECT_TRUE(r.cPacchettoScelto.isEmpty());
    // With nothing found, the best version is still the installed 1.0.0, written as three groups
    // of four digits: 0001 0000 0000. Starting from that value is what makes a package of the same
    // version lose.
    EXPECT_EQ(r.cVersioneMigliore, QStringLiteral("000100000000"));
}

// ---------------------------------------------------------------------------
// Installing the chosen package.

class InstallazioneLocale : public PacchettiLocali {
protected:
    // SetUp fixes just the path. Each test writes the file itself, so a test that writes none runs
    // with an empty root folder.
    QString locale; // a package on the "CD"
    // The installer's exact bytes, kept so that the tests can compare them with what reaches the
    // update folder.
    QByteArray msi;

    void SetUp() override
    {
        PacchettiLocali::SetUp();
        locale = radice + QStringLiteral("Dicor2016_2UPDATE.exe");
        // The installer is built in home, outside radice, so the walk never meets this working
        // file.
        msi = installatore(home.path() + QStringLiteral("costruzione.msi"), "2.0.0");
    }
    // The walk and the installation, as the dialog runs them.
    bool installa(bool internet = false)
    {
        RicercaPacchettiLocali r;
        r.ParametriRicerca.cCartella = radice;
        r.CercaPacchetti(r.ParametriRicerca);
        // The installation takes no path: it works on the choice the walk left in the same object.
        // It is called even when nothing was chosen, because reporting that is part of its job.
        r.InstallaPacchettoLocale(internet);
        return r.AggiornaFile;
    }
    QStringList cartellaAggiornamenti() const
    {
        QStringList voci = contenuto(cartella);
        // The configuration file is not something a package brings, so it is left out of the
        // comparison. removeAll does nothing when the file is missing, which matters after a test
        // has recreated the folder.
        voci.removeAll(QStringLiteral("UPDATE.INI"));
        return voci;
    }
};

TEST_F(InstallazioneLocale, UnPacchettoFirmatoVieneEstrattoNellaCartellaAggiornamenti)
{
    // Two signatures are involved. This one covers the installer inside the archive; the next line
    // signs the finished package file as a whole, so it has to come second.
    pacchetto(locale, msi, firma.firma(msi), "2.0.0");
    firma.firmaFile(locale);
    fvtest::ScriptedInteraction dialogo;
    EXPECT_TRUE(installa());
    // No answer was scripted and no question may be asked: a successful installation is silent.
    EXPECT_TRUE(dialogo.asked().isEmpty());
    EXPECT_EQ(cartellaAggiornamenti(), (QStringList{QStringLiteral("Dicor2016.msi"), QStringLiteral("Dicor2016.msi.sig")}));
    EXPECT_EQ(zipfixture::leggiFile(cartella + QStringLiteral("Dicor2016.msi")), msi);
    cFVUpdate agg;
    EXPECT_TRUE(agg.PacchettoVerificato(cartella + QStringLiteral("Dicor2016.msi")));
}

TEST_F(InstallazioneLocale, PacchettiNonVerificatiORottiSonoRifiutatiSenzaLasciareNulla)
{
    // Each case pairs a function that prepares the package with a fragment of the message expected
    // for it. The functions capture the fixture by reference and run inside the loop, after the
    // folder has been emptied.
    const struct {
        const char *caso;
        std::function<void()> prepara;
        const char *messaggio;
    } casi[] = {
        {"senza firma accanto",
         [&] { pacchetto(locale, msi, firma.firma(msi), "2.0.0"); },
         "non è firmato"},
        {"firma di un'altra chiave",
         [&] {
             pacchetto(locale, msi, firma.firma(msi), "2.0.0");
             // A signature file that is present and valid base64 but was not made with the test
             // key, which must count the same as having none.
             zipfixture::scriviFile(locale + ".sig", QByteArray(64, 'A').toBase64());
         },
         "non è firmato"},
        {"pacchetto alterato dopo la firma",
         [&] {
             pacchetto(locale, msi, firma.firma(msi), "2.0.0");
             firma.firmaFile(locale);
             QFile f(locale);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Overwrites one byte in place. The length and the signature file stay as they were,
             // so the refusal can come only from checking the content.
             f.seek(40);
             f.write("X");
         },
         "non è firmato"},
        {"installatore interno non firmato",
         [&] {
             // The inner signature belongs to other data while the outer one is good. The walk
             // therefore accepts the package, and the refusal has to come from the check on the
             // installer, which is why the message names Dicor2016.msi.
             pacchetto(locale, msi, firma.firma("altro"), "2.0.0");
             firma.firmaFile(locale);
         },
         "Dicor2016.msi non è firmato"},
        {"installatore mancante",
         [&] {
             archivio(locale, {zipfixture::file("LEGGIMI.txt", "x")}, blocco("2.0.0"));
             firma.firmaFile(locale);
         },
         "non contiene Dicor2016.msi"},
        {"voce che esce dalla cartella",
         [&] {
             // The installer and its signature are both good here, so the third entry alone must
             // cause the whole archive to be refused.
             archivio(locale,
                      {zipfixture::file("Dicor2016.msi", msi.toStdString()),
                       zipfixture::file("Dicor2016.msi.sig", firma.firma(msi).toStdString()),
                       zipfixture::file("../../fuori.txt", "x")},
                      blocco("2.0.0"));
             firma.firmaFile(locale);
         },
         "uscirebbe"},
        {"archivio danneggiato",
         [&] {
             QByteArray dati = pacchetto(locale, msi, firma.firma(msi), "2.0.0");
             // Replaces 400 bytes with as many zeros, so nothing after them moves and the trailing
             // block can still be read.
             dati.replace(100, 400, QByteArray(400, '\0'));
             zipfixture::scriviFile(locale, dati);
             // Signing after the damage makes the outer signature valid, so the failure arises in
             // the extraction and not in the signature check.
             firma.firmaFile(locale);
         },
         "Errore nell'estrazione"},
    };
    for (const auto &c : casi) {
        // Removes the previous package together with its signature file, so no case inherits a
        // signature it did not make.
        QDir(radice).removeRecursively();
        QDir().mkpath(radice);
        c.prepara();
        fvtest::ScriptedInteraction dialogo;
        // The fragments hold accented letters in UTF-8; reading them as Latin-1 would turn "è"
        // into two other characters and the text would not match.
        dialogo.answer(fv::vbOK, QString::fromUtf8(c.messaggio));
        EXPECT_FALSE(installa()) << c.caso;
        // The update folder is not emptied between cases: each refusal must leave it empty by
        // itself.
        EXPECT_TRUE(cartellaAggiornamenti().isEmpty()) << c.caso << ": " << cartellaAggiornamenti().join(u' ').toStdString();
        EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("fuori.txt"))) << c.caso;
    }
}

// Packages that are not signed, or signed with another key, are passed over
// however new they claim to be: they cannot hide a signed one beside them.
TEST_F(InstallazioneLocale, SiSceglieSoloTraIPacchettiFirmati)
{
    const QByteArray corpo(100, 'z');
    // These decoys are filler plus a block and not real archives. That is enough, because the walk
    // must reject them before anything is extracted.
    scriviFile(radice + QStringLiteral("Dicor2016_1UPDATE.exe"), corpo + blocco("3.0.0"));
    scriviFile(radice + QStringLiteral("Dicor2016_3UPDATE.exe"), corpo + blocco("4.0.0"));
    scriviFile(radice + QStringLiteral("Dicor2016_3UPDATE.exe.sig"), QByteArray(64, 'A').toBase64());
    pacchetto(locale, msi, firma.firma(msi), "2.0.0");
    firma.firmaFile(locale);
    // Signed as 5.0.0 and then rewritten as 6.0.0, so the signature beside it is genuine but
    // covers other bytes. The order of these three steps is the point of the case.
    scriviFile(radice + QStringLiteral("Dicor2016_4UPDATE.exe"), corpo + blocco("5.0.0"));
    firma.firmaFile(radice + QStringLiteral("Dicor2016_4UPDATE.exe"));
    scriviFile(radice + QStringLiteral("Dicor2016_4UPDATE.exe"), corpo + blocco("6.0.0"));

    RicercaPacchettiLocali r;
    r.ParametriRicerca.cCartella = radice;
    r.CercaPacchetti(r.ParametriRicerca);
    // Version 2.0.0 wins although its neighbours claim 3.0.0, 4.0.0 and 6.0.0.
    EXPECT_EQ(r.cPacchettoScelto, locale);
    EXPECT_EQ(r.cVersioneMigliore, QStringLiteral("000200000000"));
    EXPECT_EQ(r.cPacchettiNonFirmati,
              (QStringList{radice + QStringLiteral("Dicor2016_1UPDATE.exe"), radice + QStringLiteral("Dicor2016_3UPDATE.exe"),
                           radice + QStringLiteral("Dicor2016_4UPDATE.exe")}));
    fvtest::ScriptedInteraction dialogo;
    r.InstallaPacchettoLocale(false);
    EXPECT_TRUE(r.AggiornaFile);
    // Once a signed package has been chosen, the ones passed over are recorded in the list but not
    // reported to the user.
    EXPECT_TRUE(dialogo.asked().isEmpty());
    EXPECT_EQ(zipfixture::leggiFile(cartella + QStringLiteral("Dicor2016.msi")), msi);

    // Only unsigned ones: nothing is found, and they are named.
    QFile::remove(locale);
    fvtest::ScriptedInteraction niente;
    niente.answer(fv::vbOK, QStringLiteral("Non è stato trovato nessun nuovo aggiornamento!"));
    EXPECT_FALSE(installa());
    // Must stop the test on failure, since the next check reads the first element.
    ASSERT_EQ(niente.asked().size(), 1);
    EXPECT_TRUE(niente.asked()[0].text.contains(QStringLiteral("Dicor2016_1UPDATE.exe non è firmato")))
        << niente.asked()[0].text.toStdString();
}

// Only the verified installer package and its signature reach the update
// folder: the archive's other entries stay behind, and a second spelling of
// either name refuses the archive.
TEST_F(InstallazioneLocale, NellaCartellaAggiornamentiVaSoloLInstallatoreVerificato)
{
    const std::string m = msi.toStdString();
    const std::string f = firma.firma(msi).toStdString();
    // Every case carries a good installer and a good signature, so the additional entries decide
    // the result. In the last one the installer's single upper-case spelling is not the clash; the
    // two spellings of the signature are.
    const struct {
        const char *caso;
        std::vector<zipfixture::Voce> voci;
        bool riesce;
    } casi[] = {
        {"altre voci del pacchetto",
         {zipfixture::file("Dicor2016.msi", m), zipfixture::file("Dicor2016.msi.sig", f),
          zipfixture::file("LEGGIMI.txt", "leggimi"), zipfixture::file("lib/altro.so", "altro")},
         true},
        {"installatore in un'altra grafia accanto",
         {zipfixture::file("Dicor2016.msi", m), zipfixture::file("Dicor2016.msi.sig", f),
          zipfixture::file("dicor2016.MSI", "non verificato")},
         false},
        {"firma in un'altra grafia accanto",
         {zipfixture::file("DICOR2016.MSI", m), zipfixture::file("Dicor2016.msi.sig", f),
          zipfixture::file("dicor2016.msi.SIG", "altra")},
         false},
    };
    for (const auto &c : casi) {
        // The successful case leaves two files behind, which would make the refused cases after it
        // look as if they had written something.
        QDir(cartella).removeRecursively();
        QDir().mkpath(cartella);
        archivio(locale, c.voci, blocco("2.0.0"));
        firma.firmaFile(locale);
        fvtest::ScriptedInteraction dialogo;
        if (!c.riesce)
            dialogo.answer(fv::vbOK, QStringLiteral("differiscono solo per le maiuscole"));
        EXPECT_EQ(installa(), c.riesce) << c.caso;
        // Shows that the scripted refusal was really asked for. Without it, a case failing
        // silently for another reason would pass.
        EXPECT_EQ(dialogo.pending(), 0) << c.caso;
        EXPECT_EQ(cartellaAggiornamenti(),
                  c.riesce ? (QStringList{QStringLiteral("Dicor2016.msi"), QStringLiteral("Dicor2016.msi.sig")})
                           : QStringList())
            << c.caso << ": " << cartellaAggiornamenti().join(u' ').toStdString();
        if (c.riesce) {
            EXPECT_EQ(zipfixture::leggiFile(cartella + QStringLiteral("Dicor2016.msi")), msi) << c.caso;
        }
    }
}

// The package is read once: once its private copy is made, replacing the
// original changes nothing of what is verified and installed.
TEST_F(InstallazioneLocale, SiEstraeLaCopiaVerificataNonLOriginale)
{
    pacchetto(locale, msi, firma.firma(msi), "2.0.0");
    firma.firmaFile(locale);
    // An older installer package that the maker did sign, in a package that
    // nobody signed.
    const QByteArray vecchio = installatore(home.path() + QStringLiteral("vecchio.msi"), "0.9.0");
    RicercaPacchettiLocali r;
    r.ParametriRicerca.cCartella = radice;
    r.CercaPacchetti(r.ParametriRicerca);
    // If another package had been chosen, the replacement in the hook below would never happen and
    // the test would prove nothing.
    ASSERT_EQ(r.cPacchettoScelto, locale);
    int chiamate = 0;
    // The hook makes the real copy first and replaces the original afterwards, the moment at which
    // a second read of the original would see different content. The copy's own error is passed on
    // unchanged.
    r.Copia = [&](const QString &da, const QString &a) {
        const QString errore = pacchettoaggiornamento::CopiaFile(da, a);
        // Copies from other paths go through without touching the package.
        if (da == locale) {
            ++chiamate;
            EXPECT_NE(a, locale);
            // The old installer carries a valid inner signature, so the inner check would not stop
            // it. The package is not signed again, so its outer signature still belongs to the
            // first content.
            pacchetto(locale, vecchio, firma.firma(vecchio), "2.0.0");
        }
        return errore;
    };
    fvtest::ScriptedInteraction dialogo;
    r.InstallaPacchettoLocale(false);
    EXPECT_EQ(chiamate, 1);
    EXPECT_TRUE(r.AggiornaFile);
    EXPECT_EQ(zipfixture::leggiFile(cartella + QStringLiteral("Dicor2016.msi")), msi);
    // The private copy must be gone from the temporary folder after a success, as the next test
    // also requires after a failure.
    EXPECT_TRUE(QDir(fv::places::tempDir()).entryList({QStringLiteral("pacchetto-*")}, QDir::AllEntries).isEmpty());
}

// A package that cannot be copied (here a file larger than the process may
// write, as a full disk would refuse it) says so with the system's reason,
// not that the maker did not sign it; the update folder stays untouched.
TEST_F(InstallazioneLocale, UnaCopiaNonRiuscitaDiceIlSuoMotivo)
{
    const QByteArray grande = pacchetto(locale, msi, firma.firma(msi), "2.0.0");
    firma.firmaFile(locale);
    RicercaPacchettiLocali r;
    r.ParametriRicerca.cCartella = radice;
    r.CercaPacchetti(r.ParametriRicerca);
    ASSERT_EQ(r.cPacchettoScelto, locale);
    fvtest::ScriptedInteraction dialogo;
    dialogo.answer(fv::vbOK, QStringLiteral("Impossibile copiare il pacchetto di aggiornamento\n") + locale);
    {
        // Half the package's size lets the copy begin and then fail partway. The limit lives in
        // its own block, after the package is written and the walk is done, so that it affects the
        // installation alone.
        const fvtest::LimiteDimensioneFile limite(grande.size() / 2);
        r.InstallaPacchettoLocale(false);
    }
    ASSERT_EQ(dialogo.messages().size(), 1);
    const QString messaggio = dialogo.messages().first();
    // EFBIG is the error a write gives when it passes the process's file size limit.
    EXPECT_TRUE(messaggio.contains(fv::outside::systemReason(EFBIG))) << messaggio.toStdString();
    EXPECT_FALSE(messaggio.contains(QStringLiteral("non è firmato"))) << messaggio.toStdString();
    EXPECT_FALSE(r.AggiornaFile);
    EXPECT_TRUE(cartellaAggiornamenti().isEmpty());
    EXPECT_TRUE(QDir(fv::places::tempDir()).entryList({QStringLiteral("pacchetto-*")}, QDir::AllEntries).isEmpty());
}

// Packages altered at random: reading their block and extracting them never
// fails badly, and the update folder ends with the verified installer
// package and its signature, or with nothing.
TEST_F(InstallazioneLocale, PacchettiAlteratiACasoNonPortanoNullaDiNonVerificato)
{
    const QByteArray buono = archivio(locale,
                                      {zipfixture::file("Dicor2016.msi", msi.toStdString()),
                                       zipfixture::file("Dicor2016.msi.sig", firma.firma(msi).toStdString()),
                                       zipfixture::file("LEGGIMI.txt", "leggimi")},
                                      blocco("2.0.0"));
    // Lies outside the update folder, so it cannot appear in the listing checked after each round.
    const QString info = home.path() + QStringLiteral("Info.UPD");
    // A fixed seed lets a failing round be repeated with the same build; the round number is
    // printed with each check.
    std::mt19937 caso(20160315);
    // Counts the successful rounds, because a loop in which every package was refused would
    // satisfy the other checks without testing extraction.
    int estratti = 0;
    for (int i = 0; i < 1000; ++i) {
        QByteArray dati = buono;
        // One to six alterations per round, applied one after the other to the same data.
        const int modifiche = 1 + static_cast<int>(caso() % 6);
        for (int m = 0; m < modifiche; ++m) {
            // The remainder needs a size above zero and gives a position from 0 to size - 1.
            const int dove = static_cast<int>(caso() % static_cast<unsigned>(dati.size()));
            switch (caso() % 4) {
            case 0: dati[dove] = static_cast<char>(caso()); break;
            case 1: dati.truncate(dove); break;
            case 2: dati.insert(dove, QByteArray(static_cast<int>(caso() % 64), static_cast<char>(caso()))); break;
            default: dati.remove(dove, static_cast<int>(caso() % 64)); break;
            }
            // Truncating at position 0 or removing everything leaves no bytes, and the next round
            // of this inner loop would then divide by zero. One byte is enough to go on.
            if (dati.isEmpty())
                dati = "x";
        }
        // The package is not signed again. The functions below are called directly, without the
        // walk, so what protects the result here is the check on the inner installer.
        scriviFile(locale, dati);
        // Having no readable block is an acceptable outcome; the limits apply when one is
        // returned.
        if (const auto b = pacchettoaggiornamento::BloccoInformazioni(locale)) {
            EXPECT_TRUE(b->startsWith(QStringLiteral("[Informazioni]"))) << i;
            EXPECT_LE(b->size(), pacchettoaggiornamento::MassimoBlocco) << i;
            EXPECT_LE(pacchettoaggiornamento::VersioneDelBlocco(*b, info).size(), 254) << i;
        }
        const QString errore = pacchettoaggiornamento::EstraiPacchetto(locale, cartella, QStringLiteral("Dicor2016"));
        const QStringList voci = cartellaAggiornamenti();
        if (errore.isEmpty()) {
            ++estratti;
            EXPECT_EQ(voci, (QStringList{QStringLiteral("Dicor2016.msi"), QStringLiteral("Dicor2016.msi.sig")})) << i;
            // However the archive was altered, a reported success must deliver the original
            // installer byte for byte.
            EXPECT_EQ(zipfixture::leggiFile(cartella + QStringLiteral("Dicor2016.msi")), msi) << i;
            // Empties the folder for the next round. Otherwise a later refusal would find these
            // two files and be blamed for them.
            pacchettoaggiornamento::RimuoviInstallatore(cartella, QStringLiteral("Dicor2016"));
        } else {
            EXPECT_TRUE(voci.isEmpty()) << i << ": " << voci.join(u' ').toStdString();
        }
    }
    // Some alterations (in the trailing block, say) leave the archive whole.
    EXPECT_GT(estratti, 0);
}

TEST_F(InstallazioneLocale, NessunPacchettoNuovoLoDiceTranneInModalitaInternet)
{
    {
        // The inner block ends the life of this scripted dialog before the second one is created.
        fvtest::ScriptedInteraction dialogo;
        dialogo.answer(fv::vbOK, QStringLiteral("Non è stato trovato nessun nuovo aggiornamento!"));
        EXPECT_FALSE(installa());
        ASSERT_EQ(dialogo.asked().size(), 1);
        EXPECT_EQ(dialogo.asked()[0].title, QStringLiteral("Ricerca aggiornamento"));
        EXPECT_EQ(dialogo.asked()[0].style, fv::vbInformation);
    }
    fvtest::ScriptedInteraction dialogo;
    // The same empty search with the internet flag set must ask nothing, so no answer is prepared.
    EXPECT_FALSE(installa(true));
    EXPECT_TRUE(dialogo.asked().isEmpty());
}

} // namespace

namespace {

// Only mounted removable, optical and floppy media are searched; a fixed
// disk never is, even when it holds a newer package.
TEST_F(PacchettiLocali, LeUnitaRimovibiliSonoCercateIDischiFissiMai)
{
    // Resolves links in the temporary path, so that the mount points written below and the paths
    // expected at the end are spelled alike. The result has no trailing slash, hence the slash
    // added to each name.
    const QString t = QDir(radice).canonicalPath();
    for (const char *c : {"usb", "cdrom", "floppy", "fisso"})
        QDir().mkpath(t + u'/' + QLatin1String(c));
    const auto disco = [&](const QString &nome, const QByteArray &numero, bool rimovibile) {
        fvtest::DiscoSysDiProva(t + QStringLiteral("/sys"), nome, numero, rimovibile);
    };
    // The device numbers must match the third field of the mount table below: 8:16, for instance,
    // ties sdb to the usb folder. The last argument says whether the disk is removable.
    disco(QStringLiteral("vda"), "254:0", false);
    disco(QStringLiteral("sdb"), "8:16", true);
    disco(QStringLiteral("sr0"), "11:0", true);
    disco(QStringLiteral("fd0"), "2:0", true);
    disco(QStringLiteral("sda"), "8:0", false);
    const QByteArray tb = QFile::encodeName(t);
    scriviFile(t + QStringLiteral("/mountinfo"),
               "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
               "30 22 8:16 / " + tb + "/usb rw - vfat /dev/sdb rw\n"
               "31 22 11:0 / " + tb + "/cdrom ro - iso9660 /dev/sr0 ro\n"
               "32 22 2:0 / " + tb + "/floppy rw - vfat /dev/fd0 rw\n"
               "33 22 8:0 / " + tb + "/fisso rw - ext4 /dev/sda rw\n");
    const QByteArray corpo(100, 'z');
    scriviPacchetto(t + QStringLiteral("/usb/Dicor2016UPDATE.exe"), corpo + blocco("2.0.0"));
    scriviPacchetto(t + QStringLiteral("/cdrom/agg/Dicor2016UPDATE.exe"), corpo + blocco("3.0.0"));
    scriviPacchetto(t + QStringLiteral("/floppy/Dicor2016UPDATE.exe"), corpo + blocco("1.5.0"));
    // The fixed disk holds the highest version, so searching it by mistake would change the
    // choice.
    scriviPacchetto(t + QStringLiteral("/fisso/Dicor2016UPDATE.exe"), corpo + blocco("9.0.0"));

    RicercaPacchettiLocali r;
    // Both paths must be set before the search, so that it reads these prepared tables instead of
    // the machine's own.
    r.Unita.fileMontaggi = t + QStringLiteral("/mountinfo");
    r.Unita.cartellaSys = t + QStringLiteral("/sys");
    QStringList mostrate;
    r.MostraCartella = [&](const QString &c) { mostrate << c; };
    r.CercaSuUnitaRimovibili();
    EXPECT_EQ(r.cPacchettoScelto, t + QStringLiteral("/cdrom/agg/Dicor2016UPDATE.exe"));
    // The count adds up over the drives, one package on each of the three removable ones. Reaching
    // the fixed disk would make it at least 4.
    EXPECT_EQ(r.ParametriRicerca.nFileEsaminati, 3);
    EXPECT_FALSE(mostrate.contains(t + QStringLiteral("/fisso/")));
    // The root is mounted from vda, also a fixed disk. Searching it would reach all the other
    // folders too.
    EXPECT_FALSE(mostrate.contains(QStringLiteral("/")));
}

} // namespace
