// Record B as the save stores the header. Every road that stores a header
// (the save, the imports of the accounting product and of the previous
// year, the intermediary's assignment) stores each value as its page keeps
// it (without the blanks before it, in capitals on the pages that keep their
// boxes so) and says which values it changed; the catalogue's record B and
// the one the writer writes are, byte for byte, what the stored values give.
// A stored record B that is not is refused by the writer's check and by the
// companion, naming the record, the element and what the program writes
// there, and is written again at the next save.
#include "ArchivioForniture.h"
#include "ProgrammaSendrix.h"
#include "app/ServiziEsterni.h"
#include "app/fvGestioneStringhe.h"
#include "app/mdApriDichiarazione.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "classlib/ProgramSettings.h"
#include "common/ScriptedInteraction.h"
#include "platform/Cp1252.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdIntermediario.h"
#include <QBuffer>
#include <QTemporaryDir>

using namespace dicor;

namespace {

// A header value as it was typed or imported, and as its page keeps it.
struct CasoIntestazione {
    const char *caso;
    const char *campo;
    const char *dato;
    const char *memorizzato;
    const char *motivo; // the note of a road that names what it changed
};

// Elements of record B of the annual return, each a text of the Informativa
// or of the Dati anagrafici.
const CasoIntestazione casiDichiarazione[] = {
    {"cognome dopo uno spazio", "B12", " ROSSI", "ROSSI", "scritto senza spazi iniziali"},
    {"nome in minuscolo", "B13", "mario", "MARIO", "scritto in maiuscolo"},
    {"denominazione in minuscolo dopo degli spazi", "B14", "  rossi & c. srl", "ROSSI & C. SRL",
     "scritto in maiuscolo e senza spazi iniziali"},
    {"posta elettronica in minuscolo", "B18", "mario.rossi@esempio.it", "MARIO.ROSSI@ESEMPIO.IT",
     "scritto in maiuscolo"},
    {"comune di nascita", "B21", " roma", "ROMA", "scritto in maiuscolo e senza spazi iniziali"},
    {"cognome del dichiarante", "B70", "bianchi", "BIANCHI", "scritto in maiuscolo"},
};

QString testo(const char *s)
{
    return QString::fromUtf8(s);
}

int elemento(const char *campo)
{
    return QString::fromLatin1(campo).mid(1).toInt();
}

class FrontespizioMemorizzato : public fvtest::ArchivioForniture {
protected:
    void SetUp() override
    {
        ArchivioForniture::SetUp();
        RegistraServiziWorkflow();
        // No previous year unless a test makes one.
        precedente = home.file(QStringLiteral("Dicor2015/"));
        QDir().mkpath(precedente);
        Percorsi(PercorsoAnnoPrecedente, precedente);
        ChiudiDichiarazione(true);
    }
    void TearDown() override
    {
        ChiudiDichiarazione(true);
        servizi() = ServiziEsterni{};
        ArchivioForniture::TearDown();
    }

    Database &db() { return DatabaseRegistrato(ChiaveDbIva); }

    // The stored header rows of one table, as the builders take them.
    CampiIntestazione righeB(const QString &famiglia, const QString &codice)
    {
        CampiIntestazione campi;
        auto rs = db().OpenRecordset(QStringLiteral("SELECT NomeCampo, Valore FROM ")
                                         + TabellaDelCodice(famiglia, codice)
                                         + QStringLiteral(" WHERE substr(NomeCampo, 1, 1) = 'B' ORDER BY NomeCampo"),
                                     dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            campi.append({rs->Campo(0).toString(), rs->Campo(1).toString()});
        return campi;
    }
    QString valoreMemorizzato(const QString &famiglia, const QString &codice, const QString &campo)
    {
        for (const CampoIntestazione &c : righeB(famiglia, codice))
            if (c.nomeCampo == campo)
                return c.valore.toString();
        return QStringLiteral("<nessuna riga>");
    }
    // Record B of the annual return (or of the communication) as the stored
    // values give it.
    QString recordBDaiValori(const QString &codice, bool comunicazione = false)
    {
        return CreaRecordB(righeB(comunicazione ? QStringLiteral("Comunicazione0") : QStringLiteral("Dichiarazione0"),
                                  codice),
                           comunicazione, PercorsoFileTracciati(NomeFileTracciatiB));
    }
    QString recordBDelCatalogo(const QString &codice)
    {
        return db().Valore(QStringLiteral("SELECT RecordB FROM Catalogo WHERE Codice = ?"), {codice}).toString();
    }
    // The supply of the one return `codice` (with the writer's checks):
    // its record B as written, or why the return was left out.
    QByteArray recordBScritto(const QString &codice, bool comunicazione, QString *escluso = nullptr)
    {
        QList<VoceCatalogo> voci;
        for (const VoceCatalogo &v : LeggiCatalogo(OrdineCatalogo::ChiaveAnagrafica).value_or(QList<VoceCatalogo>{}))
            if (v.codice.trimmed() == codice)
                voci << v;
        if (voci.size() != 1)
            return "<non in catalogo>";
        QByteArray byte;
        QBuffer file(&byte);
        file.open(QIODevice::WriteOnly);
        const ConteggioRecord c = ScriviRecordFile(file, voci, comunicazione);
        if (escluso)
            *escluso = (c.incoerenti + c.escluse).join(u'\n');
        if (c.recordB != 1)
            return "<non scritta: " + (c.incoerenti + c.escluse).join(u'\n').toUtf8() + '>';
        return byte.mid(LunghezzaRecord, LunghezzaRecord);
    }

    // The catalogue's record B, and the one the writer writes, are what the
    // stored values give, with the value as the page keeps it in its element.
    void recordBDaiValoriMemorizzati(const QString &codice, const CasoIntestazione &c)
    {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(valoreMemorizzato(QStringLiteral("Dichiarazione0"), codice, QString::fromLatin1(c.campo)),
                  testo(c.memorizzato));
        const QString atteso = recordBDaiValori(codice);
        ASSERT_EQ(atteso.size(), LunghezzaRecord);
        const auto [inizio, larghezza] = ColonneElementoRecordB(elemento(c.campo));
        EXPECT_EQ(atteso.mid(inizio, larghezza), testo(c.memorizzato).leftJustified(larghezza, u' '));
        EXPECT_EQ(recordBDelCatalogo(codice), atteso);
        EXPECT_EQ(recordBScritto(codice, false), fv::cp1252::encode(atteso));
    }

    void salvaNuova(const QString &codice, const QString &campo, const QString &valore)
    {
        ChiudiDichiarazione(true);
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        AggiungiDato(collIVA, campo, valore);
        ASSERT_TRUE(SalvaDichiarazione());
    }

    QString precedente;
};

} // namespace

// The save: the values it stores are those its record B is built from, in
// the catalogue and in the open return alike.
TEST_F(FrontespizioMemorizzato, IlSalvataggioCostruisceIlRecordBDaiValoriMemorizzati)
{
    fvtest::ScriptedInteraction silenzio;
    int n = 0;
    for (const CasoIntestazione &c : casiDichiarazione) {
        const QString codice = QStringLiteral("SALVA%1").arg(++n);
        salvaNuova(codice, QString::fromLatin1(c.campo), testo(c.dato));
        EXPECT_EQ(TestoDiValore(collIVA.Valore(QString::fromLatin1(c.campo))), testo(c.memorizzato)) << c.caso;
        EXPECT_EQ(CreaRecordB(false), recordBDaiValori(codice)) << c.caso;
        recordBDaiValoriMemorizzati(codice, c);
    }
}

// The import of the accounting product's returns: each value as the page
// keeps it, the change named in the log.
TEST_F(FrontespizioMemorizzato, LImportazioneDM110MemorizzaComeLaPaginaENominaIlCambio)
{
    const QString cartella = home.file(QStringLiteral("EXPORT/LUMORA/"));
    QDir().mkpath(cartella);
    fvsettings::writeString(QStringLiteral("PathImportazione"), home.file(QStringLiteral("EXPORT/")));
    int n = 0;
    for (const CasoIntestazione &c : casiDichiarazione) {
        const QString codice = QStringLiteral("D%1").arg(++n, 2, 10, QChar(u'0'));
        const QString campo = QString::fromLatin1(c.campo);
        const QString riga = QStringLiteral("DA00%1  =").arg(elemento(c.campo), 3, 10, QChar(u'0')) + testo(c.dato);
        QFile f(cartella + QStringLiteral("DM110%1.DAT").arg(codice));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fv::cp1252::encode(QStringLiteral("DA00002  =") + cfRossi + QStringLiteral("\r\nDA00029  =1\r\n") + riga
                                   + QStringLiteral("\r\n")));
        f.close();
        fvtest::ScriptedInteraction silenzio;
        QString log;
        AvanzamentoImportazione avanzamento;
        avanzamento.log = [&log](const QString &t) { log += t; };
        EXPECT_EQ(ImportaDichiarazioni(cartella, avanzamento).importati, 1) << c.caso << log.toStdString();
        EXPECT_TRUE(log.contains(campo + QStringLiteral(" (importato come \"") + testo(c.memorizzato)
                                 + QStringLiteral("\": \"") + testo(c.dato) + QStringLiteral("\" ") + testo(c.motivo)
                                 + QStringLiteral(")")))
            << c.caso << ": " << log.toStdString();
        recordBDaiValoriMemorizzati(codice, c);
    }
}

// The previous year's header of a new return: each value as the page keeps
// it, the change named in the notes; the save then stores and writes it so.
TEST_F(FrontespizioMemorizzato, IlFrontespizioDellAnnoPrecedenteMemorizzatoComeLaPagina)
{
    {
        auto vecchio = Database::Apri(precedente + QStringLiteral("ModelloDicor.mdb"), true);
        vecchio->Execute(QStringLiteral("CREATE TABLE Catalogo (Codice TEXT COLLATE NOCASE, CodiceFiscale TEXT)"));
        vecchio->Execute(QStringLiteral("INSERT INTO Catalogo VALUES ('VECCHIO', ?)"), {cfRossi});
        vecchio->Execute(QStringLiteral("CREATE TABLE Dichiarazione0VECCHIO (NomeCampo TEXT, Valore TEXT, Modulo INTEGER)"));
        for (const CasoIntestazione &c : casiDichiarazione)
            vecchio->Execute(QStringLiteral("INSERT INTO Dichiarazione0VECCHIO VALUES (?, ?, 1)"),
                             {QString::fromLatin1(c.campo), testo(c.dato)});
        vecchio->Close();
    }
    fvtest::ScriptedInteraction silenzio;
    ChiudiDichiarazione(true);
    InizializzaDati();
    CodiceCorrente = QStringLiteral("NUOVA     ");
    AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
    AggiungiDato(collIVA, QStringLiteral("B29"), 1);
    ImportaDichiarazionePrecedente();
    const QStringList note = PrendiNoteAnnoPrecedente();
    for (const CasoIntestazione &c : casiDichiarazione)
        EXPECT_TRUE(note.contains(QString::fromLatin1(c.campo) + QStringLiteral(" dell'anno precedente (importato come \"")
                                  + testo(c.memorizzato) + QStringLiteral("\": \"") + testo(c.dato)
                                  + QStringLiteral("\" ") + testo(c.motivo) + QStringLiteral(")")))
            << c.caso << ": " << note.join(u'|').toStdString();
    ASSERT_TRUE(SalvaDichiarazione());
    for (const CasoIntestazione &c : casiDichiarazione)
        recordBDaiValoriMemorizzati(QStringLiteral("NUOVA"), c);
}

// The communication of CAD2015.INI: its names as its page keeps them, each
// change told to the user, and the communication's record B of the supply
// what its stored values give.
TEST_F(FrontespizioMemorizzato, LaComunicazioneImportataMemorizzataComeLaPagina)
{
    const QString cartella = home.file(QStringLiteral("EXPORT/LUMORA/"));
    QDir().mkpath(cartella);
    fvsettings::writeString(QStringLiteral("PathImportazione"), home.file(QStringLiteral("EXPORT/")));
    const struct {
        const char *chiave;
        const char *campo;
        const char *dato;
        const char *memorizzato;
    } casi[] = {
        {"Cognome", "B10", "rossi", "ROSSI"},
        {"Nome", "B11", "mario", "MARIO"},
    };
    QByteArray ini = "[ModelloCAD]\r\nCodiceDitta=COM01\r\nCodiceFiscale=" + cfRossi.toLatin1()
        + "\r\nPartitaIva=01234567897\r\nCodiceAttivita=461000\r\n";
    for (const auto &c : casi)
        ini += QByteArray(c.chiave) + '=' + c.dato + "\r\n";
    QFile f(cartella + QStringLiteral("CAD2015.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();
    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("B10 (voce Cognome: importato come \"ROSSI\": \"rossi\" scritto in maiuscolo)"));
    ASSERT_TRUE(ImportaComunicazione(cartella));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].contains(
        QStringLiteral("B11 (voce Nome: importato come \"MARIO\": \"mario\" scritto in maiuscolo)")))
        << ui.messages()[0].toStdString();
    for (const auto &c : casi)
        EXPECT_EQ(valoreMemorizzato(QStringLiteral("Comunicazione0"), QStringLiteral("COM01"),
                                    QString::fromLatin1(c.campo)),
                  testo(c.memorizzato));
    ChiudiDichiarazione(true);
    const QString atteso = recordBDaiValori(QStringLiteral("COM01"), true);
    EXPECT_EQ(atteso.mid(150, 44), QStringLiteral("ROSSI                   MARIO               "));
    EXPECT_EQ(recordBScritto(QStringLiteral("COM01"), true), fv::cp1252::encode(atteso));
}

// The intermediary's assignment writes again, as their page keeps them, the
// header values of the returns it writes that were stored otherwise (by an
// earlier edition): its end message names each, and the record B it stores
// is what the values give.
TEST_F(FrontespizioMemorizzato, LAssegnazioneDellIntermediarioMemorizzaComeLaPaginaENominaIlCambio)
{
    int n = 0;
    QStringList codici;
    for (const CasoIntestazione &c : casiDichiarazione) {
        const QString codice = QStringLiteral("INT%1").arg(++n);
        codici << codice;
        dichiarazione(codice, cfRossi, recordB(cfRossi, {}),
                      fvtest::RigheArchiviate{{"B2", cfRossi, 1}, {"B29", "1", 1}, {c.campo, testo(c.dato), 1}});
    }
    DatiIntermediario dati;
    dati.codiceFiscale = cfIntermediario;
    dati.dataImpegno = QStringLiteral("01/03/2016");
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati, {});
    EXPECT_EQ(esito.aggiornate, int(std::size(casiDichiarazione)));
    n = 0;
    for (const CasoIntestazione &c : casiDichiarazione) {
        const QString codice = codici[n++];
        EXPECT_TRUE(esito.riscritti.contains(codice + QStringLiteral(": ") + QString::fromLatin1(c.campo)
                                             + QStringLiteral(" (memorizzato come \"") + testo(c.memorizzato)
                                             + QStringLiteral("\": \"") + testo(c.dato) + QStringLiteral("\" ")
                                             + testo(c.motivo) + QStringLiteral(")")))
            << c.caso << ": " << esito.riscritti.join(u'|').toStdString();
        EXPECT_EQ(recordBDelCatalogo(codice).mid(1723, 16), cfIntermediario) << c.caso;
        recordBDaiValoriMemorizzati(codice, c);
    }
    const MessaggioFine m = MessaggioFineAssegnazione(esito);
    EXPECT_TRUE(m.testo.startsWith(QStringLiteral("Assegnazione dati intermediario effettuata con successo!")));
    EXPECT_TRUE(m.testo.endsWith(QStringLiteral("I seguenti valori sono stati memorizzati come li scrivono le loro "
                                                "pagine:")))
        << m.testo.toStdString();
    EXPECT_EQ(m.elenco, esito.riscritti);
    EXPECT_EQ(m.stile, fv::vbInformation);
}

// A record B stored otherwise than the values give it (written by an
// earlier edition, or by hand): the writer's check leaves the return out and
// the companion refuses it, each naming the record, the element and what
// the program writes there; the next save writes it again from the values.
TEST_F(FrontespizioMemorizzato, UnRecordBArchiviatoDiversoDaiValoriRifiutatoERiscrittoAlSalvataggio)
{
    const struct {
        const char *caso;
        const char *campo;
        const char *scritto; // in the element of the stored record B
        const char *motivo;  // the refusal
    } casi[] = {
        {"cognome dopo uno spazio", "B12", " ROSSI",
         "elemento 12 (Cognome, colonne 94-117): \" ROSSI\" dove il programma scrive il testo senza spazi iniziali, "
         "\"ROSSI\""},
        {"nome in minuscolo", "B13", "mario",
         "elemento 13 (Nome, colonne 118-137): \"mario\" dove il programma scrive il testo in maiuscolo, \"MARIO\""},
        {"posta elettronica in minuscolo dopo uno spazio", "B18", " mario@esempio.it",
         "elemento 18 (IndirizzoEmail, colonne 211-310): \" mario@esempio.it\" dove il programma scrive il testo "
         "senza spazi iniziali e in maiuscolo, \"MARIO@ESEMPIO.IT\""},
        {"provincia in minuscolo", "B22", "rm",
         "elemento 22 (ProvinciaNascita, colonne 375-376): \"rm\" dove il programma scrive il testo in maiuscolo, "
         "\"RM\""},
        {"cognome del dichiarante in minuscolo", "B70", "Bianchi",
         "elemento 70 (CognomeDichiarante, colonne 1468-1491): \"Bianchi\" dove il programma scrive il testo in "
         "maiuscolo, \"BIANCHI\""},
    };
    QTemporaryDir cartella;
    int n = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString codice = QStringLiteral("MANO%1").arg(++n);
        const QString campo = QString::fromLatin1(c.campo);
        const QString buono = ValoreDellaCasella(*RegolaDellaCasella(campo), testo(c.scritto));
        {
            fvtest::ScriptedInteraction silenzio;
            salvaNuova(codice, campo, buono);
        }
        // The writer's check.
        const QString giusto = recordBDelCatalogo(codice);
        const auto [inizio, larghezza] = ColonneElementoRecordB(elemento(c.campo));
        QString guasto = giusto;
        guasto.replace(inizio, larghezza, testo(c.scritto).leftJustified(larghezza, u' '));
        db().Execute(QStringLiteral("UPDATE Catalogo SET RecordB = ? WHERE Codice = ?"), {guasto, codice});
        ChiudiDichiarazione(true);
        QString escluso;
        EXPECT_TRUE(recordBScritto(codice, false, &escluso).startsWith("<non scritta"));
        EXPECT_TRUE(escluso.contains(QStringLiteral("record B, ") + testo(c.motivo))) << escluso.toStdString();

        // The companion, given that record B in a supply file.
        CampiIntestazione testata{{QStringLiteral("B2"), cfRossi}, {QStringLiteral("B29"), QStringLiteral("1")}};
        QByteArray fornitura = prova_sendrix::fileDichiarazione({}, testata, false);
        fornitura.replace(LunghezzaRecord + inizio, larghezza,
                          fv::cp1252::encode(testo(c.scritto).leftJustified(larghezza, u' ')));
        const QString percorso = cartella.filePath(QStringLiteral("IVA16%1.FV").arg(n, 3, 10, QChar(u'0')));
        ASSERT_TRUE(prova_sendrix::scrivi(percorso, fornitura));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("Record 2: ") + testo(c.motivo)))
            << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.endsWith(QStringLiteral("RIFIUTATO\n"))) << e.uscitaStandard.toStdString();

        // The next save writes the stored record B again from the values,
        // and the writer writes it.
        {
            fvtest::ScriptedInteraction silenzio;
            ASSERT_TRUE(ApriDichiarazione(codice, true));
            ASSERT_TRUE(SalvaDichiarazione());
        }
        EXPECT_EQ(recordBDelCatalogo(codice), giusto);
        EXPECT_EQ(recordBDelCatalogo(codice), recordBDaiValori(codice));
        ChiudiDichiarazione(true);
        EXPECT_EQ(recordBScritto(codice, false), fv::cp1252::encode(giusto));
    }
}

// The communication's record B with a name in small letters or after a
// blank: the companion refuses it, naming the element and what the program
// writes there.
TEST_F(FrontespizioMemorizzato, LaComunicazioneConUnNomeInMinuscoloRifiutataDalCompagno)
{
    const struct {
        const char *campo;
        const char *scritto;
        const char *motivo;
    } casi[] = {
        {"B10", "rossi",
         "elemento 10 (Cognome, colonne 151-174): \"rossi\" dove il programma scrive il testo in maiuscolo, \"ROSSI\""},
        {"B9", " ROSSI SRL",
         "elemento 9 (Denominazione, colonne 91-150): \" ROSSI SRL\" dove il programma scrive il testo senza spazi "
         "iniziali, \"ROSSI SRL\""},
    };
    QTemporaryDir cartella;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.campo);
        const CampiIntestazione campi{{QStringLiteral("B2"), cfRossi},
                                      {QStringLiteral("B13"), QStringLiteral("01234567897")},
                                      {QStringLiteral("B14"), QStringLiteral("461000")},
                                      {QString::fromLatin1(c.campo), testo(c.scritto)}};
        const QByteArray fornitura =
            fv::cp1252::encode(CreaRecordA(QStringLiteral("IVC10"))
                               + CreaRecordB(campi, true, PercorsoFileTracciati(NomeFileTracciatiB))
                               + CreaRecordZ(1, 0));
        const QString percorso = cartella.filePath(QStringLiteral("IVC16001.FV"));
        ASSERT_TRUE(prova_sendrix::scrivi(percorso, fornitura));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("Record 2: ") + testo(c.motivo)))
            << e.uscitaStandard.toStdString();
    }
}

// The writer writes the stored record B as it stands but for what the
// program always writes there whatever a field holds: its fillers blank,
// its kind letter, "A" and CR LF at its end. Such a record passes its check.
TEST_F(FrontespizioMemorizzato, LoScrittoreScriveIlRecordBArchiviatoConIRiempitiviVuoti)
{
    {
        fvtest::ScriptedInteraction silenzio;
        salvaNuova(QStringLiteral("RIEMPI"), QStringLiteral("B12"), QStringLiteral("ROSSI"));
    }
    ChiudiDichiarazione(true);
    const QString giusto = recordBDelCatalogo(QStringLiteral("RIEMPI"));
    ASSERT_EQ(giusto, recordBDaiValori(QStringLiteral("RIEMPI")));
    const qsizetype inizio = ColonneElementoRecordB(100).first; // a filler ("Spazio100")
    QString guasto = giusto;
    guasto.replace(inizio, 5, QStringLiteral("TESTO"));
    guasto.replace(0, 1, QStringLiteral("X"));
    guasto.replace(1897, 3, QStringLiteral("XYZ"));
    db().Execute(QStringLiteral("UPDATE Catalogo SET RecordB = ? WHERE Codice = 'RIEMPI'"), {guasto});
    QString escluso;
    EXPECT_EQ(recordBScritto(QStringLiteral("RIEMPI"), false, &escluso), fv::cp1252::encode(giusto))
        << escluso.toStdString();
}
