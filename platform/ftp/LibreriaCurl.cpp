#include "platform/ftp/LibreriaCurl.h"
#include "platform/LibreriaDinamica.h"

namespace fv::ftp {

namespace {

// The library's run-time name: the one its package installs, of the same
// major version as the headers of the build.
constexpr const char *kNomeLibreria = "libcurl.so.4";

struct Caricamento {
    FunzioniCurl funzioni{};
    bool pronta = false;
    QString errore;

    Caricamento()
    {
        fv::LibreriaDinamica libreria({kNomeLibreria}, QStringLiteral("Impossibile usare le connessioni FTP"));
        libreria.Prendi(funzioni.global_init, "curl_global_init");
        libreria.Prendi(funzioni.easy_init, "curl_easy_init");
        libreria.Prendi(funzioni.easy_reset, "curl_easy_reset");
        libreria.Prendi(funzioni.easy_setopt, "curl_easy_setopt");
        libreria.Prendi(funzioni.easy_perform, "curl_easy_perform");
        libreria.Prendi(funzioni.easy_getinfo, "curl_easy_getinfo");
        libreria.Prendi(funzioni.easy_cleanup, "curl_easy_cleanup");
        libreria.Prendi(funzioni.easy_strerror, "curl_easy_strerror");
        libreria.Prendi(funzioni.slist_append, "curl_slist_append");
        libreria.Prendi(funzioni.slist_free_all, "curl_slist_free_all");
        if (libreria.Completa()) {
            if (const CURLcode rc = funzioni.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
                libreria.Rifiuta(QString::fromUtf8(funzioni.easy_strerror(rc)));
        }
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

const FunzioniCurl *LibreriaCurl()
{
    const Caricamento &c = caricamento();
    return c.pronta ? &c.funzioni : nullptr;
}

QString ErroreLibreriaCurl()
{
    return caricamento().errore;
}

} // namespace fv::ftp
