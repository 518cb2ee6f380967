#pragma once
// What the update dialog decides without its widgets: the source choice kept
// in UPDATE.INI, the rule that enables the controls for a source, and the
// help page files it carries.
#include <QString>
#include <QStringList>

namespace dialogoaggiornamento {

// The three sources; the index is the value stored as TipoAggiornamento.
enum Sorgente : int {
    SorgenteInternet = 0,
    SorgenteRemovibili = 1,
    SorgenteCartella = 2,
};

// The state of the controls for a selected source and the folder shown.
struct StatoControlli {
    bool etichettaPercorso = false; // etcLabel(5)
    bool sfoglia = false;           // cmdSfoglia
    bool percorsoBianco = false;    // txtPath on white, else grey
    bool aggiorna = false;          // cmdAggiorna
    bool scarica = false;           // chkScarica (unticked when disabled)
};
StatoControlli RegolaOpzioni(int sorgente, const QString &percorso);
// Aggiorna may be pressed: a folder is shown, or the source is not a folder.
bool AggiornaAbilitato(int sorgente, const QString &percorso);

// The choice stored in section [Configurazione] of UPDATE.INI.
struct SceltaSalvata {
    // The option to select: TipoAggiornamento's leading number rounded half
    // to even. A number without an option (below 0 or above 2) selects the
    // internet source, as a missing value does.
    int sorgente = SorgenteInternet;
    // Percorso, read only when the stored number is exactly 2.
    QString percorso;
};
SceltaSalvata LeggiScelta();
// Writes TipoAggiornamento and, for the folder source, Percorso.
void SalvaScelta(int sorgente, const QString &percorso);

// A folder from the folder browser as the path box shows it: with its
// trailing separator.
QString CartellaScelta(const QString &cartella);

// The help page's files, in the order they are written: the page first.
const QStringList &FilePagina();
// Writes the file `nome` (one of FilePagina) from the component's resources
// into the private temporary folder, replacing what is there; on return
// `nome` is the file's full path. False, with `errore` said in Italian, when
// the resource is missing or the file cannot be written.
bool EstraiRisorsa(QString &nome, QString *errore = nullptr);
// Writes every file of the page; answers the page's full path, or an empty
// text (and `errore`) at the first file that cannot be written.
QString PreparaPagina(QString *errore = nullptr);

// The page command that opens the schedule panel (compared with case).
inline const QString kComandoConfigura = QStringLiteral("#Cmd:Configura");

} // namespace dialogoaggiornamento
