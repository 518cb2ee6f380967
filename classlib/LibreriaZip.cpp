#include "classlib/LibreriaZip.h"
#include <dlfcn.h>
#include <type_traits>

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
        void *libreria = nullptr;
        QByteArray nome;
        for (const char *n : kNomiLibreria) {
            nome = n;
            if ((libreria = ::dlopen(n, RTLD_NOW | RTLD_LOCAL)))
                break;
        }
        if (!libreria) {
            errore = QStringLiteral("Impossibile usare gli archivi compressi: la libreria %1 non è installata o non "
                                    "si può caricare (%2).")
                         .arg(QLatin1String(nome), QString::fromLocal8Bit(::dlerror()));
            return;
        }
        bool completa = true;
        const auto prendi = [&](auto &funzione, const char *simbolo) {
            funzione = reinterpret_cast<std::remove_reference_t<decltype(funzione)>>(::dlsym(libreria, simbolo));
            if (!funzione && completa) {
                completa = false;
                errore = QStringLiteral("Impossibile usare gli archivi compressi: la libreria %1 non offre la "
                                        "funzione %2.")
                             .arg(QLatin1String(nome), QLatin1String(simbolo));
            }
        };
        prendi(funzioni.zip_close, "zip_close");
        prendi(funzioni.zip_delete, "zip_delete");
        prendi(funzioni.zip_dir_add, "zip_dir_add");
        prendi(funzioni.zip_discard, "zip_discard");
        prendi(funzioni.zip_error_clear, "zip_error_clear");
        prendi(funzioni.zip_error_code_zip, "zip_error_code_zip");
        prendi(funzioni.zip_error_fini, "zip_error_fini");
        prendi(funzioni.zip_error_init_with_code, "zip_error_init_with_code");
        prendi(funzioni.zip_error_strerror, "zip_error_strerror");
        prendi(funzioni.zip_fclose, "zip_fclose");
        prendi(funzioni.zip_file_add, "zip_file_add");
        prendi(funzioni.zip_file_get_external_attributes, "zip_file_get_external_attributes");
        prendi(funzioni.zip_file_replace, "zip_file_replace");
        prendi(funzioni.zip_file_set_encryption, "zip_file_set_encryption");
        prendi(funzioni.zip_file_set_external_attributes, "zip_file_set_external_attributes");
        prendi(funzioni.zip_file_set_mtime, "zip_file_set_mtime");
        prendi(funzioni.zip_fopen_index, "zip_fopen_index");
        prendi(funzioni.zip_fopen_index_encrypted, "zip_fopen_index_encrypted");
        prendi(funzioni.zip_fread, "zip_fread");
        prendi(funzioni.zip_get_error, "zip_get_error");
        prendi(funzioni.zip_get_name, "zip_get_name");
        prendi(funzioni.zip_get_num_entries, "zip_get_num_entries");
        prendi(funzioni.zip_libzip_version, "zip_libzip_version");
        prendi(funzioni.zip_name_locate, "zip_name_locate");
        prendi(funzioni.zip_open, "zip_open");
        prendi(funzioni.zip_set_archive_comment, "zip_set_archive_comment");
        prendi(funzioni.zip_source_buffer, "zip_source_buffer");
        prendi(funzioni.zip_source_file, "zip_source_file");
        prendi(funzioni.zip_source_free, "zip_source_free");
        prendi(funzioni.zip_stat_index, "zip_stat_index");
        prendi(funzioni.zip_stat_init, "zip_stat_init");
        pronta = completa;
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
