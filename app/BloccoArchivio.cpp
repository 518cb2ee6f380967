#include "app/BloccoArchivio.h"
#include "app/Attese.h"
#include "app/fvDatabase.h"
#include "platform/Interaction.h"
#include "platform/ItalianText.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dicor {

namespace {

const QString kSorgente = QStringLiteral("fvGestioneTabelle");
const QString kTitolo = QStringLiteral("Archivio in uso");
// Automatic take-overs in a row that may fail (the name taken again each
// time) before the user is asked instead.
constexpr int kSubentriAutomatici = 5;
// Times in a row the lock may vanish between a failed creation and its
// reading before the opening gives up.
constexpr int kAssenze = 50;

std::atomic<int> attesaRiprovaMs{3000};
std::atomic<int> attesaScritturaMs{2000};

FonteUnita &fonteMontaggi()
{
    static FonteUnita fonte;
    return fonte;
}

[[noreturn]] void impossibile(const QString &cartella, int errore)
{
    const QString nome = QDir::toNativeSeparators(cartella);
    QString motivo;
    if (errore == EROFS)
        motivo = QStringLiteral("la cartella '%1' è in sola lettura").arg(nome);
    else if (errore == EACCES || errore == EPERM)
        motivo = QStringLiteral("non si hanno i permessi per scrivere nella cartella '%1'").arg(nome);
    else if (errore == ETIMEDOUT)
        motivo = QStringLiteral("la cartella '%1' risponde troppo lentamente: il blocco in preparazione è stato tolto "
                                "più volte da altre postazioni prima che fosse completo")
                     .arg(nome);
    else
        motivo = QStringLiteral("nella cartella '%1': %2").arg(nome, fv::outside::systemReason(errore));
    throw fv::FvError(ErrDbImpossibileAprire, kSorgente, QStringLiteral("Impossibile riservare l'archivio: %1.").arg(motivo));
}

QString quando(const QDateTime &dal)
{
    const QDateTime locale = dal.toLocalTime();
    return fv::italiano::formatDate(locale.date()) + QStringLiteral(" alle ")
           + locale.time().toString(QStringLiteral("HH:mm"));
}

// What is in the way, as the user is told: a workstation that the lock
// names, or a file (a lock that cannot be read, or what stands where the
// lock would be taken over), never a workstation then.
struct Ostacolo {
    QString stato;     // "è in uso dalla postazione …" / "è bloccato dal file …"
    QString soggetto;  // "riservato dalla postazione …" / "bloccato dal file …"
    bool postazione = false;
};

Ostacolo descrivi(const QString &file, const LetturaBlocco &l, const Intralcio &inMezzo)
{
    if (!inMezzo.vuoto() && inMezzo.nome == file) {
        // The lock itself, which this user cannot take away: as any lock,
        // and why it stays.
        Ostacolo o = descrivi(file, l, Intralcio());
        o.stato += QStringLiteral(" (il file '%1'").arg(QDir::toNativeSeparators(file))
                   + (inMezzo.proprietario.isEmpty() ? QString() : QStringLiteral(", dell'utente ") + inMezzo.proprietario)
                   + inMezzo.motivo + u')';
        return o;
    }
    if (!inMezzo.vuoto()) {
        QString f = (inMezzo.cartella ? QStringLiteral("bloccato dalla cartella '%1'") : QStringLiteral("bloccato dal file '%1'"))
                        .arg(QDir::toNativeSeparators(inMezzo.nome));
        if (!inMezzo.proprietario.isEmpty())
            f += QStringLiteral(" dell'utente ") + inMezzo.proprietario;
        return {QStringLiteral("è ") + f + inMezzo.motivo, f, false};
    }
    if (!l.titolare) {
        const QString f = QStringLiteral("bloccato dal file '%1'").arg(QDir::toNativeSeparators(file));
        return {QStringLiteral("è %1, che non si può leggere: %2").arg(f, l.motivo), f, false};
    }
    const TitolareArchivio &t = *l.titolare;
    QString s = QStringLiteral("dalla postazione %1").arg(t.postazione);
    if (!t.utente.isEmpty())
        s += QStringLiteral(" (utente %1)").arg(t.utente);
    s += QStringLiteral(" dal ") + quando(t.dal);
    return {QStringLiteral("è in uso ") + s, QStringLiteral("riservato ") + s, true};
}

// What tells `nome` from what is there later (empty: nothing).
QByteArray segnoDi(const QString &nome)
{
    struct stat st {};
    if (nome.isEmpty() || ::lstat(QFile::encodeName(nome).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(st.st_mode) + ':'
           + QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

// Watches `file` (and `inMezzo`, what stood in the way, when given) for up
// to `ms` by the steady clock: back as soon as either is gone or changed.
// The window says `messaggio` meanwhile.
void attendiCambio(const QString &messaggio, const QString &file, const LetturaBlocco &letto, int ms,
                   const QString &inMezzo = QString())
{
    const QByteArray prima = segnoDi(inMezzo);
    QDeadlineTimer fine(ms);
    AttesaConMessaggio attesa(messaggio, ms);
    while (!fine.hasExpired()) {
        attesa.pausa(100);
        if (LeggiBlocco(file).firma != letto.firma || segnoDi(inMezzo) != prima)
            return;
    }
}

// The question while something is in the way: what (`stato`), what the
// user can do about it, and the choice between waiting and giving up.
QString domandaInUso(const QString &stato, const QString &rimedio)
{
    return QStringLiteral("L'archivio delle dichiarazioni %1.\r\n").arg(stato)
           + (rimedio.isEmpty() ? QStringLiteral("La cartella dati si trova su un'unità di rete che può essere usata da "
                                                 "una sola postazione alla volta.")
                                : rimedio)
           + QStringLiteral("\r\n\r\nPremere 'Riprova' per attendere che l'archivio sia liberato, 'Annulla' per "
                            "rinunciare.");
}

// One opening's way past the files of other installations.
class Presa {
public:
    Presa(const QString &cartella, const TitolareArchivio &io) : cartella_(cartella), io_(io) {}

    // A lock or mark of this very process (left by an opening that could
    // not give it back), or of a process that the system says has ended.
    bool abbandonato(const LetturaBlocco &l) const
    {
        if (!l.titolare)
            return false;
        const TitolareArchivio &t = *l.titolare;
        const bool mio = t.stessaPostazione() && t.processo == io_.processo && t.avvioProcesso == io_.avvioProcesso
                         && t.avvioSistema == io_.avvioSistema && t.spazioProcessi == io_.spazioProcessi;
        return mio || t.processoTerminato();
    }

    // `file`, found held as `l`, is in the way: taken over when abandoned,
    // watched while it is being written, otherwise the user is asked.
    // Returns to look again; raises when the user gives up.
    void affronta(const QString &file, const LetturaBlocco &l)
    {
        if (l.stato == LetturaBlocco::Stato::Assente)
            return;
        if (abbandonato(l) && subentri_ < kSubentriAutomatici) {
            ++subentri_;
            subentra(file, l);
            return;
        }
        // A file still being written (by an exclusive create) is given a
        // moment by this workstation's own clock, whatever date it bears.
        if (l.stato == LetturaBlocco::Stato::Letto && !l.titolare && MsInvariato(file, l) < attesaScritturaMs) {
            if (!scrittura_)
                scrittura_.emplace(QStringLiteral("Attesa che un'altra postazione finisca di scrivere il blocco "
                                                  "dell'archivio nella cartella '%1'...")
                                       .arg(CartellaPerMessaggio(cartella_)),
                                   attesaScritturaMs);
            scrittura_->pausa(50);
            return;
        }
        scrittura_.reset();
        chiedi(file, l);
    }

    // True when `l` may be passed by in a folder where nothing can be
    // created (where it cannot be taken over): its holder has ended, or the
    // user said to free it.
    bool passabile(const LetturaBlocco &l) const
    {
        return l.stato == LetturaBlocco::Stato::Assente || abbandonato(l)
               || (!liberato_.isEmpty() && l.firma == liberato_);
    }

    // The installations with shared locks that have the archive open: the
    // first mark that is not abandoned, or nullopt.
    std::optional<std::pair<QString, LetturaBlocco>> presenzaAltrui()
    {
        for (int posto = 0; posto < PostiPresenza; ++posto) {
            const QString file = FilePresenza(cartella_, posto);
            const LetturaBlocco l = LeggiBlocco(file);
            if (l.stato == LetturaBlocco::Stato::Assente)
                continue;
            if (abbandonato(l) && SubentraBlocco(file, l))
                continue;
            return std::make_pair(file, l);
        }
        return std::nullopt;
    }

    // A presence mark of this process at a free place; empty in a folder
    // that this installation may not write to (it can then write nothing of
    // the archive either, and only reads); nullopt when the staging folder
    // of another user stands in the way (`intralcio()` names it).
    std::optional<QString> creaPresenza(const QByteArray &mio)
    {
        for (int posto = 0; posto < PostiPresenza; ++posto) {
            const QString file = FilePresenza(cartella_, posto);
            for (int volta = 0; volta < 2; ++volta) {
                int errore = 0;
                const Creazione c = CreaBlocco(file, mio, errore, false, &intralcio_);
                if (c == Creazione::Creato)
                    return file;
                if (c == Creazione::Intralcio)
                    return std::nullopt;
                if (c == Creazione::Errore && (errore == EACCES || errore == EROFS || errore == EPERM))
                    return QString();
                if (c == Creazione::Errore)
                    impossibile(cartella_, errore);
                const LetturaBlocco l = LeggiBlocco(file);
                if (!abbandonato(l) || !SubentraBlocco(file, l))
                    break;
            }
        }
        throw fv::FvError(ErrDbImpossibileAprire, kSorgente,
                          QStringLiteral("L'archivio della cartella '%1' è aperto da troppe postazioni.")
                              .arg(QDir::toNativeSeparators(cartella_)));
    }

    // The staging folder of another user that kept the last creation from
    // being made.
    Intralcio &intralcio() { return intralcio_; }

    // That staging folder is in the way: the user is told what it is, whose
    // and why, and what can be done; returns to look again once it changes
    // (or after the wait), raises when the user gives up.
    void chiediIntralcio()
    {
        subentri_ = 0;
        const Ostacolo o = descrivi(QString(), LetturaBlocco(), intralcio_);
        if (fv::MsgBox(domandaInUso(o.stato, intralcio_.rimedio), fv::vbRetryCancel | fv::vbExclamation, kTitolo)
            == fv::vbRetry) {
            attendiCambio(QStringLiteral("Attesa che la cartella '%1' dell'utente %2 sia liberata...")
                              .arg(CartellaPerMessaggio(intralcio_.nome), intralcio_.proprietario),
                          QString(), LetturaBlocco(), attesaRiprovaMs, intralcio_.nome);
            return;
        }
        throw fv::FvError(ErrDbBloccato, kSorgente,
                          QStringLiteral("L'archivio delle dichiarazioni %1 e non è stato aperto.").arg(o.stato));
    }

    int assenze = 0;

private:
    void subentra(const QString &file, const LetturaBlocco &l)
    {
        Intralcio inMezzo;
        if (!SubentraBlocco(file, l, &inMezzo) && !inMezzo.vuoto()) {
            inMezzo_ = inMezzo;
            firmaInMezzo_ = l.firma;
            // What this user cannot move is not tried again without the
            // user: it is told at once.
            if (!inMezzo.spostabile)
                subentri_ = kSubentriAutomatici;
        }
    }

    void chiedi(const QString &file, const LetturaBlocco &l)
    {
        subentri_ = 0;
        // What kept the last take-over of this very lock from its turn, while
        // it is still there.
        Intralcio inMezzo;
        struct stat st {};
        if (l.firma == firmaInMezzo_ && !inMezzo_.vuoto()
            && ::lstat(QFile::encodeName(inMezzo_.nome).constData(), &st) == 0)
            inMezzo = inMezzo_;
        const Ostacolo o = descrivi(file, l, inMezzo);
        // Whether the holder still runs is known only on its own system:
        // elsewhere the user decides. What stands in the way and this user
        // cannot move is no choice of the user's, nor is a take-over the user
        // already confirmed that something kept from being done: the
        // question says what can be done instead.
        const bool liberabile = !l.cartella && (!l.titolare || l.titolare->vita() != TitolareArchivio::Vita::Vivo)
                                && (inMezzo.vuoto() || (inMezzo.spostabile && l.firma != liberato_));
        QString domanda = domandaInUso(o.stato, inMezzo.rimedio);
        if (liberabile)
            domanda += o.postazione
                           ? QStringLiteral("\r\nSe su quella postazione il programma non è più in esecuzione (ad "
                                            "esempio dopo uno spegnimento improvviso), premere 'Annulla': sarà chiesto "
                                            "se liberare l'archivio.")
                           : QStringLiteral("\r\nSe nessuna postazione sta usando l'archivio (ad esempio se il file è "
                                            "rimasto dopo uno spegnimento improvviso), premere 'Annulla': sarà chiesto "
                                            "se liberare l'archivio.");
        if (fv::MsgBox(domanda, fv::vbRetryCancel | fv::vbExclamation, kTitolo) == fv::vbRetry) {
            attendiCambio(QStringLiteral("Attesa che l'archivio delle dichiarazioni nella cartella '%1' sia "
                                         "liberato...")
                              .arg(CartellaPerMessaggio(cartella_)),
                          file, l, attesaRiprovaMs, inMezzo.nome);
            return;
        }
        if (liberabile) {
            const QString conferma =
                QStringLiteral("Liberare l'archivio %1?\r\n").arg(o.soggetto)
                + (o.postazione ? QStringLiteral("Farlo solo se su quella postazione il programma non è in esecuzione: "
                                                 "altrimenti le dichiarazioni salvate dalle due postazioni potrebbero "
                                                 "andare perse.")
                                : QStringLiteral("Farlo solo se nessuna postazione sta usando l'archivio: altrimenti le "
                                                 "dichiarazioni salvate da due postazioni potrebbero andare perse."));
            if (fv::MsgBox(conferma, fv::vbYesNo | fv::vbQuestion | fv::vbDefaultButton2, kTitolo) == fv::vbYes) {
                liberato_ = l.firma;
                subentra(file, l);
                return;
            }
        }
        throw fv::FvError(ErrDbBloccato, kSorgente,
                          QStringLiteral("L'archivio delle dichiarazioni %1 e non è stato aperto.").arg(o.stato));
    }

    QString cartella_;
    TitolareArchivio io_;
    int subentri_ = 0;
    QByteArray liberato_;     // the lock the user said to free
    Intralcio inMezzo_;       // what stood at the turn's name when taking over
    Intralcio intralcio_;     // the staging folder that kept a creation from being made
    QByteArray firmaInMezzo_; // the lock it kept from being taken over
    std::optional<AttesaConMessaggio> scrittura_; // the wait for a lock being written
};

} // namespace

bool ArchivioUnaPostazioneAllaVolta(const QString &cartella)
{
    return !CartellaConBlocchiCondivisi(cartella, fonteMontaggi());
}

void ImpostaFonteMontaggi(const FonteUnita &fonte)
{
    fonteMontaggi() = fonte;
}

void DimenticaPagineInMemoria(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void BloccoArchivio::ImpostaAttesaRiprova(int millisecondi)
{
    attesaRiprovaMs = millisecondi;
}

void BloccoArchivio::ImpostaAttesaScrittura(int millisecondi)
{
    attesaScritturaMs = millisecondi;
}

std::unique_ptr<BloccoArchivio> BloccoArchivio::Prendi(const QString &cartella, bool unaPostazione)
{
    const QString file = fv::places::withSlash(cartella) + FileBloccoArchivio;
    const TitolareArchivio io = TitolareArchivio::Corrente();
    const QByteArray mio = io.testo();
    Presa presa(cartella, io);
    for (;;) {
        if (!unaPostazione) {
            // The mark first, then the lock: of this opening and a one-at-a-
            // time installation's taking the lock, one sees the other.
            const std::optional<QString> segno = presa.creaPresenza(mio);
            if (!segno) {
                presa.chiediIntralcio();
                continue;
            }
            const QString &presenza = *segno;
            const LetturaBlocco l = LeggiBlocco(file);
            // In a folder where nothing can be created (no mark), a lock of
            // a holder that has ended cannot be taken over: the archive is
            // opened as without it.
            if (l.stato == LetturaBlocco::Stato::Assente || (presenza.isEmpty() && presa.passabile(l)))
                return std::unique_ptr<BloccoArchivio>(new BloccoArchivio(presenza, mio, false));
            if (!presenza.isEmpty())
                RilasciaBlocco(presenza, mio);
            presa.affronta(file, l);
            continue;
        }

        int errore = 0;
        const Creazione c = CreaBlocco(file, mio, errore, true, &presa.intralcio());
        if (c == Creazione::Errore)
            impossibile(cartella, errore);
        if (c == Creazione::Intralcio) {
            presa.chiediIntralcio();
            continue;
        }
        if (c == Creazione::Creato) {
            const auto altrui = presa.presenzaAltrui();
            if (!altrui)
                return std::unique_ptr<BloccoArchivio>(new BloccoArchivio(file, mio, true));
            RilasciaBlocco(file, mio);
            presa.affronta(altrui->first, altrui->second);
            continue;
        }
        const LetturaBlocco l = LeggiBlocco(file);
        if (l.stato == LetturaBlocco::Stato::Assente) {
            // Given back meanwhile (or what was kept of it was stale): again.
            if (++presa.assenze > kAssenze)
                impossibile(cartella, EAGAIN);
            if (presa.assenze > 3)
                QThread::msleep(20);
            continue;
        }
        presa.assenze = 0;
        presa.affronta(file, l);
    }
}

std::unique_ptr<BloccoArchivio> BloccoArchivio::PresenzaSenzaChiedere(const QString &cartella)
{
    const TitolareArchivio io = TitolareArchivio::Corrente();
    const QByteArray mio = io.testo();
    try {
        Presa presa(cartella, io);
        const std::optional<QString> segno = presa.creaPresenza(mio);
        if (!segno)
            return nullptr;
        const QString &presenza = *segno;
        const LetturaBlocco l = LeggiBlocco(fv::places::withSlash(cartella) + FileBloccoArchivio);
        if (l.stato == LetturaBlocco::Stato::Assente || (presenza.isEmpty() && presa.passabile(l)))
            return std::unique_ptr<BloccoArchivio>(new BloccoArchivio(presenza, mio, false));
        if (!presenza.isEmpty())
            RilasciaBlocco(presenza, mio);
    } catch (const fv::FvError &) {
        // The opening tells.
    }
    return nullptr;
}

BloccoArchivio::~BloccoArchivio()
{
    Rilascia();
}

void BloccoArchivio::Rilascia()
{
    if (rilasciato_ || file_.isEmpty())
        return;
    rilasciato_ = true;
    // Only this process's own: another installation may have taken it over.
    RilasciaBlocco(file_, testo_);
}

} // namespace dicor
