// One wording of a box on every road that names one: the save's refusals and
// notes, a header page telling what it makes of a stored header as it loads
// it, and the import of the accounting product's returns name a box by its
// page, module and label, as the writer's findings do ("Attestazioni,
// casella B34 (Componente 1 - Codice fiscale)"); a tick or a signature by
// its label alone. And one reading of a header value on every road: a sex
// letter that is no M or F, a telephone with a TAB in it, a text longer than
// its box.
#include "PaginaFixture.h"

#include "app/mdApriDichiarazione.h"
#include "app/mdSalvaDichiarazione.h"
#include "app/fvDatabase.h"
#include "app/fvGestioneTabelle.h"
#include "classlib/ProgramSettings.h"
#include "pages/ui/frmAttestazioni.h"
#include "pages/ui/frmComunicazione.h"
#include "pages/ui/frmDatiAnagrafici.h"
#include "pages/ui/frmInformativa.h"
#include "platform/Cp1252.h"
#include "workflow/mdFileTelematico.h"
#include "workflow/mdImportazione.h"
#include "workflow/mdTelematico.h"
#include "workflow/ui/StampaPrincipale.h"

#include "common/VociCaselle.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <functional>
#include <memory>

using namespace dicor;
using fvtest::ScriptedInteraction;

namespace {

const QString cfRossi = QStringLiteral("RSSMRA80A01H501U");

using fvtest::voci;

enum class Pagina { Informativa, DatiAnagrafici, Attestazioni, Comunicazione };

std::unique_ptr<FormQuadro> crea(Pagina p)
{
    switch (p) {
    case Pagina::Informativa:
        return std::make_unique<frmInformativa>();
    case Pagina::DatiAnagrafici:
        return std::make_unique<frmDatiAnagrafici>();
    case Pagina::Attestazioni:
        return std::make_unique<frmAttestazioni>();
    case Pagina::Comunicazione:
        return std::make_unique<frmComunicazione>();
    }
    return nullptr;
}

// A surname longer than the 24 letters of its box.
const QString cognomeLungo = QStringLiteral("DELL'ANCORA DE SANTIS ABCDEFG");

class DicituraCasella : public fvtest::PaginaTest {
protected:
    void SetUp() override
    {
        PaginaTest::SetUp();
        RegistraServiziWorkflow();
        // The pages and labels, as the program finds them.
        servizi().CasellaDellaPagina = &CasellaDaAprire;
        cartellaDM110 = home.file(QStringLiteral("EXPORT/LUMORA/"));
        QDir().mkpath(cartellaDM110);
        fvsettings::writeString(QStringLiteral("PathImportazione"), home.file(QStringLiteral("EXPORT/")));
    }

    // An open declaration holding `memorizzato` (of the communication with
    // `comunicazione`) beside what every page needs to be confirmed.
    static void apri(const QString &codice, bool comunicazione, const char *memorizzato)
    {
        ChiudiDichiarazione(true);
        InizializzaDati();
        CodiceCorrente = codice.leftJustified(10, u' ');
        AggiungiDato(collIVA, "B2", cfRossi);
        AggiungiDato(collIVA, "B15", QStringLiteral("07643520567"));
        AggiungiDato(collIVA, "B29", QStringLiteral("1"));
        AggiungiDato(collIVC, "B2", cfRossi);
        for (const auto &[campo, valore] : voci(memorizzato))
            AggiungiDato(comunicazione ? collIVC : collIVA, campo, valore);
    }

    // What the save says: its refusal, or the list of its notes.
    static QStringList salva(bool *salvata)
    {
        ScriptedInteraction ui;
        ui.answer(fv::vbOK);
        *salvata = SalvaDichiarazione();
        EXPECT_EQ(ui.asked().size(), 1);
        if (ui.asked().isEmpty())
            return {};
        const fvtest::Asked &a = ui.asked()[0];
        if (!a.elenco.isEmpty())
            return a.elenco;
        // "<refusal>\r\nLa dichiarazione ... non è stata salvata ..."
        return {a.text.section(QStringLiteral("\r\n"), 0, 0)};
    }

    // What a header page says as it loads: the list of its message.
    QStringList carica(Pagina p, std::unique_ptr<FormQuadro> &pagina)
    {
        ScriptedInteraction ui;
        ui.answer(fv::vbOK);
        pagina = crea(p);
        Mostra(*pagina);
        EXPECT_EQ(ui.asked().size(), 1);
        return ui.asked().isEmpty() ? QStringList() : ui.asked()[0].elenco;
    }

    // The log of the import of a DM110 file giving `righe` ("B12=ROSSI")
    // beside the fiscal code and the number of modules.
    QString importa(const QString &codice, const char *righe)
    {
        QString testo = QStringLiteral("DA00002  =") + cfRossi + QStringLiteral("\r\nDA00029  =1\r\n");
        for (const auto &[campo, valore] : voci(righe))
            testo += QStringLiteral("DA00%1  =").arg(campo.mid(1).toInt(), 3, 10, QChar(u'0')) + valore
                + QStringLiteral("\r\n");
        QFile f(cartellaDM110 + QStringLiteral("DM110%1.DAT").arg(codice));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fv::cp1252::encode(testo));
        f.close();
        ScriptedInteraction silenzio;
        QString log;
        AvanzamentoImportazione avanzamento;
        avanzamento.log = [&log](const QString &t) { log += t; };
        EXPECT_EQ(ImportaDichiarazioni(cartellaDM110, avanzamento).importati, 1) << log.toStdString();
        return log;
    }

    // Takes into the open return the previous year's header of Rossi,
    // stored with `righe`, and answers its notes.
    QStringList dallAnnoPrecedente(const QList<std::pair<QString, QString>> &righe)
    {
        const QString precedente = home.file(QStringLiteral("Dicor2015/"));
        QDir().mkpath(precedente);
        Percorsi(PercorsoAnnoPrecedente, precedente);
        {
            auto vecchio = Database::Apri(precedente + QStringLiteral("ModelloDicor.mdb"), true);
            vecchio->Execute(QStringLiteral("CREATE TABLE Catalogo (Codice TEXT COLLATE NOCASE, CodiceFiscale TEXT)"));
            vecchio->Execute(QStringLiteral("INSERT INTO Catalogo VALUES ('VECCHIO', ?)"), {cfRossi});
            vecchio->Execute(
                QStringLiteral("CREATE TABLE Dichiarazione0VECCHIO (NomeCampo TEXT, Valore TEXT, Modulo INTEGER)"));
            for (const auto &[campo, valore] : righe)
                vecchio->Execute(QStringLiteral("INSERT INTO Dichiarazione0VECCHIO VALUES (?, ?, 1)"), {campo, valore});
            vecchio->Close();
        }
        ImportaDichiarazionePrecedente();
        // No previous year for what follows.
        QFile::remove(precedente + QStringLiteral("ModelloDicor.mdb"));
        return PrendiNoteAnnoPrecedente();
    }

    QString cartellaDM110;
};

// A header value each road names: the save (refusing it, or storing it with
// a note), the page that shows its box as it loads it, and a DM110 file that
// gives it, in one wording.
struct CasoDicitura {
    const char *caso;
    bool comunicazione;
    const char *memorizzato;
    Pagina pagina;
    const char *detto;  // the refusal or the note, the same on every road
    bool rifiutato;     // the save refuses it
    bool dm110;         // a DM110 file gives it, and the import names it so
};

const CasoDicitura casiDicitura[] = {
    {"codice soggetto 0", false, "B12=ROSSI;B33=0;B34=RSSMRA80A01H501U;B35=1", Pagina::Attestazioni,
     "Attestazioni, casella B33 (Componente 1 - Codice soggetto) non può contenere \"0\": è inferiore al valore "
     "minimo consentito (1).",
     true, false},
    {"firma di un componente senza il codice soggetto", false, "B12=ROSSI;B37=VRDGPP75B02F205E;B38=1",
     Pagina::Attestazioni,
     "Attestazioni, casella B38 (Componente 2 - Firma): barratura tolta: manca il codice soggetto del componente 2 "
     "dell'organo di controllo (B36)",
     false, true},
    {"natura giuridica senza denominazione", false, "B12=ROSSI;B25=2", Pagina::DatiAnagrafici,
     "Dati anagrafici, casella B25 (Natura giuridica): \"2\" tolto: manca la denominazione (B14)", false, true},
    {"sesso senza cognome", false, "B14=ROSSI SRL;B24f=1", Pagina::DatiAnagrafici,
     "Dati anagrafici, casella B24f (F): barratura tolta: manca il cognome (B12)", false, false},
    {"sesso in una lettera che non è M né F", false, "B12=ROSSI;B24=X", Pagina::DatiAnagrafici,
     "Dati anagrafici, sesso memorizzato come lettera (B24): \"X\" tolto: il sesso è M o F", false, false},
    {"sesso in lettera", false, "B12=ROSSI;B24=F", Pagina::DatiAnagrafici,
     "Dati anagrafici, sesso memorizzato come lettera (B24): \"F\" scritto come sesso F (B24f): la pagina tiene il "
     "sesso come casella da barrare",
     false, false},
    {"cognome più lungo della sua casella", false, "B12=DELL'ANCORA DE SANTIS ABCDEFG", Pagina::DatiAnagrafici,
     "Dati anagrafici, casella B12 (Cognome): \"DELL'ANCORA DE SANTIS ABCDEFG\" scritto \"DELL'ANCORA DE SANTIS "
     "AB\": la casella tiene al più 24 caratteri",
     false, false},
    {"cognome più lungo della sua casella, sull'Informativa", false, "B12=DELL'ANCORA DE SANTIS ABCDEFG",
     Pagina::Informativa,
     "Dati anagrafici, casella B12 (Cognome): \"DELL'ANCORA DE SANTIS ABCDEFG\" scritto \"DELL'ANCORA DE SANTIS "
     "AB\": la casella tiene al più 24 caratteri",
     false, false},
    {"comunicazione: denominazione e cognome", true, "B9=ROSSI SRL;B10=ROSSI", Pagina::Comunicazione,
     "Comunicazione annuale dati, casella B9 (Denominazione o ragione sociale): \"ROSSI SRL\" tolto: c'è il "
     "cognome (B10)",
     false, false},
};

} // namespace

TEST_F(DicituraCasella, OgniViaNominaLaCasellaAlloStessoModo)
{
    int n = 0;
    for (const CasoDicitura &c : casiDicitura) {
        SCOPED_TRACE(c.caso);
        const QString codice = QStringLiteral("D%1").arg(++n, 2, 10, QChar(u'0'));
        const QString detto = QString::fromUtf8(c.detto);
        // The save.
        apri(codice, c.comunicazione, c.memorizzato);
        bool salvata = false;
        const QStringList dalSalvataggio = salva(&salvata);
        EXPECT_EQ(salvata, !c.rifiutato);
        EXPECT_TRUE(dalSalvataggio.contains(detto)) << dalSalvataggio.join(u'|').toStdString();
        // The page that shows it, loading it.
        apri(codice, c.comunicazione, c.memorizzato);
        std::unique_ptr<FormQuadro> pagina;
        const QStringList dallaPagina = carica(c.pagina, pagina);
        EXPECT_TRUE(dallaPagina.contains(detto)) << dallaPagina.join(u'|').toStdString();
        if (c.rifiutato) {
            // Shown as stored, to be corrected; its confirmation refuses it.
            EXPECT_FALSE(SalvaPagina(collIVA, pagina->aControlli(), false));
        }
        pagina->ChiudiQuadro();
        pagina.reset();
        // A DM110 file.
        if (c.dm110) {
            ChiudiDichiarazione(true);
            const QString log = importa(QStringLiteral("M%1").arg(n, 2, 10, QChar(u'0')), c.memorizzato);
            EXPECT_TRUE(log.contains(QStringLiteral("Frontespizio: ") + detto)) << log.toStdString();
        }
    }
}

// A sex letter that is no M or F goes with its note on every road, as the
// pages drop it: the save goes through.
TEST_F(DicituraCasella, UnSessoCheNonEMNeFVaConLaSuaNota)
{
    for (const char *campo : {"B24", "B72"}) {
        SCOPED_TRACE(campo);
        apri(QStringLiteral("SESSO"), false,
             QByteArray(QByteArrayLiteral("B12=ROSSI;B66=VRDGPP75B02F205E;") + campo + "=T").constData());
        bool salvata = false;
        const QStringList note = salva(&salvata);
        EXPECT_TRUE(salvata);
        EXPECT_TRUE(std::any_of(note.begin(), note.end(), [](const QString &t) {
            return t.endsWith(QStringLiteral("\"T\" tolto: il sesso è M o F"));
        })) << note.join(u'|').toStdString();
        for (const char *spunta : {"m", "f"})
            EXPECT_FALSE(collIVA.Contiene(QString::fromLatin1(campo) + QLatin1String(spunta)));
        EXPECT_FALSE(collIVA.Contiene(QString::fromLatin1(campo)));
        // The previous year's header, in the same words.
        apri(QStringLiteral("SESSOP"), false, "");
        const QStringList precedente = dallAnnoPrecedente({{QStringLiteral("B12"), QStringLiteral("ROSSI")},
                                                           {QStringLiteral("B66"), QStringLiteral("VRDGPP75B02F205E")},
                                                           {QString::fromLatin1(campo), QStringLiteral("T")}});
        EXPECT_TRUE(std::any_of(precedente.begin(), precedente.end(), [](const QString &t) {
            return t.endsWith(QStringLiteral("\"T\" tolto: il sesso è M o F"));
        })) << precedente.join(u'|').toStdString();
        EXPECT_FALSE(collIVA.Contiene(QString::fromLatin1(campo)));
    }
}

// A telephone with a TAB in it is read one way on every road, as
// TelefonoComeLaPagina reads it: the TAB a blank between prefix and number.
TEST_F(DicituraCasella, UnTelefonoConUnTabSiLeggeAlloStessoModoDaOgniVia)
{
    const struct {
        const char *dato;
        const char *prefisso; // nullptr: it goes
        const char *numero;
    } casi[] = {
        {"0461\t123456", "0461", "123456"},
        {"\t0461 12\t34 56", "0461", "123456"},
        {"0461\tabc", nullptr, nullptr},
    };
    int n = 0;
    for (const auto &c : casi) {
        SCOPED_TRACE(QString::fromLatin1(c.dato).replace(u'\t', QStringLiteral("<TAB>")).toStdString());
        ++n;
        const QString dato = QString::fromLatin1(c.dato);
        const auto comeLaPagina = [&](const char *strada) {
            SCOPED_TRACE(strada);
            EXPECT_FALSE(collIVA.Contiene(QStringLiteral("B19")));
            EXPECT_EQ(TestoDato(collIVA.Valore(QStringLiteral("B19p"))), QString::fromLatin1(c.prefisso));
            EXPECT_EQ(TestoDato(collIVA.Valore(QStringLiteral("B19n"))), QString::fromLatin1(c.numero));
        };
        // The save.
        apri(QStringLiteral("TEL%1").arg(n), false, "B12=ROSSI");
        AggiungiDato(collIVA, "B19", dato);
        bool salvata = false;
        salva(&salvata);
        EXPECT_TRUE(salvata);
        comeLaPagina("salvataggio");
        // Dati anagrafici loading it.
        apri(QStringLiteral("TEL%1").arg(n), false, "B12=ROSSI");
        AggiungiDato(collIVA, "B19", dato);
        {
            std::unique_ptr<FormQuadro> pagina;
            carica(Pagina::DatiAnagrafici, pagina);
            comeLaPagina("pagina");
            EXPECT_EQ(Testo(*pagina, "B19p"), QString::fromLatin1(c.prefisso));
            EXPECT_EQ(Testo(*pagina, "B19n"), QString::fromLatin1(c.numero));
            pagina->ChiudiQuadro();
        }
        // A DM110 file giving it as element 19.
        ChiudiDichiarazione(true);
        const QString codiceDM110 = QStringLiteral("T%1").arg(n, 2, 10, QChar(u'0'));
        importa(codiceDM110, QByteArray("B12=ROSSI;B19=" + QByteArray(c.dato)).constData());
        ASSERT_TRUE(ApriDichiarazione(codiceDM110, true));
        comeLaPagina("DM110");
        // The previous year's header of a new return.
        apri(QStringLiteral("TEL%1").arg(n), false, "");
        dallAnnoPrecedente({{QStringLiteral("B12"), QStringLiteral("ROSSI")}, {QStringLiteral("B19"), dato}});
        comeLaPagina("anno precedente");
    }
}

// A text longer than its box is brought to it with a note on the roads that
// store it: the save, after opening the return that an earlier version stored
// so, and a DM110 file.
TEST_F(DicituraCasella, UnCognomePiuLungoDellaCasellaVieneTagliatoConUnaNota)
{
    const QString tagliato = cognomeLungo.left(24);
    apri(QStringLiteral("LUNGO"), false, "");
    AggiungiDato(collIVA, "B12", cognomeLungo);
    bool salvata = false;
    const QStringList note = salva(&salvata);
    EXPECT_TRUE(salvata);
    EXPECT_EQ(note, QStringList{QStringLiteral("Dati anagrafici, casella B12 (Cognome): \"") + cognomeLungo
                                + QStringLiteral("\" scritto \"") + tagliato
                                + QStringLiteral("\": la casella tiene al più 24 caratteri")});
    EXPECT_EQ(TestoDato(collIVA.Valore("B12")), tagliato);
    // Saved again, it has nothing more to say.
    {
        ScriptedInteraction silenzio;
        EXPECT_TRUE(SalvaDichiarazione());
    }
    ChiudiDichiarazione(true);
    const QString log = importa(QStringLiteral("LNG"), "B12=DELL'ANCORA DE SANTIS ABCDEFG");
    EXPECT_TRUE(log.contains(QStringLiteral("tagliato a 24 caratteri"))) << log.toStdString();
    ASSERT_TRUE(ApriDichiarazione(QStringLiteral("LNG"), true));
    EXPECT_EQ(TestoDato(collIVA.Valore("B12")), tagliato);
}
