#include "platform/ftp/LibreriaCurl.h"
#include "platform/LibreriaDinamica.h"

namespace fv::ftp {

namespace {

// The library's run-time name: the one its package installs, of the same
// major version as the headers of the build.
constexpr const char *kNomeLibreria = "libcurl.so.4";

const fv::FunzioniDiLibreria<FunzioniCurl> &caricamento()
{
    static const fv::FunzioniDiLibreria<FunzioniCurl> c(
        {kNomeLibreria}, QStringLiteral("Impossibile usare le connessioni FTP"),
        [](fv::LibreriaDinamica &libreria, FunzioniCurl &f) {
            libreria.Prendi(f.global_init, "curl_global_init");
            libreria.Prendi(f.easy_init, "curl_easy_init");
            libreria.Prendi(f.easy_reset, "curl_easy_reset");
            libreria.Prendi(f.easy_setopt, "curl_easy_setopt");
            libreria.Prendi(f.easy_perform, "curl_easy_perform");
            libreria.Prendi(f.easy_getinfo, "curl_easy_getinfo");
            libreria.Prendi(f.easy_cleanup, "curl_easy_cleanup");
            libreria.Prendi(f.easy_strerror, "curl_easy_strerror");
            libreria.Prendi(f.slist_append, "curl_slist_append");
            libreria.Prendi(f.slist_free_all, "curl_slist_free_all");
            if (!libreria.Completa())
                return;
            if (const CURLcode rc = f.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
                libreria.Rifiuta(QString::fromUtf8(f.easy_strerror(rc)));
        });
    return c;
}

} // namespace

const FunzioniCurl *LibreriaCurl()
{
    return caricamento().Pronte();
}

QString ErroreLibreriaCurl()
{
    return caricamento().Errore();
}

} // namespace fv::ftp
