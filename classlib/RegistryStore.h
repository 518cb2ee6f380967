#pragma once
// The settings store that stands in for the Windows registry on this system.
//
// Each root key lives in files of its own, in two layers. The user's own
// values, the only ones the program itself writes:
//   HKEY_CURRENT_USER   <configDir>/registry/HKEY_CURRENT_USER.json
//   the machine-wide roots (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS,
//   HKEY_CURRENT_CONFIG, HKEY_DYN_DATA)
//                       <dataDir>/machine-registry/HKEY_....json
// and, beneath them, the values an administrator set for every user of the
// computer, in the system folder <folder>/Dicor2016/HKEY_....json for each
// folder of $XDG_CONFIG_DIRS in its order (/etc/xdg when it names none), or
// only in $DICOR_MACHINE_CONFIG_DIR when that is set. <configDir> and
// <dataDir> are fv::places::configDir() and dataDir().
//
// A read takes a value from the first layer that holds it (the user's own
// first); a key exists when any layer has it and lists the values and
// subkeys of every layer. Writes go to the user's own layer; only
// setValues() writes to the system folder (the first one), with folders
// that every user can enter (0755) and files every user can read (0644).
// The user's own folders and files are private (0700, 0600) when the store
// creates them; a folder that already exists is never changed.
//
// A file holds a list of keys (full paths below the root, parts separated by
// a backslash) and, per key, its typed named values in the order they were
// first written. Key paths and value names compare without regard to letter
// case; a key or value keeps the spelling it was created with.
//
// Reads need no lock: a writer never changes a file in place, it writes a new
// file and renames it over the old one. Writers of every process take the
// store's lock file first and re-read the file under the lock, so two
// processes writing at once lose nothing.
//
// A file that cannot be understood is never overwritten: reads find nothing
// in it and every write to it fails (the reason is logged with the file's
// path), until someone repairs or removes it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace fvreg {

// The root handles, as the registry numbers them.
constexpr uint32_t RootClassesRoot = 0x80000000u;
constexpr uint32_t RootCurrentUser = 0x80000001u;
constexpr uint32_t RootLocalMachine = 0x80000002u;
constexpr uint32_t RootUsers = 0x80000003u;
constexpr uint32_t RootCurrentConfig = 0x80000005u;
constexpr uint32_t RootDynData = 0x80000006u;

// The value types whose data is text (plain, expandable, multi-string).
bool isTextType(uint32_t type);

struct StoredValue {
    QString name;     // empty: the key's unnamed default value
    uint32_t type = 0;
    QString text;     // data of the text types (a multi-string keeps its NULs)
    QByteArray bytes; // data of every other type
};

enum class StoreStatus {
    Ok,
    NoRoot,    // not one of the known roots
    NotFound,  // the key (or value) is not there
    Refused,   // the operation is not allowed (a key that still has subkeys)
    Damaged,   // the store file cannot be understood: left untouched
    IoError,   // the store could not be locked, read or written
};

// Where a write goes: the user's own values, or the system folder that
// every user of the computer reads beneath them.
enum class Layer { User, System };

class RegistryStore {
public:
    // The user's own file of root; empty for a root the store does not know.
    static QString fileFor(uint32_t root);
    // The file of root in the system folder that setValues(Layer::System, ...)
    // writes; empty for a root the store does not know.
    static QString systemFileFor(uint32_t root);
    // The path in the form the store keeps it: parts joined by one backslash,
    // no leading or trailing backslash.
    static QString normalisePath(const QString &path);

    // Reads.
    static bool keyExists(uint32_t root, const QString &path);
    static std::optional<StoredValue> value(uint32_t root, const QString &path, const QString &name);
    // The values of a key in their enumeration order; nullopt when the key is missing.
    static std::optional<QList<StoredValue>> values(uint32_t root, const QString &path);
    // The values of the key in the first layer whose key holds a value named
    // `name` (the user's own first), all from that one file: values that
    // belong together (written by one setValues) are never mixed with those
    // of another layer or another moment. nullopt when no layer holds it.
    static std::optional<QList<StoredValue>> valuesBeside(uint32_t root, const QString &path, const QString &name);
    // The text of the value `name` among values (a text type); empty when
    // missing or of another type.
    static QString textOf(const QList<StoredValue> &values, const QString &name);
    // The names of the direct subkeys in alphabetical order (ignoring case);
    // nullopt when the key is missing.
    static std::optional<QStringList> subkeys(uint32_t root, const QString &path);

    // Writes (each one atomic).
    // Creates the key and its missing parents.
    static StoreStatus createKey(uint32_t root, const QString &path);
    // Deletes a key that has no subkeys (its values go with it).
    static StoreStatus deleteKey(uint32_t root, const QString &path);
    // Creates the key when missing, then adds or replaces the value.
    static StoreStatus setValue(uint32_t root, const QString &path, const StoredValue &value);
    static StoreStatus deleteValue(uint32_t root, const QString &path, const QString &name);
    // Adds or replaces every value of `values` under the key (created when
    // missing) in one write of the layer's file: a reader finds either all of
    // them or none.
    static StoreStatus setValues(Layer layer, uint32_t root, const QString &path, const QList<StoredValue> &values);
    // The values of the key in the layer's file alone (the system layer:
    // its first folder, the one setValues writes); nullopt when the key is
    // not there or the file cannot be read.
    static std::optional<QList<StoredValue>> valuesIn(Layer layer, uint32_t root, const QString &path);
};

} // namespace fvreg
