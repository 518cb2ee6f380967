#pragma once
// The record-type files beside the program: Dicor2016.INI gives width and type
// of every element of record B, Dicor2016.INF the type of every page field of
// the D records. Both are read through the class library's INI class; a
// section is read whole the first time one of its entries is asked for and
// kept in memory, per file, until the file changes on disk, so the file is
// read once per section however many returns a supply writes.
#include <QString>
#include <memory>
#include <optional>

namespace dicor {

inline constexpr const char *NomeFileTracciatiB = "Dicor2016.INI";
inline constexpr const char *NomeFileTipiD = "Dicor2016.INF";

// Full name of a record-type file in the program folder.
QString PercorsoFileTracciati(const char *nomeFile);

// The entries of one record-type file as one build of records sees them. The
// file is looked at once, when the object is made: a change of the file on
// disk reaches the next object.
class LettoreTracciati {
public:
    explicit LettoreTracciati(const QString &percorso);

    const QString &percorso() const { return percorso_; }
    // False when the file is missing.
    bool esiste() const { return esiste_; }
    // The text of key in section; empty when the file, the section or the key
    // is missing.
    std::optional<QString> voce(const QString &sezione, const QString &chiave) const;
    // What this reading of the file is: the same object for every reader of
    // the file as it stands, a new one once the file changes. Whoever works
    // something out of the entries can keep it while the file stays as it is.
    std::shared_ptr<const void> versione() const { return memoria_; }

    struct Memoria;

private:
    QString percorso_;
    bool esiste_ = false;
    std::shared_ptr<Memoria> memoria_;
};

} // namespace dicor
