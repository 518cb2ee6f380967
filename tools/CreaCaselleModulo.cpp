// Writes, when the program is built, the table of the boxes of the form that
// the checks of stored values and of supply files read: every box of the
// pages VA to VX and of the communication, from the same page layouts that
// the editors and the print use, with whether it holds an amount (the field
// style of an amount). The checks run without the page pictures' library.
//
//   CreaCaselleModulo <file.inc>
#include "pageimages/LayoutPagina.h"
#include <QCoreApplication>
#include <QSaveFile>
#include <cstdio>
#include <map>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: CreaCaselleModulo <file.inc>\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::map<QByteArray, bool> caselle;
    for (const dicor::PageLayout *pagina : dicor::LayoutPagine()) {
        const bool comunicazione = pagina->nome.compare(QLatin1String("ModelloCAD"), Qt::CaseInsensitive) == 0;
        if (!comunicazione && !pagina->nome.startsWith(QLatin1String("QuadroV"), Qt::CaseInsensitive))
            continue;
        for (const dicor::CampoPagina &campo : pagina->campi) {
            const QByteArray codice = campo.codice.toUpper().toLatin1();
            if (codice.isEmpty() || codice.size() > 8) {
                std::fprintf(stderr, "codice %s della pagina %s non valido\n", codice.constData(),
                             qPrintable(pagina->nome));
                return 1;
            }
            caselle[codice] = campo.tipo == dicor::TipoControllo::TextBox && campo.stile == dicor::StileCampo::Valuta;
        }
    }
    QByteArray testo = "// Generated when the program is built by tools/CreaCaselleModulo.cpp: do not edit.\n";
    for (const auto &[codice, importo] : caselle)
        testo += "{\"" + codice + "\", " + (importo ? "true" : "false") + "},\n";
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(testo) != testo.size() || !file.commit()) {
        std::fprintf(stderr, "impossibile scrivere %s\n", argv[1]);
        return 1;
    }
    return 0;
}
