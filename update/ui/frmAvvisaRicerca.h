#pragma once
// The notice shown before a scheduled update search: "Controlla adesso"
// starts it, "Ignora" (or the close box) skips this check, and the check
// box switches the schedule to manual whichever button closes the notice.
//
//   frmAvvisaRicerca avviso;
//   avviso.exec();
//   const bool adesso = avviso.AggiornaAdesso;
//   avviso.Unload();   // applies the check box
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmAvvisaRicerca : public QDialog {
    Q_OBJECT
public:
    explicit frmAvvisaRicerca(QWidget *parent = nullptr);

    // True when "&Controlla adesso" closed the notice.
    bool AggiornaAdesso = false;

    QLabel *etcInfo = nullptr;
    QPushButton *cmdButton[2] = {nullptr, nullptr};
    QCheckBox *chkManuale = nullptr;

    // The unload that follows reading the result: a ticked check box sets the
    // schedule to manual and stores the settings.
    void Unload();

    void cmdButton_Click(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};
