#include "pages/CaselleModulo.h"

#include "pages/ModelloCalcolo.h"

#include <QHash>
#include <QString>

namespace dicor {

namespace {

struct CasellaGenerata {
    const char *codice;
    bool importo;
};

const CasellaGenerata caselleGenerate[] = {
#include "CaselleModulo.inc"
};

const QHash<uint64_t, CasellaModulo> &caselle()
{
    static const QHash<uint64_t, CasellaModulo> tabella = [] {
        QHash<uint64_t, CasellaModulo> t;
        t.reserve(qsizetype(std::size(caselleGenerate)) + 1);
        const auto metti = [&t](const char *codice, bool importo) {
            const QString testo = QString::fromLatin1(codice);
            // The communication's boxes are no page's: they have no modules.
            const bool conModuli = testo.startsWith(u'V') && QuadroConModuli(QStringView(testo).mid(0, 2));
            if (const std::optional<uint64_t> k = ChiaveCodice(testo))
                t.insert(*k, {importo, conModuli});
        };
        for (const CasellaGenerata &c : caselleGenerate)
            metti(c.codice, c.importo);
        // The list of the pages that hold data, one per module.
        metti("V1000001", false);
        return t;
    }();
    return tabella;
}

} // namespace

const CasellaModulo *CasellaDelModulo(uint64_t chiave)
{
    const auto &t = caselle();
    const auto it = t.constFind(chiave);
    return it == t.constEnd() ? nullptr : &*it;
}

bool QuadroConModuli(QStringView lettere)
{
    static const char *const conModuli[] = {"VA", "VB", "VE", "VF", "VJ", "VL", "V1"};
    for (const char *l : conModuli)
        if (lettere.compare(QLatin1String(l), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace dicor
