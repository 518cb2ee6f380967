#include "update/PacchettoAggiornamento.h"
#include "classlib/cInifile.h"
#include "classlib/cUnzip.h"
#include "platform/Cp1252.h"
#include "platform/FvError.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include "update/FirmaAggiornamento.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace pacchettoaggiornamento {

namespace {

const QString kMarcatore = QStringLiteral("[Informazioni]");

// A private folder inside `cartella` for one extraction.
QString CartellaPrivata(const QString &cartella)
{
    QByteArray modello = QFile::encodeName(fv::places::withSlash(cartella) + QStringLiteral(".estrazione-XXXXXX"));
    if (!::mkdtemp(modello.data()))
        return {};
    return fv::places::withSlash(QFile::decodeName(modello));
}

// The entries of `cartella` whose name is `nome` in any letter case.
QStringList Voci(const QString &cartella, const QString &nome)
{
    QStringList voci;
    const QStringList trovati = QDir(cartella).entryList(
        {nome}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &t : trovati) {
        if (t.compare(nome, Qt::CaseInsensitive) == 0)
            voci << cartella + t;
    }
    return voci;
}

// The first of them; empty when there is none.
QString Voce(const QString &cartella, const QString &nome)
{
    const QStringList voci = Voci(cartella, nome);
    return voci.isEmpty() ? QString() : voci.first();
}

} // namespace

std::optional<QString> BloccoInformazioni(const QString &percorso)
{
    QFile file(percorso);
    if (!QFileInfo(percorso).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 dimensione = file.size();
    const qint64 inizio = dimensione > MassimoBlocco ? dimensione - MassimoBlocco : 0;
    if (!file.seek(inizio))
        return std::nullopt;
    const QByteArray coda = file.read(dimensione - inizio);
    if (coda.size() != dimensione - inizio)
        return std::nullopt;
    const QString testo = fv::cp1252::decode(coda);
    const qsizetype posizione = testo.lastIndexOf(kMarcatore);
    if (posizione < 0)
        return std::nullopt;
    return testo.mid(posizione);
}

QString VersioneDelBlocco(const QString &blocco, const QString &fileInfo)
{
    QSaveFile file(fileInfo);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(fv::cp1252::encode(blocco));
    if (!file.commit())
        return {};
    cInifile ini;
    ini.setPath(fileInfo);
    ini.setSection(QStringLiteral("Informazioni"));
    ini.setKey(QStringLiteral("Versione"));
    return ini.Value().trimmed();
}

bool AttendiFile(const QString &percorso, int attesaMs)
{
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(percorso)) {
        if (t.elapsed() >= attesaMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString FileInstallatore(const QString &cartellaAggiornamento, const QString &nomeProgramma)
{
    return fv::places::withSlash(cartellaAggiornamento) + nomeProgramma + QStringLiteral(".msi");
}

QString FileFirmaInstallatore(const QString &cartellaAggiornamento, const QString &nomeProgramma)
{
    return FileInstallatore(cartellaAggiornamento, nomeProgramma) + QStringLiteral(".sig");
}

QString CopiaFile(const QString &da, const QString &a)
{
    const fv::outside::FileCopy copia = fv::outside::copyFile(da, a);
    switch (copia.result) {
    case fv::outside::CopyResult::Ok:
        return {};
    case fv::outside::CopyResult::Missing:
        return QStringLiteral("il file %1 non esiste o è un collegamento").arg(da);
    case fv::outside::CopyResult::NotRegular:
        return QStringLiteral("%1 non è un file ordinario").arg(da);
    case fv::outside::CopyResult::Failed:
        break;
    }
    return QStringLiteral("impossibile copiare %1 in %2: %3").arg(da, a, copia.error);
}

void RimuoviInstallatore(const QString &cartellaAggiornamento, const QString &nomeProgramma)
{
    const QString cartella = fv::places::withSlash(cartellaAggiornamento);
    for (const QString &nome : {nomeProgramma + QStringLiteral(".msi"), nomeProgramma + QStringLiteral(".msi.sig")}) {
        for (QString voce = Voce(cartella, nome); !voce.isEmpty(); voce = Voce(cartella, nome)) {
            if (!QFile::remove(voce))
                break;
        }
    }
}

QString EstraiPacchetto(const QString &archivio, const QString &cartellaAggiornamento,
                        const QString &nomeProgramma)
{
    const QString cartella = fv::places::withSlash(cartellaAggiornamento);
    if (!fv::places::ensureDir(cartella))
        return QStringLiteral("impossibile creare la cartella %1.").arg(cartella);
    const QString privata = CartellaPrivata(cartella);
    if (privata.isEmpty())
        return QStringLiteral("impossibile scrivere nella cartella %1.").arg(cartella);
    struct Pulizia {
        QString cartella;
        ~Pulizia() { QDir(cartella).removeRecursively(); }
    } pulizia{privata};

    cUnzip unzip;
    unzip.setZipFile(archivio);
    unzip.setUnzipFolder(privata);
    unzip.setOverwriteExisting(true);
    unzip.setMessageLevel(euzNoMessages);
    try {
        if (!unzip.Unzip())
            return QStringLiteral("l'archivio %1 è danneggiato o non può essere letto.").arg(archivio);
    } catch (const fv::FvError &e) {
        return e.description();
    }

    // Exactly one installer package and one signature, in whatever letter
    // case: a second spelling beside them could be taken for the verified one.
    const QString nomeMsi = nomeProgramma + QStringLiteral(".msi");
    const QStringList msi = Voci(privata, nomeMsi);
    const QStringList firme = Voci(privata, nomeMsi + QStringLiteral(".sig"));
    if (msi.isEmpty())
        return QStringLiteral("l'archivio non contiene %1.").arg(nomeMsi);
    if (msi.size() > 1 || firme.size() > 1)
        return QStringLiteral("l'archivio contiene più file %1 o %1.sig, con nomi che differiscono solo per le "
                              "maiuscole.")
            .arg(nomeMsi);
    const QString installatore = msi.first();
    const QString firma = firme.isEmpty() ? QString() : firme.first();
    if (firma.isEmpty() || !QFileInfo(installatore).isFile() || !firmaaggiornamento::FileFirmato(installatore, firma))
        return QStringLiteral("%1 non è firmato dal produttore del programma.").arg(nomeMsi);

    // Into the update folder go the installer package and its signature,
    // under their usual names, and nothing else of the archive: nothing
    // unverified leaves the private folder.
    RimuoviInstallatore(cartella, nomeProgramma);
    const auto sposta = [](const QString &da, const QString &a) {
        QFile::remove(a);
        return std::rename(QFile::encodeName(da).constData(), QFile::encodeName(a).constData()) == 0;
    };
    if (!sposta(firma, FileFirmaInstallatore(cartella, nomeProgramma))
        || !sposta(installatore, FileInstallatore(cartella, nomeProgramma))) {
        RimuoviInstallatore(cartella, nomeProgramma);
        return QStringLiteral("impossibile scrivere nella cartella %1.").arg(cartella);
    }
    return {};
}

} // namespace pacchettoaggiornamento
