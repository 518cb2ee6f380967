/*
 * Holds the decisions of the update dialog apart from its widgets. LeggiScelta and SalvaScelta
 * carry the source and folder to and from the stored settings through MainUpdate, RegolaOpzioni
 * derives the state of the controls from them, and PreparaPagina copies the help page from the
 * resources to the temporary folder, one EstraiRisorsa call per file.
 */
#include "update/DialogoAggiornamento.h"
#include "platform/OutsideFile.h"
#include "platform/Places.h"
#include "update/MainUpdate.h"
#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace dialogoaggiornamento {

bool AggiornaAbilitato(int sorgente, const QString &percorso)
{
    return !percorso.isEmpty() || sorgente != SorgenteCartella;
}

// With the folder source and an empty path the label, the browse button and the white box are on,
// but aggiorna stays off until a folder is shown.
StatoControlli RegolaOpzioni(int sorgente, const QString &percorso)
{
    const bool cartella = sorgente == SorgenteCartella;
    StatoControlli s;
    s.etichettaPercorso = cartella;
    s.sfoglia = cartella;
    s.percorsoBianco = cartella;
    s.aggiorna = AggiornaAbilitato(sorgente, percorso);
    s.scarica = sorgente == SorgenteInternet;
    return s;
}

SceltaSalvata LeggiScelta()
{
    SceltaSalvata scelta;
    // The stored number as it stands (0 when there is none), to tell exactly 2.
    const double numero =
        MainUpdate::TestoNumeroIniziale(MainUpdate::LeggiValore(QStringLiteral("TipoAggiornamento"))).toDouble();
    // Halves go to the even number.
    const double arrotondato = std::nearbyint(numero);
    // 0.5 becomes 0 and 1.5 becomes 2, while 3 fails the test and leaves the internet source.
    if (arrotondato >= 0.0 && arrotondato <= 2.0)
        scelta.sorgente = static_cast<int>(arrotondato);
    // Tests the number before rounding: a stored 1.5 selects the folder source but leaves the path
    // empty.
    if (numero == 2.0)
        scelta.percorso = MainUpdate::LeggiValore(QStringLiteral("Percorso"));
    return scelta;
}

void SalvaScelta(int sorgente, const QString &percorso)
{
    MainUpdate::ScriviValore(QStringLiteral("TipoAggiornamento"), QString::number(sorgente));
    // For the other sources the stored folder is left as it was.
    if (sorgente == SorgenteCartella)
        MainUpdate::ScriviValore(QStringLiteral("Percorso"), percorso);
}

QString CartellaScelta(const QString &cartella)
{
    // An empty text stays empty, so that AggiornaAbilitato still sees that no folder was chosen.
    return cartella.isEmpty() ? QString() : fv::places::withSlash(cartella);
}

const QStringList &FilePagina()
{
    static const QStringList file{
        QStringLiteral("Aggiornamento.HTM"), QStringLiteral("Menu.CSS"),    QStringLiteral("TopTitle1.BMP"),
        QStringLiteral("TopTitle2.BMP"),     QStringLiteral("TitleUp.BMP"), QStringLiteral("TitleDown.BMP"),
        QStringLiteral("SfondoMenu2.BMP"),
    };
    return file;
}

bool EstraiRisorsa(QString &nome, QString *errore)
{
    // Resource names are in capitals, the written file keeps its own case: "Menu.CSS" is read from
    // ":/FVUPDATE/MENU.CSS".
    QFile risorsa(QStringLiteral(":/FVUPDATE/") + nome.toUpper());
    const QString percorso = MainUpdate::PercorsoTemporaneo() + nome;
    // Opened before the old file is removed, so a missing resource leaves that file in place.
    if (!risorsa.open(QIODevice::ReadOnly)) {
        if (errore)
            *errore = QStringLiteral("Risorsa %1 mancante nel componente di aggiornamento.").arg(nome.toUpper());
        return false;
    }
    const QByteArray dati = risorsa.readAll();
    // Whatever lies there is replaced (a failed removal is no error: the
    // write below then says whether the file could be written).
    QFile::remove(percorso);
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly) || file.write(dati) != dati.size() || !file.commit()) {
        if (errore)
            *errore = QStringLiteral("Impossibile scrivere il file %1:\n%2").arg(percorso, fv::outside::fileReason(file));
        return false;
    }
    nome = percorso;
    return true;
}

QString PreparaPagina(QString *errore)
{
    QString pagina;
    for (const QString &file : FilePagina()) {
        // A copy, because EstraiRisorsa replaces the name with the full path. Files written before
        // a failure remain in the folder.
        QString nome = file;
        if (!EstraiRisorsa(nome, errore))
            return QString();
        if (pagina.isEmpty())
            pagina = nome;
    }
    return pagina;
}

} // namespace dialogoaggiornamento
