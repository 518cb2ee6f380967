// What the tests of the companion program share: running it as the user's
// scripts do, writing the file it is given, and the file of one return.
#pragma once

#include "platform/Cp1252.h"
#include "workflow/ControlloRecord.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <algorithm>
#include <tuple>

namespace prova_sendrix {

struct Esito {
    int uscita = -1;
    QString uscitaStandard;
};

// `cartellaProgramma`, when given, is the program folder the companion
// reads its record layouts from.
inline Esito esegui(const QStringList &argomenti, const QString &cartellaProgramma = {})
{
    QProcess p;
    if (!cartellaProgramma.isEmpty()) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DICOR_PROGRAM_DIR"), cartellaProgramma);
        p.setProcessEnvironment(ambiente);
    }
    p.start(QStringLiteral(DICOR_SENDRIX), argomenti);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput())};
}

// Writes `contenuto` whole, making the folders on the way.
inline bool scrivi(const QString &percorso, const QByteArray &contenuto)
{
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenuto) == contenuto.size();
}

using Righe = QList<std::tuple<QString, QString, int>>;

// The file of one return as the writer writes it: A, B from `testata`, the
// D records of `righe` (code, value, module) in the writer's order (by
// module, then by code), Z with the real counts of a supply file or, with
// `stampa`, both counts 0 as in a print file. A module with values but no
// list of the pages that hold data gets the one every save stores, unless
// `senzaListe`. Unless `comeDate`, a return lacking the VAT number gets
// one, and module 1 and every module with values that lack the activity
// code get one: boxes the pages require.
inline QByteArray fileDichiarazione(Righe righe, dicor::CampiIntestazione testata, bool stampa,
                                    bool senzaListe = false, bool comeDate = false)
{
    using namespace dicor;
    if (!comeDate) {
        if (std::none_of(testata.begin(), testata.end(),
                         [](const CampoIntestazione &c) { return c.nomeCampo == QLatin1String("B15"); }))
            testata.append({QStringLiteral("B15"), QStringLiteral("01234567897")});
        QList<int> moduli{1};
        for (const auto &[codice, valore, modulo] : std::as_const(righe))
            if (!moduli.contains(modulo))
                moduli.append(modulo);
        for (const int m : moduli)
            if (std::none_of(righe.begin(), righe.end(), [&](const auto &r) {
                    return std::get<0>(r) == QLatin1String("VA002001") && std::get<2>(r) == m;
                }))
                righe.append({QStringLiteral("VA002001"), QStringLiteral("471100"), m});
        // A list of the pages with data given names page VA too.
        for (auto &[codice, valore, modulo] : righe)
            if (codice == QLatin1String(sendrix::CodiceListaPagine) && !valore.contains(QLatin1String("VA")))
                valore.prepend(QLatin1String("VA"));
    }
    if (!senzaListe) {
        QMap<int, sendrix::PagineConDati> pagine;
        QSet<int> conLista;
        for (const auto &[codice, valore, modulo] : std::as_const(righe)) {
            if (codice == QLatin1String(sendrix::CodiceListaPagine))
                conLista.insert(modulo);
            else
                pagine[modulo].aggiungi(codice.toLatin1());
        }
        for (auto it = pagine.cbegin(); it != pagine.cend(); ++it)
            if (!conLista.contains(it.key()) && !it->vuota())
                righe.append({QString::fromLatin1(sendrix::CodiceListaPagine), QString::fromLatin1(it->lista()), it.key()});
    }
    std::stable_sort(righe.begin(), righe.end(), [](const auto &a, const auto &b) {
        return std::get<2>(a) != std::get<2>(b) ? std::get<2>(a) < std::get<2>(b)
                                                : std::get<0>(a).toLatin1() < std::get<0>(b).toLatin1();
    });
    qsizetype i = 0;
    const FonteRighe fonte = [&](RigaPagina &r) {
        if (i >= righe.size())
            return false;
        std::tie(r.nomeCampo, r.valore, r.modulo) = righe[i++];
        return true;
    };
    const QString d =
        CreaRecordD(fonte, testata.value(0).valore.toString(), false, PercorsoFileTracciati(NomeFileTipiD));
    return fv::cp1252::encode(CreaRecordA(QStringLiteral("IVA16"))
                              + CreaRecordB(testata, false, PercorsoFileTracciati(NomeFileTracciatiB)) + d
                              + (stampa ? CreaRecordZ(0, 0) : CreaRecordZ(1, int32_t(d.size() / LunghezzaRecord))));
}

} // namespace prova_sendrix
