#include "platform/Places.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fv::places {

namespace {

QString env(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v ? QString::fromLocal8Bit(v) : QString();
}

bool isPrivateDir(const QString &path)
{
    struct stat st;
    const QByteArray p = QFile::encodeName(path);
    if (lstat(p.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool makePrivateDir(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateDir(path);
}

} // namespace

QString withSlash(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    // A folder written the Windows way already ends with its separator.
    if (!f.endsWith(u'/') && !f.endsWith(u'\\'))
        f += u'/';
    return f;
}

bool ensureDir(const QString &folder)
{
    return QDir().mkpath(folder);
}

QString homeDir()
{
    QString h = env("DICOR_HOME");
    if (h.isEmpty())
        h = QDir::homePath();
    return withSlash(QDir(h).absolutePath());
}

QString configDir()
{
    QString d = env("DICOR_CONFIG_DIR");
    if (d.isEmpty()) {
        QString base = env("XDG_CONFIG_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.config");
        d = base + QStringLiteral("/Dicor2016");
    }
    ensureDir(d);
    return withSlash(QDir(d).absolutePath());
}

QString dataDir()
{
    QString d = env("DICOR_DATA_DIR");
    if (d.isEmpty()) {
        QString base = env("XDG_DATA_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        d = base + QStringLiteral("/Dicor2016");
    }
    ensureDir(d);
    return withSlash(QDir(d).absolutePath());
}

QString programDir()
{
    QString d = env("DICOR_PROGRAM_DIR");
    if (d.isEmpty() && QCoreApplication::instance()) {
        // The program's folder stays where it is while the program runs:
        // asked of the system once (every save reads the layouts beside it).
        static const QString cartellaProgramma = QCoreApplication::applicationDirPath();
        d = cartellaProgramma;
    }
    if (d.isEmpty()) {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            buf[n] = 0;
            d = QFileInfo(QString::fromLocal8Bit(buf)).absolutePath();
        }
    }
    return withSlash(d);
}

namespace {

// The well-known private folder: $DICOR_TMP_DIR, else dicor2016-<uid> under
// the runtime or the system temporary folder.
QString wellKnownDir()
{
    const QString over = env("DICOR_TMP_DIR");
    if (!over.isEmpty()) {
        QDir().mkpath(QFileInfo(over).absolutePath());
        return QDir(over).absolutePath();
    }
    QString base = env("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    return base + QStringLiteral("/dicor2016-") + QString::number(geteuid());
}

} // namespace

QString instanceDir()
{
    const QString d = wellKnownDir();
    return makePrivateDir(d) ? withSlash(d) : QString();
}

QString tempDir()
{
    static QString cachedFor;
    static QString cached;
    const QString wanted = wellKnownDir();
    if (cachedFor == wanted && !cached.isEmpty() && isPrivateDir(cached))
        return withSlash(cached);
    const QString base = QFileInfo(wanted).absolutePath();
    QString candidate = wanted;
    if (!makePrivateDir(candidate)) {
        // Someone else's folder or a link stands there: make a fresh one.
        QByteArray templ = QFile::encodeName(base + QStringLiteral("/dicor2016-XXXXXX"));
        if (char *made = mkdtemp(templ.data()))
            candidate = QFile::decodeName(made);
    }
    cachedFor = wanted;
    cached = candidate;
    return withSlash(cached);
}

} // namespace fv::places
