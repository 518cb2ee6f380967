#pragma once
// The dialog that lists every stored taxpayer of the declaration database
// (lire mark, code, fiscal code, name, in the order of the sort key) and opens
// the chosen return or deletes the chosen taxpayer with both returns.
//
// The list is read afresh from the declaration database ("dbIVA") each time
// the dialog is shown: Mostra builds a new dialog every time.
#include "app/ui/GrigliaElenco.h"
#include <QDialog>

class QTableView;

namespace dicor {

class FVButton;

class frmApriDichiarazione : public QDialog {
    Q_OBJECT
public:
    // Rows the grid shows at least when the list is short (header included).
    static constexpr int RigheMinime = 14;

    explicit frmApriDichiarazione(QWidget *parent = nullptr);

    // Shows a new dialog modally over `owner` (centred on the screen).
    static void Mostra(QWidget *owner = nullptr);

    // Code of the current row, trimmed; empty on a row without one.
    QString CodiceSelezionato() const { return codiceSelezionato_; }
    QTableView *flxElenco() const { return flxElenco_; }
    FVButton *cmdButton() const { return cmdButton_; }
    const ModelloGrigliaElenco &elenco() const { return modello_; }
    // Why the list could not be read (the catalogue damaged, the archive not
    // open); empty when it was read. Mostra then tells it and shows no list.
    const QString &ErroreElenco() const { return erroreElenco_; }

    // A press of the button bar: 0 OK, 1 Annulla, 4 Elimina.
    void cmdButton_ButtonClick(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void caricaElenco();
    void cambioRiga();
    void vaiAllaRigaVisibile(int da);

    QTableView *flxElenco_ = nullptr;
    FVButton *cmdButton_ = nullptr;
    // The rows as they show: lire mark, code, fiscal code, name.
    TestiElenco testi_{4};
    ModelloGrigliaElenco modello_;
    QString codiceSelezionato_;
    QString erroreElenco_;
    bool preparato_ = false;
};

} // namespace dicor
