// The content of what is sent: a return edited on page VE alone, or imported
// from the accounting product, reaches the supply file with every total in
// step with its sources; the writer leaves out (or stops at) a stored return
// whose totals are stale, and the companion refuses a supply that carries
// one, naming the box, while its print prints whatever it is given.
#include "ArchivioForniture.h"
#include "ProgrammaSendrix.h"
#include "app/mdDatiDichiarazione.h"
#include "app/ServiziEsterni.h"
#include "app/mdSalvaDichiarazione.h"
#include "common/ScriptedInteraction.h"
#include "workflow/ControlloRecord.h"
#include "workflow/TracciatiFornitura.h"
#include "workflow/TracciatiRecord.h"
#include "workflow/mdFileTelematico.h"
#include "platform/Cp1252.h"
#include "platform/Places.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdTelematico.h"
#include "workflow/sendrix/ControlloContenuto.h"
#include "app/CatalogoPagine.h"
#include "pages/CaselleModulo.h"
#include "pages/ModelloCalcolo.h"
#include "pages/RegoleCaselle.h"
#include "platform/ItalianText.h"
#include <QDate>
#include <random>
#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dicor;

namespace {

using prova_sendrix::Righe;
using prova_sendrix::scrivi;

// One module, 1000 at 22 % on page VE and nothing else: every computed box
// as the save leaves it.
const Righe coerente{
    {"VE022001", "1000", 1}, {"VE022002", "220", 1},  {"VE023001", "1000", 1}, {"VE023002", "220", 1},
    {"VE025002", "220", 1},  {"VE050001", "1000", 1}, {"VL001001", "220", 1},  {"VL003001", "220", 1},
    {"VL032001", "220", 1},  {"VL038001", "220", 1},  {"VT001001", "1000", 1}, {"VT001002", "220", 1},
    {"VT001005", "1000", 1}, {"VT001006", "220", 1},  {"VX001001", "220", 1},
};

Righe conValore(Righe righe, const QString &codice, const QString &valore)
{
    for (auto &[c, v, m] : righe)
        if (c == codice)
            v = valore;
    return righe;
}

// A supply file (or, with `stampa`, a print file) of one annual return of
// one module with these page rows.
QByteArray fileDi(const Righe &righe, bool stampa = false)
{
    return prova_sendrix::fileDichiarazione(righe,
                                            {{QStringLiteral("B2"), QStringLiteral("RSSMRA80A01H501U")},
                                             {QStringLiteral("B29"), QStringLiteral("1")}},
                                            stampa);
}

} // namespace

TEST(ContenutoFornitura, SendrixRifiutaUnTotaleNonAggiornatoENominaLaCasella)
{
    struct Caso {
        const char *nome;
        Righe righe;
        int uscita;
        const char *motivo;
    } const casi[] = {
        {"coerente", coerente, 0, "corretta: 1 dichiarazione,"},
        {"VE22 cambiato senza ricalcolo", conValore(coerente, "VE022001", "2000"), 3,
         "modulo 1, VE022002: 220 invece di 440"},
        {"VX1 di un salvataggio precedente", conValore(coerente, "VX001001", "100"), 3,
         "modulo 1, VX001001: 100 invece di 220"},
        {"VL34 oltre VL32", coerente + Righe{{"VL034001", "500", 1}}, 3,
         "modulo 1, VL034001: 500 oltre il limite di 220"},
    };
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(scrivi(percorso, fileDi(k.righe)));
        const prova_sendrix::Esito u = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(u.uscita, k.uscita);
        EXPECT_TRUE(u.uscitaStandard.contains(QString::fromUtf8(k.motivo))) << u.uscitaStandard.toStdString();
        EXPECT_TRUE(u.uscitaStandard.endsWith(k.uscita == 0 ? "CORRETTO\n" : "RIFIUTATO\n")) << u.uscitaStandard.toStdString();
    }

    // The print prints what it is given.
    const QString stampa = cartella.filePath(QStringLiteral("DICOR2016.DAT"));
    ASSERT_TRUE(scrivi(stampa, fileDi(conValore(coerente, "VE022001", "2000"), true)));
    const prova_sendrix::Esito u = prova_sendrix::esegui({QStringLiteral("--batch"), QStringLiteral("/PRINT:") + stampa});
    EXPECT_EQ(u.uscita, 0) << u.uscitaStandard.toStdString();
    EXPECT_TRUE(QFile::exists(cartella.filePath(QStringLiteral("DICOR2016.pdf"))));
}

namespace {

// The file of `righe` with the value of the `n`-th slot (from 0) of code
// `codice` replaced by `valore`, blank-padded to the slot.
QByteArray conCasella(const Righe &righe, const QByteArray &codice, int n, const QByteArray &valore)
{
    QByteArray file = fileDi(righe);
    qsizetype i = -1;
    for (int k = 0; k <= n; ++k)
        i = file.indexOf(codice, i + 1);
    if (i >= 0)
        file.replace(i + 8, 16, valore.leftJustified(16, ' '));
    return file;
}

} // namespace

namespace {

// Every defect the check finds in the records of `file`, those of a record
// refused at once among them, in the order found.
std::vector<sendrix::DifettoRecord> difettiDi(const QByteArray &file)
{
    const sendrix::Tracciati tracciati(fv::places::programDir());
    sendrix::RecordScrivibili controllo(tracciati);
    std::vector<sendrix::DifettoRecord> difetti;
    for (qsizetype i = 0; i + LunghezzaRecord <= file.size(); i += LunghezzaRecord) {
        const QByteArrayView r = QByteArrayView(file).sliced(i, LunghezzaRecord);
        if (r[0] == 'Z') {
            controllo.chiudi();
            difetti.insert(difetti.end(), controllo.difetti().begin(), controllo.difetti().end());
        }
        if (!controllo.record(r))
            difetti.push_back(controllo.rifiuto());
    }
    return difetti;
}

QByteArray fileComunicazione(const CampiIntestazione &campi)
{
    return fv::cp1252::encode(CreaRecordA(QStringLiteral("IVC10"))
                              + CreaRecordB(campi, true, PercorsoFileTracciati(NomeFileTracciatiB)) + CreaRecordZ(1, 0));
}

} // namespace

// Each defect carries, beside the check's own words (those the companion
// shows), the box it stands in and its module: the header field of an
// element of record B, the communication's own, the box of a D record; a
// defect of no box carries none.
TEST(ContenutoFornitura, OgniDifettoPortaLaCasellaEIlModuloDoveSiTrova)
{
    const QString cf = QStringLiteral("RSSMRA80A01H501U");
    const CampiIntestazione dueModuli{{QStringLiteral("B2"), cf}, {QStringLiteral("B29"), QStringLiteral("2")}};
    QByteArray allineato = fileDi({{"VE022001", "1000", 1}});
    // The amount left-aligned where the writer aligns it to the right.
    const qsizetype i = allineato.indexOf("VE022001");
    allineato.replace(i + 8, 16, QByteArray("1000").leftJustified(16, ' '));
    const struct {
        const char *caso;
        QByteArray file;
        const char *luogo; // how the check's words begin
        const char *casella;
        int modulo;
        bool comunicazione;
    } casi[] = {
        {"elemento del record B",
         prova_sendrix::fileDichiarazione({},
                                          {{QStringLiteral("B2"), cf},
                                           {QStringLiteral("B15"), QStringLiteral("12345678901")},
                                           {QStringLiteral("B29"), QStringLiteral("1")}},
                                          false),
         "elemento 15 (", "B15", 0, false},
        {"casella di un record D nel suo modulo",
         prova_sendrix::fileDichiarazione({{"VB001001", "NTRMDR70C03L219K", 2}}, dueModuli, false),
         "modulo 2, VB001001: ", "VB001001", 2, false},
        {"elemento della comunicazione",
         fileComunicazione({{QStringLiteral("B2"), cf},
                            {QStringLiteral("B13"), QStringLiteral("01234567897")},
                            {QStringLiteral("B14"), QStringLiteral("471100")},
                            {QStringLiteral("B40"), QStringLiteral("NTRMDR70C03L219K")}}),
         "elemento 40 (", "B40", 0, true},
        {"casella scritta altrimenti dal programma", allineato, "colonna ", "VE022001", 1, false},
        {"carattere non ammesso in una casella", fileDi({{"VA004001", "DUE\tPAROLE", 1}}), "colonna ", "VA004001", 1,
         false},
        {"lista dei quadri mancante",
         prova_sendrix::fileDichiarazione({{"VE022001", "1000", 1}},
                                          {{QStringLiteral("B2"), cf}, {QStringLiteral("B29"), QStringLiteral("1")}},
                                          false, true),
         "modulo 1: manca la lista", "", 0, false},
        {"lista dei quadri che nomina un quadro senza dati",
         prova_sendrix::fileDichiarazione({{"V1000001", "VAVEVL", 2}, {"VE022001", "1000", 2}}, dueModuli, false),
         "modulo 2, V1000001: ", "V1000001", 2, false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const std::vector<sendrix::DifettoRecord> difetti = difettiDi(c.file);
        // The first: a character refused is also judged in its box.
        ASSERT_FALSE(difetti.empty());
        const sendrix::DifettoRecord &d = difetti[0];
        EXPECT_TRUE(d.testo.startsWith(QString::fromUtf8(c.luogo))) << d.testo.toStdString();
        EXPECT_EQ(d.casella, QString::fromLatin1(c.casella)) << d.testo.toStdString();
        EXPECT_EQ(d.modulo, c.modulo);
        EXPECT_EQ(d.comunicazione, c.comunicazione);
        // What was found, without its place, is how the words end.
        EXPECT_TRUE(d.testo.endsWith(d.rilievo())) << d.testo.toStdString();
        if (*c.casella) {
            EXPECT_EQ(d.testo.size() - d.rilievo().size(), qsizetype(d.testo.indexOf(QStringLiteral(": ")) + 2))
                << d.rilievo().toString().toStdString();
        } else {
            EXPECT_EQ(d.rilievo(), d.testo);
        }
    }
}

// A value goes on in the next slot of its code when that slot begins with
// "+", as the print joins it; a "+" anywhere else is part of the value. The
// check reads what the print shows: neither a continuation nor a stray "+"
// hides a value from it.
TEST(ContenutoFornitura, IlValoreCheProsegueNellaCasellaSuccessivaELettoIntero)
{
    // VE22 written twice in a row: the second slot is the one made to go on.
    Righe doppio = coerente;
    doppio.insert(1, {QStringLiteral("VE022001"), QStringLiteral("1"), 1});
    const Righe soloVe22{{QStringLiteral("VE022001"), QStringLiteral("1"), 1}};
    struct Caso {
        const char *nome;
        QByteArray file;
        const char *rilievo; // nullptr: consistent
    } const casi[] = {
        // "            1000" and "+0": 10000, as the print shows it.
        {"1000 che prosegue in 10000", conCasella(doppio, "VE022001", 1, "+0"),
         "modulo 1, VE022002: 220 invece di 2.200"},
        {"1000 che prosegue con spazi", conCasella(doppio, "VE022001", 1, "+"), nullptr},
        {"un + senza valore da proseguire", conCasella(soloVe22, "VE022001", 0, "+5000"),
         "modulo 1, VE022002: 0 invece di 1.100"},
        {"un + dopo un altro codice", conCasella(coerente, "VE022002", 0, "+440"),
         "modulo 1, VE022002: 440 invece di 220"},
    };
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        const sendrix::EsitoContenuto e = sendrix::ControllaContenuto(k.file);
        EXPECT_TRUE(e.struttura.isEmpty()) << e.struttura.toStdString();
        EXPECT_EQ(e.dichiarazioni, 1);
        if (!k.rilievo) {
            EXPECT_TRUE(e.valido()) << e.rilievi.join(u'\n').toStdString();
            continue;
        }
        EXPECT_FALSE(e.valido());
        EXPECT_TRUE(e.rilievi.join(u'\n').contains(QString::fromUtf8(k.rilievo)))
            << e.rilievi.join(u'\n').toStdString();
    }
}

namespace {

class ContenutoArchiviato : public fvtest::ArchivioForniture {
protected:
    void SetUp() override
    {
        ArchivioForniture::SetUp();
        RegistraServiziWorkflow();
    }
    void TearDown() override
    {
        ChiudiDichiarazione(true);
        servizi() = ServiziEsterni{};
        ArchivioForniture::TearDown();
    }

    // A stored return of one module with these page rows.
    void archiviata(const QString &codice, const Righe &righe)
    {
        fvtest::RigheArchiviate r{{"B2", cfRossi, 1}, {"B29", "1", 1}};
        for (const auto &[c, v, m] : righe)
            r.append({c, v, m});
        dichiarazione(codice, cfRossi, recordB(cfRossi, cfIntermediario), r);
    }

    RichiestaFile richiesta(const QStringList &codici, int numero)
    {
        RichiestaFile r;
        r.numeroFornitura = numero;
        r.fornitureNote = {numero};
        for (const QString &c : codici)
            r.voci.append(voce(c));
        return r;
    }

    // The file is sound for the companion, and carries `attese` (code,
    // value) in its D records.
    static void controllaFile(const QString &percorso, const QList<std::pair<const char *, const char *>> &attese)
    {
        const prova_sendrix::Esito u = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(u.uscita, 0) << u.uscitaStandard.toStdString();
        const QByteArray file = leggi(percorso);
        for (const auto &[codice, valore] : attese)
            EXPECT_TRUE(file.contains(QByteArray(codice) + QByteArray(valore).rightJustified(16, ' ')))
                << codice << " " << valore;
    }
};

} // namespace

TEST_F(ContenutoArchiviato, LaFornituraLasciaFuoriOSiFermaAlleDichiarazioniNonCoerenti)
{
    archiviata(QStringLiteral("BUONA"), coerente);
    archiviata(QStringLiteral("VECCHIA"), conValore(coerente, "VE022001", "2000"));
    const QString file = cartellaFile + QStringLiteral("IVA16004.FV");
    {
        // Stop: nothing written, no number stored.
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbNo, QStringLiteral("modulo 1, VE022002: 220 invece di 440"));
        EXPECT_EQ(CreaFileTelematico(richiesta({"BUONA", "VECCHIA"}, 4)).stato, EsitoFile::Rinunciato);
        ASSERT_EQ(domande.asked().size(), 1);
        EXPECT_TRUE(domande.asked()[0].text.contains(QStringLiteral("VECCHIA - ")));
        EXPECT_FALSE(domande.asked()[0].text.contains(QStringLiteral("BUONA - ")));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(fornitura(QStringLiteral("BUONA")).isEmpty());
    {
        // Leave it out: the others are written.
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbYes, QStringLiteral("VECCHIA - "));
        const EsitoFile esito = CreaFileTelematico(richiesta({"BUONA", "VECCHIA"}, 4));
        EXPECT_EQ(esito.stato, EsitoFile::Scritto);
        EXPECT_EQ(esito.conteggio.recordB, 1);
    }
    controllaFile(file, {{"VX001001", "220"}});
    EXPECT_EQ(fornitura(QStringLiteral("BUONA")), QStringLiteral("004"));
    EXPECT_TRUE(fornitura(QStringLiteral("VECCHIA")).isEmpty());
    {
        // Only stale returns: nothing to write.
        fvtest::ScriptedInteraction domande;
        domande.answer(fv::vbOK, QStringLiteral("Il file telematico non è stato creato."));
        EXPECT_EQ(CreaFileTelematico(richiesta({"VECCHIA"}, 5)).stato, EsitoFile::Errore);
    }
    EXPECT_FALSE(QFile::exists(cartellaFile + QStringLiteral("IVA16005.FV")));
}

// A change of page VE confirmed with OK, no other page opened: the save
// works out VF57, VL and VX, and the supply carries them.
TEST_F(ContenutoArchiviato, UnaModificaDiVEArrivaAllaFornituraConVF57VLEVX)
{
    fvtest::ScriptedInteraction domande;
    InizializzaDati();
    CodiceCorrente = QStringLiteral("NERI      ");
    DichiarazioneNuova = true;
    AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
    AggiungiDato(collIVA, QStringLiteral("B29"), 1);
    RidimensionaModuli();
    caselleRichieste();
    // Purchases on page VF: 100 of deductible tax, saved before.
    AggiungiDato(collVF(1), QStringLiteral("VF022002"), QVariant::fromValue(fv::Currency::fromUnits(100)));
    ASSERT_TRUE(SalvaDichiarazione());
    // Page VE stores its own boxes and saves.
    for (const auto &[codice, euro] : {std::pair{"VE022001", 1000}, {"VE022002", 220}, {"VE023001", 1000},
                                       {"VE023002", 220}, {"VE025002", 220}, {"VE050001", 1000}})
        AggiungiDato(collVE(1), QString::fromLatin1(codice), QVariant::fromValue(fv::Currency::fromUnits(euro)));
    ASSERT_TRUE(SalvaDichiarazione());
    ChiudiDichiarazione(true);

    const EsitoFile esito = CreaFileTelematico(richiesta({"NERI"}, 9));
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    controllaFile(esito.percorso, {{"VF057002", "100"}, {"VL001001", "220"}, {"VL002001", "100"},
                                   {"VL003001", "120"}, {"VL038001", "120"}, {"VX001001", "120"},
                                   {"VT001002", "220"}});
}

// A return imported from the accounting product stores every total.
TEST_F(ContenutoArchiviato, UnaDichiarazioneImportataHaOgniTotale)
{
    // With the number of modules, and without it: a file that names none
    // holds one module.
    for (const bool conModuli : {true, false}) {
        SCOPED_TRACE(conModuli ? "DA00029 nel file" : "senza DA00029");
        fvtest::ScriptedInteraction domande;
        const QString cartella = home.file(conModuli ? QStringLiteral("EXPORT/LUMORA/")
                                                     : QStringLiteral("EXPORT2/LUMORA/"));
        QDir().mkpath(cartella);
        const auto riga = [](const char *nome, const char *valore) {
            return QString::fromLatin1(nome).leftJustified(9, u' ') + u'=' + QString::fromLatin1(valore);
        };
        QStringList righe{riga("DA00002", "RSSMRA80A01H501U"), riga("DA00015", "01234567897"),
                          riga("VA002001", "471100"), riga("VE022001", "1000"), riga("VF022002", "100")};
        if (conModuli)
            righe.insert(1, riga("DA00029", "1"));
        const QString nome = conModuli ? QStringLiteral("DM110IMP.DAT") : QStringLiteral("DM110IMQ.DAT");
        QFile f(cartella + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        f.close();
        const EsitoImportazione esito = ImportaDichiarazioni(cartella, {});
        ASSERT_EQ(esito.importati, 1) << esito.nonImportati.join(u',').toStdString();

        const EsitoFile scritto =
            CreaFileTelematico(richiesta({conModuli ? "IMP" : "IMQ"}, conModuli ? 11 : 12));
        ASSERT_EQ(scritto.stato, EsitoFile::Scritto);
        controllaFile(scritto.percorso, {{"VE022002", "220"}, {"VE023001", "1000"}, {"VE025002", "220"},
                                         {"VF057002", "100"}, {"VL003001", "120"}, {"VX001001", "120"},
                                         {"VT001001", "1000"}});
    }
}

// The writer and the check before the merge take a return's module count by
// one rule: the count of the record B written with it (for the merge the
// stored "B29" it writes), else the modules its rows fill. A stale box is
// found whatever count is stored (the writer names a stored "B29" that is no
// count instead: the values are stale over it), and rows of a module beyond
// the count leave the return out.
TEST_F(ContenutoArchiviato, IlNumeroDeiModuliDelRecordBScrittoDecideIlControllo)
{
    const Righe vf57Stantio = coerente + Righe{{"VF057002", "50", 1}};
    const struct {
        const char *codice;
        int moduliRecordB; // 0: blank, as an older record B
        const char *b29;   // nullptr: no row
        Righe righe;
        const char *rilievo; // nullptr: written
        const char *rilievoScrittura = nullptr; // what the writer says, where it says more
    } casi[] = {
        {"SENZAB29", 1, nullptr, vf57Stantio, "modulo 1, VF057002: 50 invece di 0"},
        {"B29ZERO", 1, "0", vf57Stantio, "modulo 1, VF057002: 50 invece di 0",
         "B29, il numero dei moduli: \"0\" è inferiore al valore minimo consentito (1)"},
        {"SOLORIGHE", 0, nullptr, vf57Stantio, "modulo 1, VF057002: 50 invece di 0"},
        {"MODULO2", 1, "1", coerente + Righe{{"VA001004", "5", 2}},
         "il modulo 2 supera il numero dei moduli della dichiarazione (1)"},
        {"BUONA", 1, nullptr, coerente, nullptr},
        // A record B stored without a count lacks a box Dati anagrafici
        // requires: the writer leaves it out, whatever its rows fill.
        {"BUONASENZA", 0, nullptr, coerente, nullptr,
         "elemento 29 (NumeroModuli, colonne 439-446): manca: il campo Numero di moduli è obbligatorio"},
    };
    QList<VoceCatalogo> voci;
    for (const auto &k : casi) {
        fvtest::RigheArchiviate r{{"B2", cfRossi, 1}};
        if (k.b29)
            r.append({"B29", k.b29, 1});
        for (const auto &[c, v, m] : k.righe)
            r.append({c, v, m});
        dichiarazione(QString::fromLatin1(k.codice), cfRossi,
                      recordB(cfRossi, cfIntermediario, {}, 1900, k.moduliRecordB), r);
        voci.append(voce(QString::fromLatin1(k.codice)));
    }
    QByteArray byte;
    QBuffer file(&byte);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const ConteggioRecord scritto = ScriviRecordFile(file, voci, false);
    // The sound return with a count is written.
    ASSERT_EQ(scritto.recordB, 1);
    for (qsizetype r = 0; r < byte.size(); r += LunghezzaRecord)
        if (byte[r] == 'B')
            EXPECT_EQ(byte.mid(r + 438, 8), "00000001");
    // The check before the merge: stored "B29", else the rows.
    const ControlloArchiviate unico = ControllaDichiarazioniArchiviate(voci);
    for (const auto &k : casi) {
        SCOPED_TRACE(k.codice);
        const QString nome = QString::fromLatin1(k.codice) + QStringLiteral(" - ");
        const auto trovato = [&](const QStringList &elenco) {
            for (const QString &t : elenco)
                if (t.startsWith(nome))
                    return t;
            return QString();
        };
        const QString fuori = trovato(scritto.incoerenti);
        const QString fuoriUnico = trovato(unico.incoerenti);
        if (!k.rilievo) {
            if (k.rilievoScrittura)
                EXPECT_TRUE(fuori.contains(QString::fromUtf8(k.rilievoScrittura))) << fuori.toStdString();
            else
                EXPECT_TRUE(fuori.isEmpty()) << fuori.toStdString();
            EXPECT_TRUE(fuoriUnico.isEmpty()) << fuoriUnico.toStdString();
            continue;
        }
        EXPECT_TRUE(fuori.contains(QString::fromUtf8(k.rilievoScrittura ? k.rilievoScrittura : k.rilievo)))
            << fuori.toStdString();
        EXPECT_TRUE(fuoriUnico.contains(QString::fromUtf8(k.rilievo))) << fuoriUnico.toStdString();
    }
}

// A foreign tax code of 18 digits in VB1.2 is a text, not an amount: the
// save keeps it, the writer writes it (going on in a second slot), the
// check before the merge takes the return, and the companion calls the
// file correct.
TEST_F(ContenutoArchiviato, UnCodiceEsteroDiDiciottoCifreSiSalvaSiScriveSiFondeEdECorretto)
{
    const QString estero = QStringLiteral("913100007109367990");
    fvtest::ScriptedInteraction domande;
    InizializzaDati();
    CodiceCorrente = QStringLiteral("ESTERO    ");
    DichiarazioneNuova = true;
    AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
    AggiungiDato(collIVA, QStringLiteral("B29"), 1);
    RidimensionaModuli();
    caselleRichieste();
    AggiungiDato(collVB(1), QStringLiteral("VB001002"), estero);
    ASSERT_TRUE(SalvaDichiarazione());
    ChiudiDichiarazione(true);

    const ControlloArchiviate fusione = ControllaDichiarazioniArchiviate({voce(QStringLiteral("ESTERO"))});
    EXPECT_TRUE(fusione.incoerenti.isEmpty()) << fusione.incoerenti.join(u'\n').toStdString();
    EXPECT_EQ(fusione.coerenti.size(), 1);

    const EsitoFile esito = CreaFileTelematico(richiesta({"ESTERO"}, 13));
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_TRUE(domande.asked().isEmpty());
    const QByteArray file = leggi(esito.percorso);
    EXPECT_TRUE(file.contains("VB001002" + estero.left(16).toLatin1() + "VB001002+" + estero.mid(16).toLatin1()));
    controllaFile(esito.percorso, {});
}

// A number of 15 digits and more in a box of each kind of rule, stored as
// no page would store it: only in an amount in euros is a number beyond the
// currency the content check's (named beside the totals, as a finding); in
// any other box the box's rule judges it whatever its length, in the check
// of the records that the writer runs (which leaves the return out) and
// the companion runs (which refuses the file naming record and box). What
// the rule takes is written and correct.
TEST_F(ContenutoArchiviato, UnNumeroLungoEGiudicatoDallaRegolaDellaSuaCasella)
{
    const struct {
        const char *codice;
        const char *valore;
        int uscita;          // of the companion: 0 correct, 1 form, 3 content
        const char *motivo;  // nullptr: written and correct
    } casi[] = {
        // The percentage of VF34.9, at most 100: beyond the currency too.
        {"VF034009", "999999999999999", 1, "modulo 1, VF034009: \"999999999999999\" è troppo grande"},
        {"VF034009", "9999999999999999", 1, "modulo 1, VF034009: \"9999999999999999\" è troppo grande"},
        {"VF034009", "922337203685478", 1, "modulo 1, VF034009: \"922337203685478\" è troppo grande"},
        // An amount in euros: the content check names it.
        {"VE020001", "999999999999999", 3, "modulo 1, VE020001: 999999999999999 supera il massimo di un importo"},
        // A number of digits: as long as its box, or longer.
        {"VA004002", "9999999999999999", 0, nullptr},
        {"VA012001", "999999999999999", 1, "modulo 1, VA012001: \"999999999999999\" è più lungo di 4 caratteri"},
        // A choice of a list, a tick box, a code.
        {"VA010001", "999999999999999", 1, "modulo 1, VA010001: \"999999999999999\" è più lungo di un carattere"},
        {"VA001002", "999999999999999", 1, "modulo 1, VA001002: \"999999999999999\" una casella da barrare vale 1"},
        {"VA002001", "999999999999999", 1, "modulo 1, VA002001: \"999999999999999\" è più lungo di 6 caratteri"},
        // Identifiers: their own check names them, as findings.
        {"VB001001", "999999999999999", 3, "modulo 1, VB001001: \"999999999999999\" non è un codice fiscale valido"},
        {"VA001001", "999999999999999", 3, "modulo 1, VA001001: \"999999999999999\" non è una partita IVA valida"},
        // A text holds any digits.
        {"VA004001", "999999999999999", 0, nullptr},
    };
    QList<VoceCatalogo> voci;
    for (qsizetype i = 0; i < qsizetype(std::size(casi)); ++i) {
        const QString codice = QStringLiteral("LUNGO%1").arg(i);
        archiviata(codice, coerente + Righe{{QString::fromLatin1(casi[i].codice), QString::fromLatin1(casi[i].valore), 1}});
        voci.append(voce(codice));
    }
    // The writer with its check: what the rule refuses is left out, named.
    QByteArray byte;
    QBuffer uscita(&byte);
    ASSERT_TRUE(uscita.open(QIODevice::WriteOnly));
    const ConteggioRecord scritto = ScriviRecordFile(uscita, voci, false);
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    for (qsizetype i = 0; i < qsizetype(std::size(casi)); ++i) {
        const auto &k = casi[i];
        SCOPED_TRACE(std::string(k.codice) + " " + k.valore);
        const QString nome = voci[i].codice.trimmed() + QStringLiteral(" - ");
        QString fuori;
        for (const QString &t : scritto.incoerenti)
            if (t.startsWith(nome))
                fuori = t;
        const bool scritta = std::any_of(scritto.scritte.begin(), scritto.scritte.end(),
                                         [&](const VoceCatalogo &v) { return v.codice == voci[i].codice; });
        if (!k.motivo) {
            EXPECT_TRUE(scritta) << fuori.toStdString();
        } else {
            EXPECT_FALSE(scritta);
            EXPECT_TRUE(fuori.contains(QString::fromUtf8(k.motivo))) << fuori.toStdString();
            // A defect of form names its record.
            if (k.uscita == 1) {
                EXPECT_TRUE(fuori.contains(QStringLiteral("record D 1, ") + QString::fromUtf8(k.motivo)))
                    << fuori.toStdString();
            }
        }
        // The companion, given the return as the writer without its check
        // writes it.
        QByteArray file;
        QBuffer senzaControllo(&file);
        ASSERT_TRUE(senzaControllo.open(QIODevice::WriteOnly));
        ASSERT_EQ(ScriviRecordFile(senzaControllo, {voci[i]}, false, false, {}, false).recordB, 1);
        ASSERT_TRUE(scrivi(percorso, file));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, k.uscita) << e.uscitaStandard.toStdString();
        if (k.motivo) {
            EXPECT_TRUE(e.uscitaStandard.contains((k.uscita == 1 ? QStringLiteral("Record 3: ") : QString())
                                                  + QString::fromUtf8(k.motivo)))
                << e.uscitaStandard.toStdString();
        }
        EXPECT_TRUE(e.uscitaStandard.endsWith(k.motivo ? QStringLiteral("RIFIUTATO\n") : QStringLiteral("CORRETTO\n")))
            << e.uscitaStandard.toStdString();
    }
}

// A return with more defects than are named: fiscal codes whose check
// letter fails (findings on the content) and, after them in the records, a
// tick box the program never writes (a defect of form, which refuses the
// file). The defect of form is named first, whatever came before it, and
// the rest are counted in words that agree with their number; the same in
// the writer's message and in the companion's.
TEST_F(ContenutoArchiviato, IlDifettoCheRifiutaENominatoPrimaDeiRilieviEGliAltriSonoContati)
{
    const QString sbagliato = QStringLiteral("RSSMRA80A01H501X");
    const QStringList caselleCf = [] {
        QStringList c;
        for (int rigo = 2; rigo <= 21; ++rigo)
            c << QStringLiteral("VD") + QString::number(rigo).rightJustified(3, u'0') + QStringLiteral("001");
        return c + QStringList{QStringLiteral("VD031001"), QStringLiteral("VD032001")};
    }();
    const QString forma = QStringLiteral("modulo 1, VO011001: \"X\" una casella da barrare vale 1");
    const QString rilievo = QStringLiteral("non è un codice fiscale valido");
    const struct {
        int codici;       // fiscal codes that fail their check
        bool conForma;    // and a defect of form after them
        int nominati;     // of the fiscal codes
        const char *altri;
    } casi[] = {
        {20, true, 19, "… e altro 1 difetto"},
        {21, true, 19, "… e altri 2 difetti"},
        {21, false, 20, "… e altro 1 difetto"},
        {22, false, 20, "… e altri 2 difetti"},
    };
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString percorso = cartella.filePath(QStringLiteral("IVA16001.FV"));
    for (qsizetype i = 0; i < qsizetype(std::size(casi)); ++i) {
        const auto &k = casi[i];
        SCOPED_TRACE(std::to_string(k.codici) + (k.conForma ? " con un difetto di forma" : ""));
        Righe righe = coerente;
        for (int c = 0; c < k.codici; ++c)
            righe.append({caselleCf[c], sbagliato, 1});
        if (k.conForma)
            righe.append({QStringLiteral("VO011001"), QStringLiteral("X"), 1});
        const QString codice = QStringLiteral("DIFETTI%1").arg(i);
        archiviata(codice, righe);
        const VoceCatalogo v = voce(codice);

        // What each message must say: the defect of form before any finding
        // when there is one, the findings named up to the cap, the rest
        // counted, never "1 difetti".
        const auto controlla = [&](const QString &testo) {
            EXPECT_EQ(testo.count(rilievo), k.nominati) << testo.toStdString();
            EXPECT_TRUE(testo.contains(QString::fromUtf8(k.altri))) << testo.toStdString();
            EXPECT_FALSE(testo.contains(QStringLiteral(" 1 difetti"))) << testo.toStdString();
            if (k.conForma) {
                EXPECT_TRUE(testo.contains(forma)) << testo.toStdString();
                EXPECT_LT(testo.indexOf(forma), testo.indexOf(rilievo)) << testo.toStdString();
            }
        };
        // The writer leaves it out.
        QByteArray byte;
        QBuffer uscita(&byte);
        ASSERT_TRUE(uscita.open(QIODevice::WriteOnly));
        const ConteggioRecord scritto = ScriviRecordFile(uscita, {v}, false);
        EXPECT_EQ(scritto.recordB, 0);
        ASSERT_EQ(scritto.incoerenti.size(), 1);
        controlla(scritto.incoerenti[0]);
        if (k.conForma) {
            EXPECT_TRUE(scritto.incoerenti[0].contains(QStringLiteral("record D 1, ") + forma))
                << scritto.incoerenti[0].toStdString();
        }

        // The companion refuses the file as the writer without its check
        // writes it: for its form when there is a defect of form, else for
        // its content.
        QByteArray file;
        QBuffer senzaControllo(&file);
        ASSERT_TRUE(senzaControllo.open(QIODevice::WriteOnly));
        ASSERT_EQ(ScriviRecordFile(senzaControllo, {v}, false, false, {}, false).recordB, 1);
        ASSERT_TRUE(scrivi(percorso, file));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, k.conForma ? 1 : 3) << e.uscitaStandard.toStdString();
        controlla(e.uscitaStandard);
        if (k.conForma) {
            EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("Record 3: ") + forma)) << e.uscitaStandard.toStdString();
        }
        EXPECT_TRUE(e.uscitaStandard.endsWith(QStringLiteral("RIFIUTATO\n"))) << e.uscitaStandard.toStdString();
    }
}

// A communication that cannot be written (a negative VAT on sales, which
// its record has no sign for) is named with its box and left out; the
// others are written, and the companion calls their file correct.
TEST_F(ContenutoArchiviato, UnaComunicazioneConIlSegnoNonFermaLeAltre)
{
    const auto comunicazione = [&](const char *codice, const QString &cf, const char *b35) {
        dichiarazione(QString::fromLatin1(codice), cf, QString(), std::nullopt, {},
                      fvtest::RigheArchiviate{{"B2", cf, 1},
                                              {"B10", "ROSSI", 1},
                                              {"B13", partitaIva, 1},
                                              {"B14", codiceAttivita, 1},
                                              {"B35", b35, 1},
                                              {"B36", "200", 1}},
                      true);
    };
    comunicazione("PRIMA", cfRossi, "2500");
    comunicazione("NEGATIVA", cfVerdi, "-500");
    comunicazione("TERZA", cfVerdi, "900");
    fvtest::ScriptedInteraction domande;
    domande.answer(fv::vbYes, QStringLiteral("NEGATIVA - "));
    RichiestaFile r = richiesta({"PRIMA", "NEGATIVA", "TERZA"}, 6);
    r.comunicazione = true;
    const EsitoFile esito = CreaFileTelematico(r);
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_EQ(esito.conteggio.recordB, 2);
    ASSERT_EQ(domande.asked().size(), 1);
    const QString testo = domande.asked()[0].text;
    EXPECT_TRUE(testo.contains(QStringLiteral("Il valore \"-500\" del campo B35 è negativo"))) << testo.toStdString();
    EXPECT_FALSE(testo.contains(QStringLiteral("PRIMA - "))) << testo.toStdString();
    EXPECT_EQ(fornitura(QStringLiteral("PRIMA"), true), QStringLiteral("006"));
    EXPECT_EQ(fornitura(QStringLiteral("TERZA"), true), QStringLiteral("006"));
    EXPECT_TRUE(fornitura(QStringLiteral("NEGATIVA"), true).isEmpty());
    controllaFile(esito.percorso, {});
}

namespace {

// A random value that the rule of its box takes, of any length it allows.
QString valoreCasuale(const RegolaCasella &r, std::mt19937 &caso)
{
    using G = RegolaCasella::Genere;
    const auto tra = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(caso); };
    const int massimo = r.lunghezza > 0 ? r.lunghezza : 40;
    // Within the bounds its page keeps, where it keeps some.
    if (r.conLimiti() && (r.genere == G::Importo || r.genere == G::Cifre || r.genere == G::Scelta))
        return QString::number(tra(std::max(r.minimo, 0), std::min(r.massimo, 99999)));
    switch (r.genere) {
    case G::Importo: {
        const qint64 n = std::uniform_int_distribution<qint64>(0, tra(0, 1) ? 999 : 99999999999LL)(caso);
        return QString::number(r.conSegno && tra(0, 3) == 0 ? -n : n);
    }
    case G::Spunta:
        return QStringLiteral("1");
    case G::Data:
        return QDate(tra(1990, 2016), tra(1, 12), tra(1, 28)).toString(QStringLiteral("dd/MM/yyyy"));
    case G::CodiceFiscale: {
        const QString codici[] = {QStringLiteral("RSSMRA80A01H501U"), QStringLiteral("VRDGPP75B02F205E"),
                                  QStringLiteral("01234567897")};
        const QString c = codici[tra(0, 2)];
        return c.size() <= massimo ? c : QStringLiteral("01234567897");
    }
    case G::PartitaIva:
        return QStringLiteral("01234567897");
    case G::Cifre:
    case G::Scelta: {
        QString t;
        for (int i = tra(1, std::min(massimo, 12)); i > 0; --i)
            t += QChar(u'0' + tra(0, 9));
        return t;
    }
    case G::Codice: {
        const QString segni = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        QString t;
        for (int i = tra(1, std::min(massimo, 8)); i > 0; --i)
            t += segni[tra(0, int(segni.size()) - 1)];
        return t;
    }
    case G::Sesso:
        return tra(0, 1) ? QStringLiteral("M") : QStringLiteral("F");
    case G::Testo: {
        // Letters, digits, blanks inside, accented and typographic characters
        // of Windows-1252; long enough to go on in further slots.
        const QString segni = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdez0123456789 .,'-/+&ÈÉàèìòù€“”");
        QString t;
        for (int i = tra(1, std::min(massimo, 40)); i > 0; --i)
            t += segni[tra(0, int(segni.size()) - 1)];
        return t.trimmed().isEmpty() ? QStringLiteral("X") : t.trimmed();
    }
    }
    return {};
}

} // namespace

// Returns of random legal values, every kind of box filled on random
// modules: saved, written and checked, every one is written and the
// companion calls the supply correct.
TEST_F(ContenutoArchiviato, DichiarazioniCasualiSiSalvanoSiScrivonoESonoCorrette)
{
    std::mt19937 caso(20161231);
    const auto tra = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(caso); };
    QStringList codici;
    for (int n = 0; n < 12; ++n) {
        fvtest::ScriptedInteraction domande;
        const QString codice = QStringLiteral("CASO%1").arg(n);
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        DichiarazioneNuova = true;
        const int moduli = n == 0 ? 1 : n == 1 ? 30 : tra(1, 6);
        AggiungiDato(collIVA, QStringLiteral("B2"), n % 2 ? cfRossi : cfVerdi);
        AggiungiDato(collIVA, QStringLiteral("B29"), moduli);
        AggiungiDato(collIVA, QStringLiteral("B89"), cfIntermediario);
        RidimensionaModuli();
        // The page values, then the bounds that the computed results set.
        ValoriInMemoria valori;
        QList<RigaPagina> righe;
        for (const VoceRegola &v : TutteLeRegole()) {
            const RegolaCasella &r = *v.regola;
            if (r.modello == RegolaCasella::Modello::Comunicazione || v.codice == u"B2" || v.codice == u"B29"
                || v.codice == u"V1000001" || tra(0, 2) != 0)
                continue;
            if (r.modello == RegolaCasella::Modello::Frontespizio) {
                AggiungiDato(collIVA, v.codice, valoreCasuale(r, caso));
                continue;
            }
            const bool conModuli = QuadroConModuli(QStringView(v.codice).left(2));
            const int modulo = conModuli ? tra(1, moduli) : 1;
            righe.append({v.codice, valoreCasuale(r, caso), modulo});
            valori.ImpostaTesto(QStringView(righe.back().nomeCampo), modulo, QStringView(righe.back().valore));
        }
        for (int giro = 0; giro < 8; ++giro) {
            RicalcolaValori(valori, moduli);
            const Rilievi rilievi = ControllaValori(valori, moduli);
            if (rilievi.empty())
                break;
            for (const Discordanza &d : rilievi)
                if (d.tipo == Discordanza::FuoriLimite)
                    valori.Imposta(d.campo, d.modulo, std::max(d.atteso, fv::Currency()));
        }
        // The header as its pages keep it: one identity, nothing that
        // depends on a box left empty.
        FrontespizioComeLePagine(collIVA, ModuloDiCasella::Dichiarazione);
        for (RigaPagina r : std::as_const(righe)) {
            if (RegolaDellaCasella(r.nomeCampo)->genere == RegolaCasella::Genere::Importo)
                r.valore = fv::italiano::amountText(valori.Importo(r.nomeCampo, r.modulo));
            DatiQuadro *q = PaginaDaLettere(QStringView(r.nomeCampo).left(2))->modulo(r.modulo);
            ASSERT_NE(q, nullptr) << r.nomeCampo.toStdString();
            AggiungiDato(*q, r.nomeCampo, r.valore);
        }
        caselleRichieste(moduli);
        ASSERT_TRUE(SalvaDichiarazione()) << codice.toStdString();
        ChiudiDichiarazione(true);
        codici << codice;
    }
    fvtest::ScriptedInteraction domande;
    const EsitoFile esito = CreaFileTelematico(richiesta(codici, 21));
    ASSERT_EQ(esito.stato, EsitoFile::Scritto);
    EXPECT_TRUE(domande.asked().isEmpty()) << domande.asked().value(0).text.toStdString();
    EXPECT_EQ(esito.conteggio.recordB, codici.size());
    // Values went on in further slots, and characters beyond ASCII made it.
    const QByteArray file = leggi(esito.percorso);
    EXPECT_GT(esito.conteggio.recordD, 60);
    int seguiti = 0;
    for (qsizetype r = 0; r < file.size(); r += LunghezzaRecord)
        for (int k = 0; file[r] == 'D' && k < CampiPerRecordD; ++k)
            seguiti += file[r + 89 + 24 * k + 8] == '+';
    EXPECT_GT(seguiti, 0);
    EXPECT_TRUE(file.contains('\xC8') || file.contains('\x80'));
    controllaFile(esito.percorso, {});
}
