/*
 * Decides at start-up whether a newer package is waiting and, if so, starts the launcher for it.
 * VerificaVersione drives the sequence: store the program's description, run the component's own
 * check, then pass to AvviaAggiornamentoPronto, which finds the package, extracts its text block
 * into an INI file, compares versions and asks the component for its verdict before launching.
 * Command line, log and replaceable services are process-wide state, so ImpostaRigaComando must
 * run before the check for "/LOG" to have effect. The log and the settings store are optional
 * here: a failure in either does not stop the check.
 */
#include "app/fvVersioni.h"
#include "classlib/ProgramSettings.h"
#include "app/fvGestioneTabelle.h"
#include "classlib/cInifile.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Places.h"
#include "platform/Versions.h"
#include "update/cFVUpdate.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#ifndef DICOR_VERSIONE
#define DICOR_VERSIONE "1.0.0"
#endif

namespace dicor {

namespace {

const QString kBlocco = QStringLiteral("[Informazioni]");
const QString kTrattini = QStringLiteral("--------------------------");
constexpr qint64 kMassimoBlocco = 20001;

RigaComando g_riga;

struct Log {
    QString testo;
    QString cartella;
};
// Built on first call and kept until the process ends. The text only grows during a run, and the
// folder stays as last set.
Log &registroLog()
{
    static Log log;
    return log;
}

ServiziVersione &servizi()
{
    static ServiziVersione s;
    return s;
}

std::unique_ptr<cFVUpdate> creaComponente()
{
    // An empty std::function tests false, so a default ServiziVersione leads to the real
    // component. Each call yields a new object; nothing set on one carries over to the next.
    if (servizi().crea)
        return servizi().crea();
    return std::make_unique<cFVUpdate>();
}

bool avvia(const QString &programma, const QStringList &argomenti)
{
    if (servizi().avvia)
        return servizi().avvia(programma, argomenti);
    return QProcess::startDetached(programma, argomenti);
}

QString FileEseguibile()
{
    // Qt can only tell the executable's path once an application object exists; before that the
    // path is put together from the program folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return fv::places::programDir() + NomeProgramma();
}

QString TestoImpostazione(const QString &nome, const QString &chiave)
{
    uint32_t radice = RadiceUtente;
    QString k = chiave;
    // A failed read counts as empty text. In RegistraDescrizione it therefore differs from any
    // non-empty value, which is then written.
    try {
        return LeggiImpostazione(nome, 1, radice, k).toString();
    } catch (const fv::FvError &) {
        return QString();
    }
}

void RegistraDescrizione(const QString &chiave, const QString &cartellaDati)
{
    const InfoVersione v = VersioneInEsecuzione();
    const QList<QPair<QString, QString>> valori = {
        {QStringLiteral("ProgrammaPath"), fv::places::programDir()},
        {QStringLiteral("ProgrammaExe"), FileEseguibile()},
        {QStringLiteral("ProgrammaNome"), v.nomeProdotto},
        {QStringLiteral("ProgrammaDescrizione"), v.descrizione},
        {QStringLiteral("ProgrammaVersione"), VersioneConfrontabile(QString())},
        {QStringLiteral("ArchiviPath"), cartellaDati},
    };
    for (const auto &[nome, valore] : valori) {
        // Only a value that changed is written: most starts write nothing.
        if (TestoImpostazione(nome, chiave) == valore)
            continue;
        uint32_t radice = RadiceUtente;
        QString k = chiave;
        try {
            SalvaImpostazione(nome, 1, valore, radice, k);
        } catch (const fv::FvError &) {
            // A settings store that cannot be written must not stop the
            // start: the values only describe the installation.
            return;
        }
    }
}

// The package in the update folder: `nome` + ".MSI" in any letter case.
QString FilePacchetto(const QString &cartella, const QString &nome)
{
    const QString esatto = cartella + nome + QStringLiteral(".MSI");
    // The exact name wins. Otherwise QDir's name filter, which ignores case by default, finds
    // variants such as ".msi" or ".Msi" and the first by name is taken. With none found the exact
    // path is still returned, and LeggiInfoAggiornamento then answers false because no such file
    // exists.
    if (QFileInfo(esatto).isFile())
        return esatto;
    const QStringList trovati =
        QDir(cartella).entryList({nome + QStringLiteral(".msi")}, QDir::Files | QDir::Hidden, QDir::Name);
    return trovati.isEmpty() ? esatto : cartella + trovati.first();
}

// Accepts exactly three groups of four digits, the only shape for which comparing as text gives
// the numeric order.
bool Confrontabile12(const QString &v)
{
    static const QRegularExpression dodici(QStringLiteral("^[0-9]{12}$"));
    return dodici.match(v).hasMatch();
}

} // namespace

InfoVersione VersioneInEsecuzione()
{
    InfoVersione v;
    const QStringList parti = QStringLiteral(DICOR_VERSIONE).split(u'.');
    // QStringList::value gives an empty string for a missing part and toInt turns that into 0, so
    // "1.2" is read as 1, 2, 0. A part that is not a number also becomes 0.
    v.maggiore = parti.value(0).toInt();
    v.minore = parti.value(1).toInt();
    v.revisione = parti.value(2).toInt();
    v.nomeProdotto = QStringLiteral("Modello Dicor 2016");
    v.descrizione = QStringLiteral("DICOR 2016 - Modello DICOR 2016 e Comunicazione Annuale Dati IVA");
    return v;
}

QString VersioneConfrontabile(const QString &versione)
{
    QString testo = versione;
    if (testo.isEmpty()) {
        const InfoVersione v = VersioneInEsecuzione();
        testo = QStringLiteral("%1.%2.%3").arg(v.maggiore).arg(v.minore).arg(v.revisione);
    }
    return fv::versioni::confrontabile(testo);
}

void ImpostaRigaComando(const RigaComando &riga)
{
    g_riga = riga;
}

const RigaComando &RigaComandoCorrente()
{
    return g_riga;
}

bool LogAttivo()
{
    return g_riga.log;
}

QString FileLanciatore()
{
    return fv::places::programDir() + QStringLiteral("rodizar");
}

QString ArgomentoLanciatore(const QString &nomeProgramma)
{
    return QStringLiteral("/UPDATE:") + nomeProgramma + u';';
}

QString FileLog()
{
    // Before the first ScriviLog the folder is still empty, so the default is worked out here too
    // and the answer is the same before and after that call.
    const QString cartella =
        registroLog().cartella.isEmpty() ? fv::places::dataDir() : registroLog().cartella;
    return cartella + NomeProgramma() + QStringLiteral(".LOG");
}

// Passing the returned value back in restores the earlier services.
ServiziVersione ImpostaServiziVersione(ServiziVersione nuovi)
{
    ServiziVersione prima = servizi();
    servizi() = std::move(nuovi);
    return prima;
}

void ScriviLog(const QString &testo, bool separatore, const QString &cartella)
{
    Log &log = registroLog();
    // A folder given once is remembered, so later calls without one keep writing to the same file.
    if (!cartella.isEmpty())
        log.cartella = fv::places::withSlash(cartella);
    if (log.cartella.isEmpty())
        log.cartella = fv::places::dataDir();
    log.testo += testo + QStringLiteral("\r\n");
    if (separatore)
        log.testo += kTrattini + QStringLiteral("\r\n");
    // QSaveFile does not create missing folders. It writes a temporary file and replaces the log
    // on commit, so a failed write leaves the previous log in place while the text stays in memory
    // for the next call.
    fv::places::ensureDir(log.cartella);
    QSaveFile file(FileLog());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(fv::cp1252::encode(log.testo));
        file.commit();
    }
}

QString TestoLog()
{
    return registroLog().testo;
}

bool LeggiInfoAggiornamento(QString &percorso)
{
    const bool log = LogAttivo();
    if (log)
        ScriviLog(QStringLiteral("Verifica esistenza aggiornamento ") + percorso);
    QFile pacchetto(percorso);
    if (!QFileInfo(percorso).isFile() || !pacchetto.open(QIODevice::ReadOnly))
        return false;
    if (log)
        ScriviLog(QStringLiteral("Lettura file ") + percorso);
    // Read back from the end up to the last block marker, at most 20,001
    // bytes.
    const qint64 dimensione = pacchetto.size();
    // A package of 50,000 bytes is read from offset 29,999; one of 300 bytes is read whole from 0.
    const qint64 inizio = dimensione > kMassimoBlocco ? dimensione - kMassimoBlocco : 0;
    QByteArray coda;
    if (pacchetto.seek(inizio))
        coda = pacchetto.read(dimensione - inizio);
    pacchetto.close();
    // In cp1252 one byte is one character, so starting at an arbitrary offset in binary data
    // cannot split a character.
    QString testo = fv::cp1252::decode(coda);
    const qsizetype posizione = testo.lastIndexOf(kBlocco);
    if (posizione >= 0)
        testo = testo.mid(posizione);
    // Logged before the marker test on purpose: when no block was found, the log shows the whole
    // tail that was searched.
    if (log)
        ScriviLog(testo, true);
    if (posizione < 0)
        return false;

    const QString info = PercorsoTemporaneo() + QStringLiteral("UPDATE.INF");
    if (log)
        ScriviLog(QStringLiteral("Creazione file ") + info, true);
    QSaveFile file(info);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(fv::cp1252::encode(testo + QStringLiteral("\r\n")));
    if (!file.commit())
        return false;
    // Redirected only after the commit, so every failure above leaves the caller's path as it was.
    percorso = info;
    return true;
}

namespace {

// A component object told the program's name, update name, update folder
// and running version.
std::unique_ptr<cFVUpdate> componentePerIlProgramma(const QString &suffissoAggiornamento)
{
    std::unique_ptr<cFVUpdate> agg = creaComponente();
    // The component must know names, folders and running version before AutoUpdate or Configura is
    // called; both entry points below share this setup.
    agg->setNomeProgramma(NomeProgramma());
    agg->setNomeAggiornamento(NomeProgramma() + suffissoAggiornamento);
    agg->setPathUpdate(Percorsi(PercorsoAggiornamenti));
    agg->setPathArchivi(Percorsi(PercorsoArchivi));
    agg->setVersioneProgramma(VersioneConfrontabile(QString()));
    return agg;
}

} // namespace

void AggiornamentoAutomatico(const QString &suffissoAggiornamento, bool beta)
{
    std::unique_ptr<cFVUpdate> agg = componentePerIlProgramma(suffissoAggiornamento);
    agg->setVersioneBeta(beta);
    agg->AutoUpdate();
}

bool ConfiguraAggiornamento(const QString &suffissoAggiornamento)
{
    return componentePerIlProgramma(suffissoAggiornamento)->Configura();
}

bool AvviaAggiornamentoPronto(const QString &nomeProgramma)
{
    const bool log = LogAttivo();
    // The launcher is only ever the one installed with the program.
    const QString lanciatore = FileLanciatore();
    if (log)
        ScriviLog(QStringLiteral("Verifica esistenza ") + lanciatore);
    if (!QFileInfo(lanciatore).isFile())
        return false;
    if (log)
        ScriviLog(QString(), true);

    // Kept apart from `info`, which LeggiInfoAggiornamento redirects to UPDATE.INF: the
    // verification further down needs the package itself.
    const QString pacchetto = FilePacchetto(Percorsi(PercorsoAggiornamenti), nomeProgramma);
    QString info = pacchetto;
    if (!LeggiInfoAggiornamento(info))
        return false;

    cInifile ini;
    ini.setPath(info);
    ini.setSection(QStringLiteral("Informazioni"));
    ini.setKey(QStringLiteral("Versione"));
    // An empty value would become the running version, making A equal to B, so a block with an
    // empty version never counts as newer.
    const QString a = VersioneConfrontabile(ini.Value().trimmed());
    const QString b = VersioneConfrontabile(QString());
    // Padding makes text order follow numeric order: 1.10.0 gives "000100100000", which is above
    // "000100090000" for 1.9.0, whereas the raw texts would sort the other way. A part that is not
    // a number, or one of 10000 and above, breaks the twelve-digit form and the package is
    // refused.
    const bool nuova = Confrontabile12(a) && a > b;
    if (log) {
        ScriviLog(QStringLiteral("A) Versione ") + info + QStringLiteral(": ") + a);
        ScriviLog(QStringLiteral("B) Versione programma in esecuzione: ") + b);
        ScriviLog(QStringLiteral("Risultato confronto versione A > B: ")
                  + (nuova ? QStringLiteral("Vero") : QStringLiteral("Falso")));
    }
    if (!nuova)
        return false;

    // Only a package that the update component prepared and checked goes
    // to the launcher.
    if (!creaComponente()->PacchettoVerificato(pacchetto)) {
        if (log)
            ScriviLog(QStringLiteral("Pacchetto non verificato: aggiornamento non eseguito"));
        return false;
    }
    const QString argomento = ArgomentoLanciatore(nomeProgramma);
    if (log)
        ScriviLog(QStringLiteral("Esecuzione ") + lanciatore + u' ' + argomento);
    // The launcher runs detached, so true means only that it started, not that the update
    // succeeded.
    return avvia(lanciatore, {argomento});
}

bool VerificaVersione(const QString &nomeProgramma, const QString &cartellaDati,
                      const QString &suffissoAggiornamento, bool beta)
{
    const bool log = LogAttivo();
    // Without any data folder the check ends before settings, component or launcher are touched.
    const QString dati = cartellaDati.isEmpty() ? Percorsi(PercorsoArchivi) : cartellaDati;
    if (dati.isEmpty())
        return false;
    const QString chiave = fvsettings::makerKey() + nomeProgramma;

    if (!log)
        RegistraDescrizione(chiave, dati);

    // Runs before the hand-off, so that the package folder is examined only after the component
    // has had its turn.
    AggiornamentoAutomatico(suffissoAggiornamento, beta);

    if (log) {
        ScriviLog(QStringLiteral("LOG Verifica nuovo aggiornamento ") + nomeProgramma, true);
        ScriviLog(QStringLiteral("Scrittura chiavi di registro: HKEY_CURRENT_USER\\") + chiave);
        ScriviLog(QStringLiteral("ProgrammaPath=") + fv::places::programDir());
        // These four are read back from the settings. Since nothing is stored in log mode, they
        // show what an earlier start left there, and a value never stored appears empty after the
        // equals sign.
        for (const char *nome : {"ProgrammaExe", "ProgrammaNome", "ProgrammaDescrizione", "ProgrammaVersione"})
            ScriviLog(QLatin1String(nome) + u'=' + TestoImpostazione(QLatin1String(nome), chiave));
        ScriviLog(QStringLiteral("ArchiviPath=") + dati, true);
    }

    return AvviaAggiornamentoPronto(nomeProgramma);
}

} // namespace dicor
