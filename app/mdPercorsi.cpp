#include "app/mdPercorsi.h"
#include "app/fvGestioneTabelle.h"
#include "app/fvGestioneStringhe.h"
#include "app/fvSistema.h"
#include "classlib/ClassePercorso.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cRegistry.h"
#include "platform/FvError.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdlib>

namespace dicor {

namespace {

const QString kEdizione = QStringLiteral("Dicor2016");

// The previous year's edition: the program name without its two-digit year,
// followed by the tax year.
QString EdizionePrecedente()
{
    return NomeProgramma().chopped(2) + QStringLiteral("15");
}

// Used until the program installs its own services.
class ServiziArchiviSostitutivi : public ServiziArchivi {
public:
    QString ScegliCartellaArchivi(const QString &, const QString &cartellaArchivi) override
    {
        return fv::places::homeDir() + cartellaArchivi + u'/';
    }
    bool VerificaVersione() override { return false; }
    void TerminaProgramma() override { std::exit(0); }
};

ServiziArchiviSostitutivi g_sostitutivi;
ServiziArchivi *g_servizi = nullptr;

ServiziArchivi &servizi()
{
    return g_servizi ? *g_servizi : g_sostitutivi;
}

QString ArchiviPathDi(const QString &edizione)
{
    uint32_t radice = RadiceUtente;
    QString chiave = fvsettings::makerKey() + edizione;
    const QVariant v = LeggiImpostazione(QStringLiteral("ArchiviPath"), REG_SZ, radice, chiave);
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

bool FileEsiste(const QString &percorso)
{
    return !CercaFile(percorso).isEmpty();
}

// Step 2 of the search: the previous year's data folder, when it holds the
// previous year's declaration database.
QString CandidatoAnnoPrecedente()
{
    const QString valore = ArchiviPathDi(EdizionePrecedente());
    if (valore.isEmpty() || !FileEsiste(valore + QStringLiteral("ModelloDicor.mdb")))
        return QString();
    QString d = valore;
    d.remove(EdizionePrecedente() + u'/', Qt::CaseSensitive);
    return d + kEdizione + u'/';
}

// Step 3: the accounting product's data folder, when it holds its database.
QString CandidatoContabilita()
{
    const QString valore = ArchiviPathDi(QStringLiteral("Orbita"));
    if (valore.isEmpty() || !FileEsiste(valore + QStringLiteral("DatiStudio.mdb")))
        return QString();
    QString d = valore;
    return d.replace(QStringLiteral("Orbita"), kEdizione, Qt::CaseSensitive);
}

void ScriviTabella(const QString &cartellaDati)
{
    const QStringList voci = CalcolaPercorsi(cartellaDati);
    for (int i = 0; i < voci.size(); ++i)
        Percorsi(i, voci[i]);
    ClassePercorso percorso;
    for (int i : {PercorsoArchivi, PercorsoAggiornamenti, PercorsoSupporto})
        percorso.CreaDirectory(voci[i]);
}

enum class SceltaCartellaMancante { AltraCartella, ArchivioNuovo, Esci };

SceltaCartellaMancante ChiediPerCartellaMancante(const QString &cartella)
{
    const QString testo =
        QStringLiteral("La cartella degli archivi\n") + cartella
        + QStringLiteral("\nnon esiste o non è raggiungibile (ad esempio un disco di rete non collegato).\n\n"
                         "Sì: scegliere un'altra cartella degli archivi.\n"
                         "No: creare la cartella e iniziare un archivio nuovo, vuoto.\n"
                         "Annulla: chiudere il programma (per collegare il disco e riavviarlo).");
    switch (fv::MsgBox(testo, fv::vbYesNoCancel | fv::vbExclamation | fv::vbDefaultButton3)) {
    case fv::vbYes:
        return SceltaCartellaMancante::AltraCartella;
    case fv::vbNo:
        return SceltaCartellaMancante::ArchivioNuovo;
    default:
        return SceltaCartellaMancante::Esci;
    }
}

// `verificaCartella`: at start-up, a stored folder that is not there is
// reported; right after the wizard the new folder is simply created.
void ImpostaPercorsi(bool verificaCartella)
{
    QString cartella = fvsettings::readString(QStringLiteral("ArchiviPath"));
    if (!cartella.isEmpty()) {
        AggiungiBarraFinale(cartella);
        if (verificaCartella && !QFileInfo(cartella).isDir()) {
            switch (ChiediPerCartellaMancante(cartella)) {
            case SceltaCartellaMancante::AltraCartella:
                ConfiguraPercorsoArchivi(true);
                return;
            case SceltaCartellaMancante::Esci:
                servizi().TerminaProgramma();
                return;
            case SceltaCartellaMancante::ArchivioNuovo:
                break;
            }
        }
    } else {
        cartella = CandidatoAnnoPrecedente();
        if (cartella.isEmpty())
            cartella = CandidatoContabilita();
        if (cartella.isEmpty()) {
            ConfiguraPercorsoArchivi(true);
            return;
        }
    }
    ScriviTabella(cartella);
}

const QString &kChiaveIva = ChiaveDbIva;

} // namespace

ServiziArchivi *ImpostaServiziArchivi(ServiziArchivi *s)
{
    ServiziArchivi *prima = g_servizi;
    g_servizi = s;
    return prima;
}

QString CartellaArchiviMemorizzata()
{
    try {
        QString cartella = fvsettings::readString(QStringLiteral("ArchiviPath"));
        if (!cartella.isEmpty())
            AggiungiBarraFinale(cartella);
        return cartella;
    } catch (const fv::FvError &) {
        return QString();
    }
}

QString CartellaArchiviRelativa()
{
    return QStringLiteral("ARCHIVI.FV/") + kEdizione;
}

QString CartellaArchiviPredefinita()
{
    return fv::places::homeDir() + CartellaArchiviRelativa() + u'/';
}

QStringList CalcolaPercorsi(const QString &cartellaDati)
{
    QString d = cartellaDati;
    AggiungiBarraFinale(d);
    QString annoPrecedente = d;
    annoPrecedente.replace(kEdizione, EdizionePrecedente(), Qt::CaseSensitive);
    const qsizetype ultima = d.lastIndexOf(kEdizione, -1, Qt::CaseSensitive);
    const QString supporto = (ultima >= 0 ? d.left(ultima) : d) + QStringLiteral("Supporto/");
    return {
        fv::places::dataDir(),
        fv::places::programDir(),
        d,
        // The update folder is the user's own: what lies there is handed to
        // the update launcher, so it never lies on the shared archive.
        fv::places::dataDir() + QStringLiteral("Update/"),
        annoPrecedente,
        supporto,
    };
}

void ImpostaPercorsi()
{
    ImpostaPercorsi(true);
}

void ConfiguraPercorsoArchivi(bool avvio)
{
    // No data folder yet: no root, told by an empty text ("/" is the root
    // of a folder on the root file system).
    const QString cartella = Percorsi(PercorsoArchivi);
    const QString radice = cartella.isEmpty() ? QString() : ClassePercorso().Root(cartella);
    const QString scelta = servizi().ScegliCartellaArchivi(radice, CartellaArchiviRelativa());

    if (scelta.isEmpty()) {
        if (avvio)
            servizi().TerminaProgramma();
        return;
    }

    bool memorizzata = true;
    try {
        fvsettings::writeString(QStringLiteral("ArchiviPath"), scelta);
    } catch (const fv::FvError &e) {
        // Without the setting the folder is used for this run only; the
        // search must not loop back into the wizard.
        memorizzata = false;
        fv::MsgBox(QStringLiteral("Impossibile memorizzare la cartella degli archivi:\n") + e.description()
                       + QStringLiteral("\nLa cartella scelta sarà usata solo fino alla chiusura del programma."),
                   fv::vbOKOnly | fv::vbExclamation);
    }
    if (memorizzata)
        ImpostaPercorsi(false);
    else
        ScriviTabella(scelta);

    if (servizi().VerificaVersione()) {
        servizi().TerminaProgramma();
        return;
    }
    // At start-up the declaration database is not open yet: start-up opens
    // it afterwards. Later it moves to the new folder.
    if (!DatabaseAperto(kChiaveIva))
        return;
    ChiudiDatabase(kChiaveIva, false);
    if (!ApriDatabase(PercorsoArchivi, QStringLiteral("ModelloDicor"), kChiaveIva, QString(), true)) {
        const ErroreApertura errore = UltimoErroreApriDatabase();
        fv::MsgBox(QStringLiteral("Errore nell'apertura del database!\n") + QString::number(errore.numero) + u' '
                   + errore.descrizione);
    }
}

} // namespace dicor
