#pragma once
// The program's main window: menus, the file and page toolbars, the logo with
// its links, the status bar with its progress bar, and the command
// dispatcher through which every command of the program runs.
#include "app/ComandiPrincipali.h"
#include "app/FinestraPrincipale.h"
#include "app/Progresso.h"
#include "classlib/cMRUFileList.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QLabel>

class QAction;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace dicor {

class frmMain : public QMainWindow,
                public FinestraPrincipale,
                public VisualizzaProgresso,
                private ContestoComandi {
    Q_OBJECT
public:
    // Loads the recent-declarations list from the program's settings; closing
    // the window saves it there.
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Carries out the command named by `chiave` (case-sensitive). A key that
    // names no command does nothing; a command that needs an open return is
    // refused while none is open (and "ConfigurazioneRete" while one is),
    // from wherever the key arrives.
    void EsegueOpzione(const QString &chiave);
    // Key 0: enables the commands for the state (a return open or not) and
    // check-marks the pages that hold data. Any other key does nothing.
    void AttivaOpzione(int chiave, bool abilita) override;
    // Shows the taxpayer and the number of modules of the open return.
    void AggiornaStatusBar() override;
    // Writes the recent entries into the File menu.
    void DisplayMRUList() override;
    void AggiungiRecente(const QString &voce) override;
    void AggiornaRecente(const QString &codice, const QString &voce) override;
    void TogliSegnoRecente() override { ImpostaSegnoMenu(QStringLiteral("MRUList1"), false); }
    // The window named "frm..." shown most recently that still exists (page
    // editors set their window name as object name and are deleted when
    // they close); "frmMain" when there is none.
    QString UltimaFinestraCaricata() const override;

    // The main window while it exists (null before and after).
    static frmMain *Istanza();

    // The recent declarations (four at most). Who opens, creates or saves a
    // return under a new code adds its entry, then calls DisplayMRUList.
    cMRUFileList &MRUList() { return MRUList_; }
    // The check mark of a menu item (the first item with that key): the
    // declaration routines remove the mark of "MRUList1" when they close.
    void ImpostaSegnoMenu(const QString &chiave, bool segno);

    // True while the window is in the state "return open".
    bool DichiarazioneAttiva() const { return abilita_; }

    // Looked up by key (the first item added with that key).
    QAction *vocemenu(const QString &chiave) const;
    // Button of the file (0) or page (1) toolbar with that key.
    QAction *pulsante(int barra, const QString &chiave) const;
    QToolBar *barraStrumenti(int barra) const;
    QLabel *pannello(const QString &chiave) const; // "CONTRIBUENTE", "VALUTA", "MODULI", "MSG", "" (fifth)
    QProgressBar *barProgress() const { return barProgress_; }
    QWidget *imgDesktop() const { return imgDesktop_; }

    // Progress in the status bar.
    void mostra(int minimo, int massimo, const QString &messaggio) override;
    void imposta(int valore) override;
    int valore() const override;
    void nascondi() override;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // Enables the menu items and toolbar buttons by their rules for the
    // current state.
    void applicaRegole();
    void registraVoce(QAction *a, const QString &chiave, int immagine, bool abilitata);
    void creaMenu();
    void creaBarre();
    void creaDesktop();
    void creaStatusBar();
    void aggiungiPulsante(const PulsanteBarra &p);
    void centraDesktop();
    void apriDocumento(const QString &documento);
    void clicMenu(QAction *a);
    // ContestoComandi
    QString VoceRecente(int n) const override;
    void Chiudi() override;

    cMRUFileList MRUList_;
    QList<QPair<QString, QAction *>> voci_; // in the order added
    QList<QPair<QString, QAction *>> pulsanti_[2];
    QList<QPair<QAction *, Abilitazione>> regoleVoci_, regolePulsanti_; // how the state enables them
    QToolBar *barre_[2] = {nullptr, nullptr};
    QToolBar *barLogo_ = nullptr;
    QWidget *desktop_ = nullptr;
    QLabel *imgDesktop_ = nullptr;
    QList<QPair<QWidget *, QPoint>> sulDesktop_; // the links below the picture, by their place in their block
    QLabel *pannelli_[5] = {};
    QProgressBar *barProgress_ = nullptr;
    QList<QPointer<QWidget>> finestreCaricate_;
    bool abilita_ = false;
    bool chiusa_ = false;
};

// Lays `controllo` (a child of the window that holds `barra` at its bottom)
// over `pannello` of status bar `barra`: 2 pixels in from the panel's left
// edge, 3 below the bar's top edge, 3 narrower than the panel and 4 shorter
// than the bar; then gives it the focus.
void PosizionaInPannello(QWidget *controllo, QStatusBar *barra, QWidget *pannello);

} // namespace dicor
