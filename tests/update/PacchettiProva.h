#pragma once
// Update packages for the tests: a key pair made for the test and installed
// as the component's keys, signatures, information blocks and the two levels
// of archives (the update package holding <program>.msi and its signature,
// the installer package holding the program folder).
#include "classlib/ZipFixture.h"
#include "update/FirmaAggiornamento.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sodium.h>
#include <vector>
#include <zip.h>

namespace pacchettiprova {

// A key pair of its own; while it lives, the component trusts only its public
// key (or the keys given).
class FirmaDiProva {
public:
    FirmaDiProva()
    {
        EXPECT_GE(sodium_init(), 0);
        pubblica_.resize(crypto_sign_PUBLICKEYBYTES);
        privata_.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(pubblica_.data()),
                            reinterpret_cast<unsigned char *>(privata_.data()));
        firmaaggiornamento::ImpostaChiaviDiProva({pubblica_});
    }
    ~FirmaDiProva() { firmaaggiornamento::ImpostaChiaviDiProva({}); }
    FirmaDiProva(const FirmaDiProva &) = delete;
    FirmaDiProva &operator=(const FirmaDiProva &) = delete;

    const QByteArray &pubblica() const { return pubblica_; }

    // The signature file's text for `dati`.
    QByteArray firma(const QByteArray &dati) const
    {
        QByteArray f(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(f.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(dati.constData()),
                             static_cast<unsigned long long>(dati.size()),
                             reinterpret_cast<const unsigned char *>(privata_.constData()));
        return f.toBase64() + "\n";
    }
    // Writes `percorso` + ".sig".
    void firmaFile(const QString &percorso) const
    {
        zipfixture::scriviFile(percorso + QStringLiteral(".sig"), firma(zipfixture::leggiFile(percorso)));
    }

private:
    QByteArray pubblica_;
    QByteArray privata_;
};

inline QByteArray blocco(const char *versione)
{
    return QByteArray("[Informazioni]\r\nVersione=") + versione + "\r\nProdotto=Dicor2016\r\n";
}

// A zip archive of `voci` whose comment (the end of the file) is `commento`.
// Entries whose names have no "." are programs (mode 0755).
inline QByteArray archivio(const QString &percorso, const std::vector<zipfixture::Voce> &voci,
                           const QByteArray &commento)
{
    zipfixture::creaZip(percorso, voci);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(percorso).constData(), 0, &err);
    EXPECT_NE(z, nullptr);
    if (!z)
        return {};
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const QString nome = QString::fromUtf8(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
        if (!nome.section(u'/', -1).contains(u'.') && !nome.endsWith(u'/'))
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             (S_IFREG | 0755u) << 16);
    }
    EXPECT_EQ(zip_set_archive_comment(z, commento.constData(), static_cast<zip_uint16_t>(commento.size())), 0);
    EXPECT_EQ(zip_close(z), 0);
    return zipfixture::leggiFile(percorso);
}

// An installer package <dir>/Dicor2016.msi: the program folder of `versione`
// (a program file, a library and a data file in a sub-folder).
inline QByteArray installatore(const QString &percorso, const char *versione)
{
    const std::string v = versione;
    return archivio(percorso,
                    {zipfixture::file("Dicor2016", "#!/bin/sh\necho " + v + "\n"),
                     zipfixture::file("libfvupdate2.so", "libreria " + v),
                     zipfixture::file("modelli/mdbModelloDicor.mdb", "modello " + v)},
                    blocco(versione));
}

// An update package at `percorso` holding `msi` and its signature `firmaMsi`.
inline QByteArray pacchetto(const QString &percorso, const QByteArray &msi, const QByteArray &firmaMsi,
                            const char *versione)
{
    return archivio(percorso,
                    {zipfixture::file("Dicor2016.msi", msi.toStdString()),
                     zipfixture::file("Dicor2016.msi.sig", firmaMsi.toStdString())},
                    blocco(versione));
}

} // namespace pacchettiprova
