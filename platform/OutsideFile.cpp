/*
 * Reads files under a size limit, copies them, works out the encoding of their bytes and words
 * failures in Italian. Reading and copying both judge a file by its open descriptor and return a
 * result value, with the system's reason when there is one. systemReason is where errno values, Qt
 * error texts and system exceptions meet. Bytes read here can go on to decodeText and then to
 * splitLines. The functions share no state except a constant table of error texts, built on first
 * use.
 */
#include "platform/OutsideFile.h"
#include "platform/Cp1252.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv::outside {

// Callers must pass errno before another call can change it. On Linux EAGAIN equals EWOULDBLOCK
// and EOPNOTSUPP equals ENOTSUP, so adding the second name as a case would not compile.
QString systemReason(int errnum)
{
    switch (errnum) {
    case EACCES: return QStringLiteral("permesso negato");
    case EPERM: return QStringLiteral("operazione non permessa");
    case ENOENT: return QStringLiteral("il file o la cartella non esiste");
    case EEXIST: return QStringLiteral("il file esiste già");
    case ENOSPC: return QStringLiteral("spazio esaurito sul disco");
    case EDQUOT: return QStringLiteral("spazio concesso sul disco esaurito");
    case EFBIG: return QStringLiteral("file troppo grande");
    case EROFS: return QStringLiteral("il disco è in sola lettura");
    case EISDIR: return QStringLiteral("il nome indica una cartella");
    case ENOTDIR: return QStringLiteral("una parte del percorso non è una cartella");
    case ENOTEMPTY: return QStringLiteral("la cartella non è vuota");
    case ENAMETOOLONG: return QStringLiteral("nome del file troppo lungo");
    case ELOOP: return QStringLiteral("troppi collegamenti simbolici nel percorso");
    case EXDEV: return QStringLiteral("il file non può essere spostato su un altro disco");
    case EBUSY: return QStringLiteral("il file o il dispositivo è in uso");
    case ETXTBSY: return QStringLiteral("il file è in uso");
    case EMFILE: return QStringLiteral("troppi file aperti dal programma");
    case ENFILE: return QStringLiteral("troppi file aperti nel sistema");
    case EIO: return QStringLiteral("errore di lettura o scrittura sul disco");
    case ENXIO:
    case ENODEV: return QStringLiteral("dispositivo non disponibile");
    case ENOMEM: return QStringLiteral("memoria insufficiente");
    case EAGAIN: return QStringLiteral("risorsa momentaneamente non disponibile");
    case EINTR: return QStringLiteral("operazione interrotta");
    case EINVAL: return QStringLiteral("valore non valido");
    case EBADF: return QStringLiteral("file non aperto");
    case ENOLCK: return QStringLiteral("nessun blocco disponibile");
    case ESTALE: return QStringLiteral("il file nella cartella di rete non è più disponibile");
    case ETIMEDOUT: return QStringLiteral("tempo di attesa scaduto");
    case ECONNREFUSED: return QStringLiteral("connessione rifiutata");
    case ECONNRESET: return QStringLiteral("connessione interrotta");
    case ENETUNREACH: return QStringLiteral("rete non raggiungibile");
    case EHOSTUNREACH: return QStringLiteral("computer non raggiungibile");
    // What a network folder's mount answers once its link has gone.
    case ENOTCONN: return QStringLiteral("la cartella di rete non è più collegata al computer che la condivide");
    case EHOSTDOWN: return QStringLiteral("il computer che condivide la cartella è spento o non risponde");
    case ENETDOWN: return QStringLiteral("la rete non è attiva");
    case ENONET: return QStringLiteral("il computer non è collegato alla rete");
    case ENETRESET: return QStringLiteral("la connessione è stata tolta dalla rete");
    case ECONNABORTED: return QStringLiteral("connessione annullata");
    case ESHUTDOWN: return QStringLiteral("la connessione è stata chiusa");
    case ENOLINK: return QStringLiteral("il collegamento con la cartella di rete si è interrotto");
    case ECOMM: return QStringLiteral("errore di comunicazione con il computer che condivide la cartella");
    case EREMOTEIO: return QStringLiteral("errore di lettura o scrittura sul computer che condivide la cartella");
    case EPROTO: return QStringLiteral("errore nel protocollo di rete");
    case EKEYEXPIRED: return QStringLiteral("l'accesso alla cartella di rete è scaduto: occorre autenticarsi di nuovo");
    case ECANCELED: return QStringLiteral("operazione annullata dal sistema");
    case EPIPE: return QStringLiteral("comunicazione interrotta");
    case ENOSYS:
    case EOPNOTSUPP: return QStringLiteral("operazione non disponibile");
    // Keeps the number, so that an unlisted error can still be identified from the message.
    default: return QStringLiteral("errore di sistema %1").arg(errnum);
    }
}

namespace {

// The error numbers by the text Qt gives for them (the system's, or Qt's
// own for a few), so that the reason behind a Qt error text is found.
const QHash<QString, int> &numeriDeiTesti()
{
    // Filled at the first call, under the thread-safe start of a function's static. The texts are
    // those of the language in force at that moment; one that is not found just sends fileReason
    // to its second way.
    static const QHash<QString, int> numeri = [] {
        QHash<QString, int> h;
        // Should two numbers share a text, the higher one replaces the lower.
        for (int n = 1; n < 200; ++n)
            h.insert(qt_error_string(n), n);
        return h;
    }();
    return numeri;
}

} // namespace

// Tries the error text first, because an errno says more than Qt's broad error classes: the text
// for ENOSPC names the full disk, which no class does. An empty result means that the device
// reports no error it can describe.
QString fileReason(const QIODevice &device)
{
    const QString testo = device.errorString();
    if (const auto it = numeriDeiTesti().constFind(testo); it != numeriDeiTesti().constEnd())
        return systemReason(*it);
    // Other devices have no error class to fall back on, so a text that is neither empty nor Qt's
    // default becomes one general reason.
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    if (!file)
        return testo.isEmpty() || testo == QLatin1StringView("Unknown error") ? QString()
                                                                              : QStringLiteral("errore di lettura o scrittura");
    switch (file->error()) {
    case QFileDevice::NoError: return QString();
    case QFileDevice::ReadError: return QStringLiteral("errore di lettura");
    case QFileDevice::WriteError: return QStringLiteral("errore di scrittura");
    case QFileDevice::ResourceError: return QStringLiteral("risorse del sistema insufficienti");
    case QFileDevice::PermissionsError: return systemReason(EACCES);
    case QFileDevice::TimeOutError: return systemReason(ETIMEDOUT);
    case QFileDevice::OpenError:
        // A folder has no class of its own, so the word in Qt's text is what tells it from other
        // failed openings.
        if (testo.contains(QLatin1StringView("directory"), Qt::CaseInsensitive))
            return systemReason(EISDIR);
        return QStringLiteral("il file non può essere aperto");
    case QFileDevice::AbortError: return QStringLiteral("operazione annullata");
    case QFileDevice::RemoveError: return QStringLiteral("il file non può essere eliminato");
    case QFileDevice::RenameError: return QStringLiteral("il file non può essere rinominato");
    case QFileDevice::PositionError: return QStringLiteral("errore di posizionamento nel file");
    case QFileDevice::ResizeError: return QStringLiteral("la dimensione del file non può essere cambiata");
    case QFileDevice::CopyError: return QStringLiteral("il file non può essere copiato");
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError: break;
    }
    return QStringLiteral("errore del sistema sul file");
}

// Gives an Italian reason for system errors and for lack of memory; other exceptions keep their
// own what() text, in whatever language it is.
QString exceptionReason(const std::exception &e)
{
    if (const auto *sistema = dynamic_cast<const std::system_error *>(&e)) {
        const std::error_code c = sistema->code();
        // Under Linux these two categories carry errno values. A number from another category,
        // such as a stream's, would be translated as an unrelated error.
        if (c.category() == std::generic_category() || c.category() == std::system_category())
            return systemReason(c.value());
    }
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return systemReason(ENOMEM);
    return QString::fromLocal8Bit(e.what());
}

namespace {

// With `err` left at 0 the reason stays empty; systemReason(0) would give a message for an error
// that did not happen.
FileRead fails(ReadResult r, int err = 0)
{
    FileRead f;
    f.result = r;
    if (err != 0)
        f.error = systemReason(err);
    return f;
}

// Closes the descriptor when the reading ends, however it ends.
struct Descriptor {
    // -1 means that nothing is held. Code that closes the descriptor itself must set it back to
    // -1, or the destructor would close the same number again, which may by then belong to another
    // file.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens `path` to read it as a regular file of at most `limit` bytes: `d`
// open on it and `st` its state, with Ok, or why not.
FileRead openRegular(const QString &path, qint64 limit, Links links, Descriptor &d, struct stat &st)
{
    if (path.isEmpty())
        return fails(ReadResult::Missing);
    const QByteArray name = QFile::encodeName(path);
    // A look before opening: a device or a FIFO is never opened at all.
    const int rc = links == Links::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    // ENOTDIR counts as missing too: if "a" is a file, nothing can exist at "a/b".
    if (rc != 0)
        return errno == ENOENT || errno == ENOTDIR ? fails(ReadResult::Missing) : fails(ReadResult::Unreadable, errno);
    // With Links::Refuse, lstat has described the link itself and not its target, so a symbolic
    // link ends here.
    if (!S_ISREG(st.st_mode))
        return fails(ReadResult::NotRegular);
    if (st.st_size > limit)
        return fails(ReadResult::TooLarge);

    // Without waiting: should the name be swapped for a FIFO meanwhile, the
    // opening does not wait for a writer, and the check below refuses it.
    d.fd = ::open(name.constData(),
                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0));
    // O_NOFOLLOW concerns the last part of the path alone; links among the folders before it are
    // still followed.
    if (d.fd < 0) {
        if (errno == ELOOP && links == Links::Refuse) // a link put there meanwhile
            return fails(ReadResult::NotRegular);
        return errno == ENOENT ? fails(ReadResult::Missing) : fails(ReadResult::Unreadable, errno);
    }
    // The same checks again, now on the open file, since the name may have come to mean another
    // one after the first look. From here on `st` describes the file that will be read, and
    // readFile sizes its buffer from it.
    if (::fstat(d.fd, &st) != 0)
        return fails(ReadResult::Unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return fails(ReadResult::NotRegular);
    if (st.st_size > limit)
        return fails(ReadResult::TooLarge);
    FileRead f;
    f.result = ReadResult::Ok;
    return f;
}

} // namespace

// Opens the file and closes it again without reading a byte. The largest qint64 stands for "no
// limit", as openRegular does no more than compare with it. The answer holds for that moment: a
// later reading can still fail.
FileRead checkReadable(const QString &path)
{
    Descriptor d;
    struct stat st {};
    return openRegular(path, std::numeric_limits<qint64>::max(), Links::Follow, d, st);
}

// `limit` must be the one the reading was given, since it is used just for the message: 1048576
// gives "oltre 1024 KB".
QString readFailure(const QString &path, const FileRead &read, qint64 limit)
{
    switch (read.result) {
    case ReadResult::Ok:
        return QString();
    case ReadResult::Missing:
        return QStringLiteral("il file non esiste o è un collegamento che non porta a nessun file");
    case ReadResult::NotRegular:
        // The result does not tell a folder from a device, so the name is looked at again.
        if (QFileInfo(path).isDir())
            return FolderReason;
        return QStringLiteral("il nome non indica un file ordinario ma una cartella, un dispositivo o una coda");
    case ReadResult::TooLarge:
        return QStringLiteral("il file è troppo grande (oltre ") + QString::number(limit / 1024)
               + QStringLiteral(" KB)");
    // Goes to the text after the switch, the one that carries the system's reason from
    // `read.error`.
    case ReadResult::Unreadable:
        break;
    }
    return QStringLiteral("il sistema non ne consente la lettura (") + read.error + u')';
}

// Gives the whole content or none of it: a failure part way returns a fresh result without the
// bytes already read.
FileRead readFile(const QString &path, qint64 limit, Links links)
{
    Descriptor d;
    struct stat st {};
    if (FileRead aperto = openRegular(path, limit, links, d, st); aperto.result != ReadResult::Ok)
        return aperto;

    // What the file holds may differ from its size (a file still growing, a
    // file system that tells no size): the reading stops one byte past the
    // limit in any case.
    FileRead f;
    const qint64 massimo = limit + 1;
    // One byte more than the stated size leaves room for the read that finds the end: 5000 bytes
    // get a buffer of 5001. A stated size of 0 gets 4096. Neither goes beyond `limit` + 1.
    f.bytes.resize(qMin<qint64>(massimo, qMax<qint64>(st.st_size + 1, 4096)));
    qint64 letti = 0;
    for (;;) {
        // Growing before the read keeps at least one byte free. A read of zero bytes would return
        // 0 and pass for the end of the file. The size doubles, 4096 to 8192, until the cap.
        if (letti == f.bytes.size()) {
            if (letti >= massimo)
                break;
            f.bytes.resize(qMin<qint64>(massimo, f.bytes.size() * 2));
        }
        const ssize_t n = ::read(d.fd, f.bytes.data() + letti, static_cast<size_t>(f.bytes.size() - letti));
        if (n < 0) {
            // A signal arrived before any data; nothing was lost, so the read is repeated.
            if (errno == EINTR)
                continue;
            return fails(ReadResult::Unreadable, errno);
        }
        if (n == 0)
            break;
        letti += n;
    }
    // The extra byte decides: with a limit of 1000, a file of 1000 bytes passes and one of 1001
    // does not.
    if (letti > limit)
        return fails(ReadResult::TooLarge);
    f.bytes.truncate(letti);
    f.result = ReadResult::Ok;
    return f;
}

// Copies in blocks with no size limit, and takes neither a link as source nor an existing name as
// target. A failure after the target is created removes the partial copy.
FileCopy copyFile(const QString &from, const QString &to)
{
    // Hides the function of the same name above, which builds a FileRead.
    const auto fails = [](CopyResult r, int err = 0) {
        FileCopy c;
        c.result = r;
        if (err != 0)
            c.error = systemReason(err);
        return c;
    };
    if (from.isEmpty() || to.isEmpty())
        return fails(CopyResult::Missing);
    Descriptor in;
    in.fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    // ELOOP is the answer O_NOFOLLOW gets for a link, so a link is Missing here, while readFile
    // with Links::Refuse reports NotRegular.
    if (in.fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? fails(CopyResult::Missing)
                                                                     : fails(CopyResult::Failed, errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return fails(CopyResult::Failed, errno);
    // There was no look before opening: O_NONBLOCK kept a FIFO from waiting for a writer, and it
    // is refused here.
    if (!S_ISREG(st.st_mode))
        return fails(CopyResult::NotRegular);

    const QByteArray target = QFile::encodeName(to);
    Descriptor out;
    // O_EXCL fails if the name exists, even as a link that leads nowhere, so an earlier file is
    // not overwritten. The failure below must not unlink the target, which this call did not
    // create. Mode 0600 leaves the copy to its owner alone.
    out.fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out.fd < 0)
        return fails(CopyResult::Failed, errno);
    // To be used only once the target has been created here. `err` is a copy taken before close
    // and unlink, which may change errno.
    const auto abandon = [&](int err) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(target.constData());
        return fails(CopyResult::Failed, err);
    };
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        if (n == 0)
            break;
        // A write may take part of the block: if 100000 of 262144 bytes are accepted, the next
        // turn continues from there.
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out.fd, buffer.constData() + written, static_cast<size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return abandon(errno);
            }
            written += w;
        }
    }
    // Some file systems tell a lack of room only when the file is closed.
    const int fd = out.fd;
    // Given up before closing, so that the destructor does not close it a second time, even if
    // this close fails.
    out.fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(target.constData());
        return fails(CopyResult::Failed, err);
    }
    FileCopy c;
    c.result = CopyResult::Ok;
    return c;
}

// Tests in order: a UTF-16 mark, NUL bytes, the share of control characters, UTF-8, and
// Windows-1252 for what remains. The text is filled for Utf8 and Cp1252; for Utf16 and Binary only
// the kind is set.
Text decodeText(const QByteArray &bytes)
{
    Text t;
    const auto begins = [&](const char *mark, int n) { return bytes.size() >= n && std::memcmp(bytes.constData(), mark, n) == 0; };
    if (begins("\xFF\xFE", 2) || begins("\xFE\xFF", 2)) {
        t.kind = TextKind::Utf16;
        return t;
    }
    const bool utf8Mark = begins("\xEF\xBB\xBF", 3);
    // Leaves the UTF-8 mark out, so that it neither reaches the text nor shifts the positions
    // counted below.
    const QByteArrayView body = QByteArrayView(bytes).sliced(utf8Mark ? 3 : 0);

    // NUL bytes: on one side of every pair of bytes they are the high half
    // of UTF-16 characters; elsewhere they are data, not text.
    qsizetype nulPari = 0;
    qsizetype nulDispari = 0;
    // Tab, line ends, form feed and 0x1A, the end-of-file mark of DOS, are not counted.
    qsizetype controlli = 0;
    bool oltreAscii = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto b = static_cast<unsigned char>(body[i]);
        // Position tells the byte order: "AB" in little-endian UTF-16 is 41 00 42 00, with both
        // NULs at odd positions; in big-endian they are at even ones.
        if (b == 0)
            ++(i % 2 == 0 ? nulPari : nulDispari);
        else if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A) || b == 0x7F)
            ++controlli;
        else if (b >= 0x80)
            oltreAscii = true;
    }
    if (nulPari + nulDispari > 0) {
        const qsizetype coppie = (body.size() + 1) / 2;
        const qsizetype molti = qMax(nulPari, nulDispari);
        const qsizetype pochi = qMin(nulPari, nulDispari);
        // One side must have a NUL in at least half of the pairs, and the other at most a
        // sixteenth as many. In 100 bytes, 40 and 2 pass (80 >= 50, 32 <= 40); 40 and 3 do not (48
        // > 40).
        t.kind = !utf8Mark && molti * 2 >= coppie && pochi * 16 <= molti ? TextKind::Utf16 : TextKind::Binary;
        return t;
    }
    // A stray control character is tolerated, as the other programs do.
    if (controlli * 100 > body.size()) {
        // More than one byte in a hundred: 2 in 200 are tolerated, 3 are not. Below 100 bytes a
        // single one is enough.
        t.kind = TextKind::Binary;
        return t;
    }
    // Plain ASCII skips this attempt, as it reads the same in UTF-8 and in Windows-1252.
    if (utf8Mark || oltreAscii) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(body);
        if (!utf8.hasError()) {
            t.kind = TextKind::Utf8;
            t.text = std::move(text);
            return t;
        }
        if (utf8Mark) {
            // Marked as UTF-8 but it is not: neither reading would be right.
            t.kind = TextKind::Binary;
            return t;
        }
    }
    // Reached by plain ASCII, by empty input and by unmarked bytes the UTF-8 decoder has rejected.
    t.kind = TextKind::Cp1252;
    t.text = fv::cp1252::decode(body.toByteArray());
    return t;
}

// Takes "\n", "\r" and "\r\n" each as one line end, even mixed. "a\r\nb\n" gives "a" and "b", with
// no empty line after the last end; "a\n\nb" keeps the empty one in the middle, and an empty text
// gives no lines.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        // Passes over the second half of "\r\n", which would otherwise add an empty line.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line without a line end.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// Compares device and inode, because an inode number is unique only within its device. Links are
// followed, so a link and its target are the same file, as are two hard links. False if either
// name cannot be looked up, even when the two names are equal.
bool sameFile(const QString &a, const QString &b)
{
    struct stat primo {}, secondo {};
    return ::stat(QFile::encodeName(a).constData(), &primo) == 0
        && ::stat(QFile::encodeName(b).constData(), &secondo) == 0 && primo.st_dev == secondo.st_dev
        && primo.st_ino == secondo.st_ino;
}

} // namespace fv::outside
