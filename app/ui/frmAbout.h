#pragma once
// The about box: the program's logo, name, version and build date, the
// maker's notice and the links to the web site and the support mailbox.
// Shown modeless, at the end of start-up as a splash over the main window and
// on request. It closes itself at the first click on it, at any key, when
// another window of the program becomes active (a window of another program,
// such as the browser a link opened, leaves it open), and when a message or
// any other modal window of the program comes up, active or not. So it never
// owns a message (a message shown while it is active belongs to its owner),
// and never comes back from behind one.
#include "app/fvVersioni.h"
#include <QDateTime>
#include <QDialog>

class QLabel;
class QWindow;

namespace dicor {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // `proprietario`: the main window for the splash, nullptr on request.
    explicit frmAbout(QWidget *proprietario = nullptr);
    ~frmAbout() override;

    // "Versione 1.0.0012 (16 dicembre 2026)"; without a date, the part in
    // brackets is left out.
    static QString TestoVersione(const InfoVersione &versione, const QDateTime &data);
    // The maker's notice of ownership.
    static QString NotaProprieta();
    // Where the background picture is painted: at the top left, scaled down
    // with its proportions so that its own texts stay above the notice.
    QRect RiquadroSfondo() const;

    QLabel *etcVersione = nullptr;
    QLabel *etcLabel = nullptr;
    QLabel *imgFVLogo = nullptr;
    QLabel *etcVelnix[4] = {};

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *oggetto, QEvent *evento) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void apri(const QString &indirizzo);
    void finestraAttivata(QWindow *attiva);
    QImage sfondo_;
    bool attivata_ = false;
};

} // namespace dicor
