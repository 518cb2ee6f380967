#include "app/mdGenerale.h"
#include "app/Attese.h"
#include "app/ComandiPrincipali.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvSistema.h"
#include "app/fvVersioni.h"
#include "app/mdDatiDichiarazione.h"
#include "app/mdPercorsi.h"
#include "classlib/HTMLHelp.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace dicor {

namespace {

const QString &kChiaveIva = ChiaveDbIva;
const QString kSottocartellaEsportazione = QStringLiteral("LUMORA/");
const QString kFileComunicazione = QStringLiteral("CAD2015.INI");
const QString kFileDichiarazioni = QStringLiteral("DM110*.DAT");

FinestreProgramma *g_finestre = nullptr;
bool g_terminato = false;
bool g_avvioInCorso = false;
bool g_termineRichiesto = false;

// Whether `cartella` holds an entry named like `modello` of the kinds `tipi`.
bool CercaVoci(const QString &cartella, const QString &modello, QDir::Filters tipi)
{
    if (cartella.isEmpty())
        return false;
    const QDir dir(cartella);
    if (!dir.exists())
        return false;
    return !dir.entryList({modello}, tipi | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}

void TerminaAllAvvio()
{
    if (g_finestre) {
        g_finestre->ScaricaFinestraPrincipale();
        g_finestre->Cedi();
    }
    ChiudiProgramma();
    g_terminato = true;
    if (g_finestre) {
        g_finestre->Cedi();
        g_finestre->TerminaProcesso();
    }
}

// What finding and moving the data folder asks of the program.
class ServiziArchiviProgramma : public ServiziArchivi {
public:
    QString ScegliCartellaArchivi(const QString &percorsoPrecedente, const QString &cartellaArchivi) override
    {
        if (!serviziAvvio().ConfigurazioneRete)
            return QString();
        return serviziAvvio().ConfigurazioneRete(percorsoPrecedente, cartellaArchivi);
    }
    bool VerificaVersione() override
    {
        return dicor::VerificaVersione(NomeProgramma(), QString(), QString(), false);
    }
    void TerminaProgramma() override { TerminaAllAvvio(); }
};

ServiziArchiviProgramma g_serviziArchivi;

// The check of the archive's catalogue after its opening: one for each
// start-up, so that a check left from an earlier one does nothing.
unsigned g_controlloCatalogo = 0;

// Tells once, when the reading in the background of the archive's opening is
// over, that the archive's catalogue cannot be read. Until then (and during a
// wait shown in the main window) it looks again a little later, without
// holding up the program.
void controllaCatalogo(unsigned controllo)
{
    if (controllo != g_controlloCatalogo || g_terminato || !DatabaseAperto(kChiaveIva))
        return;
    if (DatabaseRegistrato(kChiaveIva).LetturaInSottofondoInCorso() || AttesaInCorso()) {
        if (QCoreApplication::instance())
            QTimer::singleShot(100, QCoreApplication::instance(), [controllo] { controllaCatalogo(controllo); });
        return;
    }
    ++g_controlloCatalogo;
    if (TabellaIlleggibile(kChiaveIva, ChiaveCatalogo))
        fv::MsgBox(TestoTabellaDanneggiata(DatabaseRegistrato(kChiaveIva).Name(), ChiaveCatalogo), fv::vbCritical);
}

void MessaggioErroreDatabase()
{
    const ErroreApertura e = UltimoErroreApriDatabase();
    fv::MsgBox(QStringLiteral("Errore nell'apertura del database!\n") + QString::number(e.numero) + u' '
                   + e.descrizione,
               fv::vbOKOnly);
}

} // namespace

ServiziAvvio &serviziAvvio()
{
    static ServiziAvvio s;
    return s;
}

bool CartellaConComunicazione(const QString &cartella)
{
    return CercaVoci(cartella, kFileComunicazione, QDir::Files);
}

bool CartellaConDichiarazioni(const QString &cartella)
{
    // Names that are not files too (a folder DM110K01.DAT, a folder
    // CAD2015.INI): the import window tells why they are not imported.
    return CercaVoci(cartella, kFileDichiarazioni, QDir::Files | QDir::Dirs | QDir::System)
           || CercaVoci(cartella, kFileComunicazione, QDir::Dirs);
}

void ImpostaFinestreProgramma(FinestreProgramma *finestre)
{
    g_finestre = finestre;
}

bool ProgrammaTerminato()
{
    return g_terminato;
}

bool AvvioInCorso()
{
    return g_avvioInCorso;
}

void RichiediTermineAvvio()
{
    if (g_avvioInCorso)
        g_termineRichiesto = true;
}

bool Main(FinestreProgramma &finestre, const QStringList &argomenti)
{
    g_finestre = &finestre;
    g_terminato = false;
    g_termineRichiesto = false;
    g_avvioInCorso = true;
    const struct FineAvvio {
        ~FineAvvio() { g_avvioInCorso = false; }
    } fineAvvio;
    // The system asked the program to end during the step just done: it
    // ends here, as a cancelled start-up does.
    const auto interrotto = [] {
        if (!g_termineRichiesto)
            return false;
        if (!g_terminato)
            TerminaAllAvvio();
        return true;
    };
    const RigaComando riga = AnalizzaRigaComando(argomenti);
    ImpostaRigaComando(riga);

    // 1-2. Title and single instance.
    if (!VerificaIstanzaUnica(TitoloProgramma())) {
        g_terminato = true;
        return false;
    }

    // The declaration database of the data folder the settings name: its
    // schema, long to read in a file of thousands of returns, is read in the
    // background from now on, without a word to the user; the opening at 8
    // takes that reading over when it opens the same file.
    AnticipaLetturaSchema(CartellaArchiviMemorizzata(), QStringLiteral("ModelloDicor"));

    // 3-4. Help file.
    const QString guida = fv::places::programDir() + NomeProgramma() + QStringLiteral(".chm");
    ProgramHelp().setCHMFile(guida);
    ProgramHelp().setHHShowOnTop(true);

    // 5. Main window.
    finestre.MostraFinestraPrincipale();
    finestre.Cedi();
    if (interrotto())
        return false;

    // 6. Data folder and path table.
    ImpostaServiziArchivi(&g_serviziArchivi);
    ImpostaPercorsi();
    if (g_terminato || interrotto())
        return false;

    // 7. Version check.
    if (VerificaVersione(NomeProgramma(), QString(), QString(), false)) {
        TerminaAllAvvio();
        return false;
    }
    if (interrotto())
        return false;

    // 8. Declaration database. The schema of a file of thousands of returns
    // takes long to read: it is read in the background (since the start when
    // it is the file read ahead above) while the main window is already in
    // the user's hands, and the first use of the database waits for it.
    ++g_controlloCatalogo;
    if (!ApriDatabase(PercorsoArchivi, QStringLiteral("ModelloDicor"), kChiaveIva, QString(), true, true)
        && !g_termineRichiesto)
        MessaggioErroreDatabase();
    if (interrotto())
        return false;
    const unsigned controllo = g_controlloCatalogo;

    // 9. No declaration open.
    CodiceCorrente = QString(10, u' ');

    // 10. Import named on the command line.
    const QString comando = riga.cartellaImportazione;
    if (!comando.isEmpty()) {
        const QString s = fv::places::withSlash(comando) + kSottocartellaEsportazione;
        if (CartellaConComunicazione(s) && serviziAvvio().ImportaNascosto) {
            finestre.Cedi();
            serviziAvvio().ImportaNascosto(comando);
            finestre.Cedi();
            if (interrotto())
                return false;
            controllaCatalogo(controllo);
            if (interrotto())
                return false;
            return !g_terminato;
        }
        if (CartellaConDichiarazioni(s) && serviziAvvio().MostraImportazione)
            serviziAvvio().MostraImportazione(comando, false);
        if (interrotto())
            return false;
    }

    // 11. Import folder of the settings, or the splash.
    QString p;
    try {
        p = LeggiImpostazione(QStringLiteral("PathImportazione"), 1).toString().trimmed();
    } catch (const fv::FvError &) {
        p.clear();
    }
    if (!p.isEmpty() && (CartellaConComunicazione(p) || CartellaConDichiarazioni(p))
        && serviziAvvio().MostraImportazione)
        serviziAvvio().MostraImportazione(p, true);
    else
        finestre.MostraInformazioni(true);

    // 12.
    finestre.Cedi();
    if (interrotto())
        return false;
    // A catalogue that the opening found unreadable is told, once its
    // reading is over.
    controllaCatalogo(controllo);
    if (interrotto())
        return false;
    return !g_terminato;
}

void ChiudiProgramma()
{
    ++g_controlloCatalogo;
    AbbandonaLetturaAnticipata();
    if (DatabaseAperto(kChiaveIva)) {
        try {
            ChiudiDatabase(kChiaveIva, false);
        } catch (const fv::FvError &) {
            // Closing on the way out: nothing more can be done about it.
        }
    }
    if (g_finestre)
        g_finestre->ScaricaFinestre();
}

void EseguiComando(const QString &comando, int)
{
    if (g_finestre)
        g_finestre->EsegueOpzione(comando);
}

} // namespace dicor
