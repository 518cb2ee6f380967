#pragma once
// The archive-location wizard: four steps that choose where the data folder
// lies. SERVER puts it on a drive of this computer (a mounted file system,
// which other computers may then reach through a share of their own), CLIENT
// in a network share that this computer has mounted. The wizard writes
// nothing: the caller reads cNuovoPercorso once the modal display ends.
//
// Before showing it the caller sets cPercorsoPrecedente (the root of the
// current data folder, a mount point with "/", "/" itself for the root file
// system; "" when there is no data folder yet) and cCartellaArchivi (the data folder below the place
// chosen, "ARCHIVI.FV/Dicor2016"). The answer is the place chosen followed
// by cCartellaArchivi and "/": the mount point, or the home folder when the
// file system chosen is the one that holds it. Annulla, Esc and the close
// box answer "".
#include "support/ElencoUnita.h"
#include <QDialog>
#include <QIcon>
#include <QList>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dicor {

class frmConfigurazioneRete : public QDialog {
    Q_OBJECT
public:
    explicit frmConfigurazioneRete(QWidget *parent = nullptr);

    QString cPercorsoPrecedente;
    QString cCartellaArchivi;
    QString cNuovoPercorso;

    // Where the lists of drives and shares are read; the running system's
    // unless a test sets its own before the window is shown.
    FonteElenchi fonte;

    QFrame *fraStep[4] = {};
    QLabel *imgStep[4] = {};
    QLabel *lblStep[3] = {};
    QLabel *etcLabel[9] = {};
    QCheckBox *chkServer = nullptr;
    QCheckBox *chkClient = nullptr;
    QTreeWidget *lswUnita = nullptr;
    QList<QIcon> imlUnita; // the pictures of IconaUnita, from index 1
    QProgressBar *aniRicerca = nullptr;
    QLabel *etcConfigurazione = nullptr;
    QLabel *etcUnita = nullptr;
    QLabel *etcCartella = nullptr;
    QWidget *picNav = nullptr;
    QPushButton *cmdNav[5] = {}; // 1 Annulla, 2 Indietro, 3 Avanti, 4 Fine

    int16_t passo() const { return nPasso; }

public slots:
    // Annulla, Esc and the close box: the answer is "".
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Carica();
    void cmdNav_Click(int indice);
    void VaiAlPasso(int16_t nNuovo, int nDirezione);
    void AggiornaPulsanti(int16_t n);
    void ImpostaTitoloPasso(int16_t n);
    bool PassoNonValido();
    void PreparaRiepilogo();
    void AggiornaElencoUnita();
    void ElencaUnitaLocali();
    void ElencaCondivisioni();
    void RiempiElenco(const ElencoUnita &elenco);
    void AdattaColonne();
    void lswUnita_ItemCheck(QTreeWidgetItem *item);
    void funzione_Click(QCheckBox *cliccata, QCheckBox *altra);
    const VoceUnita *VoceSelezionata() const;

    int16_t nPasso = 0;
    bool lRiepilogoPronto = false;
    bool lRicercaUnita = false;
    bool lInSelezione = false;
    bool caricata_ = false;
    QList<VoceUnita> voci_;
};

// Shows the wizard modally over `proprietario` and answers its cNuovoPercorso.
QString MostraConfigurazioneRete(const QString &percorsoPrecedente, const QString &cartellaArchivi,
                                 QWidget *proprietario = nullptr);

// Makes the wizard the program's archive-location wizard (start-up without
// a data folder, and the command "ConfigurazioneRete").
void RegistraConfigurazioneRete();

} // namespace dicor
