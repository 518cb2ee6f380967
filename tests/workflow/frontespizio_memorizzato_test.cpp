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
#include "common/VociCaselle.h"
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
    // The box the value depends on, as stored ("B12=VERDI"), or nullptr.
    const char *contesto = nullptr;
};

// Elements of record B of the annual return of the Informativa or of the
// Dati anagrafici, of every kind of box.
const CasoIntestazione casiDichiarazione[] = {
    {"cognome dopo uno spazio", "B12", " ROSSI", "ROSSI", "scritto senza spazi iniziali"},
    {"nome in minuscolo", "B13", "mario", "MARIO", "scritto in maiuscolo", "B12=VERDI"},
    {"denominazione in minuscolo dopo degli spazi", "B14", "  rossi & c. srl", "ROSSI & C. SRL",
     "scritto in maiuscolo e senza spazi iniziali"},
    {"posta elettronica in minuscolo", "B18", "mario.rossi@esempio.it", "MARIO.ROSSI@ESEMPIO.IT",
     "scritto in maiuscolo"},
    {"comune di nascita", "B21", " roma", "ROMA", "scritto in maiuscolo e senza spazi iniziali", "B12=VERDI"},
    {"cognome del dichiarante", "B70", "bianchi", "BIANCHI", "scritto in maiuscolo", "B66=VRDGPP75B02F205E"},
    // Blanks dropped first, then cut to the box: 24 letters after them fill
    // the surname's 24 and lose none.
    {"cognome dopo degli spazi che riempie la casella", "B12", "  dell'ancora de santis ab",
     "DELL'ANCORA DE SANTIS AB", "scritto in maiuscolo e senza spazi iniziali"},
    {"provincia dopo uno spazio", "B22", " RE", "RE", "scritto senza spazi iniziali", "B12=VERDI"},
    {"codice fiscale del dichiarante dopo uno spazio", "B66", " BNCNNA70C41F205W", "BNCNNA70C41F205W",
     "scritto senza spazi iniziali"},
    {"prefisso dopo uno spazio", "B19p", " 0461", "0461", "scritto senza spazi iniziali"},
};

using fvtest::voci;

// Writes `righe` as the DM110 file of the return `codice` in `cartella` and
// imports the folder: how many returns it imported, its log in `log`.
int importaDM110(const QString &cartella, const QString &codice, const QString &righe, QString &log)
{
    QFile f(cartella + QStringLiteral("DM110%1.DAT").arg(codice));
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "non scrivibile: " << f.fileName().toStdString();
        return -1;
    }
    f.write(fv::cp1252::encode(righe));
    f.close();
    AvanzamentoImportazione avanzamento;
    avanzamento.log = [&log](const QString &t) { log += t; };
    return ImportaDichiarazioni(cartella, avanzamento).importati;
}

// Headers that no page would store as given, and what every road stores.
struct CasoIdentita {
    const char *caso;
    const char *dati;    // as typed, imported or stored by an earlier edition
    const char *attesi;  // as stored ("B14=": no value)
    const char *nota;    // what the road names
    bool dm110 = true;   // whether a DM110 file can give it (the sex is one element)
};

const CasoIdentita casiIdentita[] = {
    {"persona ed ente insieme", "B12=ROSSI;B13=MARIO;B14=SOCIETA DI PROVA;B25=37",
     "B12=ROSSI;B13=MARIO;B14=;B25=", "La casella B14 della dichiarazione: \"SOCIETA DI PROVA\" tolto: c'è il cognome (B12)"},
    {"ente con i dati di nascita", "B14=SOCIETA DI PROVA;B21=MILANO;B22=MI;B23=01/01/1970",
     "B14=SOCIETA DI PROVA;B21=;B22=;B23=", "La casella B21 della dichiarazione: \"MILANO\" tolto: manca il cognome (B12)"},
    {"nome senza cognome accanto a una denominazione", "B13=MARIO;B14=SOCIETA DI PROVA",
     "B13=;B14=SOCIETA DI PROVA", "La casella B13 della dichiarazione: \"MARIO\" tolto: manca il cognome (B12)"},
    {"dichiarante senza codice fiscale", "B12=ROSSI;B70=BIANCHI;B67=1", "B12=ROSSI;B70=;B67=",
     "La casella B70 della dichiarazione: \"BIANCHI\" tolto: manca il codice fiscale del dichiarante (B66)"},
    {"due sessi", "B12=ROSSI;B24m=1;B24f=1", "B12=ROSSI;B24m=;B24f=1",
     "La casella B24m della dichiarazione: barratura tolta: c'è il sesso F (B24f)", false},
    // The sex as an earlier version stored it; a DM110 file gives it as
    // its element, which the import reads as the tick.
    {"sesso in lettera", "B12=ROSSI;B24=F", "B12=ROSSI;B24=;B24m=;B24f=1",
     "Sesso memorizzato come lettera (B24): \"F\" scritto come sesso F (B24f): la pagina tiene il sesso come casella da barrare", false},
    {"sesso in lettera accanto alla spunta", "B12=ROSSI;B24=M;B24f=1", "B12=ROSSI;B24=;B24m=;B24f=1",
     "Sesso memorizzato come lettera (B24): \"M\" tolto: c'è il sesso F (B24f)", false},
    {"sesso del dichiarante in lettera", "B66=VRDGPP75B02F205E;B70=BIANCHI;B72=M",
     "B66=VRDGPP75B02F205E;B72=;B72m=1",
     "Sesso del dichiarante memorizzato come lettera (B72): \"M\" scritto come sesso M del dichiarante (B72m): la pagina tiene il sesso come casella da barrare",
     false},
    {"responsabile del CAF e professionista", "B94=RSSMRA80A01H501U;B95=01234567897;B96=VRDGPP75B02F205E",
     "B94=;B95=;B96=VRDGPP75B02F205E",
     "La casella B94 della dichiarazione: \"RSSMRA80A01H501U\" tolto: c'è il codice fiscale del professionista (B96)"},
    {"codice fiscale del CAF senza il responsabile", "B12=ROSSI;B95=01234567897;B97=1", "B12=ROSSI;B95=;B97=1",
     "La casella B95 della dichiarazione: \"01234567897\" tolto: manca il codice fiscale del responsabile del CAF (B94)"},
    {"rigo dell'organo di controllo senza il codice soggetto",
     "B12=ROSSI;B33=1;B34=RSSMRA80A01H501U;B37=VRDGPP75B02F205E;B38=1",
     "B33=1;B34=RSSMRA80A01H501U;B37=;B38=",
     "La casella B37 della dichiarazione: \"VRDGPP75B02F205E\" tolto: manca il codice soggetto del componente 2 dell'organo di controllo (B36)"},
    {"telefono in un elemento", "B19=0461 123456", "B19=;B19p=0461;B19n=123456", nullptr},
    {"telefono di sole cifre", "B19=123456", "B19=;B19p=;B19n=123456", nullptr},
    {"cellulare di dieci cifre", "B19=3331234567", "B19=;B19p=33;B19n=31234567", nullptr},
};

QString testo(const char *s)
{
    return QString::fromUtf8(s);
}

// The element of record B of a box ("B19p": 19).
int elemento(const char *campo)
{
    QString n = QString::fromLatin1(campo).mid(1);
    while (!n.isEmpty() && !n.back().isDigit())
        n.chop(1);
    return n.toInt();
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

    void salvaNuova(const QString &codice, const QString &campo, const QString &valore, const char *contesto = nullptr)
    {
        ChiudiDichiarazione(true);
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        caselleRichieste();
        for (const auto &[c, v] : voci(contesto))
            AggiungiDato(collIVA, c, v);
        AggiungiDato(collIVA, campo, valore);
        ASSERT_TRUE(SalvaDichiarazione());
    }

    // The stored header is what the case expects, and record B in the
    // catalogue and as written is what the stored values give.
    void comeAtteso(const QString &codice, const CasoIdentita &c)
    {
        SCOPED_TRACE(c.caso);
        for (const auto &[campo, valore] : voci(c.attesi))
            EXPECT_EQ(valoreMemorizzato(QStringLiteral("Dichiarazione0"), codice, campo),
                      valore.isEmpty() ? QStringLiteral("<nessuna riga>") : valore)
                << campo.toStdString();
        const QString atteso = recordBDaiValori(codice);
        ASSERT_EQ(atteso.size(), LunghezzaRecord);
        EXPECT_EQ(recordBDelCatalogo(codice), atteso);
        EXPECT_EQ(recordBScritto(codice, false), fv::cp1252::encode(atteso));
    }

    // The previous year's database holds one return of Rossi with these
    // header rows.
    void annoPrecedente(const QList<std::pair<QString, QString>> &righe)
    {
        auto vecchio = Database::Apri(precedente + QStringLiteral("ModelloDicor.mdb"), true);
        vecchio->Execute(QStringLiteral("DROP TABLE IF EXISTS Catalogo"));
        vecchio->Execute(QStringLiteral("DROP TABLE IF EXISTS Dichiarazione0VECCHIO"));
        vecchio->Execute(QStringLiteral("CREATE TABLE Catalogo (Codice TEXT COLLATE NOCASE, CodiceFiscale TEXT)"));
        vecchio->Execute(QStringLiteral("INSERT INTO Catalogo VALUES ('VECCHIO', ?)"), {cfRossi});
        vecchio->Execute(QStringLiteral("CREATE TABLE Dichiarazione0VECCHIO (NomeCampo TEXT, Valore TEXT, Modulo INTEGER)"));
        for (const auto &[campo, valore] : righe)
            vecchio->Execute(QStringLiteral("INSERT INTO Dichiarazione0VECCHIO VALUES (?, ?, 1)"), {campo, valore});
        vecchio->Close();
    }
    // A new return of Rossi, with what was typed (`digitati`), takes the
    // previous year's header.
    void nuovaConAnnoPrecedente(const QString &codice, const QList<std::pair<QString, QString>> &digitati = {})
    {
        ChiudiDichiarazione(true);
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        caselleRichieste();
        for (const auto &[c, v] : digitati)
            AggiungiDato(collIVA, c, v);
        ImportaDichiarazionePrecedente();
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
        salvaNuova(codice, QString::fromLatin1(c.campo), testo(c.dato), c.contesto);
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
        // The file gives the telephone whole (element 19): its own test.
        if (QByteArrayView(c.campo) == "B19p")
            continue;
        const QString codice = QStringLiteral("D%1").arg(++n, 2, 10, QChar(u'0'));
        const QString campo = QString::fromLatin1(c.campo);
        QString riga = QStringLiteral("DA00%1  =").arg(elemento(c.campo), 3, 10, QChar(u'0')) + testo(c.dato);
        for (const auto &[campo, valore] : voci(c.contesto))
            riga += QStringLiteral("\r\nDA00%1  =").arg(campo.mid(1).toInt(), 3, 10, QChar(u'0')) + valore;
        fvtest::ScriptedInteraction silenzio;
        QString log;
        const QString righe = QStringLiteral("DA00002  =") + cfRossi + QStringLiteral("\r\nDA00029  =1\r\nDA00015  =01234567897\r\nVA002001 =471100\r\n") + riga
            + QStringLiteral("\r\n");
        EXPECT_EQ(importaDM110(cartella, codice, righe, log), 1) << c.caso << log.toStdString();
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
    int n = 0;
    for (const CasoIntestazione &c : casiDichiarazione) {
        SCOPED_TRACE(c.caso);
        annoPrecedente(voci(c.contesto) << std::pair{QString::fromLatin1(c.campo), testo(c.dato)});
        fvtest::ScriptedInteraction silenzio;
        nuovaConAnnoPrecedente(QStringLiteral("NUOVA%1").arg(++n));
        const QStringList note = PrendiNoteAnnoPrecedente();
        EXPECT_TRUE(note.contains(QString::fromLatin1(c.campo) + QStringLiteral(" dell'anno precedente (importato come \"")
                                  + testo(c.memorizzato) + QStringLiteral("\": \"") + testo(c.dato)
                                  + QStringLiteral("\" ") + testo(c.motivo) + QStringLiteral(")")))
            << note.join(u'|').toStdString();
        ASSERT_TRUE(SalvaDichiarazione());
        recordBDaiValoriMemorizzati(QStringLiteral("NUOVA%1").arg(n), c);
    }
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
        fvtest::RigheArchiviate righe{{"B2", cfRossi, 1}, {"B29", "1", 1}, {"B15", partitaIva, 1}, {c.campo, testo(c.dato), 1}};
        for (const auto &[campo, valore] : voci(c.contesto))
            righe.append({campo, valore, 1});
        dichiarazione(codice, cfRossi, recordB(cfRossi, {}), righe);
    }
    DatiIntermediario dati;
    dati.codiceFiscale = cfIntermediario;
    dati.dataImpegno = QStringLiteral("01/03/2016");
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati, {});
    EXPECT_EQ(esito.aggiornate, int(std::size(casiDichiarazione)));
    n = 0;
    for (const CasoIntestazione &c : casiDichiarazione) {
        const QString codice = codici[n++];
        EXPECT_TRUE(esito.riscritti.contains(codice + QStringLiteral(": ") + NomeDellaCasella(QString::fromLatin1(c.campo))
                                             + QStringLiteral(": memorizzato come \"") + testo(c.memorizzato)
                                             + QStringLiteral("\": \"") + testo(c.dato) + QStringLiteral("\" ")
                                             + testo(c.motivo)))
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
        const char *contesto = nullptr; // the box it depends on
    } casi[] = {
        {"cognome dopo uno spazio", "B12", " ROSSI",
         "elemento 12 (Cognome, colonne 94-117): \" ROSSI\" dove il programma scrive il testo senza spazi iniziali, "
         "\"ROSSI\""},
        {"nome in minuscolo", "B13", "mario",
         "elemento 13 (Nome, colonne 118-137): \"mario\" dove il programma scrive il testo in maiuscolo, \"MARIO\"",
         "B12=VERDI"},
        {"posta elettronica in minuscolo dopo uno spazio", "B18", " mario@esempio.it",
         "elemento 18 (IndirizzoEmail, colonne 211-310): \" mario@esempio.it\" dove il programma scrive il testo "
         "senza spazi iniziali e in maiuscolo, \"MARIO@ESEMPIO.IT\""},
        {"provincia in minuscolo", "B22", "rm",
         "elemento 22 (ProvinciaNascita, colonne 375-376): \"rm\" dove il programma scrive il testo in maiuscolo, "
         "\"RM\"", "B12=VERDI"},
        {"cognome del dichiarante in minuscolo", "B70", "Bianchi",
         "elemento 70 (CognomeDichiarante, colonne 1468-1491): \"Bianchi\" dove il programma scrive il testo in "
         "maiuscolo, \"BIANCHI\"", "B66=VRDGPP75B02F205E"},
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
            salvaNuova(codice, campo, buono, c.contesto);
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
        for (const auto &[cc, v] : voci(c.contesto))
            testata.append({cc, v});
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

// A header no page would store as given (both identities, an entity with
// birth data, declarant data without the declarant, a telephone whole): the
// save stores what the pages would, tells what it dropped or changed, and
// record B in the catalogue and as written is what the stored values give.
TEST_F(FrontespizioMemorizzato, IlSalvataggioMemorizzaUnaSolaIdentita)
{
    int n = 0;
    for (const CasoIdentita &c : casiIdentita) {
        SCOPED_TRACE(c.caso);
        const QString codice = QStringLiteral("IDS%1").arg(++n);
        ChiudiDichiarazione(true);
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        caselleRichieste();
        for (const auto &[campo, valore] : voci(c.dati))
            AggiungiDato(collIVA, campo, valore);
        fvtest::ScriptedInteraction ui;
        ui.answer(fv::vbOK, QStringLiteral("è stata salvata come la scrivono le sue pagine"));
        ASSERT_TRUE(SalvaDichiarazione());
        ASSERT_EQ(ui.asked().size(), 1);
        if (c.nota)
            EXPECT_TRUE(ui.asked()[0].elenco.contains(testo(c.nota))) << ui.asked()[0].elenco.join(u'|').toStdString();
        comeAtteso(codice, c);
    }
}

// The same headers given by a DM110 file (the telephone as element 19), by
// the previous year's header of a new return, and stored by an earlier
// edition when the intermediary's data are assigned: each road stores what
// the pages would and names what it dropped or changed.
TEST_F(FrontespizioMemorizzato, OgniViaMemorizzaUnaSolaIdentita)
{
    const QString cartella = home.file(QStringLiteral("EXPORT/LUMORA/"));
    QDir().mkpath(cartella);
    fvsettings::writeString(QStringLiteral("PathImportazione"), home.file(QStringLiteral("EXPORT/")));
    QStringList intermediario;
    int n = 0;
    for (const CasoIdentita &c : casiIdentita) {
        SCOPED_TRACE(c.caso);
        ++n;
        // DM110, with no previous year.
        annoPrecedente({});
        if (c.dm110) {
            const QString codice = QStringLiteral("I%1").arg(n, 2, 10, QChar(u'0'));
            QString righe = QStringLiteral("DA00002  =") + cfRossi + QStringLiteral("\r\nDA00029  =1\r\nDA00015  =01234567897\r\nVA002001 =471100\r\n");
            for (const auto &[campo, valore] : voci(c.dati))
                righe += QStringLiteral("DA00%1  =").arg(campo.mid(1).toInt(), 3, 10, QChar(u'0')) + valore
                         + QStringLiteral("\r\n");
            fvtest::ScriptedInteraction silenzio;
            QString log;
            EXPECT_EQ(importaDM110(cartella, codice, righe, log), 1) << log.toStdString();
            if (c.nota)
                EXPECT_TRUE(log.contains(QStringLiteral("Frontespizio: ") + testo(c.nota))) << log.toStdString();
            comeAtteso(codice, c);
        }
        // The previous year's header.
        {
            const QString codice = QStringLiteral("PRE%1").arg(n);
            annoPrecedente(voci(c.dati));
            fvtest::ScriptedInteraction silenzio;
            nuovaConAnnoPrecedente(codice);
            const QStringList note = PrendiNoteAnnoPrecedente();
            if (c.nota)
                EXPECT_TRUE(note.contains(QStringLiteral("Frontespizio: ") + testo(c.nota)))
                    << note.join(u'|').toStdString();
            ASSERT_TRUE(SalvaDichiarazione());
            comeAtteso(codice, c);
        }
        // Stored by an earlier edition, then the intermediary's data.
        {
            const QString codice = QStringLiteral("INT%1").arg(n);
            fvtest::RigheArchiviate righe{{"B2", cfRossi, 1}, {"B29", "1", 1}, {"B15", partitaIva, 1}};
            for (const auto &[campo, valore] : voci(c.dati))
                righe.append({campo, valore, 1});
            dichiarazione(codice, cfRossi, recordB(cfRossi, {}), righe);
            intermediario << codice;
        }
    }
    DatiIntermediario dati;
    dati.codiceFiscale = cfIntermediario;
    dati.dataImpegno = QStringLiteral("01/03/2016");
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati, {});
    EXPECT_TRUE(esito.nonAggiornate.isEmpty()) << esito.nonAggiornate.join(u'|').toStdString();
    n = 0;
    for (const CasoIdentita &c : casiIdentita) {
        const QString codice = intermediario[n++];
        if (c.nota)
            EXPECT_TRUE(esito.riscritti.contains(codice + QStringLiteral(": ") + testo(c.nota)))
                << c.caso << ": " << esito.riscritti.join(u'|').toStdString();
        EXPECT_EQ(recordBDelCatalogo(codice).mid(1723, 16), cfIntermediario) << c.caso;
        comeAtteso(codice, c);
    }
}

// A telephone or fax given whole (stored by an earlier version, given by a
// DM110 file, held in a record B) is read one way on every road: groups of
// digits as prefix and number, digits alone as record B reads them. The save
// stores it so, and the writer writes it; what reads as no prefix and number
// goes with a note, the save going through; the writer's check and the
// companion name what the program writes in the element.
struct CasoTelefono {
    const char *dato;
    const char *prefisso; // nullptr: it goes
    const char *numero;
};

const CasoTelefono casiTelefono[] = {
    {"3331234567", "33", "31234567"},
    {"046112345678", "0461", "12345678"},
    {"12345678", "", "12345678"},
    {"0461 12 34 56", "0461", "123456"},
    {"0461-1234 567", "0461", "1234567"},
    {"0461/123456", "0461", "123456"},
    {"0461.123456", "0461", "123456"},
    {"0461 abc", nullptr, nullptr},
    {"04611 123456", nullptr, nullptr},
    {"0461 123456789", nullptr, nullptr},
    {"0461123456789", nullptr, nullptr},
};

TEST_F(FrontespizioMemorizzato, UnTelefonoInteroSiLeggeAlloStessoModoDaOgniVia)
{
    const QString cartella = home.file(QStringLiteral("EXPORT/LUMORA/"));
    QDir().mkpath(cartella);
    fvsettings::writeString(QStringLiteral("PathImportazione"), home.file(QStringLiteral("EXPORT/")));
    const QString motivoTolto =
        QStringLiteral("non è un prefisso di al più 4 cifre e un numero di al più 8 cifre");
    QTemporaryDir fornitura;
    int n = 0;
    for (const CasoTelefono &c : casiTelefono) {
        SCOPED_TRACE(c.dato);
        ++n;
        const QString dato = testo(c.dato);
        const bool tenuto = c.prefisso != nullptr;
        const QString scritto = tenuto ? testo(c.prefisso) + testo(c.numero) : QString();
        const auto comeLaPagina = [&](const QString &codice) {
            EXPECT_EQ(valoreMemorizzato(QStringLiteral("Dichiarazione0"), codice, QStringLiteral("B19")),
                      QStringLiteral("<nessuna riga>"));
            const auto riga = [](const char *v) {
                return v && *v ? QString::fromUtf8(v) : QStringLiteral("<nessuna riga>");
            };
            EXPECT_EQ(valoreMemorizzato(QStringLiteral("Dichiarazione0"), codice, QStringLiteral("B19p")),
                      riga(c.prefisso));
            EXPECT_EQ(valoreMemorizzato(QStringLiteral("Dichiarazione0"), codice, QStringLiteral("B19n")),
                      riga(c.numero));
            // Record B in the catalogue and as the writer writes it, its
            // check passing it.
            const QString atteso = recordBDaiValori(codice);
            EXPECT_EQ(atteso.mid(310, 12), scritto.leftJustified(12, u' '));
            EXPECT_EQ(recordBDelCatalogo(codice), atteso);
            EXPECT_EQ(recordBScritto(codice, false), fv::cp1252::encode(atteso));
        };

        // The save of a header an earlier version stored with it whole.
        {
            const QString codice = QStringLiteral("TS%1").arg(n);
            ChiudiDichiarazione(true);
            InizializzaDati();
            CodiceCorrente = codice.leftJustified(10, u' ');
            AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
            AggiungiDato(collIVA, QStringLiteral("B29"), 1);
            caselleRichieste();
            AggiungiDato(collIVA, QStringLiteral("B12"), QStringLiteral("ROSSI"));
            AggiungiDato(collIVA, QStringLiteral("B19"), dato);
            fvtest::ScriptedInteraction ui;
            ui.answer(fv::vbOK, QStringLiteral("è stata salvata come la scrivono le sue pagine"));
            ASSERT_TRUE(SalvaDichiarazione());
            ASSERT_EQ(ui.asked().size(), 1);
            const QString nota = QStringLiteral("Telefono memorizzato intero (B19): \"") + dato
                + (tenuto ? QStringLiteral("\" scritto come ") : QStringLiteral("\" tolto: ") + motivoTolto);
            EXPECT_TRUE(std::any_of(ui.asked()[0].elenco.begin(), ui.asked()[0].elenco.end(),
                                    [&](const QString &t) { return t.startsWith(nota); }))
                << ui.asked()[0].elenco.join(u'|').toStdString();
            EXPECT_FALSE(collIVA.Contiene(QStringLiteral("B19")));
            comeLaPagina(codice);
        }

        // A DM110 file that gives it as element 19.
        {
            // A declaration code of three characters, as the file name gives it.
            const QString codice = QStringLiteral("T%1").arg(n, 2, 10, QChar(u'0'));
            fvtest::ScriptedInteraction silenzio;
            QString log;
            const QString righe = QStringLiteral("DA00002  =") + cfRossi
                + QStringLiteral("\r\nDA00029  =1\r\nDA00015  =01234567897\r\nVA002001 =471100\r\nDA00012  =ROSSI\r\nDA00019  =") + dato
                + QStringLiteral("\r\n");
            EXPECT_EQ(importaDM110(cartella, codice, righe, log), 1) << log.toStdString();
            if (!tenuto)
                EXPECT_TRUE(log.contains(QStringLiteral("B19 (non importato: \"") + dato + QStringLiteral("\" ")
                                         + motivoTolto + u')'))
                    << log.toStdString();
            else if (dato != scritto)
                EXPECT_TRUE(log.contains(QStringLiteral("B19 (importato come prefisso \"%1\" e numero \"%2\")")
                                             .arg(testo(c.prefisso), testo(c.numero))))
                    << log.toStdString();
            comeLaPagina(codice);
        }

        // A record B that holds it whole (by hand: the writer writes its
        // parts one after the other): where that is not what the program
        // writes, the writer's check leaves the return out and the
        // companion refuses it, each naming what the program writes there.
        if (dato.size() > 12)
            continue;
        const CampiIntestazione campi{{QStringLiteral("B2"), cfRossi},
                                      {QStringLiteral("B15"), partitaIva},
                                      {QStringLiteral("B29"), QStringLiteral("1")},
                                      {QStringLiteral("B12"), QStringLiteral("ROSSI")},
                                      {QStringLiteral("B19"), dato}};
        const QString record = CreaRecordB(campi, false, PercorsoFileTracciati(NomeFileTracciatiB));
        const QString codice = QStringLiteral("TR%1").arg(n);
        {
            fvtest::ScriptedInteraction silenzio;
            salvaNuova(codice, QStringLiteral("B12"), QStringLiteral("ROSSI"));
        }
        db().Execute(QStringLiteral("UPDATE Catalogo SET RecordB = ? WHERE Codice = ?"), {record, codice});
        ChiudiDichiarazione(true);
        const QString difetto = QStringLiteral("record B, elemento 19 (Telefono, colonne 311-322): \"") + dato
            + QStringLiteral("\" dove il programma scrive ")
            + (tenuto ? u'"' + scritto + QStringLiteral("\" (prefisso e numero come li tiene la pagina)")
                      : QStringLiteral("l'elemento vuoto (") + motivoTolto + u')');
        const QString percorso = fornitura.filePath(QStringLiteral("IVA16%1.FV").arg(n, 3, 10, QChar(u'0')));
        ASSERT_TRUE(prova_sendrix::scrivi(percorso, prova_sendrix::fileDichiarazione({}, campi, false)));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        QString escluso;
        const QByteArray scrittoDalloScrittore = recordBScritto(codice, false, &escluso);
        if (dato == scritto) {
            EXPECT_EQ(scrittoDalloScrittore, fv::cp1252::encode(record)) << escluso.toStdString();
            EXPECT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
            EXPECT_TRUE(e.uscitaStandard.endsWith(QStringLiteral("CORRETTO\n"))) << e.uscitaStandard.toStdString();
        } else {
            EXPECT_TRUE(scrittoDalloScrittore.startsWith("<non scritta"));
            EXPECT_TRUE(escluso.contains(difetto)) << escluso.toStdString();
            EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
            EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("Record 2: ") + difetto.sliced(10)))
                << e.uscitaStandard.toStdString();
        }
    }
    // Last year's header and the intermediary's assignment read it the same
    // way: what reads as no prefix and number goes, named, and the return is
    // updated.
    {
        annoPrecedente({{QStringLiteral("B12"), QStringLiteral("ROSSI")}, {QStringLiteral("B19"), QStringLiteral("0461 abc")}});
        fvtest::ScriptedInteraction silenzio;
        nuovaConAnnoPrecedente(QStringLiteral("TELPRE"));
        const QStringList note = PrendiNoteAnnoPrecedente();
        EXPECT_TRUE(note.contains(QStringLiteral("Frontespizio: Telefono memorizzato intero (B19): \"0461 abc\" tolto: ") + motivoTolto))
            << note.join(u'|').toStdString();
        EXPECT_FALSE(collIVA.Contiene(QStringLiteral("B19")));
        ASSERT_TRUE(SalvaDichiarazione());
    }
    {
        dichiarazione(QStringLiteral("TELINT"), cfRossi, recordB(cfRossi, {}),
                      fvtest::RigheArchiviate{{"B2", cfRossi, 1}, {"B29", "1", 1}, {"B15", partitaIva, 1}, {"B19", "0461 abc", 1},
                                              {"B20", "0461 12 34 56", 1}});
        ChiudiDichiarazione(true);
        DatiIntermediario dati;
        dati.codiceFiscale = cfIntermediario;
        dati.dataImpegno = QStringLiteral("01/03/2016");
        const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati, {});
        EXPECT_TRUE(esito.nonAggiornate.isEmpty()) << esito.nonAggiornate.join(u'|').toStdString();
        EXPECT_TRUE(esito.riscritti.contains(QStringLiteral("TELINT: Telefono memorizzato intero (B19): \"0461 abc\" tolto: ") + motivoTolto))
            << esito.riscritti.join(u'|').toStdString();
        for (const auto &[campo, valore] : {std::pair{"B19", "<nessuna riga>"}, std::pair{"B20", "<nessuna riga>"},
                                            std::pair{"B20p", "0461"}, std::pair{"B20n", "123456"}})
            EXPECT_EQ(valoreMemorizzato(QStringLiteral("Dichiarazione0"), QStringLiteral("TELINT"),
                                        QString::fromLatin1(campo)),
                      QString::fromLatin1(valore));
        EXPECT_EQ(recordBDelCatalogo(QStringLiteral("TELINT")), recordBDaiValori(QStringLiteral("TELINT")));
    }
}

// Zeros the save stores in a text are the value: the writer writes them
// and its check and the companion read them as written (never as an empty
// element beside which the rule would drop another). Zeros alone are no
// fiscal code: the save refuses them naming the box, and so do the writer's
// check and the companion in a record B that holds them.
TEST_F(FrontespizioMemorizzato, GliZeriMemorizzatiSonoScrittiOppureRifiutati)
{
    const struct {
        const char *caso;
        bool comunicazione;
        const char *campi; // beside the fiscal code (the return's VAT number and modules)
        const char *rifiuto; // the save's refusal; nullptr: stored and written
        const char *difetto = nullptr; // what the check names in a record B that holds it
    } casi[] = {
        {"cognome 0", false, "B12=0;B13=MARIO;B24m=1", nullptr},
        {"denominazione di zeri con la natura giuridica", false, "B14=000;B25=37", nullptr},
        {"dati di nascita accanto al cognome 00", false, "B12=00;B21=0;B22=MI", nullptr},
        {"cognome del dichiarante 0", false, "B66=VRDGPP75B02F205E;B70=0;B72m=1", nullptr},
        {"codice fiscale del dichiarante di zeri", false, "B12=ROSSI;B66=00000000000;B70=BIANCHI",
         "La casella B66 della dichiarazione non può contenere \"00000000000\": contiene solo zeri.",
         "elemento 66 (CodiceFiscaleDichiarante, colonne 1431-1446): \"00000000000\" contiene solo zeri (codice "
         "fiscale)"},
        {"codice soggetto 0 con il suo componente", false, "B12=ROSSI;B39=0;B40=VRDGPP75B02F205E;B41=1",
         "La casella B39 della dichiarazione non può contenere \"0\": è inferiore al valore minimo consentito (1).",
         "elemento 40 (CodiceFiscaleSoggetto3, colonne 487-502): \"VRDGPP75B02F205E\" dove il programma scrive "
         "l'elemento vuoto (manca il codice soggetto del componente 3 dell'organo di controllo (B39))"},
        {"comunicazione: denominazione 0", true, "B9=0", nullptr},
        {"comunicazione: codice fiscale del dichiarante di zeri", true, "B10=ROSSI;B18=00000000000;B19=1",
         "La casella B18 della comunicazione non può contenere \"00000000000\": contiene solo zeri.",
         "elemento 18 (CodiceFiscaleDichiarante, colonne 219-234): \"00000000000\" contiene solo zeri (codice "
         "fiscale)"},
        {"comunicazione: codice fiscale dell'intermediario di zeri", true, "B10=ROSSI;B40=00000000000;B42=1",
         "La casella B40 della comunicazione non può contenere \"00000000000\": contiene solo zeri.",
         "elemento 40 (CodiceFiscaleIntermediario, colonne 447-462): \"00000000000\" contiene solo zeri (codice "
         "fiscale)"},
    };
    QTemporaryDir cartella;
    int n = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString codice = QStringLiteral("ZERI%1").arg(++n);
        CampiIntestazione campi{{QStringLiteral("B2"), cfRossi}};
        if (c.comunicazione)
            campi << CampoIntestazione{QStringLiteral("B13"), QStringLiteral("01234567897")}
                  << CampoIntestazione{QStringLiteral("B14"), QStringLiteral("461000")};
        else
            campi << CampoIntestazione{QStringLiteral("B15"), QStringLiteral("01234567897")}
                  << CampoIntestazione{QStringLiteral("B29"), QStringLiteral("1")};
        for (const auto &[campo, valore] : voci(c.campi))
            campi.append({campo, valore});

        // The save.
        ChiudiDichiarazione(true);
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, QStringLiteral("B2"), cfRossi);
        AggiungiDato(collIVA, QStringLiteral("B29"), 1);
        caselleRichieste();
        for (const CampoIntestazione &v : std::as_const(campi))
            AggiungiDato(c.comunicazione ? collIVC : collIVA, v.nomeCampo, v.valore);
        {
            fvtest::ScriptedInteraction ui;
            if (c.rifiuto)
                ui.answer(fv::vbOK, testo(c.rifiuto));
            EXPECT_EQ(SalvaDichiarazione(), !c.rifiuto);
        }

        // The companion, given the record B the values give.
        const QString record = CreaRecordB(campi, c.comunicazione, PercorsoFileTracciati(NomeFileTracciatiB));
        const QByteArray fornitura = c.comunicazione
            ? fv::cp1252::encode(CreaRecordA(QStringLiteral("IVC10")) + record + CreaRecordZ(1, 0))
            : prova_sendrix::fileDichiarazione({}, campi, false);
        const QString percorso = cartella.filePath(
            QStringLiteral("%1%2.FV").arg(c.comunicazione ? QStringLiteral("IVC16") : QStringLiteral("IVA16")).arg(n, 3, 10, QChar(u'0')));
        ASSERT_TRUE(prova_sendrix::scrivi(percorso, fornitura));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        if (!c.rifiuto) {
            EXPECT_EQ(e.uscita, 0) << e.uscitaStandard.toStdString();
            EXPECT_TRUE(e.uscitaStandard.endsWith(QStringLiteral("CORRETTO\n"))) << e.uscitaStandard.toStdString();
        } else {
            EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
            EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("Record 2: ") + testo(c.difetto)))
                << e.uscitaStandard.toStdString();
        }

        // The writer, with its check, of what the save stored; the annual
        // return's record B as stored in the catalogue.
        ChiudiDichiarazione(true);
        if (c.comunicazione) {
            if (!c.rifiuto)
                EXPECT_EQ(recordBScritto(codice, true), fv::cp1252::encode(record));
            continue;
        }
        if (!c.rifiuto) {
            EXPECT_EQ(recordBDelCatalogo(codice), record);
            QString escluso;
            EXPECT_EQ(recordBScritto(codice, false, &escluso), fv::cp1252::encode(record)) << escluso.toStdString();
            continue;
        }
        {
            fvtest::ScriptedInteraction silenzio;
            salvaNuova(codice, QStringLiteral("B12"), QStringLiteral("ROSSI"));
        }
        db().Execute(QStringLiteral("UPDATE Catalogo SET RecordB = ? WHERE Codice = ?"), {record, codice});
        ChiudiDichiarazione(true);
        QString escluso;
        EXPECT_TRUE(recordBScritto(codice, false, &escluso).startsWith("<non scritta"));
        EXPECT_TRUE(escluso.contains(QStringLiteral("record B, ") + testo(c.difetto))) << escluso.toStdString();
    }
}

// The intermediary's assignment stores a header as the save would, through
// the save's own check and row writing: a value that becomes "0" once
// trimmed is stored as "0", as its note says, and record B carries it; a
// return holding a value the save refuses is not written, and the end
// message names it with the save's reason. A DM110 import of the same
// values does as the save does too.
TEST_F(FrontespizioMemorizzato, LAssegnazioneDellIntermediarioMemorizzaCioCheIlSalvataggioMemorizza)
{
    const struct {
        const char *caso;
        bool comunicazione;
        const char *campi;  // stored beside the fiscal code (and the modules, in the annual return)
        const char *attesi; // stored after the assignment ("B19=": no row); nullptr: refused
        const char *nota;   // the end message's note; for a refusal the box it names
        const char *dm110 = nullptr; // the header lines of a DM110 file that give the same values
    } casi[] = {
        {"cognome \" 0\"", false, "B12= 0;B13=MARIO", "B12=0;B13=MARIO",
         "La casella B12 della dichiarazione: memorizzato come \"0\": \" 0\" scritto senza spazi iniziali", "DA00012  = 0\r\nDA00013  =MARIO"},
        {"nome \"0 \"", false, "B12=ROSSI;B13=0 ", "B12=ROSSI;B13=0", "La casella B13 della dichiarazione: memorizzato come \"0\": \"0 \" scritto senza spazi",
         "DA00012  =ROSSI\r\nDA00013  =0 "},
        {"denominazione \" 0\"", false, "B14= 0", "B14=0",
         "La casella B14 della dichiarazione: memorizzato come \"0\": \" 0\" scritto senza spazi iniziali", "DA00014  = 0"},
        {"prefisso \"0\" di un telefono intero", false, "B12=ROSSI;B19=0 1234567", "B19=;B19p=0;B19n=1234567",
         "Telefono memorizzato intero (B19): \"0 1234567\" scritto come B19p \"0\" e B19n \"1234567\": prefisso e numero come li tiene la pagina",
         "DA00012  =ROSSI\r\nDA00019  =0 1234567"},
        {"comunicazione: denominazione \" 0\"", true, "B9= 0", "B9=0",
         "La casella B9 della comunicazione: memorizzato come \"0\": \" 0\" scritto senza spazi iniziali"},
        {"comunicazione: cognome \" 0\"", true, "B10= 0;B11=MARIO", "B10=0;B11=MARIO",
         "La casella B10 della comunicazione: memorizzato come \"0\": \" 0\" scritto senza spazi iniziali"},
        {"codice soggetto 0", false, "B12=ROSSI;B33=0;B34=RSSMRA80A01H501U", nullptr, "B33"},
        {"partita IVA di zeri", false, "B12=ROSSI;B15=00000000000", nullptr, "B15"},
        {"codice fiscale del dichiarante di zeri", false, "B12=ROSSI;B66=00000000000;B70=BIANCHI", nullptr, "B66"},
        {"comunicazione: codice fiscale del dichiarante di zeri", true, "B10=ROSSI;B18=00000000000;B19=1", nullptr,
         "B18"},
    };
    const auto famiglia = [](bool comunicazione) {
        return comunicazione ? QStringLiteral("Comunicazione0") : QStringLiteral("Dichiarazione0");
    };
    // Everything stored of a return, to tell whether it changed.
    const auto fotografia = [&](const QString &codice) {
        QString s;
        for (const bool comunicazione : {false, true}) {
            auto rs = db().OpenRecordset(QStringLiteral("SELECT NomeCampo, Valore, Modulo FROM ")
                                             + TabellaDelCodice(famiglia(comunicazione), codice)
                                             + QStringLiteral(" ORDER BY rowid"),
                                         dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext())
                s += rs->Campo(0).toString() + u'=' + rs->Campo(1).toString() + u'/' + rs->Campo(2).toString() + u';';
        }
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM Catalogo WHERE Codice = ?"), dbOpenSnapshot,
                                     {codice});
        for (int i = 0; !rs->Eof() && i < rs->NumeroCampi(); ++i)
            s += rs->Campo(i).toString() + u'|';
        return s;
    };
    QStringList codici, foto;
    int n = 0;
    for (const auto &c : casi) {
        const QString codice = QStringLiteral("ZERO%1").arg(++n);
        codici << codice;
        fvtest::RigheArchiviate annuale{{"B2", cfRossi, 1}, {"B29", "1", 1}};
        fvtest::RigheArchiviate comunicazione{{"B2", cfRossi, 1}};
        for (const auto &[campo, valore] : voci(c.campi))
            (c.comunicazione ? comunicazione : annuale).append({campo, valore, 1});
        dichiarazione(codice, cfRossi, recordB(cfRossi, {}), annuale, {}, comunicazione);
        foto << fotografia(codice);
    }
    DatiIntermediario dati;
    dati.comunicazione = true;
    dati.codiceFiscale = cfIntermediario;
    dati.dataImpegno = QStringLiteral("01/03/2016");
    const EsitoAssegnazione esito = AssegnaDatiIntermediario(dati, {});
    const MessaggioFine fine = MessaggioFineAssegnazione(esito);
    n = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        const QString codice = codici[n];
        const QString prima = foto[n++];
        if (!c.attesi) {
            // Left as it was, named with why.
            EXPECT_EQ(fotografia(codice), prima);
            const qsizetype i = esito.nonAggiornate.indexOf(codice);
            if (i < 0) {
                ADD_FAILURE() << "aggiornata: " << esito.nonAggiornate.join(u' ').toStdString();
                continue;
            }
            const QString motivo = esito.motivi.value(i);
            EXPECT_TRUE(motivo.contains(QStringLiteral("casella ") + testo(c.nota))) << motivo.toStdString();
            EXPECT_TRUE(fine.testo.contains(QStringLiteral("\r\n") + codice + QStringLiteral(": ") + motivo))
                << fine.testo.toStdString();
            continue;
        }
        EXPECT_FALSE(esito.nonAggiornate.contains(codice)) << esito.motivi.join(u'|').toStdString();
        // What the note says is stored is stored.
        EXPECT_TRUE(esito.riscritti.contains(codice + QStringLiteral(": ") + testo(c.nota)))
            << esito.riscritti.join(u'|').toStdString();
        for (const auto &[campo, valore] : voci(c.attesi))
            EXPECT_EQ(valoreMemorizzato(famiglia(c.comunicazione), codice, campo),
                      valore.isEmpty() ? QStringLiteral("<nessuna riga>") : valore)
                << campo.toStdString();
        EXPECT_EQ(valoreMemorizzato(famiglia(c.comunicazione), codice,
                                    c.comunicazione ? QStringLiteral("B40") : QStringLiteral("B89")),
                  cfIntermediario);
        if (c.comunicazione)
            continue;
        // Record B carries it, as the stored values give it.
        const QString atteso = recordBDaiValori(codice);
        EXPECT_EQ(recordBDelCatalogo(codice), atteso);
        EXPECT_EQ(atteso.mid(1723, 16), cfIntermediario);
        for (const auto &[campo, valore] : voci(c.attesi)) {
            const auto [inizio, larghezza] = ColonneElementoRecordB(elemento(campo.toLatin1().constData()));
            if (!valore.isEmpty() && campo.back().isDigit()) {
                EXPECT_EQ(atteso.mid(inizio, larghezza), valore.leftJustified(larghezza, u' ')) << campo.toStdString();
            }
        }
    }
    EXPECT_EQ(esito.nonAggiornate.size(), 4) << esito.nonAggiornate.join(u' ').toStdString();
    EXPECT_TRUE(fine.testo.startsWith(QStringLiteral("Assegnazione dati intermediario non completata!")));
    EXPECT_EQ(fine.stile, fv::vbCritical);

    // A DM110 file giving the same values: stored as the save stores them.
    const QString cartella = home.file(QStringLiteral("EXPORT/LUMORA/"));
    QDir().mkpath(cartella);
    n = 0;
    for (const auto &c : casi) {
        ++n;
        if (!c.dm110)
            continue;
        SCOPED_TRACE(c.caso);
        const QString codice = QStringLiteral("DM%1").arg(n);
        fvtest::ScriptedInteraction silenzio;
        QString log;
        const QString righe = QStringLiteral("DA00002  =") + cfRossi + QStringLiteral("\r\nDA00029  =1\r\n")
            + testo(c.dm110) + QStringLiteral("\r\n");
        EXPECT_EQ(importaDM110(cartella, codice, righe, log), 1) << log.toStdString();
        for (const auto &[campo, valore] : voci(c.attesi))
            EXPECT_EQ(valoreMemorizzato(famiglia(false), codice, campo),
                      valore.isEmpty() ? QStringLiteral("<nessuna riga>") : valore)
                << campo.toStdString() << log.toStdString();
        EXPECT_EQ(recordBDelCatalogo(codice), recordBDaiValori(codice));
    }
    // A stored return holding a value the save refuses (stored by an earlier
    // version): the file is not imported, the log names the save's reason,
    // no message comes up, and the return stays as it was.
    dichiarazione(QStringLiteral("DMZ"), cfRossi, recordB(cfRossi, {}),
                  fvtest::RigheArchiviate{{"B2", cfRossi, 1}, {"B29", "1", 1}, {"B12", "ROSSI", 1},
                                          {"B15", "00000000000", 1}},
                  {}, fvtest::RigheArchiviate{{"B2", cfRossi, 1}});
    const QString prima = fotografia(QStringLiteral("DMZ"));
    QFile f(cartella + QStringLiteral("DM110DMZ.DAT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DA00013  =MARIO\r\n");
    f.close();
    fvtest::ScriptedInteraction silenzio;
    QString log;
    AvanzamentoImportazione avanzamento;
    avanzamento.log = [&log](const QString &t) { log += t; };
    const EsitoImportazione importazione = ImportaDichiarazioni(cartella, avanzamento);
    EXPECT_EQ(importazione.nonImportati, QStringList{QStringLiteral("DM110DMZ.DAT")}) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("FILE NON IMPORTATO: ")) && log.contains(QStringLiteral("casella B15"))
                && log.contains(QStringLiteral("\"00000000000\"")))
        << log.toStdString();
    EXPECT_EQ(fotografia(QStringLiteral("DMZ")), prima);
    EXPECT_TRUE(silenzio.messages().isEmpty()) << silenzio.messages().join(u'|').toStdString();
}

// Opening a return never filled takes the previous year's header and the
// communication's names: a person's birth data do not land beside the
// communication's denomination, and the notes of the previous year name
// what went.
TEST_F(FrontespizioMemorizzato, LAperturaRiprendeUnaSolaIdentita)
{
    annoPrecedente({{QStringLiteral("B12"), QStringLiteral("ROSSI")},
                    {QStringLiteral("B13"), QStringLiteral("MARIO")},
                    {QStringLiteral("B21"), QStringLiteral("MILANO")},
                    {QStringLiteral("B22"), QStringLiteral("MI")}});
    dichiarazione(QStringLiteral("APRI"), cfRossi, recordB(cfRossi, {}), fvtest::RigheArchiviate{{"B2", cfRossi, 1}},
                  {}, fvtest::RigheArchiviate{{"B2", cfRossi, 1}, {"B9", "SOCIETA DI PROVA", 1}, {"B12", "2015", 1}});
    // Wired as the program wires it.
    servizi().ImportaDichiarazionePrecedente = [] { ImportaDichiarazionePrecedente(); };
    servizi().PrendiNoteAnnoPrecedente = [] { return PrendiNoteAnnoPrecedente(); };
    fvtest::ScriptedInteraction ui;
    ui.answer(fv::vbOK, QStringLiteral("Dalla dichiarazione dell'anno precedente"));
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("APRI"), false));
    ASSERT_FALSE(ui.asked().isEmpty());
    EXPECT_TRUE(ui.asked()[0].elenco.contains(QStringLiteral("La casella B14 della dichiarazione: \"SOCIETA DI PROVA\" tolto: c'è il cognome (B12)")))
        << ui.asked()[0].elenco.join(u'|').toStdString();
    ChiudiDichiarazione(true);
    const CasoIdentita atteso{"apertura", "", "B12=ROSSI;B13=MARIO;B21=MILANO;B22=MI;B14=", nullptr};
    comeAtteso(QStringLiteral("APRI"), atteso);
}

// Record Bs written by hand that the pages could never store: the writer's
// check leaves the return out and the companion refuses the supply, each
// naming the record, the element and what the program writes there.
TEST_F(FrontespizioMemorizzato, UnRecordBCheLePagineNonTerrebberoRifiutato)
{
    const struct {
        const char *caso;
        bool comunicazione;
        const char *campi; // beside the fiscal code (and, in the return, one module)
        const char *motivo;
    } casi[] = {
        {"persona ed ente", false, "B12=ROSSI;B13=MARIO;B14=SOCIETA DI PROVA",
         "elemento 14 (Denominazione, colonne 138-197): \"SOCIETA DI PROVA\" dove il programma scrive l'elemento vuoto "
         "(c'è il cognome (B12))"},
        {"dati di nascita senza cognome", false, "B14=SOCIETA DI PROVA;B21=MILANO",
         "elemento 21 (ComuneNascita, colonne 335-374): \"MILANO\" dove il programma scrive l'elemento vuoto (manca "
         "il cognome (B12))"},
        {"telefono con lettere", false, "B12=ROSSI;B19=0461 ABC",
         "elemento 19 (Telefono, colonne 311-322): \"0461 ABC\" dove il programma scrive l'elemento vuoto (non è un "
         "prefisso di al più 4 cifre e un numero di al più 8 cifre)"},
        {"codice fiscale del CAF senza il responsabile", false, "B12=ROSSI;B95=01234567897",
         "elemento 95 (CodiceFiscaleCaf, colonne 1771-1781): \"01234567897\" dove il programma scrive l'elemento "
         "vuoto (manca il codice fiscale del responsabile del CAF (B94))"},
        {"firma dell'organo di controllo senza il codice soggetto", false, "B12=ROSSI;B47=1",
         "elemento 47 (FirmaSoggetto5, colonna 539): \"1\" dove il programma scrive l'elemento vuoto (manca il "
         "codice soggetto del componente 5 dell'organo di controllo (B45))"},
        {"comunicazione con persona ed ente", true, "B13=01234567897;B14=461000;B9=SOCIETA DI PROVA;B10=ROSSI",
         "elemento 9 (Denominazione, colonne 91-150): \"SOCIETA DI PROVA\" dove il programma scrive l'elemento vuoto "
         "(c'è il cognome (B10))"},
        {"comunicazione con dati del dichiarante senza il suo codice fiscale", true,
         "B13=01234567897;B14=461000;B10=ROSSI;B19=1",
         "elemento 19 (CodiceCarica, colonne 235-236): \"1\" dove il programma scrive l'elemento vuoto (manca il "
         "codice fiscale del dichiarante (B18))"},
    };
    QTemporaryDir cartella;
    int n = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        ++n;
        CampiIntestazione campi{{QStringLiteral("B2"), cfRossi}};
        if (!c.comunicazione)
            campi.append({QStringLiteral("B29"), QStringLiteral("1")});
        for (const auto &[campo, valore] : voci(c.campi))
            campi.append({campo, valore});
        const QString record = CreaRecordB(campi, c.comunicazione, PercorsoFileTracciati(NomeFileTracciatiB));
        ASSERT_EQ(record.size(), LunghezzaRecord);
        // The companion.
        const QByteArray fornitura = c.comunicazione
            ? fv::cp1252::encode(CreaRecordA(QStringLiteral("IVC10")) + record + CreaRecordZ(1, 0))
            : prova_sendrix::fileDichiarazione({}, campi, false);
        const QString percorso = cartella.filePath(
            QStringLiteral("%1%2.FV").arg(c.comunicazione ? QStringLiteral("IVC16") : QStringLiteral("IVA16")).arg(n, 3, 10, QChar(u'0')));
        ASSERT_TRUE(prova_sendrix::scrivi(percorso, fornitura));
        const prova_sendrix::Esito e = prova_sendrix::esegui({QStringLiteral("--batch"), percorso});
        EXPECT_EQ(e.uscita, 1) << e.uscitaStandard.toStdString();
        EXPECT_TRUE(e.uscitaStandard.contains(QStringLiteral("Record 2: ") + testo(c.motivo)))
            << e.uscitaStandard.toStdString();
        if (c.comunicazione)
            continue;
        // The writer's check of the stored record B.
        const QString codice = QStringLiteral("MANO%1").arg(n);
        {
            fvtest::ScriptedInteraction silenzio;
            salvaNuova(codice, QStringLiteral("B12"), QStringLiteral("ROSSI"));
        }
        db().Execute(QStringLiteral("UPDATE Catalogo SET RecordB = ? WHERE Codice = ?"), {record, codice});
        ChiudiDichiarazione(true);
        QString escluso;
        EXPECT_TRUE(recordBScritto(codice, false, &escluso).startsWith("<non scritta"));
        EXPECT_TRUE(escluso.contains(QStringLiteral("record B, ") + testo(c.motivo))) << escluso.toStdString();
    }
}

// The pages register their exclusions and dependencies from the one
// description, which holds the links each page has.
TEST(LegamiFrontespizio, LaDescrizioneTieneILegamiDellePagine)
{
    const auto trova = [](PaginaFrontespizio p, LegameFrontespizio::Tipo t, const char *sorgente) -> QStringList {
        for (const LegameFrontespizio &l : LegamiDellaPagina(p))
            if (l.tipo == t && l.sorgente == QLatin1String(sorgente))
                return l.bersagli;
        return {QStringLiteral("<nessuno>")};
    };
    using T = LegameFrontespizio::Tipo;
    EXPECT_EQ(trova(PaginaFrontespizio::Informativa, T::SePienoAzzera, "B14"), (QStringList{"B12", "B13"}));
    EXPECT_EQ(trova(PaginaFrontespizio::Comunicazione, T::SePienoAzzera, "B10"), (QStringList{"B9"}));
    EXPECT_EQ(trova(PaginaFrontespizio::Comunicazione, T::SePienoAzzera, "B11"), (QStringList{"<nessuno>"}));
    EXPECT_EQ(trova(PaginaFrontespizio::DatiAnagrafici, T::SeVuotoAzzera, "B66").size(), 14);
    EXPECT_EQ(trova(PaginaFrontespizio::Attestazioni, T::SeVuotoAzzera, "B45"), (QStringList{"B46", "B47"}));
}
