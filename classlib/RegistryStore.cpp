#include "classlib/RegistryStore.h"
#include "platform/Places.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>
#include <QSaveFile>
#include <QtGlobal>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace fvreg {

namespace {

constexpr auto kFormat = "Dicor2016-registry";
constexpr int kLockWaitMs = 20000;

struct Key {
    QString path;
    QList<StoredValue> values;
};

// The keys in their order, with an index by path (letter case folded), so
// that reading a store of many keys takes time in proportion to its size.
struct Model {
    QList<Key> keys;
    QHash<QString, int> index;

    static QString fold(const QString &path) { return path.toCaseFolded(); }

    int find(const QString &path) const { return index.value(fold(path), -1); }
    bool exists(const QString &path) const { return path.isEmpty() || find(path) >= 0; }

    // Adds a key that is not there yet.
    Key &add(const QString &path)
    {
        keys.append(Key{path, {}});
        index.insert(fold(path), keys.size() - 1);
        return keys.last();
    }
    void remove(int i)
    {
        keys.removeAt(i);
        index.clear();
        for (int k = 0; k < keys.size(); ++k)
            index.insert(fold(keys[k].path), k);
    }

    // The key at path, created with its parents when missing.
    Key &ensure(const QString &path)
    {
        const QStringList parts = path.split(u'\\');
        QString sofar;
        int found = -1;
        for (const QString &part : parts) {
            sofar = sofar.isEmpty() ? part : sofar + u'\\' + part;
            found = find(sofar);
            if (found < 0) {
                add(sofar);
                found = keys.size() - 1;
            }
        }
        return keys[found];
    }
};

// The root key itself holds values under the empty path.
Key &keyOrRoot(Model &m, const QString &path)
{
    if (path.isEmpty()) {
        const int i = m.find(QString());
        return i < 0 ? m.add(QString()) : m.keys[i];
    }
    return m.ensure(path);
}

QString env(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v ? QString::fromLocal8Bit(v) : QString();
}

// The folders of the system layer in reading order; setValues writes to the
// first.
QStringList systemDirs()
{
    const QString chosen = env("DICOR_MACHINE_CONFIG_DIR");
    if (!chosen.isEmpty())
        return {fv::places::withSlash(QDir(chosen).absolutePath())};
    QStringList dirs;
    for (const QString &d : env("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d)) // relative entries are ignored, as the XDG rules say
            dirs.append(fv::places::withSlash(QDir::cleanPath(d)) + QStringLiteral("Dicor2016/"));
    if (dirs.isEmpty())
        dirs.append(QStringLiteral("/etc/xdg/Dicor2016/"));
    return dirs;
}

QString userDir(uint32_t root)
{
    return root == RootCurrentUser ? fv::places::configDir() + QStringLiteral("registry/")
                                   : fv::places::dataDir() + QStringLiteral("machine-registry/");
}

const char *rootName(uint32_t root)
{
    switch (root) {
    case RootClassesRoot: return "HKEY_CLASSES_ROOT";
    case RootCurrentUser: return "HKEY_CURRENT_USER";
    case RootLocalMachine: return "HKEY_LOCAL_MACHINE";
    case RootUsers: return "HKEY_USERS";
    case RootCurrentConfig: return "HKEY_CURRENT_CONFIG";
    case RootDynData: return "HKEY_DYN_DATA";
    default: return nullptr;
    }
}

enum class Load { Ok, Damaged, IoError };

Load parse(const QByteArray &data, Model &out)
{
    out = Model();
    if (data.trimmed().isEmpty())
        return Load::Ok; // an empty file holds nothing
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return Load::Damaged;
    const QJsonObject top = doc.object();
    if (top.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)
        || !top.value(QStringLiteral("keys")).isArray())
        return Load::Damaged;
    const QJsonArray keys = top.value(QStringLiteral("keys")).toArray();
    out.keys.reserve(keys.size());
    out.index.reserve(keys.size());
    for (const QJsonValue &kv : keys) {
        if (!kv.isObject())
            return Load::Damaged;
        const QJsonObject ko = kv.toObject();
        if (!ko.value(QStringLiteral("path")).isString() || !ko.value(QStringLiteral("values")).isArray())
            return Load::Damaged;
        Key key{RegistryStore::normalisePath(ko.value(QStringLiteral("path")).toString()), {}};
        for (const QJsonValue &vv : ko.value(QStringLiteral("values")).toArray()) {
            if (!vv.isObject())
                return Load::Damaged;
            const QJsonObject vo = vv.toObject();
            const QJsonValue type = vo.value(QStringLiteral("type"));
            if (!vo.value(QStringLiteral("name")).isString() || !type.isDouble())
                return Load::Damaged;
            const double t = type.toDouble();
            if (t < 0 || t > 4294967295.0 || t != static_cast<double>(static_cast<uint32_t>(t)))
                return Load::Damaged;
            StoredValue v;
            v.name = vo.value(QStringLiteral("name")).toString();
            v.type = static_cast<uint32_t>(t);
            if (isTextType(v.type)) {
                if (!vo.value(QStringLiteral("text")).isString())
                    return Load::Damaged;
                v.text = vo.value(QStringLiteral("text")).toString();
            } else {
                if (!vo.value(QStringLiteral("hex")).isString())
                    return Load::Damaged;
                const QByteArray hex = vo.value(QStringLiteral("hex")).toString().toLatin1();
                if (hex.size() % 2 != 0)
                    return Load::Damaged;
                for (char c : hex)
                    if (!std::isxdigit(static_cast<unsigned char>(c)))
                        return Load::Damaged;
                v.bytes = QByteArray::fromHex(hex);
            }
            key.values.append(v);
        }
        if (out.find(key.path) >= 0)
            return Load::Damaged; // the same key twice
        out.add(key.path).values = std::move(key.values);
    }
    return Load::Ok;
}

Load load(const QString &file, Model &out)
{
    out = Model();
    QFile f(file);
    if (!f.exists())
        return Load::Ok;
    if (!f.open(QIODevice::ReadOnly))
        return Load::IoError;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Load::IoError;
    const Load r = parse(data, out);
    if (r == Load::Damaged)
        qWarning("Registro delle impostazioni danneggiato, lasciato intatto: %s", qPrintable(file));
    return r;
}

QByteArray serialise(const Model &m)
{
    QJsonArray keys;
    for (const Key &k : m.keys) {
        QJsonArray values;
        for (const StoredValue &v : k.values) {
            QJsonObject vo;
            vo.insert(QStringLiteral("name"), v.name);
            vo.insert(QStringLiteral("type"), static_cast<double>(v.type));
            if (isTextType(v.type))
                vo.insert(QStringLiteral("text"), v.text);
            else
                vo.insert(QStringLiteral("hex"), QString::fromLatin1(v.bytes.toHex()));
            values.append(vo);
        }
        QJsonObject ko;
        ko.insert(QStringLiteral("path"), k.path);
        ko.insert(QStringLiteral("values"), values);
        keys.append(ko);
    }
    QJsonObject top;
    top.insert(QStringLiteral("format"), QLatin1String(kFormat));
    top.insert(QStringLiteral("keys"), keys);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

struct Modes {
    QFileDevice::Permissions folder, file;
};

Modes modesOf(Layer layer)
{
    constexpr auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr auto everyone = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    constexpr auto enter = QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (layer == Layer::System)
        return {owner | QFileDevice::ExeOwner | everyone | enter, owner | everyone};
    return {owner | QFileDevice::ExeOwner, owner};
}

// Creates the missing folders down to folder with the given mode whatever the
// umask; folders that exist are left as they are.
bool makeFolders(const QString &folder, QFileDevice::Permissions mode)
{
    QStringList missing;
    for (QString f = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo(f).exists();
         f = QFileInfo(f).path()) {
        if (f == QFileInfo(f).path())
            return false; // not even the root folder is there
        missing.prepend(f);
    }
    for (const QString &f : missing) {
        if (!QDir().mkdir(f) && !QFileInfo(f).isDir())
            return false;
        QFile::setPermissions(f, mode);
    }
    return QFileInfo(folder).isDir();
}

bool save(const QString &file, const Model &m, QFileDevice::Permissions mode)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(mode);
    const QByteArray data = serialise(m);
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString fileIn(Layer layer, uint32_t root)
{
    return layer == Layer::User ? RegistryStore::fileFor(root) : RegistryStore::systemFileFor(root);
}

// Runs change on the latest content of the root's file under the store's
// lock and writes the outcome when change answers Ok.
template <typename F>
StoreStatus modify(uint32_t root, F change, Layer layer = Layer::User)
{
    const QString file = fileIn(layer, root);
    if (file.isEmpty())
        return StoreStatus::NoRoot;
    const Modes modes = modesOf(layer);
    if (!makeFolders(QFileInfo(file).absolutePath(), modes.folder))
        return StoreStatus::IoError;
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return StoreStatus::IoError;
    Model m;
    switch (load(file, m)) {
    case Load::Damaged: return StoreStatus::Damaged;
    case Load::IoError: return StoreStatus::IoError;
    case Load::Ok: break;
    }
    const StoreStatus st = change(m);
    if (st != StoreStatus::Ok)
        return st;
    return save(file, m, modes.file) ? StoreStatus::Ok : StoreStatus::IoError;
}

// The last content read of each store file, reused while the file is the
// same one: a writer always puts a new file in place, so its identity, size
// and time tell whether it changed.
struct Cached {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    Model model;
};

bool sameFile(const Cached &c, const struct stat &st)
{
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && c.mtime.tv_sec == st.st_mtim.tv_sec
           && c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

bool read(const QString &file, Model &m)
{
    static std::mutex guard;
    static QHash<QString, Cached> cache;
    if (file.isEmpty())
        return false;
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return load(file, m) == Load::Ok; // missing (nothing in it) or unreadable
    {
        const std::lock_guard<std::mutex> lock(guard);
        const auto it = cache.constFind(file);
        if (it != cache.cend() && sameFile(*it, st)) {
            m = it->model; // shared, not copied
            return true;
        }
    }
    // Taken before reading: a file replaced meanwhile is read again next time.
    if (load(file, m) != Load::Ok)
        return false;
    const std::lock_guard<std::mutex> lock(guard);
    cache.insert(file, Cached{st.st_dev, st.st_ino, st.st_size, st.st_mtim, m});
    return true;
}

int findValue(const Key &k, const QString &name)
{
    for (int i = 0; i < k.values.size(); ++i)
        if (k.values[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The layers of root that can be read, the user's own first; a file that
// cannot be read is left out.
QList<Model> layers(uint32_t root)
{
    QList<Model> found;
    const QString own = RegistryStore::fileFor(root);
    if (own.isEmpty())
        return found;
    QStringList files{own};
    const QString name = QFileInfo(own).fileName();
    for (const QString &d : systemDirs())
        files.append(d + name);
    for (const QString &file : files) {
        Model m;
        if (read(file, m))
            found.append(m);
    }
    return found;
}

// The key's values in every layer: the upper layer's first, then those of
// lower layers whose names it does not hold; nullopt when no layer has the key.
std::optional<QList<StoredValue>> merged(const QList<Model> &all, const QString &path)
{
    std::optional<QList<StoredValue>> out;
    for (const Model &m : all) {
        if (!m.exists(path))
            continue;
        if (!out)
            out.emplace();
        const int k = m.find(path);
        if (k < 0)
            continue; // the root key without values of its own
        const int upper = int(out->size());
        for (const StoredValue &v : m.keys[k].values) {
            bool shadowed = false;
            for (int i = 0; i < upper && !shadowed; ++i)
                shadowed = (*out)[i].name.compare(v.name, Qt::CaseInsensitive) == 0;
            if (!shadowed)
                out->append(v);
        }
    }
    return out;
}

} // namespace

bool isTextType(uint32_t type)
{
    return type == 1 || type == 2 || type == 7;
}

QString RegistryStore::fileFor(uint32_t root)
{
    const char *name = rootName(root);
    if (!name)
        return QString();
    return userDir(root) + QLatin1String(name) + QStringLiteral(".json");
}

QString RegistryStore::systemFileFor(uint32_t root)
{
    const char *name = rootName(root);
    if (!name)
        return QString();
    return systemDirs().constFirst() + QLatin1String(name) + QStringLiteral(".json");
}

QString RegistryStore::normalisePath(const QString &path)
{
    if (!path.startsWith(u'\\') && !path.endsWith(u'\\') && !path.contains(QLatin1String("\\\\")))
        return path; // the form it is kept in already
    return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

bool RegistryStore::keyExists(uint32_t root, const QString &path)
{
    const QString p = normalisePath(path);
    for (const Model &m : layers(root))
        if (m.exists(p))
            return true;
    return false;
}

std::optional<StoredValue> RegistryStore::value(uint32_t root, const QString &path, const QString &name)
{
    const QString p = normalisePath(path);
    for (const Model &m : layers(root)) {
        const int k = m.find(p);
        if (k < 0)
            continue;
        const int v = findValue(m.keys[k], name);
        if (v >= 0)
            return m.keys[k].values[v];
    }
    return std::nullopt;
}

std::optional<QList<StoredValue>> RegistryStore::values(uint32_t root, const QString &path)
{
    return merged(layers(root), normalisePath(path));
}

std::optional<QList<StoredValue>> RegistryStore::valuesBeside(uint32_t root, const QString &path,
                                                               const QString &name)
{
    const QString p = normalisePath(path);
    for (const Model &m : layers(root)) {
        const int k = m.find(p);
        if (k >= 0 && findValue(m.keys[k], name) >= 0)
            return m.keys[k].values;
    }
    return std::nullopt;
}

QString RegistryStore::textOf(const QList<StoredValue> &values, const QString &name)
{
    for (const StoredValue &v : values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return isTextType(v.type) ? v.text : QString();
    return QString();
}

std::optional<QList<StoredValue>> RegistryStore::valuesIn(Layer layer, uint32_t root, const QString &path)
{
    Model m;
    if (!read(fileIn(layer, root), m))
        return std::nullopt;
    return merged({m}, normalisePath(path));
}

std::optional<QStringList> RegistryStore::subkeys(uint32_t root, const QString &path)
{
    const QString p = normalisePath(path);
    const QList<Model> all = layers(root);
    bool exists = false;
    QStringList names;
    QSet<QString> seen;
    const QString prefix = p.isEmpty() ? QString() : p + u'\\';
    for (const Model &m : all) {
        if (!m.exists(p))
            continue;
        exists = true;
        for (const Key &k : m.keys) {
            if (k.path.isEmpty() || !k.path.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            const QString rest = k.path.mid(prefix.size());
            if (!rest.isEmpty() && !rest.contains(u'\\') && !seen.contains(Model::fold(rest))) {
                seen.insert(Model::fold(rest));
                names.append(rest);
            }
        }
    }
    if (!exists)
        return std::nullopt;
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

StoreStatus RegistryStore::createKey(uint32_t root, const QString &path)
{
    const QString p = normalisePath(path);
    return modify(root, [&](Model &m) {
        keyOrRoot(m, p);
        return StoreStatus::Ok;
    });
}

StoreStatus RegistryStore::deleteKey(uint32_t root, const QString &path)
{
    const QString p = normalisePath(path);
    if (p.isEmpty())
        return fileFor(root).isEmpty() ? StoreStatus::NoRoot : StoreStatus::Refused;
    return modify(root, [&](Model &m) {
        const int k = m.find(p);
        if (k < 0)
            return StoreStatus::NotFound;
        const QString prefix = p + u'\\';
        for (const Key &other : m.keys)
            if (other.path.startsWith(prefix, Qt::CaseInsensitive))
                return StoreStatus::Refused;
        m.remove(k);
        return StoreStatus::Ok;
    });
}

namespace {

void put(Key &k, const StoredValue &value)
{
    const int v = findValue(k, value.name);
    if (v >= 0) {
        StoredValue replaced = value;
        replaced.name = k.values[v].name; // keeps the spelling it was created with
        k.values[v] = replaced;
    } else {
        k.values.append(value);
    }
}

} // namespace

StoreStatus RegistryStore::setValue(uint32_t root, const QString &path, const StoredValue &value)
{
    return setValues(Layer::User, root, path, {value});
}

StoreStatus RegistryStore::setValues(Layer layer, uint32_t root, const QString &path,
                                     const QList<StoredValue> &values)
{
    const QString p = normalisePath(path);
    return modify(
        root,
        [&](Model &m) {
            Key &k = keyOrRoot(m, p);
            for (const StoredValue &v : values)
                put(k, v);
            return StoreStatus::Ok;
        },
        layer);
}

StoreStatus RegistryStore::deleteValue(uint32_t root, const QString &path, const QString &name)
{
    const QString p = normalisePath(path);
    return modify(root, [&](Model &m) {
        const int k = m.find(p);
        if (k < 0)
            return StoreStatus::NotFound;
        const int v = findValue(m.keys[k], name);
        if (v < 0)
            return StoreStatus::NotFound;
        m.keys[k].values.removeAt(v);
        return StoreStatus::Ok;
    });
}

} // namespace fvreg
