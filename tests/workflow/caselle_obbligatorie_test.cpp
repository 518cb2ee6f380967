// A return without a box its pages require (the fiscal code on the
// Informativa, the VAT number and the number of modules on Dati anagrafici,
// each module's activity code on page VA; the communication's fiscal code,
// VAT number and activity code), or with zeros alone where a fiscal code or
// VAT number goes, goes into no supply: the writer leaves it out naming page,
// module and box, and the companion refuses a file that holds it naming
// record, columns and box. Both ask the one list of the required boxes, the
// one the page fields take their mandatory flag from.
#include "ArchivioForniture.h"
#include "ProgrammaSendrix.h"
#include "app/ServiziEsterni.h"
#include "common/ScriptedInteraction.h"
#include "pageimages/LayoutPagina.h"
#include "pages/RegoleCaselle.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/ui/StampaPrincipale.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

const QString partitaIva = QStringLiteral("01234567897");

// One return, as its header fields and page rows.
struct Dichiarazione {
    CampiIntestazione testata;
    fvtest::RigheArchiviate righe;
};

// A complete annual return of two modules: every required box there.
Dichiarazione completa(const QString &cf)
{
    return {{{QStringLiteral("B2"), cf}, {QStringLiteral("B15"), partitaIva}, {QStringLiteral("B29"), QStringLiteral("2")}},
            {{"B2", cf, 1},
             {"B15", partitaIva, 1},
             {"B29", "2", 1},
             {"VA002001", "471100", 1},
             {"VA004001", "COMMERCIO", 1},
             {"VA002001", "561010", 2},
             {"VA004001", "BAR", 2}}};
}

// The same without the header field or the row (code and module) given,
// and with the header field `zeri` given zeros alone.
Dichiarazione senza(const QString &cf, const char *codice, int modulo = 1, const char *zeri = nullptr)
{
    Dichiarazione d = completa(cf);
    const QString c = QString::fromLatin1(codice ? codice : "");
    d.testata.removeIf([&](const CampoIntestazione &f) { return f.nomeCampo == c; });
    d.righe.removeIf([&](const auto &r) { return std::get<0>(r) == c && std::get<2>(r) == modulo; });
    if (zeri) {
        const QString z = QString::fromLatin1(zeri);
        const QString valore(z == u"B15" ? 11 : 16, u'0');
        for (CampoIntestazione &f : d.testata)
            if (f.nomeCampo == z)
                f.valore = valore;
        for (auto &r : d.righe)
            if (std::get<0>(r) == z)
                std::get<1>(r) = valore;
    }
    return d;
}

// The communication's fields: fiscal code, VAT number, activity code, a name.
CampiIntestazione comunicazione(const QString &cf, const char *senzaCodice = nullptr)
{
    CampiIntestazione c{{QStringLiteral("B2"), cf},
                        {QStringLiteral("B9"), QStringLiteral("CAFFE ROSSI SRL")},
                        {QStringLiteral("B13"), partitaIva},
                        {QStringLiteral("B14"), QStringLiteral("561010")}};
    if (senzaCodice)
        c.removeIf([&](const CampoIntestazione &f) { return f.nomeCampo == QLatin1String(senzaCodice); });
    return c;
}

fvtest::RigheArchiviate righeDi(const CampiIntestazione &campi)
{
    fvtest::RigheArchiviate r;
    for (const CampoIntestazione &c : campi)
        r.append({c.nomeCampo, c.valore.toString(), 1});
    return r;
}

struct Caso {
    const char *nome;
    bool comunicazione;
    Dichiarazione dichiarazione; // an annual return
    CampiIntestazione campiIVC;  // a communication
    const char *scrittore;       // the line the writer names it with
    const char *compagno;        // what the companion refuses it with
};

class CaselleRichieste : public fvtest::ArchivioForniture {
protected:
    void SetUp() override
    {
        ArchivioForniture::SetUp();
        // The returns are stored as the cases give them.
        conCaselleRichieste = false;
        prima_ = servizi();
        servizi().CasellaDellaPagina = &CasellaDaAprire;
    }
    void TearDown() override
    {
        servizi() = prima_;
        ArchivioForniture::TearDown();
    }

    static std::vector<Caso> casi()
    {
        const QString cf = cfVerdi;
        return {
            {"senza codice fiscale", false, senza(cf, "B2"), {},
             "Informativa, casella B2 (Codice fiscale): manca: il campo Codice fiscale è obbligatorio",
             "Record 2: elemento 2 (CodiceFiscale, colonne 2-17): manca: il campo Codice fiscale è obbligatorio"},
            {"senza partita IVA", false, senza(cf, "B15"), {},
             "Dati anagrafici, casella B15 (Partita IVA): manca: il campo Partita iva è obbligatorio",
             "Record 2: elemento 15 (PartitaIva, colonne 198-208): manca: il campo Partita iva è obbligatorio"},
            {"partita IVA di soli zeri", false, senza(cf, nullptr, 1, "B15"), {},
             "Dati anagrafici, casella B15 (Partita IVA): manca: il campo Partita iva è obbligatorio",
             "Record 2: elemento 15 (PartitaIva, colonne 198-208): manca: il campo Partita iva è obbligatorio"},
            {"codice fiscale di soli zeri", false, senza(cf, nullptr, 1, "B2"), {},
             "Informativa, casella B2 (Codice fiscale): \"0000000000000000\" contiene solo zeri",
             "Record 2: elemento 2 (CodiceFiscale, colonne 2-17): \"0000000000000000\" contiene solo zeri"},
            {"senza numero di moduli", false, senza(cf, "B29"), {},
             "Dati anagrafici, casella B29 (Numero moduli IVA): manca: il campo Numero di moduli è obbligatorio",
             "Record 2: elemento 29 (NumeroModuli, colonne 439-446): manca: il campo Numero di moduli è "
             "obbligatorio"},
            {"senza codice attività nel modulo 1", false, senza(cf, "VA002001", 1), {},
             "Quadro VA, modulo 1, casella VA002001 (VA2 Codice attività): manca: il campo Codice attività è "
             "obbligatorio",
             "Record 3: modulo 1 (colonne 18-25), VA002001: manca: il campo Codice attività è obbligatorio"},
            {"senza codice attività nel modulo 2", false, senza(cf, "VA002001", 2), {},
             "Quadro VA, modulo 2, casella VA002001 (VA2 Codice attività): manca: il campo Codice attività è "
             "obbligatorio",
             "Record 4: modulo 2 (colonne 18-25), VA002001: manca: il campo Codice attività è obbligatorio"},
            {"comunicazione senza partita IVA", true, {}, comunicazione(cf, "B13"),
             "Comunicazione annuale dati, casella B13 (Partita IVA): manca: il campo Partita iva è obbligatorio",
             "Record 2: elemento 13 (PartitaIva, colonne 199-209): manca: il campo Partita iva è obbligatorio"},
            {"comunicazione senza codice attività", true, {}, comunicazione(cf, "B14"),
             "Comunicazione annuale dati, casella B14 (Codice attività): manca: il campo Codice attività è "
             "obbligatorio",
             "Record 2: elemento 14 (CodiceAttivita, colonne 210-215): manca: il campo Codice attività è "
             "obbligatorio"},
        };
    }

private:
    ServiziEsterni prima_;
};

} // namespace

// The list is the pages' own: every box a page requires, and no other.
TEST(ElencoCaselleObbligatorie, LeCaselleCheLePagineRichiedono)
{
    const auto codici = [](ModuloDiCasella m) {
        QStringList c;
        for (const VoceRegola &v : CaselleObbligatorie(m))
            c << v.codice;
        c.sort();
        return c;
    };
    EXPECT_EQ(codici(ModuloDiCasella::Dichiarazione), (QStringList{"B15", "B2", "B29", "VA002001"}));
    EXPECT_EQ(codici(ModuloDiCasella::Comunicazione), (QStringList{"B13", "B14", "B2"}));
    for (const PageLayout *pagina : LayoutPagine())
        for (const CampoPagina &c : pagina->campi)
            if (!c.obbligatorio.isEmpty()) {
                const bool iv = pagina->nome.compare(QLatin1String("ModelloCAD"), Qt::CaseInsensitive) == 0;
                const RegolaCasella *r = RegolaDellaCasella(
                    c.codice, iv ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione);
                ASSERT_TRUE(r && r->obbligatorio) << c.codice.toStdString();
                EXPECT_EQ(QString::fromUtf8(r->obbligatorio), c.obbligatorio);
            }
}

// The writer leaves each such return out, naming page, module and box, and
// writes the complete one beside it.
TEST_F(CaselleRichieste, LoScrittoreLasciaFuoriLaDichiarazioneENominaLaCasella)
{
    const Dichiarazione buona = completa(cfRossi);
    dichiarazione(QStringLiteral("BUONA"), cfRossi,
                  CreaRecordB(buona.testata, false, PercorsoFileTracciati(NomeFileTracciatiB)), buona.righe, {},
                  righeDi(comunicazione(cfRossi)), true);
    int n = 0;
    for (const Caso &c : casi()) {
        SCOPED_TRACE(c.nome);
        const QString codice = QStringLiteral("CASO%1").arg(++n);
        if (c.comunicazione)
            dichiarazione(codice, cfVerdi, QString(), std::nullopt, {}, righeDi(c.campiIVC), true);
        else
            dichiarazione(codice, cfVerdi,
                          CreaRecordB(c.dichiarazione.testata, false, PercorsoFileTracciati(NomeFileTracciatiB)),
                          c.dichiarazione.righe);
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        const ConteggioRecord conteggio =
            ScriviRecordFile(file, {voce(QStringLiteral("BUONA")), voce(codice)}, c.comunicazione);
        ASSERT_EQ(conteggio.scritte.size(), 1);
        EXPECT_EQ(conteggio.scritte[0].codice, QStringLiteral("BUONA"));
        ASSERT_EQ(conteggio.incoerenti.size(), 1);
        const QStringList righe = conteggio.incoerenti[0].split(QStringLiteral("\r\n"));
        EXPECT_TRUE(righe[0].startsWith(codice)) << righe[0].toStdString();
        // The box first; a fiscal code missing from record B names the D
        // records that carry another too.
        ASSERT_GE(righe.size(), 2) << conteggio.incoerenti[0].toStdString();
        EXPECT_TRUE(righe[1].startsWith(QStringLiteral("   ") + QString::fromUtf8(c.scrittore)))
            << conteggio.incoerenti[0].toStdString();
    }
}

// The companion refuses a file that holds such a return, naming record,
// columns and box, and accepts the complete return alone.
TEST_F(CaselleRichieste, IlProgrammaDiControlloRifiutaIlRecordENominaLaCasella)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    const auto fileComunicazione = [](const CampiIntestazione &campi) {
        return fv::cp1252::encode(CreaRecordA(QStringLiteral("IVC10"))
                                  + CreaRecordB(campi, true, PercorsoFileTracciati(NomeFileTracciatiB))
                                  + CreaRecordZ(1, 0));
    };
    const auto fileDi = [](const Dichiarazione &d) {
        prova_sendrix::Righe righe;
        for (const auto &[codice, valore, modulo] : d.righe)
            if (codice.startsWith(u'V'))
                righe.append({codice, valore, modulo});
        return prova_sendrix::fileDichiarazione(righe, d.testata, false, false, true);
    };
    for (const bool comunicazioni : {false, true}) {
        SCOPED_TRACE(comunicazioni ? "comunicazione completa" : "dichiarazione completa");
        ASSERT_TRUE(prova_sendrix::scrivi(percorso, comunicazioni ? fileComunicazione(comunicazione(cfRossi))
                                                                  : fileDi(completa(cfRossi))));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
    }
    for (const Caso &c : casi()) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(prova_sendrix::scrivi(percorso, c.comunicazione ? fileComunicazione(c.campiIVC)
                                                                    : fileDi(c.dichiarazione)));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(c.compagno))) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith(QStringLiteral("RIFIUTATO\n"))) << e.uscitaStandard.toStdString();
    }
}
