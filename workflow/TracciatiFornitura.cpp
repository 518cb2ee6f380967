/*
 * Reads the two layout files once, in the constructor, and answers every later question from
 * memory. The elements of record B become two lists with their columns worked out, the D field
 * types a hash by packed code. Whatever cannot be used leaves its list or entry out instead of
 * raising an error here, and mancanti turns an empty part into the name of the file to blame. The
 * references and pointers handed out point into the object and must not outlive it.
 */
#include "workflow/TracciatiFornitura.h"

#include "classlib/cInifile.h"
#include "pages/ModelloCalcolo.h"

#include <QStringList>

namespace sendrix {

namespace {

// One section in one reading of its file; keys without regard to case.
QHash<QString, QString> sezione(const QString &file, const char *nome)
{
    cInifile ini;
    ini.setPath(file);
    ini.setSection(QString::fromLatin1(nome));
    QHash<QString, QString> voci;
    // Of two keys that differ only in case, the later one replaces the earlier.
    for (const auto &[chiave, valore] : ini.SectionEntries())
        voci.insert(chiave.toCaseFolded(), valore);
    return voci;
}

} // namespace

Tracciati::Tracciati(const QString &cartella) : cartella_(cartella)
{
    const QString fileTracciati = cartella + QString::fromLatin1(FileTracciatiB);
    // The order is the index that elementiB uses: 0 for the annual return, 1 for the
    // communication.
    const char *sezioni[] = {"RecordTipoB", "RecordTipoIVC"};
    for (int s = 0; s < 2; ++s) {
        const QHash<QString, QString> tracciato = sezione(fileTracciati, sezioni[s]);
        QList<Elemento> elementi;
        int totale = 0;
        // Elements are numbered from 1 without gaps. A missing number gives an empty text, which
        // splits into one item, and so ends the layout; anything after a gap is not read.
        for (int n = 1;; ++n) {
            const QStringList voci = tracciato.value(QString::number(n)).split(u',');
            if (voci.size() < 3)
                break;
            bool ok = false;
            const int larghezza = voci[1].trimmed().toInt(&ok);
            if (!ok || larghezza <= 0)
                break;
            // An element starts where the widths before it end: widths 1, 16 and 3 give the starts
            // 0, 1 and 17.
            elementi.append({voci[0].trimmed(), totale, larghezza, voci[2].trimmed().toUpper()});
            totale += larghezza;
        }
        // A layout that does not fill a record would put every value on the
        // wrong columns.
        if (totale == LunghezzaRecord)
            elementiB_[s] = elementi;
    }

    // "VA001001=VA1.1;PI;partita IVA": the second item is the type.
    const QHash<QString, QString> tipi = sezione(cartella + QString::fromLatin1(FileTipiD), "RecordD");
    tipiD_.reserve(tipi.size());
    for (auto it = tipi.constBegin(); it != tipi.constEnd(); ++it) {
        const QStringList voci = it.value().split(u';');
        if (voci.size() < 2)
            continue;
        const QByteArray tipo = voci[1].trimmed().toUpper().toLatin1();
        TipoD t;
        t.nome = tipo;
        // sezione has folded the key, so "VA001001" arrives as "va001001". A key that ChiaveCodice
        // cannot pack is passed over.
        if (const std::optional<uint64_t> k = dicor::ChiaveCodice(QStringView(it.key())))
            tipiD_.insert(*k, t);
    }
}

const QList<Tracciati::Elemento> &Tracciati::elementiB(bool comunicazione) const
{
    return elementiB_[comunicazione ? 1 : 0];
}

const Tracciati::Elemento *Tracciati::elementoB(bool comunicazione, int numero) const
{
    const QList<Elemento> &elementi = elementiB(comunicazione);
    // Numbers start at 1 and the list at 0; the range is tested first, so 0 or a number past the
    // end gives nullptr, as does any number on an empty layout.
    return numero >= 1 && numero <= elementi.size() ? &elementi[numero - 1] : nullptr;
}

QStringList Tracciati::mancanti(bool comunicazioni) const
{
    QStringList file;
    if (elementiB(comunicazioni).isEmpty())
        file << cartella_ + QString::fromLatin1(FileTracciatiB);
    // The types of the D fields matter to annual returns alone, so communications do not miss this
    // file.
    if (!comunicazioni && !conTipiD())
        file << cartella_ + QString::fromLatin1(FileTipiD);
    return file;
}

} // namespace sendrix
