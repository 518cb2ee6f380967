#include "update/PacchettiLocali.h"
#include "classlib/ClassePercorso.h"
#include "platform/Interaction.h"
#include "platform/Places.h"
#include "update/FirmaAggiornamento.h"
#include "update/MainUpdate.h"
#include "update/PacchettoAggiornamento.h"
#include "update/StatoAggiornamento.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace {

// A walk deeper than this is not a real folder tree (bind mounts looping).
constexpr int kProfonditaMassima = 64;

const QString kTitolo = QStringLiteral("Ricerca aggiornamento");

} // namespace

RicercaPacchettiLocali::RicercaPacchettiLocali()
{
    const StatoAggiornamento &s = statoAggiornamento();
    cVersioneMigliore = s.VersioneProgramma;
    ParametriRicerca.cModello = s.NomeProgramma + QStringLiteral("*UPDATE.exe");
}

void RicercaPacchettiLocali::Mostra(const QString &testo)
{
    if (MostraCartella)
        MostraCartella(testo);
}

void RicercaPacchettiLocali::Attendi()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void RicercaPacchettiLocali::CercaSuUnitaRimovibili()
{
    ClassePercorso percorso(Unita);
    const QStringList radici = percorso.ListaDrives();
    for (const QString &radice : radici) {
        const QString tipo = percorso.TipoDrive(radice);
        if (tipo != TipiDrive::Floppy && tipo != TipiDrive::CdRom && tipo != TipiDrive::Removibile)
            continue;
        ParametriRicerca.cCartella = radice;
        CercaPacchetti(ParametriRicerca);
    }
}

void RicercaPacchettiLocali::CercaPacchetti(ParametriRicercaPacchetti &parametri)
{
    if (parametri.cCartella.isEmpty())
        return;
    const QString radice = fv::places::withSlash(parametri.cCartella);
    Mostra(radice);
    const QDir cartella(radice);
    if (!cartella.exists() || !QFileInfo(radice).isReadable())
        return;
    CercaPacchettiCartella(parametri);
    if (!parametri.lSottocartelle || profondita_ >= kProfonditaMassima)
        return;
    // Sub-folders only, never through a link; hidden ones are listed too and
    // passed over by their leading ".".
    const QStringList sottocartelle =
        cartella.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &nome : sottocartelle) {
        Attendi();
        if (nome.startsWith(u'.'))
            continue;
        parametri.cCartella = radice + nome;
        ++profondita_;
        CercaPacchetti(parametri);
        --profondita_;
    }
}

void RicercaPacchettiLocali::CercaPacchettiCartella(ParametriRicercaPacchetti &parametri)
{
    const QString radice = fv::places::withSlash(parametri.cCartella);
    QDir cartella(radice);
    const QStringList file = cartella.entryList({parametri.cModello},
                                                QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System,
                                                QDir::Name);
    for (const QString &nome : file) {
        Attendi();
        ++parametri.nFileEsaminati;
        LeggiInfoPacchetto(radice + nome);
    }
}

void RicercaPacchettiLocali::LeggiInfoPacchetto(const QString &cPercorso)
{
    const std::optional<QString> blocco = pacchettoaggiornamento::BloccoInformazioni(cPercorso);
    if (!blocco)
        return;
    const QString versione = pacchettoaggiornamento::VersioneDelBlocco(
        *blocco, MainUpdate::PercorsoTemporaneo() + QStringLiteral("Info.UPD"));
    const QString n = MainUpdate::VersioneConfrontabile(versione);
    if (!MainUpdate::VersionePiuRecente(n, cVersioneMigliore))
        return;
    // Only a package the maker signed can be chosen: one that is not is
    // passed over and can hide no other. Its whole content is read only now,
    // when it would be the newest so far.
    if (!firmaaggiornamento::FileFirmato(cPercorso)) {
        if (!cPacchettiNonFirmati.contains(cPercorso))
            cPacchettiNonFirmati << cPercorso;
        return;
    }
    cPacchettoScelto = cPercorso;
    cVersioneMigliore = n;
}

void RicercaPacchettiLocali::InstallaPacchettoLocale(bool modalitaInternet)
{
    Mostra(QString());
    if (cPacchettoScelto.isEmpty()) {
        if (modalitaInternet)
            return;
        QString testo = QStringLiteral("Non è stato trovato nessun nuovo aggiornamento!");
        for (const QString &p : std::as_const(cPacchettiNonFirmati))
            testo += QStringLiteral("\n\nIl pacchetto %1 non è firmato dal produttore del programma (manca il file "
                                    "%2 o non corrisponde) e non è stato considerato.")
                         .arg(p, QFileInfo(p).fileName() + QStringLiteral(".sig"));
        fv::MsgBox(testo, fv::vbInformation, kTitolo);
        return;
    }
    const StatoAggiornamento &s = statoAggiornamento();
    // The package and its signature are read once, into a private copy:
    // what is verified is what is extracted, whatever happens to the
    // original meanwhile.
    QByteArray modello = QFile::encodeName(fv::places::tempDir() + QStringLiteral("pacchetto-XXXXXX"));
    if (!::mkdtemp(modello.data())) {
        fv::MsgBox(QStringLiteral("Impossibile creare una cartella temporanea: l'aggiornamento non è stato eseguito."),
                   fv::vbCritical, kTitolo);
        return;
    }
    struct Pulizia {
        QString cartella;
        ~Pulizia() { QDir(cartella).removeRecursively(); }
    } pulizia{QFile::decodeName(modello) + u'/'};
    const QString copia = pulizia.cartella + s.NomeProgramma + QStringLiteral("UPDATE.exe");
    const QString firma = cPacchettoScelto + QStringLiteral(".sig");
    const auto nonFirmato = [&] {
        fv::MsgBox(QStringLiteral("Il pacchetto di aggiornamento\n%1\nnon è firmato dal produttore del programma "
                                  "(manca il file %2 o non corrisponde): l'aggiornamento non è stato eseguito.")
                       .arg(cPacchettoScelto, QFileInfo(cPacchettoScelto).fileName() + QStringLiteral(".sig")),
                   fv::vbCritical, kTitolo);
    };
    // A package whose signature is gone is one the maker did not sign; one
    // that cannot be copied (a full disk) says so, with the system's reason.
    if (const QFileInfo f(firma); f.isSymLink() || !f.isFile()) {
        nonFirmato();
        return;
    }
    for (const auto &[da, a] : {std::pair{firma, copia + QStringLiteral(".sig")}, std::pair{cPacchettoScelto, copia}}) {
        if (const QString errore = Copia(da, a); !errore.isEmpty()) {
            fv::MsgBox(QStringLiteral("Impossibile copiare il pacchetto di aggiornamento\n%1\nnella cartella "
                                      "temporanea: %2.\nL'aggiornamento non è stato eseguito.")
                           .arg(cPacchettoScelto, errore),
                       fv::vbCritical, kTitolo);
            return;
        }
    }
    if (!firmaaggiornamento::FileFirmato(copia)) {
        nonFirmato();
        return;
    }
    pacchettoaggiornamento::RimuoviInstallatore(s.PathUpdate, s.NomeProgramma);
    const QString errore = pacchettoaggiornamento::EstraiPacchetto(copia, s.PathUpdate, s.NomeProgramma);
    Attendi();
    if (!errore.isEmpty()) {
        fv::MsgBox(QStringLiteral("Errore nell'estrazione dell'aggiornamento da\n%1:\n%2\n"
                                  "L'aggiornamento non è stato eseguito.")
                       .arg(cPacchettoScelto, errore),
                   fv::vbCritical, kTitolo);
        return;
    }
    AggiornaFile = true;
}
