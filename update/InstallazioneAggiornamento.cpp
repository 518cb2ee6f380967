#include "update/InstallazioneAggiornamento.h"
#include "classlib/cUnzip.h"
#include "platform/FvError.h"
#include "platform/Places.h"
#include "platform/Versions.h"
#include "update/FirmaAggiornamento.h"
#include "update/PacchettoAggiornamento.h"
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installazioneaggiornamento {

namespace {

QByteArray Nativo(const QString &percorso)
{
    return QFile::encodeName(percorso);
}

QString Canonico(const QString &percorso)
{
    return QFileInfo(percorso).canonicalFilePath();
}

// The entry of `cartella` named `nome` in any letter case.
QString VoceCartella(const QString &cartella, const QString &nome)
{
    const QStringList trovati = QDir(cartella).entryList({nome}, QDir::Files | QDir::Hidden, QDir::Name);
    return trovati.isEmpty() ? QString() : fv::places::withSlash(cartella) + trovati.first();
}

// A new private folder from a mkdtemp pattern.
QString NuovaCartella(const QString &modello)
{
    QByteArray m = Nativo(modello);
    if (!::mkdtemp(m.data()))
        return {};
    return QFile::decodeName(m);
}

struct Blocco {
    int fd = -1;
    ~Blocco()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Takes an exclusive lock on `fd`, trying for `attesaMs` at most.
bool AttendiFlock(int fd, int attesaMs)
{
    QElapsedTimer t;
    t.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (t.elapsed() >= attesaMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Waits until the program's instance lock can be taken.
bool AttendiFineProgramma(const QString &fileBlocco, int attesaMs, Blocco &blocco)
{
    if (fileBlocco.isEmpty())
        return true;
    fv::places::ensureDir(QFileInfo(fileBlocco).absolutePath());
    blocco.fd = ::open(Nativo(fileBlocco).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (blocco.fd < 0)
        return false;
    return AttendiFlock(blocco.fd, attesaMs);
}

// Waits until the lock of the installation's folder `base` can be taken,
// so that no other launcher works there meanwhile.
bool BloccaCartella(const QString &base, int attesaMs, Blocco &blocco)
{
    blocco.fd = ::open(Nativo(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (blocco.fd < 0)
        return false;
    return AttendiFlock(blocco.fd, attesaMs);
}

// True when `percorso` itself is a folder (a link to one is not).
bool CartellaVera(const QString &percorso)
{
    struct stat st;
    return ::lstat(Nativo(percorso).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when `percorso` is a symbolic link.
bool Collegamento(const QString &percorso)
{
    struct stat st;
    return ::lstat(Nativo(percorso).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The leftovers of a launcher of this installation that was killed
// half-way: its private folders (named for the installation, see
// PrefissoCartellaPrivata), and in the installation's folder the hidden
// partial version folders and the new links not yet renamed. Only entries of
// exactly those forms are removed, never through a link; the private folders
// of the user's other installations, whose launchers may be at work, stay.
void RimuoviResti(const QString &base, const QString &nomeProgramma, const QString &collegamento)
{
    const QString temporanea = fv::places::tempDir();
    const QString prefisso = PrefissoCartellaPrivata(collegamento);
    const QRegularExpression privata(QRegularExpression::anchoredPattern(QRegularExpression::escape(prefisso)
                                                                         + QStringLiteral("[A-Za-z0-9]{6}")));
    for (const QString &nome :
         QDir(temporanea).entryList({prefisso + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System)) {
        if (privata.match(nome).hasMatch() && CartellaVera(temporanea + nome))
            QDir(temporanea + nome).removeRecursively();
    }
    const QString p = QRegularExpression::escape(nomeProgramma);
    const QRegularExpression parziale(QStringLiteral("^\\.") + p + QStringLiteral("-[0-9.]+-[A-Za-z0-9]{6}$"));
    const QRegularExpression nuovoLink(QStringLiteral("^\\.") + p + QStringLiteral("-link-[0-9a-f]{1,8}$"));
    for (const QString &nome : QDir(base).entryList({u'.' + nomeProgramma + QStringLiteral("-*")},
                                                     QDir::AllEntries | QDir::Hidden | QDir::System)) {
        const QString percorso = base + nome;
        if (parziale.match(nome).hasMatch() && CartellaVera(percorso))
            QDir(percorso).removeRecursively();
        else if (nuovoLink.match(nome).hasMatch() && Collegamento(percorso))
            ::unlink(Nativo(percorso).constData());
    }
}

void MettiDaParte(const QString &pacchetto)
{
    for (const QString &f : {pacchetto, pacchetto + QStringLiteral(".sig")}) {
        if (!QFileInfo::exists(f))
            continue;
        const QString scartato = f + QStringLiteral(".scartato");
        if (std::rename(Nativo(f).constData(), Nativo(scartato).constData()) != 0)
            QFile::remove(f);
    }
}

} // namespace

QString NomeDaRigaComando(const QStringList &argomenti)
{
    static const QRegularExpression re(QStringLiteral("^/UPDATE:([A-Za-z0-9_]{1,64});?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    for (const QString &a : argomenti) {
        const QRegularExpressionMatch m = re.match(a.trimmed());
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

Parametri ParametriPredefiniti(const QString &nomeProgramma)
{
    Parametri p;
    p.nomeProgramma = nomeProgramma;
    p.cartellaInstallazione = fv::places::programDir();
    const QString aggiornamenti = fv::places::dataDir() + QStringLiteral("Update/");
    const QString trovato = VoceCartella(aggiornamenti, nomeProgramma + QStringLiteral(".msi"));
    p.pacchetto = trovato.isEmpty() ? pacchettoaggiornamento::FileInstallatore(aggiornamenti, nomeProgramma) : trovato;
    // The program's single-instance lock (the same folder and name the
    // program uses).
    const QString istanza = fv::places::instanceDir();
    if (!istanza.isEmpty())
        p.fileBlocco = istanza + QStringLiteral("FV-") + nomeProgramma + QStringLiteral(".EXEC");
    p.versioneInstallata = QStringLiteral(DICOR_VERSIONE);
    return p;
}

QString PrefissoCartellaPrivata(const QString &collegamento)
{
    const QByteArray impronta =
        QCryptographicHash::hash(QFile::encodeName(collegamento), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("rodizar-") + QString::fromLatin1(impronta) + u'-';
}

QString CollegamentoInstallazione(const QString &cartellaInstallazione, const QString &nomeProgramma)
{
    const QString versione = Canonico(cartellaInstallazione);
    if (versione.isEmpty())
        return {};
    const QString collegamento = QFileInfo(versione).absolutePath() + u'/' + nomeProgramma;
    struct stat st;
    if (::lstat(Nativo(collegamento).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    return Canonico(collegamento) == versione ? collegamento : QString();
}

Esito Installa(const Parametri &p)
{
    Esito esito;
    Blocco blocco;
    const bool programmaFinito = AttendiFineProgramma(p.fileBlocco, p.attesaMs, blocco);

    // What a launcher of this installation left when it was killed half-way
    // goes first, whatever stops this run, under the installation's lock:
    // only a launcher that holds it works there. While the program still runs
    // the lock is only tried.
    const QString collegamento = CollegamentoInstallazione(p.cartellaInstallazione, p.nomeProgramma);
    const QString base = collegamento.isEmpty() ? QString() : QFileInfo(collegamento).absolutePath() + u'/';
    Blocco bloccoCartella;
    const bool cartellaBloccata =
        !base.isEmpty() && BloccaCartella(base, programmaFinito ? p.attesaMs : 0, bloccoCartella);
    if (cartellaBloccata)
        RimuoviResti(base, p.nomeProgramma, collegamento);

    if (!programmaFinito) {
        esito.programmaInEsecuzione = true;
        esito.errore = QStringLiteral("il programma %1 è ancora in esecuzione.").arg(p.nomeProgramma);
        return esito;
    }

    QString privata;
    QString provvisoria;
    const auto fallisci = [&](const QString &errore) {
        if (!provvisoria.isEmpty())
            QDir(provvisoria).removeRecursively();
        MettiDaParte(p.pacchetto);
        esito.errore = errore;
        return esito;
    };
    struct Pulizia {
        QString &cartella;
        ~Pulizia()
        {
            if (!cartella.isEmpty())
                QDir(cartella).removeRecursively();
        }
    } pulizia{privata};

    if (!QFileInfo(p.pacchetto).isFile())
        return fallisci(QStringLiteral("il pacchetto di installazione %1 non esiste.").arg(p.pacchetto));
    if (collegamento.isEmpty())
        return fallisci(QStringLiteral("il programma in %1 non è installato in una cartella aggiornabile "
                                       "(manca il collegamento %2 alla versione in uso).")
                            .arg(p.cartellaInstallazione, p.nomeProgramma));
    if (!cartellaBloccata)
        return fallisci(QStringLiteral("la cartella %1 è occupata da un altro aggiornamento.").arg(base));

    // What is checked is what is installed: a private copy.
    privata = NuovaCartella(fv::places::tempDir() + PrefissoCartellaPrivata(collegamento) + QStringLiteral("XXXXXX"));
    if (privata.isEmpty())
        return fallisci(QStringLiteral("impossibile creare una cartella temporanea."));
    const QString copia = privata + u'/' + p.nomeProgramma + QStringLiteral(".msi");
    const QString firma = p.pacchetto + QStringLiteral(".sig");
    const QString nonFirmato = QStringLiteral("il pacchetto %1 non è firmato dal produttore del programma.").arg(p.pacchetto);
    // A package without its signature is one the maker did not sign; one
    // that cannot be copied (a full disk) says so, with the system's reason.
    if (const QFileInfo f(firma); f.isSymLink() || !f.isFile())
        return fallisci(nonFirmato);
    for (const auto &[da, a] : {std::pair{p.pacchetto, copia}, std::pair{firma, copia + QStringLiteral(".sig")}})
        if (const QString errore = pacchettoaggiornamento::CopiaFile(da, a); !errore.isEmpty())
            return fallisci(errore + u'.');
    if (!firmaaggiornamento::FileFirmato(copia))
        return fallisci(nonFirmato);

    const std::optional<QString> bloccoInfo = pacchettoaggiornamento::BloccoInformazioni(copia);
    const QString versione = bloccoInfo ? pacchettoaggiornamento::VersioneDelBlocco(
                                              *bloccoInfo, privata + QStringLiteral("/Info.UPD"))
                                        : QString();
    static const QRegularExpression formaVersione(QStringLiteral("^[0-9]{1,5}(\\.[0-9]{1,5}){0,3}$"));
    if (!formaVersione.match(versione).hasMatch())
        return fallisci(QStringLiteral("il pacchetto %1 non indica la sua versione.").arg(p.pacchetto));
    if (!fv::versioni::piuRecente(versione, p.versioneInstallata))
        return fallisci(QStringLiteral("la versione %1 del pacchetto %2 non è più recente di quella installata (%3).")
                            .arg(versione, p.pacchetto, p.versioneInstallata));

    provvisoria = NuovaCartella(base + u'.' + p.nomeProgramma + u'-' + versione + QStringLiteral("-XXXXXX"));
    if (provvisoria.isEmpty())
        return fallisci(QStringLiteral("impossibile scrivere nella cartella %1.").arg(base));
    cUnzip unzip;
    unzip.setZipFile(copia);
    unzip.setUnzipFolder(provvisoria);
    unzip.setUseFolderNames(true);
    unzip.setOverwriteExisting(true);
    unzip.setMessageLevel(euzNoMessages);
    try {
        if (!unzip.Unzip())
            return fallisci(QStringLiteral("il pacchetto %1 è danneggiato.").arg(p.pacchetto));
    } catch (const fv::FvError &e) {
        return fallisci(e.description());
    }
    // The reader does not restore permission bits: the program and the
    // launcher are made executable again.
    for (const QString &eseguibile : {p.nomeProgramma, QStringLiteral("rodizar")}) {
        const QString f = provvisoria + u'/' + eseguibile;
        if (QFileInfo(f).isFile() && !QFileInfo(f).isSymLink())
            ::chmod(Nativo(f).constData(), 0755);
    }
    const QFileInfo programma(provvisoria + u'/' + p.nomeProgramma);
    if (programma.isSymLink() || !programma.isFile() || !programma.isExecutable())
        return fallisci(QStringLiteral("il pacchetto %1 non contiene il programma %2.").arg(p.pacchetto, p.nomeProgramma));

    // The new version's folder, under a name no other folder has.
    QString nuova = base + p.nomeProgramma + u'-' + versione;
    for (int n = 2; QFileInfo::exists(nuova) || QFileInfo(nuova).isSymLink(); ++n)
        nuova = base + p.nomeProgramma + u'-' + versione + u'-' + QString::number(n);
    ::chmod(Nativo(provvisoria).constData(), 0755);
    if (std::rename(Nativo(provvisoria).constData(), Nativo(nuova).constData()) != 0)
        return fallisci(QStringLiteral("impossibile creare la cartella %1.").arg(nuova));
    provvisoria = nuova;

    // The switch: a new link renamed over the old one.
    QString nuovoLink;
    for (int tentativo = 0; tentativo < 100 && nuovoLink.isEmpty(); ++tentativo) {
        const QString nome = base + u'.' + p.nomeProgramma + QStringLiteral("-link-")
                             + QString::number(QRandomGenerator::global()->generate(), 16);
        if (::symlink(Nativo(QFileInfo(nuova).fileName()).constData(), Nativo(nome).constData()) == 0)
            nuovoLink = nome;
        else if (errno != EEXIST)
            break;
    }
    if (nuovoLink.isEmpty())
        return fallisci(QStringLiteral("impossibile scrivere nella cartella %1.").arg(base));
    if (std::rename(Nativo(nuovoLink).constData(), Nativo(collegamento).constData()) != 0) {
        ::unlink(Nativo(nuovoLink).constData());
        return fallisci(QStringLiteral("impossibile aggiornare il collegamento %1.").arg(collegamento));
    }
    provvisoria.clear();

    QFile::remove(p.pacchetto + QStringLiteral(".sig"));
    QFile::remove(p.pacchetto);
    esito.installato = true;
    esito.cartellaNuova = nuova + u'/';
    return esito;
}

} // namespace installazioneaggiornamento
