#pragma once
// Files that come from outside the program (the exports of another program,
// a file the user names): read so that nothing in them, nor what the name
// points at, can hang, fill or fool the program.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>

class QIODevice;

namespace fv::outside {

// The reasons the system gives, as the program's messages word them after a
// colon, in Italian: "permesso negato", "spazio esaurito sul disco", ...
// Every reason the program shows goes through these, never the system's own
// text (which is English).
//
// The reason of the error number `errnum` (errno); an error without a
// phrase of its own is "errore di sistema N".
QString systemReason(int errnum);
// Why an operation on `file` (a QFile, a QSaveFile, any device of Qt)
// failed: the reason of the system's error behind it, else what kind of
// operation failed. Empty when nothing failed.
QString fileReason(const QIODevice &file);
// The reason an exception of the standard library carries: the system's
// error of a std::system_error, a lack of memory, else its own text.
QString exceptionReason(const std::exception &e);

enum class ReadResult {
    Ok,
    Missing,
    NotRegular, // a folder, device, FIFO or socket (links are followed)
    TooLarge,   // more than the limit
    Unreadable, // the system refused it; see FileRead::error
};

struct FileRead {
    ReadResult result = ReadResult::Missing;
    QByteArray bytes;   // the whole file when result is Ok
    QString error;      // the system's reason when Unreadable
};

// Whether a symbolic link at the name itself is followed.
enum class Links { Follow, Refuse };

// The bytes of `path` when, after following links, it is a regular file of
// at most `limit` bytes. Never blocks on a FIFO or a device, and never reads
// more than limit + 1 bytes, whatever size the file claims. With
// Links::Refuse a link at the name is NotRegular, whatever it leads to.
FileRead readFile(const QString &path, qint64 limit, Links links = Links::Follow);

// Whether `path` can be opened now to be read, judged as readFile judges it
// (links followed; a device or a FIFO is never opened) but whatever its size
// and without reading it: Ok, or why not. For a reader that reads the file
// its own way and names the reason when it cannot.
FileRead checkReadable(const QString &path);

// Why a file from outside cannot be read, as the program's messages and logs
// word it after a colon: "il file non esiste ...", a folder, a device, too
// large for `limit` (the limit readFile was given), or the system's reason.
// Empty when `read` is Ok.
QString readFailure(const QString &path, const FileRead &read, qint64 limit);
// The reason of a name that is a folder (or a link to one), not a file.
inline const QString FolderReason = QStringLiteral("il nome non indica un file ordinario: è una cartella, non un file");

// Whether the names `a` and `b` reach one and the same file once links are
// followed: the same device and node, judged by the files and not by their
// names (so two spellings of one name on a file system that ignores letter
// case, a link, a chain of links and a hard link all count). False when
// either cannot be looked at.
bool sameFile(const QString &a, const QString &b);

// How a text file is written.
enum class TextKind {
    Cp1252, // Windows-1252 (plain ASCII included)
    Utf8,   // UTF-8 with or without its byte order mark
    Utf16,  // UTF-16, either byte order, with or without its mark
    Binary, // not text at all
};

struct Text {
    TextKind kind = TextKind::Cp1252;
    QString text; // empty for Utf16 and Binary
};

// The text of bytes written as UTF-8 (a mark, or valid UTF-8 holding some
// character beyond ASCII) or else as Windows-1252. UTF-16 and anything with
// NUL bytes or control characters in it are told apart, not decoded.
Text decodeText(const QByteArray &bytes);

// How a copy of a file from outside ended.
enum class CopyResult {
    Ok,
    Missing,    // no such file, or a link
    NotRegular, // a folder, device or FIFO (opened, never read)
    Failed,     // the system refused the opening, the reading or the writing; see FileCopy::error
};

struct FileCopy {
    CopyResult result = CopyResult::Missing;
    QString error; // the system's reason when Failed
};

// Copies the regular file `from` into the new file `to` (mode 0600; an
// existing `to` is not replaced). `from` is opened without following a link
// in its last part (a link there is Missing) and without waiting (a FIFO with
// no writer does not hold the copy up); its kind is then judged on the
// opened descriptor, so that a name swapped meanwhile changes nothing: a
// folder, device or FIFO is closed unread (NotRegular), and one the system
// will not open (a socket, a device without its driver) is Failed. Nothing
// but a regular file is ever read. A copy that fails half-way (a full disk,
// a file too large for the folder) leaves nothing at `to` and tells the
// system's reason.
FileCopy copyFile(const QString &from, const QString &to);

// The lines of a text, whatever its line ends (CR LF, LF or CR alone). A
// final line end gives no empty last line.
QStringList splitLines(const QString &text);

} // namespace fv::outside
