#pragma once
// The record layouts beside the program, as the companion reads them: the
// elements of record B of the annual return and of the communication
// (Dicor2016.INI) and the type of every page field of the D records
// (Dicor2016.INF). A file or an entry that is missing leaves its part empty:
// the print then shows the pages of the return alone, and the check of a
// supply says that it cannot check what it needed the file for.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>

namespace sendrix {

inline constexpr const char *FileTracciatiB = "Dicor2016.INI";
inline constexpr const char *FileTipiD = "Dicor2016.INF";

inline constexpr int LunghezzaRecord = 1900;

// A D record: the module at columns 18-25, then 75 slots of a code (8) and a
// value (16) from column 90 (offsets from 0).
namespace recordD {
inline constexpr int colonnaModulo = 17;
inline constexpr int primaCasella = 89;
inline constexpr int caselle = 75;
inline constexpr int larghezzaCasella = 24;
inline constexpr int larghezzaCodice = 8;
} // namespace recordD

class Tracciati {
public:
    // No layouts at all.
    Tracciati() = default;
    // The layouts of the folder `cartella` (its name ends with a slash).
    explicit Tracciati(const QString &cartella);

    struct Elemento {
        QString nome; // "CodiceFiscale"
        int inizio = 0; // first column, from 0
        int larghezza = 0;
        QString tipo; // "AN", "NU", ...
    };
    // The elements of record B of the annual return or of the communication,
    // in their order (element n at n - 1); empty when the layout is missing
    // or does not add up to a whole record.
    const QList<Elemento> &elementiB(bool comunicazione) const;
    // Element `numero` (from 1); nullptr when the layout does not have it.
    const Elemento *elementoB(bool comunicazione, int numero) const;

    // The type of a page field of the D records. How the writer lays its
    // values out is the writer's (dicor::TipiRecordD); what a value may hold
    // is its box's rule (pages/RegoleCaselle.h).
    struct TipoD {
        QByteArray nome; // "NU", "CF", ...
    };
    // The type of a page field by its packed code (dicor::ChiaveCodice);
    // nullptr when the type file does not name it.
    const TipoD *tipoD(uint64_t chiave) const
    {
        const auto it = tipiD_.constFind(chiave);
        return it == tipiD_.constEnd() ? nullptr : &*it;
    }
    // Whether the type file was read.
    bool conTipiD() const { return !tipiD_.isEmpty(); }

    // The folder of the layouts (its name ends with a slash).
    const QString &cartella() const { return cartella_; }
    // The full names of the files that a check of a supply of annual returns
    // (or of communications) needs and that are missing or unusable; empty
    // when every one is there.
    QStringList mancanti(bool comunicazioni) const;

private:
    QString cartella_;
    QList<Elemento> elementiB_[2];
    QHash<uint64_t, TipoD> tipiD_;
};

} // namespace sendrix
