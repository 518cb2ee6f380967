#include "classlib/LibreriaZip.h"
#include "platform/LibreriaDinamica.h"

namespace fvzip {

namespace {

// The library's run-time names: those its packages of the header's major
// version (1) install.
constexpr const char *kNomiLibreria[] = {"libzip.so.4", "libzip.so.5"};

struct Caricamento {
    FunzioniZip funzioni{};
    bool pronta = false;
    QString errore;

    Caricamento()
    {
        static_assert(LIBZIP_VERSION_MAJOR == 1, "the run-time names are those of libzip 1");
        fv::LibreriaDinamica libreria({kNomiLibreria[0], kNomiLibreria[1]},
                                      QStringLiteral("Impossibile usare gli archivi compressi"));
        libreria.Prendi(funzioni.zip_close, "zip_close");
        libreria.Prendi(funzioni.zip_delete, "zip_delete");
        libreria.Prendi(funzioni.zip_dir_add, "zip_dir_add");
        libreria.Prendi(funzioni.zip_discard, "zip_discard");
        libreria.Prendi(funzioni.zip_error_clear, "zip_error_clear");
        libreria.Prendi(funzioni.zip_error_code_zip, "zip_error_code_zip");
        libreria.Prendi(funzioni.zip_error_fini, "zip_error_fini");
        libreria.Prendi(funzioni.zip_error_init_with_code, "zip_error_init_with_code");
        libreria.Prendi(funzioni.zip_error_strerror, "zip_error_strerror");
        libreria.Prendi(funzioni.zip_fclose, "zip_fclose");
        libreria.Prendi(funzioni.zip_file_add, "zip_file_add");
        libreria.Prendi(funzioni.zip_file_get_external_attributes, "zip_file_get_external_attributes");
        libreria.Prendi(funzioni.zip_file_replace, "zip_file_replace");
        libreria.Prendi(funzioni.zip_file_set_encryption, "zip_file_set_encryption");
        libreria.Prendi(funzioni.zip_file_set_external_attributes, "zip_file_set_external_attributes");
        libreria.Prendi(funzioni.zip_file_set_mtime, "zip_file_set_mtime");
        libreria.Prendi(funzioni.zip_fopen_index, "zip_fopen_index");
        libreria.Prendi(funzioni.zip_fopen_index_encrypted, "zip_fopen_index_encrypted");
        libreria.Prendi(funzioni.zip_fread, "zip_fread");
        libreria.Prendi(funzioni.zip_get_error, "zip_get_error");
        libreria.Prendi(funzioni.zip_get_name, "zip_get_name");
        libreria.Prendi(funzioni.zip_get_num_entries, "zip_get_num_entries");
        libreria.Prendi(funzioni.zip_libzip_version, "zip_libzip_version");
        libreria.Prendi(funzioni.zip_name_locate, "zip_name_locate");
        libreria.Prendi(funzioni.zip_open, "zip_open");
        libreria.Prendi(funzioni.zip_set_archive_comment, "zip_set_archive_comment");
        libreria.Prendi(funzioni.zip_source_buffer, "zip_source_buffer");
        libreria.Prendi(funzioni.zip_source_file, "zip_source_file");
        libreria.Prendi(funzioni.zip_source_free, "zip_source_free");
        libreria.Prendi(funzioni.zip_stat_index, "zip_stat_index");
        libreria.Prendi(funzioni.zip_stat_init, "zip_stat_init");
        pronta = libreria.Completa();
        errore = libreria.Errore();
    }
};

const Caricamento &caricamento()
{
    static const Caricamento c; // opened once, by whichever thread comes first
    return c;
}

} // namespace

const FunzioniZip *LibreriaZip()
{
    const Caricamento &c = caricamento();
    return c.pronta ? &c.funzioni : nullptr;
}

QString ErroreLibreriaZip()
{
    return caricamento().errore;
}

} // namespace fvzip
