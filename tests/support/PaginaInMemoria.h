#pragma once
// What a support window's test puts around the window: the program folder it
// runs from, and the explorer tests' in-memory menu page in place of the
// browser engine. Both are undone on destruction.
#include "explorer/PaginaFinta.h"
#include "explorer/ui/fvExplorerBar.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace supportotest {

// DICOR_PROGRAM_DIR set to `cartella` for the object's life.
class CartellaProgramma {
public:
    explicit CartellaProgramma(const QString &cartella) : prima_(qgetenv("DICOR_PROGRAM_DIR"))
    {
        qputenv("DICOR_PROGRAM_DIR", cartella.toUtf8());
    }
    ~CartellaProgramma()
    {
        if (prima_.isNull())
            qunsetenv("DICOR_PROGRAM_DIR");
        else
            qputenv("DICOR_PROGRAM_DIR", prima_);
    }
    CartellaProgramma(const CartellaProgramma &) = delete;
    CartellaProgramma &operator=(const CartellaProgramma &) = delete;

private:
    QByteArray prima_;
};

// A program folder `cartella` whose menu page `nomePagina` exists, and the
// in-memory page that every explorer control made meanwhile gets.
class PaginaInMemoria {
public:
    PaginaInMemoria(const QString &cartella, const QString &nomePagina)
    {
        QDir().mkpath(cartella + QStringLiteral("/Menu"));
        QFile f(cartella + QStringLiteral("/Menu/") + nomePagina);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
        f.close();
        programma_.emplace(cartella);
        dicor::fvExplorerBar::ImpostaFabbricaPagina([this](QWidget *contenitore, QObject *parent) {
            pagina = new explorertest::PaginaFinta(&registro, contenitore, parent);
            return pagina;
        });
    }
    ~PaginaInMemoria() { dicor::fvExplorerBar::ImpostaFabbricaPagina({}); }
    PaginaInMemoria(const PaginaInMemoria &) = delete;
    PaginaInMemoria &operator=(const PaginaInMemoria &) = delete;

    QStringList registro;                     // what the controls asked of their pages
    explorertest::PaginaFinta *pagina = nullptr; // the page made last

private:
    std::optional<CartellaProgramma> programma_;
};

} // namespace supportotest
