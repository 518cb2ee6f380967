#pragma once
// The window that lists the stored returns and writes, from the rows the
// user selects, a telematic file: the supply file of annual returns or of
// communications, which the companion program then checks, or the print file.
// The job is chosen by IsStampa and IsComunicazione before the window is
// shown modally.
#include "workflow/ElencoSelezione.h"
#include <QDialog>

class FVControls;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace dicor {

class FVButton;

class frmSeleziona : public QDialog {
    Q_OBJECT
public:
    enum Colonna { ColCrea = 0, ColValuta, ColCodice, ColDenominazione, ColFornitura, NumeroColonne };

    explicit frmSeleziona(QWidget *parent = nullptr);
    ~frmSeleziona() override;

    // Set before the window is shown.
    bool IsStampa = false;
    bool IsComunicazione = false;

    QTableWidget *flxElenco() const { return flxElenco_; }
    QPushButton *cmdSeleziona() const { return cmdSeleziona_; }
    QPushButton *cmdOpzioni() const { return cmdOpzioni_; }
    FVButton *cmdButton() const { return cmdButton_; }
    QMenu *mnuOpzioni() const { return mnuOpzioni_; }
    QLineEdit *txtCodiceFornitura() const { return txtCodiceFornitura_; }
    QLabel *etcInfo() const { return etcInfo_; }
    const ElencoSelezione &elenco() const { return elenco_; }
    // The file written by the window; empty when none.
    QString FileScritto() const { return fileScritto_; }

    // Prepares the list (done once, when the window is first shown).
    void Attiva();
    // The selection action on the current row.
    void cmdSeleziona_Click();
    // A command of the options menu (its item number); it never selects a
    // return that may go only alone, and asks nothing.
    void mnuSelect_Click(int index);
    // 0 OK (writes the file when rows are selected), 1 Annulla: the window
    // closes, unless the file was not written for a reason the user can
    // mend here (a file not to be replaced, a supply number taken meanwhile).
    void cmdButton_ButtonClick(int index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void aggiornaRiga(int riga);
    void cambioRiga();
    void mostraMenu();
    void spostaSu(int riga);
    // Writes the file; true when the window may close.
    bool CreaFileTelematico();

    QLabel *etcLabel0_ = nullptr;
    QLineEdit *txtCodiceFornitura_ = nullptr;
    FVControls *objCodiceFornitura_ = nullptr;
    QTableWidget *flxElenco_ = nullptr;
    QLabel *etcInfo_ = nullptr;
    QPushButton *cmdSeleziona_ = nullptr;
    QPushButton *cmdOpzioni_ = nullptr;
    FVButton *cmdButton_ = nullptr;
    QMenu *mnuOpzioni_ = nullptr;
    QList<QAction *> vociSoloFornitura_;

    ElencoSelezione elenco_;
    QList<int> fornitureNote_;
    bool attivato_ = false;
    QString fileScritto_;
};

// Installs the window as the main window's selection of returns
// ("CreaTelematico", "TelematicoComunicazione" and the print of many returns).
void RegistraSelezione();

} // namespace dicor
