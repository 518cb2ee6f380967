#pragma once
// A declaration database with a few stored returns for the supply and print
// files, the folder the files go to, and a companion program made of a
// shell script that writes down its arguments.
#include "app/DatabaseFixture.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "app/mdDatiDichiarazione.h"
#include "classlib/ProgramSettings.h"
#include "workflow/ElencoSelezione.h"
#include "workflow/ProgrammaTelematico.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdTelematico.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <tuple>

namespace fvtest {

// Field rows of a stored return: code, value, module.
using RigheArchiviate = QList<std::tuple<QString, QString, int>>;

class ArchivioForniture : public DatabaseFixture {
protected:
    static inline const QString cfRossi = QStringLiteral("RSSMRA80A01H501U");
    static inline const QString cfVerdi = QStringLiteral("VRDGPP75B02F205E");
    static inline const QString cfIntermediario = QStringLiteral("NTRMDR70C03L219U");
    static inline const QString partitaIva = QStringLiteral("01234567897");
    static inline const QString codiceAttivita = QStringLiteral("471100");
    // Whether dichiarazione() gives the rows of an annual return the
    // activity code page VA requires of each module, and those of a
    // communication its VAT number and activity code, where they lack them.
    bool conCaselleRichieste = true;

    void SetUp() override
    {
        DatabaseFixture::SetUp();
        apriIva();
        // The files go to a folder of this test, whose name holds a blank.
        cartellaFile = home.file(QStringLiteral("Dati utente/"));
        QDir().mkpath(cartellaFile);
        dicor::Percorsi(dicor::PercorsoProgramma, cartellaFile);
        dicor::Database &db = dicor::DatabaseRegistrato(dicor::ChiaveDbIva);
        if (!db.EsisteTabella(QStringLiteral("Catalogo")))
            dicor::CreaTabellaDaModello(dicor::ChiaveDbIva, QStringLiteral("Catalogo"), dicor::dbOpenDynaset);
    }

    // A stored record B as a save leaves it (the program's CreaRecordB): the
    // fiscal code, the VAT number (partitaIva, which Dati anagrafici
    // requires), the module count at columns 439-446 (1 unless given; none
    // for 0), the intermediary's fiscal code at columns 1724-1739 when given,
    // every other element its default; then `coda` at 1898 on, and cut to
    // `lunghezza`.
    static QString recordB(const QString &cf, const QString &intermediario, const QString &coda = {},
                           int lunghezza = 1900, int moduli = 1)
    {
        dicor::CampiIntestazione campi{{QStringLiteral("B2"), cf}, {QStringLiteral("B15"), partitaIva}};
        if (moduli > 0)
            campi.append({QStringLiteral("B29"), moduli});
        QString b = dicor::CreaRecordB(campi, false, dicor::PercorsoFileTracciati(dicor::NomeFileTracciatiB));
        if (!intermediario.isEmpty())
            b.replace(1723, 16, intermediario.leftJustified(16, u' ').left(16));
        return (b.left(1897) + coda).left(lunghezza);
    }

    // A catalogue row with the tables of its annual return and communication
    // (a family is left without a table when its rows are nullopt).
    void dichiarazione(const QString &codice, const QString &cf, const QString &recordB,
                       const std::optional<RigheArchiviate> &righeDate, const QString &fornitura = {},
                       const std::optional<RigheArchiviate> &comunicazioneData = std::nullopt, bool invio = false,
                       const QString &fornituraIVC = {}, const QString &denominazione = {})
    {
        dicor::Database &db = dicor::DatabaseRegistrato(dicor::ChiaveDbIva);
        const QString nome = denominazione.isEmpty() ? QStringLiteral("DITTA ") + codice : denominazione;
        const std::optional<RigheArchiviate> righe = conCaselleRichieste ? conAttivita(righeDate) : righeDate;
        std::optional<RigheArchiviate> comunicazione = comunicazioneData;
        if (comunicazione && conCaselleRichieste)
            for (const auto &[campo, valore] : {std::pair{"B13", partitaIva}, {"B14", codiceAttivita}})
                if (std::none_of(comunicazione->begin(), comunicazione->end(),
                                 [&](const auto &r) { return std::get<0>(r) == QLatin1String(campo); }))
                    comunicazione->append({QString::fromLatin1(campo), valore, 1});
        db.Execute(QStringLiteral("INSERT INTO Catalogo (Codice, CodiceFiscale, Denominazione, ChiaveAnagrafica, "
                                  "CampiCompilati, RecordB, InvioComunicazione, CodiceFornitura, CodiceFornituraIVC) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {codice, cf, nome, nome, int(righe ? righe->size() : 0), recordB, invio,
                    fornitura.isEmpty() ? QVariant() : QVariant(fornitura),
                    fornituraIVC.isEmpty() ? QVariant() : QVariant(fornituraIVC)});
        const auto tabella = [&](const char *famiglia, const RigheArchiviate &valori) {
            const QString t = dicor::NomeTabellaDelCodice(QString::fromLatin1(famiglia), codice);
            dicor::CreaTabellaDaModello(dicor::ChiaveDbIva, t, dicor::dbOpenDynaset);
            for (const auto &[campo, valore, modulo] : valori)
                db.Execute(QStringLiteral("INSERT INTO ") + dicor::IdentificatoreSql(t)
                               + QStringLiteral(" (NomeCampo, Valore, Modulo) VALUES (?, ?, ?)"),
                           {campo, valore, modulo});
        };
        if (righe)
            tabella("Dichiarazione0", *righe);
        if (comunicazione)
            tabella("Comunicazione0", *comunicazione);
    }

    // The rows of an annual return with the activity code in module 1 and
    // in every module with rows, where they lack it, and a stored list of
    // the pages with data that lacks page VA given it.
    static std::optional<RigheArchiviate> conAttivita(const std::optional<RigheArchiviate> &righe)
    {
        // A return without page rows is left so.
        if (!righe || righe->isEmpty())
            return righe;
        RigheArchiviate r = *righe;
        QList<int> moduli{1};
        for (const auto &[campo, valore, modulo] : *righe)
            if (campo.startsWith(u'V') && !moduli.contains(modulo))
                moduli.append(modulo);
        for (const int m : moduli) {
            bool presente = false;
            for (auto &[campo, valore, modulo] : r) {
                presente = presente || (modulo == m && campo == QLatin1String("VA002001"));
                if (modulo == m && campo == QLatin1String("V1000001") && !valore.startsWith(QLatin1String("VA")))
                    valore.prepend(QLatin1String("VA"));
            }
            if (!presente)
                r.append({QStringLiteral("VA002001"), codiceAttivita, m});
        }
        return r;
    }

    // The boxes the pages require, in the open return: the VAT number, and
    // the activity code of modules 1 to `moduli`.
    static void caselleRichieste(int moduli = 1)
    {
        dicor::AggiungiDato(dicor::collIVA, QStringLiteral("B15"), partitaIva);
        for (int m = 1; m <= moduli; ++m)
            dicor::CaricaRigaDichiarazione(QStringLiteral("VA002001"), codiceAttivita, m);
    }

    // The two annual returns of the expected file IVA16007.FV.
    void dichiarazioniAttese()
    {
        dichiarazione(QStringLiteral("ROSSI"), cfRossi, recordB(cfRossi, cfIntermediario, QStringLiteral("XYZ"), 1900, 2),
                      RigheArchiviate{{"B2", cfRossi, 1},
                                      {"B29", "2", 1},
                                      {"V1000001", "VAVE", 1},
                                      {"VE030002", "1225", 1},
                                      {"VA001004", "461000", 1},
                                      {"VE030002", "300", 2}});
        dichiarazione(QStringLiteral("VERDI"), cfVerdi, recordB(cfVerdi, cfIntermediario, {}, 1800, 1),
                      RigheArchiviate{{"B2", cfVerdi, 1}, {"VA004001", "DESCRIZIONE ATTIVITA", 1}});
    }
    // The communication of the expected file IVC16003.FV.
    void comunicazioneAttesa()
    {
        dichiarazione(QStringLiteral("CAFFE"), cfRossi, QString(), std::nullopt, {},
                      RigheArchiviate{{"B2", cfRossi, 1},
                                      {"B9", QString::fromUtf8("CAFFÈ ROSSI SRL"), 1},
                                      {"B8", "1", 1},
                                      {"B10", "", 1},
                                      {"B12", "2015", 1},
                                      {"B13", partitaIva, 1},
                                      {"B14", codiceAttivita, 1},
                                      {"B21", "1500", 1},
                                      {"B40", cfIntermediario, 1},
                                      {"B43", "1", 1},
                                      {"B44", "05/03/2016", 1}},
                      true);
    }

    dicor::VoceCatalogo voce(const QString &codice)
    {
        const QList<dicor::VoceCatalogo> catalogo =
            dicor::LeggiCatalogo(dicor::OrdineCatalogo::ChiaveAnagrafica).value_or(QList<dicor::VoceCatalogo>{});
        for (const dicor::VoceCatalogo &v : catalogo)
            if (v.codice == codice)
                return v;
        ADD_FAILURE() << codice.toStdString();
        return {};
    }

    QString fornitura(const QString &codice, bool comunicazione = false)
    {
        return dicor::DatabaseRegistrato(dicor::ChiaveDbIva)
            .Valore(QStringLiteral("SELECT ") + (comunicazione ? "CodiceFornituraIVC" : "CodiceFornitura")
                        + QStringLiteral(" FROM Catalogo WHERE Codice = ?"),
                    {codice})
            .toString();
    }

    static QByteArray leggi(const QString &percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray atteso(const char *nome)
    {
        return leggi(QStringLiteral(DICOR_TEST_DATA_DIR "/fornitura/") + QString::fromLatin1(nome));
    }
    // A file left in the folder of the files by an earlier run.
    void fileEsistente(const QString &nome, const QByteArray &contenuto)
    {
        QFile f(cartellaFile + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenuto);
    }
    // The names in the folder of the files: a failed write leaves nothing,
    // not even its temporary file.
    QStringList fileNellaCartella() const
    {
        return QDir(cartellaFile).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // A companion program that appends each argument on a line of its own
    // to `registro` and ends with `uscita`; its folder's name holds a blank.
    void programmaScritto(int uscita)
    {
        const QString cartella = home.file(QStringLiteral("Programma telematico/"));
        QDir().mkpath(cartella);
        registro = cartella + QStringLiteral("argomenti.txt");
        programma = cartella + QStringLiteral("sendrix");
        QFile f(programma);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + registro.toLocal8Bit()
                + "'; done\nexit " + QByteArray::number(uscita) + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        fvsettings::writeString(QString::fromLatin1(dicor::ImpostazioneProgrammaTelematico), programma);
    }
    QStringList argomentiRicevuti() const
    {
        const QString testo = QString::fromLocal8Bit(leggi(registro));
        return testo.isEmpty() ? QStringList() : testo.chopped(1).split(u'\n');
    }

    QString cartellaFile;
    QString programma;
    QString registro;
};

} // namespace fvtest
