/*
 * Asks a three-way question and keeps the index of the pressed button in nScelta. The constructor
 * builds the window and connects the buttons, which end the dialog themselves. Other ways out pass
 * through closeEvent or reject, and both obey scarica_, which Scarica sets.
 */
#include "app/ui/frmNuovoInserimento.h"
#include "platform/Twips.h"
#include "app/ui/AdattaEtichetta.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace dicor {

frmNuovoInserimento::frmNuovoInserimento(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmNuovoInserimento"));
    setWindowTitle(QStringLiteral("Modalità nuovo inserimento"));
    setFixedSize(fv::px(4680), fv::px(1140));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    etcLabel = new QLabel(QStringLiteral("Si vogliono effettuare altri inserimenti ?"), this);
    etcLabel->setGeometry(fv::px(120), 0, fv::px(4335), fv::px(975));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(12);
    etcLabel->setFont(f);
    etcLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    AdattaEtichetta(etcLabel, etcLabel->x());

    const QString testi[3] = {QStringLiteral("&No"), QStringLiteral("&Si"), QStringLiteral("Si, &tanti")};
    const int sinistra[3] = {360, 1800, 3240};
    // The array position is the answer: the third button, "Si, &tanti", stores 2, so reordering
    // the texts changes what callers read.
    for (int i = 0; i < 3; ++i) {
        cmdButton[i] = new QPushButton(testi[i], this);
        cmdButton[i]->setGeometry(fv::px(sinistra[i]), fv::px(600), fv::px(1095), fv::px(375));
        cmdButton[i]->setStyleSheet(QStringLiteral("background-color: white;"));
        connect(cmdButton[i], &QPushButton::clicked, this, [this, i] {
            nScelta = static_cast<int16_t>(i);
            hide();
            // "No" also ends with Accepted, so the dialog result cannot tell the answers apart.
            done(QDialog::Accepted);
        });
    }
    cmdButton[0]->setDefault(true);
    cmdButton[0]->setFocus();

    if (const QScreen *schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());
}

void frmNuovoInserimento::Scarica()
{
    // Must precede close(), which runs closeEvent before returning. The flag is never reset.
    scarica_ = true;
    close();
}

void frmNuovoInserimento::closeEvent(QCloseEvent *e)
{
    if (scarica_)
        e->accept();
    else
        e->ignore();
}

void frmNuovoInserimento::reject()
{
    // Esc calls reject directly, without a close event, so it needs its own check.
    if (scarica_)
        QDialog::reject();
}

} // namespace dicor
