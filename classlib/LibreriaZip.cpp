#include "classlib/LibreriaZip.h"
#include "platform/LibreriaDinamica.h"

namespace fvzip {

namespace {

// The library's run-time names: those its packages of the header's major
// version (1) install.
constexpr const char *kNomiLibreria[] = {"libzip.so.4", "libzip.so.5"};

static_assert(LIBZIP_VERSION_MAJOR == 1, "the run-time names are those of libzip 1");

const fv::FunzioniDiLibreria<FunzioniZip> &caricamento()
{
    static const fv::FunzioniDiLibreria<FunzioniZip> c(
        {kNomiLibreria[0], kNomiLibreria[1]}, QStringLiteral("Impossibile usare gli archivi compressi"),
        [](fv::LibreriaDinamica &libreria, FunzioniZip &f) {
            libreria.Prendi(f.zip_close, "zip_close");
            libreria.Prendi(f.zip_delete, "zip_delete");
            libreria.Prendi(f.zip_dir_add, "zip_dir_add");
            libreria.Prendi(f.zip_discard, "zip_discard");
            libreria.Prendi(f.zip_error_clear, "zip_error_clear");
            libreria.Prendi(f.zip_error_code_system, "zip_error_code_system");
            libreria.Prendi(f.zip_error_code_zip, "zip_error_code_zip");
            libreria.Prendi(f.zip_error_fini, "zip_error_fini");
            libreria.Prendi(f.zip_error_init_with_code, "zip_error_init_with_code");
            libreria.Prendi(f.zip_error_system_type, "zip_error_system_type");
            libreria.Prendi(f.zip_fclose, "zip_fclose");
            libreria.Prendi(f.zip_file_add, "zip_file_add");
            libreria.Prendi(f.zip_file_get_external_attributes, "zip_file_get_external_attributes");
            libreria.Prendi(f.zip_file_replace, "zip_file_replace");
            libreria.Prendi(f.zip_file_set_encryption, "zip_file_set_encryption");
            libreria.Prendi(f.zip_file_set_external_attributes, "zip_file_set_external_attributes");
            libreria.Prendi(f.zip_file_set_mtime, "zip_file_set_mtime");
            libreria.Prendi(f.zip_fopen_index, "zip_fopen_index");
            libreria.Prendi(f.zip_fopen_index_encrypted, "zip_fopen_index_encrypted");
            libreria.Prendi(f.zip_fread, "zip_fread");
            libreria.Prendi(f.zip_get_error, "zip_get_error");
            libreria.Prendi(f.zip_get_name, "zip_get_name");
            libreria.Prendi(f.zip_get_num_entries, "zip_get_num_entries");
            libreria.Prendi(f.zip_libzip_version, "zip_libzip_version");
            libreria.Prendi(f.zip_name_locate, "zip_name_locate");
            libreria.Prendi(f.zip_open, "zip_open");
            libreria.Prendi(f.zip_set_archive_comment, "zip_set_archive_comment");
            libreria.Prendi(f.zip_source_buffer, "zip_source_buffer");
            libreria.Prendi(f.zip_source_file, "zip_source_file");
            libreria.Prendi(f.zip_source_free, "zip_source_free");
            libreria.Prendi(f.zip_stat_index, "zip_stat_index");
            libreria.Prendi(f.zip_stat_init, "zip_stat_init");
        });
    return c;
}

} // namespace

const FunzioniZip *LibreriaZip()
{
    return caricamento().Pronte();
}

QString ErroreLibreriaZip()
{
    return caricamento().Errore();
}

} // namespace fvzip
