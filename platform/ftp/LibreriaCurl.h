#pragma once
// libcurl, opened at run time the first time an FTP operation needs it, so
// that a start of the program does not load it and the many libraries it
// brings (TLS, LDAP, SSH, ...). The build uses libcurl's own headers, so the
// calls keep their types; only the functions the FTP client calls are here.
#ifndef CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_TYPECHECK
#endif
#include <QString>
#include <curl/curl.h>

namespace fv::ftp {

struct FunzioniCurl {
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)();
    void (*easy_reset)(CURL *curl);
    CURLcode (*easy_setopt)(CURL *curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *curl);
    CURLcode (*easy_getinfo)(CURL *curl, CURLINFO info, ...);
    void (*easy_cleanup)(CURL *curl);
    const char *(*easy_strerror)(CURLcode code);
    curl_slist *(*slist_append)(curl_slist *list, const char *text);
    void (*slist_free_all)(curl_slist *list);
};

// The library's functions, opened and initialised once (thread-safe); null
// when it cannot be opened, with the reason in ErroreLibreriaCurl().
const FunzioniCurl *LibreriaCurl();
// Why the library could not be opened, in Italian (empty when it was).
QString ErroreLibreriaCurl();

} // namespace fv::ftp
