// The lists and the bounds of the pages hold wherever a value goes: every
// line of every drop-down list, chosen and confirmed on its page, is saved,
// written into a supply file and accepted by the companion; a value beyond
// the bounds a page keeps is refused by the page, the imports, the save and
// the companion alike; a number of modules of 0 is named as such by the save
// and by the writer.
#include "PaginaFixture.h"
#include "workflow/ProgrammaSendrix.h"

#include "app/CatalogoPagine.h"
#include "app/fvDatabase.h"
#include "app/mdSalvaDichiarazione.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"
#include "pages/ui/ApriPagina.h"
#include "workflow/ElencoSelezione.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdTelematico.h"

#include <QBuffer>
#include <QComboBox>
#include <QTemporaryDir>

using namespace dicor;

namespace {

const QString cf = QStringLiteral("RSSMRA80A01H501U");
const QString piva = QStringLiteral("01234567897");

// The open declaration, new, under `codice`, with what its pages need to be
// confirmed: the fiscal code, the VAT number and one module, the
// communication's VAT number and activity code, the activity code of the
// module; and the fields that the boxes with lists hang on (the name of
// an entity, the fiscal codes of the declarants).
void NuovaDichiarazione(const QString &codice)
{
    ChiudiDichiarazione(true);
    InizializzaDati();
    CodiceCorrente = codice.leftJustified(10, u' ');
    DichiarazioneNuova = true;
    AggiungiDato(collIVA, "B2", cf);
    AggiungiDato(collIVA, "B15", piva);
    AggiungiDato(collIVA, "B29", QStringLiteral("1"));
    RidimensionaModuli();
    AggiungiDato(collIVC, "B2", cf);
    AggiungiDato(collIVC, "B13", piva);
    AggiungiDato(collIVC, "B14", QStringLiteral("123456"));
    AggiungiDato(collVA(1), "VA002001", QStringLiteral("123456"));
    AggiungiDato(collIVA, "B14", QStringLiteral("ROSSI SRL"));
    AggiungiDato(collIVA, "B66", cf);
    AggiungiDato(collIVC, "B18", cf);
}

// The page editor of a layout's page.
const DescrizionePagina *PaginaDelLayout(const QString &paginaId)
{
    for (const DescrizionePagina &p : CatalogoPagine())
        if (p.paginaId.compare(paginaId, Qt::CaseInsensitive) == 0 && !p.nomeForm.isEmpty())
            return &p;
    return nullptr;
}

// The code a list line gives its box: the digits it begins with, after any
// blanks; empty for a title or a blank line.
QString CodiceDellaVoce(const QString &voce)
{
    const QString t = voce.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t[n].isDigit())
        ++n;
    return t.left(n);
}

class LimitiCaselle : public fvtest::PaginaTest {
protected:
    void SetUp() override
    {
        fvtest::PaginaTest::SetUp();
        // The real record B and the real writer, beside the program's record-type files.
        RegistraServiziWorkflow();
        RegistraPagine();
    }
    void TearDown() override
    {
        ChiudiPagineAperte();
        fvtest::PaginaTest::TearDown();
    }

    // The supply file of every stored return (annual returns, or the
    // communications), as the writer writes it; what it left out fails.
    QByteArray Fornitura(bool comunicazione, int attese)
    {
        const QList<VoceCatalogo> voci =
            LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica).value_or(QList<VoceCatalogo>{});
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        const ConteggioRecord conteggio = ScriviRecordFile(file, voci, comunicazione, true);
        EXPECT_EQ(conteggio.escluse, QStringList());
        EXPECT_EQ(conteggio.incoerenti, QStringList());
        EXPECT_EQ(conteggio.recordB, attese);
        return file.data();
    }

    // The balloons the fields of a page show, with their codes.
    static QString Fumetti(const FormQuadro &pagina)
    {
        QString t;
        for (const FVControls *c : pagina.aControlli())
            if (const QString f = Fumetto(c); !f.isEmpty())
                t += c->FVOggetto()->objectName() + QStringLiteral(": ") + f + u'\n';
        return t;
    }

    // The companion's verdict on a supply file.
    static prova_sendrix::Esito Compagno(const QByteArray &contenuto, bool comunicazione)
    {
        QTemporaryDir cartella;
        const QString percorso =
            cartella.filePath(comunicazione ? QStringLiteral("IVC16001.FV") : QStringLiteral("IVA16001.FV"));
        EXPECT_TRUE(prova_sendrix::scrivi(percorso, contenuto));
        return prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
    }
};

} // namespace

// Every line of every drop-down list of every page, chosen and confirmed with
// OK: the page takes it, the save stores the code it begins with (nothing
// for a title or a blank line), the writer writes every return and the
// companion calls the supply correct.
TEST_F(LimitiCaselle, OgniVoceDiOgniElencoArrivaCorrettaAlCompagno)
{
    fvtest::ScriptedInteraction domande;
    int dichiarazioni = 0, comunicazioni = 0, elenchi = 0;
    for (const PageLayout *layout : LayoutPagine()) {
        for (const CampoPagina &campo : layout->campi) {
            if (campo.voci.isEmpty())
                continue;
            ++elenchi;
            const DescrizionePagina *p = PaginaDelLayout(layout->nome);
            ASSERT_NE(p, nullptr) << layout->nome.toStdString();
            const bool comunicazione = p->dati == &collIVC;
            for (qsizetype i = 0; i < campo.voci.size(); ++i) {
                const QString voce = campo.voci[i];
                SCOPED_TRACE((layout->nome + u' ' + campo.codice + u' ' + voce).toStdString());
                const int n = comunicazione ? ++comunicazioni : ++dichiarazioni;
                NuovaDichiarazione(QStringLiteral("%1%2").arg(comunicazione ? u'C' : u'D').arg(n, 4, 10, QChar(u'0')));
                FormQuadro *pagina = ApriPagina(p->nomeForm);
                ASSERT_NE(pagina, nullptr);
                auto *elenco = qobject_cast<QComboBox *>(pagina->Controllo(campo.codice));
                ASSERT_NE(elenco, nullptr);
                ASSERT_EQ(elenco->count(), campo.voci.size());
                // The user opens the list and picks the line.
                elenco->setFocus();
                elenco->setCurrentIndex(int(i));
                emit elenco->activated(int(i));
                pagina->PulsanteQuadro(0);
                ASSERT_TRUE(pagina->Scaricata()) << Fumetti(*pagina).toStdString();
                EXPECT_EQ(domande.asked().size(), 0);
                if (!domande.asked().isEmpty())
                    return;
                // Stored as the code of its entry.
                const DatiQuadro &dati = p->conModuli() ? (*p->moduli)(1) : *p->dati;
                const QString codice = CodiceDellaVoce(voce);
                EXPECT_EQ(dati.Contiene(campo.codice) ? TestoDato(dati.Valore(campo.codice)).trimmed() : QString(),
                          codice);
                EXPECT_EQ(DatabaseRegistrato(ChiaveDbIva)
                              .Valore(QStringLiteral("SELECT Valore FROM ")
                                          + IdentificatoreSql(NomeTabellaDelCodice(
                                              comunicazione ? QStringLiteral("Comunicazione0")
                                                            : QStringLiteral("Dichiarazione0"),
                                              CodiceCorrente.trimmed()))
                                          + QStringLiteral(" WHERE NomeCampo = ?"),
                                      {campo.codice})
                              .toString(),
                          codice);
            }
        }
    }
    // The natures, the offices of both forms, the exceptional events.
    EXPECT_EQ(elenchi, 4);
    ChiudiDichiarazione(true);
    for (const bool comunicazione : {false, true}) {
        SCOPED_TRACE(comunicazione ? "comunicazioni" : "dichiarazioni");
        // Each save stores both forms of its declaration.
        const QByteArray file = Fornitura(comunicazione, dichiarazioni + comunicazioni);
        const prova_sendrix::Esito e = Compagno(file, comunicazione);
        EXPECT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith(QStringLiteral("CORRETTO\n"))) << e.uscitaStandard.toStdString();
    }
}

namespace {

// A value beyond the bounds its page keeps, and the roads it may take.
struct FuoriDaiLimiti {
    const char *pagina;  // the page id
    const char *codice;  // the box
    const char *valore;  // beyond its bounds
    const char *buono;   // within them, stored first where a road changes a stored value
    const char *dm110;   // the line of a DM110 file that names it; nullptr: the communication's
    bool importato;      // whether the DM110 import reads that page at all
    const char *motivo;  // what the rule says of it
};

const FuoriDaiLimiti fuoriDaiLimiti[] = {
    {"DatiAnagrafici", "B25", "99", "53", "DA00025  =99", true, "non è un codice dell'elenco (da 1 a 53)"},
    {"DatiAnagrafici", "B25", "54", "1", "DA00025  =54", true, "non è un codice dell'elenco (da 1 a 53)"},
    {"DatiAnagrafici", "B67", "10", "9", "DA00067  =10", true, "non è un codice dell'elenco (da 1 a 9)"},
    {"ModelloCAD", "B19", "10", "9", nullptr, false, "non è un codice dell'elenco (da 1 a 9)"},
    {"QuadroVA", "VA012001", "2010", "2009", "VA012001 =2010", true, "supera il valore massimo consentito (2009)"},
    {"QuadroVK", "VK001002", "14", "13", "VK001002 =14", false, "supera il valore massimo consentito (13)"},
};

bool DellaComunicazione(const FuoriDaiLimiti &k) { return qstrcmp(k.pagina, "ModelloCAD") == 0; }

// Where the value of the case lies in the open declaration.
DatiQuadro &DatiDelCaso(const FuoriDaiLimiti &k)
{
    const QString codice = QString::fromLatin1(k.codice);
    if (DellaComunicazione(k))
        return collIVC;
    if (codice.startsWith(u'B'))
        return collIVA;
    if (codice.startsWith(QLatin1String("VA")))
        return collVA(1);
    return collVK;
}

// How a record names the box: a header box by its element of record B, a
// page box by its code.
QString NomeNelRecord(const FuoriDaiLimiti &k)
{
    const QString codice = QString::fromLatin1(k.codice);
    return codice.startsWith(u'B') ? QStringLiteral("elemento ") + codice.mid(1) : codice;
}

// The open declaration made ready for the case: what its boxes hang on.
void PreparaCaso(const FuoriDaiLimiti &k, const QString &codice)
{
    NuovaDichiarazione(codice);
    if (qstrcmp(k.pagina, "QuadroVK") == 0)
        AggiungiDato(collVK, "VK001001", piva);
}

} // namespace

// Each value beyond its page's bounds is refused on every road: the page
// field, the DM110 import (which reads no page VK; the communication's
// import brings no such box), the save, the writer over a stored return
// that holds it, and the companion reading it in a supply file.
TEST_F(LimitiCaselle, OgniValoreFuoriDaiLimitiRifiutatoSuOgniStrada)
{
    int n = 0;
    for (const FuoriDaiLimiti &k : fuoriDaiLimiti) {
        SCOPED_TRACE(std::string(k.codice) + "=" + k.valore);
        const QString codice = QString::fromLatin1(k.codice);
        const QString valore = QString::fromLatin1(k.valore);
        const bool comunicazione = DellaComunicazione(k);
        const RegolaCasella *regola = RegolaDellaCasella(
            codice, comunicazione ? ModuloDiCasella::Comunicazione : ModuloDiCasella::Dichiarazione);
        ASSERT_NE(regola, nullptr);
        EXPECT_EQ(DifettoDelValore(*regola, valore), QString::fromUtf8(k.motivo));
        EXPECT_EQ(DifettoDelValore(*regola, QString::fromLatin1(k.buono)), QString());

        // The page.
        {
            PreparaCaso(k, QStringLiteral("P%1").arg(++n));
            fvtest::ScriptedInteraction domande;
            FormQuadro *pagina = ApriPagina(PaginaDelLayout(QString::fromLatin1(k.pagina))->nomeForm);
            ASSERT_NE(pagina, nullptr);
            FVControls *campo = pagina->Campo(codice);
            ASSERT_NE(campo, nullptr);
            campo->Valore(valore);
            EXPECT_FALSE(campo->TestoCorretto());
            EXPECT_TRUE(Fumetto(campo).startsWith(QStringLiteral("Valore massimo consentito: ")))
                << Fumetto(campo).toStdString();
            pagina->PulsanteQuadro(0);
            EXPECT_FALSE(pagina->Scaricata());
            pagina->ChiudiQuadro();
            EXPECT_FALSE(DatiDelCaso(k).Contiene(codice));
        }

        // The DM110 import.
        if (k.dm110) {
            PreparaCaso(k, QStringLiteral("I%1").arg(n));
            ImportatoreDM110 importatore(PercorsoFileTracciati(NomeFileTipiD));
            ASSERT_TRUE(importatore.TipiDisponibili());
            const EsitoRiga esito = importatore.Interpreta(QString::fromLatin1(k.dm110));
            // Refused naming why, or left alone with the page it belongs to.
            if (k.importato)
                EXPECT_TRUE(esito.scarto.contains(QString::fromUtf8(k.motivo))) << esito.scarto.toStdString();
            EXPECT_TRUE(esito.modifiche.isEmpty());
        } else {
            // The communication's export file has no key for it.
            QTemporaryDir cartella;
            const QString ini = cartella.filePath(FileComunicazione);
            ASSERT_TRUE(prova_sendrix::scrivi(ini, "[ModelloCAD]\r\nCodiceDitta=ROSSI\r\nCodiceFiscale="
                                                       + cf.toLatin1() + "\r\nCodiceCarica=" + k.valore
                                                       + "\r\n" + k.codice + "=" + k.valore + "\r\n"));
            const LetturaComunicazione lettura = LeggiComunicazione(ini);
            EXPECT_EQ(lettura.errore, QString());
            for (const ModificaDato &m : lettura.campi)
                EXPECT_NE(m.campo, codice);
        }

        // The save.
        {
            PreparaCaso(k, QStringLiteral("S%1").arg(n));
            AggiungiDato(DatiDelCaso(k), codice, valore);
            fvtest::ScriptedInteraction domande;
            // Named with its form, or with its module on a page with modules.
            const QString luogo = comunicazione            ? QStringLiteral(" della comunicazione")
                                  : codice.startsWith(u'B') ? QStringLiteral(" della dichiarazione")
                                  : codice.startsWith(QLatin1String("VA")) ? QStringLiteral(" (modulo 1)")
                                                                           : QString();
            domande.answer(fv::vbOK, QStringLiteral("La casella %1%2 non può contenere \"%3\": %4.")
                                         .arg(codice, luogo, valore, QString::fromUtf8(k.motivo)));
            EXPECT_FALSE(SalvaDichiarazione());
            EXPECT_FALSE(CodiceMemorizzato(DatabaseRegistrato(ChiaveDbIva), CodiceCorrente.trimmed()));
        }

        // The writer, over a return stored with it.
        {
            ChiudiDichiarazione(true);
            if (DatabaseRegistrato(ChiaveDbIva).EsisteTabella(QStringLiteral("Catalogo")))
                DatabaseRegistrato(ChiaveDbIva).Execute(QStringLiteral("DELETE FROM Catalogo"));
            PreparaCaso(k, QStringLiteral("W%1").arg(n));
            AggiungiDato(DatiDelCaso(k), codice, QString::fromLatin1(k.buono));
            ASSERT_TRUE(SalvaDichiarazione());
            Database &db = DatabaseRegistrato(ChiaveDbIva);
            const QString tabella = IdentificatoreSql(NomeTabellaDelCodice(
                comunicazione ? QStringLiteral("Comunicazione0") : QStringLiteral("Dichiarazione0"),
                CodiceCorrente.trimmed()));
            db.Execute(QStringLiteral("UPDATE ") + tabella + QStringLiteral(" SET Valore = ? WHERE NomeCampo = ?"),
                       {valore, codice});
            if (codice.startsWith(u'B') && !comunicazione) {
                // The record B stored in the catalogue, which the writer writes.
                QString recordB = db.Valore(QStringLiteral("SELECT RecordB FROM Catalogo")).toString();
                const auto [inizio, larghezza] = ColonneElementoRecordB(codice.mid(1).toInt());
                recordB.replace(inizio, larghezza, valore.rightJustified(larghezza, u'0'));
                db.Execute(QStringLiteral("UPDATE Catalogo SET RecordB = ?"), {recordB});
            }
            ChiudiDichiarazione(true);
            const QList<VoceCatalogo> voci =
                LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica).value_or(QList<VoceCatalogo>{});
            ASSERT_EQ(voci.size(), 1);
            QBuffer file;
            file.open(QIODevice::WriteOnly);
            const ConteggioRecord conteggio = ScriviRecordFile(file, voci, comunicazione);
            EXPECT_EQ(conteggio.recordB, 0);
            ASSERT_EQ(conteggio.incoerenti.size(), 1);
            EXPECT_TRUE(conteggio.incoerenti[0].contains(NomeNelRecord(k)));
            EXPECT_TRUE(conteggio.incoerenti[0].contains(QString::fromUtf8(k.motivo)))
                << conteggio.incoerenti[0].toStdString();
        }

        // The companion, reading it in a supply file.
        {
            QByteArray fornitura;
            if (comunicazione)
                fornitura = fv::cp1252::encode(
                    CreaRecordA(QStringLiteral("IVC10"))
                    + CreaRecordB({{QStringLiteral("B2"), cf},
                                   {QStringLiteral("B9"), QStringLiteral("ROSSI SRL")},
                                   {QStringLiteral("B13"), piva},
                                   {QStringLiteral("B14"), QStringLiteral("123456")},
                                   {codice, valore}},
                                  true, PercorsoFileTracciati(NomeFileTracciatiB))
                    + CreaRecordZ(1, 0));
            else if (codice.startsWith(u'B'))
                fornitura = prova_sendrix::fileDichiarazione(
                    {{QStringLiteral("VA002001"), QStringLiteral("123456"), 1}},
                    {{QStringLiteral("B2"), cf}, {QStringLiteral("B29"), QStringLiteral("1")}, {codice, valore}}, false);
            else
                fornitura = prova_sendrix::fileDichiarazione(
                    {{codice, valore, 1}}, {{QStringLiteral("B2"), cf}, {QStringLiteral("B29"), QStringLiteral("1")}},
                    false);
            const prova_sendrix::Esito e = Compagno(fornitura, comunicazione);
            EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
            EXPECT_TRUE(e.uscitaStandard.contains(NomeNelRecord(k))) << e.uscitaStandard.toStdString();
            EXPECT_TRUE(e.uscitaStandard.contains(QString::fromUtf8(k.motivo))) << e.uscitaStandard.toStdString();
            EXPECT_TRUE(e.uscitaStandard.endsWith(QStringLiteral("RIFIUTATO\n")));
        }
    }
}

// A number of modules of 0 is no number of modules: the save refuses it
// naming the box, and the writer, given a return stored with it, leaves the
// return out naming the number of modules.
TEST_F(LimitiCaselle, NumeroDeiModuliZeroNominatoDalSalvataggioEDalloScrittore)
{
    NuovaDichiarazione(QStringLiteral("ZERO"));
    AggiungiDato(collVE(1), "VE001001", QVariant::fromValue(fv::Currency::fromUnits(1000)));
    AggiungiDato(collVE(1), "VE001002", QVariant::fromValue(fv::Currency::fromUnits(40)));
    collIVA.ImpostaValore(QStringLiteral("B29"), QStringLiteral("0"));
    {
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, QStringLiteral("La casella B29 della dichiarazione non può contenere \"0\": è "
                                                "inferiore al valore minimo consentito (1)."));
        EXPECT_FALSE(SalvaDichiarazione());
        EXPECT_FALSE(CodiceMemorizzato(DatabaseRegistrato(ChiaveDbIva), QStringLiteral("ZERO")));
    }

    // Stored with 0 (by an earlier edition, or by hand): its rows and its
    // record B, and the values worked out over no module stale.
    collIVA.ImpostaValore(QStringLiteral("B29"), QStringLiteral("1"));
    ASSERT_TRUE(SalvaDichiarazione());
    Database &db = DatabaseRegistrato(ChiaveDbIva);
    const QString tabella = IdentificatoreSql(NomeTabellaDelCodice(QStringLiteral("Dichiarazione0"), QStringLiteral("ZERO")));
    db.Execute(QStringLiteral("UPDATE ") + tabella + QStringLiteral(" SET Valore = '0' WHERE NomeCampo = 'B29'"));
    db.Execute(QStringLiteral("UPDATE ") + tabella + QStringLiteral(" SET Valore = '80' WHERE NomeCampo = 'VE001002'"));
    QString recordB = db.Valore(QStringLiteral("SELECT RecordB FROM Catalogo")).toString();
    const auto [inizio, larghezza] = ColonneElementoRecordB(ElementoModuliRecordB);
    recordB.replace(inizio, larghezza, QString(larghezza, u'0'));
    db.Execute(QStringLiteral("UPDATE Catalogo SET RecordB = ?"), {recordB});
    ChiudiDichiarazione(true);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    const ConteggioRecord conteggio =
        ScriviRecordFile(file, LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica).value_or(QList<VoceCatalogo>{}), false);
    EXPECT_EQ(conteggio.recordB, 0);
    ASSERT_EQ(conteggio.incoerenti.size(), 1);
    EXPECT_TRUE(conteggio.incoerenti[0].contains(QStringLiteral("B29, il numero dei moduli: \"0\" è inferiore al valore minimo consentito (1)"))) << conteggio.incoerenti[0].toStdString();
    EXPECT_FALSE(conteggio.incoerenti[0].contains(QStringLiteral("VE0"))) << conteggio.incoerenti[0].toStdString();
}
