#pragma once
// The window that merges annual VAT returns into a supply file of the unified
// return: the user picks the file, the window lists the stored returns of the
// taxpayers found in it, the user marks those to merge, and OK writes the
// merged copy (mdFusioneUnico).
#include "workflow/ElencoSelezione.h"
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace dicor {

class FVButton;

class frmFusioneUnico : public QDialog {
    Q_OBJECT
public:
    enum Colonna { ColCrea = 0, ColValuta, ColCodice, ColDenominazione, ColFornitura, ColCampi, ColRecordB,
                   ColCodiceFiscale, NumeroColonne };

    // Chooses a file to open; empty when cancelled. The window asks the
    // standard file dialog unless one is installed here (tests).
    using SceltaFile = std::function<QString(QWidget *parent)>;
    static void ImpostaSceltaFile(SceltaFile scelta);

    explicit frmFusioneUnico(QWidget *parent = nullptr);

    // Shows a new window modally over `owner`.
    static void Mostra(QWidget *owner = nullptr);

    QLineEdit *txtUnico() const { return txtUnico_; }
    QTableWidget *flxElenco() const { return flxElenco_; }
    QPushButton *cmdSeleziona() const { return cmdSeleziona_; }
    QPushButton *cmdOpzioni() const { return cmdOpzioni_; }
    QPushButton *cmdSfoglia() const { return cmdSfoglia_; }
    FVButton *cmdButton() const { return cmdButton_; }
    QMenu *mnuOpzioni() const { return mnuOpzioni_; }
    const ElencoSelezione &elenco() const { return elenco_; }
    // The path of the copy written by the last OK; empty when none.
    QString CopiaScritta() const { return copiaScritta_; }

    void cmdSfoglia_Click();
    void CaricaElencoUnico();
    void cmdSeleziona_Click();
    void mnuSelect_Click(int index);
    // 0 OK (merges when rows are marked), then for any index the window closes.
    void cmdButton_ButtonClick(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void aggiornaRiga(int riga);
    void cambioRiga();
    void mostraMenu();
    void EseguiFusione();

    QLabel *etcLabel_ = nullptr;
    QLineEdit *txtUnico_ = nullptr;
    QPushButton *cmdSfoglia_ = nullptr;
    QTableWidget *flxElenco_ = nullptr;
    QPushButton *cmdSeleziona_ = nullptr;
    QPushButton *cmdOpzioni_ = nullptr;
    FVButton *cmdButton_ = nullptr;
    QMenu *mnuOpzioni_ = nullptr;
    ElencoSelezione elenco_;
    QString copiaScritta_;
};

} // namespace dicor
