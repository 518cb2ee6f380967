// Signatures and hashes of what the update component installs.
#include "PacchettiProva.h"
#include "common/TempHome.h"
#include "update/FirmaAggiornamento.h"

namespace {

using namespace pacchettiprova;
using namespace firmaaggiornamento;

TEST(FirmaAggiornamento, VerificaConUnaQualsiasiDelleDueChiavi)
{
    FirmaDiProva vecchia;
    FirmaDiProva nuova;
    const QByteArray dati("Update.lst");
    // Both keys trusted, as while the maker moves to a new one.
    ImpostaChiaviDiProva({vecchia.pubblica(), nuova.pubblica()});
    // FirmaValida accepts a signature that fits one of the keys set at the moment, so data signed
    // with the old key stays valid until that key is taken out below.
    EXPECT_TRUE(FirmaValida(dati, LeggiFirma(vecchia.firma(dati))));
    EXPECT_TRUE(FirmaValida(dati, LeggiFirma(nuova.firma(dati))));
    EXPECT_FALSE(FirmaValida(dati + "x", LeggiFirma(nuova.firma(dati))));
    ImpostaChiaviDiProva({nuova.pubblica()});
    EXPECT_FALSE(FirmaValida(dati, LeggiFirma(vecchia.firma(dati))));
    // The built-in keys know neither test key.
    ImpostaChiaviDiProva({});
    EXPECT_EQ(ChiaviPubbliche().size(), 2);
    EXPECT_FALSE(FirmaValida(dati, LeggiFirma(nuova.firma(dati))));
}

TEST(FirmaAggiornamento, TestiCheNonSonoFirme)
{
    FirmaDiProva firma;
    const QByteArray buona = firma.firma("x");
    EXPECT_EQ(LeggiFirma(buona).size(), 64);
    EXPECT_EQ(LeggiFirma("  " + buona.trimmed() + "\r\n").size(), 64);
    // The encoded text must decode to exactly 64 bytes: 63 and 65 zero bytes are proper base64 of
    // the wrong length, and 1000 times the letter A decodes to 750.
    for (const QByteArray &t : {QByteArray(), QByteArray("non base64 !"), QByteArray(63, '\0').toBase64(),
                                QByteArray(65, '\0').toBase64(), QByteArray(1000, 'A')})
        EXPECT_TRUE(LeggiFirma(t).isEmpty()) << t.constData();
}

TEST(FirmaAggiornamento, FileFirmatiEImpronte)
{
    fvtest::TempHome home;
    FirmaDiProva firma;
    const QString file = home.path() + QStringLiteral("Dicor2016.msi");
    zipfixture::scriviFile(file, "abc");
    EXPECT_FALSE(FileFirmato(file));
    firma.firmaFile(file);
    EXPECT_TRUE(FileFirmato(file));
    // A link in place of the file is not read.
    const QString link = home.path() + QStringLiteral("link.msi");
    ASSERT_TRUE(QFile::link(file, link));
    // The signature is copied beside the link too, so the refusal can only come from the link
    // itself and not from a missing .sig.
    ASSERT_TRUE(QFile::copy(file + ".sig", link + ".sig"));
    EXPECT_FALSE(FileFirmato(link));

    // SHA-256 of the three bytes abc written above, as 64 hexadecimal digits. The comparison
    // ignores case and surrounding white space, but 63 digits, an empty text or a missing file do
    // not match.
    const QString sha = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ImprontaFile(file), sha);
    EXPECT_TRUE(ImprontaCorrisponde(file, sha.toUpper()));
    EXPECT_TRUE(ImprontaCorrisponde(file, QStringLiteral(" ") + sha + QStringLiteral("\r")));
    EXPECT_FALSE(ImprontaCorrisponde(file, sha.left(63)));
    EXPECT_FALSE(ImprontaCorrisponde(file, QString()));
    EXPECT_FALSE(ImprontaCorrisponde(home.path() + QStringLiteral("manca"), sha));
}

} // namespace
