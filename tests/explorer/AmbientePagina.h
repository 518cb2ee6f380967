#pragma once
// What every test of the explorer control on a host needs: a program folder
// with the host's menu page "frmProva", the in-memory page in place of the
// browser engine, and empty program-wide variables; all undone afterwards.
#include "PaginaFinta.h"
#include "explorer/VariabiliGlobali.h"
#include "explorer/ui/fvExplorerBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace explorertest {

// Makes `host` the window "frmProva" with `schede` input-card frames
// corInput0.., each holding a text field txtCampo<n>; answers the fields.
inline QList<QLineEdit *> PreparaHost(QWidget *host, int schede)
{
    host->setObjectName(QStringLiteral("frmProva"));
    host->resize(900, 520);
    QList<QLineEdit *> campi;
    for (int i = 0; i < schede; ++i) {
        auto *cornice = new QGroupBox(host);
        cornice->setObjectName(QStringLiteral("corInput%1").arg(i));
        auto *campo = new QLineEdit(cornice);
        campo->setObjectName(QStringLiteral("txtCampo%1").arg(i));
        campi << campo;
    }
    return campi;
}

class AmbientePagina {
public:
    // `cartella`: a private folder of the test, ending with a separator;
    // each page the control makes is put into `*pagina` and logs into
    // `*registro`.
    AmbientePagina(const QString &cartella, QStringList *registro, PaginaFinta **pagina)
        : programmaPrima_(qgetenv("DICOR_PROGRAM_DIR"))
    {
        const QString programma = cartella + QStringLiteral("programma");
        QDir().mkpath(programma + QStringLiteral("/Menu"));
        QFile f(programma + QStringLiteral("/Menu/mnuProva.HTM"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
        f.close();
        qputenv("DICOR_PROGRAM_DIR", programma.toUtf8());
        dicor::fvExplorerBar::ImpostaFabbricaPagina([registro, pagina](QWidget *contenitore, QObject *parent) {
            *pagina = new PaginaFinta(registro, contenitore, parent);
            return *pagina;
        });
        dicor::colVariabiliGlobali().Svuota();
    }
    ~AmbientePagina()
    {
        dicor::fvExplorerBar::ImpostaFabbricaPagina({});
        dicor::colVariabiliGlobali().Svuota();
        if (programmaPrima_.isNull())
            qunsetenv("DICOR_PROGRAM_DIR");
        else
            qputenv("DICOR_PROGRAM_DIR", programmaPrima_);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    AmbientePagina(const AmbientePagina &) = delete;
    AmbientePagina &operator=(const AmbientePagina &) = delete;

private:
    QByteArray programmaPrima_;
};

} // namespace explorertest
