/*
 * Opens a compiled help file through chm_lib and answers questions about it from two things taken
 * at construction: the open handle and the list of ordinary stored names. Names pass through
 * resolve() to reach their stored spelling, read() fetches the bytes, and decodeTopic() turns them
 * into text. The title, the default topic and the names of the contents and index files come from
 * the records of /#SYSTEM, with guesses from the file list where a record is of no use. Nothing
 * read is kept, so each question goes back to the archive.
 */
#include "classlib/ChmArchive.h"
#include "platform/Cp1252.h"
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <chm_lib.h>

namespace {

// A stored file larger than this is not read (a damaged file could claim any size).
constexpr LONGUINT64 kMaxObject = 64ull * 1024 * 1024;

// Callback of chm_enumerate; context is the QStringList to fill. Folders (a final "/"), the
// format's own files ("/#...", "/$...") and names without a leading "/" are left out, so later
// loops over files_ meet only ordinary content.
int collect(struct chmFile *, struct chmUnitInfo *ui, void *context)
{
    auto *names = static_cast<QStringList *>(context);
    const QString name = QString::fromUtf8(ui->path);
    if (name.startsWith(u'/') && !name.endsWith(u'/') && !name.startsWith(QStringLiteral("/#"))
        && !name.startsWith(QStringLiteral("/$")))
        names->append(name);
    // Any other answer would end the enumeration early and leave the list short.
    return CHM_ENUMERATOR_CONTINUE;
}

QString unescape(QString s)
{
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(QStringLiteral("&#x27;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // The ampersand comes last so that text is unescaped only once: "&amp;lt;" gives "&lt;". Done
    // first, it would go on to become "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// The head goes first, with its title and scripts, so a search sees only what follows it. Entities
// are decoded after the tags are gone; otherwise an escaped "&lt;b&gt;" would be taken for a tag
// and lost.
QString stripTags(const QString &html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression head(QStringLiteral("<head.*</head>"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString t = html;
    t.remove(head);
    // A space, not nothing, so that "<td>uno</td><td>due</td>" gives "uno due" and not one joined
    // word.
    t.replace(tags, QStringLiteral(" "));
    return unescape(t).simplified();
}

} // namespace

ChmArchive::ChmArchive(const QString &path) : path_(path)
{
    if (!QFile::exists(path))
        return;
    // chm_open gives null for a file it cannot read as an archive. handle_ then stays null and
    // files_ empty, which makes read() answer nullopt and resolve() an empty name.
    handle_ = chm_open(QFile::encodeName(path).constData());
    if (handle_)
        chm_enumerate(handle_, CHM_ENUMERATE_ALL, collect, &files_);
}

ChmArchive::~ChmArchive()
{
    if (handle_)
        chm_close(handle_);
}

QStringList ChmArchive::files() const { return files_; }

QString ChmArchive::resolve(const QString &name) const
{
    QString n = name;
    // The anchor is cut before percent-decoding, so an encoded "%23" stays part of the name. For
    // example "./My%20Page.htm#top" becomes "./My Page.htm", then "/My Page.htm".
    const qsizetype hash = n.indexOf(u'#');
    if (hash >= 0)
        n.truncate(hash);
    n = QUrl::fromPercentEncoding(n.toUtf8());
    while (n.startsWith(QStringLiteral("./")))
        n.remove(0, 2);
    if (!n.startsWith(u'/'))
        n.prepend(u'/');
    // If two stored names differ only in case, the first one enumerated is taken.
    for (const QString &f : files_)
        if (f.compare(n, Qt::CaseInsensitive) == 0)
            return f;
    // Special files (#SYSTEM, the sitemaps) are not listed but can be read.
    return QString();
}

std::optional<QByteArray> ChmArchive::read(const QString &name) const
{
    if (!handle_)
        return std::nullopt;
    // A name that is not in the list is tried as given, with a leading "/". This is how "/#SYSTEM"
    // is reached: resolve() cuts it at "#" and finds nothing.
    QString stored = resolve(name);
    if (stored.isEmpty())
        stored = name.startsWith(u'/') ? name : u'/' + name;
    chmUnitInfo ui;
    if (chm_resolve_object(handle_, stored.toUtf8().constData(), &ui) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // The size comes from the archive's own directory, so it is checked before it decides how much
    // memory to allocate.
    if (ui.length > kMaxObject)
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(ui.length), '\0');
    // An empty stored file is a valid result, distinct from nullopt; without this return, the zero
    // bytes retrieved below would count as a failure.
    if (ui.length == 0)
        return data;
    const LONGINT64 got = chm_retrieve_object(handle_, &ui, reinterpret_cast<unsigned char *>(data.data()), 0,
                                              static_cast<LONGINT64>(ui.length));
    if (got <= 0)
        return std::nullopt;
    // Fewer bytes than announced may arrive; the unfilled tail is cut off.
    data.truncate(static_cast<qsizetype>(got));
    return data;
}

// Walks the records that follow the 4-byte header: code and length, two bytes each with the low
// byte first, then the data. Bytes 03 00 05 00 start a record with code 3 and 5 bytes of data. The
// first record with the wanted code answers; a missing one gives an empty string.
QString ChmArchive::systemText(int code) const
{
    const std::optional<QByteArray> sys = read(QStringLiteral("/#SYSTEM"));
    if (!sys || sys->size() < 4)
        return QString();
    const auto *b = reinterpret_cast<const unsigned char *>(sys->constData());
    qsizetype at = 4; // version
    while (at + 4 <= sys->size()) {
        const int c = b[at] | b[at + 1] << 8;
        const int len = b[at + 2] | b[at + 3] << 8;
        at += 4;
        // A record that claims to run past the end stops the walk, so mid() and the next step stay
        // within the data.
        if (at + len > sys->size())
            break;
        if (c == code) {
            QByteArray text = sys->mid(at, len);
            // The text ends at its first NUL; whatever follows within the record is dropped.
            const qsizetype nul = text.indexOf('\0');
            if (nul >= 0)
                text.truncate(nul);
            return ChmArchive::decodeTopic(text);
        }
        at += len;
    }
    return QString();
}

QString ChmArchive::defaultTopic() const
{
    // The topic named by record 2 counts only if the archive lists it. Otherwise the usual start
    // page names are tried in order, then the first HTML file listed.
    const QString fromSystem = resolve(systemText(2));
    if (!systemText(2).isEmpty() && !fromSystem.isEmpty())
        return fromSystem;
    for (const char *guess : {"/index.htm", "/index.html", "/default.htm", "/default.html"}) {
        const QString r = resolve(QLatin1String(guess));
        if (!r.isEmpty())
            return r;
    }
    for (const QString &f : files_)
        if (f.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) || f.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
            return f;
    return QString();
}

QString ChmArchive::title() const { return systemText(3); }

// Reads the file named by the given system record or, when there is no such record or it cannot be
// read, the first listed file with the suffix. Nested <ul> lists give the depth and each <object>
// gives one entry, in document order.
QList<ChmArchive::Entry> ChmArchive::sitemap(int systemCode, const QString &suffix) const
{
    QString file = systemText(systemCode);
    std::optional<QByteArray> data = file.isEmpty() ? std::nullopt : read(file);
    if (!data)
        for (const QString &f : files_)
            if (f.endsWith(suffix, Qt::CaseInsensitive)) {
                data = read(f);
                break;
            }
    QList<Entry> out;
    if (!data)
        return out;
    const QString text = decodeTopic(*data);
    // Matches an opening or closing list tag, or a whole object with its body in group 2. The body
    // match is the shortest one, so two neighbouring objects are not taken as one.
    static const QRegularExpression token(
        QStringLiteral("<(/?)ul\\b[^>]*>|<object\\b[^>]*>(.*?)</object>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression param(
        QStringLiteral("<param\\s+name\\s*=\\s*\"([^\"]*)\"\\s+value\\s*=\\s*\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    // Starts at -1 so that the first <ul> brings it to 0: in <ul> A <ul> B, A gets depth 0 and B
    // depth 1.
    int depth = -1;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedView(0).startsWith(u'<') && m.capturedView(0).mid(1, 2).compare(u"ul", Qt::CaseInsensitive) == 0) {
            ++depth;
            continue;
        }
        if (m.capturedView(0).mid(1, 3).compare(u"/ul", Qt::CaseInsensitive) == 0) {
            --depth;
            continue;
        }
        Entry e;
        // An object outside any list, or after one </ul> too many, counts as outermost.
        e.depth = std::max(0, depth);
        for (auto p = param.globalMatch(m.captured(2)); p.hasNext();) {
            const QRegularExpressionMatch pm = p.next();
            // The first Name is the caption; later ones in the same object do not replace it.
            if (pm.captured(1).compare(QStringLiteral("Name"), Qt::CaseInsensitive) == 0 && e.name.isEmpty())
                e.name = unescape(pm.captured(2));
            else if (pm.captured(1).compare(QStringLiteral("Local"), Qt::CaseInsensitive) == 0)
                e.local = resolve(unescape(pm.captured(2)));
        }
        // Objects without a Name, such as one holding only settings for the whole map, give no
        // entry.
        if (!e.name.isEmpty())
            out.append(e);
    }
    return out;
}

QList<ChmArchive::Entry> ChmArchive::contents() const { return sitemap(0, QStringLiteral(".hhc")); }
QList<ChmArchive::Entry> ChmArchive::index() const { return sitemap(1, QStringLiteral(".hhk")); }

QString ChmArchive::topicTitle(const QString &name) const
{
    const std::optional<QByteArray> data = read(name);
    if (data) {
        static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = title.match(decodeTopic(*data));
        // A missing or blank title falls through to the stored name without its "/", which is
        // empty when the name is unknown.
        if (m.hasMatch() && !m.captured(1).trimmed().isEmpty())
            return unescape(m.captured(1).simplified());
    }
    return resolve(name).mid(1);
}

// Reads and decodes each HTML topic anew on every call, so the cost grows with the archive. Words
// match as parts of longer words too ("art" finds "parte") and may stand anywhere in the topic, in
// any order.
QList<ChmArchive::Entry> ChmArchive::search(const QString &query) const
{
    QList<Entry> out;
    const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return out;
    for (const QString &f : files_) {
        if (!f.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) && !f.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
            continue;
        const std::optional<QByteArray> data = read(f);
        if (!data)
            continue;
        const QString html = decodeTopic(*data);
        const QString text = stripTags(html);
        bool all = true;
        for (const QString &w : words)
            all = all && text.contains(w, Qt::CaseInsensitive);
        if (all)
            out.append(Entry{topicTitle(f), f, 0});
    }
    return out;
}

QString ChmArchive::decodeTopic(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error too, instead of being held
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs on conversion to QString, so the type must stay spelled out: with auto,
    // hasError() would be asked before any byte was decoded.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // One bad sequence sends the whole text to Windows-1252: a lone byte E8 before a plain letter
    // is not UTF-8, but is "è" there.
    return fv::cp1252::decode(bytes);
}
