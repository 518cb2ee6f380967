#pragma once
// A system library opened at run time, on its first use, so that a start of
// the program does not load it nor the libraries it brings. The build uses
// the library's own headers, so the functions taken keep their types.
//
//   fv::LibreriaDinamica lib({"libcurl.so.4"}, QStringLiteral("Impossibile usare le connessioni FTP"));
//   lib.Prendi(funzioni.easy_init, "curl_easy_init");
//   if (!lib.Completa()) ... lib.Errore() ...
//
// or, for a table of functions taken once for the whole process, see
// FunzioniDiLibreria below. The library stays open for the rest of the
// process once found.
#include <QByteArray>
#include <QString>
#include <dlfcn.h>
#include <initializer_list>

namespace fv {

class LibreriaDinamica {
public:
    // Opens the first of `nomi` (run-time names, in order of preference)
    // that loads. `uso` opens every message: what cannot be done without it.
    LibreriaDinamica(std::initializer_list<const char *> nomi, const QString &uso) : uso_(uso)
    {
        for (const char *n : nomi) {
            nome_ = n;
            if ((libreria_ = ::dlopen(n, RTLD_NOW | RTLD_LOCAL)))
                return;
        }
        errore_ = QStringLiteral("%1: la libreria %2 non è installata o non si può caricare (%3).")
                      .arg(uso_, QString::fromLatin1(nome_), QString::fromLocal8Bit(::dlerror()));
    }

    // Takes the function `simbolo` into `funzione` (null when missing); the
    // first function missing gives the error.
    template <typename F>
    bool Prendi(F &funzione, const char *simbolo)
    {
        funzione = libreria_ ? reinterpret_cast<F>(::dlsym(libreria_, simbolo)) : nullptr;
        if (!funzione && errore_.isEmpty())
            errore_ = QStringLiteral("%1: la libreria %2 non offre la funzione %3.")
                          .arg(uso_, QString::fromLatin1(nome_), QString::fromLatin1(simbolo));
        return funzione != nullptr;
    }

    // A failure of the library's own start, after every function was found.
    void Rifiuta(const QString &motivo)
    {
        if (errore_.isEmpty())
            errore_ = QStringLiteral("%1: la libreria %2 non si avvia (%3).")
                          .arg(uso_, QString::fromLatin1(nome_), motivo);
    }

    // Open, and every function asked for found.
    bool Completa() const { return errore_.isEmpty(); }
    // Why the library cannot be used, in Italian; empty when it can.
    const QString &Errore() const { return errore_; }

private:
    QString uso_;
    QByteArray nome_;
    void *libreria_ = nullptr;
    QString errore_;
};

// A table of a library's functions, taken when built (a function's static,
// so once, by whichever thread comes first). `prendi(libreria, funzioni)`
// takes them, and may end with the library's own start.
template <typename Funzioni>
class FunzioniDiLibreria {
public:
    template <typename Prendi>
    FunzioniDiLibreria(std::initializer_list<const char *> nomi, const QString &uso, Prendi &&prendi)
    {
        LibreriaDinamica libreria(nomi, uso);
        prendi(libreria, funzioni_);
        pronte_ = libreria.Completa();
        errore_ = libreria.Errore();
    }
    // The functions; null when the library cannot be used.
    const Funzioni *Pronte() const { return pronte_ ? &funzioni_ : nullptr; }
    // Why it cannot be used, in Italian (empty when it can).
    const QString &Errore() const { return errore_; }

private:
    Funzioni funzioni_{};
    bool pronte_ = false;
    QString errore_;
};

} // namespace fv
