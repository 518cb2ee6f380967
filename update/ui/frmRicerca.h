#pragma once
// The online update search window: shown modally, it runs one search on its
// first activation and hides at the end; the caller then reads
// EseguiAggiornamento.
//
//   frmRicerca ricerca;
//   ricerca.exec();
//   const bool pronto = ricerca.EseguiAggiornamento();
#include "update/RicercaOnline.h"
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class frmRicerca : public QDialog, private VistaRicerca {
    Q_OBJECT
public:
    explicit frmRicerca(QWidget *parent = nullptr);
    ~frmRicerca() override;

    // The installer package was downloaded, verified and extracted.
    bool EseguiAggiornamento() const { return ricerca_.EseguiAggiornamento; }

    QLabel *etcInfo = nullptr;
    QProgressBar *barProgress = nullptr;
    QLabel *etcFTP = nullptr;
    QLabel *etcServer = nullptr;
    QPushButton *cmdButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void MostraServer(const QString &testo) override;
    void MostraInfo(const QString &testo) override;
    void MostraStatoFtp(const QString &testo) override;
    void MostraProgresso(bool visibile, qint64 massimo) override;
    void ImpostaProgresso(qint64 valore) override;
    void AbilitaAnnulla(bool abilitato) override;
    void Esegui();

    RicercaOnline ricerca_;
    bool inCorso_ = false;
};
