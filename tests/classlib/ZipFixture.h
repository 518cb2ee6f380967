/*
 * Descriptions of archive entries are built in memory, written out in one go by creaZip, and read
 * back by name or as a list. Separate helpers write, read and list plain files on disk, so that
 * both sides can be compared. The writing helpers return void because gtest's fatal assertions
 * demand it; a failure there leaves the helper but not the calling test. The reading helpers never
 * assert: they report failure through an empty or marker value.
 */
#pragma once
// Small zip archives built with libzip for the tests of cUnzip and cZip, and
// helpers to look at folders and archives.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>
#include <zip.h>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace zipfixture {

// The compression method and the mode count for plain files alone, and cifratura only when
// password is set; a non-zero data applies to entries of any type.
struct Voce {
    enum Tipo { File, Cartella, Collegamento };
    std::string nome;
    std::string dati;               // contents, or the target of a link
    Tipo tipo = File;
    time_t data = 0;                // 0: libzip's default
    std::string password;           // empty: not encrypted
    zip_uint16_t cifratura = ZIP_EM_AES_256;
    zip_int32_t metodo = ZIP_CM_DEFLATE;
    zip_uint32_t modo = 0;          // Unix permission bits of a file; 0: none stored
};

inline Voce file(std::string nome, std::string dati, time_t data = 0)
{
    Voce v;
    v.nome = std::move(nome);
    v.dati = std::move(dati);
    v.data = data;
    return v;
}

// libzip ends a folder's name with a slash, so cartella("a") is listed by nomiInArchivio as "a/".
inline Voce cartella(std::string nome)
{
    Voce v;
    v.nome = std::move(nome);
    v.tipo = Voce::Cartella;
    return v;
}

inline Voce collegamento(std::string nome, std::string destinazione)
{
    Voce v;
    v.nome = std::move(nome);
    v.dati = std::move(destinazione);
    v.tipo = Voce::Collegamento;
    return v;
}

// Replaces an archive already at percorso. The entries keep the order of voci.
inline void creaZip(const QString &percorso, const std::vector<Voce> &voci)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(percorso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr) << "zip_open " << err;
    for (const Voce &v : voci) {
        zip_int64_t i;
        if (v.tipo == Voce::Cartella) {
            i = zip_dir_add(z, v.nome.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source borrows the bytes of v.dati (last argument 0) and libzip reads them only
            // in zip_close, so the loop must go by reference: a copy of the entry would be gone by
            // then.
            zip_source_t *s = zip_source_buffer(z, v.dati.data(), v.dati.size(), 0);
            ASSERT_NE(s, nullptr);
            i = zip_file_add(z, v.nome.c_str(), s, ZIP_FL_ENC_UTF_8);
            // A successful add hands the source over to the archive; only after a failed one is it
            // still ours to free.
            if (i < 0)
                zip_source_free(s);
        }
        ASSERT_GE(i, 0) << v.nome << ": " << zip_strerror(z);
        const auto idx = static_cast<zip_uint64_t>(i);
        if (v.tipo == Voce::File) {
            ASSERT_EQ(zip_set_file_compression(z, idx, v.metodo, 0), 0);
        }
        // Unix keeps type and permissions in the upper 16 bits: mode 0644 becomes 0100644, or
        // 0x81A4, stored as 0x81A40000.
        if (v.tipo == Voce::File && v.modo) {
            ASSERT_EQ(zip_file_set_external_attributes(z, idx, 0, ZIP_OPSYS_UNIX, (S_IFREG | v.modo) << 16), 0);
        }
        if (v.tipo == Voce::Collegamento) {
            ASSERT_EQ(zip_file_set_external_attributes(z, idx, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16), 0);
        }
        if (v.data) {
            ASSERT_EQ(zip_file_set_mtime(z, idx, v.data, 0), 0);
        }
        if (!v.password.empty()) {
            ASSERT_EQ(zip_file_set_encryption(z, idx, v.cifratura, v.password.c_str()), 0);
        }
    }
    // Compression, encryption and writing happen here, so their errors surface now.
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// Names of the entries of an archive, in archive order.
inline QStringList nomiInArchivio(const QString &percorso)
{
    QStringList nomi;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(percorso).constData(), ZIP_RDONLY, &err);
    if (!z)
        return nomi;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        nomi << QString::fromUtf8(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    // Closes without writing anything back.
    zip_discard(z);
    return nomi;
}

// Contents of one entry (password when encrypted); empty on failure.
inline QByteArray leggiVoce(const QString &percorso, const QString &nome, const char *password = nullptr)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(percorso).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray dati;
    zip_stat_t st;
    zip_file_t *f = nullptr;
    const QByteArray n = nome.toUtf8();
    if (zip_stat(z, n.constData(), 0, &st) == 0)
        f = zip_fopen_encrypted(z, n.constData(), 0, password);
    if (f) {
        dati.resize(static_cast<qsizetype>(st.size));
        // A short or failed read drops the partial bytes, so the result is the whole entry or
        // nothing.
        if (zip_fread(f, dati.data(), st.size) != static_cast<zip_int64_t>(st.size))
            dati.clear();
        zip_fclose(f);
    }
    zip_discard(z);
    return dati;
}

// Every file and folder below root, relative, sorted ("/" after folders).
inline QStringList contenuto(const QString &radice)
{
    QStringList voci;
    QDirIterator it(radice, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QString rel = QDir(radice).relativeFilePath(it.filePath());
        // isDir follows links, hence the second test: a link to a folder is listed without a
        // slash, and its contents are not walked.
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            rel += QLatin1Char('/');
        voci << rel;
    }
    // The slash takes part in the order: "a.txt" comes before "a/".
    voci.sort();
    return voci;
}

inline void scriviFile(const QString &percorso, const QByteArray &dati, time_t data = 0)
{
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << percorso.toStdString();
    f.write(dati);
    // Closed before the time is set, since a later flush would change it again.
    f.close();
    if (data) {
        struct utimbuf t{data, data};
        ASSERT_EQ(utime(QFile::encodeName(percorso).constData(), &t), 0);
    }
}

inline QByteArray leggiFile(const QString &percorso)
{
    QFile f(percorso);
    // The marker tells a file that cannot be opened from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<mancante>");
    return f.readAll();
}

// A local time as seconds since the epoch.
inline time_t locale(int anno, int mese, int giorno, int ora, int minuto, int secondo = 0)
{
    // Uses the machine's time zone.
    return QDateTime(QDate(anno, mese, giorno), QTime(ora, minuto, secondo)).toSecsSinceEpoch();
}

} // namespace zipfixture
