/*
 * Locates the menu page of a host window on disk, unpacking it from the archive when the Menu
 * folder lacks it. TrovaPaginaMenu reports through `estratta` which of the two happened, and
 * RimuoviPaginaEstratta belongs only to the unpacked case.
 */
#include "explorer/PosizionePagina.h"

#include "app/fvGestioneStringhe.h"
#include "classlib/cUnzip.h"
#include "platform/FvError.h"
#include "platform/Places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dicor {

QString NomePaginaMenu(const QString &nomeFinestra)
{
    // Every "frm" in the name is removed, not just a leading one, and only in lower case.
    return QStringLiteral("mnu") + QString(nomeFinestra).remove(QStringLiteral("frm")) + QStringLiteral(".HTM");
}

QString NomeArchivioMenu()
{
    return QStringLiteral("Dicor2016.dll");
}

QString CartellaPagineEstratte(const QString &cartellaTemporanea)
{
    return fv::places::withSlash(cartellaTemporanea) + QStringLiteral("Dicor2016/");
}

bool VoceDaEstrarre(const QString &nomeVoce, const QString &nomePagina)
{
    // The suffix test respects letter case: "mnuAltro.HTM" is left out for another page, while
    // "altro.htm" is unpacked like a picture.
    return !nomeVoce.endsWith(QStringLiteral("HTM")) || nomeVoce.compare(nomePagina, Qt::CaseInsensitive) == 0;
}

std::variant<PaginaTrovata, ErrorePagina> TrovaPaginaMenu(const QString &nomeFinestra,
                                                          const QString &cartellaProgramma,
                                                          const QString &cartellaTemporanea)
{
    const QString nome = NomePaginaMenu(nomeFinestra);
    const QString cartellaMenu = fv::places::withSlash(cartellaProgramma) + QStringLiteral("Menu/");
    const QString trovato = CercaFile(cartellaMenu + nome, 0);
    // The path uses the name that the search returned, not the one asked for.
    if (!trovato.isEmpty())
        return PaginaTrovata{cartellaMenu + trovato, false};

    const QString archivio = fv::places::withSlash(cartellaProgramma) + NomeArchivioMenu();
    const ErrorePagina nonTrovata{QString(),
                                  QStringLiteral("La pagina del menu \"%1\" non è stata trovata.").arg(nome)};
    if (!QFileInfo(archivio).isFile())
        return nonTrovata;

    const QString destinazione = CartellaPagineEstratte(cartellaTemporanea);
    if (!fv::places::ensureDir(destinazione))
        return ErrorePagina{QString(), QStringLiteral("Impossibile creare la cartella temporanea \"%1\".").arg(destinazione)};
    QString paginaEstratta;
    try {
        cUnzip zip;
        zip.setZipFile(archivio);
        if (zip.Directory() != 0)
            return ErrorePagina{QString(), QStringLiteral("L'archivio \"%1\" non è leggibile.").arg(archivio)};
        // Entries count from 1. Each gets an explicit choice, yes or no, so the selection does not
        // depend on what was set before.
        for (int32_t i = 1; i <= zip.FileCount(); ++i) {
            const QString voce = zip.FileName(i);
            const bool scelta = VoceDaEstrarre(voce, nome);
            zip.setFileSelected(i, scelta);
            // The archive's own spelling is kept, because the file is looked up under it below and
            // a file system may distinguish letter case.
            if (scelta && voce.compare(nome, Qt::CaseInsensitive) == 0)
                paginaEstratta = voce;
        }
        // Tested before Unzip, so an archive without the page writes no files.
        if (paginaEstratta.isEmpty())
            return nonTrovata;
        // A copy left by an earlier version of the program is replaced.
        zip.setOverwriteExisting(true);
        zip.setUnzipFolder(destinazione);
        zip.Unzip();
    } catch (const fv::FvError &e) {
        return ErrorePagina{QString(), QStringLiteral("L'archivio \"%1\" non è utilizzabile: %2").arg(archivio, e.description())};
    }
    const QString percorso = destinazione + paginaEstratta;
    // Unzip returning without an exception is not taken as proof; the page must be there as a
    // file.
    if (!QFileInfo(percorso).isFile())
        return nonTrovata;
    return PaginaTrovata{percorso, true};
}

void RimuoviPaginaEstratta(const QString &percorsoPagina)
{
    if (percorsoPagina.isEmpty())
        return;
    // The path must be that of an unpacked page: one from the Menu folder would be deleted
    // together with its style sheet.
    QFile::remove(percorsoPagina);
    const QFileInfo info(percorsoPagina);
    QDir cartella = info.absoluteDir();
    // The folder is listed because remove needs the exact name, while the style sheet may be
    // spelled in any letter case.
    for (const QString &f : cartella.entryList(QDir::Files))
        if (f.compare(QStringLiteral("menu.css"), Qt::CaseInsensitive) == 0)
            cartella.remove(f);
}

} // namespace dicor
