#pragma once
// The window of the import from the accounting product: a heading, the log
// of the work and the button bar (Annulla while the import runs, OK at the
// end). Start-up shows it modally on the folder of the files, and its first
// showing starts the import; the communication's import runs with the window
// never shown and ends by opening the communication page.
#include "workflow/mdImportazione.h"
#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace dicor {

class FVButton;

class frmImportazione : public QDialog {
    Q_OBJECT
public:
    explicit frmImportazione(QWidget *parent = nullptr);

    // The folder given by start-up, and where start-up found it.
    QString cPath;
    OrigineImportazione origine = OrigineImportazione::RigaComando;

    // Runs the whole import from cPath.
    void ImportaOrbita2();
    // Appends to the log, keeps its end in view and lets the window repaint.
    void AggiungiLog(const QString &testo);

    bool InEsecuzione() const { return inEsecuzione_; }
    const EsitoImportazione &Esito() const { return esito_; }

    QLabel *etcLabel = nullptr;
    QPlainTextEdit *txtInfo = nullptr;
    FVButton *cmdButton = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void cmdButton_ButtonClick(int indice);

    bool annulla_ = false;
    bool avviata_ = false;
    bool inEsecuzione_ = false;
    bool chiudiAllaFine_ = false;
    EsitoImportazione esito_;
};

// Opens the communication page on the declaration in hand (the page command
// tells the user when the page is not part of this build).
void MostraComunicazioneImportata();

// Hands the imports to the program: the previous year's header to "new" and
// "open", the import window to start-up. Called once at start.
void RegistraImportazioni();

} // namespace dicor
