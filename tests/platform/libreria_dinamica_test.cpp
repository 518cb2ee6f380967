#include "platform/LibreriaDinamica.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Lunghezza = size_t (*)(const char *);

struct Caso {
    const char *descrizione;
    std::initializer_list<const char *> nomi;
    const char *simbolo;
    bool completa;
    const char *nelMessaggio;
};

// A library opened on first use: the first name that loads is taken, and the
// message says what is missing, the library or one of its functions.
TEST(LibreriaDinamica, ApreIlPrimoNomeDisponibileEDiceCosaManca)
{
    const Caso casi[] = {
        {"la libreria c'è", {"libc.so.6"}, "strlen", true, ""},
        {"il secondo nome", {"libnonesiste-dicor.so.9", "libc.so.6"}, "strlen", true, ""},
        {"nessun nome si carica", {"libnonesiste-dicor.so.9"}, "strlen", false,
         "Prova: la libreria libnonesiste-dicor.so.9 non è installata o non si può caricare ("},
        {"la funzione manca", {"libc.so.6"}, "funzione_che_non_esiste_dicor", false,
         "Prova: la libreria libc.so.6 non offre la funzione funzione_che_non_esiste_dicor."},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.descrizione);
        fv::LibreriaDinamica libreria(c.nomi, QStringLiteral("Prova"));
        Lunghezza lunghezza = nullptr;
        EXPECT_EQ(libreria.Prendi(lunghezza, c.simbolo), c.completa);
        EXPECT_EQ(libreria.Completa(), c.completa);
        if (c.completa) {
            ASSERT_NE(lunghezza, nullptr);
            EXPECT_EQ(lunghezza("abc"), 3u);
            EXPECT_TRUE(libreria.Errore().isEmpty());
        } else {
            EXPECT_EQ(lunghezza, nullptr);
            EXPECT_TRUE(libreria.Errore().startsWith(QString::fromUtf8(c.nelMessaggio))) << qPrintable(libreria.Errore());
        }
    }
}

// The first failure is the one told: a later missing function or a refused
// start does not hide it, and a refused start is told when all was found.
TEST(LibreriaDinamica, LaPrimaMancanzaEQuellaDetta)
{
    Lunghezza a = nullptr, b = nullptr;
    fv::LibreriaDinamica mancante({"libc.so.6"}, QStringLiteral("Prova"));
    mancante.Prendi(a, "prima_che_manca_dicor");
    mancante.Prendi(b, "seconda_che_manca_dicor");
    mancante.Rifiuta(QStringLiteral("nessun avvio"));
    EXPECT_TRUE(mancante.Errore().contains(QLatin1String("prima_che_manca_dicor")));

    fv::LibreriaDinamica rifiutata({"libc.so.6"}, QStringLiteral("Prova"));
    ASSERT_TRUE(rifiutata.Prendi(a, "strlen"));
    rifiutata.Rifiuta(QStringLiteral("codice 2"));
    EXPECT_FALSE(rifiutata.Completa());
    EXPECT_EQ(rifiutata.Errore(), QStringLiteral("Prova: la libreria libc.so.6 non si avvia (codice 2)."));
}

// A table of functions is usable only whole: one missing function leaves
// it null, with the message of the function missing.
TEST(LibreriaDinamica, UnaTabellaDiFunzioniEUsabileSoloIntera)
{
    struct Funzioni {
        Lunghezza strlen_;
        Lunghezza altra;
    };
    const fv::FunzioniDiLibreria<Funzioni> intera({"libc.so.6"}, QStringLiteral("Prova"),
                                                  [](fv::LibreriaDinamica &l, Funzioni &f) {
                                                      l.Prendi(f.strlen_, "strlen");
                                                      l.Prendi(f.altra, "strlen");
                                                  });
    ASSERT_NE(intera.Pronte(), nullptr);
    EXPECT_EQ(intera.Pronte()->strlen_("abcd"), 4u);
    EXPECT_TRUE(intera.Errore().isEmpty());

    const fv::FunzioniDiLibreria<Funzioni> monca({"libc.so.6"}, QStringLiteral("Prova"),
                                                 [](fv::LibreriaDinamica &l, Funzioni &f) {
                                                     l.Prendi(f.strlen_, "strlen");
                                                     l.Prendi(f.altra, "altra_che_manca_dicor");
                                                 });
    EXPECT_EQ(monca.Pronte(), nullptr);
    EXPECT_TRUE(monca.Errore().contains(QLatin1String("altra_che_manca_dicor")));
}

} // namespace
