/*
 * Starts other programs and waits for them, resolves folders, reads and writes settings, sorts the
 * command line and forwards text to the scrambler. The shorter overloads of EseguiEAttendi funnel
 * into the one with the exit code, which puts its wait on a shared list that ProgrammaAtteso
 * reads. Settings calls pass through registroPer, which fills in the default root and key before
 * the store is used. The start announcement and the list of waits live for the whole process and
 * have no lock of their own.
 */
#include "app/fvSistema.h"
#include "platform/LavoroInCorso.h"
#include "classlib/ProgramSettings.h"
#include "classlib/cRegistry.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/Places.h"
#include "platform/TextScrambler.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

namespace dicor {

QString TrasformaTesto(int direzione, const QString &testo, const QString &chiave1, const QString &chiave2)
{
    return fv::scrambler::trasforma(direzione, testo, chiave1, chiave2, QStringLiteral("fvSistema"));
}

QString NomeProgramma()
{
    return QStringLiteral("Dicor2016");
}

bool EseguiEAttendi(const QString &rigaComando)
{
    const QStringList parti = QProcess::splitCommand(rigaComando);
    if (parti.isEmpty())
        return false;
    return EseguiEAttendi(parti.first(), parti.mid(1));
}

bool EseguiEAttendi(const QString &programma, const QStringList &argomenti)
{
    int codiceUscita = 0;
    return EseguiEAttendi(programma, argomenti, codiceUscita);
}

namespace {

// Built at the first call, so it can be installed or read without depending on the order in which
// globals are initialised.
AnnuncioAvvio &annuncioAvvio()
{
    static AnnuncioAvvio annuncio;
    return annuncio;
}

// The waits in progress, the latest last.
QStringList &atteseInCorso()
{
    static QStringList attese;
    return attese;
}

// Keeps one entry on the list of waits for the length of a scope. Removal takes the last entry,
// not a matching text, so these objects must end in reverse order of creation, as nested calls do.
// A copy would remove an entry it never added.
class AttesaRegistrata {
public:
    explicit AttesaRegistrata(const QString &attesa) { atteseInCorso().append(attesa); }
    ~AttesaRegistrata() { atteseInCorso().removeLast(); }
    AttesaRegistrata(const AttesaRegistrata &) = delete;
    AttesaRegistrata &operator=(const AttesaRegistrata &) = delete;
};

} // namespace

void ImpostaAnnuncioAvvio(AnnuncioAvvio annuncio)
{
    annuncioAvvio() = std::move(annuncio);
}

QString ProgrammaAtteso()
{
    return atteseInCorso().isEmpty() ? QString() : atteseInCorso().last();
}

bool EseguiEAttendi(const QString &programma, const QStringList &argomenti, int &codiceUscita,
                    const QString &cosaAttende)
{
    // A program killed by a signal has no meaningful exit code, hence the test of exitStatus
    // first.
    const auto esito = [&](const QProcess &p) {
        codiceUscita = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    if (programma.isEmpty())
        return false;
    QProcess processo;
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.setInputChannelMode(QProcess::ForwardedInputChannel);
    std::function<void()> fineAnnuncio;
    // The announcement changes the environment by reference, so it has to run before the process
    // starts.
    if (annuncioAvvio()) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        fineAnnuncio = annuncioAvvio()(programma, ambiente);
        processo.setProcessEnvironment(ambiente);
    }
    // Runs on each return from here on, a failed start included, so an announcement once made is
    // also ended.
    const auto concludiAnnuncio = qScopeGuard([&] {
        if (fineAnnuncio)
            fineAnnuncio();
    });
    const AttesaRegistrata registrata(cosaAttende.isEmpty() ? QFileInfo(programma).fileName() : cosaAttende);
    const fv::LavoroInCorso lavoro;

    // Without an application object no event loop can run, so the wait blocks.
    if (!QCoreApplication::instance()) {
        processo.start(programma, argomenti);
        if (!processo.waitForStarted(-1))
            return false;
        processo.waitForFinished(-1);
        esito(processo);
        return true;
    }

    bool finito = false;
    bool fallito = false;
    // Being the context of both connections and declared after processo, the loop is destroyed
    // first, and no late signal reaches these lambdas.
    QEventLoop attesa;
    QObject::connect(&processo, &QProcess::finished, &attesa, [&] {
        finito = true;
        attesa.quit();
    });
    QObject::connect(&processo, &QProcess::errorOccurred, &attesa, [&](QProcess::ProcessError errore) {
        // Other errors do not end the wait: after a crash, for instance, finished still follows.
        if (errore == QProcess::FailedToStart) {
            fallito = true;
            attesa.quit();
        }
    });
    processo.start(programma, argomenti);
    // A start can fail inside start() itself. The quit() it caused came before exec() and would be
    // lost, so entering the loop then would wait forever.
    if (!finito && !fallito)
        attesa.exec();
    // The loop also ends when the whole application is quitting: the started
    // program is then waited for here, never killed with this object.
    if (!finito && !fallito && processo.state() != QProcess::NotRunning)
        processo.waitForFinished(-1);
    QCoreApplication::processEvents();
    if (!fallito)
        esito(processo);
    return !fallito;
}

QString TroncaAlNullo(const QString &testo)
{
    const qsizetype nul = testo.indexOf(QChar(u'\0'));
    return nul < 0 ? testo : testo.left(nul);
}

void AggiungiBarraFinale(QString &percorso)
{
    percorso = fv::places::withSlash(percorso);
}

QString PercorsoTemporaneo()
{
    return fv::places::tempDir();
}

QString PercorsoWindows()
{
    QString cartella = TroncaAlNullo(fv::places::programDir());
    // Blanks go before the separator is added: "/opt/app  " gives "/opt/app/". A name of blanks
    // alone ends as empty text.
    while (cartella.endsWith(u' '))
        cartella.chop(1);
    if (cartella.isEmpty())
        return QString();
    AggiungiBarraFinale(cartella);
    return cartella;
}

namespace {

// Writes the defaults back into the caller's `radice` and `chiave`, then prepares an accessor for
// one value; the callers do the actual read or write.
cRegistry registroPer(const QString &nome, int32_t tipo, uint32_t &radice, QString &chiave)
{
    if (radice == 0)
        radice = RadiceUtente;
    if (chiave.isEmpty())
        chiave = fvsettings::programKey();
    cRegistry r;
    r.setClassKey(radice);
    r.setSectionKey(chiave);
    r.setValueKey(nome);
    r.setValueType(tipo);
    return r;
}

} // namespace

bool SalvaImpostazione(const QString &nome, int32_t tipo, const QVariant &valore, uint32_t &radice,
                       QString &chiave)
{
    cRegistry r = registroPer(nome, tipo, radice, chiave);
    r.setValue(valore);
    return true;
}

bool SalvaImpostazione(const QString &nome, int32_t tipo, const QVariant &valore)
{
    // Zero and empty text select the defaults; the values written back are dropped.
    uint32_t radice = 0;
    QString chiave;
    return SalvaImpostazione(nome, tipo, valore, radice, chiave);
}

QVariant LeggiImpostazione(const QString &nome, int32_t tipo, uint32_t &radice, QString &chiave)
{
    cRegistry r = registroPer(nome, tipo, radice, chiave);
    return r.Value();
}

QVariant LeggiImpostazione(const QString &nome, int32_t tipo)
{
    uint32_t radice = 0;
    QString chiave;
    return LeggiImpostazione(nome, tipo, radice, chiave);
}

RigaComando AnalizzaRigaComando(const QStringList &argomenti)
{
    RigaComando riga;
    QStringList cartella;
    // For example, "/data/My", "/log", "Files" sets log and gives the folder "/data/My Files".
    for (const QString &a : argomenti) {
        if (a.compare(QStringLiteral("/LOG"), Qt::CaseInsensitive) == 0)
            riga.log = true;
        else
            cartella << a;
    }
    riga.cartellaImportazione = cartella.join(u' ');
    return riga;
}

QString DecodificaTesto(const QString &testo, const QString &chiave1, const QString &chiave2)
{
    return TrasformaTesto(-1, testo, chiave1, chiave2);
}

} // namespace dicor
