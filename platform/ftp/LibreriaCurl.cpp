#include "platform/ftp/LibreriaCurl.h"
#include <dlfcn.h>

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
        void *libreria = ::dlopen(kNomeLibreria, RTLD_NOW | RTLD_LOCAL);
        if (!libreria) {
            errore = QStringLiteral("Impossibile usare le connessioni FTP: la libreria %1 non è installata o non "
                                    "si può caricare (%2).")
                         .arg(QLatin1String(kNomeLibreria), QString::fromLocal8Bit(::dlerror()));
            return;
        }
        bool completa = true;
        const auto prendi = [&](auto &funzione, const char *nome) {
            funzione = reinterpret_cast<std::remove_reference_t<decltype(funzione)>>(::dlsym(libreria, nome));
            if (!funzione && completa) {
                completa = false;
                errore = QStringLiteral("Impossibile usare le connessioni FTP: la libreria %1 non offre la "
                                        "funzione %2.")
                             .arg(QLatin1String(kNomeLibreria), QLatin1String(nome));
            }
        };
        prendi(funzioni.global_init, "curl_global_init");
        prendi(funzioni.easy_init, "curl_easy_init");
        prendi(funzioni.easy_reset, "curl_easy_reset");
        prendi(funzioni.easy_setopt, "curl_easy_setopt");
        prendi(funzioni.easy_perform, "curl_easy_perform");
        prendi(funzioni.easy_getinfo, "curl_easy_getinfo");
        prendi(funzioni.easy_cleanup, "curl_easy_cleanup");
        prendi(funzioni.easy_strerror, "curl_easy_strerror");
        prendi(funzioni.slist_append, "curl_slist_append");
        prendi(funzioni.slist_free_all, "curl_slist_free_all");
        if (!completa)
            return; // the library stays open: it is the system's, and small once mapped
        if (const CURLcode rc = funzioni.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
            errore = QStringLiteral("Impossibile usare le connessioni FTP: la libreria %1 non si avvia (%2).")
                         .arg(QLatin1String(kNomeLibreria), QString::fromUtf8(funzioni.easy_strerror(rc)));
            return;
        }
        pronta = true;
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
