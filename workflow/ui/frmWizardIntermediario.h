#pragma once
// The wizard that assigns the intermediary's data to every stored
// declaration: five steps (kinds of declaration, fiscal code, CAF number,
// commitment date, commitment kind and signature) and a summary, then the
// pass over the catalogue. Shown modally; it unloads itself at the end of the
// pass or on "Annulla". While the pass runs, closing the window asks whether
// to stop it.
#include "workflow/mdIntermediario.h"
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace dicor {

class frmWizardIntermediario : public QDialog {
    Q_OBJECT
public:
    explicit frmWizardIntermediario(QWidget *parent = nullptr);

    // Moves to a step (direzione 1 back, 2 forward, 0 at load).
    void ImpostaPasso(int passo, int direzione);
    int PassoCorrente() const { return passo_; }
    // True while the pass over the declarations runs.
    bool InEsecuzione() const { return inEsecuzione_; }
    // The data as the controls hold them now.
    DatiIntermediario Dati() const;

    // Controls, by the names of the window.
    QCheckBox *chkComunicazione = nullptr;
    QCheckBox *chkDichiarazione = nullptr;
    QLineEdit *txtCodiceFiscale = nullptr;
    QLineEdit *txtNumeroCAF = nullptr;
    QLineEdit *txtDataPresentazione = nullptr;
    QCheckBox *chkInput[3] = {};
    // 1 "Annulla", 2 "< &Indietro", 3 "&Avanti >", 4 "&Fine" (index 0 unused).
    QPushButton *cmdNav[5] = {};
    QWidget *fraPasso[6] = {};
    QLabel *imgPasso[6] = {};
    QLabel *lblRiepilogo[7] = {}; // the values of the summary
    QLabel *lblIstruzioni = nullptr;
    QLabel *lblAttesa = nullptr;
    QProgressBar *barProgress = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

public slots:
    void reject() override;

private:
    void creaPassi();
    void creaNavigazione();
    void ImpostaTitoloPasso(int passo);
    void ImpostaPulsanti(int passo);
    void PreparaRiepilogo();
    bool ControllaPasso();
    void AssegnaDati();
    void chiediInterruzione();
    void scarica();
    void avanti();
    void fine();

    int passo_ = 0;
    bool fineAbilitato_ = false;
    bool interruzione_ = false;
    bool inEsecuzione_ = false;
    bool scarica_ = false;
};

// Installs the wizard as the main window's command "AssegnaIntermediario".
void RegistraWizardIntermediario();

} // namespace dicor
