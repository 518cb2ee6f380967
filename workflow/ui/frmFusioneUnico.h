#pragma once
// The window that merges annual VAT returns into a supply file of the unified
// return: the user picks the file, the window lists the stored returns of the
// taxpayers found in it, the user marks those to merge, and OK writes the
// merged copy (mdFusioneUnico).
#include "workflow/ui/ElencoFinestra.h"
#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

namespace dicor {

class frmFusioneUnico : public FinestraElenco {
    Q_OBJECT
public:
    enum Colonna { ColCampi = ColFornitura + 1, ColRecordB, ColCodiceFiscale, NumeroColonne };

    // Chooses a file to open; empty when cancelled. The window asks the
    // standard file dialog unless one is installed here (tests).
    using SceltaFile = std::function<QString(QWidget *parent)>;
    static void ImpostaSceltaFile(SceltaFile scelta);

    explicit frmFusioneUnico(QWidget *parent = nullptr);

    // Shows a new window modally over `owner`.
    static void Mostra(QWidget *owner = nullptr);

    QTableWidget *flxElenco() const { return tabella_; }
    QLineEdit *txtUnico() const { return txtUnico_; }
    QPushButton *cmdSfoglia() const { return cmdSfoglia_; }
    // The path of the copy written by the last OK; empty when none.
    QString CopiaScritta() const { return copiaScritta_; }

    void cmdSfoglia_Click();
    void CaricaElencoUnico();
    void cmdSeleziona_Click() override;
    void mnuSelect_Click(int index) override;
    // 0 OK (merges when rows are marked), then for any index the window closes.
    void cmdButton_ButtonClick(int index) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void cambioRiga() override;
    // The menu waits for a list to be loaded.
    bool menuAttivo() const override;

private:
    void aggiornaRiga(int riga);
    // The grid's cell, made when missing: the name left, the others centred.
    QTableWidgetItem *cella(int riga, int colonna);
    void EseguiFusione();

    QTableWidget *tabella_ = nullptr;
    QLabel *etcLabel_ = nullptr;
    QLineEdit *txtUnico_ = nullptr;
    QPushButton *cmdSfoglia_ = nullptr;
    QString copiaScritta_;
};

} // namespace dicor
