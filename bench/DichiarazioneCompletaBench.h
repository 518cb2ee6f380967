#pragma once
// The page rows of a full annual return: every field code of the type file
// beside the program with a value of its kind in module 1, and the fields of
// the pages with modules (VA, VE, VF, VJ, VL) again in every further module.
#include "classlib/cInifile.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QList>

namespace benchdicor {

inline QList<dicor::RigaPagina> righeDichiarazioneCompleta(int moduli)
{
    cInifile tipi;
    tipi.setPath(dicor::PercorsoFileTracciati(dicor::NomeFileTipiD));
    tipi.setSection(QStringLiteral("RecordD"));
    QList<dicor::RigaPagina> modulo1, altri;
    for (const auto &[codice, voce] : tipi.SectionEntries()) {
        if (!codice.startsWith(u'V') || codice.size() != 8)
            continue;
        const QString tipo = voce.section(u';', 1, 1);
        QString valore = QStringLiteral("1234567");
        if (tipo == u"CB")
            valore = QStringLiteral("1");
        else if (tipo == u"CF")
            valore = QStringLiteral("RSSMRA80A01H501U");
        else if (tipo == u"PI")
            valore = QStringLiteral("01234567890");
        else if (tipo == u"AN")
            valore = codice == u"V1000001" ? QStringLiteral(" VAVBVCVDVEVFVJVHVKVLVTVXVO")
                                           : QStringLiteral("DESCRIZIONE DI UNA RIGA DI PROVA");
        modulo1.append({codice, valore, 1});
        const QString quadro = codice.left(2);
        if (quadro == u"VA" || quadro == u"VE" || quadro == u"VF" || quadro == u"VJ" || quadro == u"VL")
            altri.append({codice, valore, 1});
    }
    QList<dicor::RigaPagina> righe = modulo1;
    for (int m = 2; m <= moduli; ++m)
        for (dicor::RigaPagina r : altri) {
            r.modulo = m;
            righe.append(r);
        }
    return righe;
}

} // namespace benchdicor
