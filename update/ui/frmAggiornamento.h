#pragma once
// The update dialog: the help page at the left, the choice of the source of
// an update (the maker's server, the removable drives, a folder) and the
// schedule panel of the automatic search. Aggiorna records the source in
// UPDATE.INI; for a local source it looks for the newest signed package and
// extracts it into the update folder; then it hides and the caller reads
// the outcome. Chiudi, or Esc, unloads it with no request.
//
//   frmAggiornamento dialogo;
//   if (dialogo.Pronto() && dialogo.exec() == QDialog::Accepted) ...
#include "classlib/UnitaDisco.h"
#include "update/PacchettiLocali.h"
#include <QDialog>
#include <QTextBrowser>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The help panel's page view. It shows a local page whose links raise page
// commands: a link "#..." sets the page's title to its text. The group title
// ("#CMD:ExpandCollapse") folds and unfolds the group body. Files the page
// names are found in the page's folder whatever their letter case.
class BrowserAiuto : public QTextBrowser {
    Q_OBJECT
public:
    explicit BrowserAiuto(QWidget *parent = nullptr);
    // Loads the page; DocumentComplete follows from the event loop, with
    // false when the page could not be read.
    void Naviga(const QString &file);
    // Clicks the first link whose target is `comando` (as the user would).
    bool CliccaCollegamento(const QString &comando);
    bool Piegato() const { return piegato_; }

signals:
    void TitleChange(const QString &titolo);
    void DocumentComplete(bool caricato);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void Collegamento(const QUrl &url);
    void Mostra();
    QString cartella_;
    QString pagina_;
    bool piegato_ = false;
    bool sottolinea_ = false;
};

class frmAggiornamento : public QDialog {
    Q_OBJECT
public:
    explicit frmAggiornamento(QWidget *parent = nullptr);
    ~frmAggiornamento() override;

    // False when the help page could not be prepared (the reason was said to
    // the user): the dialog is not shown.
    bool Pronto() const { return pronto_; }

    // The outcome read by the caller once the modal display ends.
    bool AggiornaInternet = false;
    bool AggiornaFile = false;
    // True once Aggiorna ran (the dialog hid itself).
    bool Eseguito() const { return eseguito_; }
    bool Scarica() const;

    // Where the removable drives are read (tests give fixture files).
    FonteUnita Unita;
    // The folder browser: owner, start folder, title; the chosen folder or
    // an empty text. Tests install their own.
    static std::function<QString(QWidget *, const QString &, const QString &)> SfogliaCartelle;

    QFrame *picHelp = nullptr;
    BrowserAiuto *barHelp = nullptr;
    QLabel *barTitle = nullptr;
    QLabel *etcTitolo = nullptr;
    QLabel *lineButton = nullptr;
    QPushButton *cmdAggiorna = nullptr;
    QPushButton *cmdChiudi = nullptr;
    QFrame *corInput[2] = {nullptr, nullptr};
    // etcLabel(0), (5), (10), (11).
    QLabel *etcLabel(int indice) const;
    QRadioButton *optTipoAggiornamento[3] = {nullptr, nullptr, nullptr};
    QLineEdit *txtPath = nullptr;
    QPushButton *cmdSfoglia = nullptr;
    QCheckBox *chkScarica = nullptr;
    QLabel *etcRicerca = nullptr;
    QLabel *etcInfo[3] = {nullptr, nullptr, nullptr};
    QComboBox *cmbFrequenza = nullptr;
    QCheckBox *chkAvvisa = nullptr;

    // The source selected (0 internet, 1 removable drives, 2 folder).
    int Sorgente() const;
    void SelezionaSorgente(int indice);
    void MostraConfigurazione();
    void TitleChange(const QString &titolo);
    void DocumentComplete(bool caricato);
    void cmdAggiorna_Click();
    void cmdChiudi_Click();
    void cmdSfoglia_Click();
    bool VistaPianificazione() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreaSorgenti();
    void CreaPianificazione();
    void AdattaAiTesti();
    void Disponi();
    void RegolaOpzioni();
    void RegolaPercorso();
    void TornaAlleSorgenti();
    void Aggiorna();

    QLabel *etcLabel_[12] = {};
    QString modelloInfo_[2];
    bool pronto_ = false;
    bool eseguito_ = false;
    bool inDisposizione_ = false;
    int larghezzaPulsanti_ = 0;
};
