#pragma once
// The window that lists the stored returns and writes, from the rows the
// user selects, a telematic file: the supply file of annual returns or of
// communications, which the companion program then checks, or the print file.
// The job is chosen by IsStampa and IsComunicazione before the window is
// shown modally.
#include "app/ui/GrigliaElenco.h"
#include "workflow/ui/ElencoFinestra.h"

class FVControls;
class QLabel;
class QLineEdit;

namespace dicor {

class frmSeleziona : public FinestraElenco {
    Q_OBJECT
public:
    enum { NumeroColonne = ColFornitura + 1 };

    explicit frmSeleziona(QWidget *parent = nullptr);
    ~frmSeleziona() override;

    // Set before the window is shown.
    bool IsStampa = false;
    bool IsComunicazione = false;

    // The grid, and its model: the rows of elenco() as they show, with
    // empty rows below a short list.
    QTableView *flxElenco() const { return flxElenco_; }
    const ModelloGrigliaElenco &modello() const { return modello_; }
    QLineEdit *txtCodiceFornitura() const { return txtCodiceFornitura_; }
    QLabel *etcInfo() const { return etcInfo_; }
    // The file written by the window; empty when none.
    QString FileScritto() const { return fileScritto_; }

    // Prepares the list (done once, when the window is first shown).
    void Attiva();
    // The selection action on the current row.
    void cmdSeleziona_Click() override;
    // A command of the options menu (its item number); it never selects a
    // return that may go only alone, and asks nothing.
    void mnuSelect_Click(int index) override;
    // 0 OK (writes the file when rows are selected), 1 Annulla: the window
    // closes, unless the file was not written for a reason the user can
    // mend here (a file not to be replaced, a supply number taken meanwhile).
    void cmdButton_ButtonClick(int index) override;

protected:
    void showEvent(QShowEvent *event) override;
    void cambioRiga() override;

private:
    void aggiornaRiga(int riga);
    int rigaCorrente() const;
    void spostaSu(int riga);
    // Writes the file; true when the window may close.
    bool CreaFileTelematico();

    ModelloGrigliaElenco modello_;
    QLabel *etcLabel0_ = nullptr;
    QLineEdit *txtCodiceFornitura_ = nullptr;
    FVControls *objCodiceFornitura_ = nullptr;
    QLabel *etcInfo_ = nullptr;
    QList<QAction *> vociSoloFornitura_;

    QList<int> fornitureNote_;
    bool attivato_ = false;
    QString fileScritto_;
};

// Installs the window as the main window's selection of returns
// ("CreaTelematico", "TelematicoComunicazione" and the print of many returns).
void RegistraSelezione();

} // namespace dicor
