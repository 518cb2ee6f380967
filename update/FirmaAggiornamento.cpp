/*
 * Checks update files in two independent ways: by a detached signature made with one of the
 * accepted public keys, and by comparing a SHA-256 digest with an expected text. FileFirmato reads
 * the signature file, decodes it with LeggiFirma and hands the bytes to FirmaValida, while
 * ImprontaCorrisponde relies on ImprontaFile. Each failure, from an unreadable file to a malformed
 * text, ends as False or an empty result, with no reason given.
 */
#include "update/FirmaAggiornamento.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <sodium.h>

namespace firmaaggiornamento {

namespace {

// The maker's public keys. Only the maker holds the private keys; a build
// for release carries the maker's own public keys here.
const unsigned char kChiave1[crypto_sign_PUBLICKEYBYTES] = {
    0x27, 0x03, 0xf5, 0x29, 0x07, 0x3c, 0x4d, 0x15, 0xd8, 0xd7, 0xb1, 0x37, 0x40, 0xa5, 0x14, 0x6b,
    0x5e, 0x05, 0x17, 0x45, 0x06, 0xd1, 0x71, 0x44, 0x1b, 0xc3, 0xe0, 0xda, 0x90, 0x5e, 0x7d, 0xdb,
};
const unsigned char kChiave2[crypto_sign_PUBLICKEYBYTES] = {
    0x7d, 0xcd, 0xb2, 0x26, 0x7c, 0x0f, 0xe6, 0x58, 0x34, 0x2a, 0x0d, 0x9c, 0xb0, 0x59, 0xa7, 0x02,
    0xfa, 0xcc, 0x71, 0x0d, 0x91, 0xb7, 0x66, 0xd9, 0x73, 0x08, 0x65, 0xf6, 0x1b, 0xbe, 0x71, 0x16,
};

// A static inside the function exists from its first use, whatever the order in which other files'
// statics are built.
QList<QByteArray> &chiaviDiProva()
{
    static QList<QByteArray> chiavi;
    return chiavi;
}

bool Inizializza()
{
    // sodium_init answers 0 the first time, 1 when the library was already initialised and -1 on
    // failure, hence the test for 0 or more. The outcome is kept for the whole process.
    static const bool pronto = sodium_init() >= 0;
    return pronto;
}

// The content of an ordinary file (never through a link); nullopt when it
// cannot be read.
std::optional<QByteArray> Contenuto(const QString &percorso)
{
    const QFileInfo info(percorso);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray dati = f.readAll();
    // readAll gives back whatever it got before an error, so without this test a partly read file
    // would pass for the whole content.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return dati;
}

} // namespace

QList<QByteArray> ChiaviPubbliche()
{
    // A non-empty list set by ImpostaChiaviDiProva stands in place of the built-in keys; setting
    // an empty one brings them back.
    if (!chiaviDiProva().isEmpty())
        return chiaviDiProva();
    return {QByteArray(reinterpret_cast<const char *>(kChiave1), sizeof kChiave1),
            QByteArray(reinterpret_cast<const char *>(kChiave2), sizeof kChiave2)};
}

void ImpostaChiaviDiProva(const QList<QByteArray> &chiavi)
{
    chiaviDiProva() = chiavi;
}

QByteArray LeggiFirma(const QByteArray &testo)
{
    // A signature of 64 bytes is 88 characters in Base64. Trimming allows for a final newline, and
    // the limit of 200 turns away longer texts before they are decoded.
    const QByteArray pulito = testo.trimmed();
    if (pulito.isEmpty() || pulito.size() > 200)
        return {};
    const auto r = QByteArray::fromBase64Encoding(pulito, QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != crypto_sign_BYTES)
        return {};
    return r.decoded;
}

bool FirmaValida(const QByteArray &dati, const QByteArray &firma)
{
    // The verifying function takes no length for the signature or the key, so both sizes must be
    // checked first or it could read past the end of a buffer.
    if (!Inizializza() || firma.size() != crypto_sign_BYTES)
        return false;
    for (const QByteArray &chiave : ChiaviPubbliche()) {
        if (chiave.size() != crypto_sign_PUBLICKEYBYTES)
            continue;
        // An answer of 0 means the signature matches; one matching key is enough.
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(firma.constData()),
                                        reinterpret_cast<const unsigned char *>(dati.constData()),
                                        static_cast<unsigned long long>(dati.size()),
                                        reinterpret_cast<const unsigned char *>(chiave.constData()))
            == 0)
            return true;
    }
    return false;
}

bool FileFirmato(const QString &percorso)
{
    return FileFirmato(percorso, percorso + QStringLiteral(".sig"));
}

bool FileFirmato(const QString &percorso, const QString &fileFirma)
{
    // The signature comes first, so the data file is not read at all when its signature is missing
    // or malformed.
    const std::optional<QByteArray> firma = Contenuto(fileFirma);
    if (!firma)
        return false;
    const QByteArray bytes = LeggiFirma(*firma);
    if (bytes.isEmpty())
        return false;
    const std::optional<QByteArray> dati = Contenuto(percorso);
    return dati && FirmaValida(*dati, bytes);
}

QString ImprontaFile(const QString &percorso)
{
    if (!Inizializza())
        return {};
    const QFileInfo info(percorso);
    if (info.isSymLink() || !info.isFile())
        return {};
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    crypto_hash_sha256_state stato;
    crypto_hash_sha256_init(&stato);
    QByteArray blocco;
    for (;;) {
        // Blocks of 65536 bytes keep memory use the same for a file of any size. An empty block
        // can mean the end or an error, so the error is tested before the loop ends.
        blocco = f.read(1 << 16);
        if (f.error() != QFileDevice::NoError)
            return {};
        if (blocco.isEmpty())
            break;
        crypto_hash_sha256_update(&stato, reinterpret_cast<const unsigned char *>(blocco.constData()),
                                  static_cast<unsigned long long>(blocco.size()));
    }
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&stato, hash);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toHex());
}

bool ImprontaCorrisponde(const QString &percorso, const QString &impronta)
{
    // Exactly 64 hexadecimal digits, the 32 bytes of a SHA-256 digest. Capitals are accepted and
    // lowered below, since ImprontaFile writes small letters.
    static const QRegularExpression esadecimale(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString attesa = impronta.trimmed();
    if (!esadecimale.match(attesa).hasMatch())
        return false;
    const QString calcolata = ImprontaFile(percorso);
    return !calcolata.isEmpty() && calcolata == attesa.toLower();
}

} // namespace firmaaggiornamento
